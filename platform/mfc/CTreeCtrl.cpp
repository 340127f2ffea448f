/*
 * Presents a QTreeWidget as a tree control, with item handles that are the QTreeWidgetItem
 * pointers themselves. There is no table of handles, so a handle is good only while its item
 * exists, and methods that take one test it for null and nothing more. Items hang in the widget's
 * own tree, top-level ones under the view and others under their parent, which is why inserting
 * and stepping to a sibling each have two branches.
 */
#include "platform/mfc/CTreeCtrl.h"

#include <QHeaderView>
#include <QPalette>
#include <QTreeWidget>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::C;
using tess_mfc::kDataRole;
using tess_mfc::Made;
using tess_mfc::Q;

namespace {

// An item handle is the item itself.
QTreeWidgetItem* Item(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
// A null item becomes a null handle, so Qt's "no such item" passes straight through as the answer.
HTREEITEM Handle(QTreeWidgetItem* item) { return reinterpret_cast<HTREEITEM>(item); }

}  // namespace

namespace tess_mfc {

Made MakeTreeView(const char*, std::uint32_t style) {
    auto* view = new QTreeWidget;
    view->setHeaderHidden(true);
    view->setColumnCount(1);
    // Without TVS_LINESATROOT the top-level items get no expand arrows.
    view->setRootIsDecorated(style & TVS_LINESATROOT);
    return {std::make_unique<CTreeCtrl>(), view};
}

}  // namespace tess_mfc

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return nullptr;
    auto* item = new QTreeWidgetItem(QStringList{Q(text)});
    // A null parent means the same as TVI_ROOT: the item goes to the top level.
    QTreeWidgetItem* under = parent == TVI_ROOT || !parent ? nullptr : Item(parent);
    if (under) {
        // The new item goes just behind after: behind index 2 it lands at 3. When after is not a
        // child here, indexOfChild gives -1, so the position is 0 and the item goes first.
        int at = after == TVI_LAST || !after ? under->childCount() : under->indexOfChild(Item(after)) + 1;
        under->insertChild(at, item);
    } else {
        int at = after == TVI_LAST || !after ? view->topLevelItemCount() : view->indexOfTopLevelItem(Item(after)) + 1;
        view->insertTopLevelItem(at, item);
    }
    return Handle(item);
}

BOOL CTreeCtrl::DeleteAllItems() {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    // Deletes the items themselves, so handles kept from before must not be used again.
    view->clear();
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const { return item ? C(Item(item)->text(0)) : CString(); }

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    if (!item) return FALSE;
    // The value is stored in the item under kDataRole, apart from the text; an item that was never
    // given one reads back as 0.
    Item(item)->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    return item ? Item(item)->data(0, kDataRole).value<quintptr>() : 0;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    auto* view = As<QTreeWidget>(this);
    if (!view) return nullptr;
    auto selected = view->selectedItems();
    return selected.isEmpty() ? nullptr : Handle(selected.front());
}

// The old selection goes first, so a null item simply leaves nothing selected, and that still
// counts as success.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    auto* view = As<QTreeWidget>(this);
    if (!view) return FALSE;
    view->clearSelection();
    if (item) {
        view->setCurrentItem(Item(item));
        Item(item)->setSelected(true);
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    auto* view = As<QTreeWidget>(this);
    return view && view->topLevelItemCount() ? Handle(view->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    // Null stands for the invisible root, so a walk over the tree can start with a null handle.
    if (!item) return GetRootItem();
    return Item(item)->childCount() ? Handle(Item(item)->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    auto* view = As<QTreeWidget>(this);
    if (!view || !item) return nullptr;
    QTreeWidgetItem* it = Item(item);
    // parent() is null for a top-level item, whose siblings are found through the view instead.
    // The last sibling gives null in both branches.
    if (QTreeWidgetItem* parent = it->parent()) {
        int next = parent->indexOfChild(it) + 1;
        return next < parent->childCount() ? Handle(parent->child(next)) : nullptr;
    }
    int next = view->indexOfTopLevelItem(it) + 1;
    return next < view->topLevelItemCount() ? Handle(view->topLevelItem(next)) : nullptr;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!item) return FALSE;
    // A code without the TVE_EXPAND bit collapses the item.
    Item(item)->setExpanded(code & TVE_EXPAND);
    return TRUE;
}

// The rows as the owner of a view that paints over it sees them.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    if (!item) return 0;
    // Expansion is the one state reported; other bits asked for in mask come back as 0.
    return (Item(item)->isExpanded() ? TVIS_EXPANDED : 0u) & mask;
}

// Returns the colour set before, or -1 when none was. The "tess_bk" property records that a colour
// has been set, since the palette holds a base colour from the start and cannot tell.
COLORREF CTreeCtrl::SetBkColor(COLORREF colour) {
    QTreeWidget* view = As<QTreeWidget>(this);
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
    QTreeWidget* view = As<QTreeWidget>(this);
    // The item at the top left of the viewport; if there is none at that point, the first
    // top-level item, or null for an empty tree.
    return view ? Handle(view->itemAt(0, 0) ? view->itemAt(0, 0) : view->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const {
    QTreeWidget* view = As<QTreeWidget>(this);
    // itemBelow follows the rows as shown, so children of a collapsed item are skipped, and the
    // last row gives null.
    return view && item ? Handle(view->itemBelow(Item(item))) : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    QTreeWidget* view = As<QTreeWidget>(this);
    if (!view || !item || !rect) return FALSE;
    QRect r = view->visualItemRect(Item(item));
    // An item without a row on show, such as a child of a collapsed parent, has an empty rectangle
    // and counts as a failure.
    if (r.isEmpty()) return FALSE;
    // The view's rows lie in its viewport, below a header when it shows one.
    r.translate(view->viewport()->pos());
    // The whole row was asked for: the left edge moves out to the viewport's, over the
    // indentation, while the right edge stays.
    if (!textOnly) r.setLeft(view->viewport()->pos().x());
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}
