/*
 * Counts the numbered inserts of a text template and fills them through FormatInserts.
 */
#include "widgets/FormattedText.h"

#include <cctype>

#include "core/base/MessageInserts.h"

namespace FormattedText {

int CountInserts(const std::string& text) {
    int count = 0;
    for (size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size(); at = text.find('%', at + 1))
        if (std::isdigit(static_cast<unsigned char>(text[at + 1]))) ++count;
    return count;
}

std::string Format(const std::string& text, const char* const (&args)[kMaxInserts]) {
    auto arg = [&args](int i) { return args[i] ? args[i] : ""; };
    return FormatInserts(text, {arg(0), arg(1), arg(2), arg(3), arg(4)});
}

}  // namespace FormattedText
