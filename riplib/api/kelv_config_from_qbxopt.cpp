/*
 * Turns the text options of a database into a kelv_config record, checking ranges on the way. The
 * record is zeroed, then fill reads the options in a fixed order, because later steps use or
 * replace what earlier ones stored: the palette size before the format, the format before the
 * device, the device before colour and resolution. A helper that meets an unacceptable value
 * prints a message and throws, which ends the whole fill. The entry point turns that exception
 * into -1 and releases the strings that fill had copied.
 */
#include "riplib/api/kelv_config_from_qbxopt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "riplib/api/opt_helpers.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

// A failed fill: the message is written and the fill ends with -1.
struct FillError {};

// Never returns, so callers need no error path of their own. The flush makes the message visible
// before the exception unwinds to kelv_config_from_qbxopt.
[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fflush(stream);
    throw FillError{};
}

// Treats an option set to nothing like a missing one. The result is the same pointer, not a copy.
const char* text_or_null(const char* value) { return value != nullptr && *value != '\0' ? value : nullptr; }

// The swap file name: the prefix with a unique ending. The file is created to
// prove the folder is writable and removed again.
const char* make_swap_name(const char* prefix) {
    // mkstemp needs at least six X at the end and writes the chosen characters into the buffer
    // itself, hence a local string that may be changed.
    std::string name = std::string(prefix) + "XXXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "ERROR: Can't write to swap file %s.\n", name.c_str());
        std::fflush(stderr);
        fail(stdout, "Must be a file with write permissions.\n");
    }
    close(fd);
    unlink(name.c_str());
    // The name outlives the local string only as this copy, which the entry point frees with
    // kit_free if a later option fails.
    return opt_strdup(name.c_str());
}

struct FormatEntry {
    const char* name;
    int32_t code;
};
const FormatEntry kFormats[] = {
    {"hs", 3},    {"rmx", 4},   {"brisque", 16}, {"tif", 1},  {"tiff", 1}, {"tiffit", 7},
    {"jpeg", 10}, {"jp2k", 17}, {"png", 15},     {"gif", 14}, {"none", 0},
};

// A missing format is compared as "", matches no entry and ends in the failure below, so the
// option is mandatory. Some formats also set defaults for quality, compression or palette size,
// which is why ncolors must be read before this runs.
void read_format(QBXopt_db* db, kelv_config* c) {
    const char* format = qbxopt_get(db, "format");
    const char* shown = format != nullptr ? format : "";
    for (const auto& f : kFormats) {
        if (std::strcmp(shown, f.name) != 0) continue;
        c->format = f.code;
        if (f.code == 10) c->jpegquality = 90;
        if (f.code == 17) c->compression = KELV_COMP_JPEG, c->jpegquality = 75;
        // Only an unset palette size is replaced: gif with ncolors 0 gets 255, while a given 16
        // stays 16.
        if (f.code == 14 && c->ncolors == 0) c->ncolors = 255;
        return;
    }
    fail(stderr, "Unknown file format: %s\n", shown);
}

// Runs after the format and bits were stored, because some devices replace them: "distill" forces
// format 8, and "ps2ps" forces format 9 with 8 bits and CMYK. An unknown or missing name leaves
// the device at 0.
void read_device(QBXopt_db* db, kelv_config* c) {
    const char* device = qbxopt_get(db, "device");
    if (device == nullptr) return;
    if (std::strcmp(device, "dualres") == 0) c->device = KELV_DEVICE_DUALRES, c->bits = 8, c->color = KELV_COLOR_CMYK;
    else if (std::strcmp(device, "frame") == 0) c->device = KELV_DEVICE_FRAME;
    else if (std::strcmp(device, "band") == 0) c->device = KELV_DEVICE_BAND;
    else if (std::strcmp(device, "distill") == 0) c->device = KELV_DEVICE_DISTILL, c->format = 8;
    else if (std::strcmp(device, "ps2ps") == 0)
        c->device = KELV_DEVICE_PS2PS, c->format = 9, c->bits = 8, c->color = KELV_COLOR_CMYK;
}

// Comes after read_device, so an explicit colour replaces the CMYK that a device preset; an
// unknown name keeps the value already there.
void read_color(QBXopt_db* db, kelv_config* c) {
    const char* color = qbxopt_get(db, "color");
    if (color == nullptr) return;
    if (std::strcmp(color, "cmyk") == 0) c->color = KELV_COLOR_CMYK;
    else if (std::strcmp(color, "rgb") == 0) c->color = KELV_COLOR_RGB;
    else if (std::strcmp(color, "cmy") == 0) c->color = KELV_COLOR_CMY;
    else if (!std::strcmp(color, "gray") || !std::strcmp(color, "grey") || !std::strcmp(color, "mono"))
        c->color = KELV_COLOR_GRAY;
}

