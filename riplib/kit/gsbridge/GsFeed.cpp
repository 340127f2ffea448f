/*
 * Hands out one input buffer in pieces: Piece, then Finish once it was interpreted, or Chain when
 * MayChain allows it.
 */
#include "riplib/kit/gsbridge/GsFeed.h"

#include <algorithm>

namespace gsbridge {

void GsFeed::Begin(const char* data, size_t length, std::vector<GsCommentScanner::Comment> comments) {
    Clear();
    m_data = data;
    m_length = length;
    m_comments = std::move(comments);
}

void GsFeed::Clear() {
    m_data = nullptr;
    m_length = m_pos = m_end = 0;
    m_comments.clear();
    m_next = 0;
}

size_t GsFeed::PieceEnd() const {
    size_t end = std::min(m_length, m_pos + m_pieceSize);
    // With pieces of 100 bytes, position 0 and a comment ending at 40, the piece is [0, 40).
    if (m_next < m_comments.size() && m_comments[m_next].end <= end) end = m_comments[m_next].end;
    return end;
}

std::string_view GsFeed::Piece() {
    m_end = PieceEnd();
    return std::string_view(m_data + m_pos, m_end - m_pos);
}

const std::string* GsFeed::Finish() {
    m_pos = m_end;
    if (m_next >= m_comments.size() || m_comments[m_next].end != m_pos) return nullptr;
    return &m_comments[m_next++].text;
}

bool GsFeed::MayChain() const {
    if (m_data == nullptr || m_end >= m_length) return false;
    return m_next >= m_comments.size() || m_comments[m_next].end != m_end;
}

// Needs MayChain to be true: m_next stays put here, so chaining past a comment's end would yield
// an empty piece.
std::string_view GsFeed::Chain() {
    m_pos = m_end;
    return Piece();
}

}  // namespace gsbridge
