// Runs on an X server (a private Xvfb without a display): the splash picture with its build
// number shows as a frameless window in the middle of the screen. The screenshots are kept in the
// build tree's test-artefacts folder (test-artefacts/splash-window.png, splash-screen.png).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "app/CBuildNumBmpWnd.h"
#include "core/ui/ResourceImage.h"
#include "res/TessalineResources.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/XDisplay.h"

namespace {

TEST(SplashOnX, ThePictureWithItsBuildNumberShowsInTheMiddleOfTheScreen) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    const auto picture = LoadResourceImage(867, "PNG");
    ASSERT_TRUE(picture);
    CBuildNumBmpWnd splash(nullptr, 867);
    ASSERT_EQ(splash.DoCreate(false, -1), 0);
    const QImage shot = tess_test::Shoot(splash.GetWidget()).convertToFormat(QImage::Format_RGB32);
    shot.save(QString::fromStdString(tess_test::ArtefactPath("splash-window")));
    ASSERT_EQ(shot.size(), picture->size());

    // On the screen: the same pixels, centred, with no frame around them.
    const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
    const QRect where((screenRect.width() - shot.width()) / 2, (screenRect.height() - shot.height()) / 2, shot.width(),
                      shot.height());
    QImage screen;
    const bool shown = tess_test::RunEventsUntil([&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        return !screen.isNull() && screen.copy(where) == shot;
    });
    screen.save(QString::fromStdString(tess_test::ArtefactPath("splash-screen")));
    EXPECT_TRUE(shown) << "the picture is not at " << where.x() << "," << where.y();
    EXPECT_EQ(splash.GetWidget()->frameGeometry(), splash.GetWidget()->geometry());
    // The build number darkens the picture's bottom-right corner only.
    const QImage plain = picture->convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(shot.copy(shot.width() - 80, shot.height() - 30, 80, 30),
              plain.copy(plain.width() - 80, plain.height() - 30, 80, 30));
    EXPECT_EQ(shot.copy(0, 0, shot.width(), shot.height() - 40), plain.copy(0, 0, plain.width(), plain.height() - 40));
}

}  // namespace
