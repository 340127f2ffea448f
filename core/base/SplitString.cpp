/*
 * Splits text into a caller's array, overwriting existing items before it appends new ones, and
 * joins such an array back into one text.
 */
#include "core/base/SplitString.h"

bool SplitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiters) {
    if (text.empty()) return false;
    size_t index = 0, begin = 0;
    for (;; ++index) {
        const size_t end = text.find_first_of(delimiters, begin);
        std::string part = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (index < parts.size()) parts[index] = std::move(part);
        else parts.push_back(std::move(part));
        if (end == std::string::npos) return true;
        // After a trailing delimiter begin equals the text's length, where substr still gives an
        // empty part: "a|" yields "a" and "".
        begin = end + 1;
    }
}

bool JoinStrings(const std::vector<std::string>& parts, std::string& out, const std::string& delimiter) {
    out.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += delimiter;
        out += parts[i];
    }
    return true;
}
