/*
 * Scans short PostScript, EPS and PDF inputs for their structuring comments and checks what the
 * scanner stores. Scan writes the bytes to a temporary file and runs the C scanner on it; Stored,
 * Box and Versions then read the results back from the same scanner object as text. Most of the
 * checks sit in one table of cases, run with a new scanner for each. The tests after it cover
 * binary blocks, missing arguments and a scanner used twice.
 */
#include "jobs/dscscan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jobs/dscscan_value.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// The scanner comes from a C interface. Owning it through a unique_ptr frees it even when a failed
// ASSERT leaves the test early.
struct ScannerDeleter {
    void operator()(DscScanner* scanner) const { dscscan_free(scanner); }
};
using Scanner = std::unique_ptr<DscScanner, ScannerDeleter>;

// Scans `bytes` from a file; the scan's result.
int Scan(DscScanner* scanner, const std::string& bytes, bool header_only = false) {
    tess_test::TempDir dir;
    std::string path = dir.file("input");
    tess_test::WriteFileBytes(path, bytes);
    return dscscan_scan_file(scanner, path.c_str(), header_only);
}

// The entries kept for a comment, in file order; a comment that was not stored gives an empty
// list. The keyword is first turned into the form the store uses as its key.
std::vector<std::string> Stored(const DscScanner* scanner, const char* key) {
    std::vector<std::string> items;
    std::string stored = DscStoreKey(key);
    int count = qbxopt_listcount(scanner->store, stored.c_str());
    for (int i = 0; i < count; ++i) {
        // The item belongs to the caller and has to go back through the store's own free function,
        // after its text has been copied.
        char* item = qbxopt_getlistitem(scanner->store, stored.c_str(), i);
        items.push_back(item ? item : "");
        qbxopt_xfree(item);
    }
    return items;
}

std::string Box(const DscScanner* scanner) {
    double b[4];
    if (!dscscan_bounding_box(scanner, &b[0], &b[1], &b[2], &b[3])) return "none";
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g %g", b[0], b[1], b[2], b[3]);
    return text;
}

// A version that the scanner does not report prints as 0. The kinds exclude each other in the
// cases below: an EPS file prints ps=0 although it is PostScript too.
std::string Versions(const DscScanner* scanner) {
    double ps = 0, eps = 0, pdf = 0;
    bool is_ps = dscscan_ps_version(scanner, &ps), is_eps = dscscan_eps_version(scanner, &eps);
    bool is_pdf = dscscan_pdf_version(scanner, &pdf);
    char text[128];
    std::snprintf(text, sizeof text, "ps=%g eps=%g pdf=%g", is_ps ? ps : 0.0, is_eps ? eps : 0.0, is_pdf ? pdf : 0.0);
    return text;
}

// A little-endian binary EPS header for a PostScript section at 30 of `length` bytes.
std::string BinaryEpsHeader(uint32_t length, uint32_t tiff_offset, uint32_t tiff_length) {
    // The magic, six numbers and two closing bytes make 4 + 24 + 2 = 30 bytes, which is the
    // section start written as the first number.
    std::string header = "\xC5\xD0\xD3\xC6";
    for (uint32_t n : {30u, length, 0u, 0u, tiff_offset, tiff_length}) {
        for (int b = 0; b < 4; ++b) header.push_back(static_cast<char>((n >> (8 * b)) & 0xff));
    }
    header += "\xff\xff";  // no checksum
    return header;
}

struct Expect {
    const char* key;
    // An entry reads "<offset:page>value". The offset is that of the line: the header line takes
    // 15 bytes, so a comment right after it is at 15. The page is the second number of the last
    // Page comment before the line, and 0 before the first. In "<57:7>c" the Foo line at 57
    // follows "%%Page: 2 7". The Page line itself still carries the page before it, hence "<45:1>2
    // 7".
    std::vector<std::string> values;  // empty: the key is missing
};

struct Case {
    const char* name;
    std::string input;
    bool header_only;
    int result;  // 0, or 1 for any failure
    const char* versions;
    const char* box;
    std::vector<Expect> expect;
};

