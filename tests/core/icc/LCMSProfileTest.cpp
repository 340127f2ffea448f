/*
 * Feeds LCMSLib::Profile with profiles built in memory by MakeProfileBytes, or with broken input,
 * and compares its answers with the specification the bytes were made from. The first test reads
 * signatures, tags and the description. The second asks an object that has no open profile, then
 * offers it input it must refuse. The third passes a profile through SaveToMemory and opens the
 * result again. The file system is used only for the refusals, inside a temporary directory.
 */
#include "core/icc/LCMSProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/icc/ICCProfileInfo.h"
#include "platform/win32/win32.h"
#include "tests/core/icc/TestProfiles.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempDir.h"

namespace {

using Ostrel::ICCProfileInfo;

TEST(LCMSProfile, TagsSignaturesAndDescription) {
    struct Case {
        const char* what;
        TestProfile profile;
        // a2b is the expected result of HasA2B and a2bIndex the number it leaves in its argument:
        // the lowest A2B tag present, so A2B1 with A2B2 gives 1, and -1 stands for none.
        bool a2b;
        int a2bIndex;
        bool rgbCurves;
        bool grayCurve;
    };
    const Case cases[] = {
        {"A2B1 and A2B2 without A2B0",
         {ICCProfileInfo::kPrinter, ICCProfileInfo::kCMYK, "press", {kTagA2B1, kTagA2B2}},
         true,
         1,
         false,
         false},
        {"all three RGB curves",
         {ICCProfileInfo::kMonitor, ICCProfileInfo::kRGB, "screen", {kTagRedTRC, kTagGreenTRC, kTagBlueTRC}},
         false,
         -1,
         true,
         false},
        {"no bTRC",
         {ICCProfileInfo::kMonitor, ICCProfileInfo::kRGB, "half", {kTagRedTRC, kTagGreenTRC}},
         false,
         -1,
         false,
         false},
        {"gray curve",
         {ICCProfileInfo::kPrinter, ICCProfileInfo::kGray, "gray", {kTagGrayTRC}},
         false,
         -1,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before profile and therefore destroyed after it, so the buffer stays valid for
        // the profile's whole life.
        const std::vector<unsigned char> bytes = MakeProfileBytes(c.profile);
        LCMSLib::Profile profile(bytes.data(), bytes.size());
        ASSERT_TRUE(profile.IsOpen());
        EXPECT_EQ(profile.GetDeviceClass(), c.profile.deviceClass);
        EXPECT_EQ(profile.GetColorSpace(), c.profile.colorSpace);
        // No case expects 7, so a HasA2B that left index untouched would fail.
        int index = 7;
        EXPECT_EQ(profile.HasA2B(index), c.a2b);
        EXPECT_EQ(index, c.a2bIndex);
        // No case has a B2A tag, so HasB2A must overwrite what HasA2B left: in the first case
        // index goes from 7 to 1 to -1.
        EXPECT_FALSE(profile.HasB2A(index));
        EXPECT_EQ(index, -1);
        EXPECT_EQ(profile.HasRGBTRCs(), c.rgbCurves);
        EXPECT_EQ(profile.HasGrayTRC(), c.grayCurve);
        std::string description;
        EXPECT_TRUE(profile.GetDescription(description));
        EXPECT_EQ(description, c.profile.description);
    }
}

TEST(LCMSProfile, EmptyAndBadProfiles) {
    // Little CMS's errors are silenced while a profile is read: no message box, nothing ends.
    int boxes = 0;
    // The lambda counts into boxes by reference, so boxes is declared first and outlives restore.
    tess_test::ScopedRestore restore(Win32SetMessageBoxSink([&](HWND, const char*, const char*, unsigned) {
                                         ++boxes;
                                         return IDOK;
                                     }),
                                     Win32SetMessageBoxSink);
    LCMSLib::Profile empty;
    EXPECT_EQ(empty.GetColorSpace(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetDeviceClass(), 0xFFFFFFFFu);
    int index = 0;
    EXPECT_FALSE(empty.HasA2B(index));
    EXPECT_FALSE(empty.HasRGBTRCs());
    // A failed read must leave the caller's string alone, which an empty string could not show.
    std::string description = "kept";
    EXPECT_FALSE(empty.GetDescription(description));
    EXPECT_EQ(description, "kept");
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_FALSE(empty.SaveToMemory());
    EXPECT_FALSE(empty.Attach(nullptr));

    // Longer than the 128 bytes of an ICC header, so the refusal has to come from the content and
    // not from a short buffer.
    const std::string garbage(300, '\x7f');
    EXPECT_FALSE(empty.OpenMem(garbage.data(), garbage.size()));
    tess_test::TempDir dir;
    EXPECT_FALSE(empty.Open(dir.file("missing.icc").c_str(), "r"));
    // A named pipe chosen as a profile is refused at once, not waited on.
    ASSERT_EQ(::mkfifo(dir.file("pipe.icc").c_str(), 0600), 0);
    EXPECT_FALSE(empty.Open(dir.file("pipe.icc").c_str(), "r"));
    EXPECT_EQ(boxes, 0);
}

TEST(LCMSProfile, SavesToMemory) {
    const std::vector<unsigned char> bytes =
        MakeProfileBytes({ICCProfileInfo::kScanner, ICCProfileInfo::kRGB, "scan", {kTagA2B0}});
    LCMSLib::Profile profile(bytes.data(), bytes.size());
    // SaveToMemory hands back only the data, so the length for opening it again comes from
    // GetSize.
    const unsigned size = profile.GetSize();
    ASSERT_GT(size, 0u);
    const auto saved = profile.SaveToMemory();
    ASSERT_TRUE(saved);
    LCMSLib::Profile again(saved.get(), size);
    std::string description;
    EXPECT_TRUE(again.GetDescription(description));
    EXPECT_EQ(description, "scan");
}

}  // namespace
