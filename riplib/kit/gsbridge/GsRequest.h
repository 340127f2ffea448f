#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/gsbridge/GsBridge.h"
#include "riplib/kit/gsbridge/GsToken.h"

namespace gsbridge {

// The side channel. A stub of the init file writes one request line to standard
// output and reads one reply line from standard input:
//   request: ESC "QBX " load-token " " verb (" " operand)* "\n"
//   operand: z | t | f | i<integer> | r<real> | n<hex name> | s<hex string>
//            | p<PDF document handle> | x<type name> | "[" (" " operand)* "]"
//   reply:   "0" (" " PostScript token)* "\n"   or   "/" error-name "\n"
// The load token is random per load, so PostScript of the job cannot forge a request.
inline constexpr std::string_view kRequestMarker = "\033QBX ";

struct GsRequest {
    std::string verb;
    std::vector<GsToken> operands;
};

enum class GsRequestParse {
    Ok,
    Foreign,    // not this load's token: ignored
    Malformed,  // this load's token but not a request: answered with an error
};

// line: the text after the marker, without its line end.
GsRequestParse ParseRequest(std::string_view line, std::string_view loadToken, GsRequest& request);

std::string FormatReply(const GsReply& reply);

// 32 hex digits from the system's random source; empty when it fails.
std::string NewLoadToken();

}  // namespace gsbridge
