#pragma once
#include "printers/connections/PrinterStatus.h"

#include <string>

// Enters one "key: ... = value" item of a status answer into the record: the fields the printer
// family reports by name, every other key into the other items.
void ApplyStatusItem(PrinterStatus& status, const std::string& key, const std::string& value);
