/*
 * Copies a text byte by byte and swaps control characters for visible escapes, so the byte 0x1b
 * becomes the four characters \x1b.
 */
#include "core/base/LineText.h"

#include <cstdio>

std::string LineText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (const unsigned char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                out += escape;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}
