/*
 * Drives a RasterEverglaze sink through whole pages and reads the resulting TIFF files back with
 * libtiff. MakePage builds patterned planes, PageAttributes describes them as pairs of key and
 * text, and the fixture's Write runs BeginPage, NewStream, a WriteBand for each band and
 * CloseStream, then returns the path the sink reported. Sink and test share the plug-in's job
 * options: ink ids and the cut file's name go in there, and the ids by use are read from there
 * once the page is closed. Tests that expect a call to fail make the calls themselves, since Write
 * expects 0 from them.
 */
#include "jobs/raster/RasterEverglaze.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/TempDir.h"
#include "tests/support/TiffPlanes.h"

namespace {

struct Attributes {
    // The deleter is part of the pointer's type, so the database is freed with the library's own
    // function when the attributes go out of scope.
    std::unique_ptr<QBXopt_db, int (*)(QBXopt_db*)> db{qbxopt_initialize(nullptr, 0), qbxopt_free};
    Attributes& Put(const char* key, const std::string& value) {
        qbxopt_put(db.get(), key, value.c_str());
        return *this;
    }
};

// One page of planes, each line `stride` bytes.
struct Page {
    int width, height, stride;
    std::vector<std::vector<uint8_t>> planes;
};

// The stride is the packed line rounded up to bytes plus 3: a width of 61 needs 8 bytes and gets
// 11. The padding carries the pattern too, so a sink that wrote it as image data would be noticed.
Page MakePage(int width, int height, int planes, bool blankLastPlane) {
    Page page{width, height, (width + 7) / 8 + 3, {}};  // lines padded past the image, as the library may
    for (int p = 0; p < planes; ++p) {
        // Plane, line and byte each enter the value with a different factor, so swapped planes or
        // shifted lines do not compare equal. A blank last plane stays at zero because the loop is
        // never entered for it.
        std::vector<uint8_t> plane(size_t(page.stride * height), 0);
        for (int y = 0; y < height && !(blankLastPlane && p == planes - 1); ++y)
            for (int x = 0; x < page.stride; ++x)
                plane[size_t(y * page.stride + x)] = uint8_t(p * 29 + y * 7 + x * 13 + 1);
        page.planes.push_back(std::move(plane));
    }
    return page;
}

class RasterEverglazeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin.GetPrefs().Create();
        plugin.DefineOptions();
    }

    // Values are passed as text, and the line stride in bits: a line of 11 bytes is given as 88.
    // The caller may put further keys, or replace these, before the page is written.
    Attributes PageAttributes(const Page& page, const std::string& space, const std::string& names) {
        Attributes a;
        a.Put("name", temp.file("page.qpm"))
            .Put("samplesperpixel", std::to_string(page.planes.size()))
            .Put("wpix", std::to_string(page.width))
            .Put("hpix", std::to_string(page.height))
            .Put("bitspersample", "1")
            .Put("resunits", "inches")
            .Put("wres", "300")
            .Put("hres", "300")
            .Put("outputColorspace", space)
            .Put("color_names", names)
            .Put("input_line_stride", std::to_string(page.stride * 8));
        return a;
    }

    // Sends the page in bands of the given heights; the created file's path.
    std::string Write(RasterEverglaze& sink, Attributes& a, const Page& page, const std::vector<int>& bands) {
        // A captureless lambda can serve as a plain function pointer, so the vector to fill
        // travels through the context argument.
        auto message = [](void* context, int, const char* text) {
            static_cast<std::vector<std::string>*>(context)->push_back(text);
            return 0;
        };
        EXPECT_EQ(sink.BeginPage(0, message, &messages, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(sink.NewStream(a.db.get()), 0);
        // First line of the next band. It is passed to WriteBand and also moves each plane's
        // pointer by line * stride bytes, so the band heights must add up to no more than the
        // page's height.
        int line = 0;
        for (int lines : bands) {
            std::vector<uint8_t*> pointers;
            for (const auto& plane : page.planes)
                pointers.push_back(const_cast<uint8_t*>(plane.data()) + size_t(line * page.stride));
            EXPECT_EQ(sink.WriteBand(pointers.data(), int(pointers.size()), line, lines, 0), 0);
            line += lines;
        }
        // The name is copied into a string while the stream is still open, so the result does not
        // depend on what closing does to the attributes. A missing name becomes an empty path.
        const char* created = qbxopt_get(sink.GetAttributes(), "created_name");
        const std::string path = created ? created : "";
        EXPECT_EQ(sink.CloseStream(), 0);
        return path;
    }

    jobs_test::TestRIPPlugin plugin;
    tess_test::TempDir temp;
    std::vector<std::string> messages;
};

using TiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;
// A file that cannot be opened gives a null pointer, for which the deleter is not called; tests
// assert on it before reading tags.
TiffPtr Open(const std::string& path) { return TiffPtr(TIFFOpen(path.c_str(), "r"), TIFFClose); }

// libtiff keeps ownership of the tag's text, so a copy is returned that outlives the file. An
// absent tag reads as empty.
std::string AsciiTag(TIFF* tif, ttag_t tag) {
    char* text = nullptr;
    return TIFFGetField(tif, tag, &text) && text ? text : "";
}

TEST_F(RasterEverglazeTest, CmykPageHasTheTagsOfAPlainCmykFile) {
    RasterEverglaze sink(plugin);
    const Page page = MakePage(61, 20, 4, false);
    Attributes a = PageAttributes(page, "cmyk", "Cyan|Magenta|Yellow|Black");
    const std::string path = Write(sink, a, page, {20});
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The file name is not the attribute's name as given: something is inserted after "page__"
    // while folder and extension stay.
    EXPECT_NE(path.find("/page__"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 4), ".qpm");
    TiffPtr tif = Open(path);
    ASSERT_TRUE(tif);
    uint32_t width = 0, rows = 0;
    uint16_t samples = 0, photometric = 0, inkset = 0, planar = 0, unit = 0, bits = 0;
    float xres = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_ROWSPERSTRIP, &rows);
    TIFFGetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif.get(), TIFFTAG_INKSET, &inkset);
    TIFFGetField(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres);
    EXPECT_EQ(width, 61u);
    EXPECT_EQ(rows, 20u);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(bits, 1);
    EXPECT_EQ(photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(inkset, INKSET_CMYK);
    EXPECT_EQ(planar, PLANARCONFIG_SEPARATE);
    EXPECT_EQ(unit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(xres, 300);
    char* names = nullptr;
    // The four standard inks are implied by INKSET_CMYK, so neither ink names nor CMYK equivalents
    // may be present.
    EXPECT_FALSE(TIFFGetField(tif.get(), TIFFTAG_INKNAMES, &names));
    uint16_t count = 0;
    uint16_t* sims = nullptr;
    EXPECT_FALSE(TIFFGetField(tif.get(), RasterEverglaze::kTagCMYKEquivalent, &count, &sims));
    EXPECT_EQ(AsciiTag(tif.get(), TIFFTAG_SOFTWARE), "Velto Tessaline");
    EXPECT_EQ(AsciiTag(tif.get(), TIFFTAG_TARGETPRINTER).substr(0, 10), "Everglaze\n");
    uint32_t length = 0;
    const char* options = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), RasterEverglaze::kTagOptions, &length, &options));
    EXPECT_NE(std::string(options, length).find("-rasterColorSpace cmyk"), std::string::npos);
    // The counted length includes a terminating zero, so the text can also be read as a C string.
    EXPECT_EQ(options[length - 1], '\0');
}

