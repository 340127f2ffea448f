/*
 * Gives a forward reader over a stdio file, with lookahead served from one growing buffer. Peek,
 * StartsWith and the skipping methods all go through Fill, which drops bytes already passed and
 * reads more. The current offset is the sum of m_base and m_pos, so both must change together
 * whenever the front of the buffer is cut.
 */
#include "jobs/dscscan_input.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kPiece = 4096;
}

bool DscInput::Fill(size_t wanted) {
    // Data is dropped or read just when too little is held, so a small lookahead usually costs no
    // copying. A call here may move the buffer, so pointers and indices into it must be taken
    // again afterwards.
    while (m_buffer.size() - m_pos < wanted) {
        if (m_eof) return false;
        if (m_pos > 0) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(m_pos));
            m_base += static_cast<long>(m_pos);
            m_pos = 0;
        }
        size_t have = m_buffer.size();
        m_buffer.resize(have + kPiece);
        size_t got = std::fread(m_buffer.data() + have, 1, kPiece, m_file);
        m_buffer.resize(have + got);
        if (got < kPiece) {
            m_eof = true;
            // A short read ends the input either way; the bytes it did deliver stay readable, and
            // ReadFailed tells an error from a plain end.
            m_failed = std::ferror(m_file) != 0;
        }
    }
    return true;
}

int DscInput::Peek(size_t ahead) {
    if (!Fill(ahead + 1)) return -1;
    // The cast keeps byte 0xFF at 255, distinct from the -1 that marks the end.
    return static_cast<unsigned char>(m_buffer[m_pos + ahead]);
}

bool DscInput::StartsWith(size_t ahead, const char* text) {
    for (size_t i = 0; text[i]; ++i) {
        if (Peek(ahead + i) != static_cast<unsigned char>(text[i])) return false;
    }
    return true;
}

void DscInput::Skip(size_t count) {
    while (count > 0) {
        if (!Fill(1)) return;
        size_t step = std::min(count, m_buffer.size() - m_pos);
        m_pos += step;
        count -= step;
    }
}

size_t DscInput::LineEndAt(size_t ahead) {
    int c = Peek(ahead);
    if (c == '\n') return 1;
    if (c == '\r') return Peek(ahead + 1) == '\n' ? 2 : 1;
    return 0;
}

void DscInput::SkipLine(bool with_end) {
    while (Fill(1)) {
        const char* begin = m_buffer.data() + m_pos;
        size_t left = m_buffer.size() - m_pos;
        const char* stop = std::find_if(begin, begin + left, [](char c) { return c == '\r' || c == '\n'; });
        m_pos += static_cast<size_t>(stop - begin);
        if (stop != begin + left) break;
    }
    // The line end is measured through Peek, so a "\r\n" split between two pieces still counts as
    // 2.
    if (with_end) Skip(LineEndAt(0));
}

bool DscInput::SkipTo(char stop) {
    while (Fill(1)) {
        const char* begin = m_buffer.data() + m_pos;
        size_t left = m_buffer.size() - m_pos;
        const void* found = std::memchr(begin, stop, left);
        if (found) {
            m_pos += static_cast<size_t>(static_cast<const char*>(found) - begin);
            return true;
        }
        m_pos += left;
    }
    return false;
}

void DscInput::SkipToOffset(long offset) {
    if (offset > Offset()) Skip(static_cast<size_t>(offset - Offset()));
}

// Searches the buffer, then reads on while keeping just enough to match across a join. With a
// 9-byte text and 4096 bytes searched from 0, from becomes 4088 and m_pos 4087; Fill drops 4087
// bytes, leaving from at 1 and start at 0.
bool DscInput::FindAndBackUp(const std::string& text) {
    size_t start = m_pos;  // the search never backs up past where it began
    size_t from = m_pos;
    for (;;) {
        if (m_buffer.size() - from >= text.size()) {
            auto end = m_buffer.begin() + static_cast<long>(m_buffer.size());
            auto hit = std::search(m_buffer.begin() + static_cast<long>(from), end, text.begin(), text.end());
            if (hit != end) {
                size_t at = static_cast<size_t>(hit - m_buffer.begin());
                m_pos = at > start ? at - 1 : start;
                return true;
            }
            // Keep the tail that may begin a marker split across two pieces, and the byte before it.
            from = m_buffer.size() - (text.size() - 1);
        }
        // Older bytes are dropped when the buffer is refilled; indices move down with them.
        m_pos = from > start ? from - 1 : start;
        size_t before = m_pos;
        // Asking for one byte more than is held forces a read, and fails only at the end of the
        // input.
        if (!Fill(m_buffer.size() - m_pos + 1)) {
            m_pos = m_buffer.size();
            return false;
        }
        size_t dropped = before - m_pos;
        from -= dropped;
        start = start > dropped ? start - dropped : 0;
    }
}
