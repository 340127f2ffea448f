/*
 * Keeps a null-ended chain of nodes whose next and prev links mirror each other, so a node can
 * leave from any place without a walk. The insertions write links and, where given its address,
 * the owner's head pointer; they do not detach the node first, so it should come in unlinked.
 * Remove and the destructor both leave through Unlink, and DeleteAll relies on that. Sorted
 * insertion is one walk shared by two orderings.
 */
#include "core/base/NodeDoubleLink.h"

NodeDoubleLink::~NodeDoubleLink() { NodeDoubleLink::Unlink(); }

NodeDoubleLink** NodeDoubleLink::PushFront(NodeDoubleLink** head) {
    if (*head) {
        m_next = *head;
        (*head)->m_prev = this;
    }
    *head = this;
    return head;
}

void NodeDoubleLink::PushBack(NodeDoubleLink** head) {
    if (!*head) {
        *head = this;
        return;
    }
    NodeDoubleLink* last = (*head)->Last();
    last->m_next = this;
    m_prev = last;
    m_next = nullptr;
}

void NodeDoubleLink::DeleteAll() {
    // Each deletion unlinks its node, so the neighbours of this one move up by themselves.
    while (m_prev) delete m_prev;
    while (m_next) delete m_next;
    delete this;
}

NodeDoubleLink* NodeDoubleLink::InsertAfter(NodeDoubleLink* node) {
    m_prev = node;
    // The old next is read before node->m_next is overwritten, or the rest of the list would be
    // lost.
    m_next = node->m_next;
    if (m_next) m_next->m_prev = this;
    node->m_next = this;
    return node;
}

NodeDoubleLink* NodeDoubleLink::InsertBefore(NodeDoubleLink* node) {
    m_next = node;
    m_prev = node->m_prev;
    if (m_prev) m_prev->m_next = this;
    node->m_prev = this;
    return node;
}

NodeDoubleLink* NodeDoubleLink::Last() {
    NodeDoubleLink* node = this;
    while (node->m_next) node = node->m_next;
    return node;
}

NodeDoubleLink* NodeDoubleLink::Remove(NodeDoubleLink** head) {
    // The head moves first, because Unlink clears m_next.
    if (*head == this) *head = m_next;
    Unlink();
    return this;
}

NodeDoubleLink* NodeDoubleLink::Unlink() {
    NodeDoubleLink* next = m_next;
    if (m_prev) m_prev->m_next = m_next;
    if (m_next) m_next->m_prev = m_prev;
    m_prev = nullptr;
    m_next = nullptr;
    return next;
}

bool NodeDoubleLink::SortsBefore(const NodeDoubleLink*) const { return false; }
bool NodeDoubleLink::SortsAfter(const NodeDoubleLink*) const { return false; }

// Both orderings insert the same way: in front of the head when the node goes before it,
// else after the last node it goes after.
template <typename GoesBefore, typename GoesAfter>
void NodeDoubleLink::InsertOrdered(NodeDoubleLink** head, GoesBefore goesBefore, GoesAfter goesAfter) {
    if (!*head) {
        *head = this;
        return;
    }
    if (goesBefore(*head)) {
        PushFront(head);
        return;
    }
    // Starts past the head, which goesBefore has already turned down. Putting 4 into 1, 3, 5: 3 is
    // passed, 5 stops the walk, and 4 lands after 3.
    NodeDoubleLink* current = *head;
    while (current->m_next && goesAfter(current->m_next)) current = current->m_next;
    InsertAfter(current);
}

void NodeDoubleLink::InsertSorted(NodeDoubleLink** head) {
    InsertOrdered(
        head, [this](const NodeDoubleLink* node) { return SortsBefore(node); },
        [this](const NodeDoubleLink* node) { return SortsAfter(node); });
}

void NodeDoubleLink::InsertSorted(NodeDoubleLink** head, Compare compare) {
    // The arguments swap between the two tests: the second asks whether the listed node is less
    // than this one.
    InsertOrdered(
        head, [this, compare](const NodeDoubleLink* node) { return compare(this, node) < 0; },
        [this, compare](const NodeDoubleLink* node) { return compare(node, this) < 0; });
}

int NodeDoubleLink::Count() const {
    int count = 1;
    for (const NodeDoubleLink* node = m_next; node; node = node->m_next) ++count;
    return count;
}
