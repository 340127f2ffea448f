#pragma once

// Intrusive doubly linked list node. Jobs, plug-ins, file paths and viewer observers derive
// from it and carry their own links; the owner of a list keeps a plain head pointer
// (null when the list is empty) and passes its address to operations that may move it.
// The virtual operations keep this order so every derived class shares one table layout;
// derived classes add theirs after these.
class NodeDoubleLink {
  public:
    // compare(a, b) < 0 when a goes before b.
    using Compare = int (*)(const NodeDoubleLink* a, const NodeDoubleLink* b);

    NodeDoubleLink() = default;
    // A copy carries the payload of a derived class, never list membership: it starts
    // unlinked, and assigning to a linked node keeps it where it is.
    NodeDoubleLink(const NodeDoubleLink&) {}
    NodeDoubleLink& operator=(const NodeDoubleLink&) { return *this; }
    // Unlinks, so the neighbours stay joined; head pointers are not touched, so an owner
    // whose head this node may be calls Remove first.
    virtual ~NodeDoubleLink();

    // Links this node in front of *head and makes it the head. Returns head.
    virtual NodeDoubleLink** PushFront(NodeDoubleLink** head);
    // Links this node after the last node, or makes it the head of an empty list.
    virtual void PushBack(NodeDoubleLink** head);
    // Deletes every node of the list this node is in, this one last. Head pointers are
    // left dangling: the owner sets its head to null.
    virtual void DeleteAll();
    // Links this node between node and node's next. Returns node.
    virtual NodeDoubleLink* InsertAfter(NodeDoubleLink* node);
    // Links this node between node's prev and node. Returns node. The caller moves the
    // head when node was the head.
    virtual NodeDoubleLink* InsertBefore(NodeDoubleLink* node);
    // The last node reached from this one.
    virtual NodeDoubleLink* Last();
    // Moves the head on when this node is the head, then unlinks it. Returns this node.
    virtual NodeDoubleLink* Remove(NodeDoubleLink** head);
    // Joins prev and next, clears both links and returns the old next.
    virtual NodeDoubleLink* Unlink();
    // Ordering for InsertSorted(head); both false here, so a plain node goes after the head.
    virtual bool SortsBefore(const NodeDoubleLink* node) const;
    virtual bool SortsAfter(const NodeDoubleLink* node) const;

    // Inserts by SortsBefore/SortsAfter.
    void InsertSorted(NodeDoubleLink** head);
    // Inserts so that the list stays ascending by compare; a node equal to others goes
    // after an equal head, and before the first later node that is not less than it.
    void InsertSorted(NodeDoubleLink** head, Compare compare);
    // 1 plus the number of nodes after this one.
    int Count() const;

    NodeDoubleLink* GetNext() const { return m_next; }
    NodeDoubleLink* GetPrev() const { return m_prev; }

  private:
    template <typename GoesBefore, typename GoesAfter>
    void InsertOrdered(NodeDoubleLink** head, GoesBefore goesBefore, GoesAfter goesAfter);

    NodeDoubleLink* m_next = nullptr;
    NodeDoubleLink* m_prev = nullptr;
};
