// The info palettes on a real X server beside a viewer frame that shows a file ripped by the
// real libkelv3nt.so: opened as the main window opens them, filled by the viewer's broadcast,
// one dragged to the main area's edge. The screen with the palettes over the viewer is kept as
// the test artefact palettes-on-viewer.png under the build tree's test-artefacts folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <fstream>
#include <memory>

#include "core/base/ErrStack.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/WindowStyles.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/support/Corpus.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"
#include "tests/viewer/RipToQPM.h"
#include "tests/viewer/TestFrameHost.h"
#include "viewer/CInfoPaletteWnd.h"
#include "viewer/CZSToolBar.h"
#include "viewer/CZoomerFrame.h"
#include "viewer/IPClientChanInfo.h"
#include "viewer/IPClientCursInfo.h"
#include "viewer/IPClientImageInfo.h"
#include "viewer/QPMZoomerSource.h"
#include "viewer/ZImageInfo.h"
#include "viewer/ZSubImage.h"
#include "viewer/ZoomerStatusMgr.h"

namespace {

// Rips a corpus page, shows it in a viewer frame and checks that three info palettes fill, snap
// and draw. The fixture builds the shared windows and one status manager, to which the raster
// source, the tool bar and each palette's content are added. What the pane broadcasts, and the
// mouse moves sent to it, are expected to turn up in the palettes' rows and tree. So the file has
// to be open, and the palettes registered, before the broadcast. The main area and its client
// window are kept in statics of the palette class, and have to be set before the drag that snaps
// to them.
class PaletteScreen : public testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is then not run, but TearDown still is,
        // so it has to cope with windows that were never created.
        if (!tess_test::EnsureXApp()) GTEST_SKIP() << "no X server";
        input = tess_test::CorpusFile("tiger.eps");
        if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
        // The function-local static makes the registration run once per process, however many
        // tests use the fixture; the comma expression only supplies a value to initialise it with.
        static const bool registered = (tess_mfc::RegisterResources(&TessalineResources()), true);
        (void)registered;
        registry = std::make_unique<tess_test::ScopedEnv>("TESSALINE_REGISTRY_DB", temp.file("registry.sqlite"));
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
        // Children go before the main window that they were created on. The handle checks let this
        // run after a skipped or half-finished SetUp.
        for (CInfoPaletteWnd* p : palettes)
            if (p->GetSafeHwnd()) p->DestroyWindow();
        CInfoPaletteWnd::SetMainClient(nullptr);
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        frame.reset();
        // The host is a member of this fixture, so the static pointer to it must be cleared before
        // the fixture dies.
        CZoomerFrame::SetHost(nullptr);
        if (main.GetSafeHwnd()) main.DestroyWindow();
    }

    // What the main window's palette commands do.
    template <class Content>
    Content* OpenPalette(char kind, char* state) {
        // The steps use EXPECT because gtest's fatal assertions need a function returning void.
        // The order of calls fixes the index in the palettes list that the test uses later: 0 is
        // 'I', 1 is 'C' and 2 is 'R'.
        auto* palette = new CInfoPaletteWnd(&main, kind, state);
        EXPECT_TRUE(palette->Create());
        auto* content = new Content(&manager);
        EXPECT_TRUE(palette->SetClient(content));
        manager.AddStatus(content->GetZoomerStatus());
        palettes.push_back(palette);
        return content;
    }

    std::string input;
    tess_test::TempDir temp;
    std::unique_ptr<tess_test::ScopedEnv> registry;
    CWinApp app{"PaletteScreenTest"};
    CMDIFrameWnd main;
    ZoomerStatusMgr manager;
    QPMZoomerSource source;
    // Takes the manager's address, so it must stay declared after the manager.
    CZSToolBar toolBar{&manager};
    viewer_test::TestFrameHost host;
    std::unique_ptr<CZoomerFrame> frame;
    std::vector<CInfoPaletteWnd*> palettes;
    // One buffer for each palette, since each is handed a pointer to its own. As fixture members
    // they outlast the palette windows, which TearDown destroys.
    char stateC[CInfoPaletteWnd::kStateTextSize] = "";
    char stateR[CInfoPaletteWnd::kStateTextSize] = "";
    char stateI[CInfoPaletteWnd::kStateTextSize] = "";
};

