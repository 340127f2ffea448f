#pragma once
#include <initializer_list>
#include <string>

#include "core/base/MessageInserts.h"

// Texts of the program's string table by id.

// The text, or the fallback ("" for null) when the table has no such string.
std::string LoadStringText(unsigned id, const char* fallback = nullptr);
// True when the table has the string.
bool HasStringText(unsigned id);
// The text (or the fallback) with its inserts filled (FormatInserts).
std::string FormatStringText(unsigned id, const char* fallback, std::initializer_list<MessageInsert> inserts);
