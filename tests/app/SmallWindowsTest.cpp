// The splash pictures and the exit guard, headless: the window's pixels are read back from its
// surface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CBitmapWnd.h"
#include "app/CBuildNumBmpWnd.h"
#include "app/CFernhallApp.h"
#include "app/CheckOrderlyExit.h"
#include "core/ui/ResourceImage.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/win32/win32_messagebox.h"
#include "res/TessalineResources.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

constexpr UINT kSplash = 867;
// Far beyond the display times here (at most two seconds): only a hang reaches it.
constexpr int kHangBound = 60000;

// Message boxes answered at once, their captions, texts and styles kept.
class BoxRecorder {
  public:
    BoxRecorder() {
        m_previous = Win32SetMessageBoxSink([this](HWND, const char* text, const char* caption, unsigned type) {
            boxes.push_back({caption ? caption : "", text ? text : "", type});
            return Win32MessageBoxDefaultAnswer(type);
        });
    }
    ~BoxRecorder() { Win32SetMessageBoxSink(m_previous); }
    struct Box {
        std::string caption, text;
        unsigned type;
    };
    std::vector<Box> boxes;

  private:
    MessageBoxSink m_previous;
};

void Click(QWidget* widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Runs call (which runs a modal loop) while, on the loop's first turn, during() acts. A loop still
// running at the hang bound is made to end (a failure: later loops of the binary end at once).
// False when it had to be.
bool RunModal(
    const std::function<void()>& call, const std::function<void()>& during = [] {}) {
    bool hung = false;
    // A timer of this call, not a static single shot: when call() runs no loop, it must not fire
    // later, after `during` and what it names are gone.
    QTimer kick;
    kick.setSingleShot(true);
    QObject::connect(&kick, &QTimer::timeout, [&] { during(); });
    kick.start(0);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        hung = true;
        QCoreApplication::exit(1);
    });
    guard.start(kHangBound);
    call();
    return !hung;
}

class SmallWindows : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TessalineResources());
        picture = LoadResourceImage(kSplash, "PNG");
        ASSERT_TRUE(picture);
    }
    static QImage Shot(CWnd& wnd) { return wnd.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QImage> picture;
};

TEST_F(SmallWindows, ThePictureFillsAFramelessWindowCentredOnTheScreen) {
    CBitmapWnd wnd(nullptr, kSplash);
    ASSERT_EQ(wnd.DoCreate(false, -1), 0);
    QWidget* widget = wnd.GetWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isWindow());
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(wnd.GetStyle() & WS_POPUP);
    const int w = picture->width(), h = picture->height();
    const QRect expected((GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h);
    EXPECT_EQ(widget->geometry(), expected);
    EXPECT_EQ(Shot(wnd), picture->convertToFormat(QImage::Format_RGB32));
}

TEST_F(SmallWindows, TheBuildNumberIsDrawnInBlackInTheBottomRightCorner) {
    CBuildNumBmpWnd wnd(nullptr, kSplash);
    EXPECT_EQ(wnd.GetBuildText(), "002.002");
    ASSERT_EQ(wnd.DoCreate(false, -1), 0);
    CSize extent;
    {
        CClientDC dc(&wnd);
        extent = dc.GetTextExtent(wnd.GetBuildText().c_str());
    }
    ASSERT_GT(extent.cx, 0);
    const QImage shot = Shot(wnd);
    const QImage plain = picture->convertToFormat(QImage::Format_RGB32);
    const QRect text(plain.width() - extent.cx - 5, plain.height() - extent.cy - 3, extent.cx, extent.cy);
    int black = 0, changedOutside = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (shot.pixel(x, y) == plain.pixel(x, y)) continue;
            if (!text.contains(x, y)) ++changedOutside;
            else if (qGray(shot.pixel(x, y)) < 40) ++black;
        }
    EXPECT_GT(black, 10);
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(SmallWindows, ATimedPictureGoesAfterItsTimeAndAModalOneReturnsThen) {
    for (bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal" : "not modal");
        CBitmapWnd wnd(nullptr, kSplash);
        int result = -2;
        ASSERT_TRUE(RunModal([&] { result = wnd.DoCreate(modal, 150); }));
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(tess_test::RunEventsUntil([&] { return !wnd.GetSafeHwnd(); }, kHangBound));
    }
}

