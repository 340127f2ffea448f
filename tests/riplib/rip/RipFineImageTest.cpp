// Images with far more rows than the device has pixels for them, made by a
// procedure or read from the job's own file, ripped through the host tool on a
// small page at a low resolution under a disk limit of 1 MiB (the page writer
// must not store rows no pixel shows) and compared with Ghostscript's own
// separations of the same page by the corpus rule.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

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
