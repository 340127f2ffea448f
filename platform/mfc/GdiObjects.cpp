/*
 * Keeps drawing handles and their C++ objects paired through the wrapper record that tess_gdi
 * holds for a handle. Attach enters an object there, FromHandle reads the record or enters a
 * temporary object, and Detach clears both sides. DeleteObject detaches before it deletes the
 * handle, and the destructor runs through it, so an object that still holds a handle takes it
 * along. The Create functions all end in Attach and share its rules for failure.
 */
#include "platform/mfc/GdiObjects.h"

#include <cstdlib>
#include <cstring>

#include "platform/mfc/BitmapResources.h"
#include "platform/mfc/CDC.h"
#include "platform/win32/win32_gdi_objects.h"

namespace {

// A temporary object goes with its handle; it must not delete the handle on its way.
void DeleteTemporary(void* p) {
    auto* object = static_cast<CGdiObject*>(p);
    object->m_hObject = nullptr;
    delete object;
}

// The class made here must fit the type, because the typed FromHandle functions downcast without a
// check. A type not listed gives null, and so does FromHandle.
CGdiObject* NewWrapperFor(DWORD type) {
    switch (type) {
    case OBJ_PEN: return new CPen;
    case OBJ_BRUSH: return new CBrush;
    case OBJ_FONT: return new CFont;
    case OBJ_BITMAP: return new CBitmap;
    case OBJ_PAL: return new CPalette;
    case OBJ_REGION: return new CRgn;
    default: return nullptr;
    }
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) {
    if (!handle) return nullptr;
    if (void* w = tess_gdi::WrapperOf(handle)) return static_cast<CGdiObject*>(w);
    CGdiObject* temporary = NewWrapperFor(::GetObjectType(handle));
    if (!temporary) return nullptr;
    temporary->m_hObject = handle;
    // The deleter ties the temporary object's life to the handle; Attach passes none, since its
    // object belongs to the program.
    if (!tess_gdi::SetWrapper(handle, temporary, DeleteTemporary)) {
        // Another thread gave it one meanwhile.
        temporary->m_hObject = nullptr;
        delete temporary;
        return static_cast<CGdiObject*>(tess_gdi::WrapperOf(handle));
    }
    return temporary;
}

BOOL CGdiObject::Attach(HGDIOBJ handle) {
    // A null handle from a failed Create call ends here as FALSE. An object that already holds a
    // handle refuses another, so call DeleteObject or Detach before creating anew.
    if (!handle || m_hObject) return FALSE;
    m_hObject = handle;
    tess_gdi::SetWrapper(handle, this, nullptr);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    if (handle) tess_gdi::ClearWrapper(handle, this);
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject() {
    HGDIOBJ handle = Detach();
    return handle ? ::DeleteObject(handle) : FALSE;
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CBrush::CBrush(CBitmap* bitmap) { CreatePatternBrush(bitmap); }

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    return bitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject)));
}

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC* dc) {
    LOGFONTA log{};
    log.lfCharSet = DEFAULT_CHARSET;
    log.lfHeight = pointSize;
    // The structure starts zeroed and the copy stops one short of its end, so a long name is cut
    // but still terminated.
    if (faceName) std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&log, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTA* font, CDC* dc) {
    if (!font) return FALSE;
    LOGFONTA log = *font;
    // For example, 80 tenths of a point at 96 dpi give (80 * 96 + 360) / 720 = 11, stored as -11;
    // the minus sign asks for character height, not cell height.
    int dpi = ::GetDeviceCaps(dc ? dc->GetSafeHdc() : nullptr, LOGPIXELSY);
    // Tenths of a point to a character height in pixels, rounded.
    log.lfHeight = -static_cast<LONG>((static_cast<long long>(std::abs(font->lfHeight)) * dpi + 360) / 720);
    return CreateFontIndirect(&log);
}

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(id))); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}

int CPalette::GetEntryCount() const {
    WORD count = 0;
    return GetObject(sizeof(count), &count) ? count : 0;
}
