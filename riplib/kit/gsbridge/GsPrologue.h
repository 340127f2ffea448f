#pragma once
#include <map>
#include <string>

namespace gsbridge {

// The PostScript every interpreter of the library runs before its load, with the
// roots ("%lib%", ...) replaced by their folders: the private dictionary qbxpriv
// with the side-channel procedures, whose token line holds a placeholder until
// the load starts, and, when asked, the kit's procedures (ProceduresFile). None
// of it depends on a load, so a spawner runs it once for every load forked from it.
std::string InterpreterPrologue(const std::map<std::string, std::string>& roots, bool withProcedures);

// The file of the kit's procedures; empty without a "%lib%" root.
std::string ProceduresFile(const std::map<std::string, std::string>& roots);

// The PostScript of a load's start, after InterpreterPrologue: the load's token
// (32 characters; empty for any other) into the token line, then the kit's
// start-up command with its roots replaced.
std::string LoadStart(const std::string& loadToken, const std::string& startCommand,
                      const std::map<std::string, std::string>& roots);

// text as a PostScript string literal, parentheses included.
std::string PostScriptString(const std::string& text);

}  // namespace gsbridge
