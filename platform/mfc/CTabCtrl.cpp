/*
 * Draws a row of tabs over a framed display area and keeps the list of tabs, the selection and the
 * sizes in the widget, TabStrip; CTabCtrl holds none of these itself and reaches them through
 * Strip. A click goes through TabStrip::Select, which asks and tells the owner, while SetCurSel,
 * InsertItem and DeleteItem change the selection silently. Painting has two ways in, the widget's
 * paintEvent and CTabCtrl::DefWindowProc, and both end in TabStrip::Paint, each with its own way
 * of asking the owner for a tab. Changes of the tabs end in Repaint.
 */
#include "platform/mfc/CTabCtrl.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

namespace tess_mfc {
namespace {

// The tab control's widget: the tabs (a model of our own, so that owners can draw them) in a
// row at the top and the display area below, framed.
class TabStrip : public QWidget {
  public:
    // One tab. An image of -1 means no picture, and data is the caller's own value, handed back by
    // GetItem and passed to the owner when it draws the tab.
    struct Item {
        QString text;
        int image = -1;
        LPARAM data = 0;
    };

    std::vector<Item> items;
    // Index of the selected tab, -1 while there are none; inserting and deleting move it so that
    // it stays on the same tab where that still exists.
    int current = -1;
    // Zero in either direction means that the tab's text decides that direction.
    QSize fixedSize{0, 0};
    int minWidth = -1;

    // Adds up the widths of the tabs before this one, from a margin of 2: with widths 50 and 60,
    // tab 1 starts at x = 52. An index out of range gives an empty rectangle, which contains no
    // point.
    QRect ItemRect(int index) const {
        int x = 2;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            QSize size = TabSize(i);
            if (i == index) return QRect(x, 2, size.width(), size.height());
            x += size.width();
        }
        return {};
    }
    // The tallest tab sets the row's height; without tabs a height based on the font stands in, so
    // the frame and the display area still have a place.
    int RowHeight() const {
        int height = 0;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) height = std::max(height, TabSize(i).height());
        return items.empty() ? fontMetrics().height() + 8 : height;
    }
    // The display area of a window rectangle: it starts just below the frame's top edge, which
    // meets the tab row's bottom, so that a frame drawn by the owner two pixels above the area
    // runs along the tabs' bottom row and the selected tab can open onto the page.
    QRect Display(const QRect& window) const { return window.adjusted(4, RowHeight() + 3, -4, -4); }

    // A change of the tabs repaints the control as the system's does: through its window, so
    // that an owner or a subclass that paints the control paints it anew.
    void Repaint() {
        if (CWnd* wnd = CWnd::FromWidget(this)) wnd->Invalidate(TRUE);
        else update();
    }

    void Select(int index) {
        // Choosing the selected tab again sends no notifications.
        if (index == current || index < 0 || index >= static_cast<int>(items.size())) return;
        CWnd* wnd = CWnd::FromWidget(this);
        // The owner is asked while current is still the old tab, and told after it has changed, so
        // a handler that calls GetCurSel sees the old index in the first case and the new one in
        // the second.
        NMHDR header{nullptr, 0, TCN_SELCHANGING};
        if (wnd && NotifyOwner(wnd, header) != 0) return;  // the owner keeps the tab
        current = index;
        Repaint();
        // The window is looked up again because the owner's handler has run since the first
        // lookup; without a window nobody is told.
        if ((wnd = CWnd::FromWidget(this))) {
            NMHDR changed{nullptr, 0, TCN_SELCHANGE};
            NotifyOwner(wnd, changed);
        }
    }

