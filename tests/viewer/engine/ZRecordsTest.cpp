// The image records: defaults, image identity and tile keys.
#include <gtest/gtest.h>

#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZSubImageInfo.h"

namespace {

TEST(ZRecords, Defaults) {
    // A const object declared without an initializer compiles only while the type supplies its own
    // defaults, so this test also depends on them being there.
    const ZChannel channel;
    EXPECT_EQ(channel.m_nMin, -1);
    EXPECT_EQ(channel.m_nMax, -1);
    for (auto sim : channel.m_nCMYKSim) EXPECT_EQ(sim, 0);
    const ZImageDescription description;
    EXPECT_EQ(description.m_dWidth, -1.0);
    EXPECT_EQ(description.m_xResolution.GetUnit(), 0);
    EXPECT_EQ(description.m_yResolution.GetValue(), 1.0);
    EXPECT_EQ(ZImageInfo::Empty().GetSerialId(), 0);
    EXPECT_TRUE(ZImageInfo::Empty().GetPath().empty());
}

TEST(ZRecords, ImagesAreTheSameBySerialAndPath) {
    ZImageInfo a, b;
    // Serial 0 is what Empty() reports, so a freshly made image must get another number, and two
    // of them must differ.
    EXPECT_NE(a.GetSerialId(), 0);
    EXPECT_NE(a.GetSerialId(), b.GetSerialId());
    EXPECT_TRUE(a.IsSameImage(a));
    EXPECT_FALSE(a.IsSameImage(b));
    EXPECT_TRUE(ZImageInfo::SameImage(nullptr, nullptr));
    EXPECT_FALSE(ZImageInfo::SameImage(&a, nullptr));

    // GetPath() reads the path from the first description; giving the image one must not stop it
    // from being the same as itself.
    a.m_vDescriptions.resize(1);
    a.m_vDescriptions[0].m_sPath = "/tmp/a.qpm";
    EXPECT_TRUE(a.IsSameImage(a));
    EXPECT_EQ(a.GetPath(), "/tmp/a.qpm");
}

TEST(ZRecords, TileKeys) {
    ZImageInfo image, other;
    const RECT r = {0, 0, 99, 49};
    const ZSubImageInfo key(&image, r, 0.5, 0x7, false);
    struct Case {
        ZSubImageInfo other;
        bool equal;
        const char* what;
    };
    // Apart from the first, each row changes a single field of the key, so a failure points at the
    // field that was not compared.
    const Case cases[] = {
        {ZSubImageInfo(&image, r, 0.5, 0x7, false), true, "same key"},
        {ZSubImageInfo(&image, r, 0.5, 0x3, false), false, "other channel mask"},
        {ZSubImageInfo(&image, r, 0.5000001, 0x7, false), false, "zoom compared exactly"},
        {ZSubImageInfo(&image, r, 0.5, 0x7, true), false, "quick"},
        {ZSubImageInfo(&image, RECT{0, 0, 99, 48}, 0.5, 0x7, false), false, "rectangle"},
        {ZSubImageInfo(&other, r, 0.5, 0x7, false), false, "image"},
    };
    for (const Case& c : cases) EXPECT_EQ(key == c.other, c.equal) << c.what;

    // The creation time is no part of the identity: a copy stamped 1000 later still matches.
    ZSubImageInfo later(key);  // another tick count, the same key
    later.m_nCreated = key.m_nCreated + 1000;
    EXPECT_TRUE(later == key);

    // 0x80000005 has bits 0, 2 and 31 set. Channel 32 wraps to bit 0 and channel 34 to bit 2, so
    // both read as on.
    const ZSubImageInfo channels(&image, r, 1, 0x80000005u, false);
    EXPECT_TRUE(channels.IsChannelOn(0));
    EXPECT_FALSE(channels.IsChannelOn(1));
    EXPECT_TRUE(channels.IsChannelOn(31));
    EXPECT_TRUE(channels.IsChannelOn(32));  // modulo 32
    EXPECT_TRUE(channels.IsChannelOn(34));
}

}  // namespace
