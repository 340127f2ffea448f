#pragma once
#include <cstdint>

#include "core/options/qbxopt.h"
#include "riplib/kit/api/kit_page.h"

// The page device: the kit renders a whole page into one page buffer and the
// device hands the finished page to the host in one piece, as one band through
// qvras or line by line (or as one paletted block) through qbxras.

enum { QBXPAGE_NAME_MAX = 1023 };

struct qbxpage_record {
    char* name_template;  // ";filename=", stored behind the record
    int format;           // output format code
    uint32_t fmtoptions;
    int compression;  // 300-306
    int jpeg_quality;
    int bits;  // per sample
    float width_pt, height_pt;
    int inch_height;  // the height was given as a length, not in pixels
    int granularity;
    int ncolors;            // palette size; 0: no palette
    int page_counter;       // incremented before each page is written
    float xres, yres;       // dpi
    int colour_model;       // kit_colour_model
    QBXopt_db* attributes;  // qvras attributes of the page being written, NULL between pages
    int alpha;              // fmtoption 0x10000
    char** icc_inputs;      // ";iccvecin=" split at commas
    int icc_input_count;
    char** icc_raster_inputs;  // ";iccrasin=" split at commas
    int icc_raster_count;
    char* icc_out;
    char* icc_sim;
    int constant55;
};

// The kit's open procedure for "qbxpage": the device, or NULL with *error 0 (a
// bad option, alpha without RGB, no memory) or the kit's reply to the raster
// request.
kit_device* qbxpage_open(const char* options, int* error);

// Page setup: the page-device and media records from the device's record.
kit_page_device* qbxpage_pageparams(kit_device* device);

// The writers, once per page: 0, 114 (ioerror) for a host refusal, or with
// end_page set the result of the kit's default end-of-page step.
int qbxpage_write_qvras(kit_device* device, kit_page* page, int end_page);
int qbxpage_write_qbxras(kit_device* device, kit_page* page, int end_page);

// Installs the colour-management device for an output profile; NULL until that
// device is part of the library (the page then goes on without it).
extern int (*qbxpage_install_colordv)(kit_chain* chain);
