/*
 * Fills a message's numbered inserts, written in the Windows form such as "%1!5ld!". FormatInserts
 * walks the text once, resolves the escapes and passes each insert's conversion to
 * MessageInsert::Format. That splits it with Parse and builds a new printf format whose length
 * modifier fits the value held, so the letter in the message and the kind of the value may differ.
 * Inserted text is not scanned again, so a '%' in it stays as it is.
 */
#include "core/base/MessageInserts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A printf conversion of the Windows forms ("ld", "I64u", "lu") split into its flags, width and
// precision and its conversion letter; the length modifiers are dropped.
struct Conversion {
    std::string flags;
    char letter = 's';
};

// "-5I64u" gives the flags "-5" and the letter 'u'; an empty text keeps the letter 's'.
Conversion Parse(const std::string& text) {
    Conversion c;
    size_t i = 0;
    while (i < text.size() && std::strchr("-+ #0123456789.*", text[i])) c.flags += text[i++];
    // A '*' would make printf take the width from an argument that is not passed.
    c.flags.erase(std::remove(c.flags.begin(), c.flags.end(), '*'), c.flags.end());
    while (i < text.size() && std::strchr("hlLqjztI3264", text[i])) ++i;
    if (i < text.size()) c.letter = text[i];
    return c;
}

std::string Printf(const std::string& format, auto value) {
    char small[64];
    int n = std::snprintf(small, sizeof small, format.c_str(), value);
    if (n < 0) return {};
    // snprintf returns the full length even when it cuts, so 64 or more means a second pass with a
    // buffer of n + 1 bytes.
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::vector<char> big(size_t(n) + 1);
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    return std::string(big.data(), size_t(n));
}

}  // namespace

std::string MessageInsert::Format(const std::string& conversion) const {
    const Conversion c = Parse(conversion);
    const bool integerLetter = std::strchr("diouxXc", c.letter) != nullptr;
    const bool realLetter = std::strchr("fFeEgGaA", c.letter) != nullptr;
    switch (m_kind) {
    case Kind::Integer:
        // The integer 5 with "03ld" is printed by "%03lld" as "005"; with 's' its decimal text is
        // used.
        if (integerLetter)
            return c.letter == 'c' ? Printf("%" + c.flags + "c", int(m_integer))
                                   : Printf("%" + c.flags + "ll" + c.letter, m_integer);
        if (realLetter) return Printf("%" + c.flags + c.letter, double(m_integer));
        return Printf("%" + c.flags + "s", std::to_string(m_integer).c_str());
    case Kind::Real:
        if (realLetter) return Printf("%" + c.flags + c.letter, m_real);
        // The fraction is dropped: 3.9 with "d" shows 3.
        if (integerLetter && c.letter != 'c')
            return Printf("%" + c.flags + "ll" + c.letter, static_cast<long long>(m_real));
        return Printf("%" + c.flags + "g", m_real);
    case Kind::Text: break;
    }
    // A text for a number conversion is shown as it stands.
    return integerLetter || realLetter ? m_text : Printf("%" + c.flags + "s", m_text.c_str());
}

std::string FormatInserts(const std::string& format, std::initializer_list<MessageInsert> inserts) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char next = format[i + 1];
        // "%0" ends the message; whatever follows it is dropped.
        if (next == '0') break;
        if (!std::isdigit(static_cast<unsigned char>(next))) {
            switch (next) {
            case 'n': out += "\r\n"; break;
            case 't': out += '\t'; break;
            case '%':
            case '.':
            case '!':
            case ' ': out += next; break;
            default:
                out += '%';
                out += next;
                break;
            }
            ++i;
            continue;
        }
        size_t end = i + 1;
        int number = 0;
        // Two digits at most: "%123" is read as insert 12 followed by a plain '3'.
        while (end < format.size() && end < i + 3 && std::isdigit(static_cast<unsigned char>(format[end])))
            number = number * 10 + (format[end++] - '0');
        std::string conversion = "s";
        size_t after = end;
        if (end < format.size() && format[end] == '!') {
            const size_t close = format.find('!', end + 1);
            // Without a closing '!' the conversion stays "s" and the opening '!' is copied as
            // ordinary text.
            if (close != std::string::npos) {
                conversion = format.substr(end + 1, close - end - 1);
                after = close + 1;
            }
        }
        // A number beyond the given inserts leaves the insert as written, conversion included.
        if (number >= 1 && size_t(number) <= inserts.size()) out += inserts.begin()[number - 1].Format(conversion);
        else out.append(format, i, after - i);
        i = after - 1;
    }
    return out;
}
