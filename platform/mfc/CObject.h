// The root of the framework's classes, with the run-time class records through which document
// templates create documents, frames and views by class.
#pragma once

#include <cstddef>
#include <cstdint>

class CObject {
  public:
    virtual ~CObject() = default;
};

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    // A new object of the class, or null when the class cannot be created by name.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

#define DECLARE_DYNCREATE(theClass)             \
  public:                                       \
    static const CRuntimeClass class##theClass; \
    static CObject* CreateObject();

#define IMPLEMENT_DYNCREATE(theClass, baseClass)               \
    CObject* theClass::CreateObject() { return new theClass; } \
    const CRuntimeClass theClass::class##theClass = {#theClass, &theClass::CreateObject};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

// A place in one of the framework's lists (documents of a template, views of a document,
// templates of the application); null past the end.
typedef struct tagPOSITION* POSITION;

namespace tess_mfc {
inline POSITION PositionOf(std::size_t index) {
    return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(index + 1));
}
inline std::size_t IndexOf(POSITION pos) { return reinterpret_cast<std::uintptr_t>(pos) - 1; }
}  // namespace tess_mfc
