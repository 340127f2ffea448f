/*
 * Turns a request line into a verb and operands, a reply into one line of PostScript, and random
 * bytes into a load token. Parsing consumes the line from the front, the token being checked
 * before anything is written to the request.
 */
#include "riplib/kit/gsbridge/GsRequest.h"

#include <sys/random.h>

#include <cctype>

namespace gsbridge {

namespace {

bool IsVerb(std::string_view word) {
    if (word.empty() || word.size() > 64) return false;
    for (unsigned char c : word) {
        if (!std::isalnum(c) && c != '.' && c != '_') return false;
    }
    return true;
}

// Leaves the blank in text, so the caller can tell a further field from the end: "show i5" gives
// "show" and leaves " i5".
std::string_view TakeUntilBlank(std::string_view& text) {
    size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank);
    return word;
}

}  // namespace

GsRequestParse ParseRequest(std::string_view line, std::string_view loadToken, GsRequest& request) {
    // A line starting with a blank yields an empty word, which would match an empty token.
    if (loadToken.empty() || TakeUntilBlank(line) != loadToken) return GsRequestParse::Foreign;
    if (line.empty()) return GsRequestParse::Malformed;
    line.remove_prefix(1);
    std::string_view verb = TakeUntilBlank(line);
    if (!IsVerb(verb)) return GsRequestParse::Malformed;
    // From here on, a Malformed result can leave the request partly filled.
    request.verb = std::string(verb);
    request.operands.clear();
    while (!line.empty()) {
        if (line.front() != ' ') return GsRequestParse::Malformed;
        line.remove_prefix(1);
        GsToken operand;
        if (!ParseEncodedToken(line, operand)) return GsRequestParse::Malformed;
        request.operands.push_back(std::move(operand));
    }
    return GsRequestParse::Ok;
}

std::string FormatReply(const GsReply& reply) {
    if (!reply.error.empty()) {
        GsToken name = GsToken::Name(reply.error);
        return ToPostScript(name) + "\n";
    }
    std::string text = "0";
    for (const GsToken& result : reply.results) text += " " + ToPostScript(result);
    return text + "\n";
}

std::string NewLoadToken() {
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked for.
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) return {};
        filled += size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High digit first, zeros kept: byte 10 becomes "0a", so the length stays 32, as LoadStart
        // requires.
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

}  // namespace gsbridge
