// Output file names and the bit reversal of 1-bit rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/api/fnsub.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

// A null base or colour leaves the name to fall back on a default, such as "output" for the base
// or the colour that belongs to the kind.
struct NameCase {
    const char* name_template;
    int format;
    int kind;
    const char* base;
    const char* colour;
    const char* expected;  // NULL: no name
};

std::string make(const NameCase& c, int page = 7) {
    // The arguments fixed here show up in the expectations: page 7 prints as 007 under "%3p", and
    // a width of 2400 at 300 dpi prints as 8 inches.
    char* name = fnsub_make_filename(c.name_template, 1, c.kind, 1, c.format, nullptr, page, c.base, c.colour, 2400,
                                     3000, 300.0f);
    // The text is copied before the name is freed. A null result becomes "(null)", so failed
    // templates can be compared like the others.
    std::string result = name != nullptr ? name : "(null)";
    kit_free(name);
    return result;
}

TEST(Fnsub, NamesFromTemplates) {
    fake_kit::FakeKit kit;
    // The base loses its directory, with either kind of slash, and only its last extension:
    // poster.v2.ps gives poster.v2. Capital letters in a directive give capital text. One letter
    // of Black is K, while Blue gives B. An unknown directive such as "%q", or a kind or format
    // without an extension, yields no name at all.
    const NameCase cases[] = {
        {"%s_%3p.%f", 1, 103, "C:\\jobs\\poster.ps", nullptr, "poster_007.tif"},
        {"%s_%3p.%f", 1, 103, "/data/jobs/poster.v2.ps", nullptr, "poster.v2_007.tif"},
        {"%s%n", 7, 104, nullptr, nullptr, "output.LW"},
        {"%s%n", 4, 104, nullptr, nullptr, "output.lw"},
        {"%s%n", 11, 100, "job", nullptr, "job_I.ct"},
        {"%1C", 1, 109, nullptr, "Black", "K"},
        {"%1C", 1, 112, nullptr, "Blue", "B"},
        {"%c", 1, 109, nullptr, nullptr, "Black"},
        {"%C.%F", 1, 106, nullptr, nullptr, "CYAN.TIF"},
        {"%q", 1, 103, nullptr, nullptr, nullptr},
        {"%s.%f", 4, 199, "a", nullptr, "a.exc"},
        {"%s.%f", 16, 105, "a", nullptr, "a.nlw"},
        {"%s.%f", 1, 115, "a", nullptr, nullptr},
        {"%s.%f", 19, 103, "a", nullptr, nullptr},
        {"%os%%s", 1, 103, "a", nullptr, "%os%a"},
        // "-2" alone: at most two characters, padded to the text's length.
        {"%6s|%-2s|%j|%J", 1, 103, "abc", nullptr, "abc   |ab |job|JOB"},
        {"%wx%h@%r%i %W%u", 1, 103, "a", nullptr, "2400x3000@300.000000dpi 8.000000inches"},
        {"%b-%2x-%%", 1, 103, "a", nullptr, "1-01-%"},
    };
    for (const auto& c : cases) {
        const char* expected = c.expected != nullptr ? c.expected : "(null)";
        EXPECT_EQ(make(c), expected) << c.name_template << " kind " << c.kind;
    }
}

TEST(Fnsub, NamesAreCutAt255Characters) {
    fake_kit::FakeKit kit;
    const std::string long_template(300, 'a');
    EXPECT_EQ(make({long_template.c_str(), 1, 103, nullptr, nullptr, nullptr}), std::string(255, 'a'));
    // A number or padded field at the edge is cut to the space left, not written past it.
    const std::string edge = std::string(250, 'a') + "%20p";
    // Five places are left, so the width of 20 shrinks to 5 and the zero padding is shortened, not
    // the digit.
    EXPECT_EQ(make({edge.c_str(), 1, 103, nullptr, nullptr, nullptr}), std::string(250, 'a') + "00007");
    const std::string tight = std::string(252, 'a') + "%p";
    // Here three places are left for 12345, and it is the leading digits that stay.
    EXPECT_EQ(make({tight.c_str(), 1, 103, nullptr, nullptr, nullptr}, 12345), std::string(252, 'a') + "123");
    const std::string padded = std::string(250, 'a') + "%300s";
    // The width of 300 also shrinks to the 5 places left: two characters and three blanks.
    EXPECT_EQ(make({padded.c_str(), 1, 103, "xy", nullptr, nullptr}), std::string(250, 'a') + "xy   ");
}

