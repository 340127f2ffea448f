// The colour engine on profiles made by Little CMS in the test; expected colours
// come from Little CMS transforms of the same profiles.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "riplib/filters/cms_engine.h"
#include "riplib/kit/api/kit_errors.h"
#include "tests/riplib/filters/TestCmykProfile.h"
#include "tests/support/TempDir.h"

namespace {

using tess_test::TempDir;

// Reads the whole file through stream buffer iterators, in binary mode so that no newline
// translation alters the bytes of a profile. A file that cannot be opened gives an empty vector,
// not an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little CMS's own answer for one 16-bit pixel between two profile files.
std::vector<uint16_t> Expected(const std::string& from, cmsUInt32Number in_format, const std::string& to,
                               cmsUInt32Number out_format, std::vector<uint16_t> pixel, int intent = 1) {
    cmsHPROFILE a = cmsOpenProfileFromFile(from.c_str(), "r");
    cmsHPROFILE b = cmsOpenProfileFromFile(to.c_str(), "r");
    // Intent 1, the default, is relative colorimetric in Little CMS and the value the engine
    // reports after opening. A test that changes the engine's intent must pass the matching number
    // here.
    cmsHTRANSFORM t = cmsCreateTransform(a, in_format, b, out_format, cmsUInt32Number(intent), 0);
    std::vector<uint16_t> out(T_CHANNELS(out_format));
    cmsDoTransform(t, pixel.data(), out.data(), 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return out;
}

// The kit's form of a CMYK result: complemented, from at most 0xFFFE.
std::vector<uint16_t> Complemented(std::vector<uint16_t> v) {
    // Clamping comes first, because 0xFFFE - 0xFFFF would wrap to 0xFFFF in 16 bits. Full ink
    // 0xFFFF thus becomes 0, no ink becomes 0xFFFE and 0x3000 becomes 0xCFFE; 0xFFFF itself cannot
    // come out.
    for (uint16_t& c : v) c = uint16_t(0xFFFE - std::min<uint16_t>(c, 0xFFFE));
    return v;
}

// Writes five profiles into a fresh directory for each test but leaves the engine closed: a test
// picks its own set through Open, converts, and compares with Expected, passed through
// Complemented for 16-bit CMYK. The engine comes from the library and is not owned here, so
// TearDown must close it before the next test.
class CmsEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tess_test::SaveSrgbProfile(rgb);
        tess_test::SaveSrgbProfile(rgb2);
        tess_test::SaveCmykProfile(cmyk);
        tess_test::SaveCmykProfile(cmyk2);
        tess_test::SaveGrayProfile(gray);
    }
    // Runs after a failed assertion too, and may find the engine already closed by the test, so
    // closing twice must do no harm.
    void TearDown() override { e->cms_close(e); }

    // Gray in, RGB in, CMYK in, Gray out, RGB out, CMYK out.
    int Open(std::array<std::string, 6> names) {
        // The engine takes nine names; the last three stay null here. An unused profile among the
        // first six is passed as an empty string, not as null.
        const char* n[9] = {};
        for (size_t i = 0; i < names.size(); ++i) n[i] = names[i].c_str();
        return e->cms_open(e, n);
    }

    // Must stay ahead of the path strings: members are initialised in the order of their
    // declaration, and those strings are built from this directory.
    TempDir dir;
    // The second sRGB and CMYK files come from the same helpers as the first. Their different
    // names keep input and output apart where a test wants a real transform, since equal names
    // share one entry.
    const std::string rgb = dir.file("srgb.icc"), rgb2 = dir.file("srgb2.icc"), cmyk = dir.file("cmyk.icc"),
                      cmyk2 = dir.file("cmyk2.icc"), gray = dir.file("gray.icc");
    cms_engine* e = cms_library_engine();
};

