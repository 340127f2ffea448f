#include "riplib/kit/gsbridge/GsPrologue.h"

#include <cstdio>
#include <map>
#include <string>

#include "riplib/kit/gsbridge/GsRequest.h"

namespace gsbridge {

namespace {

// How each type of operand is written (see GsRequest.h): procedures of
// <file> <object> -> -. Arrays recurse through qbxpriv's writeobj.
const char kWriters[] = R"PS(
/writers 12 dict def
writers begin
/integertype { 1 index (i) writestring 20 string cvs writestring } bind def
/realtype { 1 index (r) writestring 40 string cvs writestring } bind def
/booleantype { { (t) } { (f) } ifelse writestring } bind def
/nulltype { pop (z) writestring } bind def
/nametype { 1 index (n) writestring dup length string cvs writehexstring } bind def
/stringtype { 1 index (s) writestring writehexstring } bind def
/arraytype {
  1 index ([) writestring
  { 1 index ( ) writestring 1 index exch //qbxpriv /writeobj get exec } forall
  (]) writestring
} bind def
/packedarraytype //arraytype def
/dicttype {
  dup /QBXPDF known
  { 1 index (p) writestring /QBXPDF get 20 string cvs writestring }
  { pop (xdicttype) writestring } ifelse
} bind def
end
/writeobj {
  dup type //writers 1 index known
  { //writers exch get exec }
  { exch pop 1 index (x) writestring 64 string cvs writestring } ifelse
} bind def
)PS";

// request: [ operands ] /verb -> results, or the error of the reply raised in the
// verb's name with the operands back on the stack.
const char kRequest[] = R"PS(
/request {
  2 copy //send exec
  token not { () /ioerror } if
  dup 0 eq
  { pop 3 1 roll pop pop cvx exec }
  { exch pop 3 -1 roll aload length 2 add -2 roll exch cvx exch signalerror } ifelse
} bind executeonly def
)PS";

}  // namespace

namespace {

// text inside a PostScript string literal: parentheses, backslashes and bytes
// outside printable ASCII escaped.
std::string EscapedForString(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c > 126) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += char(c);
        }
    }
    return out;
}

// The start-up command names files by root ("(%lib%init.ps) run"); Ghostscript
// knows no roots, so each becomes its folder, escaped for the string it stands in.
std::string ResolveRoots(const std::string& command, const std::map<std::string, std::string>& roots) {
    std::string out;
    size_t pos = 0;
    while (pos < command.size()) {
        bool replaced = false;
        if (command[pos] == '%') {
            for (const auto& [name, folder] : roots) {
                if (command.compare(pos, name.size(), name) != 0) continue;
                out += EscapedForString(folder);
                pos += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += command[pos++];
    }
    return out;
}

// A file under the "%lib%" root as a path; empty without that root.
std::string LibraryFile(const char* name, const std::map<std::string, std::string>& roots) {
    const auto lib = roots.find("%lib%");
    return lib != roots.end() ? lib->second + name : std::string();
}

constexpr size_t kTokenLength = 32;  // NewLoadToken's

// While the start-up command runs, an error of the init file is reported and then
// raised again: the kit's command catches it (stopped, handleerror, errorbackstop),
// and a start-up that failed must still end the job as flushed.
const char kStartupErrors[] = R"PS(
/failed 2 dict def  % what handleerror saw: it does not keep it in $error
/realhandleerror errordict /handleerror get def
errordict /handleerror {
  //failed /errorname $error /errorname get put
  //failed /command $error /command get put
  //realhandleerror exec stop
} put
errordict /errorbackstop {
  errordict /handleerror //realhandleerror put
  //failed /command get //failed /errorname get signalerror
} put
/runstartup { exec errordict /handleerror //realhandleerror put } bind def
)PS";

}  // namespace

std::string PostScriptString(const std::string& text) { return "(" + EscapedForString(text) + ")"; }

std::string InterpreterPrologue(const std::map<std::string, std::string>& roots, bool withProcedures) {
    std::string text = "userdict /qbxpriv 96 dict put\nqbxpriv begin\n";
    text += kWriters;
    text += "/replybuf 262144 string def\n";
    // The load's token goes into this line when the load starts (LoadStart).
    text +=
        "/tokenline " + PostScriptString(std::string(kRequestMarker) + std::string(kTokenLength, '0') + " ") + " def\n";
    // send: [ operands ] /verb -> reply line
    text +=
        "/send {\n"
        "  (%stdout) (w) file\n"
        "  dup //tokenline writestring\n"
        "  dup 3 -1 roll 64 string cvs writestring\n"
        "  exch { 1 index ( ) writestring 1 index exch //writeobj exec } forall\n"
        "  dup (\\n) writestring flushfile\n"
        "  (%stdin) (r) file //replybuf readline not { pop () } if\n"
        "} bind executeonly def\n";
    text += kRequest;
    // The writers' start-up files run the common one after their own settings.
    text += "/libinit " + PostScriptString(LibraryFile("init.ps", roots)) + " def\n";
    text += "/libprocs " + PostScriptString(ProceduresFile(roots)) + " def\n";
    text += "end\n";
    if (withProcedures) text += "qbxpriv /libprocs get run\n";
    return text;
}

std::string ProceduresFile(const std::map<std::string, std::string>& roots) {
    return LibraryFile("kitprocs.ps", roots);
}

std::string LoadStart(const std::string& loadToken, const std::string& startCommand,
                      const std::map<std::string, std::string>& roots) {
    std::string text = "qbxpriv begin\n";
    // A token of another length would leave the placeholder's digits or overrun the line.
    if (loadToken.size() != kTokenLength) return {};
    text += "tokenline " + std::to_string(kRequestMarker.size()) + " " + PostScriptString(loadToken) + " putinterval\n";
    text += kStartupErrors;
    text += "end\n";
    // The init file takes qbxpriv out of userdict: the procedure is fetched first.
    text += "{ " + ResolveRoots(startCommand, roots) + " } qbxpriv /runstartup get exec\n";
    return text;
}

}  // namespace gsbridge
