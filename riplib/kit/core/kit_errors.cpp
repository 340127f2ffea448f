/*
 * Turns an error code into its name, using a table generated from KIT_ERROR_NAMES.
 */
#include "riplib/kit/api/kit_errors.h"

namespace {
const char* const kErrorNames[] = {
#define KIT_ERROR_TEXT(name) #name,
    KIT_ERROR_NAMES(KIT_ERROR_TEXT)
#undef KIT_ERROR_TEXT
};
}  // namespace

const char* kit_error_name(int code) {
    // Codes start at 10 in steps of 8: 26 gives place 2, 27 gives NULL.
    if (code < 10 || (code - 10) % 8 != 0) return nullptr;
    int place = (code - 10) / 8;
    return place < kit_error_count ? kErrorNames[place] : nullptr;
}
