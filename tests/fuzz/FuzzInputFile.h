// A reader that takes a path gets each input as one file in a private temporary folder: the
// same file is rewritten for every input, and the folder goes when the fuzzer ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/TempDir.h"

namespace fuzz_support {

class FuzzInputFile {
  public:
    explicit FuzzInputFile(const std::string& name) : m_path(m_folder.file(name)) {}

    const std::string& path() const { return m_path; }
    const tess_test::TempDir& folder() const { return m_folder; }

    // false when the file cannot be written (the input is then skipped).
    bool Write(const uint8_t* data, size_t size) const { return WriteTo(m_path, data, size); }

    // Another file of the folder, for readers that are given more than one.
    static bool WriteTo(const std::string& path, const uint8_t* data, size_t size) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

  private:
    tess_test::TempDir m_folder;
    std::string m_path;
};

}  // namespace fuzz_support
