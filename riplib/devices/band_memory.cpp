/*
 * Sizes and describes the band memory and picks the thread count; device_band_memory comes first,
 * because it may rewrite the total to -1, which device_bandspec then tests.
 */
#include "riplib/devices/band_memory.h"

#include <cstddef>
#include <cstdlib>

#include "riplib/kit/api/kit_memory.h"

void* device_band_memory(int band_size, int* total_size) {
    if (*total_size >= 1 && *total_size < band_size) *total_size = -1;
    const int reserve = *total_size >= 1 ? *total_size : band_size;
    return kit_band_memory(size_t(reserve > 0 ? reserve : 0));
}

kit_bandspec device_bandspec(const char* temp_folder, void* memory, int band_size, int threshold, int total_size,
                             int buffer_size) {
    const bool no_total = total_size < 1;
    return {
        temp_folder, memory, 0, no_total ? 1 : 0, no_total ? band_size : total_size, no_total ? threshold : band_size,
        buffer_size, 0,      0, nullptr};
}

int device_band_workers(int configured) {
    if (configured > 0) return configured;
    const char* text = std::getenv("KELV_BAND_WORKERS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    // Text without a leading number parses as 0, and 1025 gives 0, not 1024; a configured count
    // skips this limit.
    return value > 0 && value <= 1024 ? int(value) : 0;
}
