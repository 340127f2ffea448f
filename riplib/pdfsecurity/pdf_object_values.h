#pragma once
// Reading the entries of the /Encrypt dictionary with the type checks the
// handlers make: an absent entry is told apart from one of the wrong type.
#include <string>

class Dict;
class Object;

enum pdf_entry { PDF_ENTRY_ABSENT, PDF_ENTRY_OK, PDF_ENTRY_WRONG_TYPE };

pdf_entry pdf_entry_int(const Dict* dict, const char* key, long long* value);
pdf_entry pdf_entry_name(const Dict* dict, const char* key, std::string* value);
pdf_entry pdf_entry_bool(const Dict* dict, const char* key, bool* value);
// A literal or hexadecimal string's bytes.
bool pdf_string_bytes(const Object& object, std::string* bytes);
pdf_entry pdf_entry_string(const Dict* dict, const char* key, std::string* value);
