#pragma once

// A new qbxras output file of a banded device: its name from the template,
// open, geometry, the palette size in the host's handle record, compression.

struct qbxras_file {
    const char* name_template;
    int bits;  // of the file name's expansion and the geometry
    int kind;  // raster kind: 100 gray, 101 RGB, 103 CMYK, 113 CMY
    int format;
    int fmtoptions;
    int page;                 // page number of the file name
    const char* colour_name;  // NULL: none
    int columns, lines;       // the file's pixels
    double xres;              // the file's resolution, for its name
    double width_in, height_in;
    int samples;
    int unit;  // last geometry argument: 200 or 201
    int ncolors;
    int compression, jpeg_quality;
};

// The handle, or NULL when the name cannot be made or the host refuses the file.
void* qbxras_open_file(const qbxras_file& file);
