// The kit offers a page-device request's HWResolution to the resolution procedure
// of the page device it made, as the bridge's page-device hook asks it to.
#include <gtest/gtest.h>

#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/fake/FakeBandCanvas.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

int g_offers = 0;
int keep_own_resolution(kit_device*, kit_pagedevice_request* request) {
    ++g_offers;
    request->has_hwresolution = 0;
    return 0;
}

TEST(KitOfferResolution, ReachesTheBandedDevicesProcedureWhileItIsOnTheChain) {
    fake_kit::FakeKit kit;
    fake_kit::FakeBandCanvas canvas;
    g_offers = 0;
    kit_pagedevice_request request{1, {600, 600}};
    EXPECT_EQ(kit_offer_resolution(&request), 0);  // no device yet: nothing happens
    EXPECT_EQ(request.has_hwresolution, 1);

    kit_band_canvas_procs procs{};
    procs.hwresolution = keep_own_resolution;
    kit_bandspec spec{};
    const device_procs* filters[] = {nullptr};
    kit_device* device = createbandprintercanvas(&procs, nullptr, &spec, filters);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(kit_offer_resolution(&request), 0);
    EXPECT_EQ(g_offers, 1);
    EXPECT_EQ(request.has_hwresolution, 0);

    // Once the device is off the chain it is no longer asked.
    EXPECT_EQ(canvas.End(), 0);
    request.has_hwresolution = 1;
    EXPECT_EQ(kit_offer_resolution(&request), 0);
    EXPECT_EQ(g_offers, 1);
}

}  // namespace