TEST_F(RasterEverglazeTest, SpotPageCarriesInkNamesAndSimulations) {
    RasterEverglaze sink(plugin);
    const Page page = MakePage(16, 8, 6, false);
    Attributes a = PageAttributes(page, "cmyk", "Cyan|Magenta|Yellow|Black|Red|Green");
    // Only the two spots have simulations, separated by "|", each with four fractions for cyan,
    // magenta, yellow and black.
    a.Put("spot_simulations", "0.5 0 1 0|0 1 0 0.25").Put("spot_handling", "as-is|as-is|as-is|as-is|as-is|as-is");
    TiffPtr tif = Open(Write(sink, a, page, {8}));
    ASSERT_TRUE(tif);
    uint16_t inkset = 0, inks = 0;
    TIFFGetField(tif.get(), TIFFTAG_INKSET, &inkset);
    TIFFGetField(tif.get(), TIFFTAG_NUMBEROFINKS, &inks);
    EXPECT_EQ(inkset, INKSET_MULTIINK);
    EXPECT_EQ(inks, 6);
    char* names = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_INKNAMES, &names));
    // The names stand one after the other with a zero between them, so the comparison needs an
    // explicit length: 5 + 8 + 7 + 6 + 4 bytes with their zeros, then 5 for Green, make 35.
    EXPECT_EQ(std::string(names, 35), std::string("Cyan\0Magenta\0Yellow\0Black\0Red\0Green", 35));
    uint16_t count = 0;
    uint16_t* sims = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), RasterEverglaze::kTagCMYKEquivalent, &count, &sims));
    // Six inks with four values each. The 16 values of the process inks stay 0, and the spots'
    // fractions are scaled to 65535 and cut, not rounded: 0.5 gives 32767 and 0.25 gives 16383.
    ASSERT_EQ(count, 24);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sims[i], 0) << i;
    EXPECT_EQ(std::vector<uint16_t>(sims + 16, sims + 24),
              (std::vector<uint16_t>{32767, 0, 65535, 0, 0, 65535, 0, 16383}));
}

