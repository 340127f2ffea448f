#pragma once
#include <cstdint>
#include <string>

// The dual-resolution device's option string: items that each begin with ';',
// keys matched in a fixed order, values up to the next ';'.

struct dualres_options {
    int format = 3;
    int transparent_index = 2;  // the format decides it
    uint32_t fmtoptions = 0;
    double width = 8.5;  // inches; a pixel count is stored negated
    double height = 11.0;
    double lwdpi = 1200.0;
    double ctdpi = 304.8;
    int ict = 0;
    int mct = 0;
    int vd = 0;
    int vp = 3;
    int vcd = 80;
    int act = 128;
    int acw = 3;
    int acw2 = 2;
    int astop = 1;
    int lwgran = 16;
    int ctgran = 2;
    int bandsize = 4000000;
    int threshold = 350000;
    int imagelimit = 500000;
    int bufsize = 0;
    int totalsize = -1;
    int compression = 300;
    int jpeg_quality = 75;
    std::string filename = "output";
    std::string temp = "%temp%jaws";
    int verbose = 0;
};

// The longest name template and temporary-file name kept; longer text is cut.
enum { DUALRES_TEXT_MAX = 511 };

// Parses the string over the defaults in `options`. False for an unknown key,
// which `problem` then holds with the rest of the string.
bool dualres_parse_options(const char* text, dualres_options* options, std::string* problem);
