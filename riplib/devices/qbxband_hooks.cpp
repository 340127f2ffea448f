/*
 * Binds the band device's table of operations to the functions built into the library. Most
 * entries are plain forwards; small adapters fit the rest to the table's signatures. The const
 * table is the reference copy, and the mutable one starts as a copy of it, so replacing an entry
 * there leaves the defaults intact.
 */
#include "riplib/devices/qbxband_hooks.h"

#include <cstdio>
#include <cstring>

#include "riplib/devices/colorsfilldv.h"
#include "riplib/filters/cms_engine.h"
#include "riplib/filters/cmykdv.h"
#include "riplib/filters/colordv.h"
#include "riplib/filters/cutpathdv.h"
#include "riplib/filters/preflightdv.h"
#include "riplib/filters/xmldv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {
int install_rgbcmyk(kit_chain* chain) { return cmykdv_install(chain); }
int install_cutpath(kit_chain* chain, const char* file) {
    const int rc = cutpathdv_install(chain);
    // The name is set only once the filter is installed, so a failed install leaves the earlier
    // name alone.
    if (rc == 0) cutpathdv_set_filename(file);
    return rc;
}
int install_preflight(kit_chain* chain) { return preflightdv_install(chain); }
int install_textextract(kit_chain* chain) { return xmldv_install(chain); }
// The band device names six roles; the third set stays empty.
int open_engine(const char* const names[6]) {
    const char* all[9] = {names[0], names[1], names[2], names[3], names[4], names[5], nullptr, nullptr, nullptr};
    cms_engine* engine = cms_library_engine();
    return engine->cms_open(engine, all);
}
}  // namespace

int qbxband_header_profile_kind(const char* name) {
    if (name == nullptr) return -1;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return -1;
    unsigned char header[128];
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    // A short read fails before the signature is looked at, so unread bytes of the buffer are not
    // compared.
    if (got != sizeof header || std::memcmp(header + 36, "acsp", 4) != 0) return -1;
    struct Space {
        const char* signature;
        int kind;
    };
    // Signatures are compared as four bytes, hence the trailing blank in "RGB ".
    static const Space kSpaces[] = {{"GRAY", 1}, {"RGB ", 3}, {"CMYK", 4}};
    for (const Space& s : kSpaces) {
        if (std::memcmp(header + 16, s.signature, 4) == 0) return s.kind;
    }
    // A valid profile of another colour space gives 0, distinct from -1.
    return 0;
}

int qbxband_split_list(const char* text, int* count, char*** names) { return colordv_split_list(text, count, names); }

// Filled by position, so the order must follow the fields of qbxband_hook_table.
const qbxband_hook_table qbxband_default_hooks = {
    cms_select,        qbxband_header_profile_kind, open_engine,     colordv_split_list,
    &colordv_procs,    &colorsfilldv_procs,         install_rgbcmyk, install_cutpath,
    install_preflight, install_textextract,
};

qbxband_hook_table qbxband_hooks = qbxband_default_hooks;
