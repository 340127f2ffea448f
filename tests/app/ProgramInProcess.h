// The real program started in a test's process on X (a private Xvfb without a display), in a
// folder of its own with the RIP library beside it and no system print spooler, and what the
// tests of its windows share: the user's clicks on buttons, a modal dialog handled as it shows,
// screenshots.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>

#include "app/CFernhallApp.h"
#include "platform/mfc/DialogScript.h"
#include "printing/PluginPrint.h"
#include "tests/app/KeptStdErr.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

namespace app_test {

// A bound far above the seconds a window takes to come up (some ask the printers first).
constexpr int kWindowBoundMs = 60000;

inline void Save(QWidget* widget, const std::string& name) {
    tess_test::Shoot(widget).save(QString::fromStdString(tess_test::ArtefactPath(name)));
}

// The user's click on a widget, given to its window as the pointer would.
inline void ClickWidget(QWidget* widget, QPoint at = {-1, -1}) {
    if (at.x() < 0) at = widget->rect().center();
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

inline void ClickButton(CWnd& dialog, int id) { ClickWidget(dialog.GetDlgItem(id)->GetWidget()); }

inline std::string Text(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.str();
}

// Runs step once with the modal dialog of class Dialog that is up and visible.
template <class Dialog>
class WhenShown {
  public:
    explicit WhenShown(std::function<void(Dialog&)> step) : m_step(std::move(step)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<Dialog*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!dialog || !dialog->IsWindowVisible()) return;
            m_poll.stop();
            m_seen = true;
            m_step(*dialog);
        });
        m_poll.start(20);
    }
    bool Seen() const { return m_seen; }

  private:
    std::function<void(Dialog&)> m_step;
    QTimer m_poll;
    bool m_seen = false;
};

class ProgramInProcess : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        for (const char* d : {"runtime", "tmp", "out", "usb"}) ::mkdir(dir.file(d).c_str(), 0700);
    }
    void TearDown() override {
        if (started) app.ExitInstance();
        tess_test::RunEventsUntil([] { return false; }, 20);
    }
    void Start() {
        ASSERT_TRUE(app.InitApplication());
        ASSERT_TRUE(app.InitInstance());
        started = true;
        // The print plug-in's one status query of every printer is over before the user looks.
        PluginPrint::JoinStatusThread();
    }
    // Clicks menu > item of the main window and runs the event loop until the modal dialog of
    // class Dialog has shown, been handled by step and gone.
    template <class Dialog>
    bool Open(const std::string& menu, const std::string& item, std::function<void(Dialog&)> step) {
        WhenShown<Dialog> shown(std::move(step));
        if (!tess_test::ClickMenuBarItem(app.GetMainFrame()->GetWidget(), menu, item)) return false;
        return tess_test::RunEventsUntil([&] { return shown.Seen() && !QApplication::activeModalWidget(); },
                                         kWindowBoundMs);
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.file("runtime")};
    tess_test::ScopedRegistry registry{dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    tess_test::ScopedEnv devices{"VELTOEG1_DEVICE", dir.file("usb/lp%d")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    tess_mfc::DialogScript script;
    KeptStdErr keptStdErr;
    CFernhallApp app;
    bool started = false;
};

}  // namespace app_test
