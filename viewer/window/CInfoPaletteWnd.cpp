/*
 * Keeps small tool windows stuck to the main window's client area and to one another, and stores
 * where they stand in a short text. Create reads that text into a rectangle and pending letters,
 * SetClient adds the contents, and ResolveAttachments turns the letters into windows, so the main
 * client and the other palettes have to exist by then. A drag moves only an inverted outline; on
 * release Snap sets the attachments and the window follows. Moves and size changes save the state
 * and realign the palettes of the shared table, which can cause further moves.
 */
#include "viewer/window/CInfoPaletteWnd.h"

#include <cstdio>
#include <cstdlib>

#include "platform/mfc/CDC.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowStyles.h"
#include "viewer/window/IPClientWnd.h"

namespace {

// The palettes of the program, in the order they were made; a full table leaves a palette out.
CInfoPaletteWnd* g_table[CInfoPaletteWnd::kTableSlots] = {};
CWnd* g_mainClient = nullptr;
// In screen coordinates, like the drag frame it is compared with. Only the snapping reads it;
// Realign measures the main client window itself, so both have to describe the same place.
CRect g_mainArea;
CBrush* g_background = nullptr;
// A stored state can attach two palettes to each other; their moves then realign each other
// without end, so nested realigns stop at this depth.
int g_realignDepth = 0;
constexpr int kRealignDepthLimit = CInfoPaletteWnd::kTableSlots;
constexpr int kSnapDistance = 10;

int Side(const RECT& r, int edge) {
    switch (edge) {
    case CInfoPaletteWnd::kLeft: return r.left;
    case CInfoPaletteWnd::kTop: return r.top;
    case CInfoPaletteWnd::kRight: return r.right;
    default: return r.bottom;
    }
}

bool Horizontal(int edge) { return edge == CInfoPaletteWnd::kLeft || edge == CInfoPaletteWnd::kRight; }
bool StartEdge(int edge) { return edge == CInfoPaletteWnd::kLeft || edge == CInfoPaletteWnd::kTop; }

CRect ScreenClientRect(CWnd* wnd) {
    CRect r;
    wnd->GetClientRect(r);
    wnd->ClientToScreen(r);
    return r;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInfoPaletteWnd, CToolWnd)
ON_WM_NCLBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOVE()
ON_WM_SIZE()
ON_WM_SYSCOMMAND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CInfoPaletteWnd::CInfoPaletteWnd(CWnd* mainWnd, char kind, char* state)
    : m_pMainWnd(mainWnd), m_cKind(kind), m_pState(state) {
    // A palette that finds no free slot can still be dragged and snap, but no other palette snaps
    // to it and RealignAll does not reach it.
    for (CInfoPaletteWnd*& slot : g_table)
        if (!slot) {
            slot = this;
            break;
        }
}

CInfoPaletteWnd::~CInfoPaletteWnd() {
    if (m_pClient && m_pClient->GetSafeHwnd()) m_pClient->DestroyWindow();
    // The table and the other palettes' attachments hold plain pointers to this object, and
    // Realign calls through them, so all have to go before its memory does.
    for (CInfoPaletteWnd*& slot : g_table)
        if (slot == this) slot = nullptr;
    ForgetAttachmentsTo();
}

void CInfoPaletteWnd::SetMainClient(CWnd* window) { g_mainClient = window; }
void CInfoPaletteWnd::SetMainArea(const RECT& rect) { g_mainArea = rect; }

// Limits the length first, then shifts the span onto the screen. With s = 1000, -20 to 80 becomes
// 0 to 101 and 950 to 1050 becomes 899 to 1000, so either shift leaves the span one longer.
bool CInfoPaletteWnd::CorrectSpan(int& start, int& end, int s) {
    const int oldStart = start, oldEnd = end;
    if (end < start + 15) end = start + 15;
    if (end > start + 700) end = start + 700;
    if (start < 0) {
        end = end + 1 - start;
        start = 0;
    }
    if (end > s) {
        start = start + s - end - 1;
        end = s;
    }
    return start != oldStart || end != oldEnd;
}

// Tests the ends of each span against the other one shortened by 9 on both sides. For [0, 100] and
// [90, 200], 100 lies between 99 and 191, so they overlap; if the second starts at 91, the limit
// is 100 and they do not. The containment tests catch spans too short to be shortened.
bool CInfoPaletteWnd::SpansOverlap(int s, int t, int d, int e) {
    auto within = [](int v, int low, int high) { return v > low && v < high; };
    return within(s, d + 9, e - 9) || within(t, d + 9, e - 9) || within(d, s + 9, t - 9) || within(e, s + 9, t - 9) ||
           (d <= s && t <= e) || (s <= d && e <= t);
}

bool CInfoPaletteWnd::Create() {
    static const char kClassName[] = "PINFOPAL";
    WNDCLASS wc{};
    if (!GetClassInfo(AfxGetInstanceHandle(), kClassName, &wc)) {
        // Kept for the program's lifetime, as the class is.
        if (!g_background) g_background = new CBrush(::GetSysColor(COLOR_BTNFACE));
        wc.style = CS_SAVEBITS | CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = static_cast<HBRUSH>(*g_background);
        wc.lpszClassName = kClassName;
        if (!AfxRegisterClass(&wc)) return false;
    }
    CRect rect;
    // '0' stands for no attachment, while a zero byte means already resolved. Edges that the
    // stored text does not reach keep this '0'.
    for (char& c : m_cPending) c = '0';
    if (m_pState && *m_pState) {
        char shown = 0, kind = 0;
        std::sscanf(m_pState, "%c,%c,%d,%d,%d,%d,%c,%c,%c,%c", &shown, &kind, &rect.left, &rect.top, &rect.right,
                    &rect.bottom, &m_cPending[kLeft], &m_cPending[kTop], &m_cPending[kRight], &m_cPending[kBottom]);
        if (kind) m_cKind = kind;
        // A corrected rectangle no longer lies where its neighbours were, so both edges of that
        // direction lose their stored attachment.
        if (CorrectSpan(rect.left, rect.right, GetSystemMetrics(SM_CXSCREEN)))
            m_cPending[kLeft] = m_cPending[kRight] = '0';
        if (CorrectSpan(rect.top, rect.bottom, GetSystemMetrics(SM_CYSCREEN)))
            m_cPending[kTop] = m_cPending[kBottom] = '0';
    } else {
        rect = CRect(0, 0, 120, 40);
        if (m_pMainWnd) m_pMainWnd->ClientToScreen(rect);
    }
    if (!CreateToolWindow(WS_EX_TOOLWINDOW, "I'm an InfoPaletteWnd", WS_SYSMENU, rect, m_pMainWnd)) return false;
    // Only the position of the stored rectangle lasts; the size starts over here. The size message
    // this causes saves nothing, as SaveState needs a client, so the stored text is kept for
    // SetClient to load.
    SetClientSize(100, 10);
    ShowWindow(SW_SHOW);
    return true;
}

bool CInfoPaletteWnd::SetClient(IPClientWnd* client) {
    m_pClient = client;
    if (!client) return false;
    CRect r;
    GetClientRect(r);
    if (!CreateChildWindow(*client, "", WS_CHILD, r, this, 0)) return false;
    client->SetPaletteFrame(this);
    client->LoadState(m_pState ? m_pState : "");
    client->ShowWindow(SW_SHOW);
    SetWindowText(client->GetTitle());
    return true;
}

void CInfoPaletteWnd::SaveState(bool closing) {
    if (!m_pState || !m_pClient) return;
    CRect r;
    GetWindowRect(r);
    std::snprintf(m_pState, kStateTextSize, "%c,%c,%d,%d,%d,%d,%c,%c,%c,%c", closing ? '0' : '1', m_cKind, r.left,
                  r.top, r.right, r.bottom, AttachmentLetter(kLeft), AttachmentLetter(kTop), AttachmentLetter(kRight),
                  AttachmentLetter(kBottom));
    m_pClient->SaveState(m_pState);
}

char CInfoPaletteWnd::AttachmentLetter(int edge) const {
    CWnd* target = m_pAttached[edge];
    if (!target) return '0';
    if (auto* palette = dynamic_cast<CInfoPaletteWnd*>(target)) return palette->m_cKind;
    return 'M';
}

void CInfoPaletteWnd::SetClientSize(int width, int height) {
    if (!GetSafeHwnd()) return;
    // The contents size their frame as they paint: an unchanged size must not paint again.
    CRect c;
    GetClientRect(c);
    if (c.Width() == width && c.Height() == height) return;
    CRect r;
    GetWindowRect(r);
    CSize size = WindowSizeForClient(width, height);
    MoveWindow(r.left, r.top, size.cx, size.cy, TRUE);
}

// Matches each letter against the palettes present now; the first slot of that kind wins. A letter
// is used up even if no window was found, so a call made too early loses the attachment and a
// repeated call does nothing.
void CInfoPaletteWnd::ResolveAttachments() {
    bool any = false;
    for (int edge = kLeft; edge <= kBottom; ++edge) {
        char letter = m_cPending[edge];
        if (!letter) continue;
        if (letter == 'M') {
            m_pAttached[edge] = g_mainClient;
        } else {
            for (CInfoPaletteWnd* p : g_table)
                if (p && p->m_cKind == letter) {
                    m_pAttached[edge] = p;
                    break;
                }
        }
        m_cPending[edge] = 0;
        any |= m_pAttached[edge] != nullptr;
    }
    if (any) Realign();
}

// Shifts the window until each attached edge stands one pixel off its target's edge, without
// changing the size: beside a left neighbour that ends at 300, a palette 120 wide goes to 301 to
// 421. If opposite edges are both out of place, right or bottom is handled last and decides.
void CInfoPaletteWnd::Realign() {
    if (!GetSafeHwnd()) return;
    CRect w;
    GetWindowRect(w);
    CRect n = w;
    for (int edge = kLeft; edge <= kBottom; ++edge) {
        CWnd* target = m_pAttached[edge];
        if (!target || !target->GetSafeHwnd()) continue;
        const bool main = dynamic_cast<CInfoPaletteWnd*>(target) == nullptr;
        CRect t;
        if (main) t = ScreenClientRect(target);
        else target->GetWindowRect(t);
        int value = 0;
        switch (edge) {
        case kLeft: value = main ? t.left + 1 : t.right + 1; break;
        case kTop: value = main ? t.top + 1 : t.bottom + 1; break;
        case kRight: value = main ? t.right - 1 : t.left - 1; break;
        default: value = main ? t.bottom - 1 : t.top - 1; break;
        }
        // An edge already in place causes no move, which lets the chain of MoveWindow, OnMove,
        // RealignAll and Realign come to rest.
        if (value == Side(w, edge)) continue;
        switch (edge) {
        case kLeft:
            n.left = value;
            n.right = w.right - w.left + value;
            break;
        case kTop:
            n.top = value;
            n.bottom = w.bottom - w.top + value;
            break;
        case kRight:
            n.right = value;
            n.left = value - (w.right - w.left);
            break;
        default:
            n.bottom = value;
            n.top = value - (w.bottom - w.top);
            break;
        }
        MoveWindow(n.left, n.top, n.Width(), n.Height(), TRUE);
    }
}

void CInfoPaletteWnd::RealignAll() {
    if (g_realignDepth >= kRealignDepthLimit) return;
    ++g_realignDepth;
    for (CInfoPaletteWnd* p : g_table)
        if (p) p->Realign();
    --g_realignDepth;
}

CRect CInfoPaletteWnd::DragFrame() const {
    CRect r = m_dragRect;
    r.OffsetRect(m_dragPoint);
    return r;
}

// Inverts the outline on the screen itself, so a second call with the same drag point removes it.
// Callers therefore call it before and after changing m_dragPoint.
void CInfoPaletteWnd::DrawDragFrame() {
    HDC hdc = ::GetDC(nullptr);
    if (!hdc) return;
    CDC* dc = CDC::FromHandle(hdc);
    CRect r = DragFrame();
    CPen pen(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    int oldRop = dc->SetROP2(R2_NOT);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right - 1, r.top);
    dc->LineTo(r.right - 1, r.bottom - 1);
    dc->LineTo(r.left, r.bottom - 1);
    dc->LineTo(r.left, r.top);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
    ::ReleaseDC(nullptr, hdc);
}

// Moves m_dragPoint so that this edge lands where Realign would put it, and returns the matched
// window. With the area's left side at 100 and the frame's at 95, the distance of 5 is close
// enough and the point moves by 6, bringing the edge to 101. The main area is tried before the
// palettes, and those in slot order.
CWnd* CInfoPaletteWnd::FindSnap(int edge) {
    // found: the palette table's and the main area's matches both count, even without a window
    // to attach to.
    const CRect f = DragFrame();
    const int pos = Side(f, edge);
    const int s = Horizontal(edge) ? f.top : f.left, t = Horizontal(edge) ? f.bottom : f.right;
    auto move = [&](int to) {
        if (Horizontal(edge)) m_dragPoint.x += to - pos;
        else m_dragPoint.y += to - pos;
    };
    const int d = Horizontal(edge) ? g_mainArea.top : g_mainArea.left;
    const int e = Horizontal(edge) ? g_mainArea.bottom : g_mainArea.right;
    const int areaEdge = Side(g_mainArea, edge);
    if (SpansOverlap(s, t, d, e) && std::abs(pos - areaEdge) <= kSnapDistance) {
        move(StartEdge(edge) ? areaEdge + 1 : areaEdge - 1);
        return g_mainClient ? g_mainClient : this;
    }
    for (CInfoPaletteWnd* p : g_table) {
        if (!p || p == this || !p->GetSafeHwnd()) continue;
        CRect o;
        p->GetWindowRect(o);
        const int od = Horizontal(edge) ? o.top : o.left, oe = Horizontal(edge) ? o.bottom : o.right;
        const int opposite = Side(o, edge ^ 2);  // left <-> right, top <-> bottom
        if (SpansOverlap(s, t, od, oe) && std::abs(pos - opposite) <= kSnapDistance) {
            move(StartEdge(edge) ? opposite + 1 : opposite - 1);
            return p;
        }
    }
    return nullptr;
}

// A match on the left or top skips the opposite edge, whose shift along the same axis would undo
// the first. One edge of each axis can match, so a corner can hold on to two targets.
void CInfoPaletteWnd::Snap(bool commit) {
    CWnd* found[4] = {nullptr, nullptr, nullptr, nullptr};
    found[kLeft] = FindSnap(kLeft);
    if (!found[kLeft]) found[kRight] = FindSnap(kRight);
    found[kTop] = FindSnap(kTop);
    if (!found[kTop]) found[kBottom] = FindSnap(kBottom);
    if (!commit) return;
    // A snap to the main area with no main client window to attach to attaches nothing.
    for (int edge = kLeft; edge <= kBottom; ++edge) m_pAttached[edge] = found[edge] == this ? nullptr : found[edge];
    SaveState(false);
}

void CInfoPaletteWnd::ForgetAttachmentsTo() {
    for (CInfoPaletteWnd* p : g_table)
        if (p && p != this)
            for (CWnd*& a : p->m_pAttached)
                if (a == this) a = nullptr;
}

void CInfoPaletteWnd::OnNcLButtonDown(UINT hit, CPoint point) {
    if (hit != HTCAPTION) {
        Default();
        return;
    }
    // Default is not called here, so the system's own move loop does not start. The captured mouse
    // then reports client coordinates, which the later handlers convert, while this message
    // already brings screen coordinates.
    SetCapture();
    CRect w;
    GetWindowRect(w);
    m_dragRect = w;
    // Kept relative to the grabbed point, so DragFrame only adds the mouse position: a window from
    // 200, 100 to 320, 140 grabbed at 210, 105 is stored as -10, -5 to 110, 35.
    m_dragRect.OffsetRect(-point.x, -point.y);
    m_dragPoint = point;
    DrawDragFrame();
}

void CInfoPaletteWnd::OnMouseMove(UINT, CPoint point) {
    if (GetCapture() != this) {
        Default();
        return;
    }
    DrawDragFrame();
    ClientToScreen(&point);
    m_dragPoint = point;
    Snap(false);
    DrawDragFrame();
    // Palettes attached to this one let go as soon as it is dragged, so they stay behind when it
    // is dropped.
    ForgetAttachmentsTo();
}

void CInfoPaletteWnd::OnLButtonUp(UINT, CPoint point) {
    if (GetCapture() != this) {
        Default();
        return;
    }
    ReleaseCapture();
    DrawDragFrame();
    ClientToScreen(&point);
    m_dragPoint = point;
    // Attachments are set before the window moves, because OnMove saves them with the new position
    // and realigns by them. The save inside Snap records them even if the window ends where it
    // was.
    Snap(true);
    CRect r = DragFrame();
    MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
}

void CInfoPaletteWnd::OnMove(int, int) {
    Default();
    SaveState(false);
    RealignAll();
}

void CInfoPaletteWnd::OnSize(UINT, int cx, int cy) {
    Default();
    if (m_pClient && m_pClient->GetSafeHwnd()) m_pClient->MoveWindow(0, 0, cx, cy, TRUE);
    SaveState(false);
    RealignAll();
}

void CInfoPaletteWnd::OnSysCommand(UINT command, LPARAM lParam) {
    if ((command & 0xFFF0) == SC_CLOSE && lParam == 0 && m_pMainWnd && m_pMainWnd->GetSafeHwnd()) {
        // Posted: the main window's closing destroys this palette, which must not happen inside
        // the palette's own handler.
        m_pMainWnd->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    Default();
}

void CInfoPaletteWnd::OnDestroy() {
    // Saved first, while the attachments and the client are still there. With m_pClient cleared
    // afterwards, later move or size messages cannot write over this closing state, and the
    // destructor leaves the client alone.
    SaveState(true);
    for (CWnd*& a : m_pAttached) a = nullptr;
    if (m_pClient) {
        IPClientWnd* client = m_pClient;
        m_pClient = nullptr;
        if (client->GetSafeHwnd()) client->DestroyWindow();
    }
    Default();
}