  protected:
    // Does not look at which mouse button was pressed. A press beside the tabs gets QWidget's
    // default handling.
    void mousePressEvent(QMouseEvent* e) override {
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            if (ItemRect(i).contains(e->position().toPoint())) return Select(i);
        QWidget::mousePressEvent(e);
    }

    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        Paint(painter, [this, &painter](CWnd* wnd, int i, const RECT& rect) {
            // This path draws with the widget's own painter; DefWindowProc has another for a
            // window that paints through a CDC.
            DrawByOwner(wnd, this, painter, ODT_TAB, static_cast<UINT>(i), i == current ? ODS_SELECTED : 0u, rect,
                        static_cast<ULONG_PTR>(items[static_cast<size_t>(i)].data));
        });
    }

  public:
    // The frame and the tabs; owner-drawn tabs (TCS_OWNERDRAWFIXED) through ownerDraw.
    void Paint(QPainter& painter, const std::function<void(CWnd*, int, const RECT&)>& ownerDraw) {
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        // With a row height of 20 the tabs cover y = 2 to 21, the frame starts at 22 and the
        // display area at 23. Changing one of these offsets means changing those in ItemRect and
        // Display as well.
        frame.rect = rect().adjusted(0, RowHeight() + 2, 0, 0);
        // The frame goes first so that the tabs are drawn over it.
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
        CWnd* wnd = CWnd::FromWidget(this);
        bool ownerDrawn = wnd && (wnd->GetStyle() & TCS_OWNERDRAWFIXED);
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            QRect r = ItemRect(i);
            if (ownerDrawn) {
                // QRect's right() and bottom() are the last pixel inside, while a RECT's are one
                // past it: a tab at 2 with width 50 has right() 51 and a RECT right of 52.
                ownerDraw(wnd, i, RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
                continue;
            }
            QStyleOptionTab tab;
            tab.initFrom(this);
            tab.rect = r;
            tab.text = items[static_cast<size_t>(i)].text;
            tab.shape = QTabBar::RoundedNorth;
            QImage image = ImageListImage(images, items[static_cast<size_t>(i)].image);
            // A tab for which the list gives no image shows its text alone.
            if (!image.isNull()) {
                tab.icon = QIcon(QPixmap::fromImage(image));
                tab.iconSize = image.size();
            }
            if (i == current) tab.state |= QStyle::State_Selected;
            style()->drawControl(QStyle::CE_TabBarTab, &tab, &painter, this);
        }
    }

    // Only a handle: the strip neither makes nor frees the list, so it has to outlive its use
    // here.
    HIMAGELIST images = nullptr;

  private:
    // Measures the text in the current font and style on each call, so nothing needs updating when
    // either changes. ItemRect and RowHeight both rest on it.
    QSize TabSize(int index) const {
        QStyleOptionTab tab;
        tab.initFrom(this);
        tab.text = items[static_cast<size_t>(index)].text;
        tab.shape = QTabBar::RoundedNorth;
        // As Qt's own tab bar sizes its tabs: the text with the style's spacing around it.
        QSize contents(
            fontMetrics().horizontalAdvance(tab.text) + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &tab, this),
            fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &tab, this));
        QSize text = style()->sizeFromContents(QStyle::CT_TabBarTab, &tab, contents, this);
        int w = fixedSize.width() > 0 ? fixedSize.width() : text.width();
        int h = fixedSize.height() > 0 ? fixedSize.height() : text.height();
        // The minimum also applies to fixed widths: a fixed 40 with a minimum of 64 gives 64. The
        // initial -1 has no effect.
        return {std::max(w, minWidth), h};
    }
};

}  // namespace

Made MakeTabControl(const char*, std::uint32_t) { return {std::make_unique<CTabCtrl>(), new TabStrip}; }

}  // namespace tess_mfc

namespace {
// Null when the window has no widget, or one of another kind; callers test for this before using
// the strip.
tess_mfc::TabStrip* Strip(const CTabCtrl* tabs) { return dynamic_cast<tess_mfc::TabStrip*>(tabs->GetWidget()); }
}  // namespace

int CTabCtrl::InsertItem(int index, const char* text) { return InsertItem(TCIF_TEXT, index, text, -1, 0); }

// Answers the index the tab really got: an index past the end appends, and a negative one is
// refused with -1. Fields not named in mask keep Item's defaults.
int CTabCtrl::InsertItem(UINT mask, int index, const char* text, int image, LPARAM data) {
    auto* strip = Strip(this);
    if (!strip || index < 0) return -1;
    int at = std::min(index, GetItemCount());
    tess_mfc::TabStrip::Item item;
    if (mask & TCIF_TEXT) item.text = tess_mfc::Q(text);
    if (mask & TCIF_IMAGE) item.image = image;
    if (mask & TCIF_PARAM) item.data = data;
    strip->items.insert(strip->items.begin() + at, item);
    if (strip->current < 0) strip->current = 0;  // the first tab is selected, with no notification
    else if (at <= strip->current) ++strip->current;
    strip->Repaint();
    return at;
}

