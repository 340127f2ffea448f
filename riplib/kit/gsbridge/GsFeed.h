#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/gsbridge/GsCommentScanner.h"

namespace gsbridge {

// One input call on its way into the interpreter: pieces of at most a given
// size, each ending no later than the next comment's line, so that a comment
// reaches the kit after everything before it was interpreted.
class GsFeed {
  public:
    explicit GsFeed(size_t pieceSize) : m_pieceSize(pieceSize) {}

    // The call's bytes (which stay the caller's until Clear) and the comments the scanner found in them.
    void Begin(const char* data, size_t length, std::vector<GsCommentScanner::Comment> comments);
    void Clear();
    // Between Begin and Clear.
    bool active() const { return m_data != nullptr; }
    bool done() const { return m_pos >= m_length; }

    // The next piece, from where the last one ended.
    std::string_view Piece();
    // The piece was interpreted: the comment at its end, or nullptr when it ends at none.
    const std::string* Finish();
    // Whether the piece after the current one may follow it at once: there is
    // one, and no comment is to reach the kit between them.
    bool MayChain() const;
    // The current piece counts as interpreted; the next one.
    std::string_view Chain();

  private:
    size_t PieceEnd() const;

    const size_t m_pieceSize;
    const char* m_data = nullptr;
    size_t m_length = 0;
    size_t m_pos = 0;  // the current piece is [m_pos, m_end)
    size_t m_end = 0;
    std::vector<GsCommentScanner::Comment> m_comments;
    size_t m_next = 0;  // the first comment not yet sent
};

}  // namespace gsbridge
