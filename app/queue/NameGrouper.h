#pragma once
#include "jobs/NGroup.h"
#include "jobs/NameGrouperName.h"

#include <vector>

// Decides which input files form one job: parses each file name into its parts, sorts the
// names and puts names with the same parts into groups. The three groupers ("Common
// Basename", "Default", "None") are prototypes in a process-wide registry; a hot folder
// works with a clone of the one its options name.
class NameGrouper {
  public:
    using Name = NameGrouperName;
    using NGroup = ::NGroup;

    NameGrouper() = default;
    virtual ~NameGrouper();
    NameGrouper(const NameGrouper&) = delete;
    NameGrouper& operator=(const NameGrouper&) = delete;

    virtual bool SkipsName(const char*) { return false; }
    virtual bool ChecksEachName() { return false; }
    virtual int CheckName(const char*) { return 0; }
    virtual int CleanUpSubfolder(const char*, const char*) { return 0; }
    virtual const char* GetName() const = 0;
    virtual const char* GetDefaultFilter() const = 0;
    // Rebuilds the groups from the ungrouped names: 0, or -1 when a group cannot be made.
    virtual int Regroup() = 0;
    virtual Name* NewName(const char* path) const = 0;
    virtual NameGrouper* Clone() const = 0;

    // The name made with NewName, appended to the ungrouped names: 0, -1 or the check's code.
    int AddFile(const char* path);
    void AddName(Name* name);
    void RemoveName(Name* name);
    void AddGroup(NGroup* group);
    void RemoveGroup(NGroup* group);
    void ClearGroups();
    int CountGroups() const;
    NGroup* GetGroup(int n) const;
    int CountNames() const;
    Name* GetFirstName() const { return static_cast<Name*>(m_names); }
    // A new name for every member of the group, appended to the ungrouped names; -1 when one
    // cannot be made.
    int AddGroupNames(const NGroup& group);

    // The registry, in registration order.
    static std::vector<NameGrouper*>& GetPrototypes();
    // Lists the prototype unless one of the same name is listed.
    static void Register(NameGrouper* prototype);
    // A name of the class of the grouper named exactly so; null when none.
    static Name* NewNameFor(const char* path, const char* grouperName);
    // A new grouper from the prototype named exactly so; null when none.
    static NameGrouper* CloneByName(const char* grouperName);

  protected:
    // Takes every ungrouped name out, in list order, for a regroup.
    std::vector<Name*> TakeNames();
    // Puts names back at the head of the ungrouped names (a group could not be made).
    void ReturnNames(const std::vector<Name*>& names, size_t from);
    // The regroup of the parsing groupers: destroys the groups, parses every ungrouped name,
    // sorts them (when asked) and puts each into the first group whose first member it
    // matches (always a group of its own without a match test), calling joined for a name
    // that joins a group. 0, or -1 when a group cannot be made.
    int GroupNames(void (*parse)(Name&), bool sort, bool (*matches)(const Name& first, const Name& candidate),
                   void (*joined)(Name& member, Name& first));

    NodeDoubleLink* m_groups = nullptr;
    NodeDoubleLink* m_names = nullptr;
};

// Separation files of one picture: trailing numbers, separation letters or "(name)".
class CommonGrouper : public NameGrouper {
  public:
    class DefaultName;
    explicit CommonGrouper(bool prototype = false);
    const char* GetName() const override { return "Common Basename"; }
    const char* GetDefaultFilter() const override { return "*.tif,*.tiff,*.jpg,*.png,*.gif"; }
    int Regroup() override;
    Name* NewName(const char* path) const override;
    NameGrouper* Clone() const override { return new CommonGrouper; }
    static void PrepareNames(NGroup& group);
};

// Leading numbers; the part after the common start of a group's names is its separation.
class DefaultGrouper : public NameGrouper {
  public:
    class DefaultName;
    explicit DefaultGrouper(bool prototype = false);
    const char* GetName() const override { return "Default"; }
    const char* GetDefaultFilter() const override { return "*.tif,*.tiff,*.jpg,*.png,*.gif"; }
    int Regroup() override;
    Name* NewName(const char* path) const override;
    NameGrouper* Clone() const override { return new DefaultGrouper; }
    // Empties the parsed parts and sets those a listing shows.
    static void PrepareNames(NGroup& group);
};

// Every file is a job of its own.
class NoneGrouper : public NameGrouper {
  public:
    class NoneName;
    explicit NoneGrouper(bool prototype = false);
    const char* GetName() const override { return "None"; }
    const char* GetDefaultFilter() const override { return nullptr; }
    int Regroup() override;
    Name* NewName(const char* path) const override;
    NameGrouper* Clone() const override { return new NoneGrouper; }
    static void PrepareNames(NGroup& group);
};