const std::string kEps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 20\n%%EndComments\nshowpage\n%%EOF\n";

}  // namespace

TEST(DscScan, FixtureTable) {
    const std::string binary_ps = kEps;
    // The bytes after the PostScript hold a fake comment that must not be stored, which shows that
    // the scan stops at the length given in the header. "%%EOF" and its line end are the last 6
    // bytes of the section, so its offset is 30 + size - 6.
    const std::string binary_eps =
        BinaryEpsHeader(static_cast<uint32_t>(binary_ps.size()), 0, 0) + binary_ps + "\x01\x02%%Fake: tiff bytes\n";
    // Offsets count from the start of the file, whatever was skipped. In the printer-language case
    // the two lines before the header take 19 and 32 bytes, so it stands at 51. In the
    // line-counted BeginData case three lines of 8 bytes are skipped from 40, so After is at 64.
    // The byte-counted block announces 20 bytes, but its EndData comes after 10 and is honoured at
    // 54. A preview takes its line count from the fourth number.
    const Case cases[] = {
        {"three values in file order with offset and page",
         "%!PS-Adobe-3.0\n%%Foo: a\n%%Page: 1 1\n%%Foo: b\n%%Page: 2 7\n%%Foo: c\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Foo:", {"<15:0>a", "<36:1>b", "<57:7>c"}}, {"%%Page:", {"<24:0>1 1", "<45:1>2 7"}}}},
        {"continuation lines join with single blanks",
         "%!PS-Adobe-3.0\n%%DocumentCustomColors: (A) (B)\n%%+ (C)\n%%+(D)\r\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%DocumentCustomColors:", {"<15:0>(A) (B) (C) (D)"}}}},
        {"EPSF version", kEps, false, 0, "ps=0 eps=3 pdf=0", "0 0 10 20", {{"%!", {"<0:0>PS-Adobe-3.0 EPSF-3.0"}}}},
        {"a blank after the EPSF version makes plain PostScript",
         "%!PS-Adobe-3.0 EPSF-3.0 \n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {}},
        {"a tab before EPSF makes plain PostScript",
         "%!PS-Adobe-3.0\tEPSF-3.0\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {}},
        {"a bare %! is level 1 and stores nothing",
         "%!\n%%BoundingBox: 0 0 1 1\n",
         false,
         0,
         "ps=1 eps=0 pdf=0",
         "none",
         {{"%!", {}}, {"%%BoundingBox:", {"<3:0>0 0 1 1"}}}},
        {"%!PS without Adobe is level 1", "%!PS\n", false, 0, "ps=1 eps=0 pdf=0", "none", {{"%!", {}}}},
        {"PS-Adobe without a level is level 1",
         "%!PS-Adobe\n",
         false,
         0,
         "ps=1 eps=0 pdf=0",
         "none",
         {{"%!", {"<0:0>PS-Adobe"}}}},
        {"printer-language prefix",
         "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS-Adobe-2.0\r\n",
         false,
         0,
         "ps=2 eps=0 pdf=0",
         "none",
         {{"PSOffset", {"51"}}, {"%!", {"<51:0>PS-Adobe-2.0"}}}},
        {"atend box comes from the trailer",
         "%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n%%EndComments\n%%Trailer\n%%BoundingBox: 1 2 3 4\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "1 2 3 4",
         {}},
        {"a hires box after the header loses to the header's box",
         "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n%%HiresBoundingBox: 0 0 9.5 9.5\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "0 0 10 10",
         {}},
        {"a hires box in the header wins",
         "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\n%%HiresBoundingBox: 0 0 9.5 9.25\n%%EndComments\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "0 0 9.5 9.25",
         {}},
        {"imageable area when nothing else",
         "%!PS-Adobe-3.0\n%ADO_ImageableArea: 5 5 100 100\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "5 5 100 100",
         {{"%ADO_ImageableArea:", {"<15:0>5 5 100 100"}}}},
        {"binary EPS header",
         binary_eps,
         false,
         0,
         "ps=0 eps=3 pdf=0",
         "0 0 10 20",
         {{"PSOffset", {"30"}},
          {"PSLength", {std::to_string(binary_ps.size())}},
          {"TIFFOffset", {"0"}},
          {"%!", {"<30:0>PS-Adobe-3.0 EPSF-3.0"}},
          {"%%EOF", {"<" + std::to_string(30 + binary_ps.size() - 6) + ":0>"}},
          {"%%Fake:", {}}}},
        {"BeginData with a line count skips those lines",
         "%!PS-Adobe-3.0\n%%BeginData: 3 Hex Lines\n%%A1: x\n%%A2: x\n%%A3: x\n%%After: y\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%A1:", {}}, {"%%A3:", {}}, {"%%After:", {"<64:0>y"}}}},
        {"BeginData in bytes skips to EndData",
         "%!PS-Adobe-3.0\n%%BeginData: 20 Binary Bytes\n%%Fake: 1\n%%EndData\n%%After: y\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Fake:", {}}, {"%%EndData", {"<54:0>"}}, {"%%After:", {"<64:0>y"}}}},
        {"BeginPreview with a line count",
         "%!PS-Adobe-3.0\n%%BeginPreview: 8 2 1 2\n%ABCD\n%%Fake: 1\n%%After: y\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Fake:", {}}, {"%%After:", {"<55:0>y"}}}},
        {"an empty first line keeps a PDF header from giving a version",
         "\n%PDF-1.4\n%%Fake: 1\n",
         false,
         0,
         "ps=0 eps=0 pdf=0",
         "none",
         {{"%PDF", {"<1:0>%PDF-1.4"}}, {"%%Fake:", {}}}},
        {"PDF version at the start",
         "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n",
         false,
         0,
         "ps=0 eps=0 pdf=1.7",
         "none",
         {{"%PDF", {"<0:0>%PDF-1.7"}}}},
        {"header-only mode ends at EndComments",
         "%!PS-Adobe-3.0\n%%Title: t\n%%EndComments\n%%Later: x\n",
         true,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Title:", {"<15:0>t"}}, {"%%EndComments", {"<26:0>"}}, {"%%Later:", {}}}},
        {"other comments and embedded headers",
         "%!PS-Adobe-3.0\n%ABCDEF\n%Gam: 1\n%Short: 2\n%Longer 3\n%!PS-Adobe-3.0 EPSF-3.0\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%ABCDEF", {}},
          {"%Gam:", {}},
          {"%Short:", {"<31:0>2"}},
          {"%Longer ", {"<41:0>3"}},
          {"%!PS-Adobe-3.0", {"<51:0>EPSF-3.0"}}}},
        {"a badly formatted Page keeps the page number",
         "%!PS-Adobe-3.0\n%%Page: 1 2\n%%Page: x y\n%%Foo: z\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Foo:", {"<39:2>z"}}}},
        {"a parenthesised page label",
         "%!PS-Adobe-3.0\n%%Page: (one two) 4\n%%Foo: z\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Foo:", {"<35:4>z"}}}},
        {"five control characters skip their line and the next",
         "%!PS-Adobe-3.0\n\x01\x02\x03\x04\x05junk\n%%Fake: 1\n%%After: y\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Fake:", {}}, {"%%After:", {"<35:0>y"}}}},
        {"an unterminated binary block fails",
         "%!PS-Adobe-3.0\n%%BeginBinary: 5\nabcde\n",
         false,
         1,
         "ps=3 eps=0 pdf=0",
         "none",
         {}},
        {"a token too large fails",
         "%!PS-Adobe-3.0\n%%Title: " + std::string(9000, 'x') + "\n",
         false,
         1,
         "ps=3 eps=0 pdf=0",
         "none",
         {}},
        {"a long ordinary line is passed over",
         "%!PS-Adobe-3.0\n" + std::string(100000, 'x') + "\n%%After: y\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%After:", {"<100016:0>y"}}}},
        {"an unrecognised start ends the scan",
         "hello\n%%Title: t\n",
         false,
         0,
         "ps=0 eps=0 pdf=0",
         "none",
         {{"%%Title:", {}}}},
        {"a keyword the store refuses is left out",
         "%!PS-Adobe-3.0\n%!PS-a=b x\n%%After: y\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%!PS-a=b", {}}, {"%%After:", {"<26:0>y"}}}},
        {"comments before the header line",
         "%%Title: t\n%!PS-Adobe-3.0\n",
         false,
         0,
         "ps=3 eps=0 pdf=0",
         "none",
         {{"%%Title:", {"<0:0>t"}}, {"%!", {"<11:0>PS-Adobe-3.0"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scanner scanner(dscscan_create());
        ASSERT_TRUE(scanner);
        int result = Scan(scanner.get(), c.input, c.header_only);
        // The table tells success from failure and no more, so a change of the failure code does
        // not break it.
        EXPECT_EQ(result != 0, c.result != 0);
        // This is checked after failed scans too: the version read before an unterminated block or
        // an oversized token has to remain.
        EXPECT_EQ(Versions(scanner.get()), c.versions);
        // The cases fix an order among the boxes: a high-resolution box in the header beats the
        // plain one, the plain one beats a high-resolution box that follows the header, and the
        // imageable area serves when there is neither. "(atend)" leaves the choice to the trailer.
        EXPECT_EQ(Box(scanner.get()), c.box);
        // An empty list of expectations checks nothing here, while a key with empty values demands
        // that the comment was not stored.
        for (const Expect& e : c.expect) EXPECT_EQ(Stored(scanner.get(), e.key), e.values) << e.key;
    }
}

TEST(DscScan, BinaryBlockWithFakeCommentsIsNotStored) {
    // The block announces 40 bytes but runs on for more than 5000. Its first two lines look like
    // real comments and stand at the start of a line, so the scanner has to know that it is inside
    // a block to pass over them; it must then pick up again at EndBinary.
    std::string input = "%!PS-Adobe-3.0\n%%BeginBinary: 40\n%%BoundingBox: 9 9 9 9\n%%Pages: 99\n\x01\x02" +
                        std::string(5000, '\xff') + "%%BoundingBox: 8 8 8 8\n%%EndBinary\n%%Pages: 1\n";
    Scanner scanner(dscscan_create());
    ASSERT_EQ(Scan(scanner.get(), input), 0);
    EXPECT_EQ(Stored(scanner.get(), "%%BoundingBox:"), std::vector<std::string>{});
    ASSERT_EQ(Stored(scanner.get(), "%%Pages:").size(), 1u);
    // DscParseValue takes the offset and page off the stored entry. The size was asserted first
    // because indexing an empty list would be undefined.
    EXPECT_EQ(DscParseValue(Stored(scanner.get(), "%%Pages:")[0]).text, "1");
    EXPECT_EQ(Stored(scanner.get(), "%%EndBinary").size(), 1u);
}

TEST(DscScan, MissingFileAndArguments) {
    Scanner scanner(dscscan_create());
    // A file that cannot be found is not a failure: the result is 0 and the store stays empty.
    // Callers cannot learn from the result alone whether there was a file. Null arguments do fail.
    EXPECT_EQ(dscscan_scan_file(scanner.get(), "/nonexistent/file.ps", 0), 0);
    EXPECT_EQ(scanner->store->count, 0);
    EXPECT_NE(dscscan_scan_file(nullptr, "x", 0), 0);
    EXPECT_NE(dscscan_scan_file(scanner.get(), nullptr, 0), 0);
    EXPECT_NE(dscscan_scan_stream(scanner.get(), nullptr, 0), 0);
}

TEST(DscScan, VersionsSurviveARescanOfTheStore) {
    Scanner scanner(dscscan_create());
    ASSERT_EQ(Scan(scanner.get(), "%!PS-Adobe-3.0\n%%Title: a\n"), 0);
    // The second input has no header line and so brings no version of its own. The store is filled
    // afresh, with title b alone, but the versions of the first scan remain. Code that needs the
    // versions of a single file should use a new scanner for it.
    ASSERT_EQ(Scan(scanner.get(), "%%Title: b\n"), 0);
    EXPECT_EQ(Versions(scanner.get()), "ps=3 eps=0 pdf=0");
    EXPECT_EQ(Stored(scanner.get(), "%%Title:"), std::vector<std::string>{"<0:0>b"});
}
