/*
 * Shows text in a read-only edit that fills a top-level window, and keeps the window's place in a
 * buffer lent by the caller. Create reads the buffer for the first position; from then on moves
 * and size changes write back to it. The buffer must therefore live as long as the window does.
 */
#include "widgets/CEditWnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/win32/win32_gdi.h"

namespace {
constexpr char kClassName[] = "CEditWnd";

bool RegisterEditWndClass() {
    WNDCLASS existing;
    // Registering a class name twice fails, so a second window uses the class that is already
    // there.
    if (GetClassInfo(AfxGetInstanceHandle(), kClassName, &existing)) return true;
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(DKGRAY_BRUSH));
    wc.lpszClassName = kClassName;
    return AfxRegisterClass(&wc);
}
}  // namespace

BEGIN_MESSAGE_MAP(CEditWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOVE()
END_MESSAGE_MAP()

CRect CEditWnd::PlacementRect(const char* placement, int width, int height) {
    // On a 1920 by 1080 screen the defaults are left 960, top 20, width 940 and height 540.
    int left = width / 2, top = 20, cx = width / 2 - 20, cy = height / 2;
    if (placement && *placement) {
        // Values that cannot be read keep their defaults.
        int values[4] = {left, top, cx, cy};
        // Reading stops at the first field that does not fit: "100,50" sets left and top and keeps
        // the default size.
        std::sscanf(placement, "%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3]);
        left = values[0];
        top = values[1];
        cx = values[2];
        cy = values[3];
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    // Leaves at least 20 pixels of the window's corner on the screen: on a width of 1920 a left of
    // 3000 becomes 1900.
    left = std::min(left, width - 20);
    top = std::min(top, height - 20);
    cx = std::min(cx, width);
    cy = std::min(cy, height);
    // A negative size means the whole screen's, while zero stays zero.
    if (cx < 0) cx = width;
    if (cy < 0) cy = height;
    return CRect(left, top, left + cx, top + cy);
}

int CEditWnd::Create(const char* title, char* placement, CWnd* parent, size_t size) {
    // Pointer and size are set together or not at all, and before CreateEx, because the size and
    // move messages sent during creation already save the placement.
    m_placement = placement && size > 0 ? placement : nullptr;
    m_placementSize = m_placement ? size : 0;
    if (!RegisterEditWndClass()) return -1;
    const CRect rect = PlacementRect(m_placement, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    (void)parent;  // a window of its own on the desktop: the owner only keeps it
    return CreateEx(0, kClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect, nullptr, 0) ? 0 : -1;
}

int CEditWnd::OnCreate(LPCREATESTRUCT create) {
    (void)create;
    CRect client;
    GetClientRect(&client);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;
    // Returning -1 makes Windows give up the creation, so a missing edit also makes Create fail.
    return m_edit.Create(style, client, this, kEditId) ? 0 : -1;
}

void CEditWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_edit.GetSafeHwnd()) m_edit.MoveWindow(0, 0, cx, cy, TRUE);
    SavePlacement();
}

void CEditWnd::OnMove(int x, int y) {
    CWnd::OnMove(x, y);
    if (m_edit.GetSafeHwnd()) {
        m_edit.Invalidate(TRUE);
        m_edit.UpdateWindow();
    }
    SavePlacement();
}

// Saves the outer rectangle in screen coordinates, the same measure CreateEx takes, so the window
// reopens where it was. snprintf cuts the text to the buffer and terminates it.
void CEditWnd::SavePlacement() {
    if (!m_placement || !GetSafeHwnd()) return;
    CRect rect;
    GetWindowRect(&rect);
    std::snprintf(m_placement, m_placementSize, "%d,%d,%d,%d", rect.left, rect.top, rect.Width(), rect.Height());
}

int CEditWnd::AppendText(const char* text) {
    // ReplaceSel works on a read-only edit too; that style only stops the user's typing.
    if (m_edit.GetSafeHwnd()) m_edit.ReplaceSel(text ? text : "");
    return 0;
}

int CEditWnd::LoadFile(const char* path) {
    if (!m_edit.GetSafeHwnd()) return 0;
    // Cleared before the file is opened, so a failure does not leave the previous file's text
    // standing.
    m_edit.SetWindowText("");
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) return 0;
    char piece[kPieceChars + 1];
    // A line of 700 characters arrives as pieces of 300, 300 and 100, shown as three lines.
    while (std::fgets(piece, sizeof piece, file)) {
        const size_t length = std::strlen(piece);
        // The edit breaks lines at "\r\n" only, so the file's own newline is taken off and the
        // pair added below.
        if (length > 0 && piece[length - 1] == '\n') piece[length - 1] = '\0';
        m_edit.ReplaceSel(piece);
        m_edit.ReplaceSel("\r\n");
    }
    std::fclose(file);
    return 0;
}
