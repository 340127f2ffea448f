// The tree view's rows as the owner of a view that paints over it sees them.
#include <QHeaderView>
#include <QPalette>
#include <QTreeWidget>

#include "platform/mfc/Controls.h"

namespace {
QTreeWidgetItem* Item(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM Handle(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }
QTreeWidget* View(const CWnd* wnd) { return qobject_cast<QTreeWidget*>(wnd->GetWidget()); }
}  // namespace

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    if (!item) return 0;
    return (Item(item)->isExpanded() ? TVIS_EXPANDED : 0u) & mask;
}

COLORREF CTreeCtrl::SetBkColor(COLORREF colour) {
    QTreeWidget* view = View(this);
    if (!view) return static_cast<COLORREF>(-1);
    QPalette palette = view->palette();
    QColor old = palette.color(QPalette::Base);
    COLORREF previous =
        view->property("tess_bk").isValid() ? RGB(old.red(), old.green(), old.blue()) : static_cast<COLORREF>(-1);
    if (previous == colour) return previous;  // a paint handler sets it each time: no new paint
    palette.setColor(QPalette::Base, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    view->setPalette(palette);
    view->setProperty("tess_bk", true);
    return previous;
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    QTreeWidget* view = View(this);
    return view ? Handle(view->itemAt(0, 0) ? view->itemAt(0, 0) : view->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const {
    QTreeWidget* view = View(this);
    return view && item ? Handle(view->itemBelow(Item(item))) : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    QTreeWidget* view = View(this);
    if (!view || !item || !rect) return FALSE;
    QRect r = view->visualItemRect(Item(item));
    if (r.isEmpty()) return FALSE;
    // The view's rows lie in its viewport, below a header when it shows one.
    r.translate(view->viewport()->pos());
    if (!textOnly) r.setLeft(view->viewport()->pos().x());
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}
