/*
 * Runs a report-style list view on a QTreeWidget whose top-level items are the rows. The widget
 * holds all the state: data words and drop marks sit under item roles in column 0, and the
 * extended styles are a property of the view that ListRowDelegate reads while painting. Qt puts
 * layout off, so the calls that deal in positions or row heights go through SettleRows first.
 * Without a widget, or with a row index the call does not accept, methods return a failure value
 * or an empty one.
 */
#include "platform/mfc/CListCtrl.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::C;
using tess_mfc::kDataRole;
using tess_mfc::Made;
using tess_mfc::Q;

namespace {

constexpr int kDropRole = Qt::UserRole + 2;             // LVIS_DROPHILITED
constexpr const char* kExtendedStyles = "tess_lvs_ex";  // a list view's LVS_EX_ styles

// A list view's rows: one that a drop target marks is drawn as a selected row, and grid lines
// close each cell at its right and bottom when the view asks for them.
class ListRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cell is painted first so that its background does not cover the lines. The style is
        // read afresh at each paint, so changing it takes no more than a repaint.
        QStyledItemDelegate::paint(painter, option, index);
        if (!option.widget || !(option.widget->property(kExtendedStyles).toUInt() & LVS_EX_GRIDLINES)) return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Cells are painted one by one but the mark is stored in column 0, so each cell looks
        // there and the whole row lights up. The real selection is untouched: GetNextItem and
        // GetSelectedCount do not see the mark.
        if (index.siblingAtColumn(0).data(kDropRole).toBool()) option->state |= QStyle::State_Selected;
    }
};

}  // namespace

namespace tess_mfc {

Made MakeListView(const char*, std::uint32_t style) {
    auto* view = new QTreeWidget;
    // The view does not take ownership of a delegate; making the view its parent is what frees it.
    view->setItemDelegate(new ListRowDelegate(view));
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);  // whole rows, as a report view scrolls
    view->setRootIsDecorated(false);
    // A new QTreeWidget starts with one column, which would otherwise stand beside those from
    // InsertColumn.
    view->setColumnCount(0);
    view->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    view->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    return {std::make_unique<CListCtrl>(), view};
}

}  // namespace tess_mfc

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    int count = view->columnCount();
    // A negative position or one past the end appends: with 3 columns, 7 becomes 3. The caller
    // gets the place really used.
    int at = column < 0 || column > count ? count : column;
    // setColumnCount adds at the right end only, so the headings are collected and written back
    // with the new one in its place: A, C with B at 1 become A, B, C.
    QStringList headings;
    for (int i = 0; i < count; ++i) headings << view->headerItem()->text(i);
    headings.insert(at, Q(heading));
    view->setColumnCount(count + 1);
    view->setHeaderLabels(headings);
    view->headerItem()->setTextAlignment(at, format == LVCFMT_RIGHT    ? Qt::AlignRight
                                             : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft);
    // The default width of -1 leaves the column at the width Qt gave it.
    if (width >= 0) view->setColumnWidth(at, width);
    return at;
}

int CListCtrl::SetColumnWidth(int column, int width) {
    auto* view = As<QTreeWidget>(this);
    if (!view || column < 0 || column >= view->columnCount()) return FALSE;
    view->setColumnWidth(column, width);
    return TRUE;
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMN* col) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || !col || column < 0 || column >= view->columnCount()) return FALSE;
    if (col->mask & LVCF_WIDTH) col->cx = view->columnWidth(column);
    if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
        const QByteArray text = view->headerItem()->text(column).toUtf8();
        // Counts bytes of UTF-8 and keeps one for the terminator: "Width" with cchTextMax 5 is
        // copied as "Widt" and a zero byte.
        const int n = std::min<int>(text.size(), col->cchTextMax - 1);
        std::memcpy(col->pszText, text.constData(), n);
        col->pszText[n] = '\0';
    }
    return TRUE;
}

BOOL CListCtrl::SetColumn(int column, const LVCOLUMN* col) {
    auto* view = As<QTreeWidget>(this);
    if (!view || !col || column < 0 || column >= view->columnCount()) return FALSE;
    if ((col->mask & LVCF_TEXT) && col->pszText) view->headerItem()->setText(column, Q(col->pszText));
    if (col->mask & LVCF_WIDTH) view->setColumnWidth(column, col->cx);
    return TRUE;
}

