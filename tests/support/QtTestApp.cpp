/*
 * Drives Qt widgets from a test as a user would, with synthetic mouse events. Popup clicks are
 * armed first and carried out later by a timer, so they need a running event loop, whether the
 * test's own or the one a menu runs while open. EnsureQtApp has to come before the other helpers.
 */
#include "tests/support/QtTestApp.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdlib>

namespace tess_test {

void EnsureQtApp() {
    if (QCoreApplication::instance()) return;
    // The final 0 keeps a platform already set in the environment; this must happen before
    // QApplication picks its plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps references to argc and argv, so they have to outlive this call.
    static int argc = 1;
    static char name[] = "tess_gui_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the test binary ends
}

bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds even with a
        // timeout of 0.
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void ClickPopupItemWhenShown(const std::string& text, std::string* seen) {
    // With a zero interval it fires on each pass of the event loop until a popup appears. The
    // pointer `seen` must stay valid until then.
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // Stopped before the click, whose action may run a nested event loop that would otherwise
        // fire this timer again.
        poll->stop();
        poll->deleteLater();
        QAction* target = nullptr;
        for (QAction* a : menu->actions()) {
            QString label = a->text().remove('&');
            if (seen) {
                // A menu of Open, a separator and a checked Grid is recorded as "Open|-|[x] Grid".
                if (!seen->empty()) *seen += "|";
                *seen += a->isSeparator() ? std::string("-") : (a->isChecked() ? "[x] " : "") + label.toStdString();
            }
            if (!a->isSeparator() && label.toStdString() == text) target = a;
        }
        if (!target) {
            menu->hide();
            return;
        }
        QPoint at = menu->actionGeometry(target).center();
        menu->setActiveAction(target);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, menu->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &click);
        }
        // A greyed item takes no click: the user leaves the menu then.
        if (menu->isVisible()) menu->hide();
    });
    poll->start();
}

bool ClickMenuBarItem(QWidget* window, const std::string& menu, const std::string& item) {
    auto* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    if (!bar) return false;
    for (QAction* title : bar->actions()) {
        if (title->text().remove('&').toStdString() != menu) continue;
        // Armed before the title is clicked, so that the timer is already waiting when the menu
        // opens.
        ClickPopupItemWhenShown(item);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        return true;
    }
    return false;
}

}  // namespace tess_test