// Pixels of the palette's client area on the screen that are not its background.
int DrawnPixels(const QImage& screen, CWnd* palette) {
    CRect r;
    palette->GetClientRect(r);
    palette->ClientToScreen(r);
    // The pixel one in from the top left corner stands for the background, so nothing may be drawn
    // on it, or the count would take in the background instead of the text.
    const QRgb face = screen.pixel(r.left + 1, r.top + 1);
    int drawn = 0;
    for (int y = r.top; y < r.bottom && y < screen.height(); ++y)
        for (int x = r.left; x < r.right && x < screen.width(); ++x)
            if (screen.pixel(x, y) != face) ++drawn;
    return drawn;
}

TEST_F(PaletteScreen, ThePalettesShowTheViewersInksCursorAndImageAndSnapToTheMainArea) {
    std::string path = temp.file("tiger.qpm"), log;
    ASSERT_TRUE(viewer_test::RipToQPM(KELV3NT_PATH, KELV3NT_FOLDER, input, 150, path, temp.path(), log)) << log;

    CInfoPaletteWnd::SetMainClient(CWnd::FromHandle(main.m_hWndMDIClient));
    frame = std::make_unique<CZoomerFrame>(&source, &manager, &toolBar);
    ASSERT_TRUE(frame->LoadFrame(IDR_ZOOMER, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, &main));
    frame->SetUnits(PUnit_Inches);
    frame->ActivateFrame();
    frame->MDIMaximize();
    ErrStack errors;
    ASSERT_TRUE(frame->OpenFile(&errors, path.c_str())) << errors.Format("\n");
    CZoomer& pane = frame->GetPane();
    // Any shown tile will do, a quick one too, as long as no request is pending; a rip slow to
    // display has two minutes.
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return pane.GetShownTile() && !pane.HasPendingRequest(); }, 120000));

    CRect area;
    main.GetClientRect(area);
    main.ClientToScreen(area);
    CInfoPaletteWnd::SetMainArea(area);
    auto* info = OpenPalette<IPClientImageInfo>('I', stateI);
    auto* chan = OpenPalette<IPClientChanInfo>('C', stateC);
    auto* curs = OpenPalette<IPClientCursInfo>('R', stateR);
    palettes[0]->MoveWindow(area.right - 260, area.top + 60, 100, 30);
    palettes[1]->MoveWindow(area.right - 260, area.top + 200, 100, 30);
    // Sent only now because the contents joined the manager in OpenPalette, after the file was
    // opened.
    pane.BroadcastState();
    CRect client;
    pane.GetClientRect(client);
    const CPoint middle = client.CenterPoint();
    ASSERT_TRUE(pane.IsOnImage(middle));
    pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(middle.x, middle.y));

    // The file's inks with values, the cursor position, the file's name and type.
    const ZImageInfo* image = pane.GetImage();
    const auto rows = chan->Rows();
    // Fatal, because the loop below indexes both lists with the same counter.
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
    // The part after the last slash: "/a/tiger.qpm" gives "tiger.qpm". Without a slash, npos + 1
    // wraps to 0 and the whole path is compared.
    EXPECT_EQ(root, opened.substr(opened.find_last_of('/') + 1));
    EXPECT_EQ(root.find('/'), std::string::npos);

    // Dragged by its caption to within 6 pixels of the main area's left edge.
    CInfoPaletteWnd* dragged = palettes[2];
    dragged->MoveWindow(400, 300, 100, 130);
    CRect w;
    dragged->GetWindowRect(w);
    const CPoint grip(w.left + 20, w.top + 5);
    dragged->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(grip.x, grip.y));
    // The grip's offset of 20 and 5 is added again, so the drag aims the window's own corner at
    // area.left + 6 and 400. With area.left at 0 the pointer goes to x 26 and the window's left
    // edge to 6, which the snap must turn into 1.
    CPoint to(area.left + 6 + 20, 400 + 5);
    // The caption press carries screen coordinates, but the move and the release carry client
    // ones.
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
    // The condition is never true, so this runs events for the full 500 ms and lets the painting
    // reach the screen before the grab.
    tess_test::RunEventsUntil([] { return false; }, 500);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    screen.save(QString::fromStdString(tess_test::ArtefactPath("palettes-on-viewer")));
    for (CInfoPaletteWnd* p : palettes) EXPECT_GT(DrawnPixels(screen, p), 20) << p->GetKind();
}

}  // namespace
