#include "tests/scenarios/Operator.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/CWnd.h"
#include "tests/support/XDisplay.h"

namespace scenario {
namespace {

QString Plain(QString text) { return text.remove('&').section('\t', 0, 0).trimmed(); }

// A person's click on a window brings it forward first (the window manager's work).
void Activate(QWidget* target) {
    QWidget* window = target->window();
    if (QApplication::activeWindow() == window) return;
    if (QApplication::activePopupWidget()) return;
    window->raise();
    window->activateWindow();
    WaitFor([&] { return QApplication::activeWindow() == window; }, 2000);
}

// The widget under the pointer at global, when it is target or inside it; else a failure.
QWidget* HitOn(QWidget* target, QPoint global) {
    if (!target) {
        ADD_FAILURE() << "no control to click";
        return nullptr;
    }
    if (!target->isVisible() || !target->isEnabled()) {
        ADD_FAILURE() << Describe(target) << " is " << (target->isVisible() ? "disabled" : "hidden");
        return nullptr;
    }
    QWidget* hit = QApplication::widgetAt(global);
    if (hit != target && !target->isAncestorOf(hit)) {
        ADD_FAILURE() << "under the pointer at " << Describe(target) << " lies " << Describe(hit);
        return nullptr;
    }
    return hit;
}

// A hang bound for a dialog that a posted message opens, far above the moments it takes.
constexpr int kArrivalBoundMs = 20000;

// The pointer moves there first, as a hand moves it, and the widgets under it see it arrive
// (hover states, such as a title bar's buttons, come from that).
void PointTo(QWidget* hit, QPoint global) {
    QTest::mouseMove(hit, hit->mapFromGlobal(global));
    WaitFor([&] { return QCursor::pos() == global; }, 2000);
    // The server's own motion report may come later than the next press: the widget sees the
    // move now.
    QMouseEvent move(QEvent::MouseMove, hit->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &move);
    Settle(20);
}

QPoint Local(QWidget* target, QPoint local) { return local.isNull() ? target->rect().center() : local; }

}  // namespace

QWidget* Control(const CWnd* dialog, int id) {
    if (!dialog) return nullptr;
    CWnd* control = dialog->GetDlgItem(id);
    return control ? control->GetWidget() : nullptr;
}

std::string Describe(const QWidget* widget) {
    if (!widget) return "nothing";
    std::string text = widget->metaObject()->className();
    if (const CWnd* wnd = CWnd::FromWidget(widget)) {
        CString caption;
        wnd->GetWindowText(caption);
        text += " " + std::to_string(wnd->GetDlgCtrlID()) + " \"" + caption.str() + "\"";
    }
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return text + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " " +
           std::to_string(widget->width()) + "x" + std::to_string(widget->height());
}

bool Click(QWidget* target, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (target) Activate(target);
    if (!target) return HitOn(target, {}) != nullptr;
    const QPoint global = target->mapToGlobal(Local(target, local));
    QPointer<QWidget> hit = HitOn(target, global);
    if (!hit) return false;
    PointTo(hit, global);
    if (!hit) return false;
    QTest::mouseClick(hit, button, modifiers, hit->mapFromGlobal(global));
    return true;
}

bool DoubleClick(QWidget* target, QPoint local) {
    if (target) Activate(target);
    if (!target) return HitOn(target, {}) != nullptr;
    const QPoint global = target->mapToGlobal(Local(target, local));
    QPointer<QWidget> hit = HitOn(target, global);
    if (!hit) return false;
    PointTo(hit, global);
    if (!hit) return false;
    const QPoint at = hit->mapFromGlobal(global);
    // A double click is a click, then press, double-click and release, as the system sends them.
    QTest::mouseClick(hit, Qt::LeftButton, {}, at);
    if (hit) QTest::mouseDClick(hit, Qt::LeftButton, {}, at);
    return true;
}

bool Wheel(QWidget* target, QPoint local, int delta, Qt::KeyboardModifiers modifiers) {
    if (target) Activate(target);
    if (!target) return HitOn(target, {}) != nullptr;
    const QPoint global = target->mapToGlobal(Local(target, local));
    QWidget* hit = HitOn(target, global);
    if (!hit) return false;
    QWheelEvent wheel(hit->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(hit, &wheel);
    return true;
}

bool Drag(QWidget* target, QPoint from, QPoint to, Qt::MouseButton button) {
    if (target) Activate(target);
    if (!target) return HitOn(target, {}) != nullptr;
    QWidget* hit = HitOn(target, target->mapToGlobal(from));
    if (!hit) return false;
    auto at = [&](QPoint p) { return hit->mapFromGlobal(target->mapToGlobal(p)); };
    PointTo(hit, target->mapToGlobal(from));
    QTest::mousePress(hit, button, {}, at(from));
    // As the pointer's own events, moves and the release go to a widget that grabbed the mouse on
    // the press (a palette dragged by its caption), else to the one pressed.
    auto receiver = [&] { return QWidget::mouseGrabber() ? QWidget::mouseGrabber() : hit; };
    auto local = [&](QWidget* w, QPoint p) { return w->mapFromGlobal(target->mapToGlobal(p)); };
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint p = from + (to - from) * i / kSteps;
        QWidget* w = receiver();
        QMouseEvent move(QEvent::MouseMove, local(w, p), target->mapToGlobal(p), Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        Settle(10);
    }
    QWidget* w = receiver();
    QTest::mouseRelease(w, button, {}, local(w, to));
    return true;
}

void Key(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* window = QApplication::activePopupWidget();
    if (!window) window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    QWidget* to = focus && window && window->isAncestorOf(focus) ? focus : (focus ? focus : window);
    if (!to) {
        ADD_FAILURE() << "no window takes the key";
        return;
    }
    QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
}

void Type(const QString& text) {
    for (QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            ADD_FAILURE() << "no control has the focus for \"" << text.toStdString() << "\"";
            return;
        }
        QTest::keyClick(focus, c.toLatin1());
    }
}

bool TypeInto(QWidget* edit, const QString& text) {
    if (!Click(edit)) return false;
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(text);
    return true;
}

bool ClickTab(CWnd* tabs, const std::string& text) {
    auto* strip = dynamic_cast<CTabCtrl*>(tabs);
    if (!strip) {
        ADD_FAILURE() << "no tab control";
        return false;
    }
    for (int i = 0; i < strip->GetItemCount(); ++i) {
        if (Plain(QString::fromStdString(strip->GetItemText(i).str())).toStdString() != text) continue;
        RECT r{};
        strip->GetItemRect(i, &r);
        // Where a window cuts the strip, the operator clicks the part of the tab that shows.
        QWidget* widget = strip->GetWidget();
        const QRect window = widget->window()->rect().translated(widget->window()->mapToGlobal(QPoint(0, 0)));
        const QRect item(widget->mapToGlobal(QPoint(r.left, r.top)), widget->mapToGlobal(QPoint(r.right, r.bottom)));
        const QRect shown = item.intersected(window);
        if (shown.isEmpty()) {
            ADD_FAILURE() << "the tab \"" << text << "\" lies outside its window";
            return false;
        }
        return Click(widget, widget->mapFromGlobal(shown.center()));
    }
    ADD_FAILURE() << "no tab \"" << text << "\"";
    return false;
}

bool ChooseInCombo(QWidget* widget, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (!combo) {
        ADD_FAILURE() << Describe(widget) << " is no combo box";
        return false;
    }
    const int index = combo->findText(text);
    if (index < 0) {
        ADD_FAILURE() << "no item \"" << text.toStdString() << "\" in " << Describe(widget);
        return false;
    }
    if (!Click(combo)) return false;
    QAbstractItemView* list = combo->view();
    if (!WaitFor([&] { return list->isVisible(); }, 5000)) {
        ADD_FAILURE() << "the list of " << Describe(widget) << " did not open";
        return false;
    }
    list->scrollTo(list->model()->index(index, 0));
    // A release soon after the opening click is taken for the opening click's own.
    Settle(QApplication::doubleClickInterval() + 100);
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QWidget* viewport = list->viewport();
    const QPoint global = viewport->mapToGlobal(item.center());
    QWidget* hit = QApplication::widgetAt(global);
    if (hit != viewport && !viewport->isAncestorOf(hit)) hit = viewport;
    QTest::mouseMove(hit, hit->mapFromGlobal(global));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(global));
    WaitFor([&] { return !list->isVisible(); }, 5000);
    return combo->currentIndex() == index;
}

