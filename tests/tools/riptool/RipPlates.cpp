/*
 * Rips a file with the host tool and with Ghostscript, reads both sets of plates back as 8-bit ink
 * and measures how far apart they are. Rip and RunGhostscript run shell commands that leave TIFF
 * files behind, ReadPlane turns one plate of such a file into a Plane, and Compare reduces two
 * planes to two figures. ExpectAgreesWithGhostscript does this for every page and plate it finds,
 * InkRatioToGhostscript for the total ink of one plate on the first page.
 */
#include "tests/tools/riptool/RipPlates.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "tests/support/TiffPlanes.h"

namespace rip_test {

// Fills the plane with one byte per pixel, 255 for full ink once any inversion is done; 1-bit
// samples become 0 or 255. The sample number picks a channel of chunky pixels or a plane of
// separate ones. On false the plane may already have been resized.
bool ReadPlane(const std::string& path, int sample, bool light_is_min_black, Plane* plane) {
    tess_test::TiffPlanes tiff;
    if (!tiff.Read(path, sample)) return false;
    const uint32_t w = tiff.width, h = tiff.height;
    // In a min-is-black file 0 is black, which as a separation means full ink. The caller has to
    // ask for the inversion too, so a plate that already stores ink is left as it is.
    const bool invert = light_is_min_black && tiff.photometric == PHOTOMETRIC_MINISBLACK;
    plane->width = int(w);
    plane->height = int(h);
    plane->ink.assign(size_t(w) * h, 0);
    const bool chunky = tiff.planar == PLANARCONFIG_CONTIG && tiff.samples > 1;
    // Pixel x lies at x * step + first: sample 3 of chunky CMYK has pixel 2 at byte 11.
    const size_t step = chunky ? tiff.samples : 1, first = chunky ? size_t(sample) : 0;
    // This has to come before the planes are indexed by the sample number. Chunky 1-bit pixels are
    // refused, as the loop below takes each bit for a whole pixel.
    if (!((tiff.bits == 8 || (tiff.bits == 1 && !chunky)) && sample < tiff.samples)) return false;
    const std::vector<uint8_t>& data = tiff.planes[chunky ? 0 : size_t(sample)];
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* line = data.data() + size_t(y) * tiff.line_bytes;
        for (uint32_t x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
            const uint8_t v = tiff.bits == 1 ? ((line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : line[x * step + first];
            plane->ink[size_t(y) * w + x] = invert ? 255 - v : v;
        }
    }
    return true;
}

namespace {

// The order is that of the plate numbers: InkRatioToGhostscript looks up plate 3 as Black.
const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Ghostscript's separations of `input` by `device` at `dpi` into `dir`, page n's
// plate "Name" as "ref<n>(Name).tif", on the media the host tool rips it on.
int RunGhostscript(const std::string& input, double dpi, const std::string& device, const std::string& dir,
                   const Profiles* profiles = nullptr) {
    const bool eps = EndsWith(input, ".eps"), pdf = EndsWith(input, ".pdf");
    const std::string media = eps ? " -dEPSCrop" : pdf ? "" : " -sPAPERSIZE=letter";
    // Without profiles Ghostscript converts colours by its plain formulas instead of ICC; with
    // them it gets the same three files that the host tool is given.
    const std::string colour = profiles == nullptr
                                   ? " -dUseFastColor"
                                   : " -sOutputICCProfile='" + profiles->output + "' -sDefaultRGBProfile='" +
                                         profiles->rgb_input + "' -sDefaultCMYKProfile='" + profiles->cmyk_input + "'";
    return std::system(("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=" + device + colour + " -r" +
                        std::to_string(int(dpi)) + media + " -sOutputFile='" + dir + "/ref%d.tif' '" + input + "'")
                           .c_str());
}

std::string RefPlate(const std::string& dir, int page, const std::string& plate) {
    return dir + "/ref" + std::to_string(page) + "(" + plate + ").tif";
}

// Our page `page`: the first page is the name itself, later ones get "-<page>".
std::string OurPage(const std::string& dir, int page) {
    return dir + (page == 1 ? "/ours.tif" : "/ours-" + std::to_string(page) + ".tif");
}

}  // namespace

// Each plane is indexed by its own width, so a plate one pixel wider still lines up row by row. A
// difference of 51 in every pixel gives a mean of 0.2, and 25 of 255 is the last step within 10 %.
// With no common pixels the divisor is 1 and the close share 0, so an empty plate cannot pass for
// agreement.
Agreement Compare(const Plane& mine, const Plane& ref) {
    const int w = std::min(mine.width, ref.width), h = std::min(mine.height, ref.height);
    double total = 0;
    size_t close = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int d = std::abs(int(mine.ink[size_t(y) * size_t(mine.width) + size_t(x)]) -
                                   int(ref.ink[size_t(y) * size_t(ref.width) + size_t(x)]));
            total += d;
            close += d <= 25 ? 1 : 0;
        }
    }
    const double pixels = std::max(1.0, double(w) * h);
    return {total / pixels / 255.0, double(close) / pixels};
}

