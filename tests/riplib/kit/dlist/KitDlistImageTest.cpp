#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "tests/support/TempDir.h"

namespace {

// What reached the playback chain: the slot calls, with each row's first sample.
std::vector<std::string> g_calls;
int g_preimage_reply = 0;

int on_preimage(kit_device*, kit_image* image) {
    g_calls.push_back("preimage " + std::to_string(image->width) + (image->mask != nullptr ? " masked" : ""));
    return g_preimage_reply;
}
int on_image(kit_device*, kit_image*, kit_image_row* row) {
    g_calls.push_back("row " + std::to_string(row->y) + " " + std::to_string(row->data[0]));
    return 0;
}
int on_postimage(kit_device*, kit_image*) {
    g_calls.push_back("postimage");
    return 0;
}
device_procs make_painter() {
    device_procs p{};
    p.preimage = on_preimage;
    p.image = on_image;
    p.postimage = on_postimage;
    return p;
}
const device_procs kPainter = make_painter();
// A filter above the painter that passes every call on.
device_procs make_filter() {
    device_procs p{};
    p.image = [](kit_device* self, kit_image* image, kit_image_row* row) {
        g_calls.push_back("filter row " + std::to_string(row->y));
        return kit_forward(&device_procs::image, self, image, row);
    };
    return p;
}
const device_procs kFilter = make_filter();

// Four gray rows of 2 samples, each row 10 device lines high from line 0 down.
kit_image four_rows() {
    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = 2;
    image.height = 4;
    image.bits = 8;
    image.ncomponents = 1;
    image.space = KIT_CS_GRAY;
    image.matrix = {5, 0, 0, 10, 0, 0};
    return image;
}

class KitDlistImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        g_preimage_reply = 0;
        ASSERT_EQ(kit_install(&chain, &kPainter, nullptr, nullptr), 0);
        list = kit_dlist_new();
        // The row's samples are copied: the page's buffer is reused for each row.
        const kit_image image = four_rows();
        kit_gstate gs{};
        ASSERT_EQ(kit_dlist_image_begin(list, &image, &gs), 0);
        uint8_t samples[2];
        for (int y = 0; y < 4; ++y) {
            samples[0] = uint8_t(10 * y);
            samples[1] = 0;
            const kit_image_row row = kit_image_rows_of(image, y, 1, samples);
            ASSERT_EQ(kit_dlist_image_row(list, &row), 0);
        }
        ASSERT_EQ(kit_dlist_image_end(list), 0);
    }
    void TearDown() override {
        kit_dlist_free(list);
        kit_remove_all(&chain);
    }
    kit_chain chain{};
    kit_dlist* list = nullptr;
};

TEST_F(KitDlistImageTest, TheRowsOfABandGoToThePainterInOrder) {
    ASSERT_EQ(kit_dlist_count(list), 1);
    const kit_box band = {0, 12, 100, 25};
    ASSERT_EQ(kit_dlist_play(list, &chain, &band), 0);
    // The band meets rows 1 and 2 (lines 10 .. 30), and the painter alone takes rows.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"preimage 2", "row 1 10", "row 2 20", "postimage"}));
    g_calls.clear();
    const kit_box beyond = {0, 60, 100, 70};
    ASSERT_EQ(kit_dlist_play(list, &chain, &beyond), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(KitDlistImageTest, AFilterAboveThePainterGetsEveryRow) {
    ASSERT_EQ(kit_install(&chain, &kFilter, nullptr, nullptr), 0);
    const kit_box band = {0, 12, 100, 25};
    ASSERT_EQ(kit_dlist_play(list, &chain, &band), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"preimage 2", "filter row 0", "row 0 0", "filter row 1", "row 1 10",
                                                 "filter row 2", "row 2 20", "filter row 3", "row 3 30", "postimage"}));
}

TEST_F(KitDlistImageTest, ASetUpAnsweredHandledSkipsTheRowsButNotTheEnd) {
    g_preimage_reply = KIT_REPLY_HANDLED;
    const kit_box band = {0, 0, 100, 40};
    ASSERT_EQ(kit_dlist_play(list, &chain, &band), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"preimage 2", "postimage"}));
}

