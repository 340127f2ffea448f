/*
 * Looks up dictionary entries and checks their types before handing out the values. Indirect
 * references are followed by the lookup, and a null object counts as absent. The output is written
 * only on success, so a caller can preset its default and treat only the wrong type as an error.
 */
#include "riplib/pdfsecurity/pdf_object_values.h"

#include <poppler/Object.h>

pdf_entry pdf_entry_int(const Dict* dict, const char* key, long long* value) {
    Object entry = dict->lookup(key);
    if (entry.isNull() || entry.isNone()) return PDF_ENTRY_ABSENT;
    // Takes both of Poppler's integer types; a real such as 16.0 is of the wrong type.
    if (!entry.isIntOrInt64()) return PDF_ENTRY_WRONG_TYPE;
    *value = entry.getIntOrInt64();
    return PDF_ENTRY_OK;
}

pdf_entry pdf_entry_name(const Dict* dict, const char* key, std::string* value) {
    Object entry = dict->lookup(key);
    if (entry.isNull() || entry.isNone()) return PDF_ENTRY_ABSENT;
    if (!entry.isName()) return PDF_ENTRY_WRONG_TYPE;
    *value = entry.getName();
    return PDF_ENTRY_OK;
}

pdf_entry pdf_entry_bool(const Dict* dict, const char* key, bool* value) {
    Object entry = dict->lookup(key);
    if (entry.isNull() || entry.isNone()) return PDF_ENTRY_ABSENT;
    if (!entry.isBool()) return PDF_ENTRY_WRONG_TYPE;
    *value = entry.getBool();
    return PDF_ENTRY_OK;
}

// Any other type leaves bytes untouched.
bool pdf_string_bytes(const Object& object, std::string* bytes) {
    if (object.isString()) *bytes = object.getString()->toStr();
    else if (object.isHexString()) *bytes = object.getHexString()->toStr();
    else return false;
    return true;
}

pdf_entry pdf_entry_string(const Dict* dict, const char* key, std::string* value) {
    Object entry = dict->lookup(key);
    if (entry.isNull() || entry.isNone()) return PDF_ENTRY_ABSENT;
    return pdf_string_bytes(entry, value) ? PDF_ENTRY_OK : PDF_ENTRY_WRONG_TYPE;
}
