/*
 * Cuts a text at single characters and joins parts again; empty parts are kept, so joining with
 * the one character used for splitting restores the text.
 */
#include "jobs/SplitString.h"

bool SplitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiters) {
    parts.clear();
    if (text.empty()) return false;
    size_t begin = 0;
    for (;;) {
        size_t end = text.find_first_of(delimiters, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return true;
        // "a;;b" is cut at 1 and 2: "a", "", "b".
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
