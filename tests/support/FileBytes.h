#pragma once
#include <string>

namespace tess_test {

// The whole file as bytes; throws when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes the bytes exactly (no line-end translation); throws on failure.
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace tess_test
