// A Qt application for GUI tests, headless unless the environment names a platform.
#pragma once

#include <functional>

namespace tess_test {
// Creates the application once per test binary.
void EnsureQtApp();
// Runs the event loop until done() holds or timeoutMs passes (a hang bound); true when done() held.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 60000);
}  // namespace tess_test
