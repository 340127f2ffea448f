#pragma once
#include <string>
#include <vector>

// The "|" lists of the job options: one item per channel or per mask ink.

// Splits `text` at any of the characters of `delimiters`, writing the parts into `parts` from
// index 0 on. The array grows as needed but is never cleared, so items beyond the new parts keep
// their values (callers overlay a shorter list onto defaults this way). Consecutive, leading and
// trailing delimiters give empty parts. False for an empty text, which leaves `parts` alone.
bool SplitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiters);

// Joins `parts` with `delimiter` into `out` (empty for no parts). Always true.
bool JoinStrings(const std::vector<std::string>& parts, std::string& out, const std::string& delimiter);
