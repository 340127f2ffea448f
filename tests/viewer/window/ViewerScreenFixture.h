#pragma once

// A main window on a real X server (a private Xvfb when there is no display) with the viewer's
// tool bar, and a viewer frame in it that shows tiger.eps from the corpus, ripped by the real
// libkelv3nt.so (the test binary defines KELV3NT_PATH and KELV3NT_FOLDER).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/base/ErrStack.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/WindowStyles.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/support/Corpus.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/RipToQPM.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"
#include "tests/viewer/window/TestFrameHost.h"
#include "viewer/engine/QPMZoomerSource.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CZSToolBar.h"
#include "viewer/window/CZoomerFrame.h"

namespace viewer_test {

class ViewerScreenFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tess_test::EnsureXApp()) GTEST_SKIP() << "no X server";
        input = tess_test::CorpusFile("tiger.eps");
        if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
        static const bool registered = (tess_mfc::RegisterResources(&TessalineResources()), true);
        (void)registered;
        registry = std::make_unique<tess_test::ScopedRegistry>(temp.file("registry.sqlite"));
        ASSERT_TRUE(main.LoadFrame(IDR_MAINFRAME));
        app.m_pMainWnd = &main;
        main.MoveWindow(0, 0, 1000, 740);
        main.ShowWindow(SW_SHOW);
        ASSERT_TRUE(toolBar.CreateEx(&main));
        ASSERT_TRUE(toolBar.LoadToolBar(IDR_ZOOMER_TOOLBAR));
        manager.AddStatus(&source);
        manager.AddStatus(&toolBar);
        CZoomerFrame::SetHost(&host);
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        frame.reset();
        CZoomerFrame::SetHost(nullptr);
        if (main.GetSafeHwnd()) main.DestroyWindow();
    }

    // Rips the input at 150 dpi into path and opens it in a maximised frame with rulers in
    // inches, returning once its first tile is shown.
    void OpenRipped() {
        std::string log;
        ASSERT_TRUE(RipToQPM(KELV3NT_PATH, KELV3NT_FOLDER, input, 150, path, temp.path(), log)) << log;
        frame = std::make_unique<CZoomerFrame>(&source, &manager, &toolBar);
        ASSERT_TRUE(frame->LoadFrame(IDR_ZOOMER, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, &main));
        frame->SetUnits(PUnit_Inches);
        frame->ActivateFrame();
        frame->MDIMaximize();
        ErrStack errors;
        ASSERT_TRUE(frame->OpenFile(&errors, path.c_str())) << errors.Format("\n");
        CZoomer& pane = frame->GetPane();
        ASSERT_TRUE(
            tess_test::RunEventsUntil([&] { return pane.GetShownTile() && !pane.HasPendingRequest(); }, 120000));
    }

    std::string input;
    tess_test::TempDir temp;
    std::string path = temp.file("tiger.qpm");
    std::unique_ptr<tess_test::ScopedRegistry> registry;
    CWinApp app{"ViewerScreenTest"};
    CMDIFrameWnd main;
    ZoomerStatusMgr manager;
    QPMZoomerSource source;
    CZSToolBar toolBar{&manager};
    TestFrameHost host;
    std::unique_ptr<CZoomerFrame> frame;
};

}  // namespace viewer_test
