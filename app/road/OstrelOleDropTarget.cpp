/*
 * Forwards drag events to the window itself when it implements the drop interface, found anew by a
 * cast at each event. Entering and moving remember the data object; leaving or dropping forgets
 * it. The scroll handler uses that object to restart the drag once scrolling has ended.
 */
#include "app/road/OstrelOleDropTarget.h"

BOOL OstrelOleDropTarget::Register(CWnd* wnd) { return Target(wnd) ? COleDropTarget::Register(wnd) : FALSE; }

DROPEFFECT OstrelOleDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
    // Borrowed for the length of the drag and never freed here.
    m_current = data;
    OstrelDropTarget* target = Target(wnd);
    return target ? target->DragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT OstrelOleDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
    m_current = data;
    OstrelDropTarget* target = Target(wnd);
    return target ? target->DragOver(data, keyState, point) : DROPEFFECT_NONE;
}

void OstrelOleDropTarget::OnDragLeave(CWnd* wnd) {
    m_current = nullptr;
    m_scrolling = false;
    if (OstrelDropTarget* target = Target(wnd)) target->DragLeave();
}

BOOL OstrelOleDropTarget::OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) {
    m_current = nullptr;
    OstrelDropTarget* target = Target(wnd);
    return target ? target->Drop(data, effect, point) : FALSE;
}

DROPEFFECT OstrelOleDropTarget::OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                         CPoint point) {
    OstrelDropTarget* target = Target(wnd);
    // In MFC, -1 from OnDropEx means that it was not handled, and OnDrop is called next.
    return target ? target->DropEx(data, dropDefault, dropList, point) : static_cast<DROPEFFECT>(-1);
}

DROPEFFECT OstrelOleDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) {
    OstrelDropTarget* target = Target(wnd);
    if (!target) return DROPEFFECT_NONE;
    const DROPEFFECT own = target->DragScroll(keyState, point);
    // Any other answer is the window's own decision and bypasses the base class's scrolling.
    if (own != DROPEFFECT_SCROLL) return own;
    const DROPEFFECT scrolled = COleDropTarget::OnDragScroll(wnd, keyState, point);
    // A bit test, because the scroll flag comes combined with a copy or move effect.
    if (scrolled & DROPEFFECT_SCROLL) {
        m_scrolling = true;
        return scrolled;
    }
    if (m_scrolling) {
        // Out of the scroll zone again: the drag starts over on the window.
        m_scrolling = false;
        // Without a remembered data object there is nothing to enter with.
        if (m_current) target->DragEnter(m_current, keyState, point);
    }
    return DROPEFFECT_NONE;
}
