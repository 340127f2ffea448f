#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Whether a file is a ready print file: a command stream in the printer's language, judged by
// its first bytes up to its first band of data.
struct PrintFileCheck {
    enum Result { kPasses, kRejected, kCannotOpen };
    Result result = kRejected;
    // Why the file cannot be opened, or a rejection worth telling; empty otherwise.
    std::string message;
};

// The bytes tested: at most the first 128 of the file.
constexpr size_t kPrintFileTestBytes = 128;

PrintFileCheck CheckPrintFileBytes(const uint8_t* bytes, size_t count);
PrintFileCheck CheckPrintFile(const std::string& path);
