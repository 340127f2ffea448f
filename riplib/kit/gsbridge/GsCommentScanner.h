#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gsbridge {

// Finds, in the bytes fed to the interpreter, the comment lines that the kit's
// devices read ("%%PlateColor:", OPI file names), across chunk boundaries.
class GsCommentScanner {
  public:
    struct Comment {
        size_t end;        // offset in the scanned data just past the comment's line end
        std::string text;  // without the leading '%' characters: "PlateColor: Cyan"
    };

    // The comments whose line ends inside data, in order.
    std::vector<Comment> Scan(std::string_view data);

  private:
    enum class State { LineStart, InLine, Matching, Collecting };
    State m_state = State::LineStart;
    std::string m_line;
};

}  // namespace gsbridge