// Both limits count as inside.
bool outside(double value, double low, double high) { return value < low || value > high; }

// Which keys are read depends on the device, so read_device must have run. A resolution may be
// given per inch or per millimetre; the per-inch key wins and the other is read only when it
// yields 0.
void read_resolution(QBXopt_db* db, kelv_config* c) {
    c->lwdpi = float(qbxopt_getdouble(db, "dpi"));
    if (c->device == KELV_DEVICE_DUALRES) {
        c->lwdpi = float(qbxopt_getdouble(db, "lwdpi"));
        // Dots per millimetre times 25.4 gives dots per inch: lwres 100 becomes 2540.
        if (c->lwdpi == 0.0f) c->lwdpi = float(qbxopt_getdouble(db, "lwres") * 25.4);
    }
    if ((c->device == KELV_DEVICE_DUALRES || c->device == KELV_DEVICE_BAND) && outside(c->lwdpi, 10.0, 4000.0))
        fail(stdout, "ERROR: illegal value for resolution (10.0 - 4000.0 dpi)\n");
    if (c->device == KELV_DEVICE_DUALRES) {
        c->ctdpi = float(qbxopt_getdouble(db, "ctdpi"));
        if (c->ctdpi == 0.0f) c->ctdpi = float(qbxopt_getdouble(db, "ctres") * 25.4);
        // For this device the second resolution is mandatory: if both keys yield 0, the 0 lies
        // below 10 and is refused.
        if (outside(c->ctdpi, 10.0, 2000.0))
            fail(stdout, "ERROR: illegal value for contone resolution (30.0 - 2000.0 dpi)\n");
    } else if (c->device == KELV_DEVICE_BAND) {
        c->ctdpi = float(qbxopt_getdouble(db, "ydpi"));
        if (c->ctdpi == 0.0f) {
            c->ctdpi = float(qbxopt_getdouble(db, "yres") * 25.4);
            // Zero is let through here, so a band job may leave its y-resolution unset.
            if (c->ctdpi != 0.0f && outside(c->ctdpi, 10.0, 2000.0))
                fail(stdout, "ERROR: illegal value for y-resolution (10.0 - 2000.0 dpi)\n");
        }
    }
}

// "3-7" gives pages 3 to 7, and a single "5" gives 5 to 5. An unfinished "5-" leaves the end at 0,
// which is below the start and therefore refused.
void read_page_range(QBXopt_db* db, kelv_config* c) {
    const char* page = qbxopt_get(db, "page");
    int start = 0, end = 0;
    if (page != nullptr && std::strchr(page, '-') != nullptr) {
        std::sscanf(page, "%d-%d", &start, &end);
    } else {
        start = end = qbxopt_getint(db, "page");
    }
    if (start < 0 || end < 0 || end < start) fail(stdout, "ERROR: invalid page range %d-%d\n", start, end);
    c->pageNumStart = start;
    c->pageNumEnd = end;
}

struct CompressionEntry {
    const char* name;
    int32_t code;
    int32_t quality;  // -1 keeps the quality
};
const CompressionEntry kCompressions[] = {
    {"none", 300, -1},     {"lzw", 301, -1},     {"packbits", 302, -1}, {"g3", 303, -1},
    {"g4", 304, -1},       {"zip", 305, -1},     {"jpeg", 306, 90},     {"jpeghi", 306, 90},
    {"jpegmax", 306, 100}, {"jpegmed", 306, 75}, {"jpeglow", 306, 60},
};

// Runs after read_format, so a quality named here replaces the format's default: format "jpeg"
// stores 90, then "jpeglow" makes it 60. Entries without a quality keep the earlier one, and an
// unknown name changes nothing.
void read_compression(QBXopt_db* db, kelv_config* c) {
    const char* compression = qbxopt_get(db, "compression");
    if (compression == nullptr) return;
    for (const auto& e : kCompressions) {
        if (std::strcmp(compression, e.name) != 0) continue;
        c->compression = e.code;
        if (e.quality >= 0) c->jpegquality = e.quality;
        return;
    }
    // "jpegcs<n>": JPEG with quantisation table n.
    if (std::strncmp(compression, "jpegcs", 6) == 0) {
        c->compression = KELV_COMP_JPEG;
        // The table number travels in the quality field as an offset from 100: "jpegcs3" is stored
        // as 103.
        c->jpegquality = 100 + std::atoi(compression + 6);
    }
}