int CListCtrl::InsertItem(int index, const char* text) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    int count = view->topLevelItemCount();
    // As in InsertColumn, a negative index or one past the end appends, and the row really used is
    // returned.
    int at = index < 0 || index > count ? count : index;
    auto* item = new QTreeWidgetItem(QStringList{Q(text)});
    view->insertTopLevelItem(at, item);
    return at;
}

BOOL CListCtrl::SetItemText(int index, int subItem, const char* text) {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount() || subItem < 0) return FALSE;
    view->topLevelItem(index)->setText(subItem, Q(text));
    return TRUE;
}

CString CListCtrl::GetItemText(int index, int subItem) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return {};
    return C(view->topLevelItem(index)->text(subItem));
}

BOOL CListCtrl::DeleteItem(int index) {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return FALSE;
    // Taking the item out passes its ownership to this call; without the delete it would leak.
    delete view->takeTopLevelItem(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    view->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    auto* view = As<QTreeWidget>(this);
    return view ? view->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return FALSE;
    // Stored as quintptr so that a pointer fits whole. GetItemData must ask for the same type.
    view->topLevelItem(index)->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return 0;
    // A row that was never given data holds an empty QVariant, which reads as 0.
    return view->topLevelItem(index)->data(0, kDataRole).value<quintptr>();
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    // The search starts after start, so a caller walks the selection by passing back each answer:
    // with rows 1 and 4 selected, -1 gives 1, 1 gives 4 and 4 gives -1. Without LVNI_SELECTED the
    // next row of any state is returned.
    for (int i = start + 1; i < view->topLevelItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || view->topLevelItem(i)->isSelected()) return i;
    return -1;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    auto* view = As<QTreeWidget>(this);
    if (!view || !(mask & (LVIS_SELECTED | LVIS_DROPHILITED))) return FALSE;
    if (index < -1 || index >= view->topLevelItemCount()) return FALSE;
    // Index -1 becomes the range from 0 to the row count. On an empty list that range is empty,
    // and the call still returns TRUE.
    const int first = index == -1 ? 0 : index;
    const int end = index == -1 ? view->topLevelItemCount() : index + 1;
    for (int i = first; i < end; ++i) {
        QTreeWidgetItem* item = view->topLevelItem(i);
        if (mask & LVIS_SELECTED) item->setSelected(state & LVIS_SELECTED);
        // The mark is written just where it differs, so clearing it on every row touches the
        // marked rows alone. An empty QVariant takes it away and reads back as false.
        if ((mask & LVIS_DROPHILITED) && item->data(0, kDropRole).toBool() != bool(state & LVIS_DROPHILITED))
            item->setData(0, kDropRole, (state & LVIS_DROPHILITED) ? QVariant(true) : QVariant());
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || index < 0 || index >= view->topLevelItemCount()) return 0;
    const QTreeWidgetItem* item = view->topLevelItem(index);
    // Both states are gathered and then cut down to those asked for: a selected and marked row is
    // 0x000A, and mask 0x0008 leaves 0x0008.
    return ((item->isSelected() ? LVIS_SELECTED : 0u) | (item->data(0, kDropRole).toBool() ? LVIS_DROPHILITED : 0u)) &
           mask;
}

UINT CListCtrl::GetSelectedCount() const {
    auto* view = As<QTreeWidget>(this);
    return view ? static_cast<UINT>(view->selectedItems().size()) : 0;
}

namespace {

// The height of the view's rows, once what the view put off is laid out, as the system's list
// answers at once: the size it was given while hidden (a dialog's controls are asked before it
// shows), the rows added since the last look, and the scroll bars that these show or hide (they
// take room from the rows). An empty view's rows would be a line of text high.
int SettleRows(QTreeWidget* view) {
    // Each round compares the viewport's size before and after and stops once it holds still with
    // no resize pending. The limit of four ends the loop even if the bars keep changing the size.
    for (int round = 0; round < 4; ++round) {  // a bar that shows can make the other one show
        const QSize before = view->viewport()->size();
        // Qt only flags a resize of a hidden widget and sends the event when it shows. It is sent
        // here instead, and the flag cleared so that it is not sent again. The view goes first
        // because its resize lays out the viewport, which may then need an event of its own.
        for (QWidget* widget : {static_cast<QWidget*>(view), view->viewport()}) {
            if (!widget->testAttribute(Qt::WA_PendingResizeEvent)) continue;
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resize(widget->size(), QSize());
            QCoreApplication::sendEvent(widget, &resize);
        }
        // Rows lay out what is pending; an empty view places its header at least.
        if (view->topLevelItemCount() > 0) view->visualItemRect(view->topLevelItem(0));
        else view->doItemsLayout();
        // Restricted to queued calls for this view, so that asking for a position does not run
        // other waiting events.
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);  // the bars' show or hide
        if (view->viewport()->size() == before && !view->viewport()->testAttribute(Qt::WA_PendingResizeEvent)) break;
    }
    if (view->topLevelItemCount() > 0) return view->visualItemRect(view->topLevelItem(0)).height();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    // The style measures the text only when this feature is set; without it the letter below would
    // not count towards the height.
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("X");
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).height();
}

}  // namespace

