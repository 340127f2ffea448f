/*
 * Keeps an owned, ordered list of file names, reached through its first member. Clear, which the
 * destructor and TakeMembers also use, unlinks each name through Take before deleting it. Searches
 * walk the list from the head, so they take time in proportion to its length. New names come from
 * a maker function shared by all groups.
 */
#include "jobs/NGroup.h"

#include "jobs/NameGrouperName.h"

#include <strings.h>

NGroup::~NGroup() { Clear(); }

void NGroup::Clear() {
    while (m_members) delete Take(static_cast<NameGrouperName*>(m_members));
    m_seen = false;
    m_number = -1;
}

int NGroup::GetCount() const { return m_members ? m_members->Count() : 0; }

NameGrouperName* NGroup::GetFirst() const { return static_cast<NameGrouperName*>(m_members); }

// A negative n skips the loop and fails the final test, so it gives null as well.
NameGrouperName* NGroup::GetAt(int n) const {
    NodeDoubleLink* node = m_members;
    for (; node && n > 0; --n) node = node->GetNext();
    return n == 0 ? static_cast<NameGrouperName*>(node) : nullptr;
}

NameGrouperName* NGroup::Find(const char* path) const {
    if (!path) return nullptr;
    for (NodeDoubleLink* node = m_members; node; node = node->GetNext()) {
        auto* name = static_cast<NameGrouperName*>(node);
        if (strcasecmp(name->GetPath().c_str(), path) == 0) return name;
    }
    return nullptr;
}

bool NGroup::SameMembers(const NGroup& other) const {
    if (GetCount() != other.GetCount()) return false;
    for (NodeDoubleLink* node = m_members; node; node = node->GetNext())
        if (!other.Find(static_cast<NameGrouperName*>(node)->GetPath().c_str())) return false;
    return true;
}

void NGroup::TakeMembers(NGroup& other) {
    // Without this test Clear would destroy the very members about to be moved.
    if (&other == this) return;
    Clear();
    m_members = other.m_members;
    other.m_members = nullptr;
}

// The copy starts with the default flags and number; only the members are carried over.
NGroup* NGroup::Clone() const {
    auto* copy = new NGroup;
    for (NodeDoubleLink* node = m_members; node; node = node->GetNext()) {
        NameGrouperName* name = static_cast<NameGrouperName*>(node)->Clone();
        if (!name) {
            // Deleting the copy also destroys the clones already appended to it.
            delete copy;
            return nullptr;
        }
        copy->Append(name);
    }
    return copy;
}

namespace {
NGroup::NameMaker g_nameMaker = nullptr;
}

void NGroup::SetNameMaker(NameMaker maker) { g_nameMaker = maker; }

// Also fails while no maker is installed; the list is then unchanged.
int NGroup::AddFile(const char* path, const char* grouperName) {
    NameGrouperName* name = g_nameMaker ? g_nameMaker(path, grouperName) : nullptr;
    if (!name) return -1;
    Append(name);
    return 0;
}

void NGroup::Append(NameGrouperName* name) { name->PushBack(&m_members); }

NameGrouperName* NGroup::Take(NameGrouperName* name) {
    for (NodeDoubleLink* node = m_members; node; node = node->GetNext())
        if (node == name) {
            name->Remove(&m_members);
            return name;
        }
    return nullptr;
}