TEST_F(KitDlistImageTest, MasksWithoutSamplesAndShortRowsAreRefused) {
    kit_image image = four_rows();
    kit_image mask{};
    mask.kind = KIT_IMAGE_MASK;
    mask.width = mask.height = 2;
    image.mask = &mask;  // without its samples
    kit_gstate gs{};
    EXPECT_EQ(kit_dlist_image_begin(list, &image, &gs), KIT_E_rangecheck);
    // A row shorter than its format says.
    image.mask = nullptr;
    ASSERT_EQ(kit_dlist_image_begin(list, &image, &gs), 0);
    const uint8_t one = 0;
    kit_image_row row{};
    row.ncomponents = 1;
    row.width = 2;
    row.bits = 8;
    row.nrows = 1;
    row.length = 1;
    row.data = &one;
    EXPECT_EQ(kit_dlist_image_row(list, &row), KIT_E_rangecheck);
    // A row whose size is past counting (2^90 bits, which would wrap to none).
    row.width = row.ncomponents = row.bits = 1 << 30;
    EXPECT_EQ(kit_dlist_image_row(list, &row), KIT_E_rangecheck);
    // Rows whose indices run past the largest int.
    row.width = 2;
    row.ncomponents = 1;
    row.bits = 8;
    const uint8_t two[2] = {};
    row.data = two;
    row.length = 2;
    row.y = INT_MAX;
    EXPECT_EQ(kit_dlist_image_row(list, &row), KIT_E_rangecheck);
}

// A 1-bit page is painted in 8-bit planes where an image's mask blends it with
// what lies below: a mask of alpha between none and full, explicit or soft.
TEST_F(KitDlistImageTest, APageBlendsWhereAMaskHoldsAlphaBetweenNoneAndFull) {
    EXPECT_EQ(kit_dlist_blends(list), 0);  // the unmasked image of the set-up
    struct Case {
        int kind;
        uint8_t alpha[4];
        int blends;
    };
    for (const Case& c :
         {Case{KIT_IMAGE_EXPLICIT_MASK, {0, 255, 255, 0}, 0}, Case{KIT_IMAGE_SOFT_MASK, {0, 255, 0, 0}, 0},
          Case{KIT_IMAGE_SOFT_MASK, {0, 255, 128, 0}, 1}, Case{KIT_IMAGE_EXPLICIT_MASK, {1, 0, 0, 0}, 1},
          Case{KIT_IMAGE_COLOUR_KEY, {128, 0, 0, 0}, 0}}) {
        kit_dlist_clear(list);
        kit_image image = four_rows();
        kit_image mask{};
        mask.kind = KIT_IMAGE_MASK;
        mask.width = mask.height = 2;
        mask.mask_samples = c.alpha;
        image.mask = &mask;
        image.mask_kind = c.kind;
        kit_gstate gs{};
        ASSERT_EQ(kit_dlist_image_begin(list, &image, &gs), 0);
        ASSERT_EQ(kit_dlist_image_end(list), 0);
        EXPECT_EQ(kit_dlist_blends(list), c.blends) << c.kind << " " << int(c.alpha[0]) << " " << int(c.alpha[2]);
    }
    kit_dlist_clear(list);
    EXPECT_EQ(kit_dlist_blends(list), 0);
}

