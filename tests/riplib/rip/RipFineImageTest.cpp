// Images with far more rows than the device has pixels for them, made by a
// procedure or read from the job's own file, ripped through the host tool on a
// small page at a low resolution under a disk limit of 1 MiB (the page writer
// must not store rows no pixel shows) and compared with Ghostscript's own
// separations of the same page by the corpus rule.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr double kDpi = 72;

struct Page {
    const char* name;
    const char* text;
};

void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

// 32 rows of 20000 samples: 8 x 8 squares (even and odd rows of squares)
// sprinkled with single samples, at another place in each of 16 variants, so
// that no row is its neighbour's and a fax coder cannot make them small.
#define SQUARE_ROWS                                                                                 \
    "/w 20000 def /bytes w 8 idiv def\n"                                                            \
    "/rows 32 array def\n"                                                                          \
    "0 1 31 { /v exch def /s bytes string def\n"                                                    \
    "  0 1 bytes 1 sub { /j exch def s j j 8 mul 2500 idiv v 16 idiv add 2 mod 255 mul put } for\n" \
    "  v 16 mod 7 mul 32 mod 32 bytes 1 sub { /j exch def s j s j get 16#10 xor put } for\n"        \
    "  rows v s put } for\n"                                                                        \
    "/r 0 def\n"                                                                                    \
    "/nextrow { rows r 2500 idiv 2 mod 16 mul r 7 mul 16 mod add get /r r 1 add def } def\n"

const Page kPages[] = {
    // 20000 x 20000 samples (50 MB of rows) on 2 x 2 inches: 139 rows to a pixel.
    {"ProcedureImage", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 144\n%%EndComments\n" SQUARE_ROWS
                       "144 144 scale w w 1 [w 0 0 w neg 0 w] { nextrow } image showpage\n"},
    // The same painted in global VM mode (as a job downloading fonts may leave it).
    {"ProcedureImageGlobalVM",
     "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 144\n%%EndComments\ntrue setglobal\n" SQUARE_ROWS
     "144 144 scale w w 1 [w 0 0 w neg 0 w] { nextrow } image false setglobal showpage\n"},
    // The same image given in strings of 1700 bytes, which cross its rows.
    {"ProcedureImageInPieces", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 144\n%%EndComments\n" SQUARE_ROWS
                               "/piece 1700 string def /cur () def\n"
                               "/nextpiece { /pos 0 def\n"
                               "  { pos 1700 ge { exit } if cur length 0 eq { /cur nextrow def } if\n"
                               "    /m cur length 1700 pos sub min def piece pos cur 0 m getinterval putinterval\n"
                               "    /cur cur m cur length m sub getinterval def /pos pos m add def } loop piece } def\n"
                               "144 144 scale w w 1 [w 0 0 w neg 0 w] { nextpiece } image showpage\n"},
    // 200 x 2000 CMYK samples in the dictionary form, rows of eight kinds in bands
    // of 250: the rows kept are those of each pixel's band.
    {"CmykImageDictionary",
     "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 144\n%%EndComments\n"
     "/kinds [ 0 1 7 { /k exch def 800 string dup 0 1 799 { /i exch def\n"
     "  i i 4 mod k add 3 mod 0 eq { i 200 mul k 32 mul add 255 and } { 0 } ifelse put dup } for pop } for ] def\n"
     "/r 0 def /DeviceCMYK setcolorspace 144 144 scale\n"
     "<< /ImageType 1 /Width 200 /Height 2000 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]\n"
     "   /ImageMatrix [200 0 0 -2000 0 2000] /DataSource { kinds r 250 idiv get /r r 1 add def } >> image\n"
     "showpage\n"},
    // The same as a stencil mask in the dictionary form, painted in magenta.
    {"ProcedureMaskDictionary", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 144\n%%EndComments\n" SQUARE_ROWS
                                "0 1 0 0 setcmykcolor 144 144 scale\n"
                                "<< /ImageType 1 /Width w /Height w /BitsPerComponent 1 /Decode [0 1]\n"
                                "   /ImageMatrix [w 0 0 w neg 0 w] /DataSource { nextrow } >> imagemask showpage\n"},
};

// A 64 x 1200 image read as binary from the job's own file, more than four rows
// to a pixel, whose data the job's program follows: rows left unread there would
// run as a program, and what follows must still run. `source' reads the file:
// the file itself, or a procedure reading it.
std::string FileImagePage(const std::string& source) {
    std::string page =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 144\n%%EndComments\n/row 8 string def\n"
        "gsave 144 144 scale 64 1200 1 [64 0 0 -1200 0 1200] " +
        source + " image ";
    for (int r = 0; r < 1200; ++r) {
        const bool odd = (r / 100) % 2 != 0;
        page += std::string(4, odd ? '\xff' : '\0') + std::string(4, odd ? '\0' : '\xff');
    }
    page += "\ngrestore 0 0 1 0 setcmykcolor 36 36 72 72 rectfill showpage\n";
    return page;
}

