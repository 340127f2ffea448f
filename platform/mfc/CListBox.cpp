/*
 * Carries out the list box calls on a QListWidget, which holds the entries and the selection;
 * CListBox keeps no copy of either. Each method looks the widget up again and answers LB_ERR when
 * there is none.
 */
#include "platform/mfc/CListBox.h"

#include <QListWidget>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::C;
using tess_mfc::Made;
using tess_mfc::Q;

namespace tess_mfc {

Made MakeListBox(const char*, std::uint32_t style) {
    auto* list = new QListWidget;
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(style & LBS_SORT);
    return {std::make_unique<CListBox>(), list};
}

}  // namespace tess_mfc

int CListBox::AddString(const char* text) {
    auto* list = As<QListWidget>(this);
    if (!list) return LB_ERR;
    auto* item = new QListWidgetItem(Q(text));
    list->addItem(item);
    // The row is asked for after inserting, since a sorted list picks the place itself: adding "b"
    // to "a" and "c" returns 1, not 2.
    return list->row(item);
}

int CListBox::DeleteString(UINT index) {
    auto* list = As<QListWidget>(this);
    if (!list || static_cast<int>(index) >= list->count()) return LB_ERR;
    // As with the system's list boxes, the selection goes with its entry and moves to no other.
    const bool wasSelected = list->item(static_cast<int>(index))->isSelected();
    // takeItem gives up the widget's ownership of the entry, so it has to be deleted here.
    delete list->takeItem(static_cast<int>(index));
    if (wasSelected) list->clearSelection();
    return list->count();
}

int CListBox::GetCount() const {
    auto* list = As<QListWidget>(this);
    return list ? list->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* list = As<QListWidget>(this);
    // A current row need not be selected, for instance after DeleteString has cleared the
    // selection, so both are required.
    return list && list->currentRow() >= 0 && list->currentItem()->isSelected() ? list->currentRow() : LB_ERR;
}

int CListBox::SetCurSel(int index) {
    auto* list = As<QListWidget>(this);
    if (!list) return LB_ERR;
    // Clearing comes before the range check, so an index of -1 removes the selection although the
    // answer is LB_ERR.
    list->clearSelection();
    if (index < 0 || index >= list->count()) return LB_ERR;
    list->setCurrentRow(index);
    return index;
}

int CListBox::GetText(int index, CString& text) const {
    auto* list = As<QListWidget>(this);
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    text = C(list->item(index)->text());
    return text.GetLength();
}