// A page whose blocks all spill: the mask of an image of many long rows is
// read before its first row and used until its end, far longer than a spilled
// block's pointer lives, and every row still sees the mask it was recorded with.
TEST(KitDlistSpilledImage, TheMaskHoldsThroughEveryRow) {
    tess_test::TempDir dir;
    kit_dlist* list = kit_dlist_new();
    ASSERT_EQ(kit_dlist_set_store(list, 0, dir.file("page.spill").c_str()), 0);
    constexpr int kWidth = 100000, kRows = 24;
    kit_image image = four_rows();
    image.width = kWidth;
    image.height = kRows;
    image.matrix = {1, 0, 0, 1, 0, 0};
    std::vector<uint8_t> alpha(64 * 64);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 37 + 5);
    kit_image mask{};
    mask.kind = KIT_IMAGE_MASK;
    mask.width = mask.height = 64;
    mask.mask_samples = alpha.data();
    image.mask = &mask;
    image.mask_kind = KIT_IMAGE_SOFT_MASK;
    kit_gstate gs{};
    ASSERT_EQ(kit_dlist_image_begin(list, &image, &gs), 0);
    std::vector<uint8_t> samples(kWidth);
    for (int y = 0; y < kRows; ++y) {
        std::fill(samples.begin(), samples.end(), uint8_t(y));
        const kit_image_row row = kit_image_rows_of(image, y, 1, samples.data());
        ASSERT_EQ(kit_dlist_image_row(list, &row), 0);
    }
    ASSERT_EQ(kit_dlist_image_end(list), 0);
    ASSERT_GT(kit_dlist_store_spilled_bytes(kit_dlist_blocks(list)), size_t(kWidth) * kRows);

    static std::vector<uint8_t> s_alpha;
    static int s_rows, s_bad;
    s_alpha = alpha;
    s_rows = s_bad = 0;
    device_procs painter{};
    painter.image = [](kit_device*, kit_image* image, kit_image_row* row) {
        ++s_rows;
        const bool mask_ok = std::equal(s_alpha.begin(), s_alpha.end(), image->mask->mask_samples);
        if (!mask_ok || row->data[0] != uint8_t(row->y) || row->data[kWidth - 1] != uint8_t(row->y)) ++s_bad;
        return 0;
    };
    kit_chain chain{};
    ASSERT_EQ(kit_install(&chain, &painter, nullptr, nullptr), 0);
    const kit_box band = {0, 0, double(kWidth), double(kRows)};
    ASSERT_EQ(kit_dlist_play(list, &chain, &band), 0);
    EXPECT_EQ(s_rows, kRows);
    EXPECT_EQ(s_bad, 0);
    kit_remove_all(&chain);
    kit_dlist_free(list);
}

// Rows as a chain gets them: their place, layout, geometry and samples.
struct SeenRow {
    int y, nrows, width;
    int64_t length;
    double ty;
    std::vector<uint8_t> samples;
    bool operator==(const SeenRow&) const = default;
};
std::vector<SeenRow> g_rows;

// Rows the list keeps together come back one record at a time as they went in,
// in memory and spilled: runs of rows of one row each (more than a block's
// worth of them), broken by a record of two rows, by a row out of order and by
// a change of place; and a band gets the rows that reach it.
TEST(KitDlistImageRows, RowsComeBackOneRecordAtATimeAsTheyWentIn) {
    constexpr int kWidth = 1000, kRows = 60;
    struct Sent {
        int y, nrows;
        double ty;
    };
    std::vector<Sent> sent;
    for (int y = 0; y < 40; ++y) sent.push_back({y, 1, 0});
    sent.push_back({40, 2, 0});
    sent.push_back({43, 1, 0});
    sent.push_back({42, 1, 0});
    for (int y = 44; y < kRows; ++y) sent.push_back({y, 1, y < 50 ? 0.0 : 0.5});
    for (const bool spilled : {false, true}) {
        SCOPED_TRACE(spilled ? "spilled" : "in memory");
        tess_test::TempDir dir;
        kit_dlist* list = kit_dlist_new();
        if (spilled) {
            ASSERT_EQ(kit_dlist_set_store(list, 0, dir.file("page.spill").c_str()), 0);
        }
        kit_image image = four_rows();
        image.width = kWidth;
        image.height = kRows;
        image.matrix = {1, 0, 0, 1, 0, 0};
        kit_gstate gs{};
        ASSERT_EQ(kit_dlist_image_begin(list, &image, &gs), 0);
        std::vector<SeenRow> recorded;
        for (const Sent& s : sent) {
            std::vector<uint8_t> samples(size_t(kWidth) * size_t(s.nrows));
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(s.y * 7 + i * 13);
            image.matrix.ty = s.ty;
            const kit_image_row row = kit_image_rows_of(image, s.y, s.nrows, samples.data());
            ASSERT_EQ(kit_dlist_image_row(list, &row), 0);
            recorded.push_back({s.y, s.nrows, kWidth, row.length, s.ty, samples});
        }
        ASSERT_EQ(kit_dlist_image_end(list), 0);
        if (spilled) {
            EXPECT_GE(kit_dlist_store_spilled_bytes(kit_dlist_blocks(list)), size_t(kWidth) * kRows);
        }

        device_procs painter{};
        painter.image = [](kit_device*, kit_image*, kit_image_row* row) {
            g_rows.push_back({row->y, row->nrows, row->width, row->length, row->matrix.ty,
                              std::vector<uint8_t>(row->data, row->data + row->length)});
            return 0;
        };
        kit_chain chain{};
        ASSERT_EQ(kit_install(&chain, &painter, nullptr, nullptr), 0);
        g_rows.clear();
        const kit_box page = {0, 0, double(kWidth), double(kRows)};
        ASSERT_EQ(kit_dlist_play(list, &chain, &page), 0);
        EXPECT_TRUE(g_rows == recorded);
        // Row y is on lines y .. y + 1; a band takes the rows within a line of it.
        g_rows.clear();
        const kit_box band = {0, 22, double(kWidth), 26};
        ASSERT_EQ(kit_dlist_play(list, &chain, &band), 0);
        std::vector<int> ys;
        for (const SeenRow& row : g_rows) ys.push_back(row.y);
        EXPECT_EQ(ys, (std::vector<int>{20, 21, 22, 23, 24, 25, 26, 27}));
        kit_remove_all(&chain);
        kit_dlist_free(list);
    }
}

}  // namespace

