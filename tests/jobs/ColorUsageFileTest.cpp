/*
 * Runs the colour usage analysis on small PostScript, EPS, DCS and PDF inputs and compares what it
 * finds with expected text. The Analysis fixture writes the bytes into its own temporary folder,
 * starts a new ColorUsageFile and analyses the path; the test then queries that object. Colorants
 * and BoxText turn colorants and page boxes into short strings, so one comparison covers names,
 * values, order and spot marks. The scanner tests at the end work on several files at once, keyed
 * by path, and the last of them needs a corpus folder and is skipped without it.
 */
#include "jobs/ColorUsageFile.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "jobs/ColorUsageScanner.h"
#include "tests/jobs/TestPdf.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

using jobs_test::StreamObject;
using jobs_test::TestPdf;

// name[:c,m,y,k][*] for each colorant, * marking a spot.
std::string Colorants(const ColorUsageFile& file) {
    // The colorants are written in the order the file object holds them, so a comparison checks
    // the order too. Values that are unknown are left out: "Cyan" was named without values, while
    // "Black:0,0,0,1" has them.
    std::string out;
    for (const Colorant& c : file.GetColorants()) {
        if (!out.empty()) out += " ";
        out += c.name;
        if (!c.ValuesUnknown()) {
            char values[64];
            // %g writes at most 13 characters for a double, so four of them with the colon, the
            // commas and the end fit in 64 bytes.
            std::snprintf(values, sizeof values, ":%g,%g,%g,%g", c.cyan, c.magenta, c.yellow, c.black);
            out += values;
        }
        if (c.spot) out += "*";
    }
    return out;
}

// "missing" means there is no box record at all, as for a page past the end; "empty" means the
// record is there but the file gave no such box.
std::string BoxText(const PageBox* box) {
    if (!box) return "missing";
    if (!box->valid) return "empty";
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", box->x1, box->y1, box->x2, box->y2);
    return text;
}

// GoogleTest builds a new fixture for each test, so tests share neither folder nor file object.
// Calls of Analyze within one test do share the folder, and the same name overwrites the earlier
// input.
class Analysis : public ::testing::Test {
  protected:
    // Analyses `bytes` as the file `name` of the test's folder.
    bool Analyze(const std::string& bytes, const std::string& name = "input") {
        // The default name has no extension, so the analysis has just the bytes to tell the kind
        // from. Tests where the name matters pass their own.
        path = dir.file(name);
        tess_test::WriteFileBytes(path, bytes);
        // A new object for each call keeps a case from passing on what an earlier one left behind.
        file = ColorUsageFile();
        return file.Analyze(path);
    }

