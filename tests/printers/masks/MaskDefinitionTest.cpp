/*
 * Renders masks from the library, directly through their definitions and through MaskBitmap, and
 * checks sizes, dots, refusals and the reuse of a target. The fixture gives each test its own
 * registry and a rebuilt library, so masks stored elsewhere can't change the expected values.
 * RenderMask is the shared path: it locks the library, looks the name up, draws, and returns null
 * if either step fails. The last test edits the library from a second thread while the first loads
 * masks, relying on the lock that GetMaskLibrary returns.
 */
#include "printers/masks/MaskBitmap.h"
#include "printers/masks/MaskLibrary.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// The built-in masks alone: the library is rebuilt from an empty registry.
class MaskRender : public ::testing::Test {
  protected:
    // The members are built before this body runs, so the library is cleared and filled again with
    // the temporary registry already in place.
    MaskRender() {
        GetMaskLibrary()->clear();
        GetMaskLibrary();
    }
    // Declared before m_registry, which needs its path; destruction runs in reverse, so the
    // registry goes before its directory.
    tess_test::TempDir m_dir;
    tess_test::ScopedRegistry m_registry{m_dir.file("registry.sqlite")};
};

MonoBitmapPtr RenderMask(const char* name, int w, int h, int sw, int sh, bool inverted) {
    MonoBitmapPtr bitmap;
    MaskLibraryLock library = GetMaskLibrary();
    auto it = library->find(name);
    if (it == library->end()) return nullptr;
    uint8_t* bits = nullptr;
    if (!it->second.Render(w, h, sw, sh, inverted, bitmap, &bits)) return nullptr;
    // A newly made bitmap reports its own bits here; a reused target reports null instead, as
    // ReusesATargetOfTheSameSize checks.
    EXPECT_EQ(bits, bitmap->GetBits());
    return bitmap;
}

TEST_F(MaskRender, CellRowWidthsAndHeights) {
    // w x h is the cell, sw x sh the shape in it, then the bitmap size expected. The width is the
    // smallest multiple of both the cell width and 8, so a row repeats in whole bytes: 12 gives
    // 24, 26 gives 104. Offset circles need two rows, 26 * sqrt(3) = 45 dots high.
    struct Case {
        const char* name;
        int w, h, sw, sh, width, height;
    } cases[] = {
        {"Offset circle", 26, 26, 19, 19, 104, 45},
        {"Square", 12, 12, 6, 6, 24, 12},
        {"Square", 16, 16, 12, 12, 16, 16},
        {"Circle", 3, 5, 3, 5, 24, 5},
        {"Optimized (Color Offset OFF)", 56, 48, 56, 48, 56, 48},
        {"Optimized (Color Offset OFF)", 28, 24, 28, 24, 56, 24},
    };
    for (const Case& c : cases) {
        MonoBitmapPtr bitmap = RenderMask(c.name, c.w, c.h, c.sw, c.sh, false);
        ASSERT_TRUE(bitmap) << c.name;
        EXPECT_EQ(bitmap->GetWidth(), c.width) << c.name << " " << c.w;
        EXPECT_EQ(bitmap->GetHeight(), c.height) << c.name << " " << c.w;
    }
}

// Mask sizes come from the job options: one that no memory holds is refused before anything is
// allocated, for shapes and bitmaps alike.
TEST_F(MaskRender, MaskSizesTooLargeToDrawAreRefusedWithAMessage) {
    for (const char* name : {"Circle", "Offset circle", "Optimized (Color Offset OFF)"}) {
        EXPECT_FALSE(RenderMask(name, 16777216, 16777216, 12, 12, false)) << name;
        // Narrow but very tall: at two bytes a row this takes at least 2^31 bytes, one more than a
        // signed 32-bit int can hold.
        EXPECT_FALSE(RenderMask(name, 16, 1 << 30, 12, 12, false)) << name;
        MaskBitmap mask;
        std::string failure;
        EXPECT_FALSE(mask.LoadFromLibrary("job", name, 16777216, 16777216, 12, 12, false, &failure));
        EXPECT_EQ(failure, std::string("The printing mask \"") + name +
                               "\" at 16777216 x 16777216 with a shape of 12 x 12 is too large");
        EXPECT_EQ(mask.GetBits(), nullptr);
    }
    EXPECT_TRUE(RenderMask("Square", 4096, 4096, 12, 12, false)) << "a large cell that fits is drawn";
}

TEST_F(MaskRender, ShapesLargerThanTheirCellOrEmptyCellsGiveNoBitmap) {
    EXPECT_FALSE(RenderMask("Circle", 16, 16, 17, 12, false));
    EXPECT_FALSE(RenderMask("Square", 16, 16, 12, 17, false));
    // The shape is 0 wide as well, so it is not larger than its cell: the refusal has to come from
    // the empty cell.
    EXPECT_FALSE(RenderMask("Square", 0, 16, 0, 12, false));
    EXPECT_FALSE(RenderMask("Optimized (Color Offset OFF)", 56, 48, 57, 48, false));
}

