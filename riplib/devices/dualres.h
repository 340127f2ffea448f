#pragma once
#include <cstddef>
#include <cstdint>

#include "core/options/qbxopt.h"
#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/api/kit_device.h"

// The dual-resolution device: each page once as linework (LW: palette indices,
// or HC: four bytes a pixel) at lwdpi and, when the page holds contone objects,
// once more as contone (CT) at ctdpi, both from the one recorded page. The
// recording filters (splitdv, platedv, preflightdv) sort the page's objects
// into linework and contone; the playback filters (markdv, prescaledv,
// aliasdv) carry the split out pass by pass. All of them share dualres_state,
// which they reach through the page-device query (0x10503).

enum {
    DUALRES_NAME_SIZE = 1024,
    DUALRES_PLATE_COLOR_MAX = 31,
    DUALRES_PALETTE_ENTRIES = 256,
    DUALRES_RESERVED_ENTRIES = 5,  // indices 0..4, set at every page start
    DUALRES_PALETTE_LIMIT = 254,   // a count above it is an overflow
};

// The pass field: 2 between pages and in the linework pass.
enum { DUALRES_PASS_CT = 1, DUALRES_PASS_LW = 2 };

// Linework pixel values of the raster the writers receive (C, M, Y, K bytes,
// 255 = no ink), packed big-endian into a key. The marker is what markdv paints
// where a contone object lies. The kit turns a 16-bit colour component c
// (complemented, 0xFFFF = no ink) into the byte round(c / 257), so a marker
// component is DUALRES_MARKER_COMPONENT.
constexpr uint32_t DUALRES_KEY_WHITE = 0xffffffffu;
constexpr uint32_t DUALRES_KEY_MARKER = 0xfefefefeu;
constexpr uint32_t DUALRES_KEY_MARKER_BLACK = 0xfefefe00u;
constexpr uint16_t DUALRES_MARKER_COMPONENT = 254 * 257;

// Palette entry types.
enum { DUALRES_OPAQUE = 0, DUALRES_TRANSPARENT_BLACK = 224, DUALRES_TRANSPARENT = 240 };

// One palette entry, handed to the host's lwpalette callback as it stands.
struct lw_palette_entry {
    uint8_t colour[4];  // C, M, Y, K, 255 = no ink
    uint32_t type;
    uint32_t key;  // the colour bytes big-endian, C in the top byte
};
static_assert(sizeof(lw_palette_entry) == 12);

// The page record handed to the host's outputname callback (wire layout).
struct dualres_page_record {
    int32_t has_ct;
    char page_name[DUALRES_NAME_SIZE];
    char lw_name[DUALRES_NAME_SIZE];
    int32_t lw_height, lw_width;
    float lw_xres, lw_yres;
    char ct_name[DUALRES_NAME_SIZE];
    int32_t ct_height, ct_width;
    int32_t ct_yoffset, ct_xoffset;  // CT pixels from the page's top and left edges
    float ct_xres, ct_yres;
};
static_assert(sizeof(dualres_page_record) == 3116);
static_assert(offsetof(dualres_page_record, lw_name) == 1028 && offsetof(dualres_page_record, lw_height) == 2052 &&
              offsetof(dualres_page_record, ct_name) == 2068 && offsetof(dualres_page_record, ct_height) == 3092 &&
              offsetof(dualres_page_record, ct_xres) == 3108);

// Linework pixels around the contone objects; empty while x1 < x0.
struct dualres_ct_box {
    int32_t x0, x1, y0, y1;
};

