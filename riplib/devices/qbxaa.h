#pragma once
#include <cstdint>

#include "core/options/qbxopt.h"
#include "riplib/devices/qbxaa_filter.h"
#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_device.h"

class qbxaa_page_raster;

// The anti-aliasing band device: each page is rendered at f times the output
// resolution, band by band, and every band is filtered down to the output
// resolution before its rows go to the host (smooth contone output). It installs
// no filter devices.

struct qbxaa_record {
    char* name_template;  // stored behind the temp folder
    int format;
    int fmtoptions;
    int compression;
    int jpeg_quality;
    void* qbxras;           // open qbxras output, NULL when none
    QBXopt_db* attributes;  // qvras attributes of the page being written
    int lines_written;
    char* temp_folder;  // stored behind the record
    int page_counter;
    float width_px, height_px;  // at the output resolution
    int granularity;
    float dpi;  // the output resolution
    int roll;   // always 1: the page takes the job's size
    int ignorebbox;
    int autobbox;
    int filter_kind;  // AA_FILTER_BOX or AA_FILTER_TRIANGLE
    int supersample;
    uint32_t raster_request[5];
    int reserved;
    int bits;                   // 8 gray, 24 RGB, 32 CMYK
    aa_filter* filter;          // the weight tables, for the device's life
    qbxaa_page_raster* raster;  // the output raster of the page being written
    int ncolors;
    int band_size, threshold, total_size, buffer_size;
};

// The kit's open procedure for "qbxaa": the device, or NULL (with *error the
// kit's code of a refused raster-format request).
kit_device* qbxaa_open(const char* options, int* error);

kit_page_device* qbxaa_pageparams(kit_device* device);
int qbxaa_close(kit_device* device);
int qbxaa_output(kit_device* device, kit_page_device* page);
int qbxaa_hwresolution(kit_device* device, kit_pagedevice_request* request);

// The band procedures: through qvras when the host registered it, else qbxras.
int qbxaa_write_qvras(kit_band_context* context);
int qbxaa_write_qbxras(kit_band_context* context);

// Frees the output raster of the page (at its end, on a failure, at close).
void qbxaa_free_raster(qbxaa_record* record);
