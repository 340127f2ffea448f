/*
 * Moves whole files between disk and strings in binary mode, and reports a file that cannot be
 * opened as a std::runtime_error naming the path.
 */
#include "tests/support/FileBytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tess_test {

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here, because write does nothing on a stream that has already
    // failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tess_test
