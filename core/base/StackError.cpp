/*
 * Keeps one error message in a fixed buffer and renders it to strings, caller buffers or streams.
 * Both setters cut overlong text on a character boundary, and the buffer form of Format builds on
 * the string form.
 */
#include "core/base/StackError.h"

#include "core/base/Utf8Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void StackError::Set(int code, const char* text) {
    m_code = code;
    if (!text) text = "";
    Utf8CopyCut(m_text, sizeof m_text, text, std::strlen(text));
}

void StackError::SetV(int code, const char* format, va_list args) {
    m_code = code;
    const int length = std::vsnprintf(m_text, sizeof m_text, format ? format : "", args);
    if (length < 0) {
        // After a failed format the buffer's content cannot be relied on, so the text becomes
        // empty.
        m_text[0] = '\0';
    } else if (static_cast<std::size_t>(length) > kTextCapacity) {
        // vsnprintf cut at a byte; do not leave half a character at the end.
        m_text[Utf8CutLength(m_text, kTextCapacity)] = '\0';
    }
}

void StackError::Format(std::string& out, const char* suffix) const {
    if (HasShownCode()) {
        out += std::to_string(m_code);
        out += ' ';
    }
    out += m_text;
    if (suffix) out += suffix;
}

void StackError::Format(char* buffer, std::size_t size, const char* suffix) const {
    if (!buffer || size == 0) return;
    // Looking at size - 1 bytes at most keeps one for the NUL. With size 16 and 10 bytes held, 6
    // remain: 5 of text and the NUL.
    const std::size_t used = strnlen(buffer, size - 1);
    std::string text;
    Format(text, suffix);
    Utf8CopyCut(buffer + used, size - used, text.data(), text.size());
}

void StackError::Print(std::ostream& stream) const {
    if (HasShownCode()) stream << m_code << ' ';
    stream << m_text << std::endl;
}

void StackError::PrintText(std::ostream& stream) const { stream << m_text << std::endl; }
