/*
 * Chooses the in-place editor of each grid cell from attributes kept at three levels. Cell
 * attributes live in the cell itself, row and column attributes in two vectors indexed by row and
 * column number. When an edit starts, CreateInPlaceEditor has ResolveAttributes merge the three
 * and creates a plain edit or a list accordingly.
 */
#include "widgets/COstrelGridCtrl.h"

namespace {

using Attributes = COstrelGridCell::Attributes;

// The vectors reach only as far as the highest index stored so far, so a row or column beyond that
// has no entry and yields null.
const Attributes* Entry(const std::vector<Attributes>& entries, int index) {
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? &entries[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

bool COstrelGridCtrl::Store(std::vector<Attributes>& entries, int index, int count, const Attributes& attributes) {
    if (index < 0 || index >= count) return false;
    // Grows only up to the index being stored. Storing row 5 first creates entries 0 to 4 with
    // default attributes, which inherit everything and so change nothing.
    if (entries.size() <= static_cast<size_t>(index)) entries.resize(static_cast<size_t>(index) + 1);
    entries[static_cast<size_t>(index)] = attributes;
    return true;
}

bool COstrelGridCtrl::SetCellAttributes(int row, int column, const Attributes& attributes) {
    // Fails for a place without a cell as well as for a cell of another class, which has nowhere
    // to keep attributes.
    auto* cell = dynamic_cast<COstrelGridCell*>(GetCell(row, column));
    if (!cell) return false;
    cell->SetAttributes(attributes);
    return true;
}

bool COstrelGridCtrl::SetRowAttributes(int row, const Attributes& attributes) {
    return Store(m_rowAttributes, row, GetRowCount(), attributes);
}

bool COstrelGridCtrl::SetColumnAttributes(int column, const Attributes& attributes) {
    return Store(m_columnAttributes, column, GetColumnCount(), attributes);
}

Attributes COstrelGridCtrl::ResolveAttributes(int row, int column) const {
    Attributes resolved;
    if (auto* cell = dynamic_cast<const COstrelGridCell*>(GetCell(row, column)); cell && cell->GetAttributes())
        resolved = *cell->GetAttributes();
    // The row comes before the column, so it wins field by field. A cell of kind 1 without
    // choices, in a row of kind 4 without choices and a column of kind 5 with choices, gets kind 4
    // and the column's choices.
    for (const Attributes* outer : {Entry(m_rowAttributes, row), Entry(m_columnAttributes, column)}) {
        if (!outer) continue;
        if (resolved.kind == Attributes::kInherit) resolved.kind = outer->kind;
        if (resolved.choices.empty()) resolved.choices = outer->choices;
        // The limits are taken as a pair: 0 to 10 counts as set and keeps its 0.
        if (resolved.minimum == 0 && resolved.maximum == 0) {
            resolved.minimum = outer->minimum;
            resolved.maximum = outer->maximum;
        }
    }
    return resolved;
}

CGridCellBase* COstrelGridCtrl::CreateCell(int row, int column) {
    auto* cell = new COstrelGridCell;
    if (row > 0 && column < GetColumnCount())
        if (CGridCellBase* above = GetCell(row - 1, column)) cell->SetFormat(above->GetFormat());
    return cell;
}

void COstrelGridCtrl::CreateInPlaceEditor(const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                                          UINT firstChar) {
    const Attributes resolved = ResolveAttributes(row, column);
    DWORD comboStyle = 0;
    switch (resolved.kind) {
    case Attributes::kSimpleCombo: comboStyle = CBS_SIMPLE; break;
    case Attributes::kDropDownList: comboStyle = CBS_DROPDOWNLIST; break;
    case Attributes::kDropDownCombo: comboStyle = CBS_DROPDOWN; break;
    // A kind still at kInherit after all three levels ends here too, as a plain edit.
    default: new CInPlaceEdit(this, rect, style, id, row, column, text, firstChar); return;
    }
    new CInPlaceList(this, rect, style, comboStyle, id, row, column, resolved.choices, text, firstChar);
}
