// The document-structure scanner reads every input file before it is ripped. Whatever the
// bytes, a scan must end without crashing or leaking, and the bounding box must be readable.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "jobs/dscscan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    DscScanner* scanner = dscscan_create();
    if (!scanner) return 0;
    for (int header_only = 0; header_only < 2; ++header_only) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (!file) break;
        dscscan_scan_stream(scanner, file, header_only);
        std::fclose(file);
        double box[4];
        dscscan_bounding_box(scanner, &box[0], &box[1], &box[2], &box[3]);
    }
    dscscan_free(scanner);
    return 0;
}
