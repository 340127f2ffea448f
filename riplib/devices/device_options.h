#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Device option strings, as the qbxdevice operator builds them: the device name,
// then items that each begin with ';', a key and, for most keys, a value that
// ends at the next ';'. Every output device parses its own keys with these.

// The items of the string, each beginning with its ';'; the device name before
// the first ';' is not an item.
std::vector<std::string_view> device_option_items(std::string_view options);

// The index of the first key of the table that the item begins with (keys are
// matched by prefix in table order, so ";colorsfill2" is ";colorsfill"), or -1.
// *value receives the rest of the item.
int device_option_key(std::string_view item, std::span<const std::string_view> keys, std::string_view* value);

// The key texts of a device's table of keys (each with its text in `key`), in
// table order, for device_option_key.
template <typename Key, size_t N>
std::vector<std::string_view> device_option_key_names(const Key (&keys)[N]) {
    std::vector<std::string_view> names;
    for (const Key& k : keys) names.emplace_back(k.key);
    return names;
}

// A PostScript number (integer, real with exponent, or radix form such as
// 16#FF) filling the whole value. false leaves *number unchanged.
bool device_option_number(std::string_view value, double* number);

// Whether a number truncated toward zero fits an int.
bool device_option_fits_int(double number);
// An integer option: the number truncated toward zero. false leaves *integer
// unchanged (no number, or one that does not fit).
bool device_option_integer(std::string_view value, int* integer);

// A length: a number, optionally followed by one unit letter: "i" inches (the
// default), "m" millimetres, "u" points, "p" pixels. The result is in inches, or
// the negated pixel count for "p". false leaves *length unchanged.
bool device_option_length(std::string_view value, double* length);

struct device_option_keyword {
    std::string_view name;
    int code;
};
// The code of the first keyword of the table that the value begins with; false
// (and *code unchanged) when none does.
bool device_option_keyword_code(std::string_view value, std::span<const device_option_keyword> table, int* code);

// ";compression=": "none" 300 ... "jpeg" 306, where "jpeg" is followed by one
// separator and the JPEG quality as a decimal integer. Unknown values change nothing.
void device_option_compression(std::string_view value, int* compression, int* jpeg_quality);

struct device_option_flag {
    std::string_view name;
    uint32_t set;
    uint32_t clear;  // flags the keyword takes away
};
// ";fmtoptions=": keywords run together, each consumed with one following
// separator character. false for a keyword not in the table (*flags unchanged),
// unless skip_unknown passes over such a word up to and with its separator (the
// first character that is neither a letter nor a digit).
bool device_option_flags(std::string_view value, std::span<const device_option_flag> table, uint32_t* flags,
                         bool skip_unknown = false);
