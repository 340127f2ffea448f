/*
 * Holds the process-wide state object, resets it and sends library messages to the out hook.
 */
#include "riplib/api/kelv_state.h"

#include <cstring>

#include "riplib/api/job_device_string.h"
#include "riplib/api/kelv_hooks.h"

namespace {
kelv_library_state g_state{};
}

kelv_library_state& kelv_state() { return g_state; }

void kelv_state_reset() {
    g_state = kelv_library_state{};
    // The device strings live outside g_state.
    kelv_device_strings_reset();
}

void kelv_message(const char* text) { kelv_out_hook(text, int(std::strlen(text))); }
