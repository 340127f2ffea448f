/*
 * Adds text to the log while trimming its older part, and splits the log into lines for printing.
 */
#include "app/riplog/RipLogText.h"

namespace RipLogText {

bool Append(std::string& log, const std::string& text, size_t limit) {
    if (text.size() < kConvertBelow) {
        for (char c : text) {
            if (c == '\n') log += '\r';
            log += c;
        }
    } else {
        log += text;
    }
    // With limit 30, a log of 24 characters exceeds 20. Its middle is 12; with the last earlier
    // "\n" at 9, ten characters become two and 16 remain.
    if (log.size() <= limit * 2 / 3) return false;
    const size_t middle = log.size() / 2;
    const size_t lineEnd = middle == 0 ? std::string::npos : log.rfind('\n', middle - 1);
    const size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
    log.replace(0, lineStart, "\r\n");
    return true;
}

std::vector<std::string> Lines(const std::string& log) {
    std::vector<std::string> lines;
    size_t from = 0;
    // The end itself counts as a start, so "a\n" gives "a" and an empty line.
    while (from <= log.size()) {
        size_t end = log.find('\n', from);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = end + 1;
    }
    return lines;
}

}  // namespace RipLogText
