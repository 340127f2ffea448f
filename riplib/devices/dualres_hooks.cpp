#include "riplib/devices/dualres.h"
#include "riplib/filters/preflightdv.h"

namespace {
int install_preflight(kit_chain* chain) { return preflightdv_install(chain); }
}  // namespace

// The split filters come with the devices that build them.
const dualres_hook_table dualres_default_hooks = {install_preflight, nullptr, nullptr, nullptr, nullptr, nullptr};

dualres_hook_table dualres_hooks = dualres_default_hooks;
