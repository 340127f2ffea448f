#pragma once
#include <cstdint>

#include "riplib/api/kelv3nt.h"
#include "riplib/kit/api/kit_objects.h"

// The library's process-wide state: one job per load, all zero at load.

struct kelv_qbxras_slots {
    qbxras_open_fn open;                // R1
    qbxras_close_fn close;              // R2
    qbxras_geometry_fn geometry;        // R3
    qbxras_lwpalette_fn lwpalette;      // R4
    qbxras_compression_fn compression;  // R5
    qbxras_writeline_fn writeline;      // R6
    qbxras_endplate_fn endplate;        // R7
    qbxras_outputname_fn outputname;    // R8
    qbxras_names_fn names;              // R9
    qbxras_palette_fn palette;          // R10
    qbxras_writeblock_fn writeblock;    // R11
};

struct kelv_qvras_slots {
    qvras_beginpage_fn beginpage;      // G1
    qvras_newstream_fn newstream;      // G2
    qvras_writeband_fn writeband;      // G3
    qvras_closestream_fn closestream;  // G4
    qvras_writepage_fn writepage;      // G5
    void* context;
    QBXopt_db* host_options;
};

struct kelv_library_state {
    // Sequence flags.
    bool callbacks_set;
    bool started;
    bool finished;
    bool panic;
    bool flushed;
    bool abort;

    // Host callbacks.
    kelv_text_fn out;
    kelv_text_fn err;
    kelv_status_fn status;
    kelv_message_fn message;  // stored, never called
    kelv_progress_fn progress;

    kelv_qbxras_slots qbx;
    kelv_qvras_slots qv;
    bool qv_enabled;

    // The library's copy of the record: the fields through iccout; the rest stays zero.
    kelv_config config;

    unsigned poll100_count;
    unsigned poll10_count;
    int64_t last_poll_ns;  // steady clock of the last poll status sent

    kit_pdfdoc* registered_pdf;  // PDFregister's document, with the stack's reference
    void* current_context;       // the kit context whose text and status go on
};

kelv_library_state& kelv_state();

// Back to the state of a fresh load (tests of the static library use it; the
// shared library gets it from being loaded again).
void kelv_state_reset();

// Writes a library message ("[kelv::startup] ...") through the out callback,
// unless the job is being aborted or no out callback is set.
void kelv_message(const char* text);
