#pragma once

#include "platform/mfc/GeometryTypes.h"
#include "platform/mfc/mfc_messages.h"
#include "viewer/engine/ZoomerModeType.h"

class CDC;
class CWnd;
class CZoomer;

// A tool of the viewer window: the window hands it its mouse, key, timer, cursor and paint
// events. The base reads the cursor out on every move, opens the context menu on a right
// release and scrolls the view while a drag stays beyond the window's edge (timer 101).
class ZoomerMode {
  public:
    explicit ZoomerMode(CZoomer& window) : m_wnd(window) {}
    ZoomerMode(const ZoomerMode&) = delete;
    ZoomerMode& operator=(const ZoomerMode&) = delete;
    // Stops the automatic scrolling.
    virtual ~ZoomerMode();

    // 0, or kCursorMissing when a cursor of the mode cannot be loaded.
    virtual int Init();
    virtual void DrawBefore(CDC*) {}
    virtual void DrawAfter(CDC*) {}
    virtual void OnKeyHook(UINT, UINT, UINT) {}
    virtual void OnKeyDown(UINT, UINT, UINT) {}
    virtual void OnKeyUp(UINT, UINT, UINT) {}
    virtual void OnLButtonDblClk(UINT flags, int x, int y);
    virtual void OnLButtonDown(UINT flags, int x, int y);
    virtual void OnLButtonUp(UINT, int, int) {}
    virtual void OnMouseMove(UINT flags, int x, int y);
    virtual void OnRButtonDown(UINT flags, int x, int y);
    virtual void OnRButtonUp(UINT flags, int x, int y);
    // Whether it set a cursor: the mode's own over the image, else the arrow.
    virtual bool OnSetCursor(CWnd* wnd, UINT hit);
    virtual void OnTimer(UINT id);
    virtual ZoomerModeType GetType() const { return ZoomerMode_None; }
    virtual void ShowCursor(CWnd*, UINT) {}

    static constexpr int kCursorMissing = -10001;

  protected:
    // Timer 101 at 50 ms when p lies outside the client area (its edges inside).
    void StartAutoScroll(CPoint client);
    void StopAutoScroll();
    void AutoScrollStep();
    // The open image's bounds in scaled pixels at the shown tile's zoom.
    void RecomputeImageScaledRect();
    // The pointer's present position in client pixels.
    CPoint CursorClientPos() const;

    CZoomer& m_wnd;
    bool m_bAutoScroll = false;
    bool m_bRightConsumed = false;
    CRect m_rImageScaled;
};