TEST_F(MaskRender, ShapesAreBlackOnWhiteAndInvertedWhiteOnBlack) {
    MonoBitmapPtr normal = RenderMask("Circle", 16, 16, 12, 12, false);
    MonoBitmapPtr inverted = RenderMask("Circle", 16, 16, 12, 12, true);
    ASSERT_TRUE(normal && inverted);
    EXPECT_TRUE(normal->GetPixel(8, 8));
    EXPECT_FALSE(normal->GetPixel(0, 0));
    // The 12-dot circle is centred at (8, 8) with radius 6. The middle of dot (3, 3) is 4.5 away
    // in both directions, about 6.4 in all, so it stays white; that of (2, 8) is about 5.5 away
    // and is black.
    EXPECT_FALSE(normal->GetPixel(3, 3)) << "a circle leaves its box's corners";
    EXPECT_TRUE(normal->GetPixel(2, 8)) << "and touches its sides";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_NE(normal->GetPixel(x, y), inverted->GetPixel(x, y));
            EXPECT_EQ(normal->GetPixel(x, y), normal->GetPixel(15 - x, 15 - y)) << "symmetric about the centre";
        }
    MonoBitmapPtr stripe = RenderMask("Vertical stripe", 16, 16, 12, 16, false);
    ASSERT_TRUE(stripe);
    // The stripe is centred: (16 - 12) / 2 = 2 white columns on each side, so columns 2 to 13 are
    // black.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(stripe->GetPixel(x, 5), x >= 2 && x < 14) << x;
}

TEST_F(MaskRender, OffsetCirclesArePackedInHalfShiftedRows) {
    MonoBitmapPtr cell = RenderMask("Offset circle", 26, 26, 19, 19, false);
    ASSERT_TRUE(cell);
    // Centres of the main row at (13 + 26k, 12.5); the rows above and below shifted by half a cell.
    EXPECT_TRUE(cell->GetPixel(13, 12));
    EXPECT_TRUE(cell->GetPixel(39, 12));
    // Halfway between two centres, 13 dots from both, which is beyond the radius of 9.5.
    EXPECT_FALSE(cell->GetPixel(26, 12));
    EXPECT_TRUE(cell->GetPixel(26, 12 + 22));
    // The shifted row has a centre on the left edge, so its circle is cut there and continues at
    // the right end of the bitmap when tiled.
    EXPECT_TRUE(cell->GetPixel(0, 12 + 22));
    EXPECT_TRUE(cell->GetPixel(26, 43));
}

TEST_F(MaskRender, ReusesATargetOfTheSameSize) {
    MaskLibraryLock library = GetMaskLibrary();
    const MaskDefinition& square = library->at("Square");
    MonoBitmapPtr target;
    uint8_t* bits = nullptr;
    // With a null target a bitmap is made; target owns it and the returned pointer only refers to
    // it.
    MonoBitmap* first = square.Render(16, 16, 12, 12, false, target, &bits);
    ASSERT_TRUE(first);
    EXPECT_NE(bits, nullptr);
    MonoBitmap* second = square.Render(16, 16, 8, 8, true, target, &bits);
    EXPECT_EQ(second, first);
    // Null bits tell the caller that the existing bitmap was redrawn and no new one was made.
    EXPECT_EQ(bits, nullptr);
    // The corner lies outside the 8 x 8 shape, so only the inverted drawing sets it.
    EXPECT_TRUE(second->GetPixel(0, 0)) << "redrawn inverted";
    MonoBitmap* third = square.Render(32, 32, 8, 8, false, target, &bits);
    EXPECT_EQ(third, target.get());
    EXPECT_EQ(third->GetWidth(), 32);
}

