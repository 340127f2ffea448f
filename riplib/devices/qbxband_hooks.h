#pragma once
#include "riplib/kit/api/kit_device.h"

// What the band device uses of the colour engine and of the filters that are
// built apart from it. Each hook is named after the operation it stands for; a
// NULL hook means the operation is not built into this library yet, and the band
// device then goes on without it.

struct qbxband_hook_table {
    // The colour engine.
    void (*cms_select)();                       // make the library's engine current
    int (*cms_profile_kind)(const char* name);  // 1 gray, 3 RGB, 4 CMYK, other kinds; -1 no profile
    // Gray, RGB and CMYK input, then gray, RGB and CMYK output; 0 or a kit error.
    int (*cms_open)(const char* const names[6]);
    // Splits a comma-separated list into kit strings; 0, or 170 for NULL or empty text.
    int (*split_list)(const char* text, int* count, char*** names);

    // Playback filters handed to createbandprintercanvas.
    const device_procs* colordv;
    const device_procs* colorsfilldv;

    // Recording filters installed in front of the device; each returns 0 or a kit error.
    int (*install_rgbcmyk)(kit_chain* chain);
    int (*install_cutpath)(kit_chain* chain, const char* file);
    int (*install_preflight)(kit_chain* chain);
    int (*install_textextract)(kit_chain* chain);
};

// The hooks in use; tests may replace single entries.
extern qbxband_hook_table qbxband_hooks;
// The hooks as the library is built.
extern const qbxband_hook_table qbxband_default_hooks;

// Stand-ins until the colour engine is built: the kind from the profile header's
// data colour space, and the comma split of the profile lists.
int qbxband_header_profile_kind(const char* name);
int qbxband_split_list(const char* text, int* count, char*** names);
