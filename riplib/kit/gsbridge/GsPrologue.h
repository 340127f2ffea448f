#pragma once
#include <map>
#include <string>

namespace gsbridge {

// The PostScript of a load's start: the private dictionary qbxpriv with the
// side-channel procedures that carry the load's token, then the kit's start-up
// command with its roots ("%lib%", ...) replaced by their folders.
std::string Prologue(const std::string& loadToken, const std::string& startCommand,
                     const std::map<std::string, std::string>& roots);

// text as a PostScript string literal, parentheses included.
std::string PostScriptString(const std::string& text);

}  // namespace gsbridge