TEST_F(CmsEngineTest, OpenNeedsRgbAndCmykInputsOfTheirKinds) {
    struct Case {
        const char* what;
        std::array<std::string, 6> names;
        int result;
    };
    // The names follow the order given at Open. The first row shows which may be empty: Gray
    // input, Gray output and RGB output. An empty CMYK input, a file that does not exist or a
    // profile of another kind in a slot fails the whole open.
    const Case cases[] = {
        {"empty gray input", {"", rgb, cmyk, "", "", cmyk}, 0},
        {"missing RGB input", {"", dir.file("none.icc"), cmyk, "", "", cmyk}, KIT_E_configurationerror},
        {"RGB input of CMYK", {"", cmyk, cmyk, "", "", cmyk}, KIT_E_configurationerror},
        {"no CMYK input", {"", rgb, "", "", "", cmyk}, KIT_E_configurationerror},
        {"gray input of RGB", {rgb, rgb, cmyk, "", "", cmyk}, KIT_E_configurationerror},
        {"CMYK output of RGB", {"", rgb, cmyk, "", "", rgb}, KIT_E_configurationerror},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Open(c.names), c.result);
        EXPECT_EQ(e->open, c.result == 0 ? 1 : 0);
        // A failed open must leave no state behind, just as a successful one must have it.
        EXPECT_EQ(e->state != nullptr, c.result == 0);
        // Closes after failures as well, so that each case starts from a closed engine.
        e->cms_close(e);
    }
    // The kind of a profile is its number of channels, and -1 stands for a file that cannot be
    // read or a null name.
    EXPECT_EQ(cms_profile_kind(rgb.c_str()), 3);
    EXPECT_EQ(cms_profile_kind(cmyk.c_str()), 4);
    EXPECT_EQ(cms_profile_kind(gray.c_str()), 1);
    EXPECT_EQ(cms_profile_kind(dir.file("none.icc").c_str()), -1);
    EXPECT_EQ(cms_profile_kind(nullptr), -1);
}

TEST_F(CmsEngineTest, EqualNamesShareOneEntryAndCopyWithoutTransform) {
    ASSERT_EQ(Open({"", rgb, cmyk, "", rgb, cmyk}), 0);
    // Starting from 0 makes sure that the -1 of an empty slot was written by the engine.
    int g = 0, r = 0, k = 0, go = 0, ro = 0, ko = 0;
    e->cms_get_profiles(e, &g, &r, &k, 0);
    e->cms_get_profiles(e, &go, &ro, &ko, 1);
    EXPECT_EQ(g, -1);
    EXPECT_EQ(r, ro);
    EXPECT_EQ(k, ko);
    EXPECT_EQ(go, -1);
    // 0xFFFF tells a copy from a conversion: a transform would bring it down to 0xFFFE or less,
    // while a copy keeps it.
    const uint16_t in[3] = {0x1234, 0xFFFF, 0};
    uint16_t out[3] = {};
    ASSERT_EQ(e->cms_rgb_to_rgb(e, in, out, 0, 1), 0);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 3), std::vector<uint16_t>(in, in + 3));
}

TEST_F(CmsEngineTest, RgbColoursAndSamplesConvertAsLittleCmsDoes) {
    // Outputs under other names than the inputs, so that no pair shares an entry and the values go
    // through a transform.
    ASSERT_EQ(Open({"", rgb, cmyk, "", rgb2, cmyk2}), 0);
    const std::vector<uint16_t> colours[] = {{0xFFFF, 0, 0}, {0x8000, 0x4000, 0xC000}, {0xFFFF, 0xFFFF, 0xFFFF}};
    for (const auto& c : colours) {
        uint16_t out[4] = {};
        ASSERT_EQ(e->cms_rgb_to_cmyk(e, c.data(), out, 0, 1), 0);
        EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
                  Complemented(Expected(rgb, TYPE_RGB_16, cmyk2, TYPE_CMYK_16, c)));
    }
    // Light does not exceed 0xFFFE either: white through two sRGB files.
    const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t light[3] = {};
    ASSERT_EQ(e->cms_rgb_to_rgb(e, white, light, 0, 1), 0);
    for (uint16_t v : light) EXPECT_LE(v, 0xFFFE);

    // 8-bit samples are ink amounts: the high byte of the clamped result, pixel by pixel.
    const uint8_t row[6] = {255, 0, 0, 20, 200, 90};
    uint8_t inks[8] = {};
    ASSERT_EQ(e->cms_rgb_to_cmyk_samples(e, row, inks, 2, 8), 0);
    for (int p = 0; p < 2; ++p) {
        // Multiplying by 257 widens 8 bits to 16 by repeating the byte: 20 becomes 0x1414 and 255
        // becomes 0xFFFF.
        const auto want =
            Expected(rgb, TYPE_RGB_16, cmyk2, TYPE_CMYK_16,
                     {uint16_t(row[3 * p] * 257), uint16_t(row[3 * p + 1] * 257), uint16_t(row[3 * p + 2] * 257)});
        // Unlike the 16-bit calls, samples are not complemented: full ink 0xFFFF is clamped to
        // 0xFFFE and gives 0xFF.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(inks[4 * p + c], std::min<uint16_t>(want[c], 0xFFFE) >> 8);
    }
}

