// Text extraction on the real kit, through the exports of libkelv3nt.so: a PDF
// page's text as a reader of its fonts' Unicode maps gets it.

// Poppler's private headers need its export macros first.
#include <poppler/poppler_private_export.h>

#include <gtest/gtest.h>
#include <poppler/fofi/FoFiTrueType.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

using realkit_test::recorder;

const char kTrueType[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// A page showing `text` in one Tj with a composite font: the whole TrueType
// font as a CIDFontType2, Identity-H codes that are its glyph numbers, and a
// ToUnicode map back to the characters.
std::string CidFontPdf(const std::string& text) {
    std::unique_ptr<FoFiTrueType> font = FoFiTrueType::load(kTrueType);
    if (!font) return {};
    const int cmap = font->findCmap(3, 1);
    std::string codes, map;
    int entries = 0;
    for (const unsigned char c : text) {
        const int gid = font->mapCodeToGID(cmap, c);
        codes += Hex4(gid);
        map += "<" + Hex4(gid) + "> <" + Hex4(c) + ">\n";
        ++entries;
    }
    const std::string cmapText =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Ids def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
        std::to_string(entries) + " beginbfchar\n" + map +
        "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string file = tess_test::ReadFileBytes(kTrueType);
    const std::vector<std::string> objects = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [6 0 R] "
        "/ToUnicode 8 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /CIDToGIDMap /Identity /DW 600 >>",
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
        "/Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        "<< /Length " + std::to_string(cmapText.size()) + " >>\nstream\n" + cmapText + "\nendstream",
        "<< /Length " + std::to_string(file.size()) + " /Length1 " + std::to_string(file.size()) + " >>\nstream\n" +
            file + "\nendstream",
    };
    return realkit_test::OnePagePdf("BT /F1 6 Tf 5 50 Td <" + codes + "> Tj ET", "<< /Font << /F1 5 0 R >> >>",
                                    objects);
}

// pdftotext's text of the file, or nothing when it is not installed.
std::string PdfToText(const std::string& pdf, const std::string& txt) {
    std::vector<std::string> args = {"pdftotext", pdf, txt};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::string text = tess_test::ReadFileBytes(txt);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
    return text;
}

// A composite (Identity-H) font's text is the characters its ToUnicode map
// gives, as pdftotext reads them, and the text operator is one element.
TEST(XmldvRealKit, ACompositeFontsTextIsItsUnicodeInOneElementPerRun) {
    if (!std::ifstream(kTrueType)) GTEST_SKIP() << "no " << kTrueType;
    tess_test::TempDir temp;
    const std::string words = temp.file("words.xml"), input = temp.file("input.pdf");
    const std::string pdf = CidFontPdf("Hello CID World");
    ASSERT_FALSE(pdf.empty());
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    kelv_config config = realkit_test::BandConfig(temp.path().c_str());
    config.corvella_extract_fn = words.c_str();
    config.psfile = input.c_str();
    ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    ASSERT_EQ(lib.Job(realkit_test::PdfJob(input, pdf)), 0) << recorder().out << recorder().err;
    lib.Finish();
    const std::string xml = tess_test::ReadFileBytes(words);
    const std::regex element("<text [^>]*><!\\[CDATA\\[([^\\]]*)\\]\\]></text>");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1]);
    EXPECT_EQ(texts, std::vector<std::string>{"Hello CID World"}) << xml;
    const std::string reference = PdfToText(input, temp.file("input.txt"));
    if (!reference.empty()) {
        EXPECT_EQ(reference, "Hello CID World");
    }
}

}  // namespace