// The pages and spots are learned from the files in the directory, so it must hold no ref files of
// an earlier run. A failed ASSERT ends this function but not the test that called it.
void ExpectAgreesWithGhostscript(const std::string& label, const std::string& input, double dpi, const std::string& dir,
                                 const Profiles* profiles) {
    ASSERT_EQ(RunGhostscript(input, dpi, "tiffsep", dir, profiles), 0) << label;
    // The plates Ghostscript wrote on any page: the process ones, then its spots by name.
    std::vector<std::string> plates(std::begin(kProcess), std::end(kProcess)), spots;
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const size_t open = name.find('(');
        // A file without a parenthesis, such as a page's composite, is passed over. The length
        // check keeps the subtraction below from wrapping: "ref1(Cyan).tif" has 14 characters with
        // the parenthesis at 4, which leaves 4 for the name.
        if (name.rfind("ref", 0) != 0 || open == std::string::npos || name.size() < open + 6 ||
            !EndsWith(name, ").tif"))
            continue;
        // atoi stops at the parenthesis, so only the page number is read.
        pages = std::max(pages, std::atoi(name.c_str() + 3));
        const std::string plate = name.substr(open + 1, name.size() - open - 6);
        if (std::find(plates.begin(), plates.end(), plate) == plates.end() &&
            std::find(spots.begin(), spots.end(), plate) == spots.end())
            spots.push_back(plate);
    }
    ASSERT_GT(pages, 0) << label;
    // A directory is listed in no set order; sorting gives the spots the same plate numbers on
    // every run.
    std::sort(spots.begin(), spots.end());
    // A place in this list is also the sample number in our file: process plates 0 to 3, then the
    // spots in the order they are handed to Rip.
    plates.insert(plates.end(), spots.begin(), spots.end());
    const std::string managed = profiles == nullptr ? ""
                                                    : "--iccout '" + profiles->output + "' --iccin '" +
                                                          profiles->rgb_input + "," + profiles->cmyk_input + "'";
    ASSERT_EQ(Rip(input, dpi, spots, dir + "/ours.tif", dir + "/riptool.log", managed), 0) << label;
    EXPECT_FALSE(std::filesystem::exists(OurPage(dir, pages + 1)))
        << label << ": more pages than Ghostscript's " << pages;
    for (int page = 1; page <= pages; ++page) {
        for (size_t p = 0; p < plates.size(); ++p) {
            const std::string ref_plate = RefPlate(dir, page, plates[p]);
            if (!std::filesystem::exists(ref_plate)) continue;  // a spot another page uses
            const std::string where = label + " page " + std::to_string(page) + " " + plates[p];
            Plane mine, ref;
            ASSERT_TRUE(ReadPlane(OurPage(dir, page), int(p), false, &mine)) << where;
            // Ghostscript writes each plate as a gray file of its own, hence sample 0 with the
            // inversion, while ours holds all plates in one file as ink.
            ASSERT_TRUE(ReadPlane(ref_plate, 0, true, &ref)) << where;
            EXPECT_LE(std::abs(mine.width - ref.width), 1) << where;
            EXPECT_LE(std::abs(mine.height - ref.height), 1) << where;
            const Agreement a = Compare(mine, ref);
            std::printf("[ FIGURES  ] %s: mean difference %.2f %%, %.2f %% of pixels within 10 %%\n", where.c_str(),
                        a.mean_difference * 100, a.close_share * 100);
            // The two limits catch different faults: if 4 % of the pixels are off by 51 levels,
            // the mean is only 0.008 and passes, but the close share of 0.96 does not.
            EXPECT_LE(a.mean_difference, 0.02) << where << ": mean absolute difference";
            EXPECT_GE(a.close_share, 0.97) << where << ": pixels within 10 %";
        }
    }
}

// Our ink divided by Ghostscript's, 1 when both lay down the same amount. The result is -1 when a
// command fails, a plate cannot be read or the reference has no ink. The plate must be 0 to 3, as
// it indexes the process names.
double InkRatioToGhostscript(const std::string& input, double dpi, int plate, const std::string& dir, int bits) {
    if (RunGhostscript(input, dpi, bits == 1 ? "tiffsep1" : "tiffsep", dir) != 0) return -1;
    if (Rip(input, dpi, {}, dir + "/ours.tif", dir + "/riptool.log", bits == 1 ? "--bits 1" : "") != 0) return -1;
    Plane mine, ref;
    if (!ReadPlane(dir + "/ours.tif", plate, false, &mine) ||
        !ReadPlane(RefPlate(dir, 1, kProcess[plate]), 0, true, &ref))
        return -1;
    // The sum runs in double because a fully inked Letter page at 600 dpi adds up to about 8.6
    // billion, more than a 32-bit int holds.
    const auto ink = [](const Plane& p) { return std::accumulate(p.ink.begin(), p.ink.end(), 0.0); };
    return ink(ref) > 0 ? ink(mine) / ink(ref) : -1;
}

// Returns what std::system gives, 0 for success. The tool's error output goes to the log, which
// RipProcessPlates reads back for its failure message.
int Rip(const std::string& input, double dpi, const std::vector<std::string>& spots, const std::string& out,
        const std::string& log, const std::string& options) {
    std::string command = std::string(RIPTOOL) + " --lib " + KELV3NT_PATH + " --libdir " + KELV_LIBDIR + " --dpi " +
                          std::to_string(dpi) + " --bits 8";
    for (const std::string& spot : spots) command += " --spot '" + spot + "'";
    // The caller's options follow the built-in ones, so "--bits 1" stands after "--bits 8" in the
    // same command.
    if (!options.empty()) command += " " + options;
    command += " --out '" + out + "' '" + input + "' 2>'" + log + "'";
    return std::system(command.c_str());
}

::testing::AssertionResult RipProcessPlates(const std::string& input, double dpi, const std::string& out,
                                            const std::string& log, std::vector<Plane>* plates) {
    static const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};
    // There are four planes even on failure, so a caller that goes on can still index them, though
    // they may be empty.
    plates->assign(4, {});
    if (Rip(input, dpi, {}, out, log) != 0) return ::testing::AssertionFailure() << std::ifstream(log).rdbuf();
    for (int i = 0; i < 4; ++i) {
        if (!ReadPlane(out, i, false, &(*plates)[size_t(i)]))
            return ::testing::AssertionFailure() << "no " << kProcess[i] << " plate";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace rip_test