TEST_F(CmsEngineTest, ExtraChannelsPassUnchanged) {
    ASSERT_EQ(Open({"", rgb, cmyk, "", "", cmyk2}), 0);
    const uint16_t in[8] = {0xFFFF, 0, 0, 0x1111, 0, 0xFFFF, 0, 0x2222};  // RGB + one spot, twice
    uint16_t out[10] = {};
    // One extra channel and two pixels: the input advances by 3 + 1 values and the output by 4 +
    // 1, so the spots land in out[4] and out[9]. They are neither converted nor complemented.
    ASSERT_EQ(e->cms_rgb_to_cmyk(e, in, out, 1, 2), 0);
    EXPECT_EQ(out[4], 0x1111);
    EXPECT_EQ(out[9], 0x2222);
    EXPECT_EQ(std::vector<uint16_t>(out + 5, out + 9),
              Complemented(Expected(rgb, TYPE_RGB_16, cmyk2, TYPE_CMYK_16, {0, 0xFFFF, 0})));
}

TEST_F(CmsEngineTest, GrayWithoutGrayInputIsBlackInkOfTheCmykInput) {
    ASSERT_EQ(Open({"", rgb, cmyk, "", "", cmyk2}), 0);
    const uint16_t gray_value = 0x4000;
    uint16_t out[4] = {};
    // Gray is light and the CMYK source wants ink, so 0x4000 becomes 0xFFFF - 0x4000 = 0xBFFF of
    // black with the other three inks at 0.
    ASSERT_EQ(e->cms_gray_to_cmyk(e, &gray_value, out, 0, 1), 0);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
              Complemented(Expected(cmyk, TYPE_CMYK_16, cmyk2, TYPE_CMYK_16, {0, 0, 0, 0xFFFF - gray_value})));

    // 0xFFFF is no colour: it passes as such.
    const uint16_t none = 0xFFFF;
    ASSERT_EQ(e->cms_gray_to_cmyk(e, &none, out, 0, 1), 0);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4), std::vector<uint16_t>(4, 0xFFFF));
}

TEST_F(CmsEngineTest, GrayThroughOneCmykProfileNeedsNoTransform) {
    ASSERT_EQ(Open({"", rgb, cmyk, "", "", cmyk}), 0);
    const uint16_t gray_value = 0x3000;
    uint16_t out[4] = {};
    ASSERT_EQ(e->cms_gray_to_cmyk(e, &gray_value, out, 0, 1), 0);
    // The gray value must arrive exactly. Going through ink would give 0xFFFF - 0x3000 = 0xCFFF
    // and, complemented from 0xFFFE, 0x2FFF.
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4), (std::vector<uint16_t>{0xFFFE, 0xFFFE, 0xFFFE, 0x3000}));
    const uint8_t sample = 0x30;
    uint8_t ink[4] = {};
    ASSERT_EQ(e->cms_gray_to_cmyk_samples(e, &sample, ink, 1, 8), 0);
    // The 8-bit form is ink again: 0xFF - 0x30 = 0xCF of black and nothing of the others.
    EXPECT_EQ(std::vector<uint8_t>(ink, ink + 4), (std::vector<uint8_t>{0, 0, 0, 0xCF}));
    // A Gray input profile of its own is used when given.
    e->cms_close(e);
    ASSERT_EQ(Open({gray, rgb, cmyk, "", "", cmyk2}), 0);
    ASSERT_EQ(e->cms_gray_to_cmyk(e, &gray_value, out, 0, 1), 0);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
              Complemented(Expected(gray, TYPE_GRAY_16, cmyk2, TYPE_CMYK_16, {gray_value})));
}

