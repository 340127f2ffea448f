#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/printers/models/RasterFixture.h"

namespace printers_test {

// PackBits as TIFF defines it, written here apart from the printer model's packer.
std::vector<uint8_t> UnpackBits(const uint8_t* data, size_t length);

// A printer command stream taken apart, command by command.
struct DecodedStream {
    struct Pass {
        int entry = 0;  // ESC '2'
        int offset = 0, columns = 0;
        bool packed = false;
        std::vector<uint8_t> data;  // unpacked head columns
    };
    struct Band {
        std::vector<Pass> passes;
    };
    struct Tile {
        bool eg1Header = false;
        int width = 0, height = 0, copies = 0, cassettes = 0, flags = 0, resolutionCode = 0;
        std::string name;
        uint8_t table[19] = {};
        int tileGap = -1, gapAfter = -1, bandHeight = -1;
        std::vector<Band> bands;
        bool formFeed = false, jobEnd = false;
        std::string cutText;  // the cutting models' second document, ";: EC1" to "U e"
        std::string endText;
    };
    std::vector<Tile> tiles;
    std::string error;  // empty when the whole stream was understood
};

DecodedStream DecodeStream(const std::string& bytes);

// The plane one cassette-table entry printed in a tile, turned back into raster order: a
// forward tile's columns run from its right edge, a reversed tile is turned by 180 degrees.
Plane TilePlane(const DecodedStream::Tile& tile, int entry, bool reversed);

}  // namespace printers_test