class RipFineImageTest : public ::testing::TestWithParam<Page> {
  protected:
    // The limit the library sets a job's disk at (pages of 4096 bytes): 1 MiB,
    // where the image's samples stored as they came would take several.
    void SetUp() override { ::setenv("OSTRELPSDISKPGS", "256", 1); }
    void TearDown() override { ::unsetenv("OSTRELPSDISKPGS"); }
};

TEST_P(RipFineImageTest, RipsWithinTheDiskLimitAndAgreesWithGhostscript) {
    tess_test::TempDir dir;
    const std::string input = dir.file("page.eps");
    std::ofstream(input) << GetParam().text;
    rip_test::ExpectAgreesWithGhostscript(GetParam().name, input, kDpi, dir.path());
}

INSTANTIATE_TEST_SUITE_P(Pages, RipFineImageTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

TEST(RipFineImageFileTest, AnImageReadFromTheJobsFileLeavesTheRestOfTheJobToRun) {
    for (const char* source : {"currentfile", "{ currentfile row readstring pop }"}) {
        tess_test::TempDir dir;
        const std::string input = dir.file("page.eps");
        std::ofstream(input) << FileImagePage(source);
        rip_test::ExpectAgreesWithGhostscript(source, input, kDpi, dir.path());
    }
}

}  // namespace

