/*
 * Runs the lcms1 functions on profile data made by Little CMS 2 and on data that is no profile.
 * Profiles pass between the two interfaces as bytes, not as handles. The error action is a
 * process-wide setting, so the test that changes it puts the old one back, and message boxes go to
 * a counting sink while it runs.
 */
#include "platform/lcms1/lcms1.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/ScopedRestore.h"

namespace {

// Counts the message boxes shown while it lives.
struct BoxCounter {
    int shown = 0;
    // Setting a sink returns the previous one, which is put back when the counter is destroyed.
    // The lambda holds this, so a counter must stay where it was made.
    tess_test::ScopedRestore<MessageBoxSink, MessageBoxSink (*)(MessageBoxSink)> restore{
        Win32SetMessageBoxSink([this](HWND, const char*, const char*, unsigned) {
            ++shown;
            return IDOK;
        }),
        Win32SetMessageBoxSink};
};

TEST(Lcms1, ErrorActionShowsOrIgnoresLittleCmsErrors) {
    // Longer than the 128-byte ICC header, but without a valid one.
    const std::string garbage(200, 'x');
    BoxCounter boxes;
    const int before = lcms1::cmsErrorAction(lcms1::LCMS_ERROR_IGNORE);
    EXPECT_EQ(lcms1::cmsOpenProfileFromMem(garbage.data(), garbage.size()), nullptr);
    EXPECT_EQ(boxes.shown, 0);
    EXPECT_EQ(lcms1::cmsErrorAction(lcms1::LCMS_ERROR_SHOW), lcms1::LCMS_ERROR_IGNORE);
    EXPECT_EQ(lcms1::cmsOpenProfileFromMem(garbage.data(), garbage.size()), nullptr);
    EXPECT_GE(boxes.shown, 1);  // an error is shown, and the process goes on
    lcms1::cmsErrorAction(before);
}

TEST(Lcms1, ProfileQueriesAndSerialisation) {
    cmsHPROFILE made = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills the buffer.
    ASSERT_TRUE(cmsSaveProfileToMem(made, nullptr, &size));
    std::vector<unsigned char> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(made, bytes.data(), &size));
    cmsCloseProfile(made);

    lcms1::cmsHPROFILE profile = lcms1::cmsOpenProfileFromMem(bytes.data(), bytes.size());
    ASSERT_NE(profile, nullptr);
    // Signatures hold four ASCII characters with the first in the highest byte: R 0x52, G 0x47, B
    // 0x42, space 0x20.
    EXPECT_EQ(lcms1::cmsGetColorSpace(profile), 0x52474220u);   // 'RGB '
    EXPECT_EQ(lcms1::cmsGetDeviceClass(profile), 0x6D6E7472u);  // 'mntr'
    EXPECT_TRUE(lcms1::cmsIsTag(profile, 0x72545243));          // 'rTRC'
    EXPECT_FALSE(lcms1::cmsIsTag(profile, 0x41324230));         // 'A2B0'
    EXPECT_STREQ(lcms1::cmsTakeProductDesc(profile), "sRGB built-in");
    std::size_t needed = 0;
    ASSERT_TRUE(lcms1::_cmsSaveProfileToMem(profile, nullptr, &needed));
    // More than the bare ICC header, so tags are counted too.
    EXPECT_GT(needed, 128u);
    std::vector<unsigned char> again(needed);
    EXPECT_TRUE(lcms1::_cmsSaveProfileToMem(profile, again.data(), &needed));
    EXPECT_TRUE(lcms1::cmsCloseProfile(profile));
    EXPECT_EQ(lcms1::cmsOpenProfileFromFile("/nonexistent/x.icc", "r"), nullptr);
}

}  // namespace
