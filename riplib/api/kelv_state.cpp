#include "riplib/api/kelv_state.h"

#include <cstring>

namespace {
kelv_library_state g_state{};
}

kelv_library_state& kelv_state() { return g_state; }

void kelv_state_reset() { g_state = kelv_library_state{}; }

void kelv_message(const char* text) {
    if (g_state.abort || g_state.out == nullptr) return;
    g_state.out(text, int(std::strlen(text)));
}
