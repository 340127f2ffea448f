#pragma once

#include <string>

namespace viewer_test {

// Rips a file through the RIP job on the real libkelv3nt.so (library: its path; folder: its
// start-up files) into a ripped raster file of 1-bit CMYK plates at the resolution, asked for
// at output, which then names the file written. False with the job's log or the failure in log.
bool RipToQPM(const std::string& library, const std::string& folder, const std::string& input, int dpi,
              std::string& output, const std::string& temp, std::string& log);

// The raster file a benchmark shows: a path ending in ".qpm" as it is, any other file (a corpus
// name or a path) ripped by RipToQPM into temp. False with the reason in log.
bool RasterFileFor(const std::string& library, const std::string& folder, const std::string& file, int dpi,
                   const std::string& temp, std::string& path, std::string& log);

}  // namespace viewer_test
