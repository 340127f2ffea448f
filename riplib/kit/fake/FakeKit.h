#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "riplib/kit/api/kit.h"

// A scripted kit for tests: no interpreter. A test builds a chain, sends the
// calls an interpreter would make (colours, paths, fills, images, messages, page
// ends), runs a band loop over a synthetic raster, and scripts what the
// interpreter operations do when the library calls them.
namespace fake_kit {

// What the scripted interpreter does; every member may be left empty.
struct Script {
    std::function<int(size_t main, size_t band)> mem_init;      // default 0
    std::function<int(const std::string& init_command)> start;  // default 0 (running)
    std::function<int(const std::string& data)> input;          // default 0
    std::function<void()> end_job;
    std::function<void(int code)> interrupt;
    std::function<void(int restart, int release)> shutdown;
};

// A synthetic raster that the band loop cuts into bands.
struct Raster {
    int columns = 0;  // pixels per line
    int lines = 0;
    int bytes_per_line = 0;
    int band_lines = 0;                        // lines per band; the last band may be shorter
    std::vector<std::vector<uint8_t>> planes;  // each lines * bytes_per_line bytes
};

// The process-wide kit set up for one test: constructing it resets the kit,
// installs the scripted interpreter and makes its chain the current one.
class FakeKit {
  public:
    FakeKit();
    ~FakeKit();
    FakeKit(const FakeKit&) = delete;
    FakeKit& operator=(const FakeKit&) = delete;

    Script script;
    kit_chain chain{};
    // Interpreter operations as called: "mem_init", "start", "input:<data>",
    // "end_job", "interrupt:<code>", "shutdown:<restart>,<release>".
    std::vector<std::string> calls;
    size_t main_size = 0, band_size = 0;
    std::string init_command;
    bool running = false;

    // ---- Synthetic calls down the chain -------------------------------------------
    void SetGray(double gray);
    void SetRGB(double r, double g, double b);
    void SetCMYK(double c, double m, double y, double k);
    void SetSeparation(const char* colorant, double tint);
    int Colour(int reason = 0);
    // Makes the font current (NULL: no current font) and calls slot 17.
    int SetFont(kit_font* font, int reason = 0);
    int Rect(double x0, double y0, double x1, double y1);  // a closed path through slot 5
    int Fill(int rule = 0);
    int Stroke(float width = 1.0f);
    int Clip(int kind = 0);
    int Text(const char* text, double x, double y);
    // preimage, one image call per row, postimage.
    int Image(kit_image& image, const std::vector<std::vector<uint8_t>>& rows);
    int Shading(kit_shading& shading, bool radial);
    int Message(uint32_t number, void* data = nullptr, int length = 0);
    int PageStart();
    int PageEnd();  // message 2
    int EndJob();   // message 7

    // Runs an operator of the kit's operator table by name.
    int RunOperator(const char* name);

    // ---- Whole-page devices (kit_create_page_device) ------------------------------
    // The page device made last, its procedures and the raster format it asked for.
    kit_device* page_device = nullptr;
    const kit_page_procs* page_procs = nullptr;
    uint32_t raster_format = 0;
    int raster_reply = 0;           // non-zero: the reply to every raster-format request
    int end_pages = 0;              // default end-of-page steps run
    int end_result = 0;             // and their result
    kit_page_device page_params{};  // the record of the last page setup
    // One page through the page device: page setup, a page buffer laid out as the
    // device asked and erased with the media fill byte, paint, then the output
    // procedure with end_page; its result. VMerror without a page-device record,
    // rangecheck without a usable raster format.
    int RunPage(const std::function<void(kit_page&)>& paint, int end_page = 1);

    // Calls proc for each band from the top; a reply of 2 renders the same band
    // again (at most max_again times in a row), any other non-zero reply ends the
    // loop and is returned.
    int RunBandLoop(const Raster& raster, const std::function<int(kit_band*)>& proc, int max_again = 4);
};

// Registers (kit) or withdraws (NULL) the scripted page machinery; FakeKit's
// constructor and destructor call it.
void BindPageServices(FakeKit* kit);

// A device that writes every call it gets into a shared log ("<tag>:<slot>") and
// then returns `result` (or forwards, when forward is set).
struct Recorder {
    std::string tag;
    std::vector<std::string>* log = nullptr;
    bool forward = true;
    int result = 0;
    device_procs procs{};
    // Messages as received: number, length, data bytes.
    std::vector<std::tuple<uint32_t, int, std::string>> messages;

    Recorder(std::string tag, std::vector<std::string>* log, bool forward = true);
    int Install(kit_chain* chain, kit_device** out = nullptr);
};

}  // namespace fake_kit
