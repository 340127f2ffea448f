// A ripped raster file given to the reprint is outside input: whatever its bytes, reading the
// settings stored in it and its ink names, and printing it (its planes, its cut path) through a
// cutter model into a recording connection may not crash or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/ErrStack.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginPrint.h"
#include "tests/fuzz/FuzzInputFile.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"

namespace {

// Rasters of more dots than this are read for their settings but not printed: the band loop,
// not the reading, would take the time.
constexpr long long kMaxDots = 1 << 20;

// The input, with the resource folder and the registry of the run's own beside it, and one
// print job for the run: each input's settings are read into a copy of its job options.
struct Sandbox {
    fuzz_support::FuzzInputFile input{"input.qpm"};
    tess_test::ScopedEnv resources{"QPMResDir", input.folder().path()};
    tess_test::ScopedRegistry registry{input.folder().file("registry.sqlite")};
    PluginPrint plugin;

    Sandbox() {
        plugin.GetPrefs().Create();
        plugin.DefineOptions();
    }
};

void Print(const char* path, ErrStack& errors) {
    printers_test::RecordingModel<VeltoEG1> model;
    model.SetErrStack(&errors);
    if (model.OpenInput(path)) {
        const int inks = std::min(model.GetInkCount(), int(VeltoEG::kMaxChannels));
        std::vector<int> ids, orders, passes(size_t(std::max(inks, 0)), 1);
        std::vector<const char*> handling(size_t(std::max(inks, 0)), "process");
        for (int i = 0; i < inks; ++i) ids.push_back(i + 1), orders.push_back(i + 1);
        model.SetPrinter("recorder", "ethernet");
        if (model.IsPrintFile() ||
            model.SetCassettes(inks, ids.data(), handling.data(), orders.data(), passes.data(), false))
            model.Print();
    }
    model.Reset();
    model.SetErrStack(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    const char* path = sandbox.input.path().c_str();
    if (!sandbox.input.Write(data, size)) return 0;
    ErrStack errors;
    {
        // The job's options as they stand before a file is read.
        QBXOptsDb options(sandbox.plugin.GetJobOptions());
        if (sandbox.plugin.LoadRasterFileOptions(&errors, path, options) != 0) return 0;
        const long long dots =
            (long long)options.GetInt("printing_wpix", 0) * (long long)options.GetInt("printing_hpix", 0);
        if (dots > kMaxDots || dots < 0) return 0;
    }
    Print(path, errors);
    return 0;
}