TEST_F(SmallWindows, AModalPictureWaitsForAClick) {
    CBitmapWnd wnd(nullptr, kSplash);
    int result = -2;
    ASSERT_TRUE(RunModal([&] { result = wnd.DoCreate(true, -1); }, [&] { Click(wnd.GetWidget()); }));
    EXPECT_EQ(result, 0);
    EXPECT_NE(wnd.GetSafeHwnd(), nullptr);  // the click ends the wait, not the window
}

TEST_F(SmallWindows, APictureThatCannotBeShownSaysWhy) {
    CBitmapWnd missing(nullptr, 999);
    EXPECT_EQ(missing.DoCreate(false, -1), -1);
    EXPECT_EQ(missing.GetErrors().Format(""), "[CBitmapWnd::DoCreate] Error(1814) loading bitmap 999.");
    EXPECT_EQ(missing.GetSafeHwnd(), nullptr);

    CBitmapWnd shown(nullptr, kSplash);
    ASSERT_EQ(shown.DoCreate(false, -1), 0);
    EXPECT_EQ(shown.DoCreate(false, -1), -1);
    EXPECT_EQ(shown.GetErrors().Format(""), "[CBitmapWnd::DoCreate] Error(183) creating window.");
}

// ---- The application's splash and exit guard ---------------------------------------------------

class Application : public SmallWindows {
  protected:
    void SetUp() override {
        SmallWindows::SetUp();
        resEnv = std::make_unique<tess_test::ScopedEnv>("QPMResDir", res.path() + "/");
        boxes = std::make_unique<BoxRecorder>();
        app = std::make_unique<CFernhallApp>();
        boxes->boxes.clear();  // a test binary has no version block
    }
    void TearDown() override {
        app.reset();
        boxes.reset();
    }
    tess_test::TempDir res;
    std::unique_ptr<tess_test::ScopedEnv> resEnv;
    std::unique_ptr<BoxRecorder> boxes;
    std::unique_ptr<CFernhallApp> app;
};

TEST_F(Application, TheTimedSplashStaysOnTopForTwoSecondsAndTheOtherUntilClicked) {
    CBuildNumBmpWnd& splash = app->GetSplash();
    ASSERT_EQ(app->ShowSplashTimed(), 0);
    ASSERT_NE(splash.GetWidget(), nullptr);
    EXPECT_TRUE(splash.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(splash.GetWidget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return !splash.GetSafeHwnd(); }, kHangBound));

    // The modal one is a window of its own: a click on the picture ends it.
    bool clicked = false;
    const bool ended = RunModal([&] { EXPECT_EQ(app->ShowSplashWindow(), 0); },
                                [&] {
                                    for (QWidget* w : QApplication::topLevelWidgets())
                                        if (w->isVisible() && w->size() == picture->size()) {
                                            clicked = true;
                                            Click(w);
                                        }
                                });
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(ended) << "the modal splash did not end with the click";
}

TEST_F(Application, TheShutDownTakesAShownSplashWithIt) {
    ASSERT_EQ(app->ShowSplashTimed(), 0);
    app->ExitInstance();
    EXPECT_EQ(app->GetSplash().GetSafeHwnd(), nullptr);
}

TEST_F(Application, TheExitGuardSpeaksUpUnlessTheShutDownRan) {
    struct Case {
        const char* name;
        bool shutDown;
        size_t boxes;
    } cases[] = {{"ended without its shut-down", false, 1}, {"shut down", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOrderlyExit(false);  // as a start does
        if (c.shutDown) app->ExitInstance();
        boxes->boxes.clear();
        CheckOrderlyExit();
        ASSERT_EQ(boxes->boxes.size(), c.boxes);
        if (c.boxes == 0) continue;
        EXPECT_EQ(boxes->boxes[0].caption, "Faulty programming error.");
        EXPECT_EQ(boxes->boxes[0].text, "Somebody called exit().");
        EXPECT_EQ(boxes->boxes[0].type & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
}

// A process that started and then called exit() without the shut-down: the guard, run at exit,
// shows its box.
void StartThenCallExit() {
    Win32SetMessageBoxSink([](HWND, const char* text, const char* caption, unsigned) {
        std::fprintf(stderr, "%s|%s\n", caption, text);
        return IDOK;
    });
    SetOrderlyExit(false);
    std::atexit(CheckOrderlyExit);
    std::exit(3);
}

TEST(ExitGuard, RunsAtTheExitOfAProcessThatSkippedItsShutDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartThenCallExit(), testing::ExitedWithCode(3),
                "Faulty programming error\\.\\|Somebody called exit\\(\\)\\.");
}

}  // namespace
