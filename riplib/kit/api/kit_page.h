#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"

// Whole-page devices. The kit renders each page into one page buffer, laid out
// as the device asked with the raster-format message (KIT_MSG_RASTER_FORMAT), and
// hands the finished page to the device's output procedure.
//
// The kit opens an output device with the chain that will hold it as the current
// chain. kit_create_page_device puts the new node at the bottom of that chain; the
// device then installs its filters on top of it (kit_install(kit_current_chain(),
// ...)). The node's private data is the output device's own record.

// Colour model codes of page-device records and raster formats.
enum kit_colour_model { KIT_MODEL_RGB = 1, KIT_MODEL_GRAY = 2, KIT_MODEL_CMYK = 4 };

// Page-device record flag bits (kit_page_device::flags), as the output devices set
// them in their page setup. The kit reads KIT_PD_ROLL and KIT_PD_ALL_SEPARATIONS;
// the devices read KIT_PD_ROLL_CLIP and KIT_PD_NEGATIVE back from the record.
enum kit_page_device_flags : uint32_t {
    KIT_PD_ROLL = 0x180,  // roll media: the page length follows the job
    // Of the roll bits, the one under which a roll page whose clip starts at the
    // first column is widened by the anti-aliasing filter's offset.
    KIT_PD_ROLL_CLIP = 0x100,
    // Set by every raster output device (whole-page, banded, dual resolution).
    KIT_PD_RASTER_DEVICE = 0x80000 | 0x40000 | 0x200,
    // The two bounding-box bits: the page is cut to the job's bounding box, or the
    // job's bounding box is not used.
    KIT_PD_AUTO_BBOX = 0x400,
    KIT_PD_IGNORE_BBOX = 0x800,
    // The page's samples run the other way: a CMYK band erases to all ones, and the
    // dual-resolution linework palette is announced with flag 0.
    KIT_PD_NEGATIVE = 0x1000,
    // A separated page's device takes all separations of a band in one call;
    // without it the kit renders the separations one after another.
    KIT_PD_ALL_SEPARATIONS = 0x8000,
    // The page is rendered as separations, one plane per colorant.
    KIT_PD_SEPARATED = 0x10000,
    // What the whole-page device clears, and what the dual-resolution device
    // clears (with the autobbox bit: it never cuts to the bounding box).
    KIT_PD_PAGE_DEVICE_CLEARED = 0x400000,
    KIT_PD_DUALRES_CLEARED = 0x20000 | 0x40 | KIT_PD_AUTO_BBOX,
};

// The codes of the page-device record's two layout bytes (kit_page_device::layout
// and layout2). A composite page carries (KIT_LAYOUT_NONE, the device's code), a
// separated one (the device's code, KIT_LAYOUT_SEPARATED); the whole-page device
// sets layout alone, to KIT_LAYOUT_NONE.
enum kit_page_layout : uint8_t {
    KIT_LAYOUT_NONE = 0,
    KIT_LAYOUT_SEPARATED = 2,
    KIT_LAYOUT_DUALRES = 6,  // the dual-resolution device's code
    KIT_LAYOUT_BANDED = 7,   // the band device's code
};

// A raster-format request: the first word says the layout (raster format word),
// the others stay 0 for whole-page rasters. The reply is 0 or a kit error code.
struct kit_raster_request {
    uint32_t words[5];
};
static_assert(sizeof(kit_raster_request) == 20);

// What the kit reads of a request's first word: the bits per pixel from bit 23 (seven
// bits), the bits that ask for one plane per colorant, and the sample kind of a composite
// plane. The devices send whole words; their other bits are the original kit's.
constexpr int KIT_RF_PIXEL_BITS_SHIFT = 23;
enum kit_raster_format_bits : uint32_t {
    KIT_RF_SEPARATED = 0x780000,
    KIT_RF_GRAY = 0x20,
    KIT_RF_RGB = 0x40,
    KIT_RF_CMYK = 0x80,
    KIT_RF_SAMPLES = KIT_RF_GRAY | KIT_RF_RGB | KIT_RF_CMYK,
};

