#pragma once
#include <string>

// A text for one field of a line-based log (the monthly job log, a job's log lines): CR, LF,
// tab and the other control characters are written as escapes ("\r", "\n", "\t", "\x1b"), so that
// a file name cannot end a line or a field, or forge one.
std::string LineText(const std::string& text);
