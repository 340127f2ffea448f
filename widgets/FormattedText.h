#pragma once
#include <string>

// The numbered inserts of a control's text template ("%1 x %2 pixels (%3 x %4 %5)"), filled at
// run time while the template itself stays in the dialog resource with the other texts.
namespace FormattedText {

constexpr int kMaxInserts = 5;

// The number of '%' signs directly followed by a decimal digit.
int CountInserts(const std::string& text);

// The template with %1 to %5 replaced by the arguments and %% by a percent sign. An absent
// argument inserts nothing: a caller that leaves one out never sees "%3" on the screen.
std::string Format(const std::string& text, const char* const (&args)[kMaxInserts]);

}  // namespace FormattedText
