#pragma once
#include <functional>
#include <string>

#include "riplib/api/kelv3nt.h"

// Small text helpers of the configuration fill. Every result is a new string in
// kit memory (kit_free), or NULL when memory runs out.

char* opt_strdup(const char* text);  // NULL for NULL
// The part before the last '/' or '\', or "." when there is none.
char* opt_dirname(const char* path);
// The path unchanged when it is absolute ('/' or '\' first, or a drive colon
// second), else the current folder, '/' and the path. The buffer has at least
// 1024 bytes and is never shorter than the result.
char* opt_abspath(const char* path);

// Applies a comma-separated ps2ps option list to the record; unknown items are
// ignored and NULL changes nothing. The list itself is left as it is.
void opt_parse_ps2ps(const char* list, kelv_config* config);

// Calls item(word) for each comma-separated word of a list. The list is split in
// a copy: it belongs to the caller's option database. NULL calls nothing.
void opt_for_each_item(const char* list, const std::function<void(const std::string&)>& item);