    // A one-page PDF encrypted by qpdf with the user password and the restriction given; empty
    // when qpdf failed.
    std::string EncryptedPdf(const char* userPassword, const char* restriction) {
        const std::string plain = dir.file("plain.pdf"), locked = dir.file("locked.pdf");
        tess_test::WriteFileBytes(plain, TestPdf({{"0 0 0 1 k 0 0 10 10 re f"}}));
        // The order is qpdf's: user password, owner password, key length in bits, restrictions,
        // then "--" to close the encryption options before the input and output files. The list
        // must end in a null pointer for posix_spawn.
        const char* argv[] = {"qpdf",      "--encrypt", userPassword,  "owner",        "256",
                              restriction, "--",        plain.c_str(), locked.c_str(), nullptr};
        pid_t pid = 0;
        int status = 0;
        // The order of the tests matters: waitpid needs the pid of a spawn that worked, and the
        // exit status has a meaning only once WIFEXITED holds. Any status but 0 counts as a
        // failure.
        if (posix_spawn(&pid, "/usr/bin/qpdf", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "";
        return locked;
    }

    tess_test::TempDir dir;
    std::string path;
    ColorUsageFile file;
};

}  // namespace

// Without a Pages comment the Page comments are counted, giving 3; "(atend)" defers to the
// trailer, giving 2; an unreadable count with no Page comment gives 1. A file without a bounding
// box gets 612 by 792 points, which is US Letter. The lower-case "landscape" of the last case does
// not make the file landscape.
TEST_F(Analysis, PostScriptPagesBoxesAndOrientation) {
    const struct {
        const char* name;
        std::string input;
        int pages;
        const char* media;
        bool landscape;
    } cases[] = {
        {"three Page comments without Pages",
         "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 200\n%%EndComments\n%%Page: 1 1\n%%Page: 2 2\n%%Page: 3 3\n", 3,
         "0 0 100 200", false},
        {"Pages at the end", "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%Orientation: Landscape\n%%Trailer\n%%Pages: 2\n", 2,
         "0 0 612 792", true},
        {"unreadable Pages", "%!\n%%Pages: many\n%%Orientation: landscape\n", 1, "0 0 612 792", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Analyze(c.input));
        EXPECT_EQ(file.GetKind(), ColorUsageFile::kKindPostScript);
        EXPECT_EQ(file.GetSubKind(), ColorUsageFile::kSubPostScript);
        EXPECT_EQ(file.GetPageCount(), c.pages);
        EXPECT_EQ(file.GetPageInfoCount(), 1u) << "one record serves the pages of one document box";
        // Page numbers start at 0. The loop shows that the single record answers for each page of
        // the document, and the check after it asks for the first number past the end.
        for (int page = 0; page < c.pages; ++page) {
            EXPECT_EQ(BoxText(file.GetPageBox(page, kMediaBox)), c.media);
            EXPECT_EQ(BoxText(file.GetPageBox(page, kCropBox)), "empty");
        }
        EXPECT_EQ(BoxText(file.GetPageBox(c.pages, kMediaBox)), "missing");
        EXPECT_EQ(file.IsLandscape(), c.landscape);
        EXPECT_EQ(Colorants(file), "Black:0,0,0,1");  // nothing named: black
    }
}

// A page count no file of its size can hold is refused with its reason, before anything is
// sized by it.
TEST_F(Analysis, APageCountBeyondTheFilesSizeIsRefused) {
    // The three counts fail in different ranges: 1e30 fits no integer type, 2000000000 still fits
    // a 32-bit int, and 20000000 is an ordinary number but far too many pages for a file of 47
    // bytes. The error must quote the count as the file writes it.
    for (const char* count : {"1e30", "2000000000", "20000000"}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(Analyze(std::string("%!PS-Adobe-3.0\n%%Pages: ") + count + "\n%%EndComments\n"));
        EXPECT_NE(file.GetError().find(std::string(count) + " pages (%%Pages:)"), std::string::npos) << file.GetError();
    }
    // A count the file can hold stands.
    EXPECT_TRUE(Analyze("%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n"));
    EXPECT_EQ(file.GetPageCount(), 3);
}

// An RGB custom colour becomes CMYK by taking each part from 1 and leaving black at 0: Gold's 1
// 0.75 0 gives 0, 0.25, 1, 0. A custom colour that is listed but has no values in any comment,
// such as Missing, is left out of the result.
TEST_F(Analysis, DscColourComments) {
    const struct {
        const char* name;
        std::string comments;
        const char* colorants;
        // True when the list of custom colours was put off to the trailer with "(atend)".
        bool atEnd;
    } cases[] = {
        {"process and custom colours",
         "%%DocumentProcessColors: Cyan Black\n%%DocumentCustomColors: (PANTONE 185 C) Gold Missing\n"
         "%%CMYKCustomColor: 0 0.91 0.76 0 (PANTONE 185 C)\n%%RGBCustomColor: 1 0.75 0 Gold\n",
         "Cyan Black PANTONE 185 C:0,0.91,0.76,0* Gold:0,0.25,1,0*", false},
        {"one value for all four inks", "%%DocumentCustomColors: (Grey)\n%%CMYKCustomColor: 0.5 (Grey)\n",
         "Grey:0.5,0.5,0.5,0.5*", false},
        {"a custom colour listed twice with the same values is listed once",
         "%%DocumentCustomColors: Spot Spot\n%%+ (Spot)\n%%CMYKCustomColor: 0 1 0 0 Spot\n", "Spot:0,1,0,0*", false},
        {"the list at the end",
         "%%DocumentCustomColors: (atend)\n%%CMYKCustomColor: (atend)\n%%EndComments\n%%Trailer\n"
         "%%DocumentCustomColors: Late\n%%CMYKCustomColor: 1 0 0 0 Late\n",
         "Late:1,0,0,0*", true},
        {"all four process colours come first",
         "%%DocumentCustomColors: Spot\n%%CMYKCustomColor: 0 1 0 0 Spot\n"
         "%%DocumentProcessColors: Black Yellow Magenta Cyan\n",
         "Cyan Magenta Yellow Black Spot:0,1,0,0*", false},
        {"a malformed group stops the reading and adds no black",
         "%%DocumentCustomColors: Spot\n%%CMYKCustomColor: 0 1 Spot\n", "", false},
        {"escapes in names", "%%DocumentCustomColors: (A\\(1\\)\\101)\n%%CMYKCustomColor: 0 0 1 0 (A\\(1\\)\\101)\n",
         "A(1)A:0,0,1,0*", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Analyze("%!PS-Adobe-3.0\n" + c.comments));
        // Process colours named by the comments print without values, unlike the black that is
        // assumed when nothing is named. In the escape case \101 is octal for the letter A, so the
        // name reads A(1)A.
        EXPECT_EQ(Colorants(file), c.colorants);
        EXPECT_EQ(file.CustomColorsAtEnd(), c.atEnd);
        EXPECT_FALSE(file.IsPreseparated());
    }
    ASSERT_TRUE(Analyze("%!PS-Adobe-3.0\n%%DocumentCustomColors: (A\\(1\\))\n%%CMYKCustomColor: 0 0 1 0 (A\\(1\\))\n"));
    // The name is decoded, but writtenName keeps the spelling of the file with its parentheses and
    // backslashes. Code that has to find or write the colour in the PostScript text needs that
    // form.
    EXPECT_EQ(file.GetColorant(0).writtenName, "(A\\(1\\))");
    // The colorant counts as flagged straight after the analysis, without a call that flags it.
    EXPECT_EQ(file.CountFlagged(), 1);
}

TEST_F(Analysis, PreseparatedPostScriptNamesPlatesAndTheirPages) {
    ASSERT_TRUE(Analyze(
        "%!PS-Adobe-3.0\n%%Pages: 3\n%%DocumentCustomColors: Gold Other\n%%CMYKCustomColor: 0 0.2 1 0 Gold\n"
        "%%CMYKCustomColor: 1 1 0 0 Other\n%%EndComments\n"
        "%%Page: 5 1\n%%PlateColor: Cyan\n%%Page: 6 2\n%%PlateColor: Gold\n%%Page: 9 3\n%%PlateColor: Black\n"));
    EXPECT_TRUE(file.IsPreseparated());
    EXPECT_EQ(file.GetPageCount(), 3);
    // Gold, a plate, takes its simulation from the custom colours; Other is no plate.
    EXPECT_EQ(Colorants(file), "Cyan Gold:0,0.2,1,0* Black");
    // A Page comment holds a label and then an ordinal. The plate page is the label: "%%Page: 9 3"
    // gives 9 for the third plate, not 3.
    EXPECT_EQ(file.GetPlatePage(0), 5);
    EXPECT_EQ(file.GetPlatePage(1), 6);
    EXPECT_EQ(file.GetPlatePage(2), 9);
}

TEST_F(Analysis, EpsAndDcs) {
    // An EPS with a binary header: the PostScript section's place.
    std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 1 2 30 40\n%%EndComments\n%%EOF\n";
    std::string header = "\xC5\xD0\xD3\xC6";
    // The six numbers are little-endian and 32 bits wide; the first two are the start and the
    // length of the PostScript. The header takes 4 + 6 * 4 + 4 = 32 bytes, which must equal the
    // start written in it, or the section would be looked for in the wrong place.
    for (uint32_t n : {32u, static_cast<uint32_t>(ps.size()), 0u, 0u, 0u, 0u})
        for (int b = 0; b < 4; ++b) header.push_back(static_cast<char>((n >> (8 * b)) & 0xff));
    header += std::string(4, '\xff');
    ASSERT_TRUE(Analyze(header + ps));
    EXPECT_EQ(file.GetSubKind(), ColorUsageFile::kSubEps);
    EXPECT_EQ(file.GetPageCount(), 1);
    EXPECT_EQ(file.GetPSOffset(), 32);
    EXPECT_EQ(file.GetPSLength(), static_cast<long>(ps.size()));
    EXPECT_EQ(BoxText(file.GetPageBox(0, kMediaBox)), "1 2 30 40");

    // DCS 1: two plate comments make two preseparated pages; the plates are files beside it.
    ASSERT_TRUE(
        Analyze("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan Black\n"
                "%%CyanPlate: pic.C\n%%BlackPlate: pic.K\n%%EndComments\n"));
    // The input has no Page comments; the count of 2 comes from the plate comments, and each
    // colorant takes the file name from the comment of its own colour.
    EXPECT_EQ(file.GetSubKind(), ColorUsageFile::kSubDcs1);
    EXPECT_TRUE(file.IsPreseparated());
    EXPECT_EQ(file.GetPageCount(), 2);
    ASSERT_EQ(Colorants(file), "Cyan Black");
    EXPECT_EQ(file.GetColorant(0).plateFile, "pic.C");
    EXPECT_EQ(file.GetColorant(1).plateFile, "pic.K");

    // DCS 2 with the plates in the file.
    ASSERT_TRUE(
        Analyze("%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentProcessColors: Cyan\n%%DocumentCustomColors: (Gold)\n"
                "%%CMYKCustomColor: 0 0.2 1 0 (Gold)\n%%PlateFile: (Cyan) EPS #0000001000 0000000500\n"
                "%%PlateFile: (gold) EPS #2000 600\n%%EndComments\n"));
    EXPECT_EQ(file.GetSubKind(), ColorUsageFile::kSubDcs2);
    EXPECT_EQ(file.GetPageCount(), 2);
    ASSERT_EQ(Colorants(file), "Cyan Gold:0,0.2,1,0*");
    // The padded numbers are decimal: read as octal, 0000001000 would give 512 instead of 1000.
    EXPECT_EQ(file.GetColorant(0).plateOffset, 1000);
    EXPECT_EQ(file.GetColorant(0).plateLength, 500);
    EXPECT_EQ(file.GetColorant(1).plateOffset, 2000);  // custom colours match the plate without regard to case
    EXPECT_EQ(file.GetColorant(1).plateLength, 600);
    // Places no file can have are none.
    ASSERT_TRUE(
        Analyze("%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentProcessColors: Cyan\n%%PlateFile: (Cyan) EPS #1e30 -5\n"
                "%%EndComments\n"));
    // -1 stands for no place. 1e30 is beyond any file offset and -5 is negative; both are dropped
    // while the analysis itself still succeeds.
    EXPECT_EQ(file.GetColorant(0).plateOffset, -1);
    EXPECT_EQ(file.GetColorant(0).plateLength, -1);

    // DCS 2 with the plates in files of their own.
    ASSERT_TRUE(
        Analyze("%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentProcessColors: Cyan\n"
                "%%PlateFile: (Cyan) EPS Local pic.C\n%%EndComments\n"));
    // A file name after "Local" in place of "#offset length" makes the file the external kind. The
    // plate then has a name and no place inside the input, so offset and length stay at -1.
    EXPECT_EQ(file.GetSubKind(), ColorUsageFile::kSubDcs2External);
    EXPECT_EQ(file.GetColorant(0).plateFile, "pic.C");
    EXPECT_EQ(file.GetColorant(0).plateOffset, -1);
    EXPECT_EQ(file.GetColorant(0).plateLength, -1);
}

TEST_F(Analysis, PlateFilesOutsideTheInputsFolderAreRefused) {
    // The names cover a way up, an absolute path, a backslash as separator and a bare "..". The
    // last one comes through a DCS 1 plate comment, so the rule has to hold for both forms of
    // plate comment.
    for (const char* comments :
         {"%%PlateFile: (Cyan) EPS Local ../secret\n", "%%PlateFile: (Cyan) EPS Local /etc/passwd\n",
          "%%PlateFile: (Cyan) EPS Local sub\\\\pic.C\n", "%%CyanPlate: ..\n"}) {
        SCOPED_TRACE(comments);
        EXPECT_FALSE(Analyze("%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentProcessColors: Cyan\n" + std::string(comments)));
        EXPECT_NE(file.GetError().find("is not the name of a file in the input's folder"), std::string::npos);
    }
}

TEST_F(Analysis, AddColorantRules) {
    // No file is analysed here: the colorants go straight into the fixture's empty object. A
    // Colorant that has not been given values counts as unknown.
    Colorant unknown;
    unknown.name = "Spot";
    unknown.spot = true;
    Colorant valued = unknown;
    // The names differ in case alone and still mean the same colorant. When the one with values
    // takes the place of the unknown one its spelling comes along, which is why the final list
    // says SPOT.
    valued.name = "SPOT";
    valued.cyan = 0.5, valued.magenta = valued.yellow = valued.black = 0;
    Colorant other = valued;
    other.cyan = 1;
    Colorant process = valued;
    process.spot = false;
    EXPECT_TRUE(file.AddColorant(unknown));
    EXPECT_TRUE(file.AddColorant(valued));  // unknown values give way
    EXPECT_TRUE(file.AddColorant(valued));  // the same values: kept once
    EXPECT_FALSE(file.AddColorant(other));  // other values: dropped
    // The values match those already held, but a process colour and a spot of the same name do not
    // agree, so it is refused.
    EXPECT_FALSE(file.AddColorant(process));
    Colorant all;
    all.name = "all";
    // The result is true although "all" does not appear in the list below, so true means that
    // there was no conflict, not that an entry was added.
    EXPECT_TRUE(file.AddColorant(all));
    EXPECT_EQ(Colorants(file), "SPOT:0.5,0,0,0*");
}

TEST_F(Analysis, PdfColours) {
    const std::string rgbImage = StreamObject(
        "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", std::string(3, '\x10'));
    // The stream has no data, so the JPEG has to be recognised from the filter list, where
    // DCTDecode comes second after FlateDecode.
    const std::string jpegImage = StreamObject(
        "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Filter [/FlateDecode /DCTDecode]",
        "");
    const std::string iccRgb = StreamObject("/N 3 /Alternate /DeviceRGB", "");
    // With exponent 1 this function runs straight from C0 to C1, so full tint gives C1 itself: 0,
    // 0.5, 1, 0. Those are the values expected for Gold.
    const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>";
    // The function gets the two tints, drops the second and adds three zeros. Full Cyan (1 0) thus
    // gives 1 0 0 0, and full Varnish (0 1) gives 0 0 0 0: an ink that leaves no colour but must
    // still be listed.
    const std::string tints = StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{pop 0 0 0}");
    const struct {
        const char* name;
        std::string pdf;
        const char* colorants;
    } cases[] = {
        {"CMYK black only", TestPdf({{"0 0 0 1 k 0 0 10 10 re f"}}), "Black:0,0,0,1"},
        {"gray only", TestPdf({{"0.5 g 0 0 10 10 re f"}}), "Black:0,0,0,1"},
        {"an RGB image", TestPdf({{"/Im1 Do", "<< /XObject << /Im1 5 0 R >> >>"}}, {rgbImage}),
         "Cyan:1,0,0,0 Magenta:0,1,0,0 Yellow:0,0,1,0 Black:0,0,0,1"},
        {"magenta and yellow in CMYK", TestPdf({{"0 1 0.5 0 k 0 0 10 10 re f"}}),
         "Black:0,0,0,1 Magenta:0,1,0,0 Yellow:0,0,1,0"},
        {"a separation and an ICC RGB space in the resources",
         TestPdf({{"", "<< /ColorSpace << /CS0 [/Separation /Gold /DeviceCMYK 5 0 R] /CS1 [/ICCBased 6 0 R] >> >>"}},
                 {tint, iccRgb}),
         "Gold:0,0.5,1,0* Red:0,1,1,0 Green:1,0,1,0 Blue:1,1,0,0 Black:0,0,0,1"},
        {"a DeviceN space names each ink",
         TestPdf({{"", "<< /ColorSpace << /CS0 [/DeviceN [/Cyan /Varnish] /DeviceCMYK 5 0 R] >> >>"}}, {tints}),
         "Cyan:1,0,0,0 Varnish:0,0,0,0* Black:0,0,0,1"},
    };
    // Black is expected in each of these cases, even where the page sets it to 0, as in "0 1 0.5 0
    // k". The values are those of the full ink, not of the use: yellow at 0.5 is listed as
    // 0,0,1,0. An ICC RGB space in the resources brings Red, Green and Blue, while a drawn RGB
    // image brings the four process inks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Analyze(c.pdf, "input.pdf"));
        EXPECT_EQ(file.GetKind(), ColorUsageFile::kKindPdf);
        EXPECT_EQ(file.GetSubKind(), ColorUsageFile::kSubPdf);
        EXPECT_EQ(Colorants(file), c.colorants);
        EXPECT_TRUE(file.IsPrintable());
    }

