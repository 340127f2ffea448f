#pragma once
#include "core/base/NodeDoubleLink.h"

#include <string>

class NameGrouperName;

// A set of input files that travel together: a grouper's group, a job's input group, the
// files a plug-in is given. The group owns its names; the file-name groupers make them.
class NGroup : public NodeDoubleLink {
  public:
    NGroup() = default;
    ~NGroup() override;
    NGroup(const NGroup&) = delete;
    NGroup& operator=(const NGroup&) = delete;

    // Destroys every member; seen false, number -1.
    void Clear();
    int GetCount() const;
    // The n-th member (0-based); null past the end.
    NameGrouperName* GetAt(int n) const;
    // The member with the path, compared without regard to case; null when none.
    NameGrouperName* Find(const char* path) const;
    // Same count, and every member path of this group is one of the other's.
    bool SameMembers(const NGroup& other) const;
    // Clears this group and moves the other's members into it, leaving the other empty.
    void TakeMembers(NGroup& other);
    // A copy with a clone of every member in order; null when a member cannot be cloned.
    NGroup* Clone() const;
    // A new name of the named grouper's class for the path, appended: 0, or -1 when no
    // grouper has that name.
    int AddFile(const char* path, const char* grouperName);
    // The maker of names by grouper name, which the groupers' registry installs.
    using NameMaker = NameGrouperName* (*)(const char* path, const char* grouperName);
    static void SetNameMaker(NameMaker maker);
    // Appends the name, which the group then owns.
    void Append(NameGrouperName* name);
    // Takes the name out of the group (the caller owns it); null when it is not a member.
    NameGrouperName* Take(NameGrouperName* name);

    NameGrouperName* GetFirst() const;
    bool IsSeen() const { return m_seen; }
    void SetSeen(bool seen) { m_seen = seen; }
    bool IsEligible() const { return m_eligible; }

  private:
    NodeDoubleLink* m_members = nullptr;
    bool m_seen = false;
    int m_number = -1;
    bool m_eligible = true;
};