struct FmtOption {
    const char* name;
    int32_t set;
    int32_t clear;
};
// Each entry sets some bits and clears others, so opposites such as "lsb" and "msb" cannot both
// remain set.
const FmtOption kFmtOptions[] = {
    {"nostrips", KELV_FMT_NOSTRIPS, 0},
    {"lsb", KELV_FMT_LSB, KELV_FMT_MSB},
    {"msb", KELV_FMT_MSB, KELV_FMT_LSB},
    {"xpad", KELV_FMT_XPAD, 0},
    {"page", KELV_FMT_PAGE, 0},
    {"nopage", 0, KELV_FMT_PAGE},
    {"writehc", KELV_FMT_WRITEHC, 0},
    {"autolw", KELV_FMT_AUTOLW, 0},
    {"minct", KELV_FMT_MINCT, 0},
    {"hiqct", KELV_FMT_MINCT, 0},
    {"veltoucr", KELV_FMT_VELTOUCR, 0},
    {"pdfx", KELV_FMT_PDFX, 0},
    {"multipage", KELV_FMT_MULTIPAGE, 0},
    {"tiffextrasamples", KELV_FMT_TIFFEXTRASAMPLES, 0},
    {"tiffinknames", 0, KELV_FMT_TIFFEXTRASAMPLES},
    {"alpha", KELV_FMT_ALPHA, 0},
};

// Items are applied in turn and the later of two opposites wins: "lsb" then "msb" gives (0x2 |
// 0x4) & ~0x2, which is 0x4. Unknown names are ignored.
void read_fmtoptions(QBXopt_db* db, kelv_config* c) {
    c->fmtoptions = 0;
    opt_for_each_item(qbxopt_get(db, "fmtoption"), [c](const std::string& item) {
        for (const auto& o : kFmtOptions) {
            if (item == o.name) c->fmtoptions = (c->fmtoptions | o.set) & ~o.clear;
        }
    });
}

// "bandsize" and "totalsize": -1 is the default; below 8 MiB is refused; the
// ceiling cuts larger values.
int32_t read_memory_size(QBXopt_db* db, const char* key, int32_t ceiling) {
    int32_t value = qbxopt_getint(db, key);
    if (value == -1) return value;
    if (value < 8388608) fail(stderr, "Illegal value for bandsize\n");
    // A bandsize of 200000000 against the ceiling 128000000 is stored as 128000000, without a
    // message.
    return value > ceiling ? ceiling : value;
}

// Options copied into their fields as they stand, in the order they are read.
struct PlainField {
    // The member pointer lets one loop in fill store every entry; the flag picks the boolean or
    // the integer reader.
    const char* key;
    int32_t kelv_config::*field;
    bool boolean;
};
const PlainField kPlainFields[] = {
    {"vignetteColorDiff", &kelv_config::vignetteColorDiff, false},
    {"aliasct", &kelv_config::aliasct, false},
    {"aliaswidth", &kelv_config::alias_width, false},
    {"aliaswidthct", &kelv_config::alias_width2, false},
    {"preserveOverprint", &kelv_config::preserveOverprint, true},
    {"forceBlackOverprint", &kelv_config::forceOverprint, true},
    {"pwidth", &kelv_config::pwidth, false},
    {"pheight", &kelv_config::pheight, false},
    {"dontscaleEPSF", &kelv_config::dontscaleEPSF, true},
    {"scaleEPSFxy", &kelv_config::scaleEPSF_XY, true},
    {"useBB", &kelv_config::useBB, true},
    {"autoBB", &kelv_config::autoBB, true},
};

