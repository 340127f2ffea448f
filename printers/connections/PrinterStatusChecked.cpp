/*
 * Turns away types and port names that cannot be queried before a status query is made, leaving
 * status untouched.
 */
#include "printers/connections/PrinterStatusChecked.h"

#include "printers/connections/VeltoPrinter.h"
#include "printers/connections/VeltoUSBPrinter.h"

#include <cstdlib>

int GetPrinterStatusChecked(PrinterStatus& status, const std::string& printerName, const std::string& type,
                            bool cachedOnly) {
    if (type == "usb") {
        char* end = nullptr;
        const long port = std::strtol(printerName.c_str(), &end, 10);
        // The whole name must be a number: "2x" fails at the x, and with four ports 3 is the last
        // one accepted.
        if (printerName.empty() || *end != '\0' || port < 0 || port >= GetUSBPortCount())
            return PrinterStatus::kInvalidPrinter;
    } else if (type != "ethernet") {
        return PrinterStatus::kNotImplemented;
    }
    return GetPrinterStatus(status, cachedOnly, type, printerName, nullptr);
}
