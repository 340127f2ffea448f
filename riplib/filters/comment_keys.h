#pragma once
#include <cstring>

// The comments the library's start-up files send (message 0x20006) are a key,
// a colon, one separator and a value: "PlateColor: Warm Red".

// Keys are compared over the key's own length, so a leading part of a keyword
// (the empty key included) matches it; the start-up files rely on nothing more.
inline bool comment_key_matches(const char* key, size_t length, const char* keyword) {
    return length <= std::strlen(keyword) && std::memcmp(key, keyword, length) == 0;
}

// The value of a plate-colour comment, whose key is "PlateColor" or a leading
// part of it at least `min_key` characters long: true with the value (from two
// characters after the colon to the end; empty when the comment ends sooner).
inline bool plate_color_value(const char* text, size_t length, size_t min_key, const char** value,
                              size_t* value_length) {
    const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
    if (colon == nullptr) return false;
    const size_t key_length = size_t(colon - text);
    if (key_length < min_key || !comment_key_matches(text, key_length, "PlateColor")) return false;
    const size_t at = key_length + 2;
    *value = text + (at < length ? at : length);
    *value_length = at < length ? length - at : 0;
    return true;
}
