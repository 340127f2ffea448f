#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_band_canvas.h"

// The scripted kit's banded printer device: createbandprintercanvas puts the
// device at the bottom of the current chain, page setup and output run when the
// test says so, and the band loop cuts a synthetic page into bands of one band
// height (the last band shorter, or with `overhang` reaching below the page),
// each band through the device's finish_band before its band procedure gets it.
namespace fake_kit {

// A page as the kit would render it.
struct BandPage {
    int colour_model = KIT_MODEL_CMYK;
    double xres = 200.0, yres = 200.0;
    int columns = 0;
    int lines = 0;
    int bytes_per_line = 0;                    // line stride of every plane
    int band_lines = 0;                        // band height; 0: the whole page in one band
    bool overhang = false;                     // the last band has the full band height
    std::vector<std::string> colorants;        // the page's colorants in separation order
    std::vector<std::vector<uint8_t>> planes;  // lines * bytes_per_line bytes each
    std::vector<int> orders;                   // order number of each plane; empty: 1, 2, ...
    bool one_separation_at_a_time = false;     // each plane rendered in a pass of its own
    int max_again = 4;                         // renders of one band in a row
};

// One call of the band procedure as the kit saw it.
struct BandCall {
    int separation;
    int first_line, last_line;
    int status;
    int consumed;
    int page_done;
};

class FakeBandCanvas {
  public:
    // Registers the scripted band machinery; a FakeKit must exist already.
    FakeBandCanvas();
    ~FakeBandCanvas();
    FakeBandCanvas(const FakeBandCanvas&) = delete;
    FakeBandCanvas& operator=(const FakeBandCanvas&) = delete;

    // What createbandprintercanvas was given (the device made last).
    kit_device* device = nullptr;
    kit_band_canvas_procs procs{};
    kit_bandspec spec{};
    std::vector<const device_procs*> filters;
    int creates = 0;
    bool refuse_create = false;  // createbandprintercanvas returns NULL

    // Messages that reached the device: number and data bytes. Raster-format
    // requests get raster_reply, the page-device query the device's record.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages;
    int raster_reply = 0;

    kit_page_device page_params{};  // the record of the last page setup
    BandPage page;
    std::vector<BandCall> calls;  // band procedure calls of every page so far

    int SetupPage();   // page setup: VMerror when the device gives no record
    int OutputPage();  // the finished page: the device's output procedure, its result
    int Resolution(kit_pagedevice_request* request);
    int End();  // ends the device with the filters in front of it (its end procedure runs)

    // The words of the raster-format requests, in order.
    std::vector<uint32_t> RasterFormatWords() const;
};

}  // namespace fake_kit
