/*
 * Checks the writer of version blocks against their reader: blocks from EncodeVersionBlock are
 * looked up through VerQueryValueA, so the two have to agree on the layout. Query does the lookup
 * and checks the reported length whenever a value is found. Further tests cover refused input,
 * damaged blocks, and the assembler text that puts a block into a section of a binary.
 */
#include "tools/versionblock/VersionBlockWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/win32_version.h"

namespace {

using versionblock::EncodeVersionBlock;

// The value that VerQueryValueA finds for path in block, or nullptr when it finds none.
const char* Query(const std::string& block, const char* path) {
    LPVOID value = nullptr;
    // A start value that no value in these tests has as its length, so a reader that leaves it
    // unset is noticed.
    UINT length = 99;
    if (!VerQueryValueA(block.data(), path, &value, &length)) return nullptr;
    EXPECT_EQ(length,
              value && *static_cast<const char*>(value) ? std::strlen(static_cast<const char*>(value)) + 1 : 0u);
    return static_cast<const char*>(value);
}

TEST(VersionBlockWriter, EncodedValuesAreFoundByTheirQueryPath) {
    const std::string block =
        EncodeVersionBlock("040904E4", {{"FileVersion", "5.40.0.0"}, {"InternalName", "Tessaline"}, {"Comments", ""}});
    struct Case {
        const char* path;
        const char* value;  // nullptr: not found
    };
    const Case cases[] = {
        {"\\StringFileInfo\\040904E4\\FileVersion", "5.40.0.0"},
        {"\\StringFileInfo\\040904e4\\internalname", "Tessaline"},  // letter case does not count
        {"\\StringFileInfo\\040904E4\\Comments", ""},
        {"\\StringFileInfo\\040704E4\\FileVersion", nullptr},  // another language
        {"\\StringFileInfo\\040904E4\\FileVersio", nullptr},   // a prefix is not the name
        {"\\StringFileInfo\\040904E4\\FileVersionX", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const char* found = Query(block, c.path);
        // Not found and found empty are different results: Comments must give "" and not nullptr.
        if (!c.value) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found, c.value);
        }
    }
}

TEST(VersionBlockWriter, RefusesWhatTheReaderCouldNotTellApart) {
    // In turn: too few digits, digits that are not hexadecimal, an empty name, a NUL inside a
    // value, and a value longer than 65535, the most that two bytes can count.
    EXPECT_THROW(EncodeVersionBlock("0409", {{"A", "b"}}), std::invalid_argument);
    EXPECT_THROW(EncodeVersionBlock("0409XXE4", {{"A", "b"}}), std::invalid_argument);
    EXPECT_THROW(EncodeVersionBlock("040904E4", {{"", "b"}}), std::invalid_argument);
    EXPECT_THROW(EncodeVersionBlock("040904E4", {{"A", std::string("b\0c", 3)}}), std::invalid_argument);
    EXPECT_THROW(EncodeVersionBlock("040904E4", {{"A", std::string(70000, 'x')}}), std::invalid_argument);
    EXPECT_THROW(versionblock::ParseVersionValue("NoEquals"), std::invalid_argument);
    EXPECT_THROW(versionblock::ParseVersionValue("=value"), std::invalid_argument);
    // The first equals sign separates name and value; later ones belong to the value.
    const auto value = versionblock::ParseVersionValue("LegalCopyright=Copyright (C) = 2026");
    EXPECT_EQ(value.first, "LegalCopyright");
    EXPECT_EQ(value.second, "Copyright (C) = 2026");
}

TEST(VersionBlockWriter, DamagedBlocksFindNothing) {
    const std::string good = EncodeVersionBlock("040904E4", {{"FileVersion", "5.40"}, {"ProductName", "Tessaline"}});
    const char* path = "\\StringFileInfo\\040904E4\\ProductName";
    // Shows that the path is found in the intact block, so the failures below come from the
    // damage. ProductName is the second entry, which makes the reader step over the first.
    ASSERT_NE(Query(good, path), nullptr);

    std::string badMagic = good;
    badMagic[0] = 'X';
    EXPECT_EQ(Query(badMagic, path), nullptr);

    // An entry that claims more bytes than the block holds stops the search.
    std::string overlong = good;
    // The first entry follows the 8 bytes of magic and size; these two bytes make its length
    // 65535.
    overlong[8 + 2] = static_cast<char>(0xFF);
    overlong[8 + 3] = static_cast<char>(0xFF);
    EXPECT_EQ(Query(overlong, path), nullptr);

    // A value without its NUL is never handed out as text.
    std::string unterminated = good;
    // The last byte of the block is the NUL that ends ProductName's value.
    unterminated[unterminated.size() - 1] = 'X';
    EXPECT_EQ(Query(unterminated, path), nullptr);
}

TEST(VersionBlockWriter, SourcePutsTheBlockIntoItsOwnSection) {
    // The length 10 is given because the text holds NULs, at which a plain literal would end.
    const std::string source = versionblock::VersionBlockSource(std::string("TVB1\x0a\0\0\0\x01\x02", 10));
    EXPECT_NE(source.find(".pushsection .tess_version"), std::string::npos);
    EXPECT_NE(source.find(".byte 0x54,0x56,0x42,0x31,0x0a,0x00,0x00,0x00,0x01,0x02"), std::string::npos);
    // Goes back to the section that was current before, so that what follows in the source does
    // not land in this one.
    EXPECT_NE(source.find(".popsection"), std::string::npos);
}

}  // namespace