int CListCtrl::HitTest(CPoint point) const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return -1;
    SettleRows(view);
    // The point is relative to the whole control but itemAt expects the viewport, which lies below
    // the header: with the viewport 20 pixels down, y 30 becomes 10.
    QTreeWidgetItem* item = view->itemAt(view->viewport()->mapFrom(view, QPoint(point.x, point.y)));
    return item ? view->indexOfTopLevelItem(item) : -1;
}

DWORD CListCtrl::SetExtendedStyle(DWORD styles) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return 0;
    const DWORD before = GetExtendedStyle();
    // Setting a property repaints nothing by itself, hence the update that follows. The old styles
    // are read before this line overwrites them.
    view->setProperty(kExtendedStyles, static_cast<uint>(styles));
    view->viewport()->update();
    return before;
}

DWORD CListCtrl::GetExtendedStyle() const {
    auto* view = As<QTreeWidget>(this);
    return view ? view->property(kExtendedStyles).toUInt() : 0;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || !rect || index < 0 || index >= view->topLevelItemCount()) return FALSE;
    SettleRows(view);
    QTreeWidgetItem* item = view->topLevelItem(index);
    // Any code other than LVIR_LABEL gets the whole row.
    QRect r = code == LVIR_LABEL ? view->visualRect(view->indexFromItem(item, 0)) : view->visualItemRect(item);
    // Goes from viewport to control coordinates, the reverse of HitTest. The edges below are sums
    // because QRect::right() is the last pixel inside while a RECT ends one past it: left 0 and
    // width 100 must give 100, not 99.
    r.translate(view->viewport()->pos());
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

int CListCtrl::GetTopIndex() const {
    auto* view = As<QTreeWidget>(this);
    if (!view || view->topLevelItemCount() == 0) return 0;
    SettleRows(view);
    // Scrolling by item makes the bar's value the index of the first row shown. The clamp keeps
    // the answer a valid row.
    return std::clamp(view->verticalScrollBar()->value(), 0, view->topLevelItemCount() - 1);
}

int CListCtrl::GetCountPerPage() const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return 0;
    const int height = SettleRows(view);
    // Integer division leaves out a row that is partly visible: 105 pixels of 20-pixel rows give
    // 5.
    return height > 0 ? view->viewport()->height() / height : 0;
}

BOOL CListCtrl::Scroll(CSize size) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    const int height = SettleRows(view);
    if (height > 0 && size.cy != 0) {
        // Rounds to the nearest row, halves away from zero. Division cuts towards zero, so the
        // half row added must carry the sign of cy: with rows 20 high, 29 gives 1, 30 gives 2 and
        // -30 gives -2.
        const int rows = (size.cy + (size.cy > 0 ? height / 2 : -height / 2)) / height;
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + rows);
    }
    // Unlike the vertical bar, this one counts pixels, so cx is added as it is. setValue holds
    // both bars within their range, so scrolling too far stops at the end.
    if (size.cx != 0) view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + size.cx);
    return TRUE;
}
