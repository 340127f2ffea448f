/*
 * Reads one token ahead, so that the end is known before Next is called; the character range is
 * not copied and must outlive the tokenizer.
 */
#include "core/base/StringTokenizer.h"

#include <utility>

StringTokenizer::StringTokenizer(const char* begin, const char* end, std::string separators)
    : m_position(begin), m_end(end), m_separators(std::move(separators)) {
    Read();
}

std::string StringTokenizer::Next() {
    std::string token = std::move(m_token);
    Read();
    return token;
}

// Stops on the separator after the token; the next call skips it.
void StringTokenizer::Read() {
    m_token.clear();
    const auto isSeparator = [this](char c) { return m_separators.find(c) != std::string::npos; };
    while (m_position != m_end && isSeparator(*m_position)) ++m_position;
    while (m_position != m_end && !isSeparator(*m_position)) m_token += *m_position++;
}
