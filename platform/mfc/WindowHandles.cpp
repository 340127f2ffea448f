#include "platform/mfc/WindowHandles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace tess_mfc {
namespace {

std::mutex g_lock;
std::uint32_t g_next = 0x10000;  // leaves the small numbers free, so 0 and stray ids never match

std::unordered_map<std::uint32_t, CWnd*>& Table() {
    static std::unordered_map<std::uint32_t, CWnd*> table;
    return table;
}

std::uint32_t Number(HWND hwnd) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)); }

}  // namespace

HWND AttachHandle(CWnd* wnd) {
    std::lock_guard guard(g_lock);
    auto& table = Table();
    std::uint32_t n;
    do {
        n = g_next;
        g_next += 4;
        if (g_next < 0x10000) g_next = 0x10000;  // wrapped: skip the reserved range again
    } while (table.count(n));
    table[n] = wnd;
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(n));
}

void DetachHandle(HWND hwnd) {
    std::lock_guard guard(g_lock);
    Table().erase(Number(hwnd));
}

CWnd* WindowFromHandle(HWND hwnd) {
    std::lock_guard guard(g_lock);
    auto it = Table().find(Number(hwnd));
    return it == Table().end() ? nullptr : it->second;
}

bool IsLiveHandle(HWND hwnd) { return WindowFromHandle(hwnd) != nullptr; }

}  // namespace tess_mfc

BOOL IsWindow(HWND hwnd) { return tess_mfc::IsLiveHandle(hwnd) ? TRUE : FALSE; }
