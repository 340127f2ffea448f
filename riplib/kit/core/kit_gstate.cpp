#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/core/kit_core_state.h"

namespace {
kit_gstate fresh_gstate() {
    kit_gstate g{};
    g.colour.space = KIT_CS_GRAY;
    g.colour.rgb[0] = g.colour.rgb[1] = g.colour.rgb[2] = 0;
    for (auto& c : g.colour.cmyk) c = 0xFFFF;
    g.ctm = {1, 0, 0, 1, 0, 0};
    g.paint.flatness = 1.0f;
    return g;
}

kit_gstate g_gstate = fresh_gstate();
std::vector<std::string> g_separations;

// The state a band worker's thread plays back with. A thread key, not a
// thread_local: the library is loaded and unloaded for each job, and the dynamic
// TLS a thread_local of an unloaded library leaves in the threads that touched it
// is a dangling block (the leak checker crashed on it at exit).
struct BoundGstate {
    pthread_key_t key{};
    bool made = pthread_key_create(&key, nullptr) == 0;
    ~BoundGstate() {
        if (made) pthread_key_delete(key);
    }
};
BoundGstate g_bound;
}  // namespace

kit_gstate* kit_current_gstate() {
    void* bound = g_bound.made ? pthread_getspecific(g_bound.key) : nullptr;
    return bound != nullptr ? static_cast<kit_gstate*>(bound) : &g_gstate;
}
int kit_bind_thread_gstate(kit_gstate* gs) {
    return g_bound.made && pthread_setspecific(g_bound.key, gs) == 0 ? 0 : KIT_E_VMerror;
}

// Mask bits select fields: 0x1 overprint flags, 0x2 fill rule, 0x4 rendering
// intent, 0x8 flatness, 0x10 smoothness; other bits are for fields not kept here.
int kit_paint_params_equal(const kit_paint_params* a, const kit_paint_params* b, uint32_t mask) {
    if ((mask & 0x1) && a->flags != b->flags) return 0;
    if ((mask & 0x2) && a->rule != b->rule) return 0;
    if ((mask & 0x4) && a->rendering_intent != b->rendering_intent) return 0;
    if ((mask & 0x8) && a->flatness != b->flatness) return 0;
    if ((mask & 0x10) && a->smoothness != b->smoothness) return 0;
    return 1;
}

void kit_gstate_reset() {
    g_gstate = fresh_gstate();
    g_separations.clear();
}

int kit_is_device_separation(const kit_nameobj* name) {
    if (name == nullptr || name->text == nullptr) return 0;
    for (const std::string& s : g_separations) {
        if (s.size() == name->length && std::memcmp(s.data(), name->text, name->length) == 0) return 1;
    }
    return 0;
}

void kit_set_device_separations(const kit_nameobj* const* names, int count) {
    g_separations.clear();
    for (int i = 0; names != nullptr && i < count; ++i) {
        if (names[i] != nullptr && names[i]->text != nullptr)
            g_separations.emplace_back(names[i]->text, names[i]->length);
    }
}
