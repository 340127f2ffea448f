#pragma once

// Intrusive singly linked list node, for lists that only go forward. Works like
// NodeDoubleLink: the owner keeps a head pointer and passes its address where it may move.
class NodeSingleLink {
  public:
    NodeSingleLink() = default;
    // A copy carries the payload of a derived class, never list membership: it starts
    // unlinked, and assigning to a linked node keeps it where it is.
    NodeSingleLink(const NodeSingleLink&) {}
    NodeSingleLink& operator=(const NodeSingleLink&) { return *this; }
    virtual ~NodeSingleLink() = default;

    // Ordering for InsertSorted; both false here.
    virtual bool SortsBefore(const NodeSingleLink* node) const;
    virtual bool SortsAfter(const NodeSingleLink* node) const;

    // Links this node after the last node (its next cleared), or makes it the head of an
    // empty list as it stands.
    void PushBack(NodeSingleLink** head);
    // Hangs node on the last link of the chain that starts here. Returns the address of
    // the link that now holds node, or null (changing nothing) when node is null.
    NodeSingleLink** Append(NodeSingleLink* node);
    // Links this node in front of *head and makes it the head.
    void PushFront(NodeSingleLink** head);
    // Deletes every node after this one, front to back, then this one.
    void DeleteAll();
    // The last node reached from this one.
    NodeSingleLink* Last();
    // Unhooks this node from the list; a node that is not in it changes nothing.
    // This node's own next is left as it is. Returns this node.
    NodeSingleLink* Remove(NodeSingleLink** head);
    // Inserts by SortsBefore/SortsAfter.
    void InsertSorted(NodeSingleLink** head);

    NodeSingleLink* GetNext() const { return m_next; }

  private:
    NodeSingleLink* m_next = nullptr;
};
