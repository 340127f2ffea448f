#pragma once
#include "core/units/Quantity.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

// What a status query learnt about a printer. Every connection caches one; callers get copies.
class PrinterStatus {
  public:
    enum Code { kUnknown = 0, kInvalidPrinter = 1, kNotImplemented = 2, kOffline = 3, kOnline = 4 };
    // Channel numbers of a connection.
    enum Channel { kChannelRead = 0, kChannelQuery = 1, kChannelStatus = 2, kChannelWrite = 3 };
    static constexpr int kSlotCount = 8;

    struct Slot {
        // 0 empty; bit 1 not known; bits 2 to 7 faults; none of bits 1 to 15: a present cassette.
        int state = 2;
        int cassetteId = 0;
        std::string colorName;
        Ostrel::Quantity ribbonLeft;  // metres
    };

    explicit PrinterStatus(int code = kUnknown) : code(code) {}
    // Copies every field; watchers of the quantities hear only of real changes.
    PrinterStatus(const PrinterStatus&) = default;
    PrinterStatus& operator=(const PrinterStatus& other);

    // The head, else the first slot, that is not empty and holds the cassette; null when none.
    const Slot* FindCassette(int cassetteId) const;

    int code;
    int64_t queryTime = 0;  // seconds since 1970; 0 never
    std::string model;
    Ostrel::Quantity mediaSize;
    Slot head;
    Slot slots[kSlotCount];
    std::map<std::string, std::string> otherItems;
    std::set<int> channels;
    int queryChannel = -1;
    std::list<std::string> messages;
};
