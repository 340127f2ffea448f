// The window classes a dialog template may name for its controls. The resource compiler refuses
// any other, and the window layer makes each of these (a test holds the two together), so a
// template never shows a blank area where a control was meant to be.
#pragma once

#include <strings.h>

namespace tess_mfc {

inline constexpr const char* kControlClasses[] = {
    "Button",         "Edit",          "Static",          "ComboBox",        "ListBox",           "ScrollBar",
    "SysListView32",  "SysTreeView32", "SysTabControl32", "msctls_updown32", "msctls_trackbar32", "msctls_progress32",
    "SysIPAddress32",
};

// Window class names are compared without regard to case, as the system does.
inline bool IsControlClass(const char* name) {
    for (const char* known : kControlClasses)
        if (name && strcasecmp(name, known) == 0) return true;
    return false;
}

}  // namespace tess_mfc
