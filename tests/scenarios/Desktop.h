// The screen the scenarios work on: a private X server, and for the scenarios where placement
// matters a window manager on it (Openbox), which frames, places and activates windows as an
// operator's desktop does.
#pragma once

namespace scenario {

// The X server and the application on it; false when neither a display nor Xvfb is there.
bool OnScreen();
// The window manager runs on the screen once this returns true; it ends with the test binary.
bool WithWindowManager();

}  // namespace scenario
