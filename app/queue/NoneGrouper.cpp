/*
 * Puts each name into a group of its own: the regroup cuts a short extension, keeps the list order
 * and passes no match test.
 */
#include "app/queue/NameGrouper.h"
#include "app/queue/NameParsing.h"

class NoneGrouper::NoneName : public NameGrouperName {
  public:
    using NameGrouperName::NameGrouperName;
    NameGrouperName* Clone() const override { return new NoneName(*this); }
    const char* GetGrouperName() const override { return "None"; }
};

NoneGrouper::NoneGrouper(bool prototype) {
    // Clones are built with prototype false, so they stay out of the registry.
    if (prototype) Register(this);
}

NameGrouper::Name* NoneGrouper::NewName(const char* path) const { return new NoneName(path ? path : ""); }

int NoneGrouper::Regroup() { return GroupNames(name_parsing::CutExtension, false, nullptr, nullptr); }

void NoneGrouper::PrepareNames(NGroup& group) { name_parsing::PrepareNames(group); }
