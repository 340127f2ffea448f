/*
 * Keeps error entries in a fixed array where m_top is the index of the newest, or -1 when the
 * stack is empty, so every output walks from 0 up to m_top, oldest first.
 */
#include "core/base/ErrStack.h"

#include "platform/win32/win32_messagebox.h"

#include <cstdarg>
#include <sstream>

int ErrStack::Push(int code, const char* text) {
    // Index 11 is the twelfth and last entry. Later messages are refused, so the innermost ones,
    // pushed first, stay.
    if (m_top >= kCapacity - 1) return -1;
    m_entries[++m_top].Set(code, text);
    return 0;
}

int ErrStack::PushF(int code, const char* format, ...) {
    // Checked before va_start, so this return owes no va_end.
    if (m_top >= kCapacity - 1) return -1;
    va_list args;
    va_start(args, format);
    m_entries[++m_top].SetV(code, format, args);
    va_end(args);
    return 0;
}

std::string ErrStack::Format(const char* suffix) const {
    std::string text;
    for (int i = 0; i <= m_top; ++i) m_entries[i].Format(text, suffix);
    return text;
}

void ErrStack::Format(char* buffer, std::size_t size, const char* suffix) const {
    if (!buffer || size == 0) return;
    // An empty stack thus leaves an empty string, not the buffer's old content.
    buffer[0] = '\0';
    for (int i = 0; i <= m_top; ++i) m_entries[i].Format(buffer, size, suffix);
}

void ErrStack::SetStream(std::ostream* stream) {
    m_stream = stream;
    m_reported = false;
}

void ErrStack::Print(std::ostream& stream) const {
    for (int i = 0; i <= m_top; ++i) m_entries[i].Print(stream);
}

void ErrStack::PrintText(std::ostream& stream) const {
    for (int i = 0; i <= m_top; ++i) m_entries[i].PrintText(stream);
}

void ErrStack::Report(std::ostream* stream) {
    if (!stream) stream = m_stream;
    if (stream) Print(*stream);
    // Clear does not touch this flag; SetStream resets it.
    m_reported = true;
    Clear();
}

void ErrStack::Show(HWND owner, const char* caption, unsigned style) const {
    std::ostringstream text;
    Print(text);
    MessageBoxA(owner, text.str().c_str(), caption, style);
}
