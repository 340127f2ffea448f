#pragma once

#include <memory>

#include "platform/mfc/Cursors.h"
#include "viewer/window/ZRubberBand.h"
#include "viewer/window/ZoomerMode.h"

// The five tools of the viewer window.

// The measuring tool: draws up to three measuring rectangles with a rubber band, selects,
// moves and resizes them, deletes the selected one.
class ZoomerCrop : public ZoomerMode {
  public:
    using ZoomerMode::ZoomerMode;
    int Init() override;
    void DrawBefore(CDC* dc) override;
    void DrawAfter(CDC* dc) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    void OnTimer(UINT id) override;
    ZoomerModeType GetType() const override { return ZoomerMode_Measure; }
    void ShowCursor(CWnd* wnd, UINT hit) override;

  private:
    void Cancel();
    HCURSOR m_hCursor = nullptr;
    ZRubberBand m_band;
    bool m_bDraggingSelected = false;
    bool m_bJustSelected = false;
    bool m_bMoved = false;
    bool m_bIgnore = false;
};

// The dropper: only its pointer; the read-out of every move feeds the channel values.
class ZoomerDropper : public ZoomerMode {
  public:
    using ZoomerMode::ZoomerMode;
    int Init() override;
    ZoomerModeType GetType() const override { return ZoomerMode_Dropper; }
    void ShowCursor(CWnd* wnd, UINT hit) override;

  private:
    HCURSOR m_hCursor = nullptr;
};

// The hand: drags the view.
class ZoomerPan : public ZoomerMode {
  public:
    using ZoomerMode::ZoomerMode;
    int Init() override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    ZoomerModeType GetType() const override { return ZoomerMode_Pan; }
    void ShowCursor(CWnd* wnd, UINT hit) override;

  private:
    HCURSOR m_hOpen = nullptr;
    HCURSOR m_hClosed = nullptr;
    CPoint m_ptPress;
    CPoint m_ptViewAtPress;
    double m_dZoomAtPress = 0.0;
};

// The origin tool: a cross follows the drag from the frame's origin box and puts the rulers'
// zero point where it is released.
class ZoomerSetOrigin : public ZoomerMode {
  public:
    using ZoomerMode::ZoomerMode;
    int Init() override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    ZoomerModeType GetType() const override { return ZoomerMode_SetOrigin; }
    void ShowCursor(CWnd* wnd, UINT hit) override;

  private:
    void DrawCross(CPoint p);
    HCURSOR m_hCursor = nullptr;
    CPoint m_ptCross{kZoomerNoCross, 0};
    static constexpr int kZoomerNoCross = -2147483647 - 1;
};

// The zoom tool: click zooms in, Alt+press out, Shift+click 1:1, Ctrl+click fits, a band
// zooms to what it encloses.
class ZoomerZoom : public ZoomerMode {
  public:
    using ZoomerMode::ZoomerMode;
    int Init() override;
    void DrawBefore(CDC* dc) override;
    void DrawAfter(CDC* dc) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    ZoomerModeType GetType() const override { return ZoomerMode_Zoom; }
    void ShowCursor(CWnd* wnd, UINT hit) override;

  private:
    void Cancel();
    HCURSOR m_hZoomIn = nullptr;
    HCURSOR m_hZoomOut = nullptr;
    bool m_bIgnore = false;
    ZRubberBand m_band;
};

// The mode object of a type (1, 2, 3, 5, 6); null for the others.
std::unique_ptr<ZoomerMode> MakeZoomerMode(ZoomerModeType type, CZoomer& window);
