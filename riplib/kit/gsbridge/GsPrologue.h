#pragma once
#include <string>

namespace gsbridge {

// The PostScript the bridge runs before the init file: the private dictionary
// qbxpriv with the side-channel procedures that carry the load's token, then the
// init file itself.
std::string Prologue(const std::string& loadToken, const std::string& initFile);

// text as a PostScript string literal, parentheses included.
std::string PostScriptString(const std::string& text);

}  // namespace gsbridge
