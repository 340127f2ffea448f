#pragma once

#include "platform/mfc/OleDropTarget.h"

// What a window implements to take drags through an OstrelOleDropTarget, in the order of the
// drag's events.
class OstrelDropTarget {
  public:
    virtual ~OstrelDropTarget() = default;
    virtual DROPEFFECT DragEnter(COleDataObject* data, DWORD keyState, CPoint point) = 0;
    virtual DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, CPoint point) = 0;
    virtual void DragLeave() = 0;
    virtual BOOL Drop(COleDataObject* data, DROPEFFECT effect, CPoint point) = 0;
    virtual DROPEFFECT DropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point) = 0;
    // DROPEFFECT_SCROLL leaves the scrolling near the edges to the drop target.
    virtual DROPEFFECT DragScroll(DWORD keyState, CPoint point) = 0;
};

// A drop target that passes the drag's events to its window's OstrelDropTarget and scrolls the
// window while the drag rests near an edge it can scroll to; a drag that leaves that zone starts
// over (drag enter with the data it carries).
class OstrelOleDropTarget : public COleDropTarget {
  public:
    // Only a window that implements OstrelDropTarget is registered.
    BOOL Register(CWnd* wnd);

    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;

  private:
    static OstrelDropTarget* Target(CWnd* wnd) { return dynamic_cast<OstrelDropTarget*>(wnd); }

    COleDataObject* m_current = nullptr;
    bool m_scrolling = false;
};
