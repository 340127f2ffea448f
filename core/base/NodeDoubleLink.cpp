#include "core/base/NodeDoubleLink.h"

NodeDoubleLink::~NodeDoubleLink()
{
    NodeDoubleLink::Unlink();
}

NodeDoubleLink** NodeDoubleLink::PushFront(NodeDoubleLink** head)
{
    if (*head) {
        m_pNext = *head;
        (*head)->m_pPrev = this;
    }
    *head = this;
    return head;
}

void NodeDoubleLink::PushBack(NodeDoubleLink** head)
{
    if (!*head) {
        *head = this;
        return;
    }
    NodeDoubleLink* last = (*head)->Last();
    last->m_pNext = this;
    m_pPrev = last;
    m_pNext = nullptr;
}

void NodeDoubleLink::DeleteAll()
{
    // Each deletion unlinks its node, so the neighbours of this one move up by themselves.
    while (m_pPrev) delete m_pPrev;
    while (m_pNext) delete m_pNext;
    delete this;
}

NodeDoubleLink* NodeDoubleLink::InsertAfter(NodeDoubleLink* node)
{
    m_pPrev = node;
    m_pNext = node->m_pNext;
    if (m_pNext) m_pNext->m_pPrev = this;
    node->m_pNext = this;
    return node;
}

NodeDoubleLink* NodeDoubleLink::InsertBefore(NodeDoubleLink* node)
{
    m_pNext = node;
    m_pPrev = node->m_pPrev;
    if (m_pPrev) m_pPrev->m_pNext = this;
    node->m_pPrev = this;
    return node;
}

NodeDoubleLink* NodeDoubleLink::Last()
{
    NodeDoubleLink* node = this;
    while (node->m_pNext) node = node->m_pNext;
    return node;
}

NodeDoubleLink* NodeDoubleLink::Remove(NodeDoubleLink** head)
{
    if (*head == this) *head = m_pNext;
    Unlink();
    return this;
}

NodeDoubleLink* NodeDoubleLink::Unlink()
{
    NodeDoubleLink* next = m_pNext;
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = nullptr;
    m_pNext = nullptr;
    return next;
}

bool NodeDoubleLink::SortsBefore(const NodeDoubleLink*) const { return false; }
bool NodeDoubleLink::SortsAfter(const NodeDoubleLink*) const { return false; }

// Both orderings insert the same way: in front of the head when the node goes before it,
// else after the last node it goes after.
template <typename GoesBefore, typename GoesAfter>
void NodeDoubleLink::InsertOrdered(NodeDoubleLink** head, GoesBefore goesBefore, GoesAfter goesAfter)
{
    if (!*head) {
        *head = this;
        return;
    }
    if (goesBefore(*head)) {
        PushFront(head);
        return;
    }
    NodeDoubleLink* current = *head;
    while (current->m_pNext && goesAfter(current->m_pNext)) current = current->m_pNext;
    InsertAfter(current);
}

void NodeDoubleLink::InsertSorted(NodeDoubleLink** head)
{
    InsertOrdered(
        head, [this](const NodeDoubleLink* node) { return SortsBefore(node); },
        [this](const NodeDoubleLink* node) { return SortsAfter(node); });
}

void NodeDoubleLink::InsertSorted(NodeDoubleLink** head, Compare compare)
{
    InsertOrdered(
        head, [this, compare](const NodeDoubleLink* node) { return compare(this, node) < 0; },
        [this, compare](const NodeDoubleLink* node) { return compare(node, this) < 0; });
}

int NodeDoubleLink::Count() const
{
    int count = 1;
    for (const NodeDoubleLink* node = m_pNext; node; node = node->m_pNext) ++count;
    return count;
}
