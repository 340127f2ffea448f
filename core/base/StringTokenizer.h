#pragma once
#include <string>

// Splits a character range at any of a set of separator characters; runs of separators count
// as one and empty tokens never appear.
class StringTokenizer {
  public:
    StringTokenizer() = default;
    // Reads the first token at once.
    StringTokenizer(const char* begin, const char* end, std::string separators);

    // The current token; then the next one is read.
    std::string Next();
    bool AtEnd() const { return m_token.empty() && m_position == m_end; }
    bool HasMore() const { return !AtEnd(); }

  private:
    void Read();

    const char* m_position = nullptr;
    const char* m_end = nullptr;
    std::string m_token;
    std::string m_separators;
};
