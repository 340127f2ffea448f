#pragma once
#include <string>

// Cut characters off the end of a text in place.

// Clears every trailing c; a text made only of c ends empty.
void TrimTrailingChar(char* s, char c);
// Clears every trailing character that occurs in set; an empty set clears nothing.
void TrimTrailingChars(char* s, const char* set);
// For fixed-point numbers such as "%f" output: removes the trailing zeros after the decimal
// point, then that point when it is last ("2.500" -> "2.5", "3.000" -> "3", "100" stays).
// Only one trailing point goes ("7.." -> "7."). Text in exponent form is left alone.
void StripTrailingZeros(char* s);
// The same on a string, except that every trailing point goes ("7.." -> "7").
void StripTrailingZeros(std::string& s);
