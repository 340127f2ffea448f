// What loading libkelv3nt.so installs before the host's first call: the output
// devices, the interpreter and the conversion of transparency groups' results
// on pages without colour management. The layers below know none of them;
// they are handed over here, at the top, so that every dependency points one way.
#include "riplib/api/kelv_interpreter.h"
#include "riplib/devices/output_devices.h"
#include "riplib/filters/group_results.h"
#include "riplib/library/kelv_gs_interpreter.h"

namespace {
__attribute__((constructor)) void kelv3nt_install() {
    kelv_register_output_devices();
    kelv_register_interpreter(kelv_gs_interpreter());
    kit_set_group_conversions(&group_results_conversions);
}
}  // namespace
