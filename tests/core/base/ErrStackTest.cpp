/*
 * An ErrStack collects up to twelve coded messages, oldest first, and hands the same text to
 * streams, strings, fixed buffers or a message box. Push and PushF fill it, Print, Format and Show
 * leave the entries in place, and Report prints and then clears. InstanceErrStack adds a
 * destructor that shows whatever is still held. MessageBoxCapture stands in for the screen, so it
 * is created before the stacks whose boxes it counts.
 */
#include "core/base/ErrStack.h"
#include "core/base/InstanceErrStack.h"
#include "platform/win32/win32_messagebox.h"
#include "tests/core/base/MessageBoxCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tess_test::MessageBoxCapture;

TEST(ErrStack, TwelvePushesFitAndTheThirteenthIsRefused) {
    ErrStack stack;
    for (int i = 0; i < ErrStack::kCapacity; ++i) EXPECT_EQ(0, stack.PushF(i, "message %d", i));
    EXPECT_EQ(-1, stack.Push(99, "dropped"));
    // The formatting variant has the same limit, and a refused push leaves the twelve existing
    // entries untouched.
    EXPECT_EQ(-1, stack.PushF(99, "%s", "dropped"));
    ASSERT_EQ(12, stack.GetCount());
    EXPECT_STREQ("message 0", stack.GetEntry(0).GetText());
    EXPECT_STREQ("message 11", stack.GetEntry(11).GetText());
    EXPECT_EQ(11, stack.GetEntry(11).GetCode());
}

TEST(ErrStack, FullStackDoesNotFormat) {
    ErrStack stack;
    for (int i = 0; i < ErrStack::kCapacity; ++i) stack.Push(-1, "x");
    // %n would write through the argument if the format were ever run.
    int written = 1234;
    EXPECT_EQ(-1, stack.PushF(0, "abc%n", &written));
    EXPECT_EQ(1234, written);
}

TEST(ErrStack, LongTextsAreCutTo255Characters) {
    const std::string ascii(300, 'a');
    // 2-byte characters: 255 bytes would end inside one, so 254 are kept.
    std::string accented;
    // This makes 300 bytes. 127 whole characters take 254 bytes, and byte 255 would be the first
    // half of the next one.
    for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";

    struct Case {
        const char* name;
        std::string text;
        std::size_t kept;
    };
    const Case cases[] = {{"ascii", ascii, 255}, {"two-byte", accented, 254}};
    for (const Case& c : cases) {
        ErrStack pushed;
        pushed.Push(-1, c.text.c_str());
        EXPECT_EQ(c.text.substr(0, c.kept), pushed.GetEntry(0).GetText()) << c.name;
        // The formatted path is checked separately, since its text is cut after formatting and
        // must obey the same limit.
        ErrStack formatted;
        formatted.PushF(-1, "%s", c.text.c_str());
        EXPECT_EQ(c.text.substr(0, c.kept), formatted.GetEntry(0).GetText()) << c.name;
    }
}

TEST(ErrStack, PrintShowsOnlyRealCodes) {
    struct Case {
        int code;
        const char* line;
    };
    // The codes 0 and -1 mean there is no number worth showing, so the line holds the text alone.
    const Case cases[] = {
        {5, "5 text\n"},
        {-1, "text\n"},
        {0, "text\n"},
        {1168, "1168 text\n"},
    };
    for (const Case& c : cases) {
        ErrStack stack;
        stack.Push(c.code, "text");
        std::ostringstream printed, textOnly;
        stack.Print(printed);
        stack.PrintText(textOnly);
        EXPECT_EQ(c.line, printed.str()) << c.code;
        EXPECT_EQ("text\n", textOnly.str()) << c.code;
        // The expected line loses its "\n" and gains the separator, as "5 text\n" becomes "5
        // text|". The separator thus follows the last entry too.
        EXPECT_EQ(std::string(c.line, std::strlen(c.line) - 1) + "|", stack.Format("|")) << c.code;
    }
}

TEST(ErrStack, PrintAndShowListOldestFirst) {
    MessageBoxCapture capture;
    ErrStack stack;
    stack.Push(5, "[Inner::Open] Error(5,Access is denied)");
    stack.Push(-1, "[Middle::Load] failed");
    stack.Push(0, "[Outer::Run] gave up");
    const char* expected = "5 [Inner::Open] Error(5,Access is denied)\n[Middle::Load] failed\n[Outer::Run] gave up\n";

    std::ostringstream printed;
    stack.Print(printed);
    EXPECT_EQ(expected, printed.str());

    stack.Show(nullptr, "Caption", MB_ICONERROR);
    ASSERT_EQ(1u, capture.boxes.size());
    EXPECT_EQ(expected, capture.boxes[0].text);
    EXPECT_EQ("Caption", capture.boxes[0].caption);
    EXPECT_EQ(MB_ICONERROR, capture.boxes[0].type);
    EXPECT_EQ(3, stack.GetCount()) << "Show keeps the entries";
}

