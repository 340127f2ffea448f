// The text-extraction filter on the scripted kit: the XML file it writes for
// glyph runs and page ends, byte for byte, and what it passes on.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "riplib/filters/xmldv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/fake/FakeKit.h"
#include "tests/riplib/api/KelvTestHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using fake_kit::Recorder;

namespace {

// The first test shows its effect: a declaration, page elements, a y attribute, CDATA text, and
// the run passed on to the next device.
constexpr uint32_t kBandFlags = 919;  // what the band device sends
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n";

// The filter sits above a recorder. Tests set it up by messages, send glyph runs with Show, then
// compare the file it wrote, and `log` tells what it let through.
class XmldvTest : public ::testing::Test {
  protected:
    kelv_test::Library lib;
    tess_test::TempDir temp;
    std::vector<std::string> log;
    Recorder below{"below", &log};
    // Built from `temp`, which therefore has to be declared before it.
    std::string path = temp.file("text.xml");
    // The file-name message sends this whole buffer with its full size of 1024, not the length of
    // the name.
    char name[1024] = {};

    void SetUp() override {
        ASSERT_EQ(lib.host.Register(), 0);
        ASSERT_EQ(below.Install(&lib.kit.chain), 0);
        ASSERT_EQ(xmldv_install(&lib.kit.chain), 0);
        // With the identity matrix user space equals device space, so a run shown at y = 700 is
        // written as 700.00.
        kit_current_gstate()->ctm = {1, 0, 0, 1, 0, 0};
    }
    // The chain points at `below`, a member of the fixture, so it is emptied before the members
    // are destroyed.
    void TearDown() override { kit_remove_all(&lib.kit.chain); }

