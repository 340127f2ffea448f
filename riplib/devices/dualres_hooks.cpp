#include "riplib/devices/dualres.h"
#include "riplib/devices/prescaledv.h"
#include "riplib/devices/splitdv.h"
#include "riplib/filters/preflightdv.h"

namespace {
int install_preflight(kit_chain* chain) { return preflightdv_install(chain); }
int install_splitdv(kit_chain* chain, const dualres_state* s) { return splitdv_install(chain, s->vp, s->vcd[0]); }
}  // namespace

// The plate, mark and anti-alias filters come with the devices that build them.
const dualres_hook_table dualres_default_hooks = {
    install_preflight, nullptr, install_splitdv, nullptr, &prescaledv_procs, nullptr,
};

dualres_hook_table dualres_hooks = dualres_default_hooks;
