// MessageBoxA through the replaceable sink.
#include "platform/win32/win32_messagebox.h"

#include <cstdio>
#include <mutex>

namespace {

// The buttons stand in the order that the default-button flags count them; count tells the used
// slots from the zero-filled rest.
struct ButtonSet {
    UINT type;
    int buttons[3];
    int count;
};

constexpr ButtonSet kButtonSets[] = {
    {MB_OK, {IDOK}, 1},
    {MB_OKCANCEL, {IDOK, IDCANCEL}, 2},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 3},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, 3},
    {MB_YESNO, {IDYES, IDNO}, 2},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, 2},
    {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3},
};

// Answers with the default button, so the program goes on without a user.
int HeadlessMessageBox(HWND, const char* text, const char* caption, unsigned type) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return Win32MessageBoxDefaultAnswer(type);
}

std::mutex g_sinkLock;
MessageBoxSink* g_sink = nullptr;  // null: the headless default

}  // namespace

extern "C" {

// MB_YESNO with MB_DEFBUTTON2 has 0x100 in the default bits, hence index 1 and IDNO. With
// MB_DEFBUTTON3 index 2 is past the two buttons, so the first one, IDYES, is the answer. An
// unlisted type gives IDOK.
int Win32MessageBoxDefaultAnswer(UINT uType) {
    for (const ButtonSet& set : kButtonSets)
        if (set.type == (uType & MB_TYPEMASK)) {
            int index = static_cast<int>((uType & MB_DEFMASK) >> 8);
            return set.buttons[index < set.count ? index : 0];
        }
    return IDOK;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "Error";
    // A copy, so that another thread replacing the sink meanwhile cannot destroy the one being
    // called.
    MessageBoxSink sink;
    {
        std::lock_guard guard(g_sinkLock);
        if (g_sink) sink = *g_sink;
    }
    // Called outside the lock: a sink may show a box that itself shows another.
    return sink ? sink(hWnd, text, caption, uType) : HeadlessMessageBox(hWnd, text, caption, uType);
}

}  // extern "C"

// An empty sink brings back the headless default. The previous sink is copied before its storage
// is deleted, and passing it back in restores it.
MessageBoxSink Win32SetMessageBoxSink(MessageBoxSink sink) {
    std::lock_guard guard(g_sinkLock);
    MessageBoxSink previous = g_sink ? *g_sink : MessageBoxSink();
    delete g_sink;
    g_sink = sink ? new MessageBoxSink(std::move(sink)) : nullptr;
    return previous;
}