// A procedure image far finer than the device, turned, flipped and scaled by
// parts of a pixel, gives the plates of the image of one sample per pixel
// cell that holds the samples under the cells' centres (the rows of the cells
// of its height, the columns of those of its width); as a 1-bit image, an
// 8-bit one in the dictionary form and a stencil mask, the 1-bit ones also of
// rows of long runs, which the page writer stores otherwise. At 72 dpi a pixel
// is a point, so the cells along an axis are its length in points, rounded up.
namespace sampled_like_device {

constexpr int kWidth = 2000, kHeight = 1500, kKinds = 16;

struct Placement {
    const char* name;
    const char* transform;  // from the page's middle, before the image's unit square
    double sx, sy;          // the unit square's sides in points
    // The image matrix for w x h samples, %1$d the width and %2$d the height.
    const char* matrix;
};

const Placement kPlacements[] = {
    {"Upright", "", 100.5, 100.5, "[%1$d 0 0 %2$d neg 0 %2$d]"},
    {"BottomUp", "", 120.25, 90.5, "[%1$d 0 0 %2$d 0 0]"},
    {"TurnedAndMirrored", "90 rotate", 110.5, 70.25, "[%1$d neg 0 0 %2$d neg %1$d %2$d]"},
    {"UpsideDown", "180 rotate", 60.75, 130.5, "[%1$d 0 0 %2$d 0 0]"},
    {"Turned30", "30 rotate", 80.25, 120.75, "[%1$d 0 0 %2$d neg 0 %2$d]"},
};

enum class Form { OneBit, EightBitDictionary, Mask };
enum class Rows { Varied, LongRuns };

struct Case {
    Placement placement;
    Form form;
    Rows rows;
};

int bits_of(Form form) { return form == Form::EightBitDictionary ? 8 : 1; }

// Sample x of a row of the fine image's kind `kind`: a small generator's bits,
// or runs of 700 samples or more, of another length and place in each kind.
int kind_sample(int x, int kind, int bits, Rows rows) {
    if (rows == Rows::LongRuns) return (x + 97 * kind) / (700 + 41 * kind) % 2;
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(kind + 1) * 40503u;
    h ^= h >> 13;
    h *= 2246822519u;
    h ^= h >> 16;
    return int(bits == 1 ? h & 1 : h & 255);
}

// Sample (x, y) of the fine image: its rows of sixteen kinds in turn, seven
// apart, so that neighbouring rows differ.
int fine_sample(int x, int y, int bits, Rows rows) { return kind_sample(x, y * 7 % kKinds, bits, rows); }

// The centre of cell i of n over `samples`.
int centre(int i, int n, int samples) { return int((2 * int64_t(i) + 1) * samples / (2 * int64_t(n))); }

// Rows of w samples, packed, as PostScript hex strings in an array named `name`.
std::string rows_array(const char* name, int w, int h, int bits, const std::function<int(int, int)>& sample) {
    std::string text = std::string("/") + name + " [\n";
    char hex[3];
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row(size_t((w * bits + 7) / 8));
        for (int x = 0; x < w; ++x) {
            if (bits == 8) row[size_t(x)] = uint8_t(sample(x, y));
            else if (sample(x, y) != 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
        text += "<";
        for (uint8_t b : row) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            text += hex;
        }
        text += ">\n";
    }
    return text + "] def\n";
}

// The page painting a w x h image whose procedure gives `kinds` rows in turn,
// `step` apart (step 1 over all rows: each row once).
std::string page(const Placement& p, Form form, int w, int h, const std::string& rows, int kinds, int step) {
    char matrix[160];
    std::snprintf(matrix, sizeof matrix, p.matrix, w, h);
    char place[200];
    std::snprintf(place, sizeof place, "150 150 translate %s %.2f %.2f scale -0.5 -0.5 translate\n", p.transform, p.sx,
                  p.sy);
    const std::string source =
        "{ rows r " + std::to_string(step) + " mul " + std::to_string(kinds) + " mod get /r r 1 add def }";
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    std::string paint;
    switch (form) {
    case Form::OneBit: paint = size + " 1 " + matrix + " " + source + " image\n"; break;
    case Form::EightBitDictionary:
        paint = "/DeviceGray setcolorspace << /ImageType 1 /Width " + std::to_string(w) + " /Height " +
                std::to_string(h) + " /BitsPerComponent 8 /Decode [0 1] /ImageMatrix " + matrix + " /DataSource " +
                source + " >> image\n";
        break;
    case Form::Mask: paint = "0 1 0 0 setcmykcolor " + size + " true " + matrix + " " + source + " imagemask\n"; break;
    }
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 300 300\n%%EndComments\n" + rows + "/r 0 def\n" + place +
           paint + "showpage\n";
}

class RipSampledImageTest : public ::testing::TestWithParam<Case> {};

TEST_P(RipSampledImageTest, GivesThePlatesOfTheImageAtTheDeviceResolution) {
    const Placement& p = GetParam().placement;
    const Form form = GetParam().form;
    const Rows rows = GetParam().rows;
    const int bits = bits_of(form);
    const int cells_x = int(std::ceil(p.sx)), cells_y = int(std::ceil(p.sy));
    tess_test::TempDir dir;
    const std::string fine = dir.file("fine.eps"), coarse = dir.file("coarse.eps");
    std::ofstream(fine) << page(
        p, form, kWidth, kHeight,
        rows_array("rows", kWidth, kKinds, bits, [&](int x, int kind) { return kind_sample(x, kind, bits, rows); }),
        kKinds, 7);
    std::ofstream(coarse) << page(p, form, cells_x, cells_y,
                                  rows_array("rows", cells_x, cells_y, bits,
                                             [&](int i, int j) {
                                                 return fine_sample(centre(i, cells_x, kWidth),
                                                                    centre(j, cells_y, kHeight), bits, rows);
                                             }),
                                  cells_y, 1);
    std::vector<rip_test::Plane> got, want;
    for (const auto& [input, planes] : {std::pair{fine, &got}, std::pair{coarse, &want}}) {
        const std::string out = input + ".tif", log = input + ".log";
        ASSERT_EQ(rip_test::Rip(input, kDpi, {}, out, log), 0) << std::ifstream(log).rdbuf();
        planes->assign(4, {});
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(rip_test::ReadPlane(out, i, false, &(*planes)[size_t(i)])) << i;
    }
    long inked = 0;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].width, want[i].width) << i;
        EXPECT_EQ(got[i].height, want[i].height) << i;
        EXPECT_TRUE(got[i].ink == want[i].ink) << "plate " << i << " differs";
        for (uint8_t ink : want[i].ink) inked += ink != 0;
    }
    EXPECT_GT(inked, long(cells_x) * cells_y / 4);  // the image is there to compare
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Placement& p : kPlacements) {
        for (Form form : {Form::OneBit, Form::EightBitDictionary, Form::Mask}) all.push_back({p, form, Rows::Varied});
        for (Form form : {Form::OneBit, Form::Mask}) all.push_back({p, form, Rows::LongRuns});
    }
    return all;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const char* const forms[] = {"OneBit", "EightBitDictionary", "Mask"};
    return std::string(info.param.placement.name) + forms[int(info.param.form)] +
           (info.param.rows == Rows::LongRuns ? "LongRuns" : "");
}

INSTANTIATE_TEST_SUITE_P(Placements, RipSampledImageTest, ::testing::ValuesIn(cases()), case_name);

}  // namespace sampled_like_device
