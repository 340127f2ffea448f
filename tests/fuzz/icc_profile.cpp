// ICC profile files come from users and from the documents they import: whatever their bytes,
// the profile library's reading of a file (signatures, description, tags), the profile saved
// again, and the file name an import would give it may not crash or leak. A profile saved reads
// back with the same signatures, and the name is a plain file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/icc/ICCProfileInfo.h"
#include "core/icc/LCMSProfile.h"
#include "tests/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_support::FuzzInputFile input("profile.icc");
    if (!input.Write(data, size)) return 0;
    Ostrel::ICCProfileInfo info;
    if (info.Load(input.path())) {
        (void)Ostrel::IsSuitableGray(info);
        (void)Ostrel::IsSuitableRGB(info);
        (void)Ostrel::IsSuitableCMYK(info);
        (void)Ostrel::IsPrinterProfile(info);
        info.MarkDuplicate();
        const std::string name = Ostrel::ProfileFileName(info.GetDescription(), 200);
        if (name.empty() || name.size() > 200 || name.find('/') != std::string::npos || name == "." || name == "..")
            std::abort();
    }

    const LCMSLib::Profile profile(data, size);
    if (!profile.IsOpen()) return 0;
    std::string description;
    profile.GetDescription(description);
    const unsigned saved = profile.GetSize();
    const auto bytes = profile.SaveToMemory();
    if (!bytes) return 0;
    const LCMSLib::Profile back(bytes.get(), saved);
    if (!back.IsOpen() || back.GetColorSpace() != profile.GetColorSpace() ||
        back.GetDeviceClass() != profile.GetDeviceClass())
        std::abort();
    return 0;
}
