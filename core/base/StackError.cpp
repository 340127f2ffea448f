#include "core/base/StackError.h"

#include "core/base/Utf8Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void StackError::Set(int code, const char* text)
{
    m_nCode = code;
    if (!text) text = "";
    Utf8CopyCut(m_szText, sizeof m_szText, text, std::strlen(text));
}

void StackError::SetV(int code, const char* format, va_list args)
{
    m_nCode = code;
    const int length = std::vsnprintf(m_szText, sizeof m_szText, format ? format : "", args);
    if (length < 0) {
        m_szText[0] = '\0';
    } else if (static_cast<std::size_t>(length) > kTextCapacity) {
        // vsnprintf cut at a byte; do not leave half a character at the end.
        m_szText[Utf8CutLength(m_szText, kTextCapacity)] = '\0';
    }
}

void StackError::Format(std::string& out, const char* suffix) const
{
    if (HasShownCode()) {
        out += std::to_string(m_nCode);
        out += ' ';
    }
    out += m_szText;
    if (suffix) out += suffix;
}

void StackError::Format(char* buffer, std::size_t size, const char* suffix) const
{
    if (!buffer || size == 0) return;
    const std::size_t used = strnlen(buffer, size - 1);
    std::string text;
    Format(text, suffix);
    Utf8CopyCut(buffer + used, size - used, text.data(), text.size());
}

void StackError::Print(std::ostream& stream) const
{
    if (HasShownCode()) stream << m_nCode << ' ';
    stream << m_szText << std::endl;
}

void StackError::PrintText(std::ostream& stream) const
{
    stream << m_szText << std::endl;
}