// A finished page. Lines run from the top; samples are chunky, `samples` of them
// stored per pixel (RGB pixels have a fourth sample: unused, or alpha).
struct kit_page {
    uint8_t* data;
    int stride;  // bytes per line
    int columns, lines;
    int bits;          // per sample
    int samples;       // stored per pixel
    int colour_model;  // kit_colour_model
    double xres, yres;
};

// Page setup: a new page-device record (kit_zalloc, media record inside; the kit
// frees it), or NULL when memory runs out. The banded device takes the same.
typedef kit_page_device* (*kit_pageparams_proc)(kit_device* device);
// The end-of-page step: what the kit does with a page once it is out.
typedef int (*kit_page_end_proc)(kit_device* device, kit_page* page);
// Output of a finished page; with end_page set the procedure finishes with the
// kit's default end-of-page step and returns its result.
typedef int (*kit_page_output_proc)(kit_device* device, kit_page* page, int end_page);
// A page-device request (setpagedevice) before the kit applies it; the device may
// take entries out of it (the request is defined with the banded device).
struct kit_pagedevice_request;
typedef int (*kit_hwresolution_proc)(kit_device* device, kit_pagedevice_request* request);

// The procedures of a whole-page device, in the kit's argument order.
struct kit_page_procs {
    kit_node_proc init;  // NULL: none
    kit_pageparams_proc pageparams;
    kit_page_end_proc end;
    kit_page_output_proc output;
    void* reserved;  // always NULL
    kit_hwresolution_proc resolution;
};

// What the kit's page machinery provides (the interpreter's page module, or the
// scripted kit of the tests). Until one is registered no page device can be made.
struct kit_page_services {
    kit_device* (*create)(const kit_page_procs* procs, void* record);
    void (*release)(kit_device* device);
    int (*default_end)(kit_device* device, kit_page* page);
};
inline const kit_page_services* kit_page_provider = nullptr;
inline void kit_set_page_services(const kit_page_services* services) { kit_page_provider = services; }

// A whole-page device at the bottom of the current chain, with `record` as its
// private data; NULL when it cannot be made.
inline kit_device* kit_create_page_device(const kit_page_procs* procs, void* record);

// ---- Resolution requests --------------------------------------------------------------
// The page device the kit made last (whole-page or banded) with its resolution
// procedure: a page-device request's HWResolution is offered to it first.
struct kit_resolution_target {
    kit_device* device;
    kit_hwresolution_proc proc;
};
inline kit_resolution_target kit_resolution_device{};
inline kit_device* kit_note_resolution(kit_device* device, kit_hwresolution_proc proc) {
    if (device != nullptr) kit_resolution_device = {device, proc};
    return device;
}
// Offers the request to the resolution procedure of the current chain's page
// device, which may change the resolution or take it out; 0 when it has none.
inline int kit_offer_resolution(kit_pagedevice_request* request) {
    const kit_resolution_target target = kit_resolution_device;
    kit_chain* chain = kit_current_chain();
    if (target.proc == nullptr || chain == nullptr) return 0;
    for (kit_device* d = chain->top; d != nullptr; d = d->next) {
        if (d == target.device) return target.proc(d, request);
    }
    return 0;
}

inline kit_device* kit_create_page_device(const kit_page_procs* procs, void* record) {
    return kit_note_resolution(kit_page_provider != nullptr ? kit_page_provider->create(procs, record) : nullptr,
                               procs != nullptr ? procs->resolution : nullptr);
}
// Unlinks and frees the node (the device's record stays the device's).
inline void kit_release_page_device(kit_device* device) {
    if (device != nullptr && kit_resolution_device.device == device) kit_resolution_device = {};
    if (kit_page_provider != nullptr && device != nullptr) kit_page_provider->release(device);
}
// The kit's default end-of-page step: the page is erased for the next one.
inline int kit_page_default_end(kit_device* device, kit_page* page) {
    return kit_page_provider != nullptr ? kit_page_provider->default_end(device, page) : 0;
}
