#pragma once
// The scripted stand-in for libkelv3nt.so: the test program holds the script and the record,
// the fake library finds them through fake_kelv_host() (exported by the test program) at every
// call, so that they outlive each load of the library.
#include <cstdint>
#include <string>
#include <vector>

#include "riplib/api/kelv3nt.h"

struct FakeKelvPage {
    int width = 64;  // pixels
    int height = 16;
    double resolution = 300;
    std::vector<std::string> inks{"Cyan", "Magenta", "Yellow", "Black"};
    std::vector<int> bandHeights{16};                             // the bands in order; their sum is the page height
    std::string name;                                             // the "name" attribute
    std::vector<std::pair<std::string, std::string>> attributes;  // further attributes
};

struct FakeKelvScript {
    int callbacksResult = 0;
    int startupResult = 0;
    int inputResult = 0;
    int finishResult = 0;
    // The call that throws instead of answering: "startup", "input" or "finish".
    std::string throwIn;
    // Sent on each input call, in order: status codes, then text through out and err, then pages.
    std::vector<int> statusCodes;
    std::string outText;
    std::string errText;
    std::vector<FakeKelvPage> pages;
};

struct FakeKelvRecord {
    std::vector<std::string> calls;  // "kelv_startup", "kelv_input 12", "status 5 -> 0", ...
    int loads = 0;
    int unloads = 0;
    kelv_config config{};        // the library's part, as copied at start-up
    std::string libdir, tmpdir;  // texts of the copied record
    std::string input;           // every byte fed
    bool qvras = false;          // QV output enabled
    struct {
        qbxras_open_fn open = nullptr;
        qbxras_close_fn close = nullptr;
        qbxras_geometry_fn geometry = nullptr;
        qbxras_lwpalette_fn palette = nullptr;
        qbxras_compression_fn compression = nullptr;
        qbxras_writeline_fn writeLine = nullptr;
        qbxras_endplate_fn endPlate = nullptr;
        qbxras_outputname_fn outputName = nullptr;
        qbxras_names_fn names = nullptr;
    } qbx;  // the QBX raster callbacks last registered
};

struct FakeKelvHost {
    FakeKelvScript script;
    FakeKelvRecord record;
    void Reset() { *this = FakeKelvHost{}; }
};

// Defined by the test program (FakeKelvHost.cpp) and exported to the fake library.
extern "C" FakeKelvHost* fake_kelv_host();

// The byte at (plane, line, byte) of every band the fake writes, so that a test can check what a
// sink made of it; lines are page lines, bits past the width are zero.
inline uint8_t FakeKelvByte(int plane, int line, int byte, int width) {
    uint8_t value = static_cast<uint8_t>(plane * 37 + line * 11 + byte * 3 + 1);
    const int lastByte = (width - 1) / 8;
    if (byte == lastByte && width % 8 != 0) value &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    return value;
}