TEST_F(RasterEverglazeTest, GrayPageWithSpotsNamesItsFirstPlaneBlack) {
    RasterEverglaze sink(plugin);
    const Page page = MakePage(9, 4, 2, false);
    Attributes a = PageAttributes(page, "gray", "gray|Gold");
    TiffPtr tif = Open(Write(sink, a, page, {4}));
    ASSERT_TRUE(tif);
    char* names = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), TIFFTAG_INKNAMES, &names));
    // "gray" comes out as "Black", while the spot keeps its name. The 11 bytes take in both
    // terminating zeros.
    EXPECT_EQ(std::string(names, 11), std::string("Black\0Gold\0", 11));
    // A pure gray page carries no inks.
    RasterEverglaze second(plugin);
    const Page gray = MakePage(9, 4, 1, false);
    Attributes g = PageAttributes(gray, "gray", "Gray");
    TiffPtr plain = Open(Write(second, g, gray, {4}));
    // The start value matters: PHOTOMETRIC_MINISWHITE is 0, so a variable starting at 0 would pass
    // even if the tag were missing.
    uint16_t photometric = 99;
    TIFFGetField(plain.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_FALSE(TIFFGetField(plain.get(), TIFFTAG_INKNAMES, &names));
}

// Bands of any height, the last one short, give the same planes as one band for the page.
TEST_F(RasterEverglazeTest, BandsOfUnequalHeightWriteTheSamePlanes) {
    const Page page = MakePage(45, 50, 4, false);
    std::vector<std::vector<uint8_t>> reference;
    // Each layout adds up to the 50 lines of the page. Beside even bands there are ones that grow
    // after a short one and ones that are no multiple of 8.
    const std::vector<std::vector<int>> layouts = {{50}, {16, 16, 16, 2}, {16, 10, 20, 4}, {7, 30, 13}};
    for (const auto& bands : layouts) {
        RasterEverglaze sink(plugin);
        Attributes a = PageAttributes(page, "cmyk", "Cyan|Magenta|Yellow|Black");
        tess_test::TiffPlanes tiff;
        ASSERT_TRUE(tiff.Read(Write(sink, a, page, bands)));
        ASSERT_EQ(tiff.planes.size(), 4u);
        for (int p = 0; p < 4; ++p) {
            const std::vector<uint8_t>& plane = tiff.planes[size_t(p)];
            // The first layout fills the reference, one plane at a time, and is checked against
            // the sent data. The later layouts find four planes there and are compared with those.
            // A line of 45 pixels takes 6 bytes in the file but 9 in the sent page.
            if (reference.size() < 4) {
                reference.push_back(plane);
                // What was sent, without the lines' padding.
                for (int y = 0; y < page.height; ++y)
                    ASSERT_EQ(0, std::memcmp(plane.data() + y * 6, page.planes[size_t(p)].data() + y * page.stride, 6));
            } else {
                EXPECT_EQ(plane, reference[size_t(p)]) << "bands " << bands.size() << " plane " << p;
            }
        }
    }
    EXPECT_TRUE(messages.empty());
}

// Both pages carry the same name attribute and go through one sink, so the sink itself has to tell
// the files apart.
TEST_F(RasterEverglazeTest, TwoPagesInOneSecondKeepBothFiles) {
    RasterEverglaze sink(plugin);
    const Page page = MakePage(8, 2, 4, false);
    Attributes a = PageAttributes(page, "cmyk", "");
    const std::string first = Write(sink, a, page, {2});
    const std::string second = Write(sink, a, page, {2});
    EXPECT_NE(first, second);
    EXPECT_TRUE(Open(first));
    EXPECT_TRUE(Open(second));
}

