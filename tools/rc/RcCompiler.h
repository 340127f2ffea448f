// The resource compiler: reads the program's resource script (string tables, menus, dialogs in
// dialog units, accelerator tables, tool bars, PNG, BITMAP and ICON files) and writes C++ source holding
// the tables. Ids and style flags pass through as C++ expressions, so the generated file
// includes the headers that define them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tess_rc {

struct RcError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RcOptions {
    std::string scriptPath;             // for messages and for files named relative to it
    std::vector<std::string> includes;  // headers the generated file includes
    std::string functionName = "TessalineResources";
};

// The generated C++ text; throws RcError with "file:line: message" on a bad script.
std::string CompileResources(const std::string& script, const RcOptions& options);

// The C++ literal of a text of the script, which doubles its quotes ("" for ") and knows
// the escapes \t, \n, \\ and \".
std::string CppLiteral(const std::string& text);

}  // namespace tess_rc
