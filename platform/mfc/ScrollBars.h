// A window's own scroll bars: Qt scroll bars along its right and bottom edges, outside its
// client area. As the system's do, they keep the range, page and position the window sets and
// tell it of the user's clicks and drags with WM_HSCROLL and WM_VSCROLL (SB_* codes); the
// position moves only when the window sets it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollBar>

#include "platform/mfc/mfc_messages.h"

class CWnd;
class QWidget;

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef tagSCROLLINFO SCROLLINFO;
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

namespace tess_mfc {

class WindowScrollBars : public QObject {
  public:
    explicit WindowScrollBars(CWnd* wnd);
    ~WindowScrollBars() override;

    // The parts of info that its mask names; the new position.
    int Set(int bar, const SCROLLINFO& info);
    bool Get(int bar, SCROLLINFO* info) const;
    void Show(int bar, bool show);
    bool IsShown(int bar) const;
    // What the shown bars take from the widget: the vertical bar's width, the horizontal's height.
    QSize Taken() const;
    // The bars' widgets, which are no part of the client area.
    bool IsBar(const QWidget* widget) const;

    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    struct Bar {
        QPointer<QScrollBar> widget;  // the widget's child: Qt may delete it first
        int min = 0, max = 0;
        UINT page = 0;
        int pos = 0;
        int track = 0;
        bool shown = false;
    };
    QScrollBar* Widget(int bar);
    void Layout();
    void Sync(int bar);
    void OnAction(int bar, int action);
    void OnReleased(int bar);
    int Limit(const Bar& b) const;

    CWnd* m_wnd;
    Bar m_bars[2];
};

}  // namespace tess_mfc

BOOL SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
