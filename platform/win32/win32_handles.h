// The layer's handle table. A HANDLE is a number that names an object of the table, never a
// pointer, so a wrong, stale or null handle is told apart (ERROR_INVALID_HANDLE) instead of
// being dereferenced.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/win32/win32_types.h"

namespace tess_win32 {

enum class HandleKind { File, Find, Event, Mutex, Semaphore, Thread, Module, Key };

class HandleObject {
  public:
    explicit HandleObject(HandleKind kind) : m_kind(kind) {}
    virtual ~HandleObject() = default;
    HandleObject(const HandleObject&) = delete;
    HandleObject& operator=(const HandleObject&) = delete;
    HandleKind kind() const { return m_kind; }

  private:
    HandleKind m_kind;
};

// Enters the object and returns its new handle; an object may have several handles.
HANDLE AddHandle(std::shared_ptr<HandleObject> object);

// The object if it is of one of the kinds, else null with ERROR_INVALID_HANDLE as the last
// error. The shared pointer keeps the object alive while a call uses it, even if another
// thread closes the handle meanwhile.
std::shared_ptr<HandleObject> LookUpHandle(const void* handle, std::initializer_list<HandleKind> kinds);

template <class T>
std::shared_ptr<T> LookUp(const void* handle, HandleKind kind) {
    return std::static_pointer_cast<T>(LookUpHandle(handle, {kind}));
}

// Takes the handle out of the table and returns its object (null, with ERROR_INVALID_HANDLE,
// when the value names no object of one of the given kinds).
std::shared_ptr<HandleObject> RemoveHandle(const void* handle, std::initializer_list<HandleKind> kinds);

HANDLE FindHandleImpl(HandleKind kind, bool (*visit)(const HandleObject&, void*), void* context);

// Calls visit for every object of the kind until it returns true; returns that handle or null.
// Runs under the table's lock: visit must not call back into the table.
template <class F>
HANDLE FindHandle(HandleKind kind, F visit) {
    return FindHandleImpl(
        kind, [](const HandleObject& object, void* context) { return (*static_cast<F*>(context))(object); }, &visit);
}

}  // namespace tess_win32
