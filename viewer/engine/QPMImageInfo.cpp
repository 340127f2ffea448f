#include "viewer/engine/QPMImageInfo.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "core/tiff/TIFFFile.h"
#include "core/units/Dimension.h"

namespace {

// The process inks and the other colours that have a letter of their own.
const std::map<std::string, const char*>& ColorLetters() {
    static const std::map<std::string, const char*> letters = {
        {"Cyan", "C"},  {"Magenta", "M"}, {"Yellow", "Y"}, {"Black", "K"}, {"Red", "R"},
        {"Green", "G"}, {"Blue", "B"},    {"Orange", "O"}, {"White", "W"},
    };
    return letters;
}

// The private tag of the ink simulations: four 16-bit values per ink, C, M, Y and K.
constexpr ttag_t kTagCMYKEquivalent = 34032;

}  // namespace

const char* QPMColorLetter(const std::string& inkName) {
    const auto it = ColorLetters().find(inkName);
    return it == ColorLetters().end() ? nullptr : it->second;
}

QPMImageInfo::QPMImageInfo(ErrStack* errors, const char* path) : m_pImpl(std::make_shared<Impl>()) {
    auto file = std::make_shared<Ostrel::TIFFFile>();
    m_pImpl->file = file;
    const bool opened = Open(errors, path);
    if (opened && m_pImpl->ok) return;
    m_pImpl->ok = false;
    if (errors)
        for (const std::string& message : file->GetErrors()) errors->Push(-1, message.c_str());
    m_pImpl->file.reset();
}

bool QPMImageInfo::Open(ErrStack* errors, const char* path) {
    auto fail = [errors](const char* text) {
        if (errors) errors->Push(-1, text);
        return false;
    };
    Ostrel::TIFFFile& file = *m_pImpl->file;
    // Read, not mapped: the renders read the rows they need, and the file's pages stay out of
    // the viewer's memory.
    if (!path || !file.Open(path, "rm")) return fail("Unsupported format");
    int bits = 0;
    if (!file.GetFieldAs(TIFFTAG_BITSPERSAMPLE, &bits)) return fail("Error getting bits per sample");
    if (bits != 1) return fail("Only 1 bit per sample is supported");
    // The renders read each ink's plane on its own; inks interleaved in one plane cannot be.
    unsigned short planar = PLANARCONFIG_CONTIG, samples = 1;
    file.GetFieldAs(TIFFTAG_PLANARCONFIG, &planar, true);
    file.GetFieldAs(TIFFTAG_SAMPLESPERPIXEL, &samples, true);
    if (planar != PLANARCONFIG_SEPARATE && samples > 1) return fail("Only files with one plane per ink are supported");

    // The viewer counts pixels and rows in 32-bit integers (its bounds and tiles): a larger
    // image, or one without pixels, is refused before anything is sized by it.
    std::uint32_t width = 0, height = 0;
    file.GetFieldAs(TIFFTAG_IMAGEWIDTH, &width, true);
    file.GetFieldAs(TIFFTAG_IMAGELENGTH, &height, true);
    if (width == 0 || height == 0) return fail("The image has no pixels");
    if (width > std::uint32_t(INT32_MAX) || height > std::uint32_t(INT32_MAX)) {
        const std::string text =
            "The image is too large to show (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        return fail(text.c_str());
    }
    m_rBounds = {0, 0, static_cast<LONG>(width - 1), static_cast<LONG>(height - 1)};

    m_pImpl->ok = true;
    ZImageDescription description;
    description.m_sPath = path;
    description.m_sCreator = "TIFF";
    description.m_sKind = "CT";
    Ostrel::Dimension resolution;
    if (file.GetResolution(resolution)) {
        description.m_xResolution = PResolutionFromQuantity(resolution.GetWidth());
        description.m_yResolution = PResolutionFromQuantity(resolution.GetHeight());
    }
    Ostrel::Dimension physical;
    if (file.GetPhysicalSize(physical)) {
        description.m_dWidth = physical.GetWidth().GetValue();
        description.m_dHeight = physical.GetHeight().GetValue();
    }
    m_vDescriptions.push_back(description);

    std::vector<std::string> inks;
    if (!file.GetInkNames(inks)) {
        m_pImpl->ok = false;
        fail("Couldn't get ink names");
    }
    // A colour file is shown as its complementary inks.
    int number = 1;
    const bool rgb = inks.size() >= 3 && inks[0] == "Red";
    for (size_t i = 0; i < inks.size(); ++i) {
        static const char* const kComplements[] = {"Cyan", "Magenta", "Yellow"};
        AddChannel(rgb && i < 3 ? kComplements[i] : inks[i], 0, 255, number);
    }
    // Names beyond the planes have no plane to show.
    if (m_vChannels.size() > samples) m_vChannels.resize(samples);
    ReadSimulations();

    std::uint32_t rows = 0;
    file.GetFieldAs(TIFFTAG_ROWSPERSTRIP, &rows, true);
    // libtiff's default is 2^32 - 1: the whole image in one strip.
    m_pImpl->rowsPerStrip = std::min<std::uint32_t>(std::max<std::uint32_t>(rows, 1), std::max(GetHeight(), 1));
    m_pImpl->scanlineSize = file.GetTIFF() ? static_cast<std::int64_t>(TIFFScanlineSize(file.GetTIFF().get())) : 0;
    return true;
}

void QPMImageInfo::AddChannel(const std::string& name, int minimum, int maximum, int& number) {
    const char* letter = QPMColorLetter(name);
    std::string shortName = letter ? letter : "s" + std::to_string(number++);
    m_vChannels.emplace_back(name, shortName, minimum, maximum);
}

void QPMImageInfo::ReadSimulations() {
    TIFF* tif = m_pImpl->file->GetTIFF().get();
    // Whoever registered the tag first decides how libtiff hands out its count; an unknown tag
    // comes back with a 32-bit count.
    const TIFFField* field = tif ? TIFFFindField(tif, kTagCMYKEquivalent, TIFF_ANY) : nullptr;
    if (!field || !TIFFFieldPassCount(field) || TIFFFieldDataType(field) != TIFF_SHORT) return;
    const std::uint16_t* values = nullptr;
    std::uint32_t count = 0;
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
        if (!TIFFGetField(tif, kTagCMYKEquivalent, &count, &values)) return;
    } else {
        std::uint16_t shortCount = 0;
        if (!TIFFGetField(tif, kTagCMYKEquivalent, &shortCount, &values)) return;
        count = shortCount;
    }
    if (!values) return;
    for (size_t i = 0; i < m_vChannels.size() && 4 * i + 4 <= count; ++i)
        std::memcpy(m_vChannels[i].m_nCMYKSim, values + 4 * i, 4 * sizeof(std::uint16_t));
}
