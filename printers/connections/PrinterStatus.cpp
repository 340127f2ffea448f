/*
 * Assigns status records field by field and finds a cassette among their slots.
 */
#include "printers/connections/PrinterStatus.h"

PrinterStatus& PrinterStatus::operator=(const PrinterStatus& other) {
    if (this == &other) return *this;
    // A field added to the class must be added here too, or assignment leaves its old value while
    // the copy constructor copies it.
    code = other.code;
    queryTime = other.queryTime;
    model = other.model;
    mediaSize = other.mediaSize;
    auto copySlot = [](Slot& to, const Slot& from) {
        to.state = from.state;
        to.cassetteId = from.cassetteId;
        to.colorName = from.colorName;
        to.ribbonLeft = from.ribbonLeft;
    };
    copySlot(head, other.head);
    for (int i = 0; i < kSlotCount; ++i) copySlot(slots[i], other.slots[i]);
    otherItems = other.otherItems;
    channels = other.channels;
    queryChannel = other.queryChannel;
    messages = other.messages;
    return *this;
}

// A slot that is not known (state 2) counts as not empty, so on a fresh record id 0 finds the
// head.
const PrinterStatus::Slot* PrinterStatus::FindCassette(int cassetteId) const {
    if (head.state != 0 && head.cassetteId == cassetteId) return &head;
    for (const Slot& slot : slots)
        if (slot.state != 0 && slot.cassetteId == cassetteId) return &slot;
    return nullptr;
}