    ASSERT_TRUE(Analyze(TestPdf({{"/Im1 Do /GS0 gs",
                                  "<< /XObject << /Im1 5 0 R >> /ExtGState << /GS0 << /ca 0.5 >> >> "
                                  "/ColorSpace << /C [/CalRGB << /WhitePoint [0.95 1 1.09] >>] >> >>"}},
                                {jpegImage}),
                        "input.pdf"));
    // One file plants three of the four features: the image filter, an opacity of 0.5 in the
    // graphics state, and a CalRGB space. The page never selects that space, so it must be found
    // by reading the resources.
    EXPECT_TRUE(file.HasJPEG());
    EXPECT_FALSE(file.HasJBIG2());
    EXPECT_TRUE(file.HasTransparency());
    EXPECT_TRUE(file.HasCalibratedColor());
}

TEST_F(Analysis, PdfPagesBoxesAndSeparations) {
    ASSERT_TRUE(Analyze(
        TestPdf({{"0 0 0 1 k", "<< >>", "/CropBox [10 10 190 90] /TrimBox [20 20 180 80] /Rotate 90"}, {"0 0 0 1 k"}}),
        "input.pdf"));
    EXPECT_EQ(file.GetPageCount(), 2);
    // The page gives no media box of its own in the test, so this is the one that TestPdf writes.
    EXPECT_EQ(BoxText(file.GetPageBox(0, kMediaBox)), "0 0 200 100");
    EXPECT_EQ(BoxText(file.GetPageBox(0, kCropBox)), "10 10 190 90");
    EXPECT_EQ(BoxText(file.GetPageBox(0, kTrimBox)), "20 20 180 80");
    EXPECT_EQ(BoxText(file.GetPageBox(0, kBleedBox)), "10 10 190 90");  // the reader's default: the crop box
    EXPECT_EQ(file.GetPageRotation(0), 90);
    EXPECT_EQ(file.GetPageRotation(1), 0);
    // Past the last page the rotation is 0, the same as for an unturned page; the missing box is
    // what tells that the page does not exist.
    EXPECT_EQ(file.GetPageRotation(2), 0);
    EXPECT_EQ(BoxText(file.GetPageBox(2, kMediaBox)), "missing");

    // Pages that are plates: not rendered, named by their separation information.
    ASSERT_TRUE(Analyze(TestPdf({{"1 0 0 rg", "<< >>", "/SeparationInfo << /DeviceColorant /Magenta >>"},
                                 {"1 0 0 rg", "<< >>",
                                  "/SeparationInfo << /DeviceColorant (Gold) /ColorSpace [/Separation /Gold "
                                  "/DeviceCMYK 7 0 R] >>"}},
                                {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>"}),
                        "input.pdf"));
    // The colorant may be written as a name (/Magenta) or as a string ((Gold)). Both pages also
    // set RGB red; had they been rendered, other inks would show up in the list, and here not even
    // black is added. With two pages the extra object is number 7, where a one-page file has it at
    // 5.
    EXPECT_TRUE(file.IsPreseparated());
    EXPECT_EQ(Colorants(file), "Magenta:0,1,0,0 Gold:0,0.5,1,0*");
}

TEST_F(Analysis, PdfPrintPermission) {
    // qpdf encrypts with an empty user password and printing refused.
    if (access("/usr/bin/qpdf", X_OK) != 0) GTEST_SKIP() << "qpdf is not installed";
    // An empty user password lets a reader open the file without asking, so the analysis can run
    // in full. The refused permission has to show up in IsPrintable alone, and not as a failure.
    const std::string locked = EncryptedPdf("", "--print=none");
    ASSERT_FALSE(locked.empty());
    ASSERT_TRUE(file.Analyze(locked));
    EXPECT_FALSE(file.IsPrintable());
    EXPECT_EQ(Colorants(file), "Black:0,0,0,1");
}

// Files the analysis refuses say why; the drop road and the jobs show the reason.
TEST_F(Analysis, RefusedFilesSayWhy) {
    // The page tree node names itself as its child but claims a count of 1. The count looks sound,
    // so the damage shows first when page 1 is looked up.
    const std::string loop =
        tess_test::PdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"an empty PostScript file", "empty.ps", "", "the file is empty"},
        {"an empty file of no kind", "empty.qpm", "", "the file is empty"},
        {"a PDF without a cross-reference table or objects", "bare.pdf", "%PDF-1.4\nnot really\n",
         "the PDF file is damaged: its cross-reference table cannot be read or rebuilt"},
        {"a PDF whose page tree holds itself", "loop.pdf", loop,
         "page 1 of the PDF file's 1 cannot be found: its page tree is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty .qpm file shows that emptiness is reported whatever the extension, while the
        // picture further down is passed over without a reason.
        EXPECT_FALSE(Analyze(c.bytes, c.name));
        EXPECT_EQ(file.GetError(), c.why);
    }
    // Opening a pipe to read waits until something writes to it, and here nothing does. The
    // refusal must therefore come from the type of the file, or the test would hang.
    ASSERT_EQ(::mkfifo(dir.file("pipe.ps").c_str(), 0600), 0);
    EXPECT_FALSE(file.Analyze(dir.file("pipe.ps")));
    EXPECT_EQ(file.GetError(), "\"" + dir.file("pipe.ps") + "\" is not a regular file");
    if (access("/usr/bin/qpdf", X_OK) == 0) {
        // Unlike in the print permission test the user password is not empty, so the file cannot
        // be opened although it allows full printing.
        const std::string locked = EncryptedPdf("secret", "--print=full");
        ASSERT_FALSE(locked.empty());
        EXPECT_FALSE(file.Analyze(locked));
        EXPECT_EQ(file.GetError(), "the PDF file is encrypted and cannot be opened without its password");
    }
    // A file no analysis takes, and one that is missing, have no reason: they may be images.
    EXPECT_FALSE(Analyze("GIF89a...", "picture.gif"));
    EXPECT_EQ(file.GetError(), "");
    EXPECT_FALSE(file.Analyze(dir.file("missing.ps")));
    EXPECT_EQ(file.GetError(), "");
}

TEST_F(Analysis, OtherFilesFail) {
    EXPECT_FALSE(Analyze("GIF89a..."));
    EXPECT_FALSE(Analyze("%PDF-1.4\nnot really\n"));
    EXPECT_FALSE(file.Analyze(dir.file("missing.ps")));
}

// Without a header, only a file named as PostScript is PostScript.
TEST_F(Analysis, AHeaderlessFileNamedAsPostScriptIsPostScript) {
    // The extension counts in capitals too. The comment line gives no hint of the kind, as the
    // same start under a .gif name is refused. Without Page comments the file has one page.
    ASSERT_TRUE(Analyze("% a comment\n0 0 1 0 setcmykcolor 0 0 9 9 rectfill showpage\n", "page.PS"));
    EXPECT_EQ(file.GetKind(), ColorUsageFile::kKindPostScript);
    EXPECT_EQ(file.GetPageCount(), 1);
    EXPECT_FALSE(Analyze("% a comment\n", "page.gif"));
}

TEST(ColorUsageScanner, FilesByPath) {
    tess_test::TempDir dir;
    std::string b = dir.file("b.ps"), a = dir.file("a.eps");
    tess_test::WriteFileBytes(b, "%!PS-Adobe-3.0\n%%Pages: 3\n%%Orientation: Landscape\n");
    tess_test::WriteFileBytes(a, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 50 60\n");
    ColorUsageScanner scanner;
    EXPECT_EQ(scanner.AddFiles({b, a}), 0);
    // The list keeps the order in which the files were added, and the total of 4 is 3 pages from
    // b.ps and 1 from a.eps.
    EXPECT_EQ(scanner.GetFiles(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(scanner.GetTotalPageCount(), 4);

    // A path can be added once. The second try fails with an error and must leave the stored
    // analysis as it was.
    EXPECT_EQ(scanner.AddFile(b), -1);
    EXPECT_EQ(scanner.GetError(), "file " + b + " already exists");
    ColorUsageFile info;
    ASSERT_TRUE(scanner.GetFileInfo(b, info));
    EXPECT_EQ(info.GetPageCount(), 3);  // the first result stays

    // An empty path asks for the first file by sorted path: a.eps, though b.ps was added before
    // it.
    ASSERT_TRUE(scanner.GetFileInfo("", info));  // the first in path order
    EXPECT_EQ(info.GetSubKind(), ColorUsageFile::kSubEps);
    // The box and orientation calls on the scanner answer for the file taken here. b.ps is
    // landscape, so the false below confirms that they speak for a.eps.
    EXPECT_EQ(scanner.TakeFirstFileInfo(), 0);
    EXPECT_EQ(BoxText(scanner.GetPageBox(kMediaBox)), "0 0 50 60");
    EXPECT_EQ(BoxText(scanner.GetPageBox(kCropBox)), "empty");
    // A number that stands for no box gives null, unlike a known box that the file does not set,
    // which reads "empty".
    EXPECT_EQ(scanner.GetPageBox(5), nullptr);
    EXPECT_FALSE(scanner.IsLandscape());

    // A failed analysis keeps its entry but is not among the files analysed.
    std::string bad = dir.file("c.txt");
    tess_test::WriteFileBytes(bad, "text");
    // One failure is enough for -1. The text file exists and keeps an entry, while d.ps was not
    // written to disk and gets none, which is what the two lookups below tell apart.
    EXPECT_EQ(scanner.AddFiles({bad, dir.file("d.ps")}), -1);
    EXPECT_EQ(scanner.GetFiles().size(), 2u);
    EXPECT_TRUE(scanner.GetFileInfo(bad, info));
    EXPECT_FALSE(scanner.GetFileInfo(dir.file("d.ps"), info));

    scanner.Clear();
    EXPECT_FALSE(scanner.GetFileInfo("", info));
    EXPECT_EQ(scanner.GetTotalPageCount(), 0);
    EXPECT_EQ(scanner.GetError(), "");
}

TEST(ColorUsageScanner, CorpusFiles) {
    struct stat st;
    if (stat(tess_test::CorpusDir().c_str(), &st) != 0) GTEST_SKIP() << "no corpus";
    const struct {
        const char* name;
        int kind;
        int pages;
    } cases[] = {
        {"tiger.eps", ColorUsageFile::kKindPostScript, 1},       {"golfer.eps", ColorUsageFile::kKindPostScript, 1},
        {"colorcir.ps", ColorUsageFile::kKindPostScript, 1},     {"escher.ps", ColorUsageFile::kKindPostScript, 1},
        {"text_graphic_image.pdf", ColorUsageFile::kKindPdf, 1}, {"annots.pdf", ColorUsageFile::kKindPdf, 6},
    };
    ColorUsageScanner scanner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tess_test::CorpusFile(c.name);
        // One scanner takes the whole table, so the paths in it must differ: a repeated one would
        // be refused.
        ASSERT_EQ(scanner.AddFile(path), 0);
        ColorUsageFile info;
        ASSERT_TRUE(scanner.GetFileInfo(path, info));
        EXPECT_EQ(info.GetKind(), c.kind);
        EXPECT_EQ(info.GetPageCount(), c.pages);
        EXPECT_GE(info.GetColorantCount(), 1u);
    }
    // spots.ps opens with a plain comment instead of a "%!" header; named as PostScript, it is
    // taken as PostScript, as the interpreter takes it.
    ASSERT_EQ(scanner.AddFile(tess_test::CorpusFile("spots.ps")), 0);
    ColorUsageFile spots;
    ASSERT_TRUE(scanner.GetFileInfo(tess_test::CorpusFile("spots.ps"), spots));
    EXPECT_EQ(spots.GetKind(), ColorUsageFile::kKindPostScript);
    EXPECT_EQ(spots.GetSubKind(), ColorUsageFile::kSubPostScript);
}
