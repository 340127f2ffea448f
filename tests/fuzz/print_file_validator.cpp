// A file given to print may be a ready print file, which the validator judges by its first
// bytes. Whatever they are, the judgement may not crash, reads no byte past those it was given,
// and is the same for the file as for its first bytes; a rejection worth telling says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "printers/models/PrintFileValidator.h"
#include "tests/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_support::FuzzInputFile input("input.prn");
    // A copy of exactly the bytes tested, so that a read past them is caught.
    const size_t tested = std::min(size, kPrintFileTestBytes);
    const std::vector<uint8_t> head(data, data + tested);
    const PrintFileCheck bytes = CheckPrintFileBytes(head.data(), head.size());
    if (bytes.result == PrintFileCheck::kCannotOpen) std::abort();
    if (!input.Write(data, size)) return 0;
    const PrintFileCheck file = CheckPrintFile(input.path());
    if (file.result != bytes.result || file.message != bytes.message) std::abort();
    return 0;
}