    // The band device's set-up messages, with other flags when given.
    void Configure(uint32_t flags = kBandFlags, const std::string& file = "") {
        // An empty `file` stands for the fixture's own path.
        std::snprintf(name, sizeof name, "%s", (file.empty() ? path : file).c_str());
        char root[] = "pagesText";
        ASSERT_EQ(lib.kit.Message(KIT_MSG_TEXT_FILE, name, int(sizeof name)), 0);
        ASSERT_EQ(lib.kit.Message(KIT_MSG_TEXT_ROOT, root, int(sizeof root)), 0);
        // The flag word travels in the pointer argument itself, with length 0; there is no address
        // to read from.
        ASSERT_EQ(lib.kit.Message(KIT_MSG_TEXT_FLAGS, reinterpret_cast<void*>(uintptr_t(flags)), 0), 0);
    }
    // A run of one-byte codes, its first glyph at device (x, y).
    int Show(const std::vector<uint32_t>& codes, double x, double y) {
        // All glyphs of the run share one point, as only the position of the first is of interest
        // here.
        std::vector<kit_point> at(codes.size(), kit_point{x, y});
        kit_glyphs glyphs{int(codes.size()), codes.data(), at.data()};
        return kit_call(&device_procs::glyphs, &lib.kit.chain, &glyphs);
    }
    // The cast keeps bytes above 127 positive: where char is signed, byte 0xE9 would otherwise
    // turn into code 4294967273 instead of 233.
    int Show(const char* text, double x = 72, double y = 700) {
        std::vector<uint32_t> codes;
        for (const char* c = text; *c != '\0'; ++c) codes.push_back(uint8_t(*c));
        return Show(codes, x, y);
    }
    // Reads what is on disk at that moment, so tests call it once the file has been closed, by the
    // job's end or by a new file name.
    std::string File() { return tess_test::ReadFileBytes(path); }
};

TEST_F(XmldvTest, HiOnPageOneIsWrittenByteForByte) {
    Configure();
    ASSERT_EQ(Show("Hi"), 0);
    ASSERT_EQ(lib.kit.PageEnd(), 0);
    ASSERT_EQ(lib.kit.EndJob(), 0);
    EXPECT_EQ(File(), std::string(kDeclaration) +
                          "<pagesText>\n"
                          "<page number=\"1\">\n"
                          "<text y=\"700.00\" ><![CDATA[Hi]]></text>\n"
                          "</page>\n"
                          "</pagesText>\n");
    // The band device's flags paint the text: the run goes on.
    EXPECT_NE(std::find(log.begin(), log.end(), "below:glyphs"), log.end());
}

TEST_F(XmldvTest, PagesWithoutTextKeepTheirElementsAndNumbersRestartAfterTheJob) {
    Configure();
    ASSERT_EQ(Show("A"), 0);
    lib.kit.PageEnd();
    lib.kit.PageEnd();  // page 2 shows nothing
    lib.kit.EndJob();
    const std::string first = File();
    EXPECT_EQ(first, std::string(kDeclaration) +
                         "<pagesText>\n<page number=\"1\">\n<text y=\"700.00\" ><![CDATA[A]]></text>\n</page>\n"
                         "<page number=\"2\">\n</page>\n</pagesText>\n");
    // The next job writes the same file again from page 1.
    lib.kit.PageEnd();
    // No set-up messages were sent again: file name, root and flags outlast the job. The file is
    // written over, not added to, so the "A" of the first job is gone.
    lib.kit.EndJob();
    EXPECT_EQ(File(), std::string(kDeclaration) + "<pagesText>\n<page number=\"1\">\n</page>\n</pagesText>\n");
}

TEST_F(XmldvTest, GlyphNamesOfANamedEncoding) {
    struct Case {
        const char* glyph;
        int code;
    };
    // Several typographic glyphs fall back to a plain character, both single quotes to the same
    // one. A result of -1 means that the name has no code.
    const Case cases[] = {{"bullet", '*'},    {"quoteright", '\''}, {"quoteleft", '\''}, {"quotedblleft", '"'},
                          {"endash", '-'},    {"copyright", 169},   {"A", 'A'},          {"asciitilde", '~'},
                          {"trademark", 153}, {"Euro", -1},         {"grave", -1},       {"eacute", -1}};
    for (const Case& c : cases) EXPECT_EQ(xmldv_glyph_code(c.glyph), c.code) << c.glyph;

    // In a run: mapped through the encoding; a glyph not in the table, or a
    // code without a glyph name, is left out.
    static kit_font font{};
    font.type = 1;
    font.name = kit_name("Times-Roman");
    font.encoding = kit_name("WinAnsiEncoding");
    // The index is the character code, so 65 is what "A" in the run below looks up.
    font.glyph_names[65] = kit_name("bullet");
    font.glyph_names[66] = kit_name("quoteright");
    font.glyph_names[67] = kit_name("Euro");
    font.glyph_names[68] = kit_name("D");
    kit_current_gstate()->font = &font;
    Configure(XMLDV_CDATA | XMLDV_EXTRACT);
    // A gives bullet and so "*", B gives the apostrophe, C is Euro and has no code, D stays D, and
    // E has no glyph name. What remains is *'D.
    ASSERT_EQ(Show("ABCDE"), 0);
    lib.kit.EndJob();
    EXPECT_EQ(File(), "<pagesText>\n<text ><![CDATA[*'D]]></text>\n</pagesText>\n");
    // SetUp sets only the matrix of the graphics state, so the font is taken out here and later
    // runs are not mapped through its encoding.
    kit_current_gstate()->font = nullptr;
}

TEST_F(XmldvTest, EntityFormEscapesMarkupAndWritesOtherCodesAsNumbers) {
    // Without the CDATA flag markup is escaped in place, and without the declaration, page and
    // position flags the file has bare text elements only.
    Configure(XMLDV_EXTRACT);
    ASSERT_EQ(Show("a<b & c"), 0);
    ASSERT_EQ(Show(std::vector<uint32_t>{169, '"', '>', 162, 11}, 0, 0), 0);
    lib.kit.EndJob();
    EXPECT_EQ(File(),
              "<pagesText>\n<text >a&lt;b &amp; c</text>\n<text >%169&quot;&gt;&#162;%11</text>\n</pagesText>\n");
}

TEST_F(XmldvTest, CdataReplacesControlCodesAndSplitsItsEndMarker) {
    Configure(XMLDV_DECLARATION | XMLDV_CDATA | XMLDV_EXTRACT);
    ASSERT_EQ(Show("a\tb"), 0);
    // The end marker may not occur inside a CDATA section, so the section is closed after "]]" and
    // a new one opens with ">". This string holds the marker twice, the second time behind an
    // extra bracket, and so comes out in three sections.
    ASSERT_EQ(Show("x]]>y]]]>"), 0);
    lib.kit.EndJob();
    const std::string file = File();
    // The literal is broken after \x83 because the "b" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    EXPECT_EQ(file, std::string(kDeclaration) +
                        "<pagesText>\n<text ><![CDATA[a\x83"
                        "b]]></text>\n"
                        "<text ><![CDATA[x]]]]><![CDATA[>y]]]]]><![CDATA[>]]></text>\n</pagesText>\n");

    // An XML reader gets the text back as it was shown.
    QXmlStreamReader reader(QByteArray(file.data(), int(file.size())));
    std::vector<std::string> texts;
    bool in_text = false;
    // A text split over several sections may arrive in more than one piece, so the pieces are
    // joined until the element ends. Line breaks between elements are skipped, since `in_text` is
    // false there.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QString("text")) texts.emplace_back(), in_text = true;
        else if (reader.isEndElement()) in_text = false;
        else if (reader.isCharacters() && in_text) texts.back() += reader.text().toString().toStdString();
    }
    // The loop also ends when the reader meets an error, so reaching its end does not prove that
    // the XML is well formed.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    ASSERT_EQ(texts.size(), 2u);
    // Only the second text is compared: in the first, the tab was replaced for good.
    EXPECT_EQ(texts[1], "x]]>y]]]>");
}

