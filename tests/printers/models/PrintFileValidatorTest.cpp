/*
 * Feeds hand-made print streams to CheckPrintFileBytes and compares its verdicts. Many cases place
 * one command between kHeader and kBand, which pass together, so the verdict depends on the
 * command in the middle. Numeric limits are tried at or just beyond the edge. The second test
 * looks at a stream whose band lies past the length given.
 */
#include "printers/models/PrintFileValidator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Appends byte by byte, so zeros are kept where a string literal would end at the first one.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

// 17 bytes. Fields are high byte first: the width is 0x0010 = 16, the row count 0x0020 = 32, and
// the byte after the next one is the cassette count, 2.
const std::string kHeader = Bytes({0x1B, 'F', 0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x03}) + std::string(8, 'N');
// A band 16 wide with no dots after its fields; the check passes without them.
const std::string kBand = Bytes({0x1B, '0', 0x00, 0x00, 0x00, 0x10});

PrintFileCheck::Result Check(const std::string& bytes) {
    return CheckPrintFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).result;
}

TEST(PrintFileValidator, CommandsAndTheirFields) {
    struct Case {
        const char* label;
        std::string bytes;
        PrintFileCheck::Result result;
    };
    using R = PrintFileCheck;
    // Gaps show how the limits are tried: 0xBB80 = 48000 passes and 0xBB81 = 48001 does not.
    // Likewise 0x3CF1 = 15601 is one past the widest width. Twenty bytes pass unexamined, but an
    // empty stream, tested below, is rejected.
    const Case cases[] = {
        {"20 bytes of anything", std::string(20, 'x'), R::kPasses},
        {"21 blanks", std::string(21, ' '), R::kRejected},
        {"header and band", kHeader + kBand, R::kPasses},
        {"line ends and zeros are skipped", "\r\n\f" + std::string(3, '\0') + kHeader + kBand, R::kPasses},
        {"width 15601", Bytes({0x1B, 'F', 0x3C, 0xF1, 0, 0x20, 1, 2, 3}) + std::string(8, 'N') + kBand, R::kRejected},
        {"no rows", Bytes({0x1B, 'F', 0, 0x10, 0, 0, 1, 2, 3}) + std::string(8, 'N') + kBand, R::kRejected},
        {"nine cassettes", Bytes({0x1B, 'F', 0, 0x10, 0, 0x20, 1, 9, 3}) + std::string(8, 'N') + kBand, R::kRejected},
        {"cassette 0", kHeader + Bytes({0x1B, '2', 0}) + kBand, R::kRejected},
        {"cassette 240", kHeader + Bytes({0x1B, '2', 240}) + kBand, R::kRejected},
        {"cassette 239", kHeader + Bytes({0x1B, '2', 239}) + kBand, R::kPasses},
        {"gaps", kHeader + Bytes({0x1B, '6', 0xBB, 0x80, 0xBB, 0x80, 0x1B, '4', 0x05, 0x00}) + kBand, R::kPasses},
        {"gap 48001", kHeader + Bytes({0x1B, '6', 0xBB, 0x81, 0, 0}) + kBand, R::kRejected},
        {"old table", kHeader + Bytes({0x1B, 'O'}) + std::string(15, '\x1F') + kBand, R::kPasses},
        {"old table flag 32", kHeader + Bytes({0x1B, 'O', 32}) + std::string(14, '\0') + kBand, R::kRejected},
        {"packed band too long", kHeader + Bytes({0x1B, '1', 0, 0, 0, 0x10, 0x25, 0x35, 0x01}), R::kRejected},
        {"packed band", kHeader + Bytes({0x1B, '1', 0, 0, 0, 0x10, 0x25, 0x35, 0x00}), R::kPasses},
        {"band wider than 15600", kHeader + Bytes({0x1B, '0', 0, 0, 0x3C, 0xF1}), R::kRejected},
        {"unknown command", kHeader + Bytes({0x1B, 'Z'}) + kBand, R::kPasses},
        {"stray byte", kHeader + "x" + kBand, R::kRejected},
        // A header of the cutting models is read as if its fields were commands.
        {"25-byte header", Bytes({0x1B, 'G', 0, 0x10, 0, 0, 0x0A, 1, 1}) + "@auto" + std::string(11, '\0') + kBand,
         R::kRejected},
        {"band cut off", kHeader + Bytes({0x1B, '0', 0, 0}), R::kRejected},
        {"ESC at the end", kHeader + Bytes({0x1B, '4', 5, 0, 0x1B}), R::kRejected},
        {"table form", kHeader + Bytes({0x1B, 'o', 15, 2, 5, 239}) + std::string(13, '\0') + kBand, R::kPasses},
        {"table form id 240", kHeader + Bytes({0x1B, 'o', 0, 0, 240}) + std::string(14, '\0') + kBand, R::kRejected},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c.bytes), c.result) << c.label;
}

TEST(PrintFileValidator, OnlyTheFirst128BytesAreReadAndAStreamWithoutBandsSaysSo) {
    std::string gaps;
    while (gaps.size() < 200) gaps += Bytes({0x1B, '4', 0x05, 0x00});
    const std::string stream = kHeader + gaps + kBand;
    // The header takes 17 bytes and 27 gap commands take 108, so the 28th is cut at byte 128 and
    // the band, at byte 217, is out of reach. The verdict is a missing band, not a bad command.
    const PrintFileCheck check = CheckPrintFileBytes(reinterpret_cast<const uint8_t*>(stream.data()), 128);
    EXPECT_EQ(check.result, PrintFileCheck::kRejected);
    EXPECT_EQ(check.message, "Not a print file: no band data in its first 128 bytes");
    EXPECT_EQ(Check(""), PrintFileCheck::kRejected);
}

}  // namespace
