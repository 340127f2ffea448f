// The names of the files that arrive in a hot folder are outside input to the file-name
// groupers. Whatever the names (one a line), each grouper must take them apart and put every
// one of them into exactly one group, again when a group's names are grouped anew, without
// crashing or leaking.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/queue/NameGrouper.h"

namespace {

// A hot folder's scan takes some dozens of files at a time.
constexpr size_t kMaxNames = 64;

std::vector<std::string> Paths(const uint8_t* data, size_t size) {
    std::vector<std::string> paths;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start < text.size() && paths.size() < kMaxNames;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // The names of a folder's files hold no zero byte.
        const std::string name = text.substr(start, end - start);
        if (name.find('\0') == std::string::npos) paths.push_back("/in/" + name);
        start = end + 1;
    }
    return paths;
}

// Every member of every group, each counted once per time it is there, after reading the parts
// a listing shows.
std::map<std::string, int> Members(const NameGrouper& grouper) {
    std::map<std::string, int> members;
    for (int g = 0; g < grouper.CountGroups(); ++g) {
        const NGroup* group = grouper.GetGroup(g);
        if (!group) std::abort();
        for (int i = 0; i < group->GetCount(); ++i) {
            const NameGrouperName* name = group->GetAt(i);
            (void)name->GetNumber();
            (void)name->GetBaseName();
            (void)name->GetSeparation();
            ++members[name->GetPath()];
        }
    }
    return members;
}

void Group(const char* grouperName, const std::vector<std::string>& paths) {
    std::unique_ptr<NameGrouper> grouper(NameGrouper::CloneByName(grouperName));
    if (!grouper) std::abort();
    std::map<std::string, int> added;
    for (const std::string& path : paths)
        if (grouper->AddFile(path.c_str()) == 0) ++added[path];
    if (grouper->Regroup() != 0) return;
    if (grouper->CountNames() != 0 || Members(*grouper) != added) std::abort();
    if (grouper->CountGroups() == 0) return;
    // The first group's names grouped again, as a hot folder does with a group it holds back.
    std::unique_ptr<NGroup> first(grouper->GetGroup(0)->Clone());
    if (!first) std::abort();
    std::map<std::string, int> again;
    for (int i = 0; i < first->GetCount(); ++i) ++again[first->GetAt(i)->GetPath()];
    grouper->ClearGroups();
    if (grouper->AddGroupNames(*first) != 0 || grouper->Regroup() != 0) return;
    if (Members(*grouper) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> paths = Paths(data, size);
    for (const NameGrouper* prototype : NameGrouper::GetPrototypes()) Group(prototype->GetName(), paths);
    return 0;
}