TEST(Fnsub, PadFieldCopiesCutsAndPads) {
    char out[32] = {};
    // The first argument is the least width and the last the most characters taken, with -1 for no
    // limit. The result is the count written, and the checks build their strings from that count.
    EXPECT_EQ(fnsub_pad_field(-1, "abc", out, 0, -1), 3);
    EXPECT_EQ(std::string(out, 3), "abc");
    // Two characters are taken, put in capitals by the flag of 1, and padded to 5.
    EXPECT_EQ(fnsub_pad_field(5, "abc", out, 1, 2), 5);
    EXPECT_EQ(std::string(out, 5), "AB   ");
    // A null text writes nothing, even with a width of 3.
    EXPECT_EQ(fnsub_pad_field(3, nullptr, out, 0, 3), 0);
}

TEST(Fnsub, ReverseBits) {
    uint8_t bytes[] = {0x01, 0x80, 0xF0, 0xA5, 0x00, 0xFF, 0x12};
    fnsub_reverse_bits(bytes, sizeof bytes);
    // 0x12 is 00010010 and turns into 01001000, which is 0x48; 0xA5 reads the same both ways.
    const uint8_t expected[] = {0x80, 0x01, 0x0F, 0xA5, 0x00, 0xFF, 0x48};
    for (size_t i = 0; i < sizeof bytes; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

// Bit by bit, the plain way, to check the word-at-a-time pass against.
uint8_t reversed(uint8_t b) {
    uint8_t r = 0;
    // Bit 0 goes to 0x80, bit 1 to 0x40 and so on. The shift binds tighter than the or, so the
    // mask is formed first.
    for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit)) r = uint8_t(r | 0x80 >> bit);
    return r;
}

TEST(Fnsub, ReverseBitsAnyLengthAndStart) {
    struct Case {
        const char* what;
        size_t start;
        size_t length;
        std::vector<uint8_t> set;  // offsets within the range that hold a pattern byte; empty: every byte
    };
    // Lengths around 8 and 32 and odd starts exercise whole words, tails and unaligned data. In
    // "zeros only" the offset 99 lies beyond the 50 bytes, so no byte is set; an empty list would
    // mean the opposite.
    const Case cases[] = {
        {"empty", 3, 0, {}},
        {"one byte", 1, 1, {}},
        {"short of a word", 0, 7, {}},
        {"a word", 0, 8, {}},
        {"word and tail, unaligned", 5, 13, {}},
        {"long, unaligned", 3, 77, {}},
        {"a block of 32 and a byte", 4, 33, {}},
        {"zeros, set last byte", 0, 64, {63}},
        {"zeros, set last byte of a tail", 2, 61, {60}},
        {"zeros, set first byte of the last word", 1, 40, {32}},
        {"zeros only", 6, 50, {99}},
        {"sparse", 7, 100, {0, 9, 17, 50, 99}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(c.start + c.length + 16);
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 37 + 11);  // guard bytes too
        for (size_t i = 0; i < c.length; ++i) {
            bool set = c.set.empty();
            for (size_t at : c.set) set = set || at == i;
            if (!set) buffer[c.start + i] = 0;
        }
        // The copy takes in the bytes before and after the range, so a write outside it fails the
        // comparison too.
        std::vector<uint8_t> expected = buffer;
        for (size_t i = 0; i < c.length; ++i) expected[c.start + i] = reversed(expected[c.start + i]);
        fnsub_reverse_bits(buffer.data() + c.start, c.length);
        EXPECT_EQ(buffer, expected) << c.what;
    }
    // Every byte value, in a word and in a tail.
    std::vector<uint8_t> all(259);
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i);
    fnsub_reverse_bits(all.data(), all.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], reversed(uint8_t(i))) << i;
}

}  // namespace