// Fills only the fields that item->mask asks for and leaves the others as they were.
BOOL CTabCtrl::GetItem(int index, TCITEM* item) const {
    auto* strip = Strip(this);
    if (!strip || !item || index < 0 || index >= GetItemCount()) return FALSE;
    const auto& tab = strip->items[static_cast<size_t>(index)];
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        QByteArray text = tab.text.toUtf8();
        // Room is kept for the NUL and longer text is cut: with cchTextMax 4, "Filter" comes back
        // as "Fil". The limit is in UTF-8 bytes.
        size_t n = std::min(static_cast<size_t>(text.size()), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, text.constData(), n);
        item->pszText[n] = '\0';
    }
    if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
    if (item->mask & TCIF_PARAM) item->lParam = tab.data;
    return TRUE;
}

BOOL CTabCtrl::SetItem(int index, const TCITEM* item) {
    auto* strip = Strip(this);
    if (!strip || !item || index < 0 || index >= GetItemCount()) return FALSE;
    auto& tab = strip->items[static_cast<size_t>(index)];
    // Fields outside the mask keep their values; the text is converted to a QString here, so the
    // caller's buffer is not needed afterwards.
    if (item->mask & TCIF_TEXT) tab.text = tess_mfc::Q(item->pszText);
    if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
    if (item->mask & TCIF_PARAM) tab.data = item->lParam;
    strip->Repaint();
    return TRUE;
}

BOOL CTabCtrl::DeleteItem(int index) {
    auto* strip = Strip(this);
    if (!strip || index < 0 || index >= GetItemCount()) return FALSE;
    strip->items.erase(strip->items.begin() + index);
    // The items are already one fewer here. With three tabs and tab 2 selected, deleting tab 0
    // gives 1, the same tab. Deleting a selected middle tab leaves the index, so the next tab
    // takes its place, and deleting the last remaining tab gives -1.
    if (strip->current >= GetItemCount() || index < strip->current) --strip->current;
    strip->Repaint();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    auto* strip = Strip(this);
    if (!strip) return FALSE;
    strip->items.clear();
    strip->current = -1;
    strip->Repaint();
    return TRUE;
}

int CTabCtrl::GetItemCount() const { return Strip(this) ? static_cast<int>(Strip(this)->items.size()) : 0; }
int CTabCtrl::GetCurSel() const { return Strip(this) ? Strip(this)->current : -1; }

// Returns the tab selected before; a bad index changes nothing and gives -1. No notification is
// sent, so a caller that switches pages has to do that itself.
int CTabCtrl::SetCurSel(int index) {
    auto* strip = Strip(this);
    if (!strip || index < 0 || index >= GetItemCount()) return -1;
    int previous = strip->current;
    strip->current = index;
    strip->Repaint();
    return previous;
}

