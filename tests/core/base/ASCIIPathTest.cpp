/*
 * Text is handed to a checking or copying class, and the tests look at three results: the returned
 * flag, the copy behind Get, and the message. Text that is not valid UTF-8, or wide text that
 * cannot be converted to it, leaves Get null. Null input also leaves Get null but counts as
 * success, so callers need the returned flag to tell the two apart. MessageBoxCapture records the
 * boxes that would otherwise be shown.
 */
#include "core/base/ASCIIPath.h"
#include "core/base/ASCIIPathCheck.h"
#include "core/base/ASCIIString.h"

#include "tests/core/base/MessageBoxCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using tess_test::MessageBoxCapture;

TEST(ASCIIPathCheck, AcceptsUtf8AndRefusesTheRest) {
    struct Case {
        const char* name;
        const char* path;
        bool show;
        bool accepted;
        const char* message;
    };
    // In UTF-8 the byte E9 opens a three-byte character, but a '.' follows it, so the path is
    // refused and the message shows '?' in its place.
    const Case cases[] = {
        {"plain", "/out/job.qpm", true, true, ""},
        {"UTF-8", "/out/caf\xC3\xA9/\xE2\x82\xAC.qpm", true, true, ""},
        {"Latin-1, shown", "/out/caf\xE9.qpm", true, false,
         "The output file path:\n/out/caf?.qpm\ncontains characters that can not be converted to ASCII. "
         "File can't be processed and will be rejected!"},
        {"Latin-1, silent", "/out/caf\xE9.qpm", false, false,
         "The output file path:\n/out/caf?.qpm\ncontains characters that can not be converted to ASCII. "
         "File can't be processed and will be rejected!"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the box count at 0 or 1.
        MessageBoxCapture capture;
        ASCIIPathCheck check("output file", c.path, c.show, 0);
        EXPECT_EQ(c.accepted, check.Get() != nullptr) << c.name;
        if (c.accepted) {
            EXPECT_STREQ(c.path, check.Get()) << c.name;
        }
        // The message is filled in even when no box is shown, so a silent caller can still report
        // it.
        EXPECT_EQ(c.message, check.GetMessage()) << c.name;
        const bool boxShown = c.show && !c.accepted;
        ASSERT_EQ(boxShown ? 1u : 0u, capture.boxes.size()) << c.name;
        if (boxShown) {
            EXPECT_EQ(c.message, capture.boxes[0].text) << c.name;
            EXPECT_EQ(MB_ICONWARNING, capture.boxes[0].type & MB_ICONMASK) << c.name;
        }
    }
}

TEST(ASCIIPath, SetReplacesTheCopy) {
    ASCIIPath path("PDF file", std::string("/in/doc.pdf"), false);
    ASSERT_NE(nullptr, path.Get());
    // The byte FF occurs nowhere in valid UTF-8.
    EXPECT_FALSE(path.Set("PDF file", "/in/\xFF.pdf", false));
    EXPECT_EQ(nullptr, path.Get()) << "a refused path leaves no copy";
    EXPECT_TRUE(path.Set("PDF file", static_cast<const char*>(nullptr), false));
    EXPECT_EQ(nullptr, path.Get());
    // Accepting a new value also clears the message left by the refusal above.
    EXPECT_EQ("", path.GetMessage());
    EXPECT_STREQ("/in/doc.pdf", ASCIIPath("/in/doc.pdf").Get());
}

TEST(ASCIIString, NarrowAndWideCopies) {
    ASCIIString text("narrow");
    EXPECT_STREQ("narrow", text.Get());
    text = nullptr;
    EXPECT_EQ(nullptr, text.Get());

    EXPECT_TRUE(text.Assign(L"caf\u00E9", false));
    EXPECT_STREQ("caf\xC3\xA9", text.Get()) << "narrow text is UTF-8 whatever the locale";
    EXPECT_TRUE(text.Assign(nullptr, true));
    EXPECT_EQ(nullptr, text.Get());

    // DC00 is half of a surrogate pair and has no UTF-8 form alone. The 'x' before it could be
    // converted, yet no partial copy may remain.
    const wchar_t bad[] = {L'x', static_cast<wchar_t>(0xDC00), 0};
    text = "old";
    EXPECT_FALSE(text.Assign(bad, false));
    EXPECT_EQ(nullptr, text.Get());
    // Put back so that the null Get after the exception proves the old text was dropped on that
    // path too.
    text = "old";
    try {
        text.Assign(bad, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("wcstombs failed in ASCIIString::ASCIIString()", error.what());
    }
    EXPECT_EQ(nullptr, text.Get());
}

}  // namespace
