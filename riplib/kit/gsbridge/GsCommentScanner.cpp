/*
 * Runs a state machine over the bytes, one at a time, to pick out lines that begin with a known
 * prefix. A line goes from LineStart through Matching to Collecting, or drops to InLine at the
 * first byte that fits no prefix. State and partial line outlive a Scan call, so chunks must be
 * scanned in stream order.
 */
#include "riplib/kit/gsbridge/GsCommentScanner.h"

namespace gsbridge {

namespace {

// The comments that go down the device chain as message 0x20006.
const std::string_view kCommentPrefixes[] = {
    "%%PlateColor:",
    "%ALDImageFileName:",
};

// Longer lines are not comments a device reads; the rest is cut off.
constexpr size_t kMaxCommentLength = 4096;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

bool IsPrefixOfSome(std::string_view text, bool& complete) {
    bool some = false;
    complete = false;
    for (std::string_view prefix : kCommentPrefixes) {
        // Text longer than a prefix is compared with that whole prefix and so does not match it.
        if (prefix.substr(0, text.size()) == text) some = true;
        if (prefix == text) complete = true;
    }
    return some;
}

std::string CommentText(const std::string& line) {
    // "%%PlateColor: Cyan " becomes "PlateColor: Cyan".
    size_t start = line.find_first_not_of('%');
    size_t end = line.find_last_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start, end + 1 - start);
}

}  // namespace

std::vector<GsCommentScanner::Comment> GsCommentScanner::Scan(std::string_view data) {
    std::vector<Comment> found;
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        switch (m_state) {
        case State::Collecting:
            if (IsLineEnd(c)) {
                // The offset counts from this chunk, even if the comment began in an earlier one.
                // With CR LF it falls just after the CR; LineStart then skips the LF.
                found.push_back({i + 1, CommentText(m_line)});
                m_state = State::LineStart;
            } else if (m_line.size() < kMaxCommentLength) {
                m_line += c;
            }
            break;
        case State::Matching: {
            if (IsLineEnd(c)) {
                m_state = State::LineStart;
                break;
            }
            m_line += c;
            bool complete = false;
            if (!IsPrefixOfSome(m_line, complete)) {
                m_state = State::InLine;
            } else if (complete) {
                m_state = State::Collecting;
            }
            break;
        }
        case State::LineStart:
            if (c == '%') {
                m_line.assign(1, '%');
                m_state = State::Matching;
            } else if (!IsLineEnd(c)) {
                m_state = State::InLine;
            }
            break;
        case State::InLine:
            if (IsLineEnd(c)) m_state = State::LineStart;
            break;
        }
    }
    return found;
}

}  // namespace gsbridge
