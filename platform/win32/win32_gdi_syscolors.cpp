// System colours: the toolkit's palette under the classic colour indexes, so that what the
// program paints with them matches the controls the toolkit draws beside it.
#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <mutex>

#include "platform/win32/win32_gdi_objects.h"

namespace {

// Valid indexes run from 0 to 30. Too many entries in the table below fail to compile, but missing
// ones would silently be zero-filled. BrushOf in the shapes code relies on the same count.
constexpr int kColours = 31;

// Group and role are looked up in the live palette; the fallback is what GetSysColor answers when
// no QGuiApplication exists.
struct Role {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    COLORREF fallback;  // without an application: the classic colours
};

const std::array<Role, kColours>& Roles() {
    using P = QPalette;
    // The position in the table is the colour index: entry 5 is COLOR_WINDOW, taken from the Base
    // role or else white. The unused entry 25 has to stay, because removing it would shift
    // COLOR_HOTLIGHT and all that follow.
    static const std::array<Role, kColours> roles = {{
        {P::Active, P::Button, RGB(200, 200, 200)},           // COLOR_SCROLLBAR
        {P::Active, P::Dark, RGB(0, 0, 0)},                   // COLOR_BACKGROUND
        {P::Active, P::Highlight, RGB(153, 180, 209)},        // COLOR_ACTIVECAPTION
        {P::Inactive, P::Mid, RGB(191, 205, 219)},            // COLOR_INACTIVECAPTION
        {P::Active, P::Window, RGB(240, 240, 240)},           // COLOR_MENU
        {P::Active, P::Base, RGB(255, 255, 255)},             // COLOR_WINDOW
        {P::Active, P::Shadow, RGB(100, 100, 100)},           // COLOR_WINDOWFRAME
        {P::Active, P::WindowText, RGB(0, 0, 0)},             // COLOR_MENUTEXT
        {P::Active, P::Text, RGB(0, 0, 0)},                   // COLOR_WINDOWTEXT
        {P::Active, P::HighlightedText, RGB(0, 0, 0)},        // COLOR_CAPTIONTEXT
        {P::Active, P::Button, RGB(180, 180, 180)},           // COLOR_ACTIVEBORDER
        {P::Inactive, P::Button, RGB(244, 247, 252)},         // COLOR_INACTIVEBORDER
        {P::Active, P::Mid, RGB(171, 171, 171)},              // COLOR_APPWORKSPACE
        {P::Active, P::Highlight, RGB(0, 120, 215)},          // COLOR_HIGHLIGHT
        {P::Active, P::HighlightedText, RGB(255, 255, 255)},  // COLOR_HIGHLIGHTTEXT
        {P::Active, P::Button, RGB(240, 240, 240)},           // COLOR_BTNFACE
        {P::Active, P::Dark, RGB(160, 160, 160)},             // COLOR_BTNSHADOW
        {P::Disabled, P::Text, RGB(109, 109, 109)},           // COLOR_GRAYTEXT
        {P::Active, P::ButtonText, RGB(0, 0, 0)},             // COLOR_BTNTEXT
        {P::Disabled, P::WindowText, RGB(0, 0, 0)},           // COLOR_INACTIVECAPTIONTEXT
        {P::Active, P::Light, RGB(255, 255, 255)},            // COLOR_BTNHIGHLIGHT
        {P::Active, P::Shadow, RGB(105, 105, 105)},           // COLOR_3DDKSHADOW
        {P::Active, P::Midlight, RGB(227, 227, 227)},         // COLOR_3DLIGHT
        {P::Active, P::ToolTipText, RGB(0, 0, 0)},            // COLOR_INFOTEXT
        {P::Active, P::ToolTipBase, RGB(255, 255, 225)},      // COLOR_INFOBK
        {P::Active, P::Window, RGB(180, 180, 180)},           // 25, unused
        {P::Active, P::Link, RGB(0, 102, 204)},               // COLOR_HOTLIGHT
        {P::Active, P::Highlight, RGB(185, 209, 234)},        // COLOR_GRADIENTACTIVECAPTION
        {P::Inactive, P::Mid, RGB(215, 228, 242)},            // COLOR_GRADIENTINACTIVECAPTION
        {P::Active, P::Highlight, RGB(51, 153, 255)},         // COLOR_MENUHILIGHT
        {P::Active, P::Window, RGB(240, 240, 240)},           // COLOR_MENUBAR
    }};
    return roles;
}

}  // namespace

DWORD WINAPI GetSysColor(int index) {
    // An unknown index answers 0, which is also the value of black, so a caller cannot tell the
    // two apart.
    if (index < 0 || index >= kColours) return 0;
    const Role& r = Roles()[static_cast<size_t>(index)];
    // The cast gives null both when there is no application object and when it is a non-GUI one;
    // the application palette is then not consulted.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return r.fallback;
    // Read on each call, so a changed palette shows up in the next answer. Alpha is dropped, as
    // COLORREF here carries red, green and blue.
    QColor c = QGuiApplication::palette().color(r.group, r.role);
    return RGB(c.red(), c.green(), c.blue());
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= kColours) return nullptr;
    static std::array<HGDIOBJ, kColours> brushes{};
    static std::mutex lock;
    // Held over both the test and the creation; otherwise two threads could each register a brush
    // for the same index. Later calls for that index return the same handle.
    std::lock_guard<std::mutex> guard(lock);
    HGDIOBJ& b = brushes[static_cast<size_t>(index)];
    if (!b) {
        auto brush = std::make_shared<tess_gdi::Brush>();
        brush->style = BS_SOLID;
        // The brush records the index next to the colour, which is resolved once, at the first
        // request for this brush.
        brush->sysColour = index;
        brush->colour = GetSysColor(index);
        b = tess_gdi::RegisterStock(brush);
    }
    return static_cast<HBRUSH>(b);
}
