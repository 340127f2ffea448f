// A view larger than its window: scroll bars over a total size, the drawing moved by the scroll
// position, line and page steps, and the scroll checks that drag-and-drop scrolling asks first.
#pragma once

#include "platform/mfc/CView.h"

#ifndef MM_TEXT
#define MM_TEXT 1
#endif

class CScrollView : public CView {
  public:
    // A page or line of (0, 0): a tenth of the total, a tenth of the page.
    static const SIZE sizeDefault;

    // The view's size in pixels (MM_TEXT) and its steps; the bars follow at once.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault);
    void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
    CSize GetTotalSize() const { return m_total; }
    // The view's point at the window's top-left corner.
    CPoint GetScrollPosition() const { return GetDeviceScrollPosition(); }
    CPoint GetDeviceScrollPosition() const;
    // Scrolls so that the point lies at the top-left corner, as far as the view reaches.
    void ScrollToPosition(POINT point);

    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    // code: the horizontal scroll code in the low byte, the vertical one in the high byte (0xFF
    // for none). Without doScroll only answers whether the view would move.
    virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE);

  protected:
    void OnHScroll(UINT code, UINT pos, CWnd*) { OnScroll(MAKEWORD(code, 0xFF), pos); }
    void OnVScroll(UINT code, UINT pos, CWnd*) { OnScroll(MAKEWORD(0xFF, code), pos); }
    void OnSize(UINT type, int cx, int cy);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void UpdateBars();

    DECLARE_MESSAGE_MAP()

  private:
    int m_mapMode = 0;
    CSize m_total, m_page, m_line;
    bool m_insideUpdate = false;
};
