// What loading libkelv3nt.so installs before the host's first call: the output
// devices and the interpreter. The layers below know neither; they are handed
// over here, at the top, so that every dependency points one way.
#include "riplib/api/kelv_interpreter.h"
#include "riplib/devices/output_devices.h"
#include "riplib/library/kelv_gs_interpreter.h"

namespace {
__attribute__((constructor)) void kelv3nt_install() {
    kelv_register_output_devices();
    kelv_register_interpreter(kelv_gs_interpreter());
}
}  // namespace
