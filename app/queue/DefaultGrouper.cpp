#include "app/queue/NameGrouper.h"
#include "app/queue/NameParsing.h"

class DefaultGrouper::DefaultName : public NameGrouperName {
  public:
    using NameGrouperName::NameGrouperName;
    NameGrouperName* Clone() const override { return new DefaultName(*this); }
    const char* GetGrouperName() const override { return "Default"; }
};

namespace {

// The first member keeps the start its name shares with the second member, the rest of its
// name becoming its separation; the new member's name is cut at the same length.
void SplitCommonPrefix(NameGrouperName& member, NameGrouperName& first) {
    if (first.m_separation.empty()) {
        size_t common = 0;
        while (common < first.m_base.size() && common < member.m_base.size() &&
               first.m_base[common] == member.m_base[common])
            ++common;
        if (common > 0) {
            first.m_separation = first.m_base.substr(common);
            first.m_base.erase(common);
        }
    }
    const size_t length = first.m_base.size();
    if (length < member.m_base.size()) {
        member.m_separation = member.m_base.substr(length);
        member.m_base.erase(length);
    }
}

}  // namespace

DefaultGrouper::DefaultGrouper(bool prototype) {
    if (prototype) Register(this);
}

NameGrouper::Name* DefaultGrouper::NewName(const char* path) const { return new DefaultName(path ? path : ""); }

int DefaultGrouper::Regroup() {
    using namespace name_parsing;
    return GroupNames(
        [](Name& n) {
            CutExtension(n);
            CutLeadingNumber(n);
            CutInnerNumber(n);
        },
        true, SameGroup, SplitCommonPrefix);
}

void DefaultGrouper::PrepareNames(NGroup& group) { name_parsing::PrepareNames(group); }
