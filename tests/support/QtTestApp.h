// A Qt application for GUI tests, headless unless the environment names a platform.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tess_test {
// Creates the application once per test binary.
void EnsureQtApp();
// Runs the event loop until done() holds or timeoutMs passes (a hang bound); true when done() held.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 60000);
// When the next popup menu opens, clicks its item of that text (mnemonic marks ignored), as the
// user would; an item not found or greyed leaves the menu unchosen. *seen, when given, receives the
// menu's items as "text" or "[x] text" (checked), separators as "-".
void ClickPopupItemWhenShown(const std::string& text, std::string* seen = nullptr);
// Clicks the title of window's menu-bar menu of that text, and then its item, as the user does
// (mnemonic marks ignored); false when the window has no such menu. An item that opens a modal
// dialog runs it from the event loop that the caller runs next.
bool ClickMenuBarItem(QWidget* window, const std::string& menu, const std::string& item);
}  // namespace tess_test
