/*
 * Keeps a path only if it is well-formed UTF-8, and otherwise a message that says why not. The
 * constructors with a kind go through Set, where both members are cleared before the test, so no
 * earlier path or message survives a refusal.
 */
#include "core/base/ASCIIPath.h"

#include "core/base/Utf8Text.h"
#include "platform/win32/win32_messagebox.h"

namespace {

// String 200 of the string table; %1 is the kind of path, %2 the path.
constexpr const char* kNotConvertibleText =
    "The %1 path:\n%2\ncontains characters that can not be converted to ASCII. "
    "File can't be processed and will be rejected!";

std::string NotConvertibleMessage(const char* kind, const char* path) {
    std::string message(kNotConvertibleText);
    // The path may not be shown as it stands: its ill-formed bytes become '?'.
    message.replace(message.find("%2"), 2, Utf8Printable(path));
    message.replace(message.find("%1"), 2, kind ? kind : "");
    return message;
}

}  // namespace

ASCIIPath::ASCIIPath(const char* path) {
    // No check is made here; the bytes are kept as given.
    if (path) m_path.emplace(path);
}

ASCIIPath::ASCIIPath(const char* kind, const char* path, bool show, HWND owner) { Set(kind, path, show, owner); }

ASCIIPath::ASCIIPath(const char* kind, const std::string& path, bool show, HWND owner) { Set(kind, path, show, owner); }

bool ASCIIPath::Set(const char* kind, const char* path, bool show, HWND owner) {
    m_path.reset();
    m_message.clear();
    if (!path) return true;
    if (!IsValidUtf8(path)) {
        m_message = NotConvertibleMessage(kind, path);
        if (show) MessageBoxA(owner, m_message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        return false;
    }
    m_path.emplace(path);
    return true;
}

bool ASCIIPath::Set(const char* kind, const std::string& path, bool show, HWND owner) {
    // Passing c_str() ends the path at its first NUL.
    return Set(kind, path.c_str(), show, owner);
}
