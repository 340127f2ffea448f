// The band devices' worker count: the device string's, else the host's
// KELV_BAND_WORKERS, else none, which lets the kit take one per core.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "riplib/devices/band_memory.h"

namespace {

TEST(BandMemory, WorkersComeFromTheDeviceStringThenTheHostElseOnePerCore) {
    const char* saved = std::getenv("KELV_BAND_WORKERS");
    const std::optional<std::string> kept = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        int configured;
        const char* host;  // NULL: not set
        int workers;
    };
    const Case cases[] = {
        {3, "5", 3}, {0, "5", 5}, {0, nullptr, 0}, {0, "none", 0}, {0, "0", 0}, {0, "100000", 0},
    };
    for (const Case& c : cases) {
        if (c.host != nullptr) setenv("KELV_BAND_WORKERS", c.host, 1);
        else unsetenv("KELV_BAND_WORKERS");
        EXPECT_EQ(device_band_workers(c.configured), c.workers) << c.configured << " " << (c.host ? c.host : "unset");
    }
    if (kept) setenv("KELV_BAND_WORKERS", kept->c_str(), 1);
    else unsetenv("KELV_BAND_WORKERS");
}

}  // namespace
