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

uintptr_t AddHandle(std::shared_ptr<HandleObject> object) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return value;
}

std::shared_ptr<HandleObject> LookUpHandle(uintptr_t value, HandleKind kind) {
    HandleTable& table = Table();
    {
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(value);
        if (it != table.objects.end() && it->second->kind() == kind)
            return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<HandleObject> RemoveHandle(uintptr_t value, std::initializer_list<HandleKind> kinds) {
    HandleTable& table = Table();
    std::shared_ptr<HandleObject> object;
    {
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(value);
        if (it != table.objects.end() && std::find(kinds.begin(), kinds.end(), it->second->kind()) != kinds.end()) {
            object = std::move(it->second);
            table.objects.erase(it);
        }
    }
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;  // destroyed by the caller, outside the table's lock
}

uintptr_t FindHandleImpl(HandleKind kind, bool (*visit)(const HandleObject&, void*), void* context) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    for (const auto& [value, object] : table.objects)
        if (object->kind() == kind && visit(*object, context))
            return value;
    return 0;
}

}  // namespace tess_win32
