#include "printers/connections/PrinterStatusItems.h"

#include "printers/connections/CassetteTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void SetCassette(PrinterStatus::Slot& slot, const std::string& value) {
    slot.cassetteId = static_cast<int>(std::atol(value.c_str()));
    if (const char* name = FindCassetteName(slot.cassetteId)) slot.colorName = name;
}

// The low 12 bits are the metres of ribbon left; the printer uses the others for itself.
void SetRibbon(PrinterStatus::Slot& slot, const std::string& value) {
    slot.ribbonLeft =
        Ostrel::Quantity(static_cast<int>(std::atol(value.c_str()) & 0xFFF), Ostrel::Unit_Meter, Ostrel::Unit_None);
}

void SetState(PrinterStatus::Slot& slot, const std::string& value) {
    slot.state = static_cast<int>(std::atol(value.c_str()));
}

struct SlotItem {
    const char* name;  // the key, and for ribbon slots the prefix before the slot number
    void (*apply)(PrinterStatus::Slot&, const std::string&);
};
constexpr SlotItem kSlotItems[] = {{"STATUS", SetState}, {"COLOR", SetCassette}, {"LENGTH", SetRibbon}};

}  // namespace

void ApplyStatusItem(PrinterStatus& status, const std::string& key, const std::string& value) {
    if (key == "MODEL") {
        status.model = value;
        return;
    }
    if (key == "MEDIA_SIZE") {
        status.mediaSize = Ostrel::Quantity(value, Ostrel::Unit_Millimeter, Ostrel::Unit_None);
        return;
    }
    for (const SlotItem& item : kSlotItems) {
        if (key == std::string("HH_") + item.name) {
            item.apply(status.head, value);
            return;
        }
        const std::string prefix = std::string("RS_") + item.name;
        if (key.compare(0, prefix.size(), prefix) == 0) {
            int slot = 0;
            std::sscanf(key.c_str() + prefix.size(), "%d", &slot);
            // A slot the printer family does not have is ignored rather than written past the
            // eight it has.
            if (slot >= 0 && slot < PrinterStatus::kSlotCount) item.apply(status.slots[slot], value);
            return;
        }
    }
    status.otherItems[key] = value;
}
