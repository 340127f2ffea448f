#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/ToolWindow.h"
#include "platform/mfc/WindowStyles.h"
#include "tests/support/QtTestApp.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CInfoPaletteWnd.h"

namespace viewer_test {

// A main window of its own that records the system commands it receives.
class PaletteMainWnd : public CWnd {
  public:
    std::vector<UINT> m_commands;

  protected:
    void OnSysCommand(UINT command, LPARAM) { m_commands.push_back(command & 0xFFF0); }
    DECLARE_MESSAGE_MAP()
};

// Palettes on a main window at (0, 0) to (800, 600), whose whole area is the main area.
class PaletteFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        ASSERT_TRUE(CreateChildWindow(m_main, "", WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
        CInfoPaletteWnd::SetMainClient(&m_main);
        CRect area;
        m_main.GetClientRect(area);
        m_main.ClientToScreen(area);
        CInfoPaletteWnd::SetMainArea(area);
    }
    void TearDown() override {
        for (CInfoPaletteWnd* p : m_palettes)
            if (p->GetSafeHwnd()) p->DestroyWindow();  // deletes itself
        CInfoPaletteWnd::SetMainClient(nullptr);
        m_main.DestroyWindow();
    }

    // An open palette with content, its node on the manager.
    template <class Content>
    CInfoPaletteWnd* Open(char kind, char* state) {
        auto* palette = new CInfoPaletteWnd(&m_main, kind, state);
        EXPECT_TRUE(palette->Create());
        auto* content = new Content(&m_manager);
        EXPECT_TRUE(palette->SetClient(content));
        m_manager.AddStatus(content->GetZoomerStatus());
        m_palettes.push_back(palette);
        return palette;
    }

    static CRect WindowRect(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(r);
        return r;
    }
    static CRect ClientRect(CWnd* wnd) {
        CRect r;
        wnd->GetClientRect(r);
        return r;
    }

    PaletteMainWnd m_main;
    ZoomerStatusMgr m_manager;
    std::vector<CInfoPaletteWnd*> m_palettes;
};

}  // namespace viewer_test