TEST_F(RasterEverglazeTest, InkIdsByUseAndTheCutPath) {
    QBXOptsDb& job = plugin.GetJobOptions();
    // The two lists run in parallel, one entry for each channel. Entries that own no plane must be
    // skipped when planes are matched to ids, or the later ids would shift.
    job.SetString("printing_ink_ids", "3|-1|5|7|9");
    job.SetString("chanHandling", "as-is|as-is|as process|as-is|Cut line");
    const std::string cut = temp.file("cut.txt");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the sink reads it.
    std::ofstream(cut) << "M 0 0 L 10 10";
    job.SetString("qpmextractfn", cut.c_str());
    RasterEverglaze sink(plugin);
    // Planes: id 3, id 7 (blank), id 9 (the cut line); "-1" and "as process" own no plane.
    const Page page = MakePage(13, 3, 3, false);
    Page blank = page;
    std::fill(blank.planes[1].begin(), blank.planes[1].end(), 0);
    // In a line of 13 pixels the second byte holds five of them, in its high bits. 0x03 sets only
    // the two lowest bits, so the plane still counts as blank.
    for (int y = 0; y < 3; ++y) blank.planes[1][size_t(y * blank.stride + 1)] = 0x03;  // bits past the width are no ink
    Attributes a = PageAttributes(blank, "multi", "Red|Blue|Cut");
    const std::string path = Write(sink, a, blank, {3});
    // Only id 7 turns into -1, because its plane is blank. Id 5 has no plane to examine and is
    // kept.
    EXPECT_STREQ(job.GetString("printing_ink_ids_by_use", ""), "3|-1|5|-1|9");
    TiffPtr tif = Open(path);
    ASSERT_TRUE(tif);
    const std::string target = AsciiTag(tif.get(), TIFFTAG_TARGETPRINTER);
    // The ids by use are the last thing in the tag; 37 is the length of the expected ending with
    // its leading space.
    EXPECT_EQ(target.substr(target.size() - 37), " -printing_ink_ids_by_use 3|-1|5|-1|9");
    uint32_t length = 0;
    const char* text = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), RasterEverglaze::kTagCutPath, &length, &text));
    // The tag holds a heading line of 17 bytes, the file's 13 characters and a terminating zero,
    // 31 in all.
    EXPECT_EQ(std::string(text, length), std::string("Cut path (ASCII)\nM 0 0 L 10 10\0", 31));
    // The next page of the job reads the cut path again; the job's end removes the file.
    const std::string again = Write(sink, a, blank, {3});
    TiffPtr tif2 = Open(again);
    ASSERT_TRUE(TIFFGetField(tif2.get(), RasterEverglaze::kTagCutPath, &length, &text));
    EXPECT_EQ(length, 31u);
    // Closing a page must leave the cut file in place, since a further page may need it; Flush is
    // what deletes it.
    EXPECT_TRUE(std::ifstream(cut).good());
    EXPECT_EQ(sink.Flush(), 0);
    EXPECT_FALSE(std::ifstream(cut).good());
}

TEST_F(RasterEverglazeTest, AnInkAnywhereInAWideLineMarksItsPlateUsed) {
    QBXOptsDb& job = plugin.GetJobOptions();
    job.SetString("printing_ink_ids", "1|2|3|4");
    job.SetString("chanHandling", "as-is|as-is|as-is|as-is");
    RasterEverglaze sink(plugin);
    // 203 pixels: 25 whole bytes, read a word at a time and then byte by byte, and 3 bits.
    Page page = MakePage(203, 4, 4, false);
    for (auto& plane : page.planes) std::fill(plane.begin(), plane.end(), 0);
    page.planes[0][size_t(3 * page.stride + 24)] = 0x01;  // the byte after the last whole word, last line
    // Byte 25 holds pixels 200 to 202 in its three high bits, and 0x80 is pixel 200. Leaving out
    // the partly used byte would lose this ink.
    page.planes[1][size_t(2 * page.stride + 25)] = 0x80;  // the last pixel but two
    for (int y = 0; y < 4; ++y) {
        page.planes[2][size_t(y * page.stride + 25)] = 0x1F;  // bits past the width and the line's padding
        std::fill_n(page.planes[2].begin() + y * page.stride + 26, page.stride - 26, 0xFF);
    }
    Attributes a = PageAttributes(page, "multi", "A|B|C|D");
    Write(sink, a, page, {3, 1});
    // The third plate has bits only outside the image and the fourth has none at all, so both ids
    // become -1.
    EXPECT_STREQ(job.GetString("printing_ink_ids_by_use", ""), "1|2|-1|-1");
}

TEST_F(RasterEverglazeTest, EightBitLinesAreSearchedForInkToTheirEnd) {
    QBXOptsDb& job = plugin.GetJobOptions();
    job.SetString("printing_ink_ids", "1|2");
    job.SetString("chanHandling", "as-is|as-is");
    RasterEverglaze sink(plugin);
    // Built by hand because MakePage computes its stride for 1-bit lines; here 16 pixels take 16
    // bytes, plus 3 of padding.
    Page page{16, 2, 16 + 3, {}};  // a byte a pixel
    page.planes.assign(2, std::vector<uint8_t>(size_t(page.stride * page.height), 0));
    // A search that took the line for 1-bit data would stop after 2 bytes and miss byte 12.
    page.planes[0][size_t(page.stride + 12)] = 0x40;  // past the first eighth of the line
    Attributes a = PageAttributes(page, "multi", "A|B");
    a.Put("bitspersample", "8");
    Write(sink, a, page, {2});
    EXPECT_STREQ(job.GetString("printing_ink_ids_by_use", ""), "1|-1");
}

