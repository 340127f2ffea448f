#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_records.h"

// The banded printer device: an output device whose pages the kit renders band by
// band into one fixed band memory and hands, band after band, to the device's
// band procedure. The device supplies its page-setup, output, end and resolution
// procedures; the kit owns the band loop.

struct kit_band_context;

// ---- What the device gives the kit ---------------------------------------------------
// Page setup and resolution change take the procedures of whole-page devices
// (kit_page.h). A finished page: the device renders it through kit_band_loop and
// returns the loop's result. The page device's colour_model[0] is the page's
// colour model as the job set it (kit_colour_model).
typedef int (*kit_band_output_proc)(kit_device* device, kit_page_device* page);

// The procedures of createbandprintercanvas, in its argument order.
struct kit_band_canvas_procs {
    kit_node_proc init;                  // the device is created (kelv_zero_proc: nothing to do)
    kit_pageparams_proc pageparams;      // page setup
    kit_node_proc end;                   // the device is ended
    kit_band_output_proc output;         // a finished page
    void* unused;                        // a null slot
    kit_hwresolution_proc hwresolution;  // a resolution change
};

// How the band memory is to be used.
struct kit_bandspec {
    const char* temp_folder;  // where the kit may spill bands
    void* memory;             // the band memory block (kit_band_memory)
    int reserved;             // 0
    int size_mode;            // 1: (band size, threshold) follow; 0: (total size, band size)
    int size1, size2;
    int buffer_size;
    int workers;  // threads that render bands, each with its own band memory; 0: one per core
    // 1: the output procedure returns the loop's result and does nothing after
    // it, its band procedure asks for one pass and its records stay as they are
    // while the page's bands are handed, so they may be handed while the next
    // page is recorded (kit_band_page_end), and its bands may be of any height:
    // a page is cut into a band for every worker at least. 0: each page is out
    // before the next, in bands of the height the band memory gives.
    int overlap;
    // What the device does to each rendered band before its band procedure gets
    // it (the 1-bit writers' bit order), run on the thread that rendered the
    // band, so that it goes on the workers beside the other bands: it touches
    // only the band's planes. The kit runs it after every rendering of a band,
    // a band rendered again included, so no rendered band reaches the band
    // procedure without it; it then sets the band's `finished`. NULL: nothing.
    void (*finish_band)(kit_band* band);
};

// The HWResolution entry of a page-device request: the resolution procedure may
// take it out (has_hwresolution 0), so the kit keeps the device's resolution.
struct kit_pagedevice_request {
    int has_hwresolution;
    double hwresolution[2];
};

// ---- What the kit hands a band procedure ---------------------------------------------
enum kit_band_status {
    KIT_BAND_CONTINUE = 0,              // go on with the next band
    KIT_BAND_PAGE_DONE = 1,             // the page (or the plate being rendered) is complete
    KIT_BAND_RENDER = KIT_REPLY_AGAIN,  // render the band (again) and call back
    // At the pass's last band: play the recorded page back again, as the page
    // device's record now says (its clip box as the pass's area, resolution,
    // granularity) in the layout of the last raster-format request.
    KIT_BAND_NEW_PASS = 3,
};

struct kit_band_context {
    kit_device* device;     // the banded device; its priv is the output device's record
    kit_page_device* page;  // the page device of the page being rendered
    kit_band* band;         // the band: planes (with order numbers), line ranges, separation
    int colour_model;       // the page's kit_colour_model (gray also for separations)
    double xres, yres;      // the page's resolution in dpi
    int ncolorants;         // the page's colorants in separation order
    const kit_nameobj* const* colorants;
    // Set by the band procedure, read by the kit when it returns.
    int consumed;   // lines of the band the procedure has taken
    int page_done;  // the procedure has finished the page or plate
};

// A band procedure: called for each band from the top of the page down; the first
// call of a page may come before anything has been rendered into the band.
typedef int (*kit_band_proc)(kit_band_context* context);

// The band procedure takes lines of the band.
inline void kit_band_consume(kit_band_context* context, int lines) { context->consumed += lines; }
// The band procedure ends the page (or, rendering separations one by one, the plate).
inline int kit_band_page_done(kit_band_context* context) {
    context->page_done = 1;
    return KIT_BAND_PAGE_DONE;
}
// The status that makes the kit render the band and call the procedure again.
inline int kit_band_render(kit_band_context*) { return KIT_BAND_RENDER; }

// ---- The kit's operations ------------------------------------------------------------
// The renderer behind the banded device (the scripted kit in tests, the raster engine
// in the library) registers these; without one no banded device can be made.
struct kit_band_services {
    kit_device* (*create)(const kit_band_canvas_procs* procs, void* priv, const kit_bandspec* spec,
                          const device_procs* const* filters);
    int (*loop)(kit_device* device, kit_band_proc proc);
    // The erase-page step of the banded device; NULL: the page slots alone.
    int (*erase)();
};

inline const kit_band_services* kit_band_provider = nullptr;
inline void kit_set_band_services(const kit_band_services* services) { kit_band_provider = services; }

// How the results of isolated Gray and RGB groups convert on pages whose
// colours no device above converts (kit_raster_setup's gray_groups and
// rgb_groups), as the library gives them: the band device asks on the kit's
// thread before it renders a page with transparency that holds such a group,
// for the page's kit_colour_model (what it leaves NULL: the page model's own
// conversion); what it is given lasts until it hears that the job ended.
struct kit_group_conversions {
    void (*page)(int model, kit_group_conversion* gray, kit_group_conversion* rgb);
    void (*end_job)();
};
inline const kit_group_conversions* kit_group_conversion_provider = nullptr;
inline void kit_set_group_conversions(const kit_group_conversions* conversions) {
    kit_group_conversion_provider = conversions;
}

// A banded printer device with the device's procedures and private record at the
// bottom of the current chain (the recording chain, whose calls go into the page's
// display list). The filters of the NULL-terminated list form the playback chain
// between the display list and the renderer, the first entry on top, so it gets
// the played-back page first; they are installed with no private data (their init
// slot may set it) and removed with the device. NULL when it cannot be made.
inline kit_device* createbandprintercanvas(const kit_band_canvas_procs* procs, void* priv, const kit_bandspec* spec,
                                           const device_procs* const* filters) {
    return kit_note_resolution(
        kit_band_provider != nullptr ? kit_band_provider->create(procs, priv, spec, filters) : nullptr,
        procs != nullptr ? procs->hwresolution : nullptr);
}

// The kit's erase-page step, which it also runs when a page starts: the page slot
// of every device of the current chain (each passes it on), then the page painted
// in the erase colour (kit_colour.erase set) down the chain. 0 or the first error.
inline int kit_erase_page() {
    if (kit_band_provider != nullptr && kit_band_provider->erase != nullptr) return kit_band_provider->erase();
    kit_chain* chain = kit_current_chain();
    return chain != nullptr ? kit_call(&device_procs::page, chain) : 0;
}

// Renders the current page of the banded device band by band through proc. The
// result: 0 when the page is done, else the procedure's or the kit's error code.
inline int kit_band_loop(kit_device* device, kit_band_proc proc) {
    return kit_band_provider != nullptr ? kit_band_provider->loop(device, proc) : KIT_E_configurationerror;
}
