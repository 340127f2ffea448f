/*
 * Formats into a stack buffer and shows the result; a null format or a formatting error still
 * shows the box, with an empty text.
 */
#include "core/base/MessageBoxF.h"

#include <cstdarg>
#include <cstdio>

#include "core/base/Utf8Text.h"
#include "platform/win32/win32_messagebox.h"

int MessageBoxF(HWND owner, unsigned style, const char* caption, const char* format, ...) {
    constexpr std::size_t kCapacity = 5003;
    char text[kCapacity + 1];
    va_list args;
    va_start(args, format);
    const int length = format != nullptr ? std::vsnprintf(text, sizeof text, format, args) : 0;
    va_end(args);
    // For a cut text length is the full, uncut size, so the next step measures the buffer instead.
    if (length <= 0) text[0] = '\0';
    // A cut text must not end in half a character.
    text[Utf8CutLength(text, std::char_traits<char>::length(text))] = '\0';
    return MessageBoxA(owner, text, caption, style);
}
