#pragma once
#include <string>
#include <vector>

// Splits `text` at any of the characters of `delimiters` into `parts` (which it replaces);
// a trailing delimiter gives a last empty part. False for an empty text (no parts).
bool SplitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiters);

// Joins `parts` with `delimiter` into `out` (empty for no parts).
bool JoinStrings(const std::vector<std::string>& parts, std::string& out, const std::string& delimiter);