// What a set-up record brings back: its place, its outline's box, its decode
// and the CTM it was set up under.
struct PlacedSetUp {
    double tx, ty, outline_x0, ctm_tx;
    float decode0;
    int ordinal;
    bool operator==(const PlacedSetUp&) const = default;
};
std::vector<PlacedSetUp> g_setups;

// A page of many small images set up alike but for their places keeps under a
// kilobyte for each (a whole set-up record is 690 bytes), and every image comes back with its own place,
// outline, decode and CTM.
TEST(KitDlistImages, ImagesSetUpAlikeKeepUnderAKilobyteEachAndComeBackAsTheyWentIn) {
    device_procs procs{};
    procs.preimage = [](kit_device*, kit_image* image) {
        const kit_box outline = kit_path_box(image->outline);
        g_setups.push_back({image->matrix.tx, image->matrix.ty, outline.x0, kit_current_gstate()->ctm.tx,
                            image->decode[0], image->ordinal});
        return int(KIT_REPLY_HANDLED);
    };
    kit_chain chain{};
    ASSERT_EQ(kit_install(&chain, &procs, nullptr, nullptr), 0);
    kit_dlist* list = kit_dlist_new();
    constexpr int kImages = 5000;
    std::vector<PlacedSetUp> recorded;
    uint8_t samples[2] = {1, 2};
    for (int i = 0; i < kImages; ++i) {
        kit_image image = four_rows();
        image.matrix.tx = 3 * i;
        image.matrix.ty = i % 7;
        // Two kinds of set-up, taken in turn.
        image.decode[0] = float(i % 2);
        image.decode[1] = float(1 - i % 2);
        const kit_box box = {3.0 * i, 0, 3.0 * i + 10, 40};
        image.device_box = box;
        image.outline = kit_path_rect(&box);
        kit_gstate gs = *kit_current_gstate();
        gs.ctm.tx = 0.5 * i;
        ASSERT_EQ(kit_dlist_image_begin(list, &image, &gs), 0);
        kit_destroy(&image.outline->header);  // the list keeps what it needs
        for (int y = 0; y < 4; ++y) {
            const kit_image_row row = kit_image_rows_of(image, y, 1, samples);
            ASSERT_EQ(kit_dlist_image_row(list, &row), 0);
        }
        ASSERT_EQ(kit_dlist_image_end(list), 0);
        recorded.push_back({3.0 * i, double(i % 7), 3.0 * i, 0.5 * i, float(i % 2), i + 1});
    }
    EXPECT_LT(kit_dlist_bytes(list), size_t(kImages) * 1000);
    g_setups.clear();
    const kit_box band = {-1e6, -1e6, 1e6, 1e6};
    ASSERT_EQ(kit_dlist_play(list, &chain, &band), 0);
    EXPECT_TRUE(g_setups == recorded);
    kit_dlist_free(list);
    kit_remove_all(&chain);
}
