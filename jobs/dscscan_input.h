#pragma once
#include <cstdio>
#include <string>
#include <vector>

// The scanner's view of its file: bytes ahead of the current position on demand, with the
// byte offset from where the scan began. Lines are passed over without being held, so a file
// of very long lines needs no more memory than the lookahead of one token.
class DscInput {
  public:
    explicit DscInput(FILE* file) : m_file(file) {}

    // The byte `ahead` places past the current position, or -1 past the end of the file.
    int Peek(size_t ahead);
    bool StartsWith(size_t ahead, const char* text);
    void Skip(size_t count);
    long Offset() const { return m_base + static_cast<long>(m_pos); }
    bool AtEnd() { return Peek(0) < 0; }
    bool ReadFailed() const { return m_failed; }

    // Length of the line end at `ahead` ("\r\n", "\r" or "\n"), 0 when there is none.
    size_t LineEndAt(size_t ahead);
    // Passes over the rest of the line, and its line end when `with_end` is set.
    void SkipLine(bool with_end);
    // Passes over everything before the next byte `stop`; false when the file ends first.
    bool SkipTo(char stop);
    // Passes over everything before `offset` (nothing when it lies behind).
    void SkipToOffset(long offset);
    // Finds `text` at or after the current position and moves to the byte before it (or to
    // where the search began); false, at the end of the file, when it is not there.
    bool FindAndBackUp(const std::string& text);

  private:
    bool Fill(size_t wanted);

    FILE* m_file;
    std::vector<char> m_buffer;
    size_t m_pos = 0;  // current position in m_buffer
    long m_base = 0;   // offset of m_buffer[0]
    bool m_eof = false;
    bool m_failed = false;
};
