#pragma once
#include <gtest/gtest.h>

#include <string>

#include "riplib/filters/cms_engine.h"
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/fake/FakeKit.h"
#include "tests/riplib/filters/TestCmykProfile.h"

namespace tess_test {

// The colour-management filter's tests on the scripted kit: the profiles saved,
// the library's colour engine selected and `Below` (the device under the filter,
// recording what it is told) installed. The engine is closed after each test.
template <class Below>
class ColordvFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        cms_select();
        ASSERT_EQ(kit_install(&kit.chain, &below.procs, &below, nullptr), 0);
    }
    void TearDown() override { cms_library_engine()->cms_close(cms_library_engine()); }

    const ProfileFiles profiles;
    const std::string &rgb = profiles.rgb, &cmyk = profiles.cmyk, &cmyk2 = profiles.cmyk2;
    fake_kit::FakeKit kit;
    Below below;
};

}  // namespace tess_test