CString CTabCtrl::GetItemText(int index) const {
    auto* strip = Strip(this);
    if (!strip || index < 0 || index >= GetItemCount()) return {};
    return CString(strip->items[static_cast<size_t>(index)].text.toStdString());
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
    auto* strip = Strip(this);
    if (!strip || !rect || index < 0 || index >= GetItemCount()) return FALSE;
    QRect r = strip->ItemRect(index);
    *rect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return TRUE;
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const {
    auto* strip = Strip(this);
    if (!strip || !rect) return;
    QRect window(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    // Measures the margins on a sample of 100 by 100, so that Display stays the one place that
    // defines them.
    QRect display = strip->Display(QRect(0, 0, 100, 100));
    int left = display.left(), top = display.top(), right = 100 - (display.right() + 1),
        bottom = 100 - (display.bottom() + 1);
    // With a row height of 20 the margins are 4, 23, 4 and 4: the window {0, 0, 200, 100} gives
    // the display area {4, 23, 196, 96}, and larger turns that back into the window.
    int sign = larger ? -1 : 1;
    *rect = {window.left() + sign * left, window.top() + sign * top, window.right() + 1 - sign * right,
             window.bottom() + 1 - sign * bottom};
}

DWORD CTabCtrl::SetItemSize(int width, int height) {
    auto* strip = Strip(this);
    if (!strip) return 0;
    QSize old = strip->fixedSize;
    strip->fixedSize = QSize(width, height);
    strip->Repaint();
    // The old size is packed with the width in the low word and the height in the high word.
    return static_cast<DWORD>(MAKELONG(old.width(), old.height()));
}

int CTabCtrl::SetMinTabWidth(int width) {
    auto* strip = Strip(this);
    if (!strip) return 0;
    int old = strip->minWidth;
    strip->minWidth = width;
    strip->Repaint();
    return old;
}

// Takes client coordinates. With no strip the count is 0, so the loop body, which uses the strip
// untested, is not reached.
int CTabCtrl::HitTest(int x, int y) const {
    for (int i = 0; i < GetItemCount(); ++i)
        if (Strip(this)->ItemRect(i).contains(x, y)) return i;
    return -1;
}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
    // The request that the owner reflects arrives at the virtual DrawItem, where a subclass draws
    // the tab.
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
}

// The control's messages, for code that sends them rather than calling.
LRESULT CTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TCM_GETITEMCOUNT: return GetItemCount();
    case TCM_GETCURSEL: return GetCurSel();
    case TCM_SETCURSEL: return SetCurSel(static_cast<int>(wParam));
    case TCM_GETITEMRECT: return GetItemRect(static_cast<int>(wParam), reinterpret_cast<LPRECT>(lParam));
    case TCM_ADJUSTRECT: AdjustRect(static_cast<BOOL>(wParam), reinterpret_cast<LPRECT>(lParam)); return 0;
    // Width and height arrive packed in lParam, in the same layout as the value SetItemSize
    // returns.
    case TCM_SETITEMSIZE: return static_cast<LRESULT>(SetItemSize(LOWORD(lParam), HIWORD(lParam)));
    case TCM_SETMINTABWIDTH: return SetMinTabWidth(static_cast<int>(lParam));
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(Strip(this) ? Strip(this)->images : nullptr);
    // The one place that changes the strip's image list; SetImageList comes through here too, by
    // sending the message.
    case TCM_SETIMAGELIST: {
        auto* strip = Strip(this);
        if (!strip) return 0;
        HIMAGELIST old = strip->images;
        strip->images = reinterpret_cast<HIMAGELIST>(lParam);
        strip->Repaint();
        return reinterpret_cast<LRESULT>(old);
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

CImageList* CTabCtrl::SetImageList(CImageList* images) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->GetSafeHandle() : nullptr))));
}

CImageList* CTabCtrl::GetImageList() const {
    return CImageList::FromHandle(Strip(this) ? Strip(this)->images : nullptr);
}

// Serves a subclass whose own handlers call the standard ones: erasing fills the background,
// painting draws frame and tabs through a paint DC. Without a strip, or for other messages, the
// base class answers.
LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* strip = Strip(this);
    if (!strip || (message != WM_ERASEBKGND && message != WM_PAINT))
        return CWnd::DefWindowProc(message, wParam, lParam);
    if (message == WM_ERASEBKGND) {
        // In this code wParam carries a CDC pointer, not a device context handle, so a sender must
        // pass one.
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        QColor back = strip->palette().color(strip->backgroundRole());
        RECT client{0, 0, strip->width(), strip->height()};
        if (dc) dc->FillSolidRect(&client, RGB(back.red(), back.green(), back.blue()));
        return TRUE;
    }
    CPaintDC dc(this);
    if (QPainter* painter = dc.GetPainter())
        strip->Paint(*painter, [this, strip, &dc](CWnd* wnd, int i, const RECT& rect) {
            // The request is built here so that it carries this paint DC's handle: the owner then
            // draws to the same target as the frame.
            DRAWITEMSTRUCT request{ODT_TAB,
                                   static_cast<UINT>(wnd->GetDlgCtrlID()),
                                   static_cast<UINT>(i),
                                   ODA_DRAWENTIRE,
                                   i == strip->current ? ODS_SELECTED : 0u,
                                   wnd->GetSafeHwnd(),
                                   dc.GetSafeHdc(),
                                   rect,
                                   static_cast<ULONG_PTR>(strip->items[static_cast<size_t>(i)].data)};
            tess_mfc::SendToOwner(this, WM_DRAWITEM, request.CtlID, reinterpret_cast<LPARAM>(&request));
        });
    return 0;
}
