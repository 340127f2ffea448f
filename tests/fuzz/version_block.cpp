// The version block is read from binaries found beside the program (the RIP library). Whatever
// the bytes of the file, finding and reading its block must not crash, read out of bounds or
// hand out a value that is not a terminated text inside the block.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_version.h"

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/version_block_XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) std::abort();
        close(fd);
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* out = std::fopen(InputPath().c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const DWORD blockSize = GetFileVersionInfoSizeA(InputPath().c_str(), nullptr);
    if (blockSize == 0) return 0;
    std::vector<unsigned char> block(blockSize);
    if (!GetFileVersionInfoA(InputPath().c_str(), 0, blockSize, block.data())) std::abort();
    for (const char* path : {"\\StringFileInfo\\040904E4\\FileVersion", "\\StringFileInfo\\040704E4\\InternalName"}) {
        LPVOID value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block.data(), path, &value, &length)) continue;
        const auto* text = static_cast<const unsigned char*>(value);
        if (text < block.data() || text >= block.data() + block.size()) std::abort();
        if (std::memchr(text, 0, static_cast<std::size_t>(block.data() + block.size() - text)) == nullptr) std::abort();
    }
    return 0;
}
