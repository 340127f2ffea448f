#include "riplib/devices/qbxband_hooks.h"

#include <cstdio>
#include <cstring>

#include "riplib/filters/cmykdv.h"
#include "riplib/filters/cutpathdv.h"
#include "riplib/filters/preflightdv.h"
#include "riplib/filters/xmldv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {
int install_rgbcmyk(kit_chain* chain) { return cmykdv_install(chain); }
int install_cutpath(kit_chain* chain, const char* file) {
    const int rc = cutpathdv_install(chain);
    if (rc == 0) cutpathdv_set_filename(file);
    return rc;
}
int install_preflight(kit_chain* chain) { return preflightdv_install(chain); }
int install_textextract(kit_chain* chain) { return xmldv_install(chain); }
}  // namespace

int qbxband_header_profile_kind(const char* name) {
    if (name == nullptr) return -1;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return -1;
    unsigned char header[128];
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got != sizeof header || std::memcmp(header + 36, "acsp", 4) != 0) return -1;
    struct Space {
        const char* signature;
        int kind;
    };
    static const Space kSpaces[] = {{"GRAY", 1}, {"RGB ", 3}, {"CMYK", 4}};
    for (const Space& s : kSpaces) {
        if (std::memcmp(header + 16, s.signature, 4) == 0) return s.kind;
    }
    return 0;
}

int qbxband_split_list(const char* text, int* count, char*** names) {
    if (text == nullptr || *text == '\0') return KIT_E_syntaxerror;
    int n = 1;
    for (const char* c = text; *c != '\0'; ++c) n += *c == ',';
    auto** list = static_cast<char**>(kit_zalloc(sizeof(char*) * size_t(n)));
    if (list == nullptr) return KIT_E_VMerror;
    const char* piece = text;
    for (int i = 0; i < n; ++i) {
        const char* end = std::strchr(piece, ',');
        const size_t length = end != nullptr ? size_t(end - piece) : std::strlen(piece);
        list[i] = static_cast<char*>(kit_zalloc(length + 1));
        if (list[i] == nullptr) {
            for (int j = 0; j < i; ++j) kit_free(list[j]);
            kit_free(list);
            return KIT_E_VMerror;
        }
        std::memcpy(list[i], piece, length);
        piece = end != nullptr ? end + 1 : piece + length;
    }
    *count = n;
    *names = list;
    return 0;
}

const qbxband_hook_table qbxband_default_hooks = {
    nullptr,  // cms_select: no colour engine yet
    qbxband_header_profile_kind,
    nullptr,  // cms_open: no colour engine yet
    qbxband_split_list,
    nullptr,  // colordv
    nullptr,  // colorsfilldv
    install_rgbcmyk,
    install_cutpath,
    install_preflight,
    install_textextract,
};

qbxband_hook_table qbxband_hooks = qbxband_default_hooks;
