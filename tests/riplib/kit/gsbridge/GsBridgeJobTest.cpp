#include <gtest/gtest.h>

#include "tests/riplib/kit/gsbridge/GsTestHost.h"

namespace gsbridge_test {
namespace {

using gsbridge::GsResult;

TEST(GsBridgeJob, StartsRunsInitAndOpensTheDevice) {
    GsTestHost host;
    ASSERT_EQ(host.Start(), GsResult::Ok) << host.out << host.err;
    EXPECT_EQ(host.err, "");
    ASSERT_EQ(host.openedDevices.size(), 1u) << host.out;
    EXPECT_EQ(host.openedDevices[0], host.deviceString);
    EXPECT_EQ(host.Feed("(hello) print\n"), GsResult::Ok) << host.out << host.err;
    EXPECT_EQ(host.bridge.EndJob(), GsResult::Ok);
    EXPECT_NE(host.out.find("hello"), std::string::npos) << host.out;
}

}  // namespace
}  // namespace gsbridge_test