struct dualres_state {
    char* name_template;               // ";filename=", held behind the record
    char filename[DUALRES_NAME_SIZE];  // of the raster being written
    int32_t format;
    uint32_t fmtoptions;
    int32_t jpeg_quality;
    void* qbxras;  // the open raster, NULL when none
    dualres_page_record page;
    char plate_color[DUALRES_PLATE_COLOR_MAX + 1];  // the last "PlateColor" comment
    int32_t page_number;                            // 1 for the first page
    char* temp_name;                                // ";temp=", held behind the record
    float page_width, page_height;                  // linework pixels, from the options
    int32_t lw_granularity, ct_granularity;
    float lwdpi, ctdpi, ct_scale;  // ct_scale = ctdpi / lwdpi
    // The linework page as the linework pass had it.
    float lw_clip_width, lw_clip_height;
    float lw_raster_width, lw_raster_height;
    float lw_clip[4];  // x0, y0, x1, y1
    int32_t mct, ict, minct, compression, vd, vp, vcd[4], act, acw, acw2, astop;
    int32_t pass;
    int32_t object_contone;  // set by CT, cleared by LW
    int32_t page_contone;    // CT messages of the page
    int32_t verbose;
    int32_t palette_count, palette_overflow, hc, autolw;
    int32_t object_mask;  // 255 from each page start
    int32_t transparent_index;
    lw_palette_entry lw_palette[DUALRES_PALETTE_ENTRIES];
    int32_t alias_mode;     // written by aliasdv
    int32_t colour_resend;  // platedv: 0, 1 pending, 2 done
    dualres_ct_box ct_box;
    kit_path* last_path;  // platedv's, with a reference
    kit_shape* last_shape;
    kit_shape* ct_union;    // aliasdv's contone union
    kit_path* ct_clip;      // markdv's saved contone clip, with a reference
    kit_path* page_rect;    // 0,0 to the page size in pixels of the current pass
    QBXopt_db* attributes;  // of the open qvras stream
    int32_t band_pending;
    // The writers' own.
    int32_t lines_written;  // of the current raster
    int32_t palette_changed;
    uint8_t* line_buffer;     // palette indices of one linework line
    int32_t lw_page_clip[4];  // the kit's page clip of the linework pass
};

// ---- The device ----------------------------------------------------------------------
// The kit's open procedure for "dualres": the device, or NULL.
kit_device* dualres_open(const char* options, int* error);
kit_page_device* dualres_pageparams(kit_device* device);
int dualres_band(kit_device* device, kit_page_device* page);
int dualres_hwresolution(kit_device* device, kit_pagedevice_request* request);
int dualres_close(kit_device* device);
// The page erase: the palette, the open raster and the pass are cleared, then
// the kit's erase reaches every device's page slot. 0 or the first error.
int dualres_reset(dualres_state* state);

// The record of the device whose band procedure runs.
inline dualres_state* dualres_of(const kit_band_context* context) {
    return static_cast<dualres_state*>(context->device->priv);
}

// ---- Passes --------------------------------------------------------------------------
// After the linework pass of a page with contone objects: the kit's page record
// set for the contone pass (clip, resolution, granularity, model, raster format).
// KIT_BAND_NEW_PASS, or a kit error.
int dualres_start_ct_pass(dualres_state* state, kit_band_context* context);
// The end of a page's last pass: the linework set-up back, the page record's
// names cleared. The kit's status for the page.
int dualres_end_page(dualres_state* state, kit_band_context* context);
// The raster format of a pass for the writer in use (message 0x10504); 0 or 234.
int dualres_request_format(bool qv, bool gray);

// ---- Palette and line conversion ------------------------------------------------------
// The five reserved entries (transparent, white, transparent, transparent with
// black, black) and a count of 5; the other entries cleared.
void dualres_palette_reset(dualres_state* state);
// The palette index of one linework pixel key; -1 when the palette is full.
int dualres_lw_index(dualres_state* state, uint32_t key);
// One kit line (four bytes a pixel) into one index byte a pixel. False when a
// colour found no room (its pixels get index 1).
bool dualres_lw_map_line(dualres_state* state, const uint8_t* line, int columns, uint8_t* indices);
// HC values in place: marker 0,0,0,0; marker with black 0,0,0,255; else each
// byte 254 -> 0, 255 -> 1, v -> 255 - v.
void dualres_lw_palette_bytes(uint8_t* line, int columns);

// ---- Filters built apart from the device -------------------------------------------------
struct dualres_hook_table {
    // Recording filters installed over the device, each 0 or a kit error; the
    // vignette detection takes its ring and tolerance from the state.
    int (*install_preflight)(kit_chain* chain);
    int (*install_platedv)(kit_chain* chain);
    int (*install_splitdv)(kit_chain* chain, const dualres_state* state);
    // Playback filters; NULL: not built yet.
    const device_procs* markdv;
    const device_procs* prescaledv;
    const device_procs* aliasdv;
};
extern dualres_hook_table dualres_hooks;
extern const dualres_hook_table dualres_default_hooks;

// The writers: the band procedures of dualres_band.
int dualres_write_qbxras(kit_band_context* context);
int dualres_write_qvras(kit_band_context* context);
