/*
 * Turns a printer command stream back into tiles, bands and passes, then into dot planes that can
 * be compared with the source raster. DecodeStream walks the bytes once with a single cursor: a
 * header opens a tile, later commands fill that tile, and passes gather in a band until a line
 * feed files it. UnpackBits expands packed passes on the way. TilePlane works on the finished tile
 * and undoes the head's column layout and the direction of printing. Its results are complete only
 * when the stream's error is empty, since decoding stops at the first fault.
 */
#include "tests/printers/models/StreamDecoder.h"

#include <cstring>

namespace printers_test {

// A count byte of 0 to 127 copies that many bytes plus one, a negative one repeats the next byte 1
// - n times, and -128 does nothing. For example, FE 07 gives n = -2 and so three bytes of 07.
// Input that ends early yields a shorter result instead of an error, which the caller notices by
// the size.
std::vector<uint8_t> UnpackBits(const uint8_t* data, size_t length) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < length) {
        const auto n = static_cast<int8_t>(data[i++]);
        if (n >= 0) {
            for (int k = 0; k <= n && i < length; ++k) out.push_back(data[i++]);
        } else if (n != -128 && i < length) {
            out.insert(out.end(), size_t(1 - n), data[i++]);
        }
    }
    return out;
}

namespace {

// High byte first, so 05 00 reads as 1280. The casts keep bytes from 0x80 up from turning
// negative, and the bounds must be checked with need beforehand.
int Get16(const std::string& s, size_t at) { return uint8_t(s[at]) << 8 | uint8_t(s[at + 1]); }
int Get24(const std::string& s, size_t at) { return uint8_t(s[at]) << 16 | Get16(s, at + 1); }

}  // namespace

