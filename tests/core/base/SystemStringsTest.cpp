/*
 * Covers the string wrappers around system calls, the system error texts and the formatted message
 * box. Boxes are not shown here: a recorder installs itself as the message box sink, keeps what
 * each call would have displayed and answers IDOK. The box tests therefore create the recorder
 * first, trigger the calls and then read the recorded boxes in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/MessageBoxF.h"
#include "core/base/SystemError.h"
#include "core/base/SystemStrings.h"
#include "platform/win32/win32.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Collects the boxes shown while it lives.
class BoxRecorder {
  public:
    // The sink captures this, so the recorder has to stay at its address while it is installed.
    BoxRecorder()
        : m_previous(Win32SetMessageBoxSink([this](HWND, const char* text, const char* caption, unsigned type) {
              boxes.push_back({text, caption, type});
              return IDOK;
          })) {}
    // Puts the earlier sink back before the boxes go away; otherwise a later message box would
    // write into a dead recorder.
    ~BoxRecorder() { Win32SetMessageBoxSink(m_previous); }

    struct Box {
        std::string text, caption;
        unsigned type;
    };
    std::vector<Box> boxes;

  private:
    MessageBoxSink m_previous;
};

TEST(SystemStrings, EnvironmentValuesOfAnyLength) {
    // 260 and 261 lie on both sides of MAX_PATH, where a fixed buffer would start to cut the
    // value.
    for (const std::size_t length : {0u, 5u, 260u, 261u, 4000u}) {
        const std::string value(length, 'v');
        tess_test::ScopedEnv env("TESS_SYSTEM_STRINGS_TEST", value);
        std::string read = "old";
        EXPECT_EQ(GetEnvironmentString("TESS_SYSTEM_STRINGS_TEST", read), length);
        EXPECT_EQ(read, value);
    }
    tess_test::ScopedEnv unset("TESS_SYSTEM_STRINGS_TEST", std::nullopt);
    std::string read = "old";
    // An unset variable gives the same result as an empty one, and the old text is cleared.
    EXPECT_EQ(GetEnvironmentString("TESS_SYSTEM_STRINGS_TEST", read), 0u);
    EXPECT_EQ(read, "");
}

TEST(SystemStrings, ModuleAndLongPaths) {
    std::string program;
    EXPECT_GT(GetModuleFileNameString(nullptr, program), 0u);
    EXPECT_EQ(program.front(), '/');
    EXPECT_NE(program.find("core_base_tests"), std::string::npos);
    EXPECT_EQ(GetLongPathString(program), program);
    EXPECT_EQ(GetLongPathString("/no/such/path"), "/no/such/path");
}

TEST(SystemError, TextsAndBoxes) {
    std::string text = "old";
    EXPECT_TRUE(GetSystemErrorMessage(text, ERROR_ACCESS_DENIED));
    EXPECT_EQ(text.rfind("Access is denied", 0), 0u) << text;
    // An unknown code still succeeds but leaves an empty text, which is why the box below falls
    // back to its own sentence.
    EXPECT_TRUE(GetSystemErrorMessage(text, 0xDEAD));
    EXPECT_EQ(text, "");

    BoxRecorder recorder;
    ShowSystemError(0xDEAD);
    ShowSystemError(ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text, "Couldn't load error message");
    EXPECT_EQ(recorder.boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_NE(recorder.boxes[1].text.find("cannot find the file"), std::string::npos) << recorder.boxes[1].text;
}

TEST(MessageBoxF, FormatsAndCutsTheText) {
    BoxRecorder recorder;
    EXPECT_EQ(MessageBoxF(nullptr, MB_OK | MB_ICONERROR, "Caption", "%d files in %s", 3, "/tmp"), IDOK);
    const std::string longText(6000, 'x');
    MessageBoxF(nullptr, MB_OK, nullptr, "%s", longText.c_str());
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text, "3 files in /tmp");
    EXPECT_EQ(recorder.boxes[0].caption, "Caption");
    EXPECT_EQ(recorder.boxes[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(recorder.boxes[1].text, std::string(5003, 'x'));
}

}  // namespace
