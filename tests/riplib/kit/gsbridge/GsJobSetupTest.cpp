// The set-up a spare makes ahead, as the spawner's frames carry it.
#include "riplib/kit/gsbridge/GsJobSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gsbridge::GsFrameType;
using gsbridge::GsJobSetup;

// A payload with a NUL in it comes back whole.
const char kWriter[] = "<< /OutputDevice /pdfwrite >> setpagedevice\0x";
// The explicit length, sizeof less the closing NUL, carries the text past its inner NUL. Built
// from the bare pointer, the payload would end at setpagedevice and the NUL would go untested.
const GsJobSetup kSetup = {"/tmp/kelv3nt-abc",
                           "key",
                           {{GsFrameType::AddPath, gsbridge::EncodeInt(1) + "/tmp/kelv3nt-abc/*"},
                            {GsFrameType::RunString, std::string(kWriter, sizeof kWriter - 1)}}};

TEST(GsJobSetup, ComesBackAsItWasSentAndNothingElseIsTaken) {
    GsJobSetup decoded;
    ASSERT_TRUE(gsbridge::DecodeJobSetup(gsbridge::EncodeJobSetup(kSetup), decoded));
    EXPECT_EQ(decoded.folder, kSetup.folder);
    EXPECT_EQ(decoded.key, kSetup.key);
    ASSERT_EQ(decoded.commands.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(decoded.commands[i].type, kSetup.commands[i].type);
        EXPECT_EQ(decoded.commands[i].payload, kSetup.commands[i].payload);
    }
    // The same object still holds the first set-up, so decoding an empty one must also clear its
    // folder and commands. An empty folder is accepted here, though a relative one is refused
    // below.
    ASSERT_TRUE(gsbridge::DecodeJobSetup(gsbridge::EncodeJobSetup({}), decoded));
    EXPECT_TRUE(decoded.folder.empty() && decoded.commands.empty());

    const std::string whole = gsbridge::EncodeJobSetup(kSetup);
    GsJobSetup relative = kSetup;
    relative.folder = "tmp/kelv3nt-abc";
    GsJobSetup spawning = kSetup;
    spawning.commands.push_back({GsFrameType::Spawn, ""});
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The overlong field swaps the first four bytes, the folder's length, for 1000, more than the
    // whole message holds. In the last case the three outer fields are complete and only the frame
    // inside the third is cut, to five bytes, so the refusal has to come from reading the frame.
    const Case refused[] = {
        {"cut short", whole.substr(0, whole.size() - 1)},
        {"a field longer than the rest", gsbridge::EncodeInt(1000) + whole.substr(4)},
        {"bytes after it", whole + "x"},
        {"a folder that is not absolute", gsbridge::EncodeJobSetup(relative)},
        {"a command that is no set-up's", gsbridge::EncodeJobSetup(spawning)},
        {"a command cut short",
         gsbridge::EncodeField("") + gsbridge::EncodeField("") +
             gsbridge::EncodeField(gsbridge::EncodeFrame(GsFrameType::RunString, "x").substr(0, 5))},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(gsbridge::DecodeJobSetup(c.bytes, decoded));
    }
}

}  // namespace
