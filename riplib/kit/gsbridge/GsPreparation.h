#pragma once
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "riplib/kit/gsbridge/GsChannel.h"

namespace gsbridge {

// A command to an interpreter process: Ghostscript's code, kCommandLost when the
// process was lost; what it wrote to standard output goes to `out` when given.
using GsCommand = std::function<int(GsFrameType type, std::string_view payload, std::string* out)>;
constexpr int kCommandLost = INT_MIN;

// What every interpreter of the library makes before its load and no load decides.
struct GsPreparation {
    std::map<std::string, std::string> roots;  // "%lib%" -> its folder, ending in '/'
    bool procedures = false;                   // the kit's procedures file is there
    std::string key;                           // what it depends on: the roots and the procedures file as it is on disk
};

GsPreparation PreparationFor(const std::map<std::string, std::string>& roots);

// File access cut down to Ghostscript's resources and the library's folders,
// read-only (a load permits its own folders after), then the interpreter's
// prologue; made ahead for the jobs to come (a spawner's), also the kit's
// procedures, where their file is there, and the resident fonts, under a save.
// False when a command failed.
bool Prepare(const GsCommand& command, const GsPreparation& preparation, bool ahead);

}  // namespace gsbridge
