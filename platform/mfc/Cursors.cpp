/*
 * Keeps the program's mouse cursors and puts them on Qt widgets. LoadCursor builds a record from a
 * standard shape or from .cur resource bytes and hands out its address as the handle; SetCursor
 * turns that handle back into a QCursor for the widget ShapeTarget picks. The record map is
 * guarded by g_lock. Once TrackCursorPos has reported a position, GetCursorPos answers that
 * instead of asking Qt. Wait cursors go onto Qt's override stack, counted by g_waitDepth.
 */
#include "platform/mfc/Cursors.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/WindowInput.h"

namespace {

struct CursorRecord {
    QCursor cursor;
};

struct StandardCursor {
    WORD id;
    Qt::CursorShape shape;
};

// The ids match the IDC_ macros in Cursors.h, so a shape added there needs a row here too.
constexpr StandardCursor kStandard[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    {32650, Qt::BusyCursor},      {32651, Qt::WhatsThisCursor},
};

std::mutex g_lock;
// Loaded cursors by (standard?, id); they stay for the program's lifetime, as shared cursors do.
std::map<std::pair<bool, WORD>, std::unique_ptr<CursorRecord>> g_cursors;
HCURSOR g_current = nullptr;
thread_local QWidget* g_target = nullptr;
bool g_tracked = false;
QPoint g_pos;
int g_waitDepth = 0;

WORD Le16(const unsigned char* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Le32(const unsigned char* p) {
    // The top byte is widened first, since an int of 0x80 or more shifted by 24 would run into the
    // sign bit.
    return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24));
}

// A .cur file: an icon directory of type 2 whose entries hold the hot spot where an icon's hold
// its planes and bit count. The first image is taken; Qt's icon reader decodes it once the
// directory says "icon".
bool CursorFromFile(const unsigned char* bytes, std::size_t size, QCursor* cursor) {
    if (size < 6 + 16 || Le16(bytes) != 0 || Le16(bytes + 2) != 2 || Le16(bytes + 4) < 1) return false;
    const unsigned char* entry = bytes + 6;
    int hotX = Le16(entry + 4), hotY = Le16(entry + 6);
    DWORD length = Le32(entry + 8), offset = Le32(entry + 12);
    // Compared by subtraction, as a sum could wrap: with 100 bytes, offset 90 and length 20, 20 is
    // more than the 10 left and the cursor is refused.
    if (offset > size || length > size - offset) return false;
    QImage image;
    if (length >= 8 && std::memcmp(bytes + offset, "\x89PNG", 4) == 0) {
        image.loadFromData(bytes + offset, static_cast<int>(length), "PNG");
    } else {
        QByteArray icon(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(6 + 16));
        icon[2] = 1;  // an icon directory of one entry
        icon[4] = 1;
        icon[5] = 0;
        icon[6 + 4] = 1;  // planes
        icon[6 + 5] = 0;
        icon[6 + 6] = 0;  // bit count: taken from the bitmap
        icon[6 + 7] = 0;
        DWORD at = 6 + 16;
        // The image now follows directly after the one kept entry, so its offset becomes 22,
        // lowest byte first, whatever the file said.
        for (int i = 0; i < 4; ++i) icon[6 + 12 + i] = static_cast<char>((at >> (8 * i)) & 0xFF);
        icon.append(reinterpret_cast<const char*>(bytes + offset), static_cast<qsizetype>(length));
        image.loadFromData(icon, "ICO");
    }
    if (image.isNull()) return false;
    *cursor = QCursor(QPixmap::fromImage(image), hotX, hotY);
    return true;
}

HCURSOR HandleOf(CursorRecord* record) { return reinterpret_cast<HCURSOR>(record); }

// The caller must hold g_lock. Handles are compared with the live records and not dereferenced, so
// an unknown one ends in null.
CursorRecord* RecordOf(HCURSOR cursor) {
    for (auto& [key, record] : g_cursors)
        if (HandleOf(record.get()) == cursor) return record.get();
    return nullptr;
}

QWidget* ShapeTarget() {
    if (g_target) return g_target;
    if (CWnd* capture = CWnd::FromHandle(::GetCapture())) return capture->ClientWidget();
    if (!QApplication::instance()) return nullptr;
    POINT p;
    GetCursorPos(&p);
    return QApplication::widgetAt(p.x, p.y);
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;  // cursors are found by number only
    WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    std::lock_guard guard(g_lock);
    bool standard = false;
    // An id counts as standard only with a null instance; with an instance the same number names a
    // resource, and the flag in the key keeps the two apart.
    for (const StandardCursor& s : kStandard) standard |= !instance && s.id == id;
    auto& slot = g_cursors[{standard, id}];
    if (slot) return HandleOf(slot.get());
    QCursor cursor;
    bool found = false;
    for (const StandardCursor& s : kStandard)
        if (standard && s.id == id) cursor = QCursor(s.shape), found = true;
    if (!standard)
        if (const tess_mfc::ResData* data = tess_mfc::FindData(id, "CURSOR"))
            found = CursorFromFile(data->bytes, data->size, &cursor);
    if (!found) {
        // The lookup above made an empty slot; it is removed so that a failed load leaves no
        // entry.
        g_cursors.erase({standard, id});
        return nullptr;
    }
    slot = std::make_unique<CursorRecord>(CursorRecord{cursor});
    return HandleOf(slot.get());
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_current;
    g_current = cursor;
    if (QWidget* widget = ShapeTarget()) widget->setCursor(tess_mfc::QtCursorOf(cursor));
    return previous;
}

HCURSOR GetCursor() { return g_current; }

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    QPoint at = g_tracked ? g_pos : QCursor::pos();
    *point = {at.x(), at.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
    // Recorded before the window is asked, so a handler that calls GetCursorPos reads the new
    // place.
    tess_mfc::TrackCursorPos(x, y);
    tess_mfc::AskCursorAt(x, y);
    return TRUE;
}

void AfxBeginWaitCursor() {
    if (!QApplication::instance()) return;
    ++g_waitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void AfxEndWaitCursor() {
    // An end without a counted begin is ignored, so it doesn't pop an override cursor that other
    // code pushed.
    if (g_waitDepth == 0) return;
    --g_waitDepth;
    QApplication::restoreOverrideCursor();
}

namespace tess_mfc {

QCursor QtCursorOf(HCURSOR cursor) {
    if (!cursor) return QCursor(Qt::BlankCursor);  // a null cursor hides the pointer
    std::lock_guard guard(g_lock);
    CursorRecord* record = RecordOf(cursor);
    return record ? record->cursor : QCursor(Qt::ArrowCursor);
}

// Scopes nest: each restores the target it found, so they must end in reverse order on the thread
// that made them.
CursorTargetScope::CursorTargetScope(QWidget* widget) : m_previous(g_target) { g_target = widget; }
CursorTargetScope::~CursorTargetScope() { g_target = m_previous; }

void TrackCursorPos(int x, int y) {
    g_tracked = true;
    g_pos = QPoint(x, y);
}

}  // namespace tess_mfc
