/*
 * Scans the kernel's summary word by word for the "Pss:" line and converts its kilobytes; without
 * one the result stays 0.
 */
#include "tests/support/ProcessMemory.h"

#include <fstream>
#include <string>

namespace tess_test {

double PssMegabytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    double kilobytes = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> kilobytes;
            break;
        }
        rollup.ignore(1 << 20, '\n');
    }
    return kilobytes / 1024;
}

}  // namespace tess_test
