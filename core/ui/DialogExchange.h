#pragma once

#include "core/units/Quantity.h"
#include "platform/mfc/DataExchange.h"

// Dialog data exchange of the program's own value kinds.

// A number in the user's locale; a text that is no number is refused with the framework's
// prompt and leaves the value alone.
void DDX_Double(CDataExchange* dx, int id, double& value);
// A quantity shown in units (four digits, no unit name); a text the user has not changed is not
// parsed again, so no precision is lost.
void DDX_Quantity(CDataExchange* dx, int id, Ostrel::Quantity& value, const Ostrel::UnitPair& units);
// The item data of the selected entry (CB_ERR when none); loading selects the first entry with
// that data, or none.
void DDX_CBItemData(CDataExchange* dx, int id, int& value);

// A mixin without data for windows that exchange locale-formatted values: their data exchange
// finds the program's own forms first.
class LocalizedDDX {
  protected:
    static void DDX_Double(CDataExchange* dx, int id, double& value) { ::DDX_Double(dx, id, value); }
};
