// Runs on an X server (a private Xvfb without a display): files dragged over the configuration
// drop list mark the row under the cursor as a selected row is drawn, and the mark goes with the
// drag. The screenshot is kept in the build tree's test-artefacts folder
// (test-artefacts/config-drop-list-drop-mark.png).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "app/road/ConfigDropList.h"
#include "platform/mfc/CWinApp.h"
#include "res/TessalineResources.h"
#include "tests/app/RoadHost.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

namespace {

// Checks by pixel colour that a drag over the drop list shades the row under the cursor and that
// the shade goes when the drag leaves. The test fills a list with three rows, sends Qt drag events
// straight to the dialog's client widget and compares screenshots taken during and after the drag.
// The plug-in class only supplies the name under which the list is opened.
class PosterPlugin : public jobs_test::TestPlugin {
  public:
    Plugin* CreateInstance() override { return new PosterPlugin; }
    const char* GetName() override { return "poster"; }
};

TEST(ConfigDropListOnX, TheRowUnderTheDraggedFilesIsDrawnMarkedUntilTheDragLeaves) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    tess_test::TempDir dir;
    // Locals are destroyed in reverse order, so the folder and this setting outlast the
    // application, the host and the list declared below.
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    CWinApp app{"ConfigDropListOnX"};
    QBXOptsDb prefs;
    prefs.Create();
    ASSERT_EQ(prefs.SaveRes("Main.prf"), 0);
    app_test::RoadHost host;
    host.plugins.Add(new PosterPlugin, nullptr);
    ConfigDropList list("Poster", nullptr, host);
    ASSERT_TRUE(list.Create());
    for (const char* name : {"Poster", "Banner", "Flyer"}) {
        QBXOptsDb options;
        options.Create();
        list.AddConfig(name, options);
    }
    list.ShowWindow(SW_SHOW);

    CListCtrl& rows = list.GetList();
    const auto inDialog = [&](int row) {
        CRect r;
        rows.GetItemRect(row, &r, LVIR_BOUNDS);
        // For a row starting at 0 and 200 wide, x is 150, where no text colours the sampled pixel.
        POINT at{r.left + r.Width() * 3 / 4, r.CenterPoint().y};  // right of the names
        rows.ClientToScreen(&at);
        list.ScreenToClient(&at);
        return QPoint(at.x, at.y);
    };
    const auto shade = [&](const QImage& shot, int row) {
        // The shot covers the whole window, while inDialog answers in client coordinates, hence
        // the mapping.
        const QPoint at = list.ClientWidget()->mapTo(list.GetWidget(), inDialog(row));
        return shot.pixelColor(at);
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.path()))});
    QDragEnterEvent enter(inDialog(1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the event is handled, so no event loop has to run before the state
    // is checked.
    QCoreApplication::sendEvent(list.ClientWidget(), &enter);
    QDragMoveEvent move(inDialog(1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.ClientWidget(), &move);

    const QImage marked = tess_test::Shoot(list.GetWidget()).convertToFormat(QImage::Format_RGB32);
    marked.save(QString::fromStdString(tess_test::ArtefactPath("config-drop-list-drop-mark")));
    EXPECT_EQ(rows.GetItemState(1, LVIS_DROPHILITED), LVIS_DROPHILITED);
    EXPECT_NE(shade(marked, 1), shade(marked, 0));
    // Rows 0 and 2 must match, so the difference at row 1 is not a shade that changes from row to
    // row.
    EXPECT_EQ(shade(marked, 0), shade(marked, 2));

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(list.ClientWidget(), &leave);
    // A new shot is needed, since the first is a copy that does not follow the window. Row 1
    // matching row 0 now also rules out a permanent stripe on row 1.
    const QImage after = tess_test::Shoot(list.GetWidget()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shade(after, 1), shade(after, 0));
    list.DestroyWindow();
}

}  // namespace
