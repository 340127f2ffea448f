/*
 * Builds and edits a forward-only chain, where finding the tail or a node's predecessor means
 * walking from a given start. The owner's head pointer is written only when the first node
 * changes. A node holds no link back to its predecessor, so one that is still in a list must be
 * removed before it is deleted alone, or the predecessor would keep pointing at it.
 */
#include "core/base/NodeSingleLink.h"

bool NodeSingleLink::SortsBefore(const NodeSingleLink*) const { return false; }
bool NodeSingleLink::SortsAfter(const NodeSingleLink*) const { return false; }

void NodeSingleLink::PushBack(NodeSingleLink** head) {
    if (!*head) {
        *head = this;
        return;
    }
    m_next = nullptr;
    (*head)->Last()->m_next = this;
}

NodeSingleLink** NodeSingleLink::Append(NodeSingleLink* node) {
    if (!node) return nullptr;
    NodeSingleLink* last = Last();
    last->m_next = node;
    return &last->m_next;
}

void NodeSingleLink::PushFront(NodeSingleLink** head) {
    m_next = *head;
    *head = this;
}

void NodeSingleLink::DeleteAll() {
    // The destructor unlinks nothing, so each next is read before its node goes.
    NodeSingleLink* node = m_next;
    while (node) {
        NodeSingleLink* next = node->m_next;
        delete node;
        node = next;
    }
    delete this;
}

NodeSingleLink* NodeSingleLink::Last() {
    NodeSingleLink* node = this;
    while (node->m_next) node = node->m_next;
    return node;
}

NodeSingleLink* NodeSingleLink::Remove(NodeSingleLink** head) {
    if (!*head) return this;
    if (*head == this) {
        *head = m_next;
        return this;
    }
    // Looks one node ahead, since the predecessor's link is the one to change.
    for (NodeSingleLink* node = *head; node->m_next; node = node->m_next) {
        if (node->m_next == this) {
            node->m_next = m_next;
            break;
        }
    }
    return this;
}

void NodeSingleLink::InsertSorted(NodeSingleLink** head) {
    if (!*head) {
        *head = this;
        return;
    }
    if (SortsBefore(*head)) {
        PushFront(head);
        return;
    }
    NodeSingleLink* current = *head;
    while (current->m_next && SortsAfter(current->m_next)) current = current->m_next;
    // Takes over the rest of the chain before current's link is redirected.
    m_next = current->m_next;
    current->m_next = this;
}
