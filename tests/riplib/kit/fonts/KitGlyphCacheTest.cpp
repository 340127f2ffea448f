#include <gtest/gtest.h>

#include <vector>

#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/fonts/KitGlyphCache.h"

namespace {

KitGlyphKey Key(uint64_t font, double size, uint32_t code) {
    KitGlyphKey key;
    key.font = font;
    key.scale[0] = key.scale[3] = size;
    key.code = code;
    return key;
}

// An extraction that makes an outline of `n` segments and counts its calls.
struct Extractor {
    int calls = 0;
    size_t segments = 4;
    KitGlyphCache::Extract operator()() {
        return [this](KitGlyphOutline* out) {
            ++calls;
            return out->Assign(
                       std::vector<kit_segment>(segments, kit_segment{KIT_SEG_LINE, {{double(calls), 0}, {}, {}}})) &&
                   segments > 0;
        };
    }
};

TEST(KitGlyphCache, EachFontScaleAndGlyphIsExtractedOnce) {
    KitGlyphCache cache;
    Extractor extract;
    const KitGlyphOutline* first = cache.Outline(Key(1, 10, 'A'), extract());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 4u);
    EXPECT_EQ(cache.Outline(Key(1, 10, 'A'), extract()), first);
    EXPECT_EQ(extract.calls, 1);
    // Another glyph, size or font is another outline.
    for (const KitGlyphKey& other : {Key(1, 10, 'B'), Key(1, 12, 'A'), Key(2, 10, 'A')})
        cache.Outline(other, extract());
    EXPECT_EQ(extract.calls, 4);
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(cache.misses(), 4u);
}

TEST(KitGlyphCache, GlyphsWithoutAnOutlineAreRememberedToo) {
    KitGlyphCache cache;
    Extractor extract;
    extract.segments = 0;
    EXPECT_EQ(cache.Outline(Key(1, 10, ' '), extract()), nullptr);
    EXPECT_EQ(cache.Outline(Key(1, 10, ' '), extract()), nullptr);
    EXPECT_EQ(extract.calls, 1);
}

TEST(KitGlyphCache, TheLeastRecentlyUsedOutlinesGoPastTheByteLimit) {
    Extractor extract;
    extract.segments = 100;
    KitGlyphCache probe;
    probe.Outline(Key(1, 10, 0), extract());
    const size_t one = probe.bytes();
    // Room for three outlines.
    KitGlyphCache cache(3 * one + one / 2);
    for (uint32_t code = 0; code < 3; ++code) cache.Outline(Key(1, 10, code), extract());
    cache.Outline(Key(1, 10, 0), extract());  // 0 is used again; 1 is now the oldest
    cache.Outline(Key(1, 10, 3), extract());
    EXPECT_LE(cache.bytes(), 3 * one + one / 2);
    extract.calls = 0;
    for (uint32_t code : {0u, 2u, 3u}) cache.Outline(Key(1, 10, code), extract());
    EXPECT_EQ(extract.calls, 0);
    cache.Outline(Key(1, 10, 1), extract());
    EXPECT_EQ(extract.calls, 1);
    // An outline larger than the whole limit is still given, and the only one kept.
    KitGlyphCache tiny(16);
    const KitGlyphOutline* big = tiny.Outline(Key(1, 10, 9), extract());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->size(), 100u);
}

// An outline a display list still holds when its turn to go comes is kept
// aside: shown again, it is the same outline, not a second copy; once nobody
// holds it, it goes.
TEST(KitGlyphCache, AnOutlineHeldElsewhereIsKeptAsideUntilReleased) {
    Extractor extract;
    extract.segments = 100;
    KitGlyphCache probe;
    probe.Outline(Key(1, 10, 0), extract());
    const size_t one = probe.bytes();
    KitGlyphCache cache(2 * one + one / 2);
    kit_path* held = cache.Outline(Key(1, 10, 0), extract())->path();
    ASSERT_NE(held, nullptr);
    kit_ref(&held->header);
    for (uint32_t code = 1; code < 4; ++code) cache.Outline(Key(1, 10, code), extract());
    EXPECT_LE(cache.bytes(), 2 * one + one / 2);
    EXPECT_EQ(cache.held(), 1u);
    extract.calls = 0;
    EXPECT_EQ(cache.Outline(Key(1, 10, 0), extract())->path(), held);
    EXPECT_EQ(extract.calls, 0);
    EXPECT_LE(cache.bytes(), 2 * one + one / 2);
    // Pushed out again and released: it goes within a few lookups.
    for (uint32_t code = 4; code < 7; ++code) cache.Outline(Key(1, 10, code), extract());
    EXPECT_EQ(cache.held(), 1u);
    kit_destroy(&held->header);
    for (uint32_t code = 7; code < 10; ++code) cache.Outline(Key(1, 10, code), extract());
    EXPECT_EQ(cache.held(), 0u);
    extract.calls = 0;
    cache.Outline(Key(1, 10, 0), extract());
    EXPECT_EQ(extract.calls, 1);
}

}  // namespace
