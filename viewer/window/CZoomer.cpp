/*
 * Keeps an image pane filled with rendered tiles: a view rectangle in image pixels picks the part
 * wanted, the source is asked for a tile covering it, and the paint copies the matching piece to
 * the window. A request is recorded in m_pPending, announced by a render thread through
 * OnSubImageReady, posted as a message and made the shown tile by OnSubImageMessage on the
 * window's thread. m_pPending, m_pShown and m_hPost change under m_lock. Conversions read the
 * pending request before the shown tile, so they already use the zoom that is on its way.
 */
#include "viewer/window/CZoomer.h"

#include <algorithm>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_sync.h"
#include "res/resource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZSubImage.h"
#include "viewer/engine/ZoomerSource.h"
#include "viewer/window/ZCropRect.h"
#include "viewer/window/ZoomerCoords.h"
#include "viewer/window/ZoomerMessages.h"
#include "viewer/window/ZoomerMode.h"
#include "viewer/window/ZoomerModes.h"

using zoomer::Scale;
using zoomer::Trunc;

namespace {

constexpr char kZoomerClass[] = "ZOOMER";
// One handler shared by every pane of the process, not a member of each.
CZoomer::ReprintHandler g_reprint = nullptr;

// Ties a command id to its mode and menu label; ShowContextMenu builds its items from the table
// and OnToolCommand looks the mode up in it, so a tool added there gets both.
struct ModeCommand {
    UINT id;
    ZoomerModeType mode;
    const char* label;
};
// The tool commands in the order of the context menu.
constexpr ModeCommand kModeCommands[] = {{ID_ZOOMER_MEASURE, ZoomerMode_Measure, "&Measure"},
                                         {ID_ZOOMER_DROPPER, ZoomerMode_Dropper, "&Dropper"},
                                         {ID_ZOOMER_PAN, ZoomerMode_Pan, "&Pan"},
                                         {ID_ZOOMER_ZOOM, ZoomerMode_Zoom, "&Zoom"}};

// One bit per channel, all set, so a newly opened image starts with each of its channels shown,
// however many it has.
std::uint32_t AllChannels() { return 0xFFFFFFFFu; }

}  // namespace

// The two range entries depend on how the ids are numbered: a tool or channel id outside its range
// would never reach its handler.
BEGIN_MESSAGE_MAP(CZoomer, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SYSKEYDOWN()
ON_WM_SYSKEYUP()
ON_WM_SYSCOMMAND()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_ZOOMER_SUBIMAGE, OnSubImageMessage)
ON_MESSAGE(WM_ZOOMER_SETMODE, OnSetModeMessage)
ON_COMMAND_RANGE(ID_ZOOMER_PAN, ID_ZOOMER_DROPPER, OnToolCommand)
ON_COMMAND_RANGE(ID_ZOOMER_CHANNEL_FIRST, ID_ZOOMER_CHANNEL_LAST, OnChannelCommand)
ON_COMMAND(ID_ZOOMER_ACTUAL_SIZE, OnActualSize)
ON_COMMAND(ID_ZOOMER_FIT, OnFitInWindow)
ON_COMMAND(ID_ZOOMER_REPRINT, OnReprint)
END_MESSAGE_MAP()

CZoomer::CZoomer(ZoomerStatusMgr* manager) : ZoomerStatus(manager) {}

// The order matters: first no thread can post or match a request, then the node leaves the bus,
// then the renders are waited for, and after that the tile and the image they read can go.
CZoomer::~CZoomer() {
    // Render threads may still announce to this node: leave the bus before the parts go.
    {
        // The block ends before WaitForThreads: a render thread inside OnSubImageReady needs this
        // lock, and waiting for it with the lock held would never end.
        std::lock_guard hold(m_lock);
        m_hPost = nullptr;
        m_pPending.reset();
    }
    Detach();
    if (m_pSource) m_pSource->WaitForThreads(this);
    ReleaseShownTile();
    if (m_pImage && m_pSource) m_pSource->CloseImage(m_pImage);
    m_pImage = nullptr;
    m_pMode.reset();
    // Destroyed here, while the object is still a CZoomer, so that OnDestroy runs and deletes the
    // records of tile messages left in the queue.
    if (GetSafeHwnd()) DestroyWindow();
}

void CZoomer::SetReprintHandler(ReprintHandler handler) { g_reprint = handler; }

