/*
 * Translates between Qt keys and virtual keys, and remembers which virtual keys are down or
 * toggled. TrackInputState writes that state from the events it is given, and GetKeyState and
 * GetAsyncKeyState read it back, so they know only what those events and SetKeyDown reported.
 * Letters, digits and function keys are mapped by arithmetic, the others through one table that
 * serves both directions. An Alt press and release with no other key press or mouse button between
 * them is noted separately, for TakeAltAlone to collect.
 */
#include "platform/mfc/VirtualKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <array>
#include <atomic>

namespace {

// A key of the table: letters and digits keep their character as virtual key and are added by
// range below; the keypad's keys are Qt's plain keys with the keypad modifier.
struct KeyPair {
    int vk;
    int qt;
    bool keypad;
};

// Order matters where a virtual key occurs more than once: QtKeyOfVirtualKey answers with the
// first entry, so VK_TAB gives Key_Tab and not Key_Backtab. Qt names the character typed but a
// virtual key names the key, hence pairs such as semicolon and colon under VK_OEM_1.
constexpr KeyPair kKeys[] = {
    {VK_BACK, Qt::Key_Backspace, false},
    {VK_TAB, Qt::Key_Tab, false},
    {VK_TAB, Qt::Key_Backtab, false},
    {VK_CLEAR, Qt::Key_Clear, false},
    {VK_RETURN, Qt::Key_Return, false},
    {VK_RETURN, Qt::Key_Enter, true},
    {VK_RETURN, Qt::Key_Enter, false},
    {VK_SHIFT, Qt::Key_Shift, false},
    {VK_CONTROL, Qt::Key_Control, false},
    {VK_MENU, Qt::Key_Alt, false},
    {VK_MENU, Qt::Key_AltGr, false},
    {VK_PAUSE, Qt::Key_Pause, false},
    {VK_CAPITAL, Qt::Key_CapsLock, false},
    {VK_ESCAPE, Qt::Key_Escape, false},
    {VK_SPACE, Qt::Key_Space, false},
    {VK_PRIOR, Qt::Key_PageUp, false},
    {VK_NEXT, Qt::Key_PageDown, false},
    {VK_END, Qt::Key_End, false},
    {VK_HOME, Qt::Key_Home, false},
    {VK_LEFT, Qt::Key_Left, false},
    {VK_UP, Qt::Key_Up, false},
    {VK_RIGHT, Qt::Key_Right, false},
    {VK_DOWN, Qt::Key_Down, false},
    {VK_SELECT, Qt::Key_Select, false},
    {VK_PRINT, Qt::Key_Printer, false},
    {VK_SNAPSHOT, Qt::Key_Print, false},
    {VK_INSERT, Qt::Key_Insert, false},
    {VK_DELETE, Qt::Key_Delete, false},
    {VK_HELP, Qt::Key_Help, false},
    {VK_LWIN, Qt::Key_Meta, false},
    {VK_APPS, Qt::Key_Menu, false},
    {VK_MULTIPLY, Qt::Key_Asterisk, true},
    {VK_ADD, Qt::Key_Plus, true},
    {VK_SUBTRACT, Qt::Key_Minus, true},
    {VK_DECIMAL, Qt::Key_Period, true},
    {VK_DECIMAL, Qt::Key_Comma, true},
    {VK_DIVIDE, Qt::Key_Slash, true},
    {VK_NUMLOCK, Qt::Key_NumLock, false},
    {VK_SCROLL, Qt::Key_ScrollLock, false},
    {VK_OEM_1, Qt::Key_Semicolon, false},
    {VK_OEM_1, Qt::Key_Colon, false},
    {VK_OEM_PLUS, Qt::Key_Equal, false},
    {VK_OEM_PLUS, Qt::Key_Plus, false},
    {VK_OEM_COMMA, Qt::Key_Comma, false},
    {VK_OEM_COMMA, Qt::Key_Less, false},
    {VK_OEM_MINUS, Qt::Key_Minus, false},
    {VK_OEM_MINUS, Qt::Key_Underscore, false},
    {VK_OEM_PERIOD, Qt::Key_Period, false},
    {VK_OEM_PERIOD, Qt::Key_Greater, false},
    {VK_OEM_2, Qt::Key_Slash, false},
    {VK_OEM_2, Qt::Key_Question, false},
    {VK_OEM_3, Qt::Key_QuoteLeft, false},
    {VK_OEM_3, Qt::Key_AsciiTilde, false},
    {VK_OEM_4, Qt::Key_BracketLeft, false},
    {VK_OEM_4, Qt::Key_BraceLeft, false},
    {VK_OEM_5, Qt::Key_Backslash, false},
    {VK_OEM_5, Qt::Key_Bar, false},
    {VK_OEM_6, Qt::Key_BracketRight, false},
    {VK_OEM_6, Qt::Key_BraceRight, false},
    {VK_OEM_7, Qt::Key_Apostrophe, false},
    {VK_OEM_7, Qt::Key_QuoteDbl, false},
};

// Matches the keypad flag exactly; 0, which is no virtual key, means not found.
int FromTable(int qtKey, bool keypad) {
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey && k.keypad == keypad) return k.vk;
    return 0;
}