TEST_F(CmsEngineTest, EmbeddedProfilesAreKeptOnceAndGoAtTheEndOfTheJob) {
    const auto bytes = ReadBytes(rgb2);
    // On a closed engine the answer is a plain -1, not one of the kit's error codes.
    EXPECT_EQ(e->cms_add_profile_data(e, bytes.data(), int(bytes.size()), 3), -1);  // closed
    ASSERT_EQ(Open({"", rgb, cmyk, "", "", cmyk2}), 0);
    const int first = e->cms_add_profile_data(e, bytes.data(), int(bytes.size()), 3);
    ASSERT_GE(first, 0);
    // The same bytes give the same index, so a profile repeated through a job takes one entry.
    EXPECT_EQ(e->cms_add_profile_data(e, bytes.data(), int(bytes.size()), 3), first);
    const uint8_t junk[200] = {1, 2, 3};
    EXPECT_EQ(e->cms_add_profile_data(e, junk, int(sizeof junk), 3), KIT_E_rangecheck);

    // The embedded profile serves as the default source.
    EXPECT_EQ(e->cms_set_source_profile(e, first), 0);
    const uint16_t red[3] = {0xFFFF, 0, 0};
    uint16_t out[4] = {};
    ASSERT_EQ(e->cms_rgb_to_cmyk(e, red, out, 0, 1), 0);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
              Complemented(Expected(rgb2, TYPE_RGB_16, cmyk2, TYPE_CMYK_16, {0xFFFF, 0, 0})));

    EXPECT_EQ(e->cms_reset(e, 0), 0);
    // The default source still names the embedded entry that the reset dropped, so it is put back
    // to none before converting again.
    e->cms_set_source_profile(e, -1);
    ASSERT_EQ(e->cms_rgb_to_cmyk(e, red, out, 0, 1), 0);  // the permanent profiles still convert
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
              Complemented(Expected(rgb, TYPE_RGB_16, cmyk2, TYPE_CMYK_16, {0xFFFF, 0, 0})));
    // Indices are handed out again after a reset, so one kept from an earlier job may then mean
    // another profile.
    EXPECT_EQ(e->cms_add_profile_data(e, bytes.data(), int(bytes.size()), 3), first);  // a new entry in its place
}

TEST_F(CmsEngineTest, IntentsByName) {
    ASSERT_EQ(Open({"", rgb, cmyk, "", "", cmyk2}), 0);
    EXPECT_EQ(cms_intent(e), 1);
    const kit_nameobj saturation{"Saturation", 10}, unknown{"Vivid", 5}, perceptual{"Perceptual", 10};
    EXPECT_EQ(e->cms_set_intent(e, &saturation), 0);
    EXPECT_EQ(cms_intent(e), 2);
    // An unknown name is refused and the intent set before it, here 2, stays in force.
    EXPECT_EQ(e->cms_set_intent(e, &unknown), KIT_E_rangecheck);
    EXPECT_EQ(cms_intent(e), 2);
    EXPECT_EQ(e->cms_set_intent(e, &perceptual), 0);
    const uint16_t c[3] = {0x2000, 0x9000, 0x4000};
    uint16_t out[4] = {};
    ASSERT_EQ(e->cms_rgb_to_cmyk(e, c, out, 0, 1), 0);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
              Complemented(Expected(rgb, TYPE_RGB_16, cmyk2, TYPE_CMYK_16, {0x2000, 0x9000, 0x4000}, 0)));
}

TEST_F(CmsEngineTest, ProcessColorantsByKind) {
    struct Case {
        const char* name;
        int kind, index, result;
    };
    // Each row holds a name, a kind, an index and the answer, where 0 is a match. The name must
    // fit the kind and the position, and case counts: "red" fails. Black under kind 3 matches with
    // index -1 but not at index 0.
    const Case cases[] = {
        {"Black", 3, -1, 0}, {"Cyan", 4, 0, 0},  {"Red", 3, 0, 0},  {"Red", 4, 0, 1},
        {"red", 3, 0, 1},    {"Black", 3, 0, 1}, {"Cyan", 1, 0, 1}, {"Spot", 4, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(e->cms_check_colorant(e, c.name, c.kind, c.index), c.result);
    }
}

TEST_F(CmsEngineTest, ConvertingWhileClosedOrWithUnusableRequestsFails) {
    const uint16_t in[3] = {1, 2, 3};
    uint16_t out[4] = {};
    // SetUp opens nothing, so this call meets a closed engine.
    EXPECT_EQ(e->cms_rgb_to_cmyk(e, in, out, 0, 1), KIT_E_configurationerror);
    ASSERT_EQ(Open({"", rgb, cmyk, "", "", cmyk2}), 0);
    EXPECT_EQ(e->cms_rgb_to_rgb(e, in, out, 0, 1), KIT_E_configurationerror);  // no RGB output
    cms_request r{3, 4, in, 16, 4, -1, out, 16, 0, 0, 0, 1};                   // index 4 is a CMYK profile
    EXPECT_EQ(e->cms_convert(e, &r), KIT_E_configurationerror);
}

}  // namespace
