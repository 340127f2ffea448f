#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace gsbridge {

// What a job's interpreter process may do, set in the process before it reads
// anything of the job: its private folder is its working folder (and TMPDIR),
// its address space and the files it writes are limited.
struct GsJobRights {
    std::string folder;
    uint64_t memoryLimit = 0;  // bytes of address space; 0: none
    uint64_t fileLimit = 0;    // bytes the process may write into one file; 0: none
};

// The rights as a spawner's frame carries them, and back; false for bytes that
// are not such a frame.
std::string EncodeJobRights(const GsJobRights& rights);
bool DecodeJobRights(std::string_view payload, GsJobRights& rights);

// Enters the folder and sets the limits in the calling process (no core files).
// Only calls that are safe between fork and exec of a threaded process are made.
bool EnterJobRights(const GsJobRights& rights);

}  // namespace gsbridge
