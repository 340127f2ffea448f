#pragma once
#include <string>

#include "riplib/devices/qbxaa_filter.h"

// The anti-aliasing band device's option string: items that each begin with
// ';', keys matched by prefix in a fixed order, values up to the next ';'.

struct qbxaa_options {
    int ignorebbox = 0;
    int autobbox = 0;
    double width = 0.0;   // inches; a pixel count is stored negated; 0: 18 inches
    double height = 0.0;  // 0: 99 inches
    double dpi = 72.0;    // the output resolution; pages render at supersample x dpi
    int bits = 24;        // 8 gray, 24 RGB, anything else CMYK (32)
    int granularity = 0;
    int supersample = 2;
    int bandsize = 2000000;
    int totalsize = -1;
    int threshold = 1500000;
    int bufsize = 0;
    // Each page gets its own file: the page number is in the name.
    std::string filename = "%os%jaws%03p.out";
    int format = 1;
    int fmtoptions = 0;
    int compression = 300;
    int jpeg_quality = 0;
    int ncolors = 255;
    std::string temp = "%temp%jaws";
    int filter = AA_FILTER_TRIANGLE;
};

enum qbxaa_parse_result {
    QBXAA_PARSE_OK = 0,
    QBXAA_PARSE_UNKNOWN = 1,      // a key the device does not know
    QBXAA_PARSE_SUPERSAMPLE = 2,  // a supersampling factor below 1
};

// Parses the string over the defaults in `options`. On a failure `problem` names
// the item that failed.
qbxaa_parse_result qbxaa_parse_options(const char* text, qbxaa_options* options, std::string* problem);
// The page size in inches after the defaults for 0 (18 x 99 inches).
double qbxaa_page_width(const qbxaa_options& options);
double qbxaa_page_height(const qbxaa_options& options);
