/*
 * Shares one folder name between threads, with each access under one lock.
 */
#include "core/base/TempFolderOverride.h"

#include <mutex>

namespace {

std::mutex& OverrideLock() {
    static std::mutex lock;
    return lock;
}

std::string& OverrideFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

void TempFolderOverride::Set(const std::string& folder) {
    std::lock_guard<std::mutex> guard(OverrideLock());
    OverrideFolder() = folder;
}

std::string TempFolderOverride::Get() {
    // The returned copy is made before the guard releases the lock, so a later Set cannot change
    // it.
    std::lock_guard<std::mutex> guard(OverrideLock());
    return OverrideFolder();
}