// Down states of the 256 virtual keys and their toggles, as the application's events left them.
std::array<std::atomic<bool>, 256> g_down{};
std::array<std::atomic<bool>, 256> g_toggled{};
// True from an Alt press until another key press, a mouse button or the release of Alt ends it;
// the flag below then holds a completed lone press until it is taken.
std::atomic<bool> g_altAlone{false};
std::atomic<bool> g_altAloneDone{false};

void SetDown(int vk, bool down) {
    // Keys without a translation arrive as 0 and are dropped here.
    if (vk <= 0 || vk > 255) return;
    // Flips only on the way from up to down, so a held key that repeats counts once: press,
    // repeat, repeat, release is one flip.
    if (down && !g_down[static_cast<size_t>(vk)])
        g_toggled[static_cast<size_t>(vk)] = !g_toggled[static_cast<size_t>(vk)];
    g_down[static_cast<size_t>(vk)] = down;
}

// The modifiers that an event reports win over what was seen of the keys themselves: a key
// pressed while another application had the keyboard still counts.
void TrackModifiers(Qt::KeyboardModifiers modifiers) {
    // This also clears a modifier whose release went to another application.
    SetDown(VK_SHIFT, modifiers & Qt::ShiftModifier);
    SetDown(VK_CONTROL, modifiers & Qt::ControlModifier);
    SetDown(VK_MENU, modifiers & Qt::AltModifier);
}

}  // namespace

namespace tess_mfc {

int VirtualKeyOfQtKey(int qtKey) {
    // The key may carry modifier bits above its code; the keypad bit is the only one that affects
    // the result.
    bool keypad = qtKey & Qt::KeypadModifier;
    int key = qtKey & ~Qt::KeyboardModifierMask;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // 'A'..'Z'
    // A 5 on the keypad gives VK_NUMPAD0 + 5, one on the main row the character '5'.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    if (int vk = FromTable(key, keypad)) return vk;
    // Keypad keys with no entry of their own count as the plain key: the keypad's left arrow gives
    // VK_LEFT.
    return keypad ? FromTable(key, false) : 0;
}

int VirtualKeyOfEvent(const QKeyEvent* e) {
    int keypad = (e->modifiers() & Qt::KeypadModifier) ? static_cast<int>(Qt::KeypadModifier) : 0;
    return VirtualKeyOfQtKey(e->key() | keypad);
}

// The answer carries no keypad modifier, so the way back can differ: VK_NUMPAD5 gives Qt::Key_5,
// which VirtualKeyOfQtKey turns into '5'.
int QtKeyOfVirtualKey(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
    for (const KeyPair& k : kKeys)
        if (k.vk == vk) return k.qt;
    return 0;
}

void TrackInputState(const QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<const QKeyEvent*>(e);
        bool down = e->type() == QEvent::KeyPress;
        int vk = VirtualKeyOfEvent(key);
        TrackModifiers(key->modifiers());
        if (vk == VK_MENU) {
            // A repeat must not arm the flag again, or holding Alt after Alt+F would still count
            // as Alt alone.
            if (down && !key->isAutoRepeat()) g_altAlone = true;
            // Stores false as well when something came between, which drops an earlier lone press
            // nobody took.
            if (!down) g_altAloneDone = g_altAlone.exchange(false);
        } else if (down) {
            // Only a press spoils a lone Alt; letting go of a key held since before Alt does not.
            g_altAlone = false;
        }
        // After the modifiers: a modifier key's own event reports the state before it changed.
        SetDown(vk, down);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<const QMouseEvent*>(e);
        TrackModifiers(mouse->modifiers());
        // buttons() is the full set held after the event, so a release missed elsewhere is put
        // right by the next mouse event.
        SetDown(VK_LBUTTON, mouse->buttons() & Qt::LeftButton);
        SetDown(VK_RBUTTON, mouse->buttons() & Qt::RightButton);
        SetDown(VK_MBUTTON, mouse->buttons() & Qt::MiddleButton);
        // Merely moving the mouse leaves a lone Alt intact.
        if (e->type() != QEvent::MouseMove) g_altAlone = false;
        break;
    }
    default: break;
    }
}

void SetKeyDown(int virtualKey, bool down) { SetDown(virtualKey, down); }

// Taking it clears it, so each lone Alt is reported once.
bool TakeAltAlone() { return g_altAloneDone.exchange(false); }

}  // namespace tess_mfc

namespace {
bool IsDown(int vk) {
    // State is kept only for the common modifier codes, so left and right get the same answer.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
    return vk > 0 && vk <= 255 && g_down[static_cast<size_t>(vk)];
}
}  // namespace

SHORT GetKeyState(int virtualKey) {
    bool toggled = virtualKey > 0 && virtualKey <= 255 && g_toggled[static_cast<size_t>(virtualKey)];
    // The high bit makes the SHORT negative while the key is down, and the low bit is the toggle:
    // Caps Lock pressed once and let go gives 1.
    return static_cast<SHORT>((IsDown(virtualKey) ? 0x8000 : 0) | (toggled ? 1 : 0));
}

SHORT GetAsyncKeyState(int virtualKey) { return static_cast<SHORT>(IsDown(virtualKey) ? 0x8000 : 0); }
