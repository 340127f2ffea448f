// A Qt application for GUI tests, headless unless the environment names a platform.
#pragma once

#include <functional>
#include <string>

namespace tess_test {
// Creates the application once per test binary.
void EnsureQtApp();
// Runs the event loop until done() holds or timeoutMs passes (a hang bound); true when done() held.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 60000);
// When the next popup menu opens, clicks its item of that text (mnemonic marks ignored), as the
// user would; an item not found or greyed leaves the menu unchosen. *seen, when given, receives the
// menu's items as "text" or "[x] text" (checked), separators as "-".
void ClickPopupItemWhenShown(const std::string& text, std::string* seen = nullptr);
}  // namespace tess_test
