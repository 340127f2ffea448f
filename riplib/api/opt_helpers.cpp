/*
 * Turns option text into values for the configuration record: it copies strings, takes paths apart
 * or completes them, and applies ps2ps word lists. The string helpers return kit memory that
 * passes to the caller. opt_parse_ps2ps hands opt_for_each_item a lambda that looks each word up
 * in its tables and writes the matches straight into the record, so a later word overrides an
 * earlier one.
 */
#include "riplib/api/opt_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "riplib/kit/api/kit_memory.h"

namespace {
constexpr size_t kAbsPathBuffer = 1024;
}

char* opt_strdup(const char* text) {
    if (text == nullptr) return nullptr;
    return static_cast<char*>(kit_memdup(text, std::strlen(text) + 1));
}

char* opt_dirname(const char* path) {
    const char* slash = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') slash = p;
    }
    if (slash == nullptr) return opt_strdup(".");
    // For "/a/b.ps" the last slash is at offset 2, so 3 bytes hold "/a" and its NUL.
    auto* result = static_cast<char*>(kit_alloc(size_t(slash - path) + 1));
    if (result == nullptr) return nullptr;
    std::memcpy(result, path, size_t(slash - path));
    result[slash - path] = '\0';
    return result;
}

char* opt_abspath(const char* path) {
    // path[1] is read only when path[0] is not the end, so an empty path stays within its string
    // and counts as relative.
    const bool absolute = path[0] == '/' || path[0] == '\\' || (path[0] != '\0' && path[1] == ':');
    std::string result;
    if (!absolute) {
        std::string cwd(4096, '\0');
        // ERANGE means the folder's name did not fit, so the buffer doubles (4096, 8192, ...) and
        // getcwd runs again; another error gives NULL.
        while (getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) return nullptr;
            cwd.resize(cwd.size() * 2);
        }
        // Going through c_str() drops the NUL padding behind the name; with it, the '/' would land
        // after the padding and be lost to C string readers.
        result = cwd.c_str();
        result += '/';
    }
    result += path;
    auto* buffer = static_cast<char*>(kit_zalloc(std::max(kAbsPathBuffer, result.size() + 1)));
    if (buffer != nullptr) std::memcpy(buffer, result.c_str(), result.size() + 1);
    return buffer;
}

void opt_for_each_item(const char* list, const std::function<void(const std::string&)>& item) {
    if (list == nullptr) return;
    std::string copy(list);
    size_t start = 0;
    // The <= lets an empty last word through: "a," calls item with "a" and then "", and an empty
    // list calls it once with "".
    while (start <= copy.size()) {
        size_t comma = copy.find(',', start);
        if (comma == std::string::npos) comma = copy.size();
        item(copy.substr(start, comma - start));
        start = comma + 1;
    }
}

void opt_parse_ps2ps(const char* list, kelv_config* config) {
    struct Compression {
        const char* name;
        int32_t code;
        int32_t quality;  // 0 keeps the quality
    };
    static const Compression kCompressions[] = {
        {"nocompression", KELV_COMP_NONE, 0}, {"lzw", KELV_COMP_LZW, 0},        {"zip", KELV_COMP_ZIP, 0},
        {"flate", KELV_COMP_ZIP, 0},          {"jpeg", KELV_COMP_JPEG, 90},     {"dct", KELV_COMP_JPEG, 90},
        {"jpeghi", KELV_COMP_JPEG, 90},       {"jpegmax", KELV_COMP_JPEG, 100}, {"jpegmed", KELV_COMP_JPEG, 75},
        {"jpeglow", KELV_COMP_JPEG, 60},
    };
    struct Flag {
        const char* name;
        int32_t bit;
        bool set;
    };
    static const Flag kFlags[] = {
        {"opi", KELV_PS2PS_OPI, true},
        {"noopi", KELV_PS2PS_OPI, false},
        {"cie", KELV_PS2PS_CIE, true},
        {"nocie", KELV_PS2PS_CIE, false},
        {"icc", KELV_PS2PS_ICC, true},
        {"noicc", KELV_PS2PS_ICC, false},
        {"nodevicen", KELV_PS2PS_NODEVICEN, true},
        {"calcbbox", KELV_PS2PS_CALCBBOX, true},
        {"forcebbox", KELV_PS2PS_FORCEBBOX, true},
    };
    struct Field {
        const char* name;
        int32_t kelv_config::*field;
        int32_t value;
    };
    static const Field kFields[] = {
        {"level1", &kelv_config::ps2ps_pslevel, 1},         {"level2", &kelv_config::ps2ps_pslevel, 2},
        {"level3", &kelv_config::ps2ps_pslevel, 3},         {"ascii", &kelv_config::ps2ps_encoding, 0},
        {"binary", &kelv_config::ps2ps_encoding, 1},        {"embednone", &kelv_config::ps2ps_fontembedding, 0},
        {"embedall", &kelv_config::ps2ps_fontembedding, 1}, {"embednonresident", &kelv_config::ps2ps_fontembedding, 2},
    };
    // Words apply from left to right: "jpegmed,lzw" first sets JPEG with quality 75, then changes
    // the compression to LZW and leaves the quality at 75.
    opt_for_each_item(list, [config](const std::string& item) {
        for (const auto& f : kFields) {
            if (item == f.name) config->*f.field = f.value;
        }
        for (const auto& c : kCompressions) {
            if (item != c.name) continue;
            config->ps2ps_imagecompression = c.code;
            if (c.quality != 0) config->ps2ps_jpegquality = c.quality;
        }
        for (const auto& f : kFlags) {
            if (item == f.name)
                config->ps2ps_flags = f.set ? (config->ps2ps_flags | f.bit) : (config->ps2ps_flags & ~f.bit);
        }
        // Each of these three words writes both fields, so the last one decides alone:
        // "eps,singlepage" ends with both at 0.
        if (item == "multipage") config->ps2ps_multipage = 1, config->ps2ps_eps = 0;
        if (item == "singlepage") config->ps2ps_multipage = 0, config->ps2ps_eps = 0;
        if (item == "eps") config->ps2ps_multipage = 1, config->ps2ps_eps = 1;
    });
}