bool ChooseMenu(QWidget* window, std::initializer_list<const char*> path) {
    // The window comes forward first, as under a hand: its activation may put the active
    // view's own bar in place of the one that showed, which would be hidden by the click.
    if (window) Activate(window);
    QMenuBar* bar = window ? window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!bar) bar = window ? window->findChild<QMenuBar*>() : nullptr;
    if (!bar || !bar->isVisible()) {
        ADD_FAILURE() << "no menu bar on " << Describe(window);
        return false;
    }
    QList<QAction*> actions = bar->actions();
    QWidget* on = bar;
    int step = 0;
    for (const char* title : path) {
        ++step;
        QAction* found = nullptr;
        for (QAction* a : actions)
            if (!a->isSeparator() && a->isVisible() && Plain(a->text()) == title) found = a;
        if (!found) {
            std::string items;
            for (QAction* a : actions) items += " [" + Plain(a->text()).toStdString() + "]";
            ADD_FAILURE() << "no menu item \"" << title << "\" among" << items;
            if (auto* popup = QApplication::activePopupWidget()) popup->close();
            return false;
        }
        if (auto* menu = qobject_cast<QMenu*>(on)) {
            // Qt fills a popup's items as it shows; the item is as the user sees it now.
            if (!found->isEnabled()) {
                ADD_FAILURE() << "menu item \"" << title << "\" is greyed";
                menu->close();
                return false;
            }
            const QPoint at = menu->actionGeometry(found).center();
            if (step < static_cast<int>(path.size())) {
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            } else {
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                return true;
            }
        } else {
            if (!Click(bar, bar->actionGeometry(found).center())) return false;
        }
        QMenu* popup = found->menu();
        if (!popup || !WaitFor([&] { return popup->isVisible(); }, 5000)) {
            ADD_FAILURE() << "menu \"" << title << "\" did not open";
            return false;
        }
        on = popup;
        actions = popup->actions();
    }
    return true;
}

bool WithModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& handler, int boundMs) {
    QPointer<QWidget> before = QApplication::activeModalWidget();
    bool ran = false;
    QPointer<QWidget> seen;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible()) {
            if (clock.elapsed() > boundMs) poll->stop();
            return;
        }
        poll->stop();
        // Its first paint and the layer's start-up of its controls come first.
        tess_test::Shoot(modal);
        seen = modal;
        ran = true;
        handler(modal);
        if (seen && seen->isVisible() && QApplication::activeModalWidget() == seen) {
            ADD_FAILURE() << "the dialog " << Describe(seen) << " stayed open";
            seen->close();
        }
    });
    poll->start();
    trigger();
    // A dialog that the trigger's posted messages open comes a little later.
    WaitFor([&] { return ran || !poll->isActive(); }, kArrivalBoundMs);
    delete poll;
    if (!ran) ADD_FAILURE() << "no dialog opened";
    return ran;
}

bool WaitFor(const std::function<bool()>& done, int boundMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

void Shoot(QWidget* window, const std::string& name) {
    if (!window) return;
    tess_test::Shoot(window).save(QString::fromStdString(tess_test::ArtefactPath("scenario-" + name)));
}

}  // namespace scenario
