#pragma once
#include "printers/connections/PrinterStatus.h"

#include <string>

// The status of a printer named in the settings, checked first: a USB printer is a port number
// from 0 to the last port, and only USB and network printers can be asked at all.
int GetPrinterStatusChecked(PrinterStatus& status, const std::string& printerName, const std::string& type,
                            bool cachedOnly);
