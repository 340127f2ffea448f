// What loading libkelv3nt.so installs before the host's first call: the output
// devices, the interpreter, the PDF security handlers that open the job's
// encrypted originals, and the conversion of transparency groups' results on
// pages without colour management. The layers below know none of them;
// they are handed over here, at the top, so that every dependency points one way.
#include "riplib/api/kelv_interpreter.h"
#include "riplib/devices/output_devices.h"
#include "riplib/filters/group_results.h"
#include "riplib/kit/gsbridge/GsPlainCopy.h"
#include "riplib/library/kelv_gs_interpreter.h"
#include "riplib/pdfsecurity/pdf_plain_copy.h"

namespace {
// The handlers open the file with the credentials of the load's configuration.
int plain_copy_with_credentials(int fd, int copy_fd, bool* encrypted, std::string* reason) {
    return pdf_plain_copy(fd, copy_fd, pdf_credentials_get(), encrypted, reason);
}

__attribute__((constructor)) void kelv3nt_install() {
    kelv_register_output_devices();
    kelv_register_interpreter(kelv_gs_interpreter());
    gsbridge::SetPlainCopy(&plain_copy_with_credentials);
    kit_set_group_conversions(&group_results_conversions);
}
}  // namespace
