// Opening ripped raster files: channels and their short names, simulations, refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/ErrStack.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/QPMFixture.h"
#include "viewer/engine/QPMImageInfo.h"

namespace {

using viewer_test::QPMFixture;

// Copies the texts in stack order; entry 0 is the general message and the cause follows it.
std::vector<std::string> Errors(const ErrStack& errors) {
    std::vector<std::string> texts;
    for (int i = 0; i < errors.GetCount(); ++i) texts.push_back(errors.GetEntry(i).GetText());
    return texts;
}

// Joins all channels into one string, so a single comparison checks their number, order, names and
// short names.
std::string ShortNames(const QPMImageInfo& info) {
    std::string names;
    for (const ZChannel& c : info.m_vChannels) names += (names.empty() ? "" : " ") + c.m_sName + "=" + c.m_sShortName;
    return names;
}

TEST(QPMImageInfo, ChannelsAndShortNames) {
    struct Case {
        const char* what;
        uint16_t photometric, samples;
        std::vector<std::string> inks;
        const char* expected;
    };
    // The photometric values are 5 for separated inks, 2 for RGB and 0 for a single plane where
    // zero is white. Spots without a letter of their own are numbered from s1 among themselves,
    // not by plane: "PANTONE 185 C" is the fifth plane and still s1.
    const Case cases[] = {
        {"process inks", 5, 4, {}, "Cyan=C Magenta=M Yellow=Y Black=K"},
        {"process and two unknown spots",
         5,
         6,
         {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 185 C", "Gold"},
         "Cyan=C Magenta=M Yellow=Y Black=K PANTONE 185 C=s1 Gold=s2"},
        {"a colour file shown as its complements", 2, 3, {}, "Cyan=C Magenta=M Yellow=Y"},
        {"a lone spot named Red keeps its name", 5, 1, {"Red"}, "Red=R"},
        {"letters compared exactly", 5, 2, {"cyan", "White"}, "cyan=s1 White=W"},
        {"a single black plate", 0, 1, {}, "Black=K"},
        {"names beyond the planes have none to show", 5, 2, {"Cyan", "Gold", "Silver"}, "Cyan=C Gold=s1"},
    };
    tess_test::TempDir temp;
    for (const Case& c : cases) {
        QPMFixture fixture;
        fixture.photometric = c.photometric;
        fixture.samples = c.samples;
        fixture.inkNames = c.inks;
        // Every case writes over the same file; the image of the previous case was closed at the
        // end of its pass.
        const std::string path = temp.file("inks.qpm");
        ASSERT_TRUE(fixture.Write(path)) << c.what;
        ErrStack errors;
        QPMImageInfo info(&errors, path.c_str());
        ASSERT_TRUE(info.IsValid()) << c.what << ": " << errors.Format("\n");
        EXPECT_EQ(ShortNames(info), c.expected) << c.what;
        for (const ZChannel& channel : info.m_vChannels) {
            // The range is that of the averaged samples the viewer shows, not of the single bit
            // stored in the file.
            EXPECT_EQ(channel.m_nMin, 0);
            EXPECT_EQ(channel.m_nMax, 255);
        }
    }
}

TEST(QPMImageInfo, SizeResolutionAndDescription) {
    tess_test::TempDir temp;
    QPMFixture fixture;
    fixture.width = 720;
    fixture.height = 360;
    fixture.rowsPerStrip = 0xFFFFFFFFu;  // one strip
    ASSERT_TRUE(fixture.Write(temp.file("a.qpm")));
    ErrStack errors;
    QPMImageInfo info(&errors, temp.file("a.qpm").c_str());
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info.m_rBounds.left, 0);
    // The bounds include their last column and row, so 720 columns end at 719.
    EXPECT_EQ(info.m_rBounds.right, 719);
    EXPECT_EQ(info.m_rBounds.bottom, 359);
    ASSERT_EQ(info.m_vDescriptions.size(), 1u);
    const ZImageDescription& d = info.m_vDescriptions[0];
    EXPECT_EQ(d.m_sPath, temp.file("a.qpm"));
    EXPECT_EQ(d.m_sCreator, "TIFF");
    EXPECT_EQ(d.m_sKind, "CT");
    EXPECT_TRUE(d.m_sTitle.empty() && d.m_sFormat.empty());
    EXPECT_EQ(d.m_xResolution.GetUnit(), PUnit_Inches);
    EXPECT_EQ(d.m_yResolution.GetValue(), 720);
    // 720 pixels at the fixture's default of 720 per inch, and 360 rows make half an inch.
    EXPECT_DOUBLE_EQ(d.m_dWidth, 1.0);  // inches, the unit of the resolution
    EXPECT_DOUBLE_EQ(d.m_dHeight, 0.5);
    EXPECT_EQ(info.GetImpl()->rowsPerStrip, 360u);  // limited to the image
    // 720 pixels of one bit each, in bytes.
    EXPECT_EQ(info.GetImpl()->scanlineSize, 90);
    EXPECT_TRUE(info.GetImpl()->file);
}

// The tag's count is 16 bits wide when libtiff knows the tag and 32 bits when it does not, so a
// reader must fetch it differently in each case. The same file is opened both ways and must give
// the same values.
TEST(QPMImageInfo, SimulationsWhetherTheTagIsKnownOrNot) {
    tess_test::TempDir temp;
    QPMFixture fixture;
    fixture.samples = 5;
    fixture.inkNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    // Four values for each of the five inks: ink i has entries 4 * i to 4 * i + 3. Orange is ink 4
    // and starts at 16; entry 5 is ink 1, component 1.
    fixture.cmykEquivalent.assign(20, 0);
    for (int i = 0; i < 4; ++i) fixture.cmykEquivalent[16 + i] = uint16_t(1000 * (i + 1));
    fixture.cmykEquivalent[5] = 65535;  // Magenta's own
    // Write registers the tag only while it runs, so the first pass below opens the file with the
    // tag unknown.
    ASSERT_TRUE(fixture.Write(temp.file("sim.qpm")));
    for (bool known : {false, true}) {
        std::unique_ptr<viewer_test::SimulationTagKnown> registration;
        if (known) registration = std::make_unique<viewer_test::SimulationTagKnown>();
        // No error stack is passed here, so opening must also work without one.
        QPMImageInfo info(nullptr, temp.file("sim.qpm").c_str());
        ASSERT_TRUE(info.IsValid());
        ASSERT_EQ(info.m_vChannels.size(), 5u);
        EXPECT_EQ(info.m_vChannels[1].m_nCMYKSim[1], 65535) << known;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(info.m_vChannels[4].m_nCMYKSim[i], 1000 * (i + 1)) << known;
    }
    // Values for fewer inks than there are: the rest keep none.
    fixture.cmykEquivalent.resize(10);
    // Ten values are full sets for Cyan and Magenta and only half a set for Yellow.
    ASSERT_TRUE(fixture.Write(temp.file("short.qpm")));
    QPMImageInfo info(nullptr, temp.file("short.qpm").c_str());
    EXPECT_EQ(info.m_vChannels[1].m_nCMYKSim[1], 65535);
    EXPECT_EQ(info.m_vChannels[2].m_nCMYKSim[0], 0);
}

// Each fixture departs from a readable file in one respect, so the first error shows which check
// refused it. A refused image must also hold no open file, and its error stack must begin with the
// expected text.
TEST(QPMImageInfo, Refusals) {
    tess_test::TempDir temp;
    struct Case {
        const char* what;
        QPMFixture fixture;
        bool write;  // false: the path holds something that is not a TIFF
        std::string firstError;
        bool pipe = false;  // the path is a named pipe nobody writes
    };
    QPMFixture eightBit;
    eightBit.bits = 8;
    QPMFixture interleaved;
    interleaved.separate = false;
    interleaved.samples = 2;
    interleaved.photometric = 5;
    QPMFixture badPhotometric;
    badPhotometric.photometric = 6;  // YCbCr: no ink names
    badPhotometric.samples = 3;
    // Sizes the viewer's 32-bit pixel counts cannot hold (the header only: tiny strips).
    QPMFixture wide;
    // One more than the largest signed 32-bit value, 2147483647. With as many rows per strip as
    // there are rows, each of the four planes is one strip, so the file holds only 64 bytes of
    // strip data.
    wide.width = 1u << 31;
    wide.height = wide.rowsPerStrip = 2;
    wide.tinyStrips = true;
    // Copied after tinyStrips is set, so this header is written without real pixel data too.
    QPMFixture tall = wide;
    tall.width = 2;
    tall.height = tall.rowsPerStrip = 0xffffffffu;
    const Case cases[] = {
        {"not a TIFF", QPMFixture{}, false, "Unsupported format"},
        {"a named pipe", QPMFixture{}, false, "Unsupported format", true},
        {"2^31 pixels wide", wide, true, "The image is too large to show (2147483648 x 2 pixels)"},
        {"2^32 - 1 rows", tall, true, "The image is too large to show (2 x 4294967295 pixels)"},
        {"8 bits", eightBit, true, "Only 1 bit per sample is supported"},
        {"inks interleaved", interleaved, true, "Only files with one plane per ink are supported"},
        {"no ink names", badPhotometric, true, "Couldn't get ink names"},
    };
    for (const Case& c : cases) {
        const std::string path = temp.file("refused.qpm");
        // The pipe of one case must be gone before the next: mkfifo fails on an existing path, and
        // opening a leftover pipe for writing would wait for a reader. On the first pass there is
        // nothing to remove, which does no harm.
        std::remove(path.c_str());
        if (c.pipe) {
            // Opening a pipe for reading blocks until someone writes to it, so the file type has
            // to be checked before the open; otherwise this case hangs instead of failing.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (c.write) {
            ASSERT_TRUE(c.fixture.Write(path)) << c.what;
        } else {
            FILE* f = std::fopen(path.c_str(), "w");
            // Text without a TIFF header, so libtiff turns it down at the open.
            std::fputs("%!PS\n", f);
            std::fclose(f);
        }
        ErrStack errors;
        QPMImageInfo info(&errors, path.c_str());
        EXPECT_FALSE(info.IsValid()) << c.what;
        EXPECT_FALSE(info.GetImpl()->file) << c.what;
        const auto texts = Errors(errors);
        // Stops here when no error was raised, since the next check reads entry 0.
        ASSERT_FALSE(texts.empty()) << c.what;
        EXPECT_EQ(texts[0], c.firstError) << c.what;
        if (c.pipe) {
            // The general message comes first for the pipe as well; the second entry tells that it
            // was refused for its file type and not for its contents.
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[1], "\"" + path + "\" is not a regular file");
        }
    }
    ErrStack errors;
    // A path that does not exist gives the same general message as a file of the wrong format, so
    // only the entry after it tells the two apart.
    QPMImageInfo missing(&errors, temp.file("none.qpm").c_str());
    EXPECT_FALSE(missing.IsValid());
    ASSERT_GE(errors.GetCount(), 1);
    EXPECT_STREQ(errors.GetEntry(0).GetText(), "Unsupported format");
    EXPECT_GE(errors.GetCount(), 2);  // followed by libtiff's reason
}

}  // namespace
