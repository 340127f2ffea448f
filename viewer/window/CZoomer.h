#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/ui/PResolution.h"
#include "platform/mfc/CWnd.h"
#include "viewer/engine/ZSubImageInfo.h"
#include "viewer/engine/ZoomerModeType.h"
#include "viewer/engine/ZoomerStatus.h"

class CDC;
class ErrStack;
class ZCropRect;
class ZImageInfo;
class ZSubImage;
class ZoomerMode;
class ZoomerSource;

// The image pane of a viewer frame: shows one image of a source at a zoom, scrolls over it,
// hosts the current tool mode and the measuring rectangles, and keeps the rulers, the tool bar
// and the palettes informed through the status broadcast, being itself one of its nodes.
//
// It computes no pixels: it asks its source for a tile covering the view and a margin, keeps
// showing the previous tile while the next one renders, and swaps them when the source says the
// new one is ready. Three coordinate spaces meet here: image pixels, scaled pixels (image pixels
// times the zoom) and client pixels; every conversion from real to integer adds 0.000001 and
// truncates toward zero.
//
// Render threads reach the window only through the two tile notifications, which look at the
// pending request under the window's lock and at most post a message. Everything else runs on
// the user-interface thread, which never holds the lock while it calls the source or the bus.
class CZoomer : public CWnd, public ZoomerStatus {
  public:
    static constexpr double kKeepZoom = -9999.0;
    static constexpr double kMaxZoom = 16.0;
    static constexpr UINT kBlinkTimer = 100;
    static constexpr UINT kAutoScrollTimer = 101;
    static constexpr int kMaxCrops = 3;
    // The channels a window addresses: one bit of the mask and one command each.
    static constexpr int kMaxChannels = 32;
    // Grey of the margins beside the image and of a window without a tile.
    static constexpr COLORREF kMarginColour = 0x707070;  // RGB(112, 112, 112)

    // What the conversions, the channel operations and the menus read: the pending request,
    // else the shown tile. valid is false without either.
    struct Reference {
        bool valid = false;
        ZImageInfo* image = nullptr;
        RECT rect = {0, 0, 0, 0};
        double zoom = 0.0;
        std::uint32_t mask = 0;
        bool quick = false;
    };

    explicit CZoomer(ZoomerStatusMgr* manager = nullptr);
    ~CZoomer() override;

    // Registers the class "ZOOMER" once, loads the measuring rectangles' grip cursors and makes
    // the window; false when either cannot be had.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style, DWORD exStyle);

    // A source change closes the open image in the old source first.
    void SetSource(ZoomerSource* source);
    ZoomerSource* GetSource() const { return m_pSource; }
    // Closes the open image, then opens path in the source (its errors go on errors) and shows it.
    bool OpenImage(ErrStack* errors, const char* path);
    bool OpenResource(UINT id, const char* name);
    // Drops the pending request, waits for this window's renders, lets the tile go, gives the
    // image back to the source, forgets the measuring rectangles and announces that nothing
    // is shown.
    void CloseImage();

    // The display unit: 0 none, else a PUnit; set by the frame before an image opens.
    void SetDisplayUnit(int unit);
    int GetDisplayUnit() const { return m_nUnit; }

    // View and tiles.
    void SetView(const RECT& rect, double zoom = kKeepZoom);
    void ShowRect(RECT rect);
    void RequestSubImage(ZImageInfo* image, RECT rect, double zoom, std::uint32_t mask, bool quick, bool widen);
    void SetSubImage(ZSubImage* tile);

    // The cursor read-out for a client point: position, channel values, image pixel.
    void UpdateCursor(CPoint client);
    // Switches the tool mode and announces it, also when the mode stays.
    void SetMode(ZoomerModeType mode) override;
    ZoomerModeType GetModeType() const;
    ZoomerMode* GetMode() const { return m_pMode.get(); }
    // The mode the temporary hand (space bar) or the origin tool returns to; Take clears it.
    ZoomerModeType GetReturnMode() const { return m_nReturnMode; }
    ZoomerModeType TakeReturnMode();

    // Measuring rectangles.
    void SelectCrop(int index);
    void DeleteCrop(int index);
    // Appends a rectangle (at most three); false when there are three already.
    bool AddCrop(std::unique_ptr<ZCropRect> crop);
    int GetCropCount() const { return m_nCrops; }
    ZCropRect* GetCrop(int index) const;
    int GetSelectedCrop() const { return m_nSelected; }
    // The scaled and client rectangles from the image rectangle.
    void UpdateCropCoords(ZCropRect& crop) const;

    void Enable(bool enable);
    bool IsPaneEnabled() const { return m_bEnabled; }
    // A press that reached the window another way (the frame's origin box) opens the mouse gate.
    void ArmPressGate() {
        if (m_bEnabled) m_bPressedSinceEnabled = true;
    }
    // Alt alone is a tool modifier here and must not open the menu bar.
    bool AllowSysCommand(UINT command, LPARAM lParam) const;
    // Sets the cursor to its own position, so that its shape is chosen again at once.
    void RefreshCursor();
    void ShowContextMenu(CPoint client);

    // Zoom operations.
    void ZoomIn(CPoint client);
    void ZoomOut(CPoint client);
    void ZoomToRect(const RECT& scaled);
    void ZoomActualSize(CPoint image);
    void FitInWindow();
    void AdjustAspect(RECT& rect) const;
    void AnimateFrame(const RECT& from, const RECT& to);

