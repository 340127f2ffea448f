// A reader that takes a path gets each input as one file in a private temporary folder: the
// same file is rewritten for every input, and the folder goes when the fuzzer ends. The folder
// lies in memory where the system has a memory file system: readers whose settings are written
// for every input (the registry's database) would otherwise wait on the disk.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/TempDir.h"

namespace fuzz_support {

class FuzzInputFile {
  public:
    explicit FuzzInputFile(const std::string& name) : m_folder(Base()), m_path(m_folder.file(name)) {}

    const std::string& path() const { return m_path; }
    const tess_test::TempDir& folder() const { return m_folder; }

    // false when the file cannot be written (the input is then skipped).
    bool Write(const uint8_t* data, size_t size) const {
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (!file) return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && written;
    }

  private:
    static std::string Base() {
        const char* memory = "/dev/shm";
        return ::access(memory, W_OK | X_OK) == 0 ? memory : tess_test::TempDir::DefaultBase();
    }

    tess_test::TempDir m_folder;
    std::string m_path;
};

}  // namespace fuzz_support
