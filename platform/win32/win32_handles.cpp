/*
 * Keeps one process-wide map from handle values to shared objects, guarded by a single mutex.
 * Adding issues a fresh value and stores a reference. Lookup and removal both require the value
 * and the object's kind to match, and hand the shared pointer out so that the caller uses the
 * object after the lock is released.
 */
#include "platform/win32/win32_handles.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/win32/win32_errors.h"

namespace tess_win32 {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects;
    // Values are never reused, and stay clear of null and the pseudo handles -1 and -2.
    uintptr_t next = 0x1000;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // never destroyed: handles may outlive static destructors
    return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<HandleObject> object) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    uintptr_t value = table.next;
    // The first handles are 0x1000, 0x1004 and 0x1008; multiples of 4, as on Windows.
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> LookUpHandle(const void* handle, std::initializer_list<HandleKind> kinds) {
    HandleTable& table = Table();
    {
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        // The kind test is what makes the unchecked static_pointer_cast in LookUp valid, so a kind
        // must stand for one class.
        if (it != table.objects.end() && std::find(kinds.begin(), kinds.end(), it->second->kind()) != kinds.end())
            return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<HandleObject> RemoveHandle(const void* handle, std::initializer_list<HandleKind> kinds) {
    HandleTable& table = Table();
    std::shared_ptr<HandleObject> object;
    {
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        // A handle of another kind stays in the table.
        if (it != table.objects.end() && std::find(kinds.begin(), kinds.end(), it->second->kind()) != kinds.end()) {
            object = std::move(it->second);
            table.objects.erase(it);
        }
    }
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;  // destroyed by the caller, outside the table's lock
}

// The map is unordered, so if several objects match, which handle comes back is unspecified.
HANDLE FindHandleImpl(HandleKind kind, bool (*visit)(const HandleObject&, void*), void* context) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    for (const auto& [value, object] : table.objects)
        if (object->kind() == kind && visit(*object, context)) return reinterpret_cast<HANDLE>(value);
    return nullptr;
}

}  // namespace tess_win32
