#pragma once
#include <string>

// The band device's option string: items that each begin with ';', keys matched
// by prefix in a fixed order, values up to the next ';'.

struct qbxband_options {
    int format = 1;
    int fmtoptions = 0;
    int subimages = 0;
    int separations = 0;
    int compression = 300;
    int jpeg_quality = 75;
    int colorsfill = 0;
    int roll = 1;
    int granularity = 0;
    int color = 4;  // 4 CMYK, 1 RGB, 2 GRAY
    int bits = 1;
    int bluenoise = 0;
    double largenoise = 5000.0;
    int cmy = 0;
    double width = 0.0;  // inches; a pixel count is stored negated
    double height = 0.0;
    int autobbox = 0;
    double dpi = 200.0;
    double ydpi = 0.0;
    int bandsize = 2000000;
    int threshold = 1500000;
    int bufsize = 0;
    int totalsize = -1;
    int bandworkers = 0;  // threads rendering bands; 0: the host's or one per core
    int supersample = 1;
    int ncolors = 255;
    std::string filename = "output.%3p";
    std::string temp = "%temp%jaws";
    std::string extract;
    std::string sextract;
    std::string iccout, iccoi, iccsim, iccvecin, iccrasin;  // empty: not given
    bool has_separator = false;                             // the string holds a ';' at all
};

enum qbxband_parse_result {
    QBXBAND_PARSE_OK = 0,
    QBXBAND_PARSE_UNKNOWN = 1,   // an unknown key or fmtoption keyword
    QBXBAND_PARSE_TOO_LONG = 2,  // a text longer than QBXBAND_TEXT_MAX
};

// Parses the string over the defaults in `options`. On a failure `problem` names
// the item that failed.
qbxband_parse_result qbxband_parse_options(const char* text, qbxband_options* options, std::string* problem);
