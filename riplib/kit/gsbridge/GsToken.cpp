/*
 * Converts PostScript objects between two text forms, with GsToken as the value in the middle.
 * ParseEncodedToken reads a tagged operand off the front of a view: one tag character picks the
 * type, and the TakeWord and TakeHex helpers consume what follows up to a blank or a ']'.
 * ToPostScript goes the other way and writes source text for the interpreter to execute. Both
 * recurse for arrays, and the parser limits its depth. The functions share no changing state; the
 * advancing view carries the position from one operand to the next.
 */
#include "riplib/kit/gsbridge/GsToken.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace gsbridge {

namespace {

constexpr int kMaxDepth = 8;  // the stubs send arrays of arrays at most; deeper is not ours

const char kHexDigits[] = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes are read as unsigned so that values from 0x80 up index the digit table properly:
    // 0xAF gives 10 and 15, written "af".
    for (unsigned char c : bytes) {
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hex digits at the front of text, up to the next blank or ']'.
bool TakeHex(std::string_view& text, std::string& bytes) {
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != ']') ++end;
    // Two digits make a byte, so an odd count is refused. No digits at all is valid and gives an
    // empty string; "4142" gives "AB".
    if (end % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < end; i += 2) {
        int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += char(high * 16 + low);
    }
    // The view advances only on success; on a bad digit it stays put while bytes may already hold
    // a part.
    text.remove_prefix(end);
    return true;
}

std::string_view TakeWord(std::string_view& text) {
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != ']') ++end;
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

template <typename T>
bool WholeNumber(std::string_view word, T& value) {
    if (word.empty()) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The number must fill the word: "12x" stops early and fails, and a value too large for T
    // fails through ec. from_chars ignores the locale and accepts no leading blank or '+'.
    return ec == std::errc() && end == word.data() + word.size();
}

// A name that the scanner reads back as the same literal name after a '/'.
bool IsPlainName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && std::strchr("._-*!?+", c) == nullptr) return false;
    }
    return true;
}

}  // namespace

GsToken GsToken::Boolean(bool value) {
    GsToken t;
    t.type = Type::Boolean;
    t.boolean = value;
    return t;
}
GsToken GsToken::Integer(long long value) {
    GsToken t;
    t.type = Type::Integer;
    t.integer = value;
    return t;
}
GsToken GsToken::Real(double value) {
    GsToken t;
    t.type = Type::Real;
    t.real = value;
    return t;
}
GsToken GsToken::Name(std::string value) {
    GsToken t;
    t.type = Type::Name;
    t.text = std::move(value);
    return t;
}
GsToken GsToken::String(std::string value) {
    GsToken t;
    t.type = Type::String;
    t.text = std::move(value);
    return t;
}
GsToken GsToken::Array(std::vector<GsToken> elements) {
    GsToken t;
    t.type = Type::Array;
    t.elements = std::move(elements);
    return t;
}

const std::string& GsToken::Text() const {
    // The result is a reference, so the empty answer needs an object that outlives the call. An
    // Other token's type name is not given out as text.
    static const std::string empty;
    return type == Type::Name || type == Type::String ? text : empty;
}

std::string ToPostScript(const GsToken& token) {
    switch (token.type) {
    case GsToken::Type::Boolean: return token.boolean ? "true" : "false";
    case GsToken::Type::Integer: return std::to_string(token.integer);
    case GsToken::Type::Real: {
        if (!std::isfinite(token.real)) return "0.0";  // PostScript has no infinities
        char buffer[64];
        // Writes the shortest digits that read back as the same double, whatever the locale.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, token.real);
        std::string text(buffer, ec == std::errc() ? end : buffer);
        // A whole value comes out without a point, and PostScript would read it as an integer: 3
        // becomes "3.0", while 1e+22 is already a real.
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    }
    // A name with a blank, such as "a b", becomes "<612062> cvn"; written after a '/' it would end
    // at the blank.
    case GsToken::Type::Name: return IsPlainName(token.text) ? "/" + token.text : "<" + Hex(token.text) + "> cvn";
    case GsToken::Type::String: return "<" + Hex(token.text) + ">";
    case GsToken::Type::Array: {
        std::string text = "[";
        for (const GsToken& element : token.elements) text += " " + ToPostScript(element);
        return text + " ]";
    }
    // A document travels as a dictionary that holds its handle: handle 3 gives "<< /QBXPDF 3 >>".
    case GsToken::Type::PdfDocument: return "<< /QBXPDF " + std::to_string(token.integer) + " >>";
    case GsToken::Type::Null:
    case GsToken::Type::Other: break;
    }
    return "null";
}

// On failure text may already be advanced and token partly filled, so the caller must drop both.
// What follows a complete operand is left in text for the caller to check.
bool ParseEncodedToken(std::string_view& text, GsToken& token, int depth) {
    if (text.empty()) return false;
    char tag = text.front();
    text.remove_prefix(1);
    token = GsToken();
    switch (tag) {
    case 'z': return true;
    case 't':
    case 'f': token = GsToken::Boolean(tag == 't'); return true;
    case 'i':
    case 'p':
        token.type = tag == 'i' ? GsToken::Type::Integer : GsToken::Type::PdfDocument;
        return WholeNumber(TakeWord(text), token.integer);
    case 'r': token.type = GsToken::Type::Real; return WholeNumber(TakeWord(text), token.real);
    case 'n':
    case 's': token.type = tag == 'n' ? GsToken::Type::Name : GsToken::Type::String; return TakeHex(text, token.text);
    case 'x':
        token.type = GsToken::Type::Other;
        token.text = std::string(TakeWord(text));
        return !token.text.empty();
    case '[':
        // The outermost array is read at depth 0, so eight levels of arrays pass and a ninth is
        // refused before it recurses further.
        if (depth >= kMaxDepth) return false;
        token.type = GsToken::Type::Array;
        // A blank goes before each element, the first included: "[ i1 i2]" holds 1 and 2, "[]" is
        // empty, and "[i1]" is refused.
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
            GsToken element;
            if (!ParseEncodedToken(text, element, depth + 1)) return false;
            token.elements.push_back(std::move(element));
        }
        if (text.empty() || text.front() != ']') return false;
        text.remove_prefix(1);
        return true;
    default: return false;
    }
}

}  // namespace gsbridge
