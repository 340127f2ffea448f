#include "riplib/kit/gsbridge/GsPrologue.h"

#include <cstdio>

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

std::string PostScriptString(const std::string& text) {
    std::string out = "(";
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
    return out + ")";
}

std::string Prologue(const std::string& loadToken, const std::string& initFile) {
    std::string text = "userdict /qbxpriv 96 dict put\nqbxpriv begin\n";
    text += kWriters;
    text += "/replybuf 262144 string def\n";
    // send: [ operands ] /verb -> reply line
    text +=
        "/send {\n"
        "  (%stdout) (w) file\n"
        "  dup " +
        PostScriptString("\033QBX " + loadToken + " ") +
        " writestring\n"
        "  dup 3 -1 roll 64 string cvs writestring\n"
        "  exch { 1 index ( ) writestring 1 index exch //writeobj exec } forall\n"
        "  dup (\\n) writestring flushfile\n"
        "  (%stdin) (r) file //replybuf readline not { pop () } if\n"
        "} bind executeonly def\n";
    text += kRequest;
    text += "/initfile " + PostScriptString(initFile) + " def\n";
    text += "end\n";
    text += "qbxpriv /initfile get run\n";
    return text;
}

}  // namespace gsbridge
