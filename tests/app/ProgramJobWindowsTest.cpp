// The program's windows behind the calls of job processing: the ripped file reaches the main
// window, and the units' localized names reach the jobs.
#include <gtest/gtest.h>

#include "app/jobwindows/ProgramJobWindows.h"
#include "core/ui/PUnit.h"
#include "jobs/JobWindows.h"
#include "tests/printing/PrintStageFixture.h"

// After the printer headers: the window layer's toolkit defines "slots".
#include "platform/mfc/CString.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/win32_messages.h"

namespace {

using print_test::PrintStageTest;

class ProgramJobWindows : public PrintStageTest {
  protected:
    void SetUp() override {
        PrintStageTest::SetUp();
        InstallProgramJobWindows();
    }
    void TearDown() override { JobWindows::Install({}); }
};

TEST_F(ProgramJobWindows, TheUnitsLocalizedNamesReachTheJobs) {
    // The pixel unit has no English name: only the program's string table names it.
    const std::string pixels = PUnitLongName(PUnit_Pixels);
    ASSERT_NE(pixels, "???");
    EXPECT_EQ(JobUnitFromName(pixels.c_str()), PUnit_Pixels);
    EXPECT_EQ(JobUnitFromName("CENTIMETERS"), PUnit_Centimeters);
    JobWindows::Install({});
    EXPECT_EQ(JobUnitFromName(pixels.c_str()), PUnit_None);
    EXPECT_EQ(JobUnitFromName("CENTIMETERS"), PUnit_Centimeters);
}

TEST_F(ProgramJobWindows, RipViewHandsTheRippedFileToTheMainWindow) {
    std::vector<std::string> viewed;
    WIN32_WINDOW_HOOKS hooks{};
    hooks.context = &viewed;
    hooks.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_APP) {
            auto* path = reinterpret_cast<CString*>(wParam);
            static_cast<std::vector<std::string>*>(Win32GetWindowContext(hwnd))->push_back(path->str());
            delete path;
        }
        return 0;
    };
    CWinApp app("print test");
    CWnd main;
    main.m_hWnd = Win32CreateWindowHandle(&hooks);
    app.m_pMainWnd = &main;
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-h.prn"));
    job->GetJobOptions().SetBool("printing_ripview", true);
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_TRUE(monitor.PumpUntil(
        [&] {
            for (MSG msg; PeekMessageA(&msg, main.m_hWnd, 0, 0, PM_REMOVE);) DispatchMessageA(&msg);
            return !viewed.empty();
        },
        5000));
    app.m_pMainWnd = nullptr;
    DestroyWindow(main.m_hWnd);
    main.m_hWnd = nullptr;
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], job->GetOutputFiles()->GetPath());
    for (const std::string& call : job->model->calls) EXPECT_NE(call, "SetPrinter");
}

}  // namespace
