#pragma once
#include "core/base/MessageInserts.h"

#include <string>

// The queue's message texts of the string table, with their own texts when the table lacks
// them.
std::string QueueText(unsigned id, std::initializer_list<MessageInsert> inserts = {});
// The inserts of the system-error texts: the number, "," when there is a text, the text.
std::string SystemErrorText(unsigned id, int error, const std::string& path, const std::string& target = {});
