/*
 * Numbers image records as they are constructed, under a lock, and compares them by that number
 * together with the first path.
 */
#include "viewer/engine/ZImageInfo.h"

#include <mutex>

namespace {

// Render threads open no images, but the user-interface thread and a second source may.
std::mutex& SerialLock() {
    static std::mutex lock;
    return lock;
}

// Starts at 1 because 0 belongs to the empty record, whose tagged constructor takes no number.
std::int32_t g_nextSerialId = 1;

}  // namespace

ZImageInfo::ZImageInfo() {
    std::lock_guard<std::mutex> hold(SerialLock());
    m_nSerialId = g_nextSerialId++;
}

const ZImageInfo& ZImageInfo::Empty() {
    static const ZImageInfo empty{EmptyTag{}};
    return empty;
}

const std::string& ZImageInfo::GetPath() const {
    // A static string, since the caller gets a reference that must outlive the call.
    static const std::string none;
    return m_vDescriptions.empty() ? none : m_vDescriptions.front().m_sPath;
}

bool ZImageInfo::IsSameImage(const ZImageInfo& other) const {
    return m_nSerialId == other.m_nSerialId && GetPath() == other.GetPath();
}

bool ZImageInfo::SameImage(const ZImageInfo* a, const ZImageInfo* b) {
    if (!a || !b) return a == b;
    return a->IsSameImage(*b);
}
