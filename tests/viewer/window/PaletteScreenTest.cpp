// The info palettes on a real X server beside a viewer frame that shows a file ripped by the
// real libkelv3nt.so: opened as the main window opens them, filled by the viewer's broadcast,
// one dragged to the main area's edge. The screen with the palettes over the viewer is kept as
// the test artefact palettes-on-viewer.png under the build tree's test-artefacts folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <vector>

#include "tests/viewer/window/ViewerScreenFixture.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/window/CInfoPaletteWnd.h"
#include "viewer/window/IPClientChanInfo.h"
#include "viewer/window/IPClientCursInfo.h"
#include "viewer/window/IPClientImageInfo.h"

namespace {

class PaletteScreen : public viewer_test::ViewerScreenFixture {
  protected:
    void TearDown() override {
        for (CInfoPaletteWnd* p : palettes)
            if (p->GetSafeHwnd()) p->DestroyWindow();
        CInfoPaletteWnd::SetMainClient(nullptr);
        ViewerScreenFixture::TearDown();
    }

    // What the main window's palette commands do.
    template <class Content>
    Content* OpenPalette(char kind, char* state) {
        auto* palette = new CInfoPaletteWnd(&main, kind, state);
        EXPECT_TRUE(palette->Create());
        auto* content = new Content(&manager);
        EXPECT_TRUE(palette->SetClient(content));
        manager.AddStatus(content->GetZoomerStatus());
        palettes.push_back(palette);
        return content;
    }

    std::vector<CInfoPaletteWnd*> palettes;
    char stateC[CInfoPaletteWnd::kStateTextSize] = "";
    char stateR[CInfoPaletteWnd::kStateTextSize] = "";
    char stateI[CInfoPaletteWnd::kStateTextSize] = "";
};

// Pixels of the palette's client area on the screen that are not its background.
int DrawnPixels(const QImage& screen, CWnd* palette) {
    CRect r;
    palette->GetClientRect(r);
    palette->ClientToScreen(r);
    const QRgb face = screen.pixel(r.left + 1, r.top + 1);
    int drawn = 0;
    for (int y = r.top; y < r.bottom && y < screen.height(); ++y)
        for (int x = r.left; x < r.right && x < screen.width(); ++x)
            if (screen.pixel(x, y) != face) ++drawn;
    return drawn;
}

TEST_F(PaletteScreen, ThePalettesShowTheViewersInksCursorAndImageAndSnapToTheMainArea) {
    ASSERT_NO_FATAL_FAILURE(OpenRipped());
    CInfoPaletteWnd::SetMainClient(CWnd::FromHandle(main.m_hWndMDIClient));
    CZoomer& pane = frame->GetPane();

    CRect area;
    main.GetClientRect(area);
    main.ClientToScreen(area);
    CInfoPaletteWnd::SetMainArea(area);
    auto* info = OpenPalette<IPClientImageInfo>('I', stateI);
    auto* chan = OpenPalette<IPClientChanInfo>('C', stateC);
    auto* curs = OpenPalette<IPClientCursInfo>('R', stateR);
    palettes[0]->MoveWindow(area.right - 260, area.top + 60, 100, 30);
    palettes[1]->MoveWindow(area.right - 260, area.top + 200, 100, 30);
    pane.BroadcastState();
    CRect client;
    pane.GetClientRect(client);
    const CPoint middle = client.CenterPoint();
    ASSERT_TRUE(pane.IsOnImage(middle));
    pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(middle.x, middle.y));

    // The file's inks with values, the cursor position, the file's name and type.
    const ZImageInfo* image = pane.GetImage();
    const auto rows = chan->Rows();
    ASSERT_EQ(rows.size(), image->m_vChannels.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, image->m_vChannels[i].m_sName + " :");
        EXPECT_EQ(rows[i].value.find("n/a"), std::string::npos) << rows[i].label;
    }
    const auto lines = curs->Rows(nullptr);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].value.find("n/a"), std::string::npos);
    CTreeImageInfo& tree = info->GetTree();
    ASSERT_NE(tree.GetRootItem(), nullptr);
    const std::string root = CTreeImageInfo::ItemText(tree.GetItemData(tree.GetRootItem()));
    const std::string& opened = image->m_vDescriptions.at(0).m_sPath;
    EXPECT_EQ(root, opened.substr(opened.find_last_of('/') + 1));
    EXPECT_EQ(root.find('/'), std::string::npos);

    // Dragged by its caption to within 6 pixels of the main area's left edge.
    CInfoPaletteWnd* dragged = palettes[2];
    dragged->MoveWindow(400, 300, 100, 130);
    CRect w;
    dragged->GetWindowRect(w);
    const CPoint grip(w.left + 20, w.top + 5);
    dragged->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(grip.x, grip.y));
    CPoint to(area.left + 6 + 20, 400 + 5);
    dragged->ScreenToClient(&to);
    dragged->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    dragged->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    dragged->GetWindowRect(w);
    EXPECT_EQ(w.left, area.left + 1);
    EXPECT_EQ(dragged->GetAttachment(CInfoPaletteWnd::kLeft), CWnd::FromHandle(main.m_hWndMDIClient));

    // Drawn: each palette's client area holds its text.
    for (CInfoPaletteWnd* p : palettes) {
        p->UpdateWindow();
        p->GetClient()->UpdateWindow();
    }
    tess_test::RunEventsUntil([] { return false; }, 500);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    screen.save(QString::fromStdString(tess_test::ArtefactPath("palettes-on-viewer")));
    for (CInfoPaletteWnd* p : palettes) EXPECT_GT(DrawnPixels(screen, p), 20) << p->GetKind();
    // The image-info lines are written over their empty labels: each row shows its text.
    for (HTREEITEM item = tree.GetFirstVisibleItem(); item; item = tree.GetNextVisibleItem(item)) {
        CRect label;
        ASSERT_TRUE(tree.GetItemRect(item, label, TRUE));
        tree.ClientToScreen(label);
        int dark = 0;
        for (int y = label.top; y < label.bottom && y < screen.height(); ++y)
            for (int x = label.left; x < label.right && x < screen.width(); ++x)
                dark += qGray(screen.pixel(x, y)) < 128;
        EXPECT_GT(dark, 5) << CTreeImageInfo::ItemText(tree.GetItemData(item));
    }
}

}  // namespace