    // Conversions between the three spaces (the reference's zoom; without a reference points
    // stay as they are).
    CPoint ImageToScaled(CPoint p) const;
    CPoint ScaledToImage(CPoint p) const;
    // For the far corner of a rectangle, limited to the image's right and bottom.
    CPoint ScaledToImageRoundUp(CPoint p) const;
    CPoint ClientToScaled(CPoint p) const;
    CPoint ScaledToClient(CPoint p) const;
    CPoint ClientToImage(CPoint p) const { return ScaledToImage(ClientToScaled(p)); }
    CPoint ImageToClient(CPoint p) const { return ScaledToClient(ImageToScaled(p)); }
    bool IsOnImage(CPoint client) const;
    // The open image's bounds in scaled pixels, the far corner as a tile of that zoom ends.
    CRect ImageScaledRect() const;

    Reference GetReference() const;
    ZImageInfo* GetImage() const { return m_pImage; }
    ZSubImage* GetShownTile() const { return m_pShown; }
    bool HasPendingRequest() const;
    CRect GetView() const { return m_rView; }
    CPoint GetOrigin() const { return m_ptOrigin; }
    using ZoomerStatus::SetOrigin;
    void SetOrigin(CPoint origin) { m_ptOrigin = origin; }
    bool IsFitted() const { return m_bFit; }
    const PResolution& GetXResolution() const { return m_xRes; }
    const PResolution& GetYResolution() const { return m_yRes; }

    // Status node.
    void BroadcastState() override;
    void OnChannelValue(int channel, int value, int shown) override;
    void OnSubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor) override;
    int OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message, ZoomerStatus* requestor) override;
    void OnUnits(int unit) override;

    // Message and command handlers the frame forwards to the pane.
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    void OnSysKeyUp(UINT key, UINT repeat, UINT flags);

    // The reprint of a viewed file: the application hands the path to its reprint job. Without
    // a handler the command does nothing.
    using ReprintHandler = void (*)(const char* path);
    static void SetReprintHandler(ReprintHandler handler);

  protected:
    // The lock of the pending request; a derived window posts its own messages under it.
    std::mutex& Lock() const { return m_lock; }
    // Under Lock(): whether key is the pending request.
    bool IsPendingLocked(const ZSubImageInfo& key) const { return m_pPending && *m_pPending == key; }
    // The window handle the render threads post to, null once the window is going.
    HWND PostTarget() const { return m_hPost; }

    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnVScroll(UINT code, UINT pos, CWnd* bar);
    void OnLButtonDown(UINT flags, CPoint p);
    void OnLButtonUp(UINT flags, CPoint p);
    void OnLButtonDblClk(UINT flags, CPoint p);
    void OnMouseMove(UINT flags, CPoint p);
    void OnRButtonDown(UINT flags, CPoint p);
    void OnRButtonUp(UINT flags, CPoint p);
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT key, UINT repeat, UINT flags);
    void OnSysCommand(UINT command, LPARAM lParam);
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT OnSubImageMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetModeMessage(WPARAM wParam, LPARAM lParam);
    void OnToolCommand(UINT id);
    void OnChannelCommand(UINT id);
    void OnActualSize();
    void OnFitInWindow() { FitInWindow(); }
    void OnReprint();

    DECLARE_MESSAGE_MAP()

  private:
    // Where the last paint put a tile narrower than the window; left none: the tile covers it.
    struct Placement {
        int left = -1, top = -1, width = -1, height = -1;
        bool IsSet() const { return left != kZoomerNoPosition; }
    };

    void ShowImage(ZImageInfo* image);
    // posted: the tile of a tile message, which leaves the newer request and messages alone.
    void SetSubImage(ZSubImage* tile, bool posted);
    // The first fit of an open image, once the client area has a size.
    void FitOpenedImage();
    // Lets the shown tile go (its hold dropped).
    void ReleaseShownTile();
    // Drops the pending request and every tile message still queued; under no lock.
    void DropPending();
    // Removes every queued tile message and deletes its record; under the lock or not.
    void DiscardTileMessages();
    void ScrollBy(int bar, UINT code);
    void UpdateScrollBars();
    void PaintMargins(CDC& dc, const CRect& client, CPoint source, CSize bitmap);
    void BroadcastNothingShown();
    void UpdateResolutions();
    // Whether a mouse message may reach the mode (and records a press that opens the gate).
    bool PassMouse(bool press);
    void ToggleChannel(int channel, bool widen);
    void CentreOn(int width, int height, CPoint centre, RECT& rect) const;
    CSize ClientSize() const;

    ZImageInfo* m_pImage = nullptr;
    ZSubImage* m_pShown = nullptr;
    ZoomerSource* m_pSource = nullptr;
    std::unique_ptr<ZoomerMode> m_pMode;
    std::unique_ptr<ZSubImageInfo> m_pPending;
    mutable std::mutex m_lock;
    HWND m_hPost = nullptr;  // under the lock
    CRect m_rView{-1, -1, -1, -1};
    Placement m_placement;
    CPoint m_ptOrigin{-1, -1};
    CPoint m_ptMenu{0, 0};
    PResolution m_xRes;
    PResolution m_yRes;
    std::array<std::unique_ptr<ZCropRect>, kMaxCrops> m_crops;
    int m_nCrops = 0;
    int m_nSelected = -1;
    bool m_bTemporaryPan = false;
    ZoomerModeType m_nReturnMode = ZoomerMode_None;
    bool m_bEnabled = true;
    bool m_bPressedSinceEnabled = false;
    bool m_bFit = false;
    bool m_bFitPending = false;  // opened while the client area had no size
    int m_nUnit = 0;
};
