/*
 * Checks the text protocol that shares the interpreter's output with ordinary printing, and the
 * scan for comments in the job's input. GsOutputRouter takes marked request lines out of the
 * output, ParseRequest checks such a line's load token before it reads verb and operands, and
 * FormatReply writes the answer as PostScript tokens. GsCommentScanner finds certain comments in
 * the data instead. Router and scanner keep state between calls, so their tests cut one input at
 * every position and expect the same result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/kit/gsbridge/GsCommentScanner.h"
#include "riplib/kit/gsbridge/GsOutputRouter.h"
#include "riplib/kit/gsbridge/GsRequest.h"

namespace gsbridge {
namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

TEST(GsRequest, ParsesEveryOperandEncoding) {
    GsRequest request;
    // One letter gives an operand's type and the rest its value. Names and strings are in hex, so
    // n4379 is the name Cy and s28 an opening parenthesis, which keeps blanks and brackets in a
    // text from splitting the line. A bare s or n is an empty text, and an array counts as one
    // operand, hence eleven.
    ASSERT_EQ(ParseRequest(kToken + " pagedone i3 r-0.5 t f z n4379 s28 p2 xdicttype [ i1 [ s]] n", kToken, request),
              GsRequestParse::Ok);
    EXPECT_EQ(request.verb, "pagedone");
    const std::vector<GsToken>& o = request.operands;
    ASSERT_EQ(o.size(), 11u);
    EXPECT_EQ(o[0].integer, 3);
    EXPECT_EQ(o[1].real, -0.5);
    EXPECT_TRUE(o[2].boolean);
    EXPECT_FALSE(o[3].boolean);
    EXPECT_EQ(o[4].type, GsToken::Type::Null);
    EXPECT_EQ(o[5].type, GsToken::Type::Name);
    EXPECT_EQ(o[5].text, "Cy");
    EXPECT_EQ(o[6].text, "(");
    EXPECT_EQ(o[7].type, GsToken::Type::PdfDocument);
    EXPECT_EQ(o[7].integer, 2);
    EXPECT_EQ(o[8].type, GsToken::Type::Other);
    ASSERT_EQ(o[9].elements.size(), 2u);
    EXPECT_EQ(o[9].elements[1].elements[0].text, "");
    EXPECT_EQ(o[10].text, "");
}

TEST(GsRequest, RejectsForeignAndMalformedLines) {
    GsRequest request;
    // Foreign means the line does not start with this load's token as a whole word; Malformed
    // means the token matched but what follows cannot be read. The token alone is therefore
    // Malformed, as its verb is missing, and s4 is too, being half a hex byte.
    const std::pair<std::string, GsRequestParse> cases[] = {
        {"ffffffffffffffffffffffffffffffff qbxdevice", GsRequestParse::Foreign},
        {kToken + "x qbxdevice", GsRequestParse::Foreign},
        {"", GsRequestParse::Foreign},
        {kToken, GsRequestParse::Malformed},
        {kToken + " bad(verb", GsRequestParse::Malformed},
        {kToken + " v i", GsRequestParse::Malformed},
        {kToken + " v i12x", GsRequestParse::Malformed},
        {kToken + " v s4", GsRequestParse::Malformed},
        {kToken + " v sZZ", GsRequestParse::Malformed},
        {kToken + " v [ i1", GsRequestParse::Malformed},
        {kToken + " v  i1", GsRequestParse::Malformed},
        {kToken + " v q1", GsRequestParse::Malformed},
        {kToken + " v " + std::string(20, '[') + std::string(20, ']'), GsRequestParse::Malformed},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(ParseRequest(line, kToken, request), expected) << line;
    EXPECT_EQ(ParseRequest(kToken + " v", "", request), GsRequestParse::Foreign);
}

TEST(GsRequest, RepliesAreTokensThatTheScannerReadsBack) {
    GsReply ok{
        "",
        {GsToken::String("a(b)\n"), GsToken::Name("DeviceCMYK"), GsToken::Name("Shape mask"), GsToken::Integer(-4),
         GsToken::Real(50), GsToken::Boolean(true), GsToken::Array({GsToken::Integer(1), GsToken::Null()})}};
    // The leading 0 reports success; an error puts its name there instead. Shape mask has a blank,
    // which a literal name cannot hold, so it goes as a hex string with cvn. The real 50 is
    // written 50.0, or PostScript would read back an integer.
    EXPECT_EQ(FormatReply(ok), "0 <612862290a> /DeviceCMYK <5368617065206d61736b> cvn -4 50.0 true [ 1 null ]\n");
    EXPECT_EQ(FormatReply(GsReply::Error("configurationerror")), "/configurationerror\n");
    EXPECT_EQ(NewLoadToken().size(), 32u);
    EXPECT_NE(NewLoadToken(), NewLoadToken());
}

// The router's callbacks hold this object's address, so a log must stay where it was made. The
// router is declared last because its callbacks use the two members above it.
struct RouterLog {
    std::string text;
    std::vector<std::string> requests;
    GsOutputRouter router{[this](std::string_view t) { text += t; },
                          [this](std::string_view line) { requests.emplace_back(line); }};
};

TEST(GsOutputRouter, SplitsTextFromRequestsWhereverTheWritesBreak) {
    const std::string stream = "page 1\n\033QBX tok qbxdevice\nmore \033text\033QBX tok pagedone i1\nend";
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        RouterLog log;
        log.router.Write(stream.substr(0, cut));
        log.router.Write(stream.substr(cut));
        log.router.Flush();
        // A request may start in mid-line and takes its line feed with it, which is why "text" and
        // "end" join up. An escape without the marker after it stays in the text.
        EXPECT_EQ(log.text, "page 1\nmore \033textend") << cut;
        EXPECT_EQ(log.requests, (std::vector<std::string>{"tok qbxdevice", "tok pagedone i1"})) << cut;
    }
}

TEST(GsOutputRouter, CapturesTheErrorReportOfAFailedCall) {
    RouterLog log;
    log.router.Write("before\nUnrecoverable err");
    log.router.Write("or: undefined in foo\nOperand stack:\n  1\n");
    // The report starts at the beginning of a line, even when its first words arrive in two
    // writes, and is held back from the text until it is taken or released.
    EXPECT_EQ(log.router.TakeErrorReport(), "Unrecoverable error: undefined in foo\nOperand stack:\n  1\n");
    EXPECT_EQ(log.text, "before\n");
    // Printed by a job that did not fail: ordinary text.
    log.router.Write("Unrecoverable error: just words\n");
    log.router.ReleaseErrorReport();
    log.router.Write("x Unrecoverable error: mid-line\n");
    log.router.Flush();
    EXPECT_EQ(log.text, "before\nUnrecoverable error: just words\nx Unrecoverable error: mid-line\n");
}

TEST(GsCommentScanner, FindsDeviceCommentsAcrossChunks) {
    const std::string data =
        "%!PS\n%%PlateColor: Cyan\r\n  %%PlateColor: indented\n%%PlateColorX\n%ALDImageFileName: a b.tif  \n"
        "%%Plate: no\n(%%PlateColor: in a string)\n%%PlateColor: last";
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        GsCommentScanner scanner;
        std::vector<std::string> texts;
        // The data ends without a line end, so a third part supplies the one that closes the last
        // comment.
        for (const std::string& part : {data.substr(0, cut), data.substr(cut), std::string("\n")}) {
            for (const auto& comment : scanner.Scan(part)) texts.push_back(comment.text);
        }
        EXPECT_EQ(texts,
                  (std::vector<std::string>{"PlateColor: Cyan", "ALDImageFileName: a b.tif", "PlateColor: last"}))
            << cut;
    }
    GsCommentScanner scanner;
    auto found = scanner.Scan("x\n%%PlateColor: K\nmore");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].end, 18u);  // just past the comment's line end
}

}  // namespace
}  // namespace gsbridge