// Relies on a zeroed record: several fields are written only when their option is present and
// otherwise keep 0 or null. Any failure leaves by exception with the record partly filled.
void fill(QBXopt_db* db, kelv_config* c) {
    c->status = qbxopt_getint(db, "status");

    const char* temp = qbxopt_get(db, "temp");
    if (temp == nullptr || *temp == '\0') fail(stderr, "ERROR: Missing swap filename!\n");
    c->tempfn = make_swap_name(temp);

    // Must precede read_format, which tests this value for gif.
    c->ncolors = qbxopt_getint(db, "ncolors");
    if (c->ncolors < 0 || c->ncolors > 256)
        fail(stderr, "ERROR: number of colors in palette must be between 1 and 256\n");

    read_format(db, c);
    c->bits = uint8_t(qbxopt_getint(db, "bits"));
    c->granularity = qbxopt_getint(db, "granularity");
    // The device goes after format and bits, which it may replace, and before colour and
    // resolution, which build on it.
    read_device(db, c);
    read_color(db, c);
    read_resolution(db, c);

    c->interpolateCT = qbxopt_getint(db, "interpolateCT");
    c->vignetteDetection = qbxopt_getbool(db, "vignetteDetection");
    c->vignettePolygons = qbxopt_getint(db, "vignettePolygons");
    if (c->vignettePolygons <= 1) fail(stdout, "Illegal vignettePolygons value (must be > 1)\n");

    for (const auto& f : kPlainFields) c->*f.field = f.boolean ? qbxopt_getbool(db, f.key) : qbxopt_getint(db, f.key);
    c->width = float(qbxopt_getdouble(db, "width"));
    c->height = float(qbxopt_getdouble(db, "height"));
    c->usePagebox = qbxopt_get(db, "pagebox");

    read_page_range(db, c);

    c->invert = qbxopt_getbool(db, "invert");
    c->mirror = qbxopt_getbool(db, "mirror");
    c->rotate = qbxopt_getint(db, "rotate");
    // Antialiasing turns a frame device into a band device; other devices keep their kind.
    if (qbxopt_getbool(db, "antialias")) {
        c->antialias = 1;
        if (c->device == KELV_DEVICE_FRAME) c->device = KELV_DEVICE_BAND;
    }

    c->supersample = qbxopt_getint(db, "supersample");
    if (c->supersample > 10) fail(stdout, "ERROR: Sampling value must be > 1 and < 10\n");

    read_compression(db, c);

    c->subimages = qbxopt_getbool(db, "subimages");
    c->separations = qbxopt_getbool(db, "separations") ? 1 : 0;
    // Stays null when no name is given. Otherwise the field holds a string that the failure path
    // frees.
    if (const char* ofn = text_or_null(qbxopt_get(db, "ofn"))) c->ofn = opt_abspath(ofn);

    // These defaults go in before the parser receives the record; set afterwards, they would
    // overwrite whatever it stored.
    c->ps2ps_multipage = 0;
    c->ps2ps_eps = 0;
    c->ps2ps_pslevel = 2;
    c->ps2ps_encoding = 8;
    c->ps2ps_imagecompression = KELV_COMP_LZW;
    c->ps2ps_flags = 0;
    opt_parse_ps2ps(qbxopt_get(db, "ps2psoption"), c);

    read_fmtoptions(db, c);

    // This pointer and those for libdir, pagebox and the ICC names are stored just as qbxopt_get
    // returned them, so the failure path must not free them.
    c->velto_extract_fn = text_or_null(qbxopt_get(db, "qpmextractfn"));
    if (const char* libdir = text_or_null(qbxopt_get(db, "libdir"))) c->libdir = libdir;
    c->ctgranularity = qbxopt_getint(db, "ctgranularity");
    c->lwgranularity = qbxopt_getint(db, "lwgranularity");
    // The two switches add up to one code: "cf" alone gives 1, "qcf" alone 98, both together 99.
    c->dither = uint8_t((qbxopt_getbool(db, "cf") ? 1 : 0) + (qbxopt_getbool(db, "qcf") ? 98 : 0));
    c->preview = qbxopt_getbool(db, "preview");

    // "40,10" sets bluenoise to 40 and largenoise to 10; a plain "40" leaves largenoise at 0.
    const char* noise = qbxopt_get(db, "bluenoise");
    if (noise != nullptr && std::strchr(noise, ',') != nullptr)
        std::sscanf(noise, "%d,%d", &c->bluenoise, &c->largenoise);
    else if (noise != nullptr) std::sscanf(noise, "%d", &c->bluenoise);
    if (c->bluenoise < 0 || c->bluenoise > 100) fail(stderr, "ERROR: bluenoise is a percentage\n");

    c->bandsize = read_memory_size(db, "bandsize", 128000000);
    c->totalsize = read_memory_size(db, "totalsize", 256000000);

    if (const char* extract = text_or_null(qbxopt_get(db, "extract"))) c->corvella_extract_fn = opt_strdup(extract);

    // The two input profiles are read only when an output profile is named; without "iccout" all
    // three stay null.
    c->iccout = c->iccvecin = c->iccrasin = nullptr;
    if (const char* iccout = text_or_null(qbxopt_get(db, "iccout"))) {
        c->iccout = iccout;
        c->iccvecin = text_or_null(qbxopt_get(db, "iccvecin"));
        c->iccrasin = text_or_null(qbxopt_get(db, "iccrasin"));
    }
}

}  // namespace

// Returns 0 with the record filled, or -1 after a message was printed. Zeroing comes first so that
// the failure path finds either null or one of fill's own copies in the three fields it frees.
int kelv_config_from_qbxopt(QBXopt_db* options, kelv_config* config) {
    std::memset(config, 0, sizeof *config);
    try {
        fill(options, config);
        return 0;
    } catch (const FillError&) {
        // The copies are the fill's own; the record goes back without them.
        kit_free(const_cast<char*>(config->tempfn));
        kit_free(const_cast<char*>(config->ofn));
        kit_free(const_cast<char*>(config->corvella_extract_fn));
        // Nulling keeps the caller from using or freeing released strings; the other fields keep
        // whatever was read before the failure.
        config->tempfn = config->ofn = config->corvella_extract_fn = nullptr;
        return -1;
    }
}
