/*
 * Checks how user masks travel between the library and the registry: what saving writes or
 * deletes, what loading accepts, and how stored masks combine with built-in ones. Tests either
 * plant keys with the helpers below or edit the library under its lock. Reload then empties the
 * library, and the next GetMaskLibrary call builds it from the registry. Locks are kept in a scope
 * that ends before SaveUserMasks or Reload is called. Results are read back as raw keys, as
 * library entries or as rendered bits.
 */
#include "core/base/ErrStack.h"
#include "platform/win32/win32.h"
#include "printers/masks/MaskLibrary.h"
#include "printers/models/VeltoEG.h"
#include "tests/core/base/MessageBoxCapture.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Root of the stored masks. Paths given to the helpers are appended as they are, so each starts
// with a backslash.
const std::string kMasks = PrintPluginRegistryKey("Masks");

bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (kMasks + path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Creates the key with any missing parents, or opens an existing one, so calls for the same mask
// may come in any order. A failed ASSERT returns from this helper only; the calling test goes on.
void WriteString(const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, (kMasks + path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The size of a REG_SZ value counts its terminating zero.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void WriteFlags(const std::string& path, DWORD offset, DWORD inverted) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, (kMasks + path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(key, "offset_printing", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&offset), sizeof offset);
    RegSetValueExA(key, "offset_printing_inverted", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&inverted),
                   sizeof inverted);
    RegCloseKey(key);
}

// Gives nullopt for a missing key, a missing value or another type, so a test can tell an absent
// flag from a stored 0.
std::optional<DWORD> ReadFlag(const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (kMasks + path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG error = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    // Closed before the result is examined, so both ways out release the key.
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}

// A stored shape mask: "\name" with one shape size per entry.
void StoreShapeMask(const std::string& name, const std::vector<std::string>& sizes, DWORD offset = 0) {
    WriteString("\\" + name, "type", "shape");
    // The entry names both the cell and the shape, so the shape fills its cell: "8 x 8" for "Bad"
    // is stored under "\Bad\8 x 8\8 x 8".
    for (const std::string& size : sizes) WriteFlags("\\" + name + "\\" + size + "\\" + size, offset, 1);
}

// "W x H" of every mask size, in order.
std::vector<std::string> MaskSizes(const MaskDefinition& mask) {
    std::vector<std::string> sizes;
    for (const MaskSize& s : mask.m_sizes) sizes.push_back(std::to_string(s.width) + " x " + std::to_string(s.height));
    return sizes;
}

// Writes a 1-bit bitmap file whose palette index 0 is black (the way paint programs often save).
void WriteBitmapFile(const std::string& path, int w, int h, const std::vector<std::string>& rows) {
    // Rows are padded to whole groups of 4 bytes: 8 dots give (8 + 31) / 32 * 4 = 4.
    const int stride = (w + 31) / 32 * 4;
    // The dots start after a 14-byte file header, a 40-byte info header and two palette entries of
    // 4 bytes, 62 in all. Fields not set below stay 0, which includes the compression field: the
    // rows are uncompressed.
    std::vector<uint8_t> data(62 + stride * h, 0);
    // Stores the value low byte first, whatever the byte order of the machine.
    auto le32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    le32(2, static_cast<uint32_t>(data.size()));
    le32(10, 62);
    le32(14, 40);
    le32(18, static_cast<uint32_t>(w));
    // A positive height declares the rows bottom-up, which the loop below has to follow.
    le32(22, static_cast<uint32_t>(h));
    data[26] = 1;
    data[28] = 1;
    le32(46, 2);
    le32(54, 0x000000);
    le32(58, 0xFFFFFF);
    // Each string needs at least w characters. White is index 1, so white dots set bits:
    // "##......" becomes 0x3F, and with h = 2 the first string lands at offset 66, after the
    // second.
    for (int y = 0; y < h; ++y)  // bottom-up; '#' is black, index 0
        for (int x = 0; x < w; ++x)
            if (rows[y][x] != '#') data[62 + (h - 1 - y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
}

class MaskRegistry : public ::testing::Test {
  protected:
    // Runs once m_registry is in place, so the next use of the library reads the test's own
    // registry.
    MaskRegistry() { Reload(); }
    // The library as a new run would build it.
    static void Reload() { GetMaskLibrary()->clear(); }

    tess_test::TempDir m_dir;
    tess_test::ScopedRegistry m_registry{m_dir.file("registry.sqlite")};
    tess_test::MessageBoxCapture m_boxes;
};

TEST_F(MaskRegistry, SavingWritesOnlyModifiedSizesAndTheirMasks) {
    {
        MaskLibraryLock library = GetMaskLibrary();
        // The last argument marks the size as modified, and the two before it are the offset
        // flags. Only modified sizes are saved.
        library->at("Square").AddSize(20, 20, 10, 10, true, false, true);
        MaskDefinition dots("Dots", MaskDefinition::kShape);
        dots.AddSize(8, 8, 4, 4, false, true, true);
        // Same cell as the line above but not marked as modified: it gets no key and is gone after
        // the reload.
        dots.AddSize(8, 8, 6, 6, false, true, false);
        library->insert_or_assign("Dots", std::move(dots));
    }
    ASSERT_TRUE(SaveUserMasks());
    EXPECT_EQ(ReadFlag("\\Square\\20 x 20\\10 x 10", "offset_printing"), 1u);
    EXPECT_EQ(ReadFlag("\\Square\\20 x 20\\10 x 10", "offset_printing_inverted"), 0u);
    EXPECT_FALSE(KeyExists("\\Square\\16 x 16"));
    EXPECT_TRUE(KeyExists("\\Dots\\8 x 8\\4 x 4"));
    EXPECT_FALSE(KeyExists("\\Dots\\8 x 8\\6 x 6"));
    for (const char* untouched : {"\\Circle", "\\Offset circle", "\\Optimized (Color Offset OFF)"})
        EXPECT_FALSE(KeyExists(untouched)) << untouched;

    Reload();
    MaskLibraryLock library = GetMaskLibrary();
    // The stored size comes after the built-in ones; the list is not sorted by size.
    EXPECT_EQ(MaskSizes(library->at("Square")), (std::vector<std::string>{"16 x 16", "32 x 32", "64 x 64", "20 x 20"}))
        << "the user's size joins the built-in ones";
    ASSERT_EQ(library->count("Dots"), 1u);
    EXPECT_EQ(library->at("Dots").m_sizes[0].shapes.size(), 1u);
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(MaskRegistry, StoredCircleWithTheBuiltInSizesIsDropped) {
    // The stored masks differ from the built-in ones in offset flag, 1 against 0, and in shape, 16
    // wide against 12, so the checks below show which of them was kept.
    StoreShapeMask("Circle", {"16 x 16", "32 x 32", "64 x 64"}, 1);
    Reload();
    MaskLibraryLock library = GetMaskLibrary();
    const MaskDefinition& circle = library->at("Circle");
    EXPECT_EQ(MaskSizes(circle), (std::vector<std::string>{"16 x 16", "32 x 32", "64 x 64"}));
    EXPECT_FALSE(circle.m_sizes[0].shapes[0].offset_printing) << "the built-in flags stay";
    EXPECT_EQ(circle.m_sizes[0].shapes[0].width, 12);
}

TEST_F(MaskRegistry, StoredCircleWithAnExtraSizeTakesItsPlace) {
    // One size beyond the built-in three is enough for the stored mask to win as a whole, where
    // the same three alone are dropped.
    StoreShapeMask("Circle", {"16 x 16", "32 x 32", "64 x 64", "8 x 8"}, 1);
    Reload();
    MaskLibraryLock library = GetMaskLibrary();
    const MaskDefinition& circle = library->at("Circle");
    EXPECT_EQ(MaskSizes(circle), (std::vector<std::string>{"16 x 16", "32 x 32", "64 x 64", "8 x 8"}));
    for (const MaskSize& size : circle.m_sizes) EXPECT_TRUE(size.shapes.back().offset_printing) << size.width;
}

TEST_F(MaskRegistry, ImportedMaskNamedLikeABuiltInIsRenamed) {
    const std::string file = m_dir.file("mask.bmp");
    WriteBitmapFile(file, 8, 2, {"##......", "......##"});
    // The stored name collides with a built-in shape: that one keeps the name, and the imported
    // mask gets a suffix.
    WriteString("\\Square", "type", "imported");
    WriteString("\\Square", "filename", file);
    WriteFlags("\\Square\\8 x 2\\8 x 2", 0, 1);
    Reload();
    MaskLibraryLock library = GetMaskLibrary();
    ASSERT_EQ(library->count("Square (user-defined)"), 1u);
    EXPECT_EQ(library->at("Square").m_type, MaskDefinition::kShape);
    const MaskDefinition& imported = library->at("Square (user-defined)");
    EXPECT_EQ(imported.m_type, MaskDefinition::kImported);
    EXPECT_EQ(imported.m_fileName, file);
    MonoBitmapPtr cell;
    ASSERT_TRUE(imported.Render(16, 4, 16, 4, false, cell, nullptr));
    // Stretched twice in both directions; the file's black (index 0) is the mask's black.
    EXPECT_EQ(cell->GetBits()[0], 0xF0);
    EXPECT_EQ(cell->GetBits()[cell->GetStride() * 1], 0xF0);
    // The second file row, "......##", has dots 6 and 7 black. Doubled, they cover dots 12 to 15
    // of rows 2 and 3, the low half of the second byte.
    EXPECT_EQ(cell->GetBits()[cell->GetStride() * 2 + 1], 0x0F);
}

TEST_F(MaskRegistry, ImportedMaskWithoutItsFileRendersWhite) {
    WriteString("\\Lost", "type", "imported");
    WriteString("\\Lost", "filename", m_dir.file("missing.bmp"));
    WriteFlags("\\Lost\\8 x 8\\8 x 8", 0, 1);
    Reload();
    MaskLibraryLock library = GetMaskLibrary();
    MonoBitmapPtr cell;
    // Rendering still succeeds without the file and leaves a blank cell; only loading for a print,
    // tested next, turns this into an error.
    ASSERT_TRUE(library->at("Lost").Render(8, 8, 8, 8, false, cell, nullptr));
    for (int y = 0; y < 8; ++y) EXPECT_EQ(cell->GetBits()[y * cell->GetStride()], 0);
}

// Printed with a white cell the mask would blank every ink: a job asking for it fails instead.
TEST_F(MaskRegistry, AnImportedMaskWithoutItsWholeBitmapIsRefusedForPrintingWithAMessage) {
    const std::string cut = m_dir.file("cut.bmp");
    WriteBitmapFile(cut, 8, 8, std::vector<std::string>(8, "##......"));
    // The whole file has 62 + 4 * 8 = 94 bytes and is cut to 90. The headers still promise eight
    // rows, so only the length gives the loss away.
    std::filesystem::resize_file(cut, 62 + 4 * 8 - 4);  // the last row is lost
    const std::pair<std::string, std::string> masks[] = {{"Lost", m_dir.file("missing.bmp")}, {"Cut", cut}};
    for (const auto& [name, file] : masks) {
        WriteString("\\" + name, "type", "imported");
        WriteString("\\" + name, "filename", file);
        WriteFlags("\\" + name + "\\8 x 8\\8 x 8", 0, 1);
    }
    Reload();
    for (const auto& [name, file] : masks) {
        VeltoEG model;
        ErrStack errs;
        model.SetErrStack(&errs);
        EXPECT_FALSE(model.SetSeeThroughMask("job", name.c_str(), 8, 8, 8, 8, false)) << name;
        // Format puts the separator after each entry, so this also proves that there is exactly
        // one message.
        EXPECT_EQ(errs.Format("|"), "The printing mask \"" + name + "\" has no bitmap: \"" + file +
                                        "\" is missing or not a whole monochrome bitmap|");
        EXPECT_EQ(model.GetMask().GetBits(), nullptr);
        // errs is declared after model and destroyed first, so it is detached while it still
        // exists.
        model.SetErrStack(nullptr);
    }
}

TEST_F(MaskRegistry, DeletedMasksStayDeletedAndUnreadMasksSurvive) {
    // Masks are read from the last key to the first: "Mmm" stops the loading, so "Aaa" is not read.
    StoreShapeMask("Aaa", {"8 x 8"});
    WriteString("\\Mmm", "type", "bogus");
    StoreShapeMask("Yyy", {"8 x 8"});
    StoreShapeMask("Zzz", {"8 x 8"});
    Reload();
    {
        MaskLibraryLock library = GetMaskLibrary();
        EXPECT_EQ(library->count("Aaa"), 0u);
        EXPECT_EQ(library->count("Yyy"), 1u);
        // This mask was read and is now absent, which saving takes as a deletion. Aaa is absent
        // too, but was never read, so its key has to stay.
        library->erase("Zzz");
    }
    ASSERT_TRUE(SaveUserMasks());
    EXPECT_FALSE(KeyExists("\\Zzz"));
    EXPECT_TRUE(KeyExists("\\Yyy\\8 x 8\\8 x 8"));
    EXPECT_TRUE(KeyExists("\\Aaa\\8 x 8\\8 x 8"));
    EXPECT_TRUE(KeyExists("\\Mmm"));

    // A mask saved and then deleted in the same run goes too.
    {
        MaskLibraryLock library = GetMaskLibrary();
        library->erase("Yyy");
    }
    // Yyy has to count as known after the first save as well, or its key would be left behind.
    ASSERT_TRUE(SaveUserMasks());
    EXPECT_FALSE(KeyExists("\\Yyy"));
}

TEST_F(MaskRegistry, NamesWithSeparatorsDoNotNestKeys) {
    {
        MaskLibraryLock library = GetMaskLibrary();
        // The backslash would split the name into nested keys if written as it is. The percent
        // sign has to survive the round trip too.
        MaskDefinition mask("Dots\\50%", MaskDefinition::kShape);
        mask.AddSize(8, 8, 4, 4, false, true, true);
        library->insert_or_assign("Dots\\50%", std::move(mask));
    }
    ASSERT_TRUE(SaveUserMasks());
    EXPECT_FALSE(KeyExists("\\Dots"));
    Reload();
    MaskLibraryLock library = GetMaskLibrary();
    EXPECT_EQ(library->count("Dots\\50%"), 1u);
}

TEST_F(MaskRegistry, MalformedStoredSizesStopTheLoading) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and write to
        // whichever registry is active when called.
        void (*store)();
    } cases[] = {
        {"size name", [] { StoreShapeMask("Bad", {"8 by 8"}); }},
        {"shape larger than its cell",
         [] { WriteFlags("\\Bad\\8 x 8\\9 x 8", 0, 1), WriteString("\\Bad", "type", "shape"); }},
        {"flag of the wrong type",
         [] { StoreShapeMask("Bad", {"8 x 8"}), WriteString("\\Bad\\8 x 8\\8 x 8", "offset_printing_inverted", "1"); }},
    };
    for (const Case& c : cases) {
        // A registry for each case, so a bad key left by one can't make the next fail to load.
        tess_test::TempDir dir;
        tess_test::ScopedRegistry registry(dir.file("registry.sqlite"));
        c.store();
        EXPECT_FALSE(LoadUserMasks()) << c.what;
    }
}

}  // namespace
