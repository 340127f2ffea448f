// The installed-font directory: reading, editing and rewriting a font map, deleting a font.
#include "app/queue/edirFonts.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

namespace {

// Font maps are written into a temporary folder, loaded with Read, changed through AddFont or
// DeleteFont, and compared with what ends up on disk. One edirFonts object carries the header
// lines, the entries, the path and the last error from call to call, so Write and DeleteFont take
// no path and act on the map last passed to Read. Even a failed Read sets that path, which the
// failure test relies on. Results are 0 or -1, with GetError holding the text.
TEST(edirFonts, FontLinesAndTheHeaderBeforeThem) {
    tess_test::TempDir dir;
    const std::string map = dir.file("Fontmap");
    // Binary mode keeps the mixed "\r\n" and "\n" line ends as typed. Two lines must not load as
    // fonts: "/NoBlank(x.pfb)" has no blank before its parenthesis, and "/Open (never closed" has
    // no closing one.
    std::ofstream(map, std::ios::binary) << "% installed fonts\r\n"
                                            "%\n"
                                            "/Helvetica (Helvetica.pfb) ;\n"
                                            "% a comment between fonts\n"
                                            "/Helsinki-Bold\t \t(hb.pfa)\n"
                                            "/NoBlank(x.pfb)\n"
                                            "/Open (never closed\n"
                                            "/Helvetica (second.pfb)\n";
    edirFonts fonts;
    ASSERT_EQ(fonts.Read(map.c_str()), 0);
    // The header stops at the first font line, so the comment after Helvetica is not part of it.
    // Both kinds of line end are stripped.
    EXPECT_EQ(fonts.GetHeaderLines(), (std::vector<std::string>{"% installed fonts", "%"}));
    struct Expected {
        const char* name;
        const char* file;
        bool prefixed;
    };
    const Expected expected[] = {
        {"Helvetica", "Helvetica.pfb", false}, {"Helsinki-Bold", "hb.pfa", true}, {"Helvetica", "second.pfb", false}};
    // This has to be an ASSERT, since the loop below indexes the list and would run past the end
    // of a shorter one.
    ASSERT_EQ(fonts.GetFonts().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(fonts.GetFonts()[i].name, expected[i].name) << i;
        EXPECT_EQ(fonts.GetFonts()[i].file, expected[i].file) << i;
        EXPECT_EQ(fonts.GetFonts()[i].prefixed, expected[i].prefixed) << i;
    }
    // The same name twice: the first entry changes.
    fonts.AddFont("Helvetica", "new.pfb", false);
    // The name is not in the list yet, so it is appended as entry 3. AddFont takes the prefix flag
    // from its caller, which works it out with HasFontPrefix.
    fonts.AddFont("OstrelMissingFont-X", "m.pfb", edirFonts::HasFontPrefix("OstrelMissingFont-X"));
    EXPECT_EQ(fonts.GetFonts()[0].file, "new.pfb");
    EXPECT_EQ(fonts.GetFonts()[2].file, "second.pfb");
    EXPECT_TRUE(fonts.GetFonts()[3].prefixed);

    // Rewritten read-only map: the header stays, the comment between fonts is gone, and the
    // map is read-only again.
    ASSERT_EQ(::chmod(map.c_str(), 0444), 0);
    ASSERT_EQ(fonts.Write(), 0) << fonts.GetError();
    // Write normalizes what it read: lines end in "\r\n" and one tab separates name and file, so
    // the "\t \t" after Helsinki-Bold shrinks to "\t". The two malformed lines are dropped as
    // well.
    EXPECT_EQ(tess_test::ReadFileBytes(map),
              "% installed fonts\r\n%\r\n/Helvetica\t(new.pfb)\r\n/Helsinki-Bold\t(hb.pfa)\r\n"
              "/Helvetica\t(second.pfb)\r\n/OstrelMissingFont-X\t(m.pfb)\r\n");
    struct stat info;
    ASSERT_EQ(::stat(map.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

// A map is rewritten byte for byte: a zero byte inside a line ends neither the line nor the map.
TEST(edirFonts, ARewrittenMapKeepsLinesWithZeroBytes) {
    using namespace std::string_literals;
    tess_test::TempDir dir;
    const std::string map = dir.file("Fontmap");
    // The s suffix makes a std::string of the full literal length; a plain literal would be cut
    // after "% header". No octal digit may follow a \0 here, or it would become part of the
    // escape.
    const std::string text = "% header\0tail\r\n/Bold (a\0b.pfb)\r\n/It\0alic (i.pfb)\r\n/Last (l.pfb)\r\n"s;
    tess_test::WriteFileBytes(map, text);
    edirFonts fonts;
    ASSERT_EQ(fonts.Read(map.c_str()), 0);
    ASSERT_EQ(fonts.GetFonts().size(), 3u);
    // Comparing as std::string covers all 7 characters; a C string comparison would stop after
    // "a".
    EXPECT_EQ(fonts.GetFonts()[0].file, "a\0b.pfb"s);
    ASSERT_EQ(fonts.Write(), 0) << fonts.GetError();
    EXPECT_EQ(tess_test::ReadFileBytes(map),
              "% header\0tail\r\n/Bold\t(a\0b.pfb)\r\n/It\0alic\t(i.pfb)\r\n/Last\t(l.pfb)\r\n"s);
}

TEST(edirFonts, FailuresAreReportedAndNothingOutsideTheFolderIsDeleted) {
    tess_test::TempDir dir;
    edirFonts fonts;
    EXPECT_EQ(fonts.Read(dir.file("missing").c_str()), -1);
    EXPECT_EQ(fonts.GetError(), "Error opening font file \"" + dir.file("missing") + "\" for reading.");
    EXPECT_EQ(fonts.GetPath(), dir.file("missing"));
    // A map that cannot be opened for writing is a failure, not a success.
    ::mkdir(dir.file("sub").c_str(), 0700);
    // The folder "none" does not exist, so the same path fails for reading here and for writing
    // below.
    ASSERT_EQ(fonts.Read(dir.file("sub/none/Fontmap").c_str()), -1);
    fonts.AddFont("Font", "font.pfb", false);
    EXPECT_EQ(fonts.Write(), -1);
    EXPECT_NE(fonts.GetError().find("for writing"), std::string::npos) << fonts.GetError();

    const std::string map = dir.file("sub/Fontmap");
    std::ofstream(map) << "/A (a.pfb)\n/B (b.pfb)\n";
    std::ofstream(dir.file("sub/a.pfb")) << "font";
    std::ofstream(dir.file("victim")) << "not a font";
    // Read starts from an empty list: the entry added after the failed Read is gone, leaving just
    // A and B.
    ASSERT_EQ(fonts.Read(map.c_str()), 0);
    // The map lies in "sub", so "../victim" names a file that does exist. The refusal therefore
    // comes from the name itself, and the entry must stay in the list.
    for (const char* name : {"../victim", "/etc/passwd", "..\\victim", "..", ""}) {
        EXPECT_EQ(fonts.DeleteFont(0, name), -1) << name;
        EXPECT_EQ(fonts.GetFonts().size(), 2u);
    }
    EXPECT_EQ(::access(dir.file("victim").c_str(), F_OK), 0);
    // The file a.pfb exists at this point, so the index alone is the reason to refuse. The next
    // call has a valid index but no file; the successful delete after both shows that neither
    // removed anything.
    EXPECT_EQ(fonts.DeleteFont(5, "a.pfb"), -1) << "no such entry";
    EXPECT_EQ(fonts.DeleteFont(0, "gone.pfb"), -1) << "no such file";
    ASSERT_EQ(fonts.DeleteFont(0, "a.pfb"), 0) << fonts.GetError();
    EXPECT_NE(::access(dir.file("sub/a.pfb").c_str(), F_OK), 0);
    ASSERT_EQ(fonts.GetFonts().size(), 1u);
    EXPECT_EQ(fonts.GetFonts()[0].name, "B");
}

}  // namespace
