#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace gsbridge {

// One PostScript object as it crosses the side channel between the init file's
// operator stubs and the bridge: operands of a request, results of a reply.
struct GsToken {
    enum class Type { Null, Boolean, Integer, Real, Name, String, Array, PdfDocument, Other };

    Type type = Type::Null;
    bool boolean = false;
    long long integer = 0;          // Integer; the handle of a PdfDocument
    double real = 0;                // Real
    std::string text;               // Name, String; the type name of Other
    std::vector<GsToken> elements;  // Array

    static GsToken Null() { return {}; }
    static GsToken Boolean(bool value);
    static GsToken Integer(long long value);
    static GsToken Real(double value);
    static GsToken Name(std::string value);
    static GsToken String(std::string value);
    static GsToken Array(std::vector<GsToken> elements);

    bool IsNumber() const { return type == Type::Integer || type == Type::Real; }
    double Number() const { return type == Type::Integer ? double(integer) : real; }
    // Name or String: the text; anything else: empty.
    const std::string& Text() const;
};

// The object as PostScript source that recreates it when executed: strings in hex,
// names that are not plain words through cvn, numbers in the "C" locale.
std::string ToPostScript(const GsToken& token);

// Reads one operand in the side channel's encoding (see GsRequest.h) from the front
// of text, advancing it. False on any deviation from the encoding.
bool ParseEncodedToken(std::string_view& text, GsToken& token, int depth = 0);

}  // namespace gsbridge
