// The operator's hands: the pointer and the keys, on the widget that lies under the pointer, as a
// person at the screen works the program. A click at a control that another widget covers fails
// the test, as the person would have hit the other one.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>

class CWnd;
class QWidget;

namespace scenario {

// The widget of a dialog's control by its id, or null.
QWidget* Control(const CWnd* dialog, int id);
// What a failure message calls a widget: its class, text and place.
std::string Describe(const QWidget* widget);

// Clicks at local (the centre when null) of target, on the widget found under the pointer there;
// false, with a failure, when another widget lies there or target is hidden or disabled.
bool Click(QWidget* target, QPoint local = {}, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool DoubleClick(QWidget* target, QPoint local = {});
// One notch of the wheel is 120; with modifiers as held.
bool Wheel(QWidget* target, QPoint local, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press at from, move in steps, release at to (local to target).
bool Drag(QWidget* target, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton);
// Keys go to the focus widget of the active window (as the keyboard's do).
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Type(const QString& text);
// Clicks into an edit, selects its text and types text over it.
bool TypeInto(QWidget* edit, const QString& text);
// The tab of that text in a tab control's strip, clicked.
bool ClickTab(CWnd* tabs, const std::string& text);
// A combo box opened by a click and its item of that text clicked in the list.
bool ChooseInCombo(QWidget* combo, const QString& text);

// The menu bar of window: the titles clicked in turn, the last an item (mnemonic marks
// ignored); false, with a failure, when one is missing or greyed.
bool ChooseMenu(QWidget* window, std::initializer_list<const char*> path);

// Runs trigger (which opens a modal dialog: it returns only once the dialog has closed) and,
// as soon as a new modal window shows, handler on it. True when the handler ran; a dialog the
// handler left open is closed and fails the test.
bool WithModal(const std::function<void()>& trigger, const std::function<void(QWidget* dialog)>& handler,
               int boundMs = 120000);

// The event loop runs until done() holds; false after boundMs (a hang bound).
bool WaitFor(const std::function<bool()>& done, int boundMs = 60000);
// A few event-loop turns for what the last input caused (paints, posted messages).
void Settle(int ms = 50);

// A screenshot of the window kept as test-artefacts/scenario-<name>.png.
void Shoot(QWidget* window, const std::string& name);

}  // namespace scenario
