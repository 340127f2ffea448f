#include "core/base/Win32ErrorText.h"

#include "platform/win32/win32_errors.h"

namespace {

std::optional<std::string> SystemErrorText(int code) {
    LPSTR buffer = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                        static_cast<DWORD>(code), 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (length == 0 || !buffer) return std::nullopt;
    std::string text(buffer, length);
    LocalFree(buffer);
    return text;
}

}  // namespace

Win32ErrorTextCache::Win32ErrorTextCache(Lookup lookup) : m_lookup(std::move(lookup)) {}

const char* Win32ErrorTextCache::Get(int code, const char* fallback) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (const auto hit = m_texts.find(code); hit != m_texts.end()) return hit->second.c_str();
    std::optional<std::string> text = m_lookup(code);
    if (!text) return fallback;
    // Messages put the text inside their own sentence: "... Error(5,Access is denied)".
    text->erase(text->find_last_not_of("\r\n.") + 1);
    return m_texts.emplace(code, std::move(*text)).first->second.c_str();
}

const char* GetWin32ErrorText(int code, const char* fallback) {
    // Never destroyed: texts handed out stay valid until the process ends, even for code
    // that reports from static destructors.
    static auto* cache = new Win32ErrorTextCache(SystemErrorText);
    return cache->Get(code, fallback);
}