// A second pane finds the class already registered and goes straight to the window. Render threads
// get a handle to post to only after creation has succeeded.
BOOL CZoomer::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style, DWORD exStyle) {
    WNDCLASS wc{};
    if (!GetClassInfo(AfxGetInstanceHandle(), kZoomerClass, &wc)) {
        // Without this style Windows sends no double-click messages, and OnLButtonDblClk would
        // never be called.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = kZoomerClass;
        if (!AfxRegisterClass(&wc)) return FALSE;
    }
    if (!ZCropRect::LoadCursors()) return FALSE;
    if (!CWnd::CreateEx(exStyle, kZoomerClass, "I'm a Zoomer", style, rect, parent, id)) return FALSE;
    std::lock_guard hold(m_lock);
    m_hPost = GetSafeHwnd();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Images and tiles

void CZoomer::SetSource(ZoomerSource* source) {
    // Has to come before the assignment, because CloseImage waits on and returns the image to
    // whatever m_pSource points to.
    if (m_pImage) CloseImage();
    m_pSource = source;
}

// The old image is closed before the new one is tried, so a failed open leaves the pane empty and
// does not bring the old picture back.
bool CZoomer::OpenImage(ErrStack* errors, const char* path) {
    CloseImage();
    if (!m_pSource || !GetSafeHwnd()) return false;
    ZImageInfo* image = m_pSource->OpenImage(errors, path);
    if (!image) return false;
    ShowImage(image);
    return true;
}

bool CZoomer::OpenResource(UINT id, const char* name) {
    CloseImage();
    if (!m_pSource || !GetSafeHwnd()) return false;
    ZImageInfo* image = m_pSource->OpenImageResource(id, name);
    if (!image) return false;
    ShowImage(image);
    return true;
}

// Takes over an image just opened, after CloseImage has cleared the previous one. Listeners first
// get its descriptions, channels and resolution with the positions, zoom and selection reset; the
// real values follow from BroadcastState once a tile is painted.
void CZoomer::ShowImage(ZImageInfo* image) {
    SetMode(ZoomerMode_Zoom);
    m_pImage = image;
    UpdateResolutions();
    ZoomerStatus::SetImageInfo(&image->m_vDescriptions);
    ZoomerStatus::SetChannels(&image->m_vChannels);
    ZoomerStatus::SetResolution(&m_xRes, &m_yRes);
    ZoomerStatus::SetCursorImagePos(kZoomerNoPosition, kZoomerNoPosition);
    ZoomerStatus::SetViewRect(0, 0, 0, 0);
    ZoomerStatus::SetZoom(0.0);
    ZoomerStatus::SetOriginScreenPos(kZoomerNoPosition, kZoomerNoPosition);
    ZoomerStatus::SetOrigin(kZoomerNoPosition, kZoomerNoPosition);
    ZoomerStatus::SetSelection(kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection);
    ReleaseShownTile();
    m_ptOrigin = CPoint(0, 0);
    // The view starts as the whole image, the same rectangle that FitOpenedImage requests.
    m_rView = image->m_rBounds;
    m_bFitPending = true;
    FitOpenedImage();
}

// Runs from ShowImage and again from OnSize, and does its work once per opened image because
// m_bFitPending is cleared as soon as there is room.
void CZoomer::FitOpenedImage() {
    const CSize client = ClientSize();
    // A window without room yet has no zoom to fit to: the fit waits for the first size.
    if (!m_bFitPending || !m_pImage || client.cx <= 0 || client.cy <= 0) return;
    m_bFitPending = false;
    const double w = m_pImage->GetWidth(), h = m_pImage->GetHeight();
    // The tighter side decides. A 4000 x 3000 image in an 800 x 700 client has ratio 1.33 against
    // 1.14, so the width rules and the zoom is 800 / 4000 = 0.2.
    double zoom = w / h > double(client.cx) / client.cy ? client.cx / w : client.cy / h;
    // A picture smaller than the window is shown at 1:1 and not enlarged.
    zoom = std::min(zoom, 1.0);
    RequestSubImage(m_pImage, m_pImage->m_rBounds, zoom, AllChannels(), true, true);
    // Set after the request, and read by OnSubImageMessage to follow the quick tile with one of
    // full quality.
    m_bFit = true;
    Invalidate(FALSE);
}

// Pending work is dropped first so that a render finishing meanwhile matches nothing and posts
// nothing. The image goes back to the source only after the renders have ended and the shown tile,
// which refers to it, is released.
void CZoomer::CloseImage() {
    DropPending();
    if (m_pSource) m_pSource->WaitForThreads(this);
    ReleaseShownTile();
    if (m_pImage && m_pSource) m_pSource->CloseImage(m_pImage);
    m_pImage = nullptr;
    m_bFitPending = false;
    // The blink timer is stopped when a rectangle was selected; this must be checked before
    // m_nSelected is reset below.
    if (m_nSelected >= 0 && GetSafeHwnd()) KillTimer(kBlinkTimer);
    for (auto& crop : m_crops) crop.reset();
    m_nCrops = 0;
    m_nSelected = -1;
    ClearState();
}

// Records the request, then asks the source. A tile returned at once is shown directly; otherwise
// the previous tile stays until the tile message arrives.
void CZoomer::RequestSubImage(ZImageInfo* image, RECT rect, double zoom, std::uint32_t mask, bool quick, bool widen) {
    if (!image || !m_pSource) return;
    if (widen) {
        // Adds a third of the size on each side so that short scrolls stay inside the tile, cut
        // off at the image's edge. With left 300 and right 600 the margin is 100, giving 200 to
        // 700.
        const int dx = (rect.right - rect.left) / 3, dy = (rect.bottom - rect.top) / 3;
        rect.left = std::max(rect.left - dx, image->m_rBounds.left);
        rect.right = std::min(rect.right + dx, image->m_rBounds.right);
        rect.top = std::max(rect.top - dy, image->m_rBounds.top);
        rect.bottom = std::min(rect.bottom + dy, image->m_rBounds.bottom);
    }
    {
        // Recorded first: a fast render may announce its tile before the source returns.
        std::lock_guard hold(m_lock);
        // Holds the widened rectangle, the same values the source gets, since OnSubImageReady
        // compares the whole record with the announced tile. It also replaces an older request,
        // whose tile is then ignored.
        m_pPending = std::make_unique<ZSubImageInfo>(image, rect, zoom, mask, quick);
    }
    // With no tile at hand the window's thread is raised above normal priority while it waits;
    // OnSubImageMessage sets it back when nothing is pending.
    if (ZSubImage* tile = m_pSource->RequestSubImage(this, image, rect, zoom, mask, quick, true)) SetSubImage(tile);
    else SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

// Runs on a render thread. It accepts just this window's current request and posts the pending
// record, not the tile, so the window's thread looks the tile up itself.
void CZoomer::OnSubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor) {
    if (requestor != this || !tile) return;
    std::lock_guard hold(m_lock);
    if (!m_pPending || !(*m_pPending == *tile) || !m_hPost) return;
    // The record leaves m_pPending only if the post succeeds; on failure it stays pending and is
    // still owned here. Both steps are under the lock, so the window's thread cannot replace the
    // record in between.
    if (::PostMessage(m_hPost, WM_ZOOMER_SUBIMAGE, 0, reinterpret_cast<LPARAM>(m_pPending.get())))
        m_pPending.release();  // the message owns the record now  // the message owns the record now
}

int CZoomer::OnSubImageProgress(ZSubImageInfo* tile, double percent, const char*, ZoomerStatus* requestor) {
    if (requestor != this || !tile) return 0;
    std::lock_guard hold(m_lock);
    // A progress of exactly -1 ends the request without a tile: the record is dropped, and
    // conversions fall back to the shown tile. Other progress values change nothing here.
    if (percent == -1.0 && m_pPending && *m_pPending == *tile) m_pPending.reset();
    return 0;
}

// Takes ownership of the posted record and shows its tile. If the tile is no longer to be found,
// the request is repeated, provided the image is still open and nothing newer is pending.
LRESULT CZoomer::OnSubImageMessage(WPARAM, LPARAM lParam) {
    std::unique_ptr<ZSubImageInfo> key(reinterpret_cast<ZSubImageInfo*>(lParam));
    ZSubImage* tile = key && m_pSource ? m_pSource->FindPostedSubImage(*key) : nullptr;
    if (tile) {
        // The posted request stopped pending when it was posted: a request pending now, and
        // the tile messages queued behind this one, were asked for since and must still arrive.
        const bool newer = HasPendingRequest();
        SetSubImage(tile, true);
        if (tile->m_bQuick && m_bFit && !newer) {
            // The fitted picture came quick: ask once for the full quality of its surroundings.
            const CSize client = ClientSize();
            const double z = tile->m_dZoom;
            RECT r = tile->m_rRect;
            // Half a window in image pixels is added on each side: a client 800 wide at zoom 0.5
            // gives 400 / 0.5 = 800. RequestSubImage then widens the result by another third.
            const int gx = Trunc((client.cx / 2) / z), gy = Trunc((client.cy / 2) / z);
            const RECT& b = tile->m_pImage->m_rBounds;
            r.left = std::max(r.left - gx, b.left);
            r.right = std::min(r.right + gx, b.right);
            r.top = std::max(r.top - gy, b.top);
            r.bottom = std::min(r.bottom + gy, b.bottom);
            RequestSubImage(tile->m_pImage, r, z, tile->m_nChannelMask, false, true);
            // Cleared so that the full-quality tile, when it comes, does not start yet another
            // request.
            m_bFit = false;
        }
    } else if (key && key->m_pImage == m_pImage && !HasPendingRequest()) {
        // The cache let the tile go before its message came (renders of requests it replaced
        // filled the cache behind it): asked for again, or the view would never get it.
        RequestSubImage(key->m_pImage, key->m_rRect, key->m_dZoom, key->m_nChannelMask, key->m_bQuick, false);
    }
    std::lock_guard hold(m_lock);
    if (!m_pPending) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    return 0;
}

void CZoomer::SetSubImage(ZSubImage* tile) { SetSubImage(tile, false); }

// Swaps the shown tile and repaints. The caller hands over one hold on the new tile, and the hold
// on the old one is dropped here. A null tile leaves the pane without a picture.
void CZoomer::SetSubImage(ZSubImage* tile, bool posted) {
    bool zoomChanged = false;
    {
        std::lock_guard hold(m_lock);
        if (!posted) {
            // A tile set at once replaces every tile still queued: each was asked for before it,
            // and shown after it one would take the view back to its older zoom.
            m_pPending.reset();
            DiscardTileMessages();
        }
        ZSubImage* old = m_pShown;
        zoomChanged = !old || !tile || old->m_dZoom != tile->m_dZoom;
        // The new tile comes with a hold of its own, also when it is the shown one again, so
        // the old hold always goes.
        m_pShown = tile;
        if (old) old->Release();
    }
    // The rectangles are kept in image pixels, so their scaled and client forms have to be worked
    // out again when the zoom changes.
    if (zoomChanged)
        for (int i = 0; i < m_nCrops; ++i) UpdateCropCoords(*m_crops[i]);
    if (tile) OnZoom(tile->m_dZoom);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// Empties m_pShown under the lock and drops the hold afterwards; a second call finds null and
// releases nothing twice.
void CZoomer::ReleaseShownTile() {
    ZSubImage* old = nullptr;
    {
        std::lock_guard hold(m_lock);
        std::swap(old, m_pShown);
    }
    if (old) old->Release();
}

void CZoomer::DropPending() {
    std::lock_guard hold(m_lock);
    m_pPending.reset();
    DiscardTileMessages();
}

// The records are owned by their messages, so taking a message off the queue without deleting its
// record would leak it. Without a window there is no queue to search. It takes no lock itself,
// because SetSubImage and others call it while holding the lock, which cannot be taken twice.
void CZoomer::DiscardTileMessages() {
    if (!GetSafeHwnd()) return;
    MSG msg;
    while (PeekMessageA(&msg, GetSafeHwnd(), WM_ZOOMER_SUBIMAGE, WM_ZOOMER_SUBIMAGE, PM_REMOVE))
        delete reinterpret_cast<ZSubImageInfo*>(msg.lParam);
}

bool CZoomer::HasPendingRequest() const {
    std::lock_guard hold(m_lock);
    return m_pPending != nullptr;
}

// Copies the values out under the lock, so the caller can go on using them after a render thread
// or a new request has replaced the record. While a zoom from 1 to 2 is rendering, the result
// already says 2 although the tile on screen is still at 1.
CZoomer::Reference CZoomer::GetReference() const {
    std::lock_guard hold(m_lock);
    const ZSubImageInfo* key = m_pPending ? m_pPending.get() : m_pShown;
    Reference r;
    if (!key) return r;
    r.valid = true;
    r.image = key->m_pImage;
    r.rect = key->m_rRect;
    r.zoom = key->m_dZoom;
    r.mask = key->m_nChannelMask;
    r.quick = key->m_bQuick;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Coordinates

CPoint CZoomer::ImageToScaled(CPoint p) const {
    const Reference r = GetReference();
    if (!r.valid) return p;
    return {Scale(p.x, r.zoom), Scale(p.y, r.zoom)};
}

CPoint CZoomer::ScaledToImage(CPoint p) const {
    const Reference r = GetReference();
    if (!r.valid || r.zoom <= 0) return p;
    return {Trunc(p.x / r.zoom), Trunc(p.y / r.zoom)};
}

// Finds the last image pixel that ends at or before the scaled point. At zoom 0.5 point 10 gives
// 11 / 0.5 - 1 = 21, where ScaledToImage gives 20; at zoom 4 point 9 gives 2 - 1 = 1, as pixel 2
// is not fully covered.
CPoint CZoomer::ScaledToImageRoundUp(CPoint p) const {
    const Reference r = GetReference();
    if (!r.valid || r.zoom <= 0) return p;
    CPoint q(Trunc((p.x + 1) / r.zoom) - 1, Trunc((p.y + 1) / r.zoom) - 1);
    if (m_pImage) {
        q.x = std::min<int>(q.x, m_pImage->m_rBounds.right);
        q.y = std::min<int>(q.y, m_pImage->m_rBounds.bottom);
    }
    return q;
}

// Removes the centring offset of the last paint, then adds the view's scaled corner. With the
// picture at client 100, zoom 2 and view left 10, client 130 becomes 30 + 20 = 50, which is image
// pixel 25.
CPoint CZoomer::ClientToScaled(CPoint p) const {
    if (m_placement.IsSet()) p.Offset(-m_placement.left, -m_placement.top);
    const CPoint o = ImageToScaled(m_rView.TopLeft());
    p.Offset(o.x, o.y);
    return p;
}

// The exact reverse of ClientToScaled; the two must change together, or the rulers, rectangles and
// cursor read-out drift apart.
CPoint CZoomer::ScaledToClient(CPoint p) const {
    const CPoint o = ImageToScaled(m_rView.TopLeft());
    p.Offset(-o.x, -o.y);
    if (m_placement.IsSet()) p.Offset(m_placement.left, m_placement.top);
    return p;
}

// Without a placement the tile covers the window, so every client point counts. Otherwise the
// right and bottom edges are excluded: left 100 and width 600 accept 100 to 699.
bool CZoomer::IsOnImage(CPoint client) const {
    if (!m_placement.IsSet()) return true;
    return client.x >= m_placement.left && client.x < m_placement.left + m_placement.width &&
           client.y >= m_placement.top && client.y < m_placement.top + m_placement.height;
}

CRect CZoomer::ImageScaledRect() const {
    if (!m_pImage) return {};
    const RECT& b = m_pImage->m_rBounds;
    const double z = m_pShown ? m_pShown->m_dZoom : GetReference().zoom;
    CPoint far(b.right, b.bottom);
    if (z > 1) {
        // Enlarged, the last image pixel spans several scaled ones, so the corner is one before
        // the start of the next pixel. For right 99 at zoom 4 that is 400 - 1 = 399, where scaling
        // 99 alone would give 396 and lose three columns.
        far = ImageToScaled(far + CSize(1, 1));
        far -= CSize(1, 1);
    } else {
        far = ImageToScaled(far);
    }
    return CRect(ImageToScaled(CPoint(b.left, b.top)), far);
}

CSize CZoomer::ClientSize() const {
    if (!GetSafeHwnd()) return {};
    CRect client;
    GetClientRect(client);
    return client.Size();
}

// ---------------------------------------------------------------------------------------------
// The view

void CZoomer::SetView(const RECT& rect, double zoom) {
    // Stored before the checks, so the view moves at once even when its tile is still to come;
    // OnPaint fills the parts the old tile lacks with the margin colour.
    m_rView = rect;
    const Reference r = GetReference();
    if (!r.valid || !m_pImage) return;
    if (zoom == kKeepZoom) zoom = r.zoom;
    const CRect ref(r.rect);
    // The reference may be the pending request. A view inside it needs no new request, as its tile
    // will cover the view when it arrives.
    if (rect.left >= ref.left && rect.top >= ref.top && rect.right <= ref.right && rect.bottom <= ref.bottom &&
        zoom == r.zoom) {
        m_bFit = false;
        Invalidate(FALSE);
        return;
    }
    if (ZSubImage* tile = m_pSource->RequestSubImage(this, m_pImage, rect, zoom, r.mask, true, false)) {
        m_bFit = false;
        SetSubImage(tile);
    } else {
        RequestSubImage(m_pImage, rect, zoom, r.mask, true, true);
    }
}

// Moves a rectangle into the image and keeps its size where possible. With bounds 0 to 999, a
// request for 900 to 1099 becomes 800 to 999; one larger than the image shrinks to the image.
void CZoomer::ShowRect(RECT r) {
    const Reference ref = GetReference();
    if (!ref.valid || !m_pImage) return;
    const RECT& b = m_pImage->m_rBounds;
    // Corners are inclusive, hence the + 1 here and the - 1 where the far edge is set again.
    const int w = std::min<int>(r.right - r.left + 1, m_pImage->GetWidth());
    const int h = std::min<int>(r.bottom - r.top + 1, m_pImage->GetHeight());
    r.left = std::max(r.left, b.left);
    r.right = r.left + w - 1;
    if (r.right > b.right) r.right = b.right, r.left = b.right - w + 1;
    r.top = std::max(r.top, b.top);
    r.bottom = r.top + h - 1;
    if (r.bottom > b.bottom) r.bottom = b.bottom, r.top = b.bottom - h + 1;
    SetView(r, ref.zoom);
}

void CZoomer::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // An image opened before the window had a size is still waiting for its fit, which takes the
    // place of the usual adjustment.
    if (m_bFitPending) {
        FitOpenedImage();
        return;
    }
    const Reference r = GetReference();
    if (!r.valid || r.zoom <= 0) return;
    // The top left corner stays and the far corner follows the new size: 800 client pixels at zoom
    // 0.5 show 1600 image pixels. ShowRect pulls the result back inside the image.
    ShowRect({m_rView.left, m_rView.top, m_rView.left + Trunc(cx / r.zoom), m_rView.top + Trunc(cy / r.zoom)});
}

// ---------------------------------------------------------------------------------------------
// Painting

void CZoomer::OnPaint() {
    CPaintDC dc(this);
    if (m_pMode) m_pMode->DrawBefore(&dc);
    CRect client;
    GetClientRect(client);
    const int cw = client.Width(), ch = client.Height();
    ZSubImage* tile = m_pShown;
    if (!tile || !tile->GetBitmap()) {
        dc.FillSolidRect(client, kMarginColour);
    } else {
        if (m_bEnabled && tile->GetPalette()) {
            dc.SelectPalette(tile->GetPalette(), FALSE);
            dc.RealizePalette();
        }
        const double z = tile->m_dZoom;
        const RECT& tr = tile->m_rRect;
        // The tile spans its inclusive corners: a picture of right - left + 1 image pixels.
        const double tw = (tr.right - tr.left + 1) * z, th = (tr.bottom - tr.top + 1) * z;
        Placement p{0, 0, cw, ch};
        bool covers = true;
        // A tile narrower than the window is centred: 600 in a client of 800 starts at 100. The
        // epsilon keeps a rounding error in the product from making a tile that just fits look too
        // small.
        if (tw + zoomer::kEpsilon < cw) p.left = Trunc((cw - tw) * 0.5), p.width = Trunc(tw), covers = false;
        if (th + zoomer::kEpsilon < ch) p.top = Trunc((ch - th) * 0.5), p.height = Trunc(th), covers = false;
        // Where the view begins inside the tile, in scaled pixels. It is negative when the view
        // starts before the tile, as happens while an older tile stands in for one still
        // rendering.
        const int sx = Scale(m_rView.left - tr.left, z), sy = Scale(m_rView.top - tr.top, z);
        BITMAP bm{};
        tile->GetBitmap()->GetBitmap(&bm);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* previous = memory.SelectObject(tile->GetBitmap());
        dc.BitBlt(p.left, p.top, p.width, p.height, &memory, sx, sy, SRCCOPY);
        // The tile's bitmap must be out of the memory context before that is destroyed, since a
        // bitmap can be selected into just one context at a time.
        memory.SelectObject(previous);
        if (covers) {
            const int bw = bm.bmWidth, bh = bm.bmHeight;
            // Columns outside the bitmap get the margin colour. If the bitmap is 1000 wide, sx is
            // 400 and the client 800, the picture ends at 600 and 200 columns are filled.
            if (sx < 0) dc.FillSolidRect(0, 0, -sx, ch, kMarginColour);
            else if (bw - sx < cw) dc.FillSolidRect(bw - sx, 0, cw - (bw - sx), ch, kMarginColour);
            if (sy < 0) dc.FillSolidRect(0, 0, cw, -sy, kMarginColour);
            else if (bh - sy < ch) dc.FillSolidRect(0, bh - sy, cw, ch - (bh - sy), kMarginColour);
            // Marks the placement as unset, so the conversions stop subtracting a centring offset
            // from an earlier paint.
            m_placement.left = kZoomerNoPosition;
        } else {
            if (p.left > 0) dc.FillSolidRect(0, 0, p.left, ch + 1, kMarginColour);
            if (p.top > 0) dc.FillSolidRect(0, 0, cw + 1, p.top, kMarginColour);
            if (p.width < cw) dc.FillSolidRect(p.left + p.width, 0, cw - p.left - p.width, ch, kMarginColour);
            if (p.height < ch) dc.FillSolidRect(0, p.top + p.height, cw, ch - p.top - p.height, kMarginColour);
            m_placement = p;
        }
        for (int i = 0; i < m_nCrops; ++i) {
            // Worked out again at each paint, because a scroll moves the rectangles in the client
            // without changing the zoom.
            UpdateCropCoords(*m_crops[i]);
            m_crops[i]->Draw(dc, i == m_nSelected);
        }
    }
    if (m_pMode) m_pMode->DrawAfter(&dc);
    UpdateScrollBars();
    if (m_pShown) {
        BroadcastState();
    } else {
        ZoomerStatus::SetCursorPos(kZoomerNoPosition, kZoomerNoPosition);
        ZoomerStatus::SetCursorImagePos(kZoomerNoPosition, kZoomerNoPosition);
        ZoomerStatus::SetViewRect(0, 0, 0, 0);
        ZoomerStatus::SetOriginScreenPos(kZoomerNoPosition, kZoomerNoPosition);
        ZoomerStatus::SetOrigin(kZoomerNoPosition, kZoomerNoPosition);
        ZoomerStatus::SetZoom(0.0);
    }
}

// Announces the whole state as it is on screen, with the zoom of the shown tile and not that of a
// pending request. Without a tile or an image it says nothing; OnPaint announces the empty state
// itself when no tile is shown.
void CZoomer::BroadcastState() {
    if (!m_pShown || !m_pImage) return;
    ZoomerStatus::SetImageInfo(&m_pImage->m_vDescriptions);
    ZoomerStatus::SetViewRect(m_rView.left, m_rView.top, m_rView.right, m_rView.bottom);
    ZoomerStatus::SetZoom(m_pShown->m_dZoom);
    ZoomerStatus::SetOrigin(m_ptOrigin.x, m_ptOrigin.y);
    // The origin is kept in image pixels; listeners need it on the screen, so it passes through
    // scaled and client pixels first.
    CPoint screen = ImageToClient(m_ptOrigin);
    ClientToScreen(&screen);
    ZoomerStatus::SetOriginScreenPos(screen.x, screen.y);
    ZoomerStatus::SetChannels(&m_pImage->m_vChannels);
    CPoint cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    UpdateCursor(cursor);
    ZoomerStatus::SetResolution(&m_xRes, &m_yRes);
    ZoomerStatus::SetUnits(m_nUnit);
    if (m_pMode) ZoomerStatus::SetMode(m_pMode->GetType());
    if (ZCropRect* crop = GetCrop(m_nSelected)) {
        const CRect& r = crop->m_rImage;
        ZoomerStatus::SetSelection(r.left, r.top, r.right, r.bottom);
    } else {
        ZoomerStatus::SetSelection(kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection);
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void CZoomer::UpdateScrollBars() {
    if (!m_pImage) return;
    const RECT& b = m_pImage->m_rBounds;
    const int bars[] = {SB_HORZ, SB_VERT};
    for (int bar : bars) {
        const bool h = bar == SB_HORZ;
        SCROLLINFO want{sizeof want, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        want.nMin = h ? b.left : b.top;
        want.nMax = h ? b.right : b.bottom;
        want.nPage = static_cast<UINT>(h ? m_rView.right - m_rView.left + 1 : m_rView.bottom - m_rView.top + 1);
        want.nPos = h ? m_rView.left : m_rView.top;
        SCROLLINFO have{sizeof have, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(bar, &have);
        // Set only when a value differs, because setting a bar can show or hide it, which resizes
        // the client and leads back through OnSize to another paint.
        if (have.nPos != want.nPos || have.nMax != want.nMax || have.nPage != want.nPage || have.nMin != want.nMin)
            SetScrollInfo(bar, &want, TRUE);
    }
}

void CZoomer::OnHScroll(UINT code, UINT, CWnd*) { ScrollBy(SB_HORZ, code); }
void CZoomer::OnVScroll(UINT code, UINT, CWnd*) { ScrollBy(SB_VERT, code); }

// Turns a scroll code into a distance in image pixels, keeps the moved view inside the image and
// hands it to SetView. Codes not listed leave the distance at 0 and do nothing.
void CZoomer::ScrollBy(int bar, UINT code) {
    if (!m_pShown || !m_pImage) return;
    const bool h = bar == SB_HORZ;
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, &info);
    const double z = m_pShown->m_dZoom;
    const int v0 = h ? m_rView.left : m_rView.top, v1 = h ? m_rView.right : m_rView.bottom;
    const int pos = info.nPos, page = static_cast<int>(info.nPage);
    int amount = 0;
    switch (code) {
    case SB_LINEUP:
        if (pos > info.nMin) {
            // One screen line: back to the last row that starts a screen pixel earlier.
            const int s = Scale(v0, z);
            for (int q = v0; q > info.nMin && Scale(q, z) >= s; --q) --amount;
        }
        break;
    case SB_LINEDOWN:
        if (pos < info.nMax) {
            // The same downwards: at zoom 0.25 rows 8 to 11 share scaled row 2, so the distance
            // from row 8 is 4. A fixed step of one would often leave the screen unchanged.
            const int s = Scale(v0, z);
            for (int q = v0; q < info.nMax && s >= Scale(q, z); ++q) ++amount;
        }
        break;
    case SB_PAGEUP: amount = -std::min(pos - info.nMin, page); break;
    case SB_PAGEDOWN: amount = std::min(info.nMax - pos, page); break;
    // The track position is read from the scroll info, since the position in the message itself
    // has only 16 bits and would wrap on larger images.
    case SB_THUMBTRACK: amount = info.nTrackPos - pos; break;
    default: break;
    }
    if (amount == 0) return;
    SetScrollPos(bar, pos + amount, TRUE);
    const RECT& b = m_pImage->m_rBounds;
    const int lo = h ? b.left : b.top, hi = h ? b.right : b.bottom;
    int n0 = std::max(pos + amount, lo), n1 = n0 + (v1 - v0);
    // Stops at the far edge and keeps the length. A view of 700 to 899 paged down by 200 with the
    // edge at 999 becomes 800 to 999.
    if (n1 > hi) n1 = hi, n0 = v0 + hi - v1;
    CRect view = m_rView;
    (h ? view.left : view.top) = n0;
    (h ? view.right : view.bottom) = n1;
    // Passes the shown tile's zoom, so the scroll stays at the zoom on screen even if a request at
    // another zoom is pending.
    SetView(view, z);
}

// ---------------------------------------------------------------------------------------------
// Cursor read-out, channels, units

void CZoomer::UpdateCursor(CPoint p) {
    const Reference ref = GetReference();
    const int channels = m_pImage ? std::min<int>(int(m_pImage->m_vChannels.size()), kMaxChannels) : 0;
    if (m_pShown && IsOnImage(p)) {
        CPoint screen = p;
        ClientToScreen(&screen);
        ZoomerStatus::SetCursorPos(screen.x, screen.y);
        // The sample position is counted from the tile's own corner, which lies outside the view
        // when the tile has a margin.
        const CSize at = ClientToScaled(p) - ImageToScaled(CPoint(m_pShown->m_rRect.left, m_pShown->m_rRect.top));
        for (int i = 0; i < channels; ++i)
            ZoomerStatus::SetChannelValue(i, m_pShown->GetSample(i, POINT{at.cx, at.cy}), (ref.mask >> i) & 1u);
        const CPoint image = ClientToImage(p);
        ZoomerStatus::SetCursorImagePos(image.x, image.y);
        return;
    }
    ZoomerStatus::SetCursorPos(kZoomerNoPosition, kZoomerNoPosition);
    // Beside the picture the channels lose their value but keep their shown state, so listeners do
    // not take them for switched off.
    if (ref.valid)
        for (int i = 0; i < channels; ++i) ZoomerStatus::SetChannelValue(i, kZoomerNoPosition, (ref.mask >> i) & 1u);
    ZoomerStatus::SetCursorImagePos(kZoomerNoPosition, kZoomerNoPosition);
}

// Flips one bit and requests the same rectangle and zoom with the new mask; with mask 7, channel 1
// gives 5. The channel must be below 32, the width of the mask. Based on the pending request,
// quick toggles in a row add up.
void CZoomer::ToggleChannel(int channel, bool widen) {
    const Reference r = GetReference();
    if (!r.valid) return;
    const std::uint32_t mask = r.mask ^ (1u << channel);
    RequestSubImage(r.image, r.rect, r.zoom, mask, true, widen);
}

void CZoomer::OnChannelCommand(UINT id) {
    const int channel = static_cast<int>(id - ID_ZOOMER_CHANNEL_FIRST);
    const Reference r = GetReference();
    if (!r.valid) {
        MessageBeep(MB_OK);
        return;
    }
    // Announces the state the channel is about to have, the opposite of its present bit, before
    // the new tile is requested.
    ZoomerStatus::SetChannelValue(channel, kZoomerNoPosition, !((r.mask >> channel) & 1u));
    ToggleChannel(channel, true);
}

void CZoomer::OnChannelValue(int channel, int, int shown) {
    if (channel < 0 || channel >= kMaxChannels) return;
    const Reference r = GetReference();
    // A channel that already has the announced state is left alone. Without this check,
    // announcements that merely repeat the state, such as those of UpdateCursor, would switch
    // channels back and forth.
    if (!r.valid || bool(shown) == bool((r.mask >> channel) & 1u)) return;
    ToggleChannel(channel, false);
}

// Starts from the first description that carries a unit. A chosen display unit overrides it; with
// neither, pixels are used. If the image has a unit and none was chosen, its own stays.
void CZoomer::UpdateResolutions() {
    m_xRes = PResolution();
    m_yRes = PResolution();
    bool found = false;
    if (m_pImage)
        for (const ZImageDescription& d : m_pImage->m_vDescriptions)
            if (d.m_xResolution.GetUnit() != PUnit_None) {
                m_xRes = d.m_xResolution;
                m_yRes = d.m_yResolution;
                found = true;
                break;
            }
    const int unit = m_nUnit != PUnit_None ? m_nUnit : found ? PUnit_None : PUnit_Pixels;
    if (unit != PUnit_None) {
        m_xRes.SetUnit(unit);
        m_yRes.SetUnit(unit);
    }
}

// Stored without converting anything; UpdateResolutions applies it when the next image is shown.
void CZoomer::SetDisplayUnit(int unit) { m_nUnit = unit; }

void CZoomer::OnUnits(int unit) {
    m_nUnit = unit;
    // Derives both resolutions from the image again, so repeated unit changes do not convert an
    // already converted value.
    UpdateResolutions();
    m_xRes.SetUnit(unit);
    m_yRes.SetUnit(unit);
    ZoomerStatus::SetResolution(&m_xRes, &m_yRes);
}

// ---------------------------------------------------------------------------------------------
// Commands, menu, system keys

void CZoomer::OnToolCommand(UINT id) {
    for (const ModeCommand& c : kModeCommands)
        if (c.id == id && GetModeType() != c.mode) SetMode(c.mode);
}

// Zooms around the point where the menu was opened, not where the cursor stands after picking the
// item.
void CZoomer::OnActualSize() { ZoomActualSize(ClientToImage(m_ptMenu)); }

void CZoomer::OnReprint() {
    if (m_pImage && g_reprint) g_reprint(m_pImage->GetPath().c_str());
}

// The menu belongs to this window, so a chosen item comes back as a command through the message
// map.
void CZoomer::ShowContextMenu(CPoint client) {
    // Kept before the early returns; OnActualSize reads it once the command arrives.
    m_ptMenu = client;
    if (!m_pImage || !m_pShown) return;
    const Reference r = GetReference();
    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    const ZoomerModeType current = GetModeType();
    for (const ModeCommand& c : kModeCommands)
        menu.AppendMenu(MF_STRING | (c.mode == current ? MF_CHECKED : 0), c.id, c.label);
    menu.AppendMenu(MF_SEPARATOR);
    // Only the channels the mask can address get an item, so the ids stay below the tools'.
    const int channels = std::min<int>(int(m_pImage->m_vChannels.size()), kMaxChannels);
    for (int i = 0; i < channels; ++i)
        menu.AppendMenu(MF_STRING | (((r.mask >> i) & 1u) ? MF_CHECKED : 0), ID_ZOOMER_CHANNEL_FIRST + i,
                        m_pImage->m_vChannels[i].m_sName.c_str());
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_ZOOMER_ACTUAL_SIZE, "&1:1");
    menu.AppendMenu(MF_STRING, ID_ZOOMER_FIT, "&Fit in Window");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_ZOOMER_REPRINT, "&Reprint");
    CPoint screen = client;
    ClientToScreen(&screen);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
}

bool CZoomer::AllowSysCommand(UINT command, LPARAM lParam) const {
    // Windows uses the low four bits of the command itself, so they are masked off. A zero lParam
    // means Alt was pressed alone; Alt with a letter carries the character and still passes.
    return !((command & 0xFFF0u) == SC_KEYMENU && LOWORD(lParam) == 0);
}

void CZoomer::OnSysCommand(UINT command, LPARAM lParam) {
    if (AllowSysCommand(command, lParam)) CWnd::OnSysCommand(command, lParam);
}

void CZoomer::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
    CWnd::OnSysKeyDown(key, repeat, flags);
    // The Alt key changes the cursor's shape without a mouse move, so the choice is triggered by
    // hand, here and on release.
    if (key == VK_MENU) RefreshCursor();
}

void CZoomer::OnSysKeyUp(UINT key, UINT repeat, UINT flags) {
    CWnd::OnSysKeyUp(key, repeat, flags);
    if (key == VK_MENU) RefreshCursor();
}

void CZoomer::RefreshCursor() {
    CPoint p;
    GetCursorPos(&p);
    SetCursorPos(p.x, p.y);
}

void CZoomer::Enable(bool enable) {
    m_bEnabled = enable;
    // Disabling closes the mouse gate, so after the pane is enabled again a new press is needed to
    // open it.
    if (!enable) m_bPressedSinceEnabled = false;
    if (GetSafeHwnd()) EnableWindow(enable);
}

void CZoomer::OnTimer(UINT_PTR id) {
    CWnd::OnTimer(id);
    // Every timer of the window is passed on; the mode tells them apart by id.
    if (m_pMode) m_pMode->OnTimer(static_cast<UINT>(id));
}

void CZoomer::OnDestroy() {
    CWnd::OnDestroy();
    ReleaseShownTile();
    std::lock_guard hold(m_lock);
    // Cleared under the lock before the queue is emptied: a render thread posting after that would
    // leave a record nobody deletes.
    m_hPost = nullptr;
    // Tiles announced but not yet shown: their records go with their messages.
    DiscardTileMessages();
}

LRESULT CZoomer::OnSetModeMessage(WPARAM wParam, LPARAM) {
    // The sender puts the ZoomerModeType value itself in wParam.
    SetMode(static_cast<ZoomerModeType>(wParam));
    return 0;
}
