// The device table the kit opens devices from: what start-up registers, and
// a refusal for what nobody registered.
#include <gtest/gtest.h>

#include <cstring>

#include "riplib/api/kelv_devices.h"

namespace {

kit_device g_device{};
kit_device* open_test_device(const char*, int* error) {
    *error = 0;
    return &g_device;
}

const kit_device_entry* entry(const char* name) {
    for (const kit_device_entry* e = kelv_devices; e->name != nullptr; ++e)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

TEST(KelvDevices, RegisteredDevicesOpenAndOthersRefuse) {
    ASSERT_NE(entry("dualres"), nullptr);
    int error = -1;
    EXPECT_EQ(entry("dualres")->open("dualres", &error), nullptr);
    EXPECT_EQ(error, 0);  // refused: the kit reports configurationerror

    EXPECT_EQ(kelv_register_device("dualres", open_test_device), 0);
    EXPECT_EQ(entry("dualres")->open("dualres;seps", &error), &g_device);
    EXPECT_EQ(kelv_register_device("dualres", nullptr), 0);
    EXPECT_EQ(entry("dualres")->open("dualres", &error), nullptr);

    EXPECT_EQ(kelv_register_device("distill", open_test_device), -1);
    EXPECT_EQ(kelv_register_device(nullptr, open_test_device), -1);
    EXPECT_EQ(entry("distill"), nullptr);
}

}  // namespace