TEST_F(XmldvTest, FontAttributesAndPosition) {
    static kit_font font{};
    font.type = 1;
    font.name = kit_name("NimbusSans-Regular");
    // The substitute's name is the one written to the font attribute, not `name`.
    font.subst = kit_name("Helvetica");
    // The matrix is per thousandth of the glyph's em: 0.012 * 1000 gives the point size 12.00.
    font.matrix[0] = font.matrix[3] = 0.012;  // 12 points
    kit_gstate* gs = kit_current_gstate();
    gs->font = &font;
    // The components run backwards: 0xFFFF is no ink and 0 is full ink, hence the written colour
    // 0.00,0.00,0.00,1.00.
    gs->colour.cmyk[0] = gs->colour.cmyk[1] = gs->colour.cmyk[2] = 0xFFFF;
    gs->colour.cmyk[3] = 0;  // full black
    // A quarter turn: device (x, y) = user (-y, x) + (100, 0).
    gs->ctm = {0, 1, -1, 0, 100, 0};
    Configure(XMLDV_X | XMLDV_Y | XMLDV_FONT | XMLDV_EXTRACT | XMLDV_PAGE_AT_TEXT);
    // Undoing the turn: device y = 30 is user x = 30, and device x = 90 = 100 - y gives user y =
    // 10. The attributes hold these user values.
    ASSERT_EQ(Show("o", 90, 30), 0);
    lib.kit.EndJob();
    EXPECT_EQ(File(),
              "<pagesText>\n<page number=\"1\">\n<text x=\"30.00\" y=\"10.00\" font=\"Helvetica\" "
              "encoding=\"Unknown\" pointsize=\"12.00\" angle=\"90.00\" color=\"0.00,0.00,0.00,1.00\" >o</text>\n"
              "</pagesText>\n");
    gs->font = nullptr;
}

TEST_F(XmldvTest, ExtractedTextIsNotPaintedWithoutThePaintFlag) {
    Configure(XMLDV_EXTRACT);
    // Cleared after the set-up, so the log holds only what the two shows below pass on.
    log.clear();
    ASSERT_EQ(Show("x"), 0);
    // The plain text call is held back as well, and still returns 0 although no device below saw
    // it.
    ASSERT_EQ(lib.kit.Text("x", 0, 0), 0);
    EXPECT_EQ(log, std::vector<std::string>{});
    Configure(XMLDV_EXTRACT | XMLDV_PAINT);
    log.clear();
    ASSERT_EQ(Show("x"), 0);
    ASSERT_EQ(lib.kit.Text("x", 0, 0), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"below:glyphs", "below:text"}));
}

TEST_F(XmldvTest, ANewFileNameClosesTheFirstFileWithItsRoot) {
    Configure();
    ASSERT_EQ(Show("one"), 0);
    const std::string second = temp.file("second.xml");
    std::snprintf(name, sizeof name, "%s", second.c_str());
    ASSERT_EQ(lib.kit.Message(KIT_MSG_TEXT_FILE, name, int(sizeof name)), 0);
    // The job has not ended yet: the file-name message alone has completed the first file.
    EXPECT_EQ(File(), std::string(kDeclaration) +
                          "<pagesText>\n<page number=\"1\">\n<text y=\"700.00\" ><![CDATA[one]]></text>\n"
                          "</pagesText>\n");
    // Root name and flags carry over to the second file, which begins with its own declaration.
    ASSERT_EQ(Show("two"), 0);
    lib.kit.EndJob();
    EXPECT_EQ(tess_test::ReadFileBytes(second),
              std::string(kDeclaration) + "<pagesText>\n<text y=\"700.00\" ><![CDATA[two]]></text>\n</pagesText>\n");
}

TEST_F(XmldvTest, AFileThatCannotBeOpenedFailsTheRun) {
    // The messages themselves succeed, as Configure asserts. The file is opened only when the
    // first run comes, so the error shows up there.
    Configure(kBandFlags, temp.file("missing/folder/text.xml"));
    EXPECT_EQ(Show("x"), KIT_E_ioerror);
    EXPECT_EQ(lib.host.out, "ERROR: XMLExtract can't open output file\n");
}

TEST_F(XmldvTest, FlagWordQuery) {
    Configure(0x80 | 0x2);
    int32_t flags = 0;
    EXPECT_EQ(lib.kit.Message(KIT_MSG_TEXT_GET_FLAGS, &flags, 4), 0);
    EXPECT_EQ(flags, 0x82);
    // The query needs room for the whole word: a length of 2 is refused, and so is a null pointer.
    EXPECT_EQ(lib.kit.Message(KIT_MSG_TEXT_GET_FLAGS, &flags, 2), KIT_E_invalidaccess);
    EXPECT_EQ(lib.kit.Message(KIT_MSG_TEXT_GET_FLAGS, nullptr, 4), KIT_E_invalidaccess);
    // A zero flag word leaves the flags as they are.
    EXPECT_EQ(lib.kit.Message(KIT_MSG_TEXT_FLAGS, nullptr, 0), 0);
    // Because the word is sent as the pointer, a zero word looks like a null one; the flags read
    // back are still 0x82.
    EXPECT_EQ(lib.kit.Message(KIT_MSG_TEXT_GET_FLAGS, &flags, 4), 0);
    EXPECT_EQ(flags, 0x82);
}

}  // namespace