TEST_F(MaskRender, TheOptimizedMaskHasItsBuiltInRows) {
    const char* rows[48] = {
        "00000FE00000FF", "00001FF80001FF", "80001FF80001FF", "80003FFC0003FF", "C0003FFC0003FF", "E000FFFE0007FF",
        "E000FFFE0007FF", "F803FFFF801FFF", "FF0FFFFFE07FFF", "FFFFFFFFFFFFFF", "FFFFFFFFFFFFFF", "FFFFFFFFFFFFFF",
        "FFFFFFFFFFFFFF", "FFFFF83FFFFF81", "FFFFE007FFFE00", "3FFF0001FFF800", "1FFE0000FFF000", "1FFE0000FFF000",
        "1FFE0000FFF000", "0FFC00007FE000", "0FFC00007FE000", "07F800003FC000", "07F800003FC000", "07F800003FC000",
        "07F800003FC000", "07F800003FC000", "0FFC00007FE000", "0FFC00007FE000", "1FFE0000FFF000", "1FFE0000FFF000",
        "1FFE0000FFF000", "3FFF0001FFF800", "FFFFE007FFFE00", "FFFFF83FFFFF81", "FFFFFFFFFFFFFF", "FFFFFFFFFFFFFF",
        "FFFFFFFFFFFFFF", "FF0FFFFFE07FFF", "F803FFFF801FFF", "E000FFFE0007FF", "C0003FFC0003FF", "C0003FFC0003FF",
        "C0003FFC0003FF", "80001FF80001FF", "80001FF80001FF", "00000FE00000FF", "00000FE00000FF", "00000FE00000FF"};
    // Both passes expect the same rows: this mask is not inverted by the flag.
    for (bool inverted : {false, true}) {
        MonoBitmapPtr cell = RenderMask("Optimized (Color Offset OFF)", 56, 48, 56, 48, inverted);
        ASSERT_TRUE(cell);
        for (int y = 0; y < 48; ++y) {
            // 56 dots are 7 bytes, or 14 hex digits and a final zero. Each snprintf writes two
            // digits and a zero that the next pair overwrites.
            char hex[15];
            for (int b = 0; b < 7; ++b)
                std::snprintf(hex + 2 * b, 3, "%02X", cell->GetBits()[y * cell->GetStride() + b]);
            EXPECT_STREQ(hex, rows[y]) << "row " << y;
        }
    }
    MaskLibraryLock library = GetMaskLibrary();
    const MaskDefinition& optimized = library->at("Optimized (Color Offset OFF)");
    EXPECT_EQ(optimized.m_type, MaskDefinition::kBuiltInBitmap);
    ASSERT_EQ(optimized.m_sizes.size(), 1u);
    EXPECT_FALSE(optimized.m_sizes[0].shapes[0].offset_printing);
    EXPECT_TRUE(optimized.m_sizes[0].shapes[0].offset_printing_inverted);
}

TEST_F(MaskRender, LoadFromLibraryHoldsTheRenderedBits) {
    struct Case {
        const char* name;
        int w, h, sw, sh;
        bool inverted;
    } cases[] = {{"Offset circle", 26, 26, 19, 19, false},
                 {"Circle", 12, 12, 9, 9, true},
                 {"Optimized (Color Offset OFF)", 56, 48, 56, 48, false}};
    for (const Case& c : cases) {
        MonoBitmapPtr cell = RenderMask(c.name, c.w, c.h, c.sw, c.sh, c.inverted);
        ASSERT_TRUE(cell);
        MaskBitmap mask;
        ASSERT_TRUE(mask.LoadFromLibrary("job", c.name, c.w, c.h, c.sw, c.sh, c.inverted));
        ASSERT_EQ(mask.GetWidth(), cell->GetWidth());
        ASSERT_EQ(mask.GetHeight(), cell->GetHeight());
        // Rows are found by each bitmap's own stride. The mask's stride is also the length
        // compared, so it must not exceed the cell's.
        for (int y = 0; y < cell->GetHeight(); ++y)
            EXPECT_EQ(0, std::memcmp(mask.GetBits() + y * mask.GetStride(), cell->GetBits() + y * cell->GetStride(),
                                     static_cast<size_t>(mask.GetStride())))
                << c.name << " row " << y;
    }
    MaskBitmap mask;
    EXPECT_FALSE(mask.LoadFromLibrary("job", "No such mask", 16, 16, 12, 12, false));
    // A null job name is refused even though the mask and its sizes are valid.
    EXPECT_FALSE(mask.LoadFromLibrary(nullptr, "Circle", 16, 16, 12, 12, false));
    EXPECT_FALSE(mask.LoadFromLibrary("job", "Circle", 16, 16, 20, 12, false));
}

TEST_F(MaskRender, JobsReadTheLibraryWhileItIsEdited) {
    std::thread editor([] {
        for (int i = 0; i < 200; ++i) {
            // Locked anew in each round, so the loading thread gets its turns between edits.
            MaskLibraryLock library = GetMaskLibrary();
            MaskDefinition mask("Edited", MaskDefinition::kShape);
            mask.AddSize(16, 16, 8, 8, false, true, true);
            library->insert_or_assign("Edited", std::move(mask));
            // Odd rounds remove the mask again, so it comes and goes while the other thread looks
            // for it.
            if (i % 2) library->erase("Edited");
        }
    });
    for (int i = 0; i < 200; ++i) {
        MaskBitmap mask;
        EXPECT_TRUE(mask.LoadFromLibrary("job", "Square", 16, 16, 12, 12, false));
        // The result is left unchecked, because the mask may or may not exist at this moment.
        // Square is not edited, so it must load every time.
        mask.LoadFromLibrary("job", "Edited", 16, 16, 8, 8, false);
    }
    // Joined before the thread object goes: destroying a joinable std::thread ends the program.
    // The loop uses EXPECT, which does not return early past this line.
    editor.join();
}

}  // namespace