DecodedStream DecodeStream(const std::string& s) {
    DecodedStream out;
    DecodedStream::Tile* tile = nullptr;
    // Both the open band and the selected entry live outside the loop: an entry stays selected for
    // later passes, across bands too, until another ESC '2'.
    DecodedStream::Band band;
    int entry = 0;
    size_t at = 0;
    // Returns a copy of what was decoded so far, so earlier tiles survive beside the error text.
    auto fail = [&](const std::string& why) {
        out.error = why + " at byte " + std::to_string(at);
        return out;
    };
    auto need = [&](size_t n) { return at + n <= s.size(); };
    while (at < s.size()) {
        const uint8_t b = uint8_t(s[at]);
        if (b == 0x0D) {
            ++at;
            continue;
        }
        if (b == 0x0A) {
            if (!tile) return fail("LF outside a tile");
            // A band without passes is filed as well, because TilePlane derives the row position
            // from the band's index.
            tile->bands.push_back(band);
            band = {};
            ++at;
            continue;
        }
        if (b == 0x0C) {
            if (!tile) return fail("FF outside a tile");
            tile->formFeed = true;
            ++at;
            continue;
        }
        // Bare text is accepted only after the job end, and its ";" has no ESC before it, unlike
        // the end text below.
        if (b == ';' && tile && tile->jobEnd && s.compare(at, 3, ";: ") == 0) {
            // The cutter's document after the tile's raster document, up to its last command.
            const size_t end = s.find("U e", at);
            if (end == std::string::npos) return fail("cut document without its end");
            tile->cutText = s.substr(at, end + 3 - at);
            at = end + 3;
            continue;
        }
        if (b != 0x1B || !need(2)) return fail("unknown byte");
        const char c = s[at + 1];
        if (c == 'F' || c == 'G') {
            const bool eg1 = c == 'G';
            if (!need(eg1 ? 25 : 17)) return fail("short header");
            out.tiles.emplace_back();
            // Adding a tile may move the vector's storage, so the pointer is taken afresh each
            // time.
            tile = &out.tiles.back();
            tile->eg1Header = eg1;
            tile->width = Get16(s, at + 2);
            if (eg1) {
                tile->height = Get24(s, at + 4);
                tile->resolutionCode = uint8_t(s[at + 7]);
                tile->cassettes = uint8_t(s[at + 8]);
            } else {
                tile->height = Get16(s, at + 4);
                tile->copies = uint8_t(s[at + 6]);
                tile->cassettes = uint8_t(s[at + 7]);
                tile->flags = uint8_t(s[at + 8]);
            }
            const size_t nameSize = eg1 ? 16 : 8;
            const std::string field = s.substr(at + 9, nameSize);
            // A name that fills the field has no zero byte, and then the whole field is kept.
            tile->name = field.substr(0, field.find('\0'));
            at += eg1 ? 25 : 17;
        } else if (c == 'o') {
            if (!tile || !need(19)) return fail("bad table");
            // The copy includes ESC and 'o', so table indexes count from the start of the command.
            std::memcpy(tile->table, s.data() + at, 19);
            at += 19;
        } else if (c == '6') {
            if (!tile || !need(6)) return fail("bad gaps");
            tile->tileGap = Get16(s, at + 2);
            tile->gapAfter = Get16(s, at + 4);
            at += 6;
        } else if (c == '4') {
            if (!tile || !need(4)) return fail("bad band height");
            tile->bandHeight = Get16(s, at + 2);
            at += 4;
        } else if (c == '2') {
            if (!need(3)) return fail("bad select");
            entry = uint8_t(s[at + 2]);
            at += 3;
        } else if (c == '0' || c == '1') {
            const bool packed = c == '1';
            if (!tile || !need(packed ? 9 : 6)) return fail("bad band");
            DecodedStream::Pass pass;
            pass.entry = entry;
            pass.offset = Get16(s, at + 2);
            pass.columns = Get16(s, at + 4);
            pass.packed = packed;
            // A head column is 1280 dots, or 160 bytes; three raw columns take 480 bytes. Packed
            // data carries its own length instead.
            const size_t length = packed ? size_t(Get24(s, at + 6)) : size_t(pass.columns) * 160;
            at += packed ? 9 : 6;
            if (!need(length)) return fail("short band data");
            const auto* data = reinterpret_cast<const uint8_t*>(s.data() + at);
            pass.data = packed ? UnpackBits(data, length) : std::vector<uint8_t>(data, data + length);
            // This check lets TilePlane index a pass by column and row without testing bounds.
            if (pass.data.size() != size_t(pass.columns) * 160) return fail("band data of the wrong size");
            at += length;
            band.passes.push_back(std::move(pass));
        } else if (c == ':') {
            if (!tile) return fail("job end outside a tile");
            tile->jobEnd = true;
            at += 2;
        } else if (c == ';') {
            if (!tile) return fail("end text outside a tile");
            const size_t end = s.find("END.", at);
            if (end == std::string::npos) return fail("end text without END.");
            tile->endText = s.substr(at, end + 4 - at);
            at = end + 4;
        } else {
            return fail(std::string("unknown command ") + c);
        }
    }
    return out;
}

Plane TilePlane(const DecodedStream::Tile& tile, int entry, bool reversed) {
    Plane plane(tile.width, tile.height);
    for (size_t k = 0; k < tile.bands.size(); ++k) {
        for (const DecodedStream::Pass& pass : tile.bands[k].passes) {
            if (pass.entry != entry) continue;
            for (int column = 0; column < pass.columns; ++column) {
                for (int row = 0; row < 1280; ++row) {
                    // The lowest bit is the first row: row 9 is bit 1 of byte 1. Passes on the
                    // same entry add their dots together.
                    if (!((pass.data[size_t(column) * 160 + size_t(row / 8)] >> (row % 8)) & 1)) continue;
                    const int sent = int(k) * 1280 + row;
                    const int y = reversed ? tile.height - 1 - sent : sent;
                    const int x = reversed ? column : pass.columns - 1 - column;
                    // Drops the padding of the last band: at height 1500, row 220 of band 1 is
                    // sent row 1500, just outside in either direction.
                    if (y < 0 || y >= tile.height || x < 0 || x >= tile.width) continue;
                    plane.at(x, y) = 1;
                }
            }
        }
    }
    return plane;
}

}  // namespace printers_test
