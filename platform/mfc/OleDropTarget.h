// Drag and drop onto a window as OLE gives it: a registered target hears the drag enter, then
// drag over while the drag moves or rests inside, and drag leave or the drop. Before enter and
// each over, OnDragScroll may answer DROPEFFECT_SCROLL: the window is scrolled, not dropped on.
// Over is asked again every nScrollInterval milliseconds while the drag rests, so that a target
// scrolls as the pointer stays near an edge.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/DragDrop.h"

class QMimeData;

typedef DWORD DROPEFFECT;
typedef WORD CLIPFORMAT;

#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

#define CF_TEXT 1
#define CF_HDROP 15

#define DD_DEFSCROLLINSET 11
#define DD_DEFSCROLLDELAY 50
#define DD_DEFSCROLLINTERVAL 50

#define MK_ALT 0x0020

// What is being dragged: local files (CF_HDROP) and text (CF_TEXT).
class COleDataObject {
  public:
    explicit COleDataObject(const QMimeData* data = nullptr) : m_data(data) {}
    BOOL IsDataAvailable(CLIPFORMAT format) const;
    // CF_HDROP: the files as a drop record (DragQueryFile), freed with DragFinish; null when
    // the data has none.
    HGLOBAL GetGlobalData(CLIPFORMAT format) const;
    // The local files dragged, in order.
    std::vector<std::string> Files() const;

  private:
    const QMimeData* m_data;
};

class COleDropTarget {
  public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // The window takes drags from now on (one window a target); FALSE for none or a second.
    BOOL Register(CWnd* wnd);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point);
    // (DROPEFFECT)-1 (the default) leaves the drop to OnDrop.
    virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                CPoint point);
    // Within nScrollInset of an edge of the client area, after nScrollDelay and then every
    // nScrollInterval, scrolls a window that can scroll that way a line (WM_HSCROLL,
    // WM_VSCROLL) and answers DROPEFFECT_SCROLL with the key state's effect; elsewhere none.
    virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

    static int nScrollInset;
    static UINT nScrollDelay;
    static UINT nScrollInterval;

    HWND m_hWnd = nullptr;

  protected:
    // The effect the key state asks for: link with Ctrl and Shift, copy with Ctrl, else move.
    static DROPEFFECT EffectOfKeys(DWORD keyState);

    UINT m_nTimerID = 0xFFFF;  // the scroll direction last seen, 0xFFFF outside the zone
    DWORD m_dwLastTick = 0;    // when the wait for the next scroll step began
    UINT m_nScrollDelay = 0;   // the wait before the next step

    COleDataObject* m_data = nullptr;  // what the drag in progress carries

  private:
    friend class OleDropBridge;
    QPointer<QObject> m_bridge;
};
