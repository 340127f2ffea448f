// The colour-management filter's images, shadings, DeviceN colours and embedded
// profiles on the scripted kit, with the colour engine on profiles made by
// Little CMS in the test; the expected samples come from the engine itself.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>
#include <vector>

#include "riplib/filters/cms_engine.h"
#include "riplib/filters/colordv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "tests/riplib/filters/ColordvFixture.h"
#include "tests/riplib/filters/TestCmykProfile.h"

namespace {

// What the device below the filter is told.
struct Below {
    kit_image declared{};
    // Names are copied out of the space during the call, because the declared record keeps only a
    // pointer to it.
    std::vector<const kit_nameobj*> colorants;  // of the declared space
    struct Row {
        uint32_t space;
        int ncomponents, bits;
        std::vector<uint8_t> data;
    };
    std::vector<Row> rows;
    std::vector<kit_shading> shadings;
    std::vector<std::vector<uint8_t>> shading_samples;
    std::vector<kit_colour> colours;
    device_procs procs{};
    Below() {
        procs.color = [](kit_device* d, int) {
            // Copies the record but not the space it points to, so a test that reads cs afterwards
            // depends on that space still existing.
            static_cast<Below*>(d->priv)->colours.push_back(kit_current_gstate()->colour);
            return 0;
        };
        procs.preimage = [](kit_device* d, kit_image* image) {
            auto* b = static_cast<Below*>(d->priv);
            b->declared = *image;
            // Cleared first, so that an image without a space leaves no names from the one before.
            b->colorants.clear();
            if (image->cs != nullptr)
                b->colorants.assign(image->cs->colorants, image->cs->colorants + image->cs->ncolorants);
            return 0;
        };
        procs.image = [](kit_device* d, kit_image*, kit_image_row* row) {
            static_cast<Below*>(d->priv)->rows.push_back(
                {row->space, row->ncomponents, row->bits, {row->data, row->data + row->length}});
            return 0;
        };
        procs.linear = [](kit_device* d, kit_shading* s) {
            auto* b = static_cast<Below*>(d->priv);
            b->shadings.push_back(*s);
            const auto* bytes = static_cast<const uint8_t*>(s->samples);
            b->shading_samples.emplace_back(bytes,
                                            bytes + size_t(s->nsamples) * size_t(s->ncomponents) * size_t(s->bits / 8));
            return 0;
        };
    }
};

// Takes over the profile and closes it, so the caller must not use or close the handle afterwards.
// The first save, with a null buffer, only reports the size; the second fills the bytes.
std::vector<uint8_t> ProfileBytes(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile of its own: sRGB primaries with linear tone curves.
std::vector<uint8_t> LinearRgbProfile() {
    cmsCIExyY white;
    // 6504 K is the D65 white of sRGB, so only the tone curves set this profile apart.
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    // One curve serves all three channels and is therefore freed once.
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return ProfileBytes(profile);
}

// Stacks the colour-management filter on the recording device with the engine open. Tests send
// images, shadings and colours in at the top, and compare what Below recorded with Expected, which
// asks the same engine directly. They thus check what the filter chooses and how it lays out the
// samples, not the colour arithmetic. The output is CMYK until SetRgbOutput is called, and the
// device separations are global to the kit.
class ColordvImagesTest : public tess_test::ColordvFixture<Below> {
  protected:
    void SetUp() override {
        ColordvFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure has to
        // be looked for here before going on.
        if (HasFatalFailure()) return;
        // RGB output shares the RGB input, as the band device sets it up.
        const char* names[9] = {"",      rgb.c_str(), cmyk.c_str(), "", rgb.c_str(), cmyk2.c_str(),
                                nullptr, nullptr,     nullptr};
        ASSERT_EQ(engine()->cms_open(engine(), names), 0);
        // Installed last and so above Below, whose record shows what comes out of the filter.
        ASSERT_EQ(kit_install(&kit.chain, &colordv_procs, nullptr, nullptr), 0);
    }
    void TearDown() override {
        // The separations belong to the kit, not to this fixture, and would otherwise carry over
        // into the next test.
        kit_set_device_separations(nullptr, 0);
        ColordvFixture::TearDown();
    }
    static cms_engine* engine() { return cms_library_engine(); }
    // Tells the filter about its output by a raster format message. No helper goes back to CMYK,
    // so the change holds for the rest of the test.
    void SetRgbOutput() {
        uint32_t word = 24u << 23;
        ASSERT_EQ(kit.Message(KIT_MSG_RASTER_FORMAT, &word, sizeof word), 0);
    }
    static void Separations(const std::vector<const char*>& names) {
        std::vector<const kit_nameobj*> list;
        for (const char* n : names) list.push_back(kit_name(n));
        kit_set_device_separations(list.data(), int(list.size()));
    }
    // Builds a record for a single row. The decode pairs stay zero, which reads as the natural
    // range; a test that wants another sets them itself.
    static kit_image ImageOf(uint32_t space, int ncomponents, int width, int bits, kit_colour_space* cs = nullptr) {
        kit_image image{};
        image.kind = KIT_IMAGE_SAMPLED;
        image.width = width;
        image.height = 1;
        image.bits = bits;
        image.ncomponents = ncomponents;
        image.space = space;
        image.cs = cs;
        image.matrix = {1, 0, 0, 1, 0, 0};
        return image;
    }
    static kit_colour_space SpaceOf(uint32_t word, const std::vector<const char*>& names) {
        kit_colour_space cs{};
        cs.word = word;
        // Zero would be a valid profile index, so an unresolved space has to say -1.
        cs.profile = -1;
        for (const char* n : names) cs.colorants[cs.ncolorants++] = kit_name(n);
        return cs;
    }
    // The engine's samples of one conversion into the output model.
    static std::vector<uint8_t> Expected(int from, int to, const std::vector<uint8_t>& in, int pixels,
                                         int profile = -1) {
        // Three bytes a pixel for RGB output and four for CMYK.
        std::vector<uint8_t> out(size_t(pixels) * (to == 3 ? 3 : 4));
        // A profile of -1 leaves the choice to the engine's default source, while an index asks
        // for that profile. Samples are 8 bits on both sides.
        cms_request r{from, profile, in.data(), 8, to, -1, out.data(), 8, 0, 1, 0, pixels};
        EXPECT_EQ(engine()->cms_convert(engine(), &r), 0);
        return out;
    }
};

TEST_F(ColordvImagesTest, ProcessImagesAreDeclaredAndConvertedInTheOutputModel) {
    struct Case {
        const char* what;
        uint32_t space;
        int ncomponents;
        bool rgb_output;
        std::vector<uint8_t> row;
        int expected_kind;
    };
    // The RGB output case must stay last, since nothing switches the filter back. The CalRGB space
    // has no embedded profile and is expected to convert just as plain RGB does.
    const Case cases[] = {
        {"RGB on CMYK", KIT_CS_RGB, 3, false, {255, 0, 0, 10, 200, 30}, KIT_CS_RGB},
        {"Gray on CMYK", KIT_CS_GRAY, 1, false, {0, 128, 255}, KIT_CS_GRAY},
        {"CalRGB on CMYK as RGB", KIT_CS_CIEBasedABC, 3, false, {40, 80, 120}, KIT_CS_RGB},
        {"CMYK on RGB", KIT_CS_CMYK, 4, true, {255, 0, 0, 0, 0, 0, 0, 255}, KIT_CS_CMYK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rgb_output) SetRgbOutput();
        const int out = c.rgb_output ? 3 : 4;
        const int pixels = int(c.row.size()) / c.ncomponents;
        kit_image image = ImageOf(c.space, c.ncomponents, pixels, 8);
        below.rows.clear();
        ASSERT_EQ(kit.Image(image, {c.row}), 0);
        // The process space words equal their component counts, 3 for RGB and 4 for CMYK, which is
        // why the same number serves for both checks and as the engine's kind.
        EXPECT_EQ(below.declared.space, uint32_t(out));
        EXPECT_EQ(below.declared.ncomponents, out);
        ASSERT_EQ(below.rows.size(), 1u);
        EXPECT_EQ(below.rows[0].ncomponents, out);
        EXPECT_EQ(below.rows[0].data, Expected(c.expected_kind, out, c.row, pixels));
    }
}

TEST_F(ColordvImagesTest, SixteenBitAndInvertedSamples) {
    // A 16-bit RGB image gives 16-bit CMYK rows, 4 x 2 bytes a pixel.
    kit_image wide = ImageOf(KIT_CS_RGB, 3, 2, 16);
    // Samples are big-endian pairs of bytes: the first pixel is red, FFFF 0000 0000, and the
    // second is 8000 in each channel.
    ASSERT_EQ(kit.Image(wide, {{0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0, 0x80, 0, 0x80, 0}}), 0);
    ASSERT_EQ(below.rows.size(), 1u);
    EXPECT_EQ(below.declared.bits, 16);
    EXPECT_EQ(below.rows[0].data.size(), 2u * 4 * 2);
    // Decode [1 0] turns the samples round before they are converted.
    kit_image inverted = ImageOf(KIT_CS_GRAY, 1, 2, 8);
    // One component, so only the first pair of limits is set. Samples 0 and 255 must reach the
    // engine as 255 and 0.
    inverted.decode[0] = 1;
    inverted.decode[1] = 0;
    ASSERT_EQ(kit.Image(inverted, {{0, 255}}), 0);
    EXPECT_EQ(below.rows.back().data, Expected(KIT_CS_GRAY, 4, {255, 0}, 2));
    EXPECT_EQ(below.declared.decode[1], 0.0f);  // the declared samples have the natural range
}

TEST_F(ColordvImagesTest, DeviceNImagesKeepTheirDeviceSeparations) {
    Separations({"Cyan", "Magenta", "Yellow", "Black", "Spot"});
    // Red, Green and Blue are not plates of this device, so they have to become its four process
    // inks, while Spot is a plate and keeps its tint. Four components in therefore make five out.
    kit_colour_space rgbspot = SpaceOf(KIT_CS_DEVICEN | KIT_CS_RGB, {"Red", "Green", "Blue", "Spot"});
    kit_image image = ImageOf(rgbspot.word, 4, 2, 8, &rgbspot);
    ASSERT_EQ(kit.Image(image, {{255, 0, 0, 77, 0, 0, 255, 200}}), 0);
    EXPECT_EQ(below.declared.space, uint32_t(KIT_CS_DEVICEN | KIT_CS_CMYK));
    ASSERT_EQ(below.declared.ncomponents, 5);
    std::vector<std::string> names;
    for (const kit_nameobj* n : below.colorants) names.emplace_back(n->text);
    EXPECT_EQ(names, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Spot"}));
    // The engine gets the RGB parts alone, red and blue; the spot values 77 and 200 are then set
    // behind each pixel's four inks.
    const std::vector<uint8_t> cmyk_px = Expected(KIT_CS_RGB, 4, {255, 0, 0, 0, 0, 255}, 2);
    ASSERT_EQ(below.rows.size(), 1u);
    const std::vector<uint8_t> expected = {cmyk_px[0], cmyk_px[1], cmyk_px[2], cmyk_px[3], 77,
                                           cmyk_px[4], cmyk_px[5], cmyk_px[6], cmyk_px[7], 200};
    EXPECT_EQ(below.rows[0].data, expected);

    // Only device separations, process plates among them: painted as they are.
    kit_colour_space spots = SpaceOf(KIT_CS_DEVICEN | KIT_CS_CMYK, {"Spot", "Cyan"});
    kit_image plates = ImageOf(spots.word, 2, 1, 8, &spots);
    ASSERT_EQ(kit.Image(plates, {{1, 2}}), 0);
    EXPECT_EQ(below.declared.space, spots.word);
    EXPECT_EQ(below.rows.back().data, (std::vector<uint8_t>{1, 2}));

    // More colorants than a DeviceN may have.
    kit_colour_space many = SpaceOf(KIT_CS_DEVICEN | KIT_CS_CMYK, {"Cyan"});
    // The count of 257 is in the image record; the space names a single colorant. The image must
    // be refused before the filter lays out any colorants.
    kit_image huge = ImageOf(many.word, 257, 1, 8, &many);
    EXPECT_EQ(kit.Image(huge, {std::vector<uint8_t>(257)}), KIT_E_limitcheck);
}

TEST_F(ColordvImagesTest, SeparationImagesOfMissingPlatesAreDrawnFromTheirInks) {
    SetRgbOutput();
    Separations({"Red", "Green", "Blue"});
    // Cyan is no plate of an RGB device, so its tints are read as CMYK ink and converted: 255 and
    // 64 become 255, 0, 0, 0 and 64, 0, 0, 0.
    kit_colour_space cyan = SpaceOf(KIT_CS_SEPARATION | KIT_CS_CMYK, {"Cyan"});
    kit_image image = ImageOf(cyan.word, 1, 2, 8, &cyan);
    ASSERT_EQ(kit.Image(image, {{255, 64}}), 0);
    EXPECT_EQ(below.declared.space, uint32_t(KIT_CS_RGB));
    ASSERT_EQ(below.rows.size(), 1u);
    EXPECT_EQ(below.rows[0].data, Expected(KIT_CS_CMYK, 3, {255, 0, 0, 0, 64, 0, 0, 0}, 2));

    // A plate of the device takes its tints as they are.
    Separations({"Red", "Green", "Blue", "Gold"});
    kit_colour_space gold = SpaceOf(KIT_CS_SEPARATION | KIT_CS_CMYK, {"Gold"});
    kit_image plate = ImageOf(gold.word, 1, 1, 8, &gold);
    ASSERT_EQ(kit.Image(plate, {{9}}), 0);
    EXPECT_EQ(below.declared.space, gold.word);
    EXPECT_EQ(below.rows.back().data, (std::vector<uint8_t>{9}));
}

TEST_F(ColordvImagesTest, ShadingsAreConvertedAndDrawnFromAContinuation) {
    const std::vector<uint8_t> samples = {255, 0, 0, 0, 0, 255};
    kit_shading shading{};
    shading.type = KIT_SHADING_AXIAL;
    shading.space = KIT_CS_RGB;
    shading.ncomponents = 3;
    shading.bits = 8;
    shading.nsamples = 2;
    shading.samples = samples.data();
    // The call goes straight into the chain to see the first answer: the filter asks to be called
    // again and draws nothing yet. The samples must stay alive until the continuation has run.
    ASSERT_EQ(kit_call(&device_procs::linear, &kit.chain, &shading), KIT_REPLY_AGAIN);
    EXPECT_TRUE(below.shadings.empty());
    ASSERT_EQ(kit_run_continuations(), 0);
    ASSERT_EQ(below.shadings.size(), 1u);
    EXPECT_EQ(below.shadings[0].space, uint32_t(KIT_CS_CMYK));
    EXPECT_EQ(below.shading_samples[0], Expected(KIT_CS_RGB, 4, samples, 2));

    // DeviceN shadings, and Separation shadings of a plate, keep their samples.
    Separations({"Cyan", "Magenta", "Yellow", "Black", "Spot"});
    kit_colour_space spot = SpaceOf(KIT_CS_SEPARATION | KIT_CS_CMYK, {"Spot"});
    kit_colour_space devicen = SpaceOf(KIT_CS_DEVICEN | KIT_CS_CMYK, {"Cyan", "Spot"});
    // Two samples for either space: Spot uses the first two bytes, and Cyan with Spot uses all
    // four.
    const std::vector<uint8_t> tints = {0, 255, 255, 0};
    for (kit_colour_space* cs : {&spot, &devicen}) {
        // A copy keeps the type, depth and sample count; the space and the samples are replaced
        // for each case.
        kit_shading named = shading;
        named.space = cs->word;
        named.cs = cs;
        named.ncomponents = cs->ncolorants;
        named.samples = tints.data();
        ASSERT_EQ(kit.Shading(named, false), 0);
        EXPECT_EQ(below.shadings.back().space, cs->word);
        EXPECT_EQ(below.shading_samples.back(),
                  std::vector<uint8_t>(tints.begin(), tints.begin() + 2 * cs->ncolorants));
    }
}

TEST_F(ColordvImagesTest, DeviceNColoursConvertTheirProcessComponents) {
    Separations({"Cyan", "Magenta", "Yellow", "Black", "Spot"});
    kit_colour_space space = SpaceOf(KIT_CS_DEVICEN | KIT_CS_RGB, {"Red", "Green", "Blue", "Spot"});
    kit_gstate* gs = kit_current_gstate();
    // Starts from an empty colour, so that nothing of an earlier one can pass for a converted
    // value.
    gs->colour = kit_colour{};
    gs->colour.space = space.word;
    gs->colour.cs = &space;
    gs->colour.ntints = 4;
    const uint16_t tints[4] = {0xFFFF, 0x8000, 0, 0x4000};
    std::copy(tints, tints + 4, gs->colour.tints);
    ASSERT_EQ(kit.Colour(), 0);
    ASSERT_EQ(below.colours.size(), 1u);
    const kit_colour& c = below.colours[0];
    EXPECT_EQ(c.space, uint32_t(KIT_CS_DEVICEN | KIT_CS_CMYK));
    // Below kept only the pointer, so the converted space has to outlive the colour call for these
    // checks to read it.
    ASSERT_NE(c.cs, nullptr);
    // Three process tints become four and Spot moves from the fourth place to the fifth, with its
    // 0x4000 unchanged.
    ASSERT_EQ(c.ntints, 5);
    EXPECT_STREQ(c.cs->colorants[4]->text, "Spot");
    EXPECT_EQ(c.tints[4], 0x4000);
    uint16_t cmyk_out[4];
    ASSERT_EQ(engine()->cms_rgb_to_cmyk(engine(), tints, cmyk_out, 0, 1), 0);
    // The engine answers in complemented values while tints are ink, hence the subtraction:
    // 0xFFFF, no colour, becomes a tint of 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.tints[i], 0xFFFF - cmyk_out[i]) << i;  // tints are ink
    // The graphics state keeps its own colour.
    EXPECT_EQ(gs->colour.space, space.word);
    EXPECT_EQ(gs->colour.cs, &space);
}

TEST_F(ColordvImagesTest, EmbeddedProfilesAndTheOutputIntentAreTheSource) {
    const std::vector<uint8_t> linear = LinearRgbProfile();
    kit_colour_space icc = SpaceOf(KIT_CS_CIEBasedABC, {});
    // The space only points at the bytes, so the vector must live as long as the space is used.
    icc.icc_data = linear.data();
    icc.icc_length = int32_t(linear.size());
    const std::vector<uint8_t> row = {40, 80, 120, 200, 100, 0};
    kit_image image = ImageOf(icc.word, 3, 2, 8, &icc);
    ASSERT_EQ(kit.Image(image, {row}), 0);
    ASSERT_GE(icc.profile, 0);  // resolved once, kept in the space
    const std::vector<uint8_t> embedded = Expected(KIT_CS_RGB, 4, row, 2, icc.profile);
    EXPECT_EQ(below.rows.back().data, embedded);
    // Linear curves give other inks than the sRGB default, so a filter that ignored the embedded
    // profile would fail here.
    EXPECT_NE(embedded, Expected(KIT_CS_RGB, 4, row, 2));

    // A message about an ICC-based space, once the kit asks for ICC handling,
    // resolves it from a continuation.
    int32_t yes = 0;
    ASSERT_EQ(kit.Message(0x10A00, &yes, sizeof yes), 0);
    EXPECT_EQ(yes, 1);
    // A second space with the same bytes must end at the same index, because the engine keeps
    // equal profiles once.
    kit_colour_space later = SpaceOf(KIT_CS_CIEBasedABC, {});
    later.icc_data = linear.data();
    later.icc_length = int32_t(linear.size());
    ASSERT_EQ(kit.Message(0x10305, &later, sizeof later), KIT_REPLY_AGAIN);
    ASSERT_EQ(kit_run_continuations(), 0);
    EXPECT_EQ(later.profile, icc.profile);
    // Resolving also rewrites the word: the three-component profile makes the space plain RGB.
    EXPECT_EQ(later.word, uint32_t(KIT_CS_RGB));
    kit_colour_space bare = SpaceOf(KIT_CS_CIEBasedABC, {});
    ASSERT_EQ(kit.Message(0x10801, &bare, sizeof bare), KIT_REPLY_AGAIN);
    // Without ICC data the message itself is still put off; the error comes out only when the
    // continuation runs.
    EXPECT_EQ(kit_run_continuations(), KIT_E_typecheck);

    // An output intent offered with its purpose becomes the default source.
    cmsHPROFILE made = tess_test::MakeCmykProfile();
    const std::vector<uint8_t> intent = ProfileBytes(made);
    kit_icc_profile offer{intent.data(), int32_t(intent.size()), 4, -1, 1};
    ASSERT_EQ(kit.Message(KIT_MSG_ICC_PROFILE, &offer, sizeof offer), 0);
    ASSERT_GE(offer.result, 0);
    const std::vector<uint8_t> ink = {10, 20, 30, 40};
    kit_image cmyk_image = ImageOf(KIT_CS_CMYK, 4, 1, 8);
    ASSERT_EQ(kit.Image(cmyk_image, {ink}), 0);
    // The image names no profile of its own, while the expected side asks for the offered one by
    // its index.
    EXPECT_EQ(below.rows.back().data, Expected(KIT_CS_CMYK, 4, ink, 1, offer.result));
}

}  // namespace
