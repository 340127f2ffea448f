#pragma once
#include <cstddef>
#include <string_view>

// Paths are split at '/' and at '\' (stored Windows-form paths still parse) and joined with '/'.
inline constexpr char kPathSeparator = '/';

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Position of the last '/' or '\' in text, or npos.
inline std::size_t FindLastPathSeparator(std::string_view text) { return text.find_last_of("/\\"); }

inline bool EndsInPathSeparator(std::string_view text) { return !text.empty() && IsPathSeparator(text.back()); }

// Position of the first '/' or '\' at or after from, or npos.
inline std::size_t FindPathSeparator(std::string_view text, std::size_t from = 0) {
    return text.find_first_of("/\\", from);
}
