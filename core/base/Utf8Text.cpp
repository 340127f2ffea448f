#include "core/base/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Number of bytes a sequence with this lead byte takes; 0 for a byte that cannot lead.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Length of the well-formed sequence at p (which is not at the NUL), or 0 when it is not
// one: a stray continuation byte, an overlong form, a surrogate or a value past U+10FFFF.
std::size_t ValidSequenceLength(const unsigned char* p) {
    const std::size_t need = SequenceLength(*p);
    if (need == 0) return 0;
    for (std::size_t i = 1; i < need; ++i)
        if (!IsContinuation(p[i])) return 0;
    if (*p == 0xE0 && p[1] < 0xA0) return 0;
    if (*p == 0xED && p[1] > 0x9F) return 0;
    if (*p == 0xF0 && p[1] < 0x90) return 0;
    if (*p == 0xF4 && p[1] > 0x8F) return 0;
    return need;
}

}  // namespace

std::size_t Utf8CutLength(const char* text, std::size_t n) {
    // Walk back over at most three continuation bytes to the lead of the last sequence;
    // if that sequence needs more bytes than are left, the cut goes before its lead.
    std::size_t lead = n;
    for (std::size_t back = 0; back < 3 && lead > 0; ++back) {
        if (!IsContinuation(static_cast<unsigned char>(text[lead - 1]))) break;
        --lead;
    }
    if (lead == 0) return n;
    --lead;
    const std::size_t need = SequenceLength(static_cast<unsigned char>(text[lead]));
    if (need > 1 && lead + need > n) return lead;
    return n;
}

std::size_t Utf8CopyCut(char* buffer, std::size_t size, const char* text, std::size_t length) {
    std::size_t n = length;
    if (n > size - 1) n = Utf8CutLength(text, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

bool IsValidUtf8(const char* text) {
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        const std::size_t length = ValidSequenceLength(p);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

std::string Utf8Printable(const char* text, char replacement) {
    std::string printable;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        const std::size_t length = ValidSequenceLength(p);
        if (length == 0) {
            printable += replacement;
            ++p;
        } else {
            printable.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return printable;
}

bool AppendWideAsUtf8(std::string& out, const wchar_t* text) {
    for (; *text; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF) return false;
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}
