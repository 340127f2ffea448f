/*
 * Keeps two linked lists, the names not yet grouped and the groups built from them. AddFile and
 * AddGroupNames fill the name list; GroupNames destroys the old groups, parses and optionally
 * sorts the names, then moves each into a group. A static registry of prototypes lets a grouper be
 * cloned, or a name of its class be made, from the grouper's name alone.
 */
#include "app/queue/NameGrouper.h"

#include "app/queue/NameParsing.h"
#include "core/base/PathSeparator.h"

#include <cstring>
#include <new>

namespace {

template <class T>
void DestroyList(NodeDoubleLink*& head) {
    // The loop relies on Remove to advance the head; unlinking comes before the delete so that the
    // list never points at a freed node.
    while (head) {
        NodeDoubleLink* node = head;
        node->Remove(&head);
        delete static_cast<T*>(node);
    }
}

}  // namespace

NameGrouper::~NameGrouper() {
    DestroyList<Name>(m_names);
    ClearGroups();
}

int NameGrouper::AddFile(const char* path) {
    Name* name = NewName(path);
    if (!name) return -1;
    AddName(name);
    if (ChecksEachName()) {
        // The name is already listed while it is checked, so a refusal has to unlink it before
        // deleting it.
        if (const int refused = CheckName(path); refused != 0) {
            RemoveName(name);
            delete name;
            return refused;
        }
    }
    return 0;
}

void NameGrouper::AddName(Name* name) { name->PushBack(&m_names); }
void NameGrouper::RemoveName(Name* name) { name->Remove(&m_names); }
void NameGrouper::AddGroup(NGroup* group) { group->PushBack(&m_groups); }
void NameGrouper::RemoveGroup(NGroup* group) { group->Remove(&m_groups); }
void NameGrouper::ClearGroups() { DestroyList<NGroup>(m_groups); }
int NameGrouper::CountGroups() const { return m_groups ? m_groups->Count() : 0; }
int NameGrouper::CountNames() const { return m_names ? m_names->Count() : 0; }

NGroup* NameGrouper::GetGroup(int n) const {
    NodeDoubleLink* node = m_groups;
    // A short list leaves node null and a negative n skips the loop, so both give null: with two
    // groups, n = 2 counts down to 0 on a null node.
    for (; node && n > 0; --n) node = node->GetNext();
    return n == 0 ? static_cast<NGroup*>(node) : nullptr;
}

int NameGrouper::AddGroupNames(const NGroup& group) {
    for (int i = 0; i < group.GetCount(); ++i) {
        Name* name = NewName(group.GetAt(i)->GetPath().c_str());
        if (!name) return -1;
        AddName(name);
    }
    return 0;
}

std::vector<NameGrouper::Name*> NameGrouper::TakeNames() {
    std::vector<Name*> names;
    while (m_names) {
        auto* name = static_cast<Name*>(m_names);
        name->Remove(&m_names);
        names.push_back(name);
    }
    return names;
}

void NameGrouper::ReturnNames(const std::vector<Name*>& names, size_t from) {
    // Working backwards keeps the order: for a, b, c and from = 1, c is pushed to the front and
    // then b, which leaves b, c at the head.
    for (size_t i = names.size(); i-- > from;) names[i]->PushFront(&m_names);
}

// The registry. The three prototypes are built here, in this order, by the static
// initialisers; the list they join is made on first use, so their order does not depend on
// other translation units.
std::vector<NameGrouper*>& NameGrouper::GetPrototypes() {
    static std::vector<NameGrouper*> prototypes;
    return prototypes;
}

void NameGrouper::Register(NameGrouper* prototype) {
    for (NameGrouper* p : GetPrototypes())
        if (std::strcmp(p->GetName(), prototype->GetName()) == 0) return;
    GetPrototypes().push_back(prototype);
}

namespace {
CommonGrouper g_commonGrouper(true);
DefaultGrouper g_defaultGrouper(true);
NoneGrouper g_noneGrouper(true);

NameGrouper* FindPrototype(const char* grouperName) {
    if (!grouperName) return nullptr;
    for (NameGrouper* p : NameGrouper::GetPrototypes())
        if (std::strcmp(p->GetName(), grouperName) == 0) return p;
    return nullptr;
}
}  // namespace

// Groups made from loose files get their names of a grouper's class from the registry.
const bool g_groupsMakeNamesHere = [] {
    // Runs during static initialisation for its side effect; the returned value only gives the
    // constant something to hold.
    NGroup::SetNameMaker(&NameGrouper::NewNameFor);
    return true;
}();

NameGrouper::Name* NameGrouper::NewNameFor(const char* path, const char* grouperName) {
    NameGrouper* prototype = FindPrototype(grouperName);
    return prototype ? prototype->NewName(path) : nullptr;
}

NameGrouper* NameGrouper::CloneByName(const char* grouperName) {
    NameGrouper* prototype = FindPrototype(grouperName);
    return prototype ? prototype->Clone() : nullptr;
}

int NameGrouper::GroupNames(void (*parse)(Name&), bool sort, bool (*matches)(const Name&, const Name&),
                            void (*joined)(Name&, Name&)) {
    ClearGroups();
    for (NodeDoubleLink* node = m_names; node; node = node->GetNext()) parse(*static_cast<Name*>(node));
    if (sort) {
        NodeDoubleLink* sorted = nullptr;
        // TakeNames unlinks every name before the first one is inserted into the sorted list.
        for (Name* name : TakeNames())
            name->InsertSorted(&sorted, [](const NodeDoubleLink* a, const NodeDoubleLink* b) {
                return name_parsing::CompareNames(*static_cast<const Name*>(a), *static_cast<const Name*>(b));
            });
        m_names = sorted;
    }
    const std::vector<Name*> names = TakeNames();
    for (size_t i = 0; i < names.size(); ++i) {
        Name* name = names[i];
        NGroup* home = nullptr;
        // The first matching group wins; without a match test the loop is never entered, so the
        // name gets a new group.
        for (NodeDoubleLink* g = m_groups; g && matches && !home; g = g->GetNext()) {
            auto* group = static_cast<NGroup*>(g);
            if (matches(*group->GetFirst(), *name)) home = group;
        }
        if (home) {
            if (joined) joined(*name, *home->GetFirst());
        } else {
            home = new (std::nothrow) NGroup;
            if (!home) {
                // Names before i already belong to groups, so only the one at i and those after it
                // go back; the groups made so far stay.
                ReturnNames(names, i);
                return -1;
            }
            AddGroup(home);
        }
        home->Append(name);
    }
    return 0;
}
