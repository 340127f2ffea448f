#include "core/icc/ICCProfileLib.h"

#include <sys/stat.h>

#include <cctype>

#include "core/base/EnvPath.h"
#include "core/options/QBXOptsDb.h"

namespace Ostrel {

namespace {

constexpr int kFileNotFound = 1168;

// Paths name one file when they are equal or both reach the same file: on this system letter
// case tells files apart, and a link or another spelling of a path reaches the same file.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

namespace {
// Never destroyed: nothing of the library may run in the process's static destruction.
std::shared_ptr<ICCProfileLib>& instance_slot() {
    static auto* library = new std::shared_ptr<ICCProfileLib>();
    return *library;
}
}  // namespace

int ICCProfileLib::SaveInstance() {
    const std::shared_ptr<ICCProfileLib>& library = instance_slot();
    return library ? library->Save() : 0;
}

std::shared_ptr<ICCProfileLib> ICCProfileLib::Instance() {
    std::shared_ptr<ICCProfileLib>* library = &instance_slot();
    if (!*library) {
        // Stored before it loads, so anything that reaches the library while it loads finds
        // this one instead of making another.
        *library = std::make_shared<ICCProfileLib>();
        (*library)->Load();
    }
    return *library;
}

ICCProfileLib::ICCProfileLib() : m_envPath(EnvPath::Instance()) {}

void ICCProfileLib::Load() {
    QBXOptsDb store;
    const int result = store.LoadRes(kFileName);
    if (result == kFileNotFound) return;
    if (result == -1) {
        // A file that cannot be read must not be replaced by what this run adds.
        m_loadFailed = true;
        return;
    }
    // A bad line costs that line only: the profiles on the others are kept.
    const std::shared_ptr<char*[]> keys = store.GetKeys();
    for (std::size_t i = 0; keys && keys[i]; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(keys[i][0]))) continue;
        const char* value = store.GetString(keys[i], nullptr);
        std::string path = value ? value : "";
        m_envPath->Expand(path);
        Add(path);
    }
}

int ICCProfileLib::Save() const {
    if (m_loadFailed || m_profiles.empty()) return 0;
    QBXOptsDb store;
    if (store.Create() != 0) return -1;
    for (const auto& [id, info] : m_profiles) {
        std::string path = info.GetPath();
        m_envPath->Collapse(path);
        store.SetString(std::to_string(id).c_str(), path);
    }
    return store.SaveRes(kFileName);
}

ICCProfileLib::Entry ICCProfileLib::Store(const ICCProfileInfo& info) {
    const int id = m_nextId++;
    const ICCProfileInfo* stored = &(m_profiles[id] = info);
    ++m_revision;
    Notify();
    return {stored, id};
}

void ICCProfileLib::MarkDuplicates(ICCProfileInfo& info) {
    bool seen = false;
    for (auto& [id, stored] : m_profiles) {
        if (stored.GetDescription() != info.GetDescription()) continue;
        seen = true;
        if (stored.MarkDuplicate()) Notify();
    }
    if (seen) info.MarkDuplicate();
}

ICCProfileLib::Entry ICCProfileLib::Add(const std::string& path) {
    if (const auto known = m_paths.find(path); known != m_paths.end())
        return {&m_profiles.at(known->second), known->second};
    ICCProfileInfo info;
    if (!info.Load(path)) return {nullptr, 0};
    for (const auto& [id, stored] : m_profiles)
        if (stored.GetDescription() == info.GetDescription() && SameFile(stored.GetPath(), path)) return {&stored, id};
    MarkDuplicates(info);
    m_paths[path] = m_nextId;
    return Store(info);
}

ICCProfileLib::Entry ICCProfileLib::Import(const void* data, std::size_t size) {
    ICCProfileInfo info;
    if (!info.Import(data, size)) return {nullptr, 0};
    MarkDuplicates(info);
    return Store(info);
}

const ICCProfileInfo& ICCProfileLib::GetProfile(int id) const {
    static const ICCProfileInfo* const empty = new ICCProfileInfo();
    const auto found = m_profiles.find(id);
    return found == m_profiles.end() ? *empty : found->second;
}

std::string ImportICCProfile(const void* data, std::size_t size) {
    const ICCProfileLib::Entry entry = ICCProfileLib::Instance()->Import(data, size);
    return entry.first ? entry.first->GetPath() : std::string();
}

}  // namespace Ostrel
