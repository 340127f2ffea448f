// The colour analysis reads every input file of a job before it is ripped: a PDF's pages,
// resources and colour spaces, or a PostScript file's comments with the plate lists of a DCS
// file. Whatever the bytes, the analysis may not crash or leak, and what it found must be
// readable page by page and colorant by colorant. Built once per kind of input, which the file's
// name (TESS_FUZZ_INPUT_NAME) and the seeds decide.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jobs/ColorUsageFile.h"
#include "tests/fuzz/FuzzInputFile.h"

namespace {

// Pages read back after the analysis: a file may say it has very many.
constexpr size_t kPagesRead = 64;

void ReadBack(const ColorUsageFile& file) {
    double corners[4];
    for (size_t page = 0; page < kPagesRead && page <= size_t(std::max(file.GetPageCount(), 0)); ++page) {
        for (size_t box = 0; box < kPageBoxCount; ++box)
            if (const PageBox* found = file.GetPageBox(page, box))
                found->Get(corners[0], corners[1], corners[2], corners[3]);
        (void)file.GetPageRotation(page);
        (void)file.GetPlatePage(page);
    }
    size_t names = 0;
    for (size_t i = 0; i < file.GetColorantCount(); ++i) {
        const Colorant& colorant = file.GetColorant(i);
        names += colorant.name.size() + colorant.writtenName.size() + colorant.plateFile.size();
        // A plate file named is a file beside the input, never a path.
        if (colorant.plateFile.find('/') != std::string::npos) std::abort();
    }
    if (file.CountFlagged() > int(file.GetColorantCount()) || names > (std::size_t(1) << 30)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_support::FuzzInputFile input(TESS_FUZZ_INPUT_NAME);
    if (!input.Write(data, size)) return 0;
    ColorUsageFile file;
    if (file.Analyze(input.path())) ReadBack(file);
    return 0;
}
