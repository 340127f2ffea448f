// Ink coverages to screen colours: the process paths, spots by their simulation, hidden inks.
#include <gtest/gtest.h>

#include <array>

#include "viewer/engine/QPMInkConverter.h"

namespace {

std::vector<ZChannel> Channels(std::initializer_list<const char*> shortNames) {
    std::vector<ZChannel> channels;
    for (const char* name : shortNames) channels.emplace_back(name, name, 0, 255);
    return channels;
}

// The three bytes start as 1, 2 and 3, values that none of the expected colours holds, so a byte
// that Convert leaves unwritten fails the comparison.
std::array<int, 3> Bgr(const QPMInkConverter& converter, std::vector<uint8_t> samples) {
    uint8_t bgr[3] = {1, 2, 3};
    converter.Convert(samples.data(), bgr);
    return {bgr[0], bgr[1], bgr[2]};
}

// Each row shows the channels whose mask bits are set: bit 0 is C and bit 4 the spot, so 0x17
// hides black and 0x0F hides the spot. Colours are listed blue, green, red. The spot at 128 counts
// as 128 of magenta and of yellow, which leaves 255 - 128 = 127 in blue and green. With 64 of
// magenta printed as well the result is still 127: the larger coverage wins, they are not added.
TEST(QPMInkConverter, ColoursOfACMYKFileWithASpot) {
    auto channels = Channels({"C", "M", "Y", "K", "s1"});
    channels[4].m_nCMYKSim[1] = channels[4].m_nCMYKSim[2] = 65535;  // a red spot: magenta and yellow
    struct Case {
        const char* what;
        uint32_t mask;
        std::vector<uint8_t> samples;
        std::array<int, 3> bgr;
    };
    const Case cases[] = {
        {"no ink is white", 0x1F, {0, 0, 0, 0, 0}, {255, 255, 255}},
        {"full black", 0x1F, {0, 0, 0, 255, 0}, {0, 0, 0}},
        {"pure cyan", 0x0F, {255, 0, 0, 0, 0}, {255, 255, 0}},
        {"cyan with half black", 0x0F, {255, 0, 0, 128, 0}, {127, 127, 0}},
        {"the spot at 128 on its own", 0x1F, {0, 0, 0, 0, 128}, {127, 127, 255}},
        {"the spot raises magenta above the ink", 0x1F, {0, 64, 0, 0, 128}, {127, 127, 255}},
        {"a hidden spot is left out", 0x0F, {0, 0, 0, 0, 128}, {255, 255, 255}},
        {"hidden black is left out", 0x17, {255, 0, 0, 255, 0}, {255, 255, 0}},
        // Black hidden, the spot shown: the spot must show, the black must not.
        {"hidden black, spot shown", 0x17, {0, 0, 0, 255, 128}, {127, 127, 255}},
        {"hidden cyan", 0x1E, {255, 0, 0, 0, 0}, {255, 255, 255}},
        {"black wins over spots", 0x1F, {0, 0, 0, 255, 255}, {0, 0, 0}},
        {"mask bits past the channels are ignored", 0xFFFFFFE0u | 0x0F, {0, 0, 0, 0, 200}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        QPMInkConverter converter;
        converter.Init(channels, c.mask);
        EXPECT_EQ(Bgr(converter, c.samples), c.bgr) << c.what;
    }
}

// The flags are C 1, M 2, Y 4 and K 8. They come from the leading process channels whatever the
// mask says, while the spot count takes in shown channels only. In C, s1, K the flags end at 1, so
// K is counted as a spot beside s1.
TEST(QPMInkConverter, ProcessFlagsAndSpotCount) {
    struct Case {
        std::initializer_list<const char*> names;
        uint32_t mask;
        unsigned flags;
        int spots;
    };
    const Case cases[] = {
        {{"C", "M", "Y", "K"}, 0xF, 15, 0},
        {{"C", "M", "Y", "K"}, 0x7, 15, 0},  // hidden black is no spot
        {{"C", "M", "Y", "K", "s1", "s2"}, 0x37, 15, 2},
        {{"C", "M", "Y", "K", "s1", "s2"}, 0x1F, 15, 1},
        {{"R"}, 0x1, 0, 1},
        {{"C", "s1", "K"}, 0x7, 1, 2},  // the walk stops at the first other channel
        {{"K"}, 0x1, 8, 0},
    };
    for (const Case& c : cases) {
        QPMInkConverter converter;
        converter.Init(Channels(c.names), c.mask);
        EXPECT_EQ(converter.GetProcessFlags(), c.flags);
        EXPECT_EQ(converter.GetSpotCount(), c.spots);
    }
}

// A single process ink is shown as grey whichever ink it is: 200 of cyan gives 255 - 200 = 55 in
// all three bytes, not a cyan tint.
TEST(QPMInkConverter, OtherProcessSets) {
    QPMInkConverter cyanOnly;
    cyanOnly.Init(Channels({"C"}), 1);
    EXPECT_EQ(Bgr(cyanOnly, {200}), (std::array<int, 3>{55, 55, 55}));  // grey
    QPMInkConverter black;
    black.Init(Channels({"K"}), 1);
    EXPECT_EQ(Bgr(black, {100}), (std::array<int, 3>{155, 155, 155}));
    EXPECT_EQ(Bgr(black, {255}), (std::array<int, 3>{0, 0, 0}));
    QPMInkConverter cmy;  // a colour file shown as complements
    cmy.Init(Channels({"C", "M", "Y"}), 7);
    EXPECT_EQ(Bgr(cmy, {0, 255, 0}), (std::array<int, 3>{255, 0, 255}));
    // Process inks in another order are mixed by their letters.
    QPMInkConverter kcmy;
    kcmy.Init(Channels({"K", "C", "M", "Y"}), 0xF);
    EXPECT_EQ(Bgr(kcmy, {0, 255, 0, 0}), (std::array<int, 3>{255, 255, 0}));
}

TEST(QPMInkConverter, ImagesOfManyChannels) {
    // 40 channels: the mask reaches the first 32; the computation must not overflow.
    std::vector<ZChannel> channels = Channels({"C", "M", "Y", "K"});
    // Channels 4 to 39 become spots that simulate as full cyan. The 32 mask bits cover the four
    // process inks and 32 - 4 = 28 of these spots.
    for (int i = 0; i < 36; ++i) {
        channels.emplace_back("spot", "s", 0, 255);
        channels.back().m_nCMYKSim[0] = 65535;
    }
    QPMInkConverter converter;
    converter.Init(channels, 0xFFFFFFFFu);
    EXPECT_EQ(converter.GetSpotCount(), 28);
    std::vector<uint8_t> samples(40, 0);
    samples[39] = 255;  // beyond the mask: hidden
    EXPECT_EQ(Bgr(converter, samples), (std::array<int, 3>{255, 255, 255}));
    // Channel 31 is the last one that the mask reaches. Its full cyan takes red, the third byte,
    // down to 0.
    samples[31] = 255;
    EXPECT_EQ(Bgr(converter, samples), (std::array<int, 3>{255, 255, 0}));
}

}  // namespace
