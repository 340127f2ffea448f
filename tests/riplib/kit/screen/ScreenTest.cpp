#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/screen/kit_screen.h"

namespace {

constexpr int kSize = 240;  // pixels screened in each direction

struct Plate {
    int columns = kSize, lines = kSize;
    size_t stride = ((kSize + 63) / 64) * 8;
    std::vector<uint8_t> bits = std::vector<uint8_t>(stride * kSize, 0xAA);
    bool Ink(int x, int y) const { return (bits[size_t(y) * stride + size_t(x / 8)] >> (x % 8)) & 1; }
};

// A flat tint screened from page line `first_line` on.
Plate Screen(kit_screen* screen, uint8_t tint, int first_line = 0) {
    Plate plate;
    std::vector<uint8_t> contone(size_t(kSize) * kSize, tint);
    EXPECT_EQ(
        kit_screen_lines(screen, contone.data(), kSize, kSize, first_line, kSize, plate.bits.data(), plate.stride), 0);
    return plate;
}

double Coverage(const Plate& plate) {
    int ink = 0;
    for (int y = 0; y < plate.lines; ++y) {
        for (int x = 0; x < plate.columns; ++x) ink += plate.Ink(x, y);
    }
    return double(ink) / (plate.columns * plate.lines);
}

// The shortest displacement under which the pattern repeats exactly, as an
// angle in degrees (y up, modulo 90) and a frequency in lines per inch.
void MeasureCell(const Plate& plate, double resolution, double* angle, double* frequency) {
    const int window = kSize / 2, reach = 40;
    double best = 1e9;
    for (int dy = 0; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            if ((dy == 0 && dx <= 0) || std::hypot(dx, dy) >= best) continue;
            bool same = true;
            for (int y = 0; y < window && same; ++y) {
                for (int x = reach; x < reach + window && same; ++x)
                    same = plate.Ink(x, y) == plate.Ink(x + dx, y + dy);
            }
            if (same) {
                best = std::hypot(dx, dy);
                *angle = std::fmod(std::atan2(-dy, dx) * 180 / M_PI + 360, 90);
                *frequency = resolution / best;
            }
        }
    }
}

double AngleDistance(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 90);
    return std::min(d, 90 - d);
}

struct ScreenDeleter {
    void operator()(kit_screen* s) const { kit_screen_free(s); }
};
using ScreenPtr = std::unique_ptr<kit_screen, ScreenDeleter>;

ScreenPtr Make(double frequency, double angle, const char* spot, double resolution, const double* samples = nullptr,
               int size = 0) {
    const kit_screen_spec spec{frequency, angle, spot, samples, size};
    int error = -1;
    ScreenPtr screen(kit_screen_new(&spec, resolution, resolution, &error));
    EXPECT_EQ(error, 0);
    return screen;
}

}  // namespace

// Tints of 10, 50 and 90 % give their ink within 3 points for every dot shape,
// at the program's default angles and at both resolutions we ship for.
TEST(ScreenTest, TintCoverageFollowsTheTint) {
    const double angles[] = {108, 162, 90, 45};
    for (double resolution : {300.0, 720.0}) {
        for (const char* shape : kit_screen_dot_shapes) {
            for (double angle : angles) {
                ScreenPtr screen = Make(50, angle, shape, resolution);
                ASSERT_NE(screen, nullptr);
                for (double tint : {0.1, 0.5, 0.9}) {
                    const double coverage = Coverage(Screen(screen.get(), uint8_t(std::lround(tint * 255))));
                    EXPECT_NEAR(coverage, tint, 0.03) << shape << " " << angle << " " << resolution;
                }
            }
        }
    }
}

TEST(ScreenTest, NoInkAndFullInkAreExact) {
    ScreenPtr screen = Make(50, 45, "Ellipse", 300);
    EXPECT_EQ(Coverage(Screen(screen.get(), 0)), 0.0);
    EXPECT_EQ(Coverage(Screen(screen.get(), 255)), 1.0);
}

// The cell measured on the screened plate has the angle and frequency asked for,
// within what whole-pixel cells allow (a corner moved by at most half a pixel
// each way), and is the one the screen reports.
TEST(ScreenTest, MeasuredAngleAndFrequency) {
    struct Case {
        double resolution, frequency, angle;
    };
    const Case cases[] = {{300, 50, 108}, {300, 50, 162}, {300, 50, 90}, {300, 50, 45},
                          {720, 50, 15},  {720, 60, 75},  {720, 50, 0},  {600, 85, 30}};
    for (const Case& c : cases) {
        ScreenPtr screen = Make(c.frequency, c.angle, "Round", c.resolution);
        double angle = -1, frequency = -1;
        MeasureCell(Screen(screen.get(), 77), c.resolution, &angle, &frequency);
        const double cell = c.resolution / c.frequency;
        EXPECT_LT(AngleDistance(angle, c.angle), std::atan(0.71 / cell) * 180 / M_PI)
            << c.angle << " at " << c.resolution;
        EXPECT_NEAR(frequency, c.frequency, c.frequency * 0.71 / cell) << c.angle << " at " << c.resolution;
        EXPECT_LT(AngleDistance(screen->angle, angle), 1e-6);
    }
}

