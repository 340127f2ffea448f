#pragma once
#include <cstdint>
#include <functional>

#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_device.h"

namespace tess_test {

// A test's page device on the kit's band device: the page record it gives, the
// raster format it asks for when a page is out and what it does with each band.
// While it lives, the band services are registered and `chain` is the current
// chain; at its end the chain's devices are removed. One lives at a time.
class PageDeviceHost {
  public:
    PageDeviceHost();
    ~PageDeviceHost();
    PageDeviceHost(const PageDeviceHost&) = delete;
    PageDeviceHost& operator=(const PageDeviceHost&) = delete;

    // Registers the band services and makes the chain current (done at the
    // start; again after a Close).
    void Start();
    // Opens the band device at the bottom of the current chain: `record` is its
    // device's record, `filters` the playback filters. NULL when it is refused.
    kit_device* Open(const kit_bandspec& spec, void* record = nullptr, const device_procs* const* filters = nullptr);
    // Removes the chain's devices and ends the band services, before what they
    // hold goes (done at the end too).
    void Close();

    // The page record the device gives at each page's setup.
    kit_page_device page{};
    // Called first when a page is out; its non-zero result is the page's.
    std::function<int()> on_output;
    // The raster format the device asks for (KIT_MSG_RASTER_FORMAT) before its
    // band loop; 0: the page is not rendered.
    uint32_t format = 8u << 23 | 0x78142Fu;
    // Called once the format is asked for, before the band loop; its non-zero result is the page's.
    std::function<int()> before_loop;
    // The band procedure; unset, the bands are taken and the last ends the page.
    std::function<int(kit_band_context*)> take_band;

    kit_chain chain{};
};

}  // namespace tess_test
