#include "core/base/NodeSingleLink.h"

bool NodeSingleLink::SortsBefore(const NodeSingleLink*) const { return false; }
bool NodeSingleLink::SortsAfter(const NodeSingleLink*) const { return false; }

void NodeSingleLink::PushBack(NodeSingleLink** head)
{
    if (!*head) {
        *head = this;
        return;
    }
    m_pNext = nullptr;
    (*head)->Last()->m_pNext = this;
}

NodeSingleLink** NodeSingleLink::Append(NodeSingleLink* node)
{
    if (!node) return nullptr;
    NodeSingleLink* last = Last();
    last->m_pNext = node;
    return &last->m_pNext;
}

void NodeSingleLink::PushFront(NodeSingleLink** head)
{
    m_pNext = *head;
    *head = this;
}

void NodeSingleLink::DeleteAll()
{
    // The destructor unlinks nothing, so each next is read before its node goes.
    NodeSingleLink* node = m_pNext;
    while (node) {
        NodeSingleLink* next = node->m_pNext;
        delete node;
        node = next;
    }
    delete this;
}

NodeSingleLink* NodeSingleLink::Last()
{
    NodeSingleLink* node = this;
    while (node->m_pNext) node = node->m_pNext;
    return node;
}

NodeSingleLink* NodeSingleLink::Remove(NodeSingleLink** head)
{
    if (!*head) return this;
    if (*head == this) {
        *head = m_pNext;
        return this;
    }
    for (NodeSingleLink* node = *head; node->m_pNext; node = node->m_pNext) {
        if (node->m_pNext == this) {
            node->m_pNext = m_pNext;
            break;
        }
    }
    return this;
}

void NodeSingleLink::InsertSorted(NodeSingleLink** head)
{
    if (!*head) {
        *head = this;
        return;
    }
    if (SortsBefore(*head)) {
        PushFront(head);
        return;
    }
    NodeSingleLink* current = *head;
    while (current->m_pNext && SortsAfter(current->m_pNext)) current = current->m_pNext;
    m_pNext = current->m_pNext;
    current->m_pNext = this;
}
