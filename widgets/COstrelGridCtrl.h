#pragma once
#include <vector>

#include "platform/mfc/grid/GridCtrl.h"
#include "widgets/COstrelGridCell.h"

// The grid of the settings dialogs: the kit's grid whose cells, rows and columns carry editing
// attributes that choose each cell's in-place editor (a plain edit or one of three lists).
class COstrelGridCtrl : public CGridCtrl {
  public:
    using Attributes = COstrelGridCell::Attributes;

    // Each stores a copy; false for a place outside the grid.
    bool SetCellAttributes(int row, int column, const Attributes& attributes);
    bool SetRowAttributes(int row, const Attributes& attributes);
    bool SetColumnAttributes(int column, const Attributes& attributes);

    // What an edit of the cell uses: the cell's own attributes, each field the cell leaves open
    // taken from the row, then from the column.
    Attributes ResolveAttributes(int row, int column) const;

    // Cells below the first row start with the format of the cell above.
    CGridCellBase* CreateCell(int row, int column) override;
    void CreateInPlaceEditor(const RECT& rect, DWORD style, UINT id, int row, int column, const char* text,
                             UINT firstChar) override;

  private:
    static bool Store(std::vector<Attributes>& entries, int index, int count, const Attributes& attributes);
    std::vector<Attributes> m_rowAttributes, m_columnAttributes;
};
