#pragma once
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// Ghostscript's own resource folders (its search path, its colour profiles) as
// the interpreter reports them; empty when it cannot say.
std::vector<std::string> ResourceFolders(const GsCommand& command);

// File access cut down to Ghostscript's resources and the library's folders,
// read-only (a load permits its own folders after), then the interpreter's
// prologue; made ahead for the jobs to come (a spawner's), also the kit's
// procedures, where their file is there, and the resident fonts, under a save.
std::vector<GsFrame> PreparationCommands(const GsPreparation& preparation, const std::vector<std::string>& resources,
                                         bool ahead);

// The preparation made through `command`, the resource folders asked for first
// (and kept in `resources` when given, empty when the interpreter could not say).
// False when a command failed.
bool Prepare(const GsCommand& command, const GsPreparation& preparation, bool ahead,
             std::vector<std::string>* resources = nullptr);

}  // namespace gsbridge
