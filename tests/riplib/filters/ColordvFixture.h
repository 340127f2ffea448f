#pragma once
#include <gtest/gtest.h>

#include <string>

#include "riplib/filters/cms_engine.h"
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/fake/FakeKit.h"
#include "tests/riplib/filters/TestCmykProfile.h"
#include "tests/support/TempDir.h"

namespace tess_test {

// The colour-management filter's tests on the scripted kit: the library's colour
// engine selected, `Below` (the device under the filter, recording what it is
// told) installed, and the profiles the engine opens by name saved in a folder of
// the test's own: sRGB and two copies of the CMYK profile. The engine is closed
// after each test.
template <class Below>
class ColordvFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        SaveSrgbProfile(rgb);
        SaveCmykProfile(cmyk);
        SaveCmykProfile(cmyk2);
        cms_select();
        ASSERT_EQ(kit_install(&kit.chain, &below.procs, &below, nullptr), 0);
    }
    void TearDown() override { cms_library_engine()->cms_close(cms_library_engine()); }

    TempDir dir;
    const std::string rgb = dir.file("srgb.icc"), cmyk = dir.file("cmyk.icc"), cmyk2 = dir.file("cmyk2.icc");
    fake_kit::FakeKit kit;
    Below below;
};

}  // namespace tess_test
