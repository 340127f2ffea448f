#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/gsbridge/GsChannel.h"

namespace gsbridge {

// What a job's interpreter does in its own folder before the load starts, which
// no job decides: the folder's control paths, and a render load's page writer
// opened there. A spare interpreter makes it ahead, in a folder made for the job
// it will take (GsSpawner); key is the same set-up for a stand-in folder, so a
// load takes a spare only when it would have made the very same set-up itself.
struct GsJobSetup {
    std::string folder;             // the job's folder, absolute; empty: no set-up
    std::string key;                // the commands as they are for a stand-in folder
    std::vector<GsFrame> commands;  // AddPath and RunString frames, in order
};

// The commands as one string (their frames one after the other).
std::string EncodeCommands(const std::vector<GsFrame>& commands);

// The set-up as a spawner's frame carries it, and back; false for bytes that are
// not such a set-up.
std::string EncodeJobSetup(const GsJobSetup& setup);
bool DecodeJobSetup(std::string_view payload, GsJobSetup& setup);

// A length-prefixed field of a frame's payload, and the next one read from `rest`
// (false when none is there whole).
std::string EncodeField(std::string_view field);
bool DecodeField(std::string_view& rest, std::string& field);

}  // namespace gsbridge
