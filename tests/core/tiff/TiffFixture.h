#pragma once
#include <tiffio.h>

#include <functional>
#include <string>

namespace tess_test {

// Tags the tests register with libtiff for every handle, so that fixtures can hold one value
// of the types no standard tag has.
constexpr ttag_t kTagSShort = 65100;
constexpr ttag_t kTagSRational = 65101;
constexpr ttag_t kTagDouble = 65102;
constexpr ttag_t kTagNaN = 65103;

// Writes a one-strip 8-bit TIFF of width x height pixels and samples channels (min-is-black
// unless fields says otherwise); fields sets whatever else the test needs before the pixels.
// Throws when libtiff refuses.
void WriteTiff(const std::string& path, unsigned width, unsigned height, unsigned samples,
               const std::function<void(TIFF*)>& fields = {});

}  // namespace tess_test