// A page the library stops short (a cancel) is no page: its file goes, named as removed.
TEST_F(RasterEverglazeTest, APageEndedShortLeavesNoFile) {
    RasterEverglaze sink(plugin);
    const Page page = MakePage(8, 6, 4, false);
    Attributes a = PageAttributes(page, "cmyk", "");
    // No message function is given here, so the page has to be discarded without one.
    sink.BeginPage(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(sink.NewStream(a.db.get()), 0);
    const std::string path = qbxopt_get(sink.GetAttributes(), "created_name");
    std::vector<uint8_t*> planes;
    for (const auto& plane : page.planes) planes.push_back(const_cast<uint8_t*>(plane.data()));
    // Only 2 of the 6 lines are sent, which is how CloseStream can tell that the page is
    // incomplete. It then returns 1, not 0.
    ASSERT_EQ(sink.WriteBand(planes.data(), int(planes.size()), 0, 2, 0), 0);
    EXPECT_EQ(sink.CloseStream(), 1);
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_STREQ(qbxopt_get(sink.GetAttributes(), "discarded_name"), path.c_str());
    // A page never closed goes at the flush the same way.
    ASSERT_EQ(sink.NewStream(a.db.get()), 0);
    // The name is copied before Flush, which deletes the file. Flush returns 0 although it drops
    // an unfinished page.
    const std::string open = qbxopt_get(sink.GetAttributes(), "created_name");
    EXPECT_EQ(sink.Flush(), 0);
    EXPECT_FALSE(std::ifstream(open).good());
}

TEST_F(RasterEverglazeTest, EmptyCutFileLeavesThePlaceholder) {
    QBXOptsDb& job = plugin.GetJobOptions();
    job.SetString("printing_ink_ids", "1");
    job.SetString("chanHandling", "Cut line");
    const std::string cut = temp.file("cut.txt");
    // Opening the stream creates the file with nothing in it, so the sink finds a cut file that
    // exists but is empty.
    std::ofstream{cut};
    job.SetString("qpmextractfn", cut.c_str());
    RasterEverglaze sink(plugin);
    const Page page = MakePage(8, 2, 1, false);
    Attributes a = PageAttributes(page, "multi", "Cut");
    auto message = [](void* context, int, const char* t) {
        static_cast<std::vector<std::string>*>(context)->push_back(t);
        return 0;
    };
    sink.BeginPage(0, message, &messages, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(sink.NewStream(a.db.get()), 0);
    uint8_t* plane = const_cast<uint8_t*>(page.planes[0].data());
    ASSERT_EQ(sink.WriteBand(&plane, 1, 0, 2, 0), 0);
    const std::string path = qbxopt_get(sink.GetAttributes(), "created_name");
    // An empty cut file is an error of the page and is reported once, yet the TIFF is kept, unlike
    // that of a page ended short. Its cut path tag then still holds the placeholder.
    EXPECT_EQ(sink.CloseStream(), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Empty cutfile"}));
    TiffPtr tif = Open(path);
    uint32_t length = 0;
    const char* text = nullptr;
    ASSERT_TRUE(TIFFGetField(tif.get(), RasterEverglaze::kTagCutPath, &length, &text));
    EXPECT_STREQ(text, RasterEverglaze::kCutPathPlaceholder);
}

TEST_F(RasterEverglazeTest, UnwritableOutputIsReported) {
    RasterEverglaze sink(plugin);
    const Page page = MakePage(8, 2, 4, false);
    Attributes a = PageAttributes(page, "cmyk", "");
    // The folder does not exist, so creating the file fails in NewStream, before any band is sent.
    a.Put("name", temp.file("missing/folder/page.qpm"));
    auto message = [](void* context, int, const char* t) {
        static_cast<std::vector<std::string>*>(context)->push_back(t);
        return 0;
    };
    sink.BeginPage(0, message, &messages, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(sink.NewStream(a.db.get()), 1);
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 can only match at the start, so this tests for a prefix; the path that
    // follows is left open.
    EXPECT_EQ(messages[0].rfind("Error opening RIP output file \"", 0), 0u);
}

}  // namespace
