/*
 * Fetches the system's text for an error code and can show it in a message box.
 */
#include "core/base/SystemError.h"

#include "platform/win32/win32.h"

bool GetSystemErrorMessage(std::string& text, unsigned code) {
    text.clear();
    LPSTR buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast and the LocalFree below.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
                                        LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (length != 0 && buffer) text.assign(buffer, length);
    if (buffer) LocalFree(buffer);
    return true;
}

void ShowSystemError(unsigned code) {
    std::string text;
    GetSystemErrorMessage(text, code);
    MessageBoxA(nullptr, text.empty() ? "Couldn't load error message" : text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
}
