/*
 * Implements the combo box on a QComboBox, keeping the Win32 conventions for indexes, error values
 * and selection. Methods fetch the widget through As and, when there is none, answer CB_ERR, give
 * empty text or do nothing. Inserts go through InsertComboItem, which undoes Qt's selection of the
 * first entry. The two text searches share a wrapping loop that begins after a given entry.
 */
#include "platform/mfc/CComboBox.h"

#include <QComboBox>

#include "platform/mfc/ControlMakers.h"
#include "platform/mfc/ControlWidgets.h"
#include "platform/mfc/WindowStyles.h"

using tess_mfc::As;
using tess_mfc::C;
using tess_mfc::kDataRole;
using tess_mfc::Made;
using tess_mfc::Q;

namespace {

// A combo box's first item leaves it without a selection, as on Windows (Qt selects it) and
// with the text of its edit as it was.
void InsertComboItem(QComboBox* combo, int at, const QString& text) {
    // Both values are read before the insert, since insertItem changes the count and may change
    // the current text.
    const bool first = combo->count() == 0;
    const QString typed = combo->currentText();
    combo->insertItem(at, text);
    if (!first) return;
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(typed);
}

}  // namespace

namespace tess_mfc {

Made MakeComboBox(const char*, std::uint32_t style) {
    auto* combo = new QComboBox;
    combo->setEditable((style & CBS_TYPEMASK) != CBS_DROPDOWNLIST);
    // Without NoInsert, Qt would add the typed text to the list when Enter is pressed.
    if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
    return {std::make_unique<CComboBox>(), combo};
}

}  // namespace tess_mfc

int CComboBox::AddString(const char* text) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    InsertComboItem(combo, combo->count(), Q(text));
    return combo->count() - 1;
}

int CComboBox::InsertString(int index, const char* text) {
    auto* combo = As<QComboBox>(this);
    if (!combo || index > combo->count()) return CB_ERR;
    // A negative index appends: with 3 entries, -1 inserts at 3 and returns 3. An index equal to
    // the count also appends.
    int at = index < 0 ? combo->count() : index;
    InsertComboItem(combo, at, Q(text));
    return at;
}

int CComboBox::DeleteString(UINT index) {
    auto* combo = As<QComboBox>(this);
    if (!combo || static_cast<int>(index) >= combo->count()) return CB_ERR;
    combo->removeItem(static_cast<int>(index));
    return combo->count();
}

void CComboBox::ResetContent() {
    if (auto* combo = As<QComboBox>(this)) combo->clear();
}

int CComboBox::GetCount() const {
    auto* combo = As<QComboBox>(this);
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* combo = As<QComboBox>(this);
    return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    if (index < 0 || index >= combo->count()) {
        // An index out of range clears the selection, so SetCurSel(-1) does its work and still
        // returns CB_ERR.
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const {
    auto* combo = As<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
    text = C(combo->itemText(index));
    return text.GetLength();
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    auto* combo = As<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
    combo->setItemData(index, QVariant::fromValue<quintptr>(data), kDataRole);
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    auto* combo = As<QComboBox>(this);
    // The cast gives a value with all bits set, which stored data of -1 would also give.
    if (!combo || index < 0 || index >= combo->count()) return static_cast<DWORD_PTR>(CB_ERR);
    return combo->itemData(index, kDataRole).value<quintptr>();
}

int CComboBox::FindStringExact(int startAfter, const char* text) const {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    int n = combo->count();
    for (int k = 1; k <= n; ++k) {
        // With 4 entries and startAfter 2 the order is 3, 0, 1, 2; with -1 it starts at 0. An
        // empty list skips the loop, so n is not 0 in the division.
        int i = (startAfter + k + n) % n;  // searches the whole list, wrapping, as the system does
        if (combo->itemText(i).compare(Q(text), Qt::CaseInsensitive) == 0) return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int startAfter, const char* text) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return CB_ERR;
    int n = combo->count();
    for (int k = 1; k <= n; ++k) {
        int i = (startAfter + k + n) % n;
        // A prefix is enough here, where FindStringExact compares the whole text.
        if (combo->itemText(i).startsWith(Q(text), Qt::CaseInsensitive)) return SetCurSel(i);
    }
    return CB_ERR;
}

void CComboBox::SetWidgetText(const char* text) {
    auto* combo = As<QComboBox>(this);
    if (!combo) return;
    // For a list without an edit, findText gives -1 when the text is not an entry, which clears
    // the selection.
    if (combo->isEditable()) combo->setEditText(Q(text));
    else combo->setCurrentIndex(combo->findText(Q(text)));
}

CString CComboBox::GetWidgetText() const {
    auto* combo = As<QComboBox>(this);
    return combo ? C(combo->currentText()) : CString();
}
