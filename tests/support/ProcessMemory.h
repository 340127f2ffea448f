#pragma once

namespace tess_test {

// The proportional set size of this process in MB (/proc/self/smaps_rollup), the pages of files
// it maps included; 0 where the kernel does not tell.
double PssMegabytes();

}  // namespace tess_test
