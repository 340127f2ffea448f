#pragma once
#include <memory>

#include "jobs/raster/Raster.h"

class Plugin;

// The raster sink of print jobs: each page becomes a ripped raster file (".qpm"), a classic TIFF
// with one 1-bit plane per ink, the ink names and simulations, the job's printing options and the
// cut path in tags of their own. Reads and writes the owning job's options.
class RasterEverglaze : public Raster {
  public:
    // The private tags of the ripped raster file.
    static constexpr unsigned kTagCMYKEquivalent = 34032;
    static constexpr unsigned kTagCutPath = 65052;
    static constexpr unsigned kTagOptions = 65053;
    // What tag 65052 holds until a cut path is found; readers reject it.
    static constexpr const char* kCutPathPlaceholder = "(this space intentionally left blank)";
    static constexpr const char* kCutPathHeader = "Cut path (ASCII)\n";

    explicit RasterEverglaze(Plugin& owner);
    ~RasterEverglaze() override;

    int NewStream(QBXopt_db* attributes) override;
    int WriteBand(uint8_t** planes, int planeCount, int firstLine, int lineCount, int unused) override;
    int WriteLine(const uint8_t* line, int index) override;
    int CloseStream() override;
    int Probe() override { return 0; }
    // The job's end: the cut-path file, read into every page of the job, goes now.
    int Flush() override;

    // Makes the private tags known to libtiff, once per process (chaining the extender before).
    static void InstallTagExtender();

    struct Impl;

  private:
    std::shared_ptr<Impl> m_impl;
};