TEST(ErrStack, FormatIntoABufferNeverOverruns) {
    ErrStack stack;
    stack.Push(1168, "first");
    stack.Push(-1,
               "s\xC3\xA9"
               "cond");

    struct Case {
        std::size_t size;
        const char* expected;
    };
    // The size includes the closing zero. Size 12 leaves room for the 11 characters of "1168
    // first;". Size 15 leaves 14: "1168 first; s" takes 13, and the next character needs two
    // bytes, so it is left out whole.
    const Case cases[] = {
        {64,
         "1168 first; s\xC3\xA9"
         "cond; "},
        {12, "1168 first;"},
        {15, "1168 first; s"},  // the 2-byte character would not fit whole
        {1, ""},
    };
    for (const Case& c : cases) {
        // The 8 extra bytes hold '#', so a write past the stated size shows up as a changed byte
        // instead of damaging other memory.
        std::vector<char> buffer(c.size + 8, '#');
        stack.Format(buffer.data(), c.size, "; ");
        EXPECT_STREQ(c.expected, buffer.data()) << c.size;
        EXPECT_EQ('#', buffer[c.size]) << "wrote past the buffer, size " << c.size;
    }
}

TEST(ErrStack, ReportPrintsToTheGivenOrDefaultStreamAndAlwaysClears) {
    struct Case {
        const char* name;
        bool withDefault;
        bool withArgument;
        const char* argumentText;
        const char* defaultText;
    };
    // A stream passed to Report wins over the one set with SetStream, which then receives nothing.
    const Case cases[] = {
        {"given stream", true, true, "2 missing\n", ""},
        {"default stream", true, false, "", "2 missing\n"},
        {"no stream at all", false, false, "", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream argument, fallback;
        ErrStack stack;
        stack.SetStream(c.withDefault ? &fallback : nullptr);
        stack.Push(2, "missing");
        stack.Report(c.withArgument ? &argument : nullptr);
        EXPECT_EQ(c.argumentText, argument.str()) << c.name;
        EXPECT_EQ(c.defaultText, fallback.str()) << c.name;
        EXPECT_TRUE(stack.IsEmpty()) << c.name;
        // The stack counts as reported even if there was no stream to print to. Setting a stream,
        // null included, resets that mark.
        EXPECT_TRUE(stack.IsReported()) << c.name;
        stack.SetStream(nullptr);
        EXPECT_FALSE(stack.IsReported()) << c.name;
    }
}

TEST(ErrStack, ClearKeepsNothingAsEntries) {
    ErrStack stack;
    stack.Push(-1, "old");
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
    // With an empty separator any leftover text would show, so this proves that the old entry is
    // gone.
    EXPECT_EQ("", stack.Format(""));
    stack.Push(-1, "new");
    EXPECT_EQ("new\n", stack.Format("\n"));
}

TEST(InstanceErrStack, ShowsWhatItStillHoldsWhenDestroyed) {
    MessageBoxCapture capture;
    { InstanceErrStack empty("Version Info Tracing"); }
    EXPECT_TRUE(capture.boxes.empty()) << "an empty stack shows nothing";
    {
        // The inner block ends the object's life while the capture is still in place; the
        // destructor is what shows the box.
        InstanceErrStack holding("Version Info Tracing");
        holding.Push(-1, "[VersionInfo::Open] no version block");
    }
    ASSERT_EQ(1u, capture.boxes.size());
    EXPECT_EQ("[VersionInfo::Open] no version block\n", capture.boxes[0].text);
    EXPECT_EQ("Version Info Tracing", capture.boxes[0].caption);
    EXPECT_EQ(MB_OK, capture.boxes[0].type);
}

TEST(ErrStack, ShowOnAnEmptyStackShowsAnEmptyBox) {
    MessageBoxCapture capture;
    ErrStack stack;
    // Show itself does not look whether there are entries. Leaving out the empty box is done by
    // InstanceErrStack.
    stack.Show(nullptr, "Empty", MB_ICONWARNING);
    ASSERT_EQ(1u, capture.boxes.size());
    EXPECT_EQ("", capture.boxes[0].text);
}

}  // namespace
