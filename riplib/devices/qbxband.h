#pragma once
#include <cstdint>

#include "core/options/qbxopt.h"
#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_device.h"

struct scaler;

// The band device: the output device of ordinary ripping. The kit renders each
// page into bands of one fixed band memory and the device hands every band, or
// every plate of every band, to the host through qvras or qbxras.

enum { QBXBAND_NOISE_ENTRIES = 12007, QBXBAND_TEXT_MAX = 1023, QBXBAND_PLATE_COLOR_MAX = 80 };

// Error-diffusion state of one colors-fill image, carried from band to band.
struct qbxband_cf_entry {
    int32_t* error_row;  // follows the entry in the same block
    int32_t error;
    int32_t carry[2];
    int32_t next_noise;  // the noise table runs on across the bands of the image
};

struct qbxband_record {
    char* name_template;  // ";filename=", stored behind the record
    int format;
    int fmtoptions;
    int compression;
    int jpeg_quality;
    int lines_written;  // in the current stream or plate
    int page_width_px;  // set by the per-plate qbxras writer
    int page_height_px;
    void* qbxras;  // open qbxras output, NULL when none
    int contone;   // 8 bits, no subimages, no separations: composite writers
    int autobbox;
    int plate_index;
    int page_counter;
    int cmy;
    char* temp_folder;  // ";temp=", stored behind the name template
    float width_pt, height_pt;
    float xres, yres;  // dpi, supersampling included
    int bits;
    int roll;
    int band_size;
    int threshold;
    int buffer_size;
    int total_size;
    int granularity;
    int colorsfill;
    int reserved;
    int bluenoise;
    int32_t* noise;  // QBXBAND_NOISE_ENTRIES values, with colors-fill only
    int cf_count;    // colors-fill entries: capacity, array, current index
    qbxband_cf_entry** cf_entries;
    int cf_index;
    QBXopt_db* attributes;  // qvras attributes of the page being written
    char** icc_inputs;      // ";iccvecin=" split into names
    int icc_input_count;
    int reserved2[2];
    char* icc_out;
    char* icc_sim;
    int constant55;
    const char* icc_rgb_input;  // the RGB input profile, for spot simulation
    int ncolors;
    int supersample;
    // Resampler of the supersampled qbxras writers.
    scaler* rs;
    int rs_in_width, rs_in_height;
    int rs_out_width, rs_out_height;
    uint8_t* rs_rows;
    int rs_fed;
    int alpha;
};

// Process globals shared by every band device of the process.
extern char qbxband_plate_color[QBXBAND_PLATE_COLOR_MAX + 1];
extern char qbxband_extract_name[QBXBAND_TEXT_MAX + 1];
extern char qbxband_cutpath_name[QBXBAND_TEXT_MAX + 1];

// The kit's open procedure for "qbxband": the device, or NULL (with *error the
// RGB/CMYK conversion's code when that filter refused its configuration).
kit_device* qbxband_open(const char* options, int* error);

// Procedures of the banded device.
kit_page_device* qbxband_pageparams(kit_device* device);
int qbxband_close(kit_device* device);
int qbxband_output(kit_device* device, kit_page_device* page);
int qbxband_hwresolution(kit_device* device, kit_pagedevice_request* request);

// Frees the colors-fill entries of a page and clears their count and state.
void qbxband_free_colorsfill(qbxband_record* record);

// The record of the band device whose band procedure runs.
inline qbxband_record* qbxband_of(const kit_band_context* context) {
    return static_cast<qbxband_record*>(context->device->priv);
}
