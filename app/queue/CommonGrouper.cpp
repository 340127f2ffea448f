/*
 * Groups files whose names agree once Regroup's cutting steps have taken off what differs;
 * GroupNames is given the steps together with SameGroup as the comparison.
 */
#include "app/queue/NameGrouper.h"
#include "app/queue/NameParsing.h"

class CommonGrouper::DefaultName : public NameGrouperName {
  public:
    using NameGrouperName::NameGrouperName;
    NameGrouperName* Clone() const override { return new DefaultName(*this); }
    std::string GetNumber() const override { return m_number; }
    std::string GetSeparation() const override { return m_separation; }
    const char* GetGrouperName() const override { return "Common Basename"; }
};

CommonGrouper::CommonGrouper(bool prototype) {
    // Only an object built as a prototype registers itself.
    if (prototype) Register(this);
}

NameGrouper::Name* CommonGrouper::NewName(const char* path) const { return new DefaultName(path ? path : ""); }

int CommonGrouper::Regroup() {
    using namespace name_parsing;
    return GroupNames(
        [](Name& n) {
            // The order matters, as each step works on what the last one left: a number before the
            // extension is at the end only once the extension is off.
            CutExtension(n);
            CutTrailingNumber(n);
            ParseSeparation(n);
            CutInnerNumber(n);
            StripTrailingPunctuation(n);
        },
        true, SameGroup, nullptr);
}

void CommonGrouper::PrepareNames(NGroup& group) { name_parsing::PrepareNames(group); }