// The tiling is anchored at the page: screening from line 37 equals lines 37.. of
// a screening from line 0.
TEST(ScreenTest, BandsScreenAlikeWhereverTheyStart) {
    ScreenPtr screen = Make(50, 108, "Ellipse", 300);
    const Plate whole = Screen(screen.get(), 100, 0);
    const Plate part = Screen(screen.get(), 100, 37);
    for (int y = 0; y + 37 < kSize; ++y) {
        ASSERT_EQ(0, std::memcmp(&part.bits[size_t(y) * part.stride], &whole.bits[size_t(y + 37) * whole.stride],
                                 part.stride))
            << y;
    }
}

// Bits past the last column of a line stay clear.
TEST(ScreenTest, LineTailIsClear) {
    ScreenPtr screen = Make(50, 45, "Round", 300);
    std::vector<uint8_t> contone(70, 255), out(16, 0xFF);
    ASSERT_EQ(kit_screen_lines(screen.get(), contone.data(), 70, 70, 0, 1, out.data(), 16), 0);
    EXPECT_EQ(out[7], 0xFF);
    EXPECT_EQ(out[8], 0x3F);  // pixels 64..69
}

// A run or span screened into part of a line gets the bits kit_screen_lines
// gives there and keeps every other bit of the line: runs and spans that start
// and end mid-byte and mid-word, on lines not a whole number of bytes or words,
// on lines across the brick rows and the brick's shift, for every kind of value,
// on lines of whole words (read and written a word at a time) or not.
TEST(ScreenTest, RunsAndSpansScreenAsWholeLinesDo) {
    struct Case {
        double frequency, angle, resolution;
        bool repeated;  // the bits of a brick row kept repeated to whole words, else once
    };
    // Runs of more than four words read the brick row's bits.
    const std::vector<std::pair<int, int>> ranges = {{0, 1},    {3, 5},    {0, 64},   {7, 9},     {60, 70},
                                                     {63, 64},  {64, 128}, {5, 191},  {130, 131}, {1, 199},
                                                     {64, 384}, {3, 650},  {190, 703}};
    const uint8_t values[] = {0, 1, 77, 128, 200, 254, 255};
    uint32_t seed = 12345;
    const auto random_byte = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 24); };
    for (const Case c : {Case{50, 45, 300, true}, Case{85, 15, 600, true}, Case{50, 108, 720, true},
                         Case{133, 0, 2400, true}, Case{15, 15, 1200, false}}) {
        ScreenPtr screen = Make(c.frequency, c.angle, "Ellipse", c.resolution);
        ASSERT_EQ(kit_screen_prepare(screen.get()), 0);
        ASSERT_NE(screen->bits, nullptr);
        ASSERT_EQ(screen->bit_period != 0, c.repeated) << "angle " << c.angle;
        for (const int columns : {1, 9, 64, 65, 130, 131, 199, 703}) {
            const size_t stride = (size_t(columns) + 63) / 64 * 8;
            for (const int y : {0, 1, screen->height - 1, screen->height, 7 * screen->height + 3, 4000}) {
                const kit_screen_line row = kit_screen_line_of(screen.get(), y);
                for (int kind = -1; kind < int(sizeof values); ++kind) {
                    // kind -1: ink values of every kind; else one value over the line.
                    std::vector<uint8_t> ink(static_cast<size_t>(columns));
                    for (uint8_t& v : ink) v = kind < 0 ? random_byte() : values[kind];
                    std::vector<uint8_t> whole(stride, 0);
                    ASSERT_EQ(
                        kit_screen_lines(screen.get(), ink.data(), ink.size(), columns, y, 1, whole.data(), stride), 0);
                    for (auto [x0, x1] : ranges) {
                        if (x1 > columns) continue;
                        std::vector<uint8_t> line(stride, 0);
                        for (uint8_t& b : line) b = random_byte();
                        const std::vector<uint8_t> before = line;
                        // Runs read the brick row's bits; without them they compare.
                        std::vector<uint8_t> compared = line;
                        kit_screen_line thresholds_only = row;
                        thresholds_only.bits = nullptr;
                        const bool word_wide = (x0 + x1) % 2 == 0;
                        if (kind < 0) {
                            kit_screen_span(&row, ink.data() + x0, x0, x1, line.data(), word_wide);
                            compared = line;
                        } else {
                            kit_screen_run(&row, values[kind], x0, x1, line.data(), word_wide);
                            kit_screen_run(&thresholds_only, values[kind], x0, x1, compared.data(), !word_wide);
                        }
                        for (int x = 0; x < int(stride) * 8; ++x) {
                            const auto bit = [x](const std::vector<uint8_t>& b) {
                                return (b[size_t(x / 8)] >> (x % 8)) & 1;
                            };
                            const int expected = bit(x >= x0 && x < x1 ? whole : before);
                            ASSERT_EQ(bit(line), expected)
                                << "angle " << c.angle << " columns " << columns << " line " << y << " kind " << kind
                                << " run " << x0 << ".." << x1 << " pixel " << x;
                            ASSERT_EQ(bit(compared), expected) << "compared, pixel " << x;
                        }
                    }
                }
            }
        }
    }
}

