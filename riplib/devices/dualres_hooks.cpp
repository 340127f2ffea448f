/*
 * Collects the procedures behind the dual-resolution device's replaceable steps in one constant
 * table, and starts the writable table as a copy of it, so an entry can be swapped and later
 * restored from the defaults.
 */
#include "riplib/devices/aliasdv.h"
#include "riplib/devices/dualres.h"
#include "riplib/devices/markdv.h"
#include "riplib/devices/platedv.h"
#include "riplib/devices/prescaledv.h"
#include "riplib/devices/splitdv.h"
#include "riplib/filters/preflightdv.h"

namespace {
int install_preflight(kit_chain* chain) { return preflightdv_install(chain); }
int install_platedv(kit_chain* chain) { return platedv_install(chain); }
// Unlike its two neighbours this step needs the state: it hands on vp and the first vcd entry.
int install_splitdv(kit_chain* chain, const dualres_state* s) { return splitdv_install(chain, s->vp, s->vcd[0]); }
}  // namespace

const dualres_hook_table dualres_default_hooks = {
    install_preflight, install_platedv, install_splitdv, &markdv_procs, &prescaledv_procs, &aliasdv_procs,
};

dualres_hook_table dualres_hooks = dualres_default_hooks;
