#pragma once
#include "core/base/MessageInserts.h"

#include <string>

// A queue message of the program's string table (res/strings.rc) with its inserts filled.
std::string QueueText(unsigned id, std::initializer_list<MessageInsert> inserts = {});
// The inserts of the system-error texts: the number, "," when there is a text, the text.
std::string SystemErrorText(unsigned id, int error, const std::string& path, const std::string& target = {});