// A spot function the job defined goes over as samples and screens as well.
TEST(ScreenTest, SampledSpotFunction) {
    std::vector<double> samples;
    const int size = 16;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const double x = (2.0 * column + 1) / size - 1, y = (2.0 * row + 1) / size - 1;
            samples.push_back(1 - (x * x + y * y));
        }
    }
    ScreenPtr screen = Make(50, 45, nullptr, 300, samples.data(), size);
    for (double tint : {0.1, 0.5, 0.9}) {
        EXPECT_NEAR(Coverage(Screen(screen.get(), uint8_t(std::lround(tint * 255)))), tint, 0.03);
    }
}

TEST(ScreenTest, DotShapesAreTheNineOfTheScreeningPage) {
    const char* names[] = {"Round", "Square",   "Cross",     "Diamond",  "Ellipse",
                           "Line",  "Rhomboid", "DoubleDot", "SimpleDot"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_STREQ(kit_screen_dot_shapes[i], names[i]);
        double value = 0;
        EXPECT_TRUE(kit_screen_spot_value(names[i], 0.25, -0.5, &value));
        EXPECT_GE(value, -1.0);
        EXPECT_LE(value, 1.0);
    }
    double value;
    EXPECT_TRUE(kit_screen_spot_value("Round", 0, 0, &value));
    EXPECT_EQ(value, 1.0);
    EXPECT_FALSE(kit_screen_spot_value("Propeller", 0, 0, &value));
}

TEST(ScreenTest, UnbuildableScreensAreRefused) {
    int error = 0;
    const kit_screen_spec tiny{0.001, 45, "Round", nullptr, 0};
    EXPECT_EQ(kit_screen_new(&tiny, 2400, 2400, &error), nullptr);
    EXPECT_EQ(error, KIT_E_rangecheck);
    const kit_screen_spec nan{NAN, 45, "Round", nullptr, 0};
    EXPECT_EQ(kit_screen_new(&nan, 300, 300, &error), nullptr);
    EXPECT_EQ(kit_screen_new(&tiny, 0, 300, &error), nullptr);
}

// The job's screens by colorant, "Default" for the rest; without either the
// program's defaults, Red, Green and Blue on those of their complements.
TEST(ScreenSetTest, JobScreensDefaultAndProgramDefaults) {
    struct SetDeleter {
        void operator()(kit_screen_set* s) const { kit_screen_set_free(s); }
    };
    std::unique_ptr<kit_screen_set, SetDeleter> set(kit_screen_set_new(300, 300));
    int error = -1;
    struct Expect {
        const char* colorant;
        double angle;
    };
    for (Expect e : {Expect{"Cyan", 108},
                     {"Magenta", 162},
                     {"Yellow", 90},
                     {"Black", 45},
                     {"Red", 108},
                     {"Green", 162},
                     {"Blue", 90},
                     {"PANTONE 185 C", 45}}) {
        kit_screen* screen = kit_screen_set_find(set.get(), e.colorant, &error);
        ASSERT_NE(screen, nullptr) << e.colorant;
        EXPECT_LT(AngleDistance(screen->angle, e.angle), 2.0) << e.colorant;
    }
    const kit_screen_spec cyan{60, 15, "Line", nullptr, 0}, other{40, 30, "Round", nullptr, 0};
    ASSERT_EQ(kit_screen_set_add(set.get(), "Cyan", &cyan), 0);
    ASSERT_EQ(kit_screen_set_add(set.get(), "Default", &other), 0);
    // Cells of 5 and 7.5 pixels: the nearest whole-pixel cells.
    EXPECT_LT(AngleDistance(kit_screen_set_find(set.get(), "Cyan", &error)->angle, 15), 8.0);
    EXPECT_LT(AngleDistance(kit_screen_set_find(set.get(), "Magenta", &error)->angle, 30), 5.5);
    EXPECT_NEAR(kit_screen_set_find(set.get(), "Magenta", &error)->frequency, 40, 4);
    EXPECT_EQ(kit_screen_set_find(set.get(), "Cyan", &error)->cell[0], 5);
}
