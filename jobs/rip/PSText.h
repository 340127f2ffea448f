#pragma once
#include <string>

// Texts of the PostScript the RIP job generates. Numbers go into PostScript in the "C" form
// whatever the user's locale, and the texts grow as their values need.

// printf into a new string under the "C" locale.
std::string FormatPS(const char* format, ...) __attribute__((format(printf, 1, 2)));

// sscanf under the "C" locale; the number of fields read, as sscanf counts them.
int ScanPS(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// A text as the inside of a PostScript string literal: bytes 0 to 31 and 128 to 255 as a
// backslash and three octal digits, a backslash before "(", ")" and "\".
std::string EscapePSString(const char* source);

// What a one-letter escape of a PostScript string ("\\n", "\\r", "\\t", "\\b", "\\f") stands for; 0
// for any other letter.
char PSEscapeChar(char letter);

// The procedures that close the "/newcolorname" definition of the separation set-up: spot colours
// named by setcustomcolor are installed as Separation spaces when listed, else simulated in CMYK.
extern const char kSpotProcedures[];
