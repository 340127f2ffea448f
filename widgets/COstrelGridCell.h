#pragma once
#include <memory>
#include <vector>

#include "platform/mfc/grid/GridCell.h"

// A cell of the option grid: the kit's cell with editing attributes of its own, which override
// those of its row and column.
class COstrelGridCell : public CGridCell {
  public:
    // How a cell, row or column is edited. Empty choices and limits of 0 and 0 leave the choice
    // to the row, then the column; so does kind 1.
    struct Attributes {
        enum Kind { kInherit = 1, kSimpleCombo = 3, kDropDownList = 4, kDropDownCombo = 5 };
        int kind = kInherit;  // any other value: a plain edit
        std::vector<CString> choices;
        CString text;
        bool limits = false;
        int minimum = 0;
        int maximum = 0;
    };

    const Attributes* GetAttributes() const { return m_attributes.get(); }
    void SetAttributes(const Attributes& attributes) { m_attributes = std::make_unique<Attributes>(attributes); }

  private:
    std::unique_ptr<Attributes> m_attributes;
};
