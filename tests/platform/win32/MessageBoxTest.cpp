/*
 * Checks which button a message box answers with when no sink is installed, and how an installed
 * sink takes over. The default path writes caption and text to stderr and picks its answer from
 * the type flags alone. The second test swaps in a recording lambda, then puts the previous sink
 * back and expects the default path again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/ScopedRestore.h"

namespace {

TEST(MessageBoxA, DefaultAnswerIsTheDefaultButton) {
    // The default-button flag picks by position: the buttons of MB_YESNOCANCEL are Yes, No,
    // Cancel, so MB_DEFBUTTON2 gives IDNO and MB_DEFBUTTON3 gives IDCANCEL. Icon flags must not
    // change the answer.
    struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Win32MessageBoxDefaultAnswer(c.type), c.answer) << c.type;
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", c.type), c.answer) << c.type;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Text\n");
    }
}

TEST(MessageBoxA, SinkCapturesAndAnswers) {
    struct Shown {
        std::string text, caption;
        unsigned type;
    };
    std::vector<Shown> shown;
    MessageBoxSink previous = Win32SetMessageBoxSink([&](HWND, const char* text, const char* caption, unsigned type) {
        shown.push_back({text, caption, type});
        return IDNO;
    });
    // The lambda refers to the local vector, so it must not stay installed after the test, even
    // when ASSERT_EQ returns early.
    tess_test::ScopedRestore restore(previous, Win32SetMessageBoxSink);
    EXPECT_FALSE(previous);  // the headless default
    EXPECT_EQ(MessageBoxA(nullptr, "Delete?", "Tessaline", MB_YESNO | MB_ICONQUESTION), IDNO);
    // The sink's IDNO comes back although MB_OK has no such button.
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDNO);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Delete?");
    EXPECT_EQ(shown[0].caption, "Tessaline");
    EXPECT_EQ(shown[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(shown[1].text, "");
    EXPECT_EQ(shown[1].caption, "Error");

    MessageBoxSink mine = Win32SetMessageBoxSink(previous);
    EXPECT_TRUE(mine);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "back", "Default", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Default: back\n");
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
