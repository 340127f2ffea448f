/*
 * Opens the page device and describes its pages to the kit. The option string is first read into a
 * Settings value, so a bad option is refused before anything is allocated. The open procedure then
 * fills a zeroed record, creates the device, asks it to accept the raster format and installs the
 * helper devices on the current chain. When the kit later asks for page parameters, they are taken
 * from that record alone, so all sizes and resolutions must be settled during opening.
 */
#include "riplib/devices/qbxpage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "riplib/api/kelv_hooks.h"
#include "riplib/api/kelv_raster_trampolines.h"
#include "riplib/devices/device_icc.h"
#include "riplib/devices/device_options.h"
#include "riplib/devices/qbxband_hooks.h"
#include "riplib/filters/preflightdv.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_page.h"

namespace {
// Without a hook this reports success, so a page with an output profile still opens, just without
// the colour device.
int install_colordv(kit_chain* chain) {
    return qbxband_hooks.colordv != nullptr ? kit_install(chain, qbxband_hooks.colordv, nullptr, nullptr) : 0;
}
}  // namespace

int (*qbxpage_install_colordv)(kit_chain* chain) = install_colordv;

namespace {

// The page number, three digits: "%03d" would be the name template's working-folder
// escape, not a number.
constexpr char kDefaultName[] = "output.%03p";
constexpr int kConstant55 = 55;

// The values index kKeys, so both lists must keep the same order: kOptDpi is 2 and ";dpi=" is the
// third key. A key added to one list only would send later options to the wrong case.
enum Key {
    kOptWidth,
    kOptHeight,
    kOptDpi,
    kOptYdpi,
    kOptColor,
    kOptBits,
    kOptNcolors,
    kOptTemp,
    kOptFormat,
    kOptFmtoptions,
    kOptCompression,
    kOptGranularity,
    kOptFilename,
    kOptIccout,
    kOptIccsim,
    kOptIccvecin,
    kOptIccrasin,
};
// Matched by prefix in this order.
constexpr std::string_view kKeys[] = {
    ";width=",    ";height=", ";dpi=",    ";ydpi=",       ";color=",       ";bits=",
    ";ncolors=",  ";temp=",   ";format=", ";fmtoptions=", ";compression=", ";granularity=",
    ";filename=", ";iccout=", ";iccsim=", ";iccvecin=",   ";iccrasin=",
};

constexpr device_option_keyword kColours[] = {
    {"CMYK", KIT_MODEL_CMYK}, {"RGB", KIT_MODEL_RGB}, {"GRAY", KIT_MODEL_GRAY}};

constexpr device_option_keyword kFormats[] = {
    {"hs", 3},   {"rmx", 4},     {"tif", 1},  {"jpeg", 10}, {"gif", 14},
    {"png", 15}, {"extern", 11}, {"none", 0}, {"j2k", 17},  {"memory", 18},
};

constexpr device_option_flag kFmtoptions[] = {
    {"nostrips", KELV_FMT_NOSTRIPS, 0},  {"alpha", KELV_FMT_ALPHA, 0},        {"xpad", KELV_FMT_XPAD, 0},
    {"lsb", KELV_FMT_LSB, KELV_FMT_MSB}, {"msb", KELV_FMT_MSB, KELV_FMT_LSB}, {"multipage", KELV_FMT_MULTIPAGE, 0},
};

// What the option string says, before the record exists.
struct Settings {
    // The defaults make a page of 2550 by 3300 pixels at 300 dpi. A ydpi of 0 means that the
    // horizontal resolution serves for both directions.
    double width = 8.5, height = 11.0;  // inches; negative: pixels
    double dpi = 300.0, ydpi = 0.0;
    int colour_model = KIT_MODEL_RGB;
    int bits = 1;
    int ncolors = 0;
    int format = 1;
    uint32_t fmtoptions = 0;
    int compression = KELV_COMP_NONE;
    int jpeg_quality = 75;
    int granularity = 0;
    std::string_view filename = kDefaultName;
    // These views point into the caller's option string and own nothing. Whatever has to outlive
    // the open call is copied into kit memory.
    std::string_view iccout, iccsim, iccvecin, iccrasin;
};

// A value that is not a number leaves the default in place, and a fraction is cut off: 8.7 becomes
// 8.
void set_int(std::string_view value, int* setting) {
    double number = 0;
    if (device_option_number(value, &number)) *setting = int(number);
}

// Two things reject the whole string, an unknown key and a bad fmtoptions list. The results of the
// other value readers are not checked. When a key is repeated, the later item is applied over the
// earlier one.
bool parse(const char* options, Settings* s) {
    for (std::string_view item : device_option_items(options)) {
        std::string_view value;
        switch (device_option_key(item, kKeys, &value)) {
        case kOptWidth: device_option_length(value, &s->width); break;
        case kOptHeight: device_option_length(value, &s->height); break;
        case kOptDpi: device_option_number(value, &s->dpi); break;
        case kOptYdpi: device_option_number(value, &s->ydpi); break;
        case kOptColor: device_option_keyword_code(value, kColours, &s->colour_model); break;
        case kOptBits: set_int(value, &s->bits); break;
        case kOptNcolors: set_int(value, &s->ncolors); break;
        case kOptTemp: break;  // accepted, not used
        case kOptFormat: device_option_keyword_code(value, kFormats, &s->format); break;
        case kOptFmtoptions:
            if (!device_option_flags(value, kFmtoptions, &s->fmtoptions)) return false;
            break;
        case kOptCompression: device_option_compression(value, &s->compression, &s->jpeg_quality); break;
        case kOptGranularity: set_int(value, &s->granularity); break;
        case kOptFilename:
            // The name is cut to the space reserved behind the record, and an empty one selects
            // the default template.
            s->filename = value.empty() ? std::string_view(kDefaultName) : value.substr(0, QBXPAGE_NAME_MAX);
            break;
        case kOptIccout: s->iccout = value; break;
        case kOptIccsim: s->iccsim = value; break;
        case kOptIccvecin: s->iccvecin = value; break;
        case kOptIccrasin: s->iccrasin = value; break;
        default: return false;  // a key the device does not know
        }
    }
    return true;
}

// A positive length is in inches, anything else a pixel count.
int to_pixels(double length, double resolution) {
    // Inches are rounded to the nearest pixel, so 8.5 at 300 dpi is 2550. A pixel count arrives
    // negative, so -2550 gives 2550 too, whatever the resolution.
    return length > 0 ? int(std::round(length * resolution)) : int(std::fabs(length));
}

// A view has no zero byte at its end, so the copy adds one. Null means that there was no memory.
char* copy_text(std::string_view text) {
    auto* copy = static_cast<char*>(kit_alloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// A comma-separated list as kit strings; count = commas + 1.
char** split_list(std::string_view text, int* count) {
    int n = 1;
    // Each comma adds one item, so empty items count: "a,,b" gives three with an empty one in the
    // middle, and an empty text gives one empty item.
    for (char c : text) n += c == ',';
    auto** items = static_cast<char**>(kit_zalloc(sizeof(char*) * size_t(n)));
    if (items == nullptr) return nullptr;
    for (int i = 0; i < n; ++i) {
        const size_t comma = text.find(',');
        items[i] = copy_text(text.substr(0, comma));
        // After the last comma the rest becomes empty, which ends the splitting just as the
        // counted loop does.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    *count = n;
    return items;
}

// The part from bit 23 upwards is samples times bits. A shift by 25 is four samples and the factor
// 0x1800000 is three, so 8-bit RGB gives 24 << 23, or 0xC000000, plus the low constant. RGB with
// alpha counts as four samples.
uint32_t raster_format(const qbxpage_record& r) {
    const uint32_t bits = uint32_t(r.bits);
    switch (r.colour_model) {
    case KIT_MODEL_GRAY: return (bits << 23) + 0x1422;
    case KIT_MODEL_CMYK: return (bits << 25) + 0x1484;
    default: return r.alpha ? (bits << 25) + 0x1041 : bits * 0x1800000 + 0x1041;
    }
}

// The writer, the initialisation and the end step depend on the interface the
// host enabled when the device was opened.
const kit_page_procs kQvrasProcs = {kelv_zero_proc, qbxpage_pageparams, kit_page_default_end, qbxpage_write_qvras,
                                    nullptr,        kelv_zero_proc};
// This set differs from the one above in its writer and in having no initialisation step. Page
// parameters and the end step are the same for both.
const kit_page_procs kQbxrasProcs = {nullptr, qbxpage_pageparams, kit_page_default_end, qbxpage_write_qbxras,
                                     nullptr, kelv_zero_proc};

// The common way out once the record exists: device and record are given back together. Code 0
// gives the caller the same answer as a bad option, a null device without an error.
kit_device* fail(kit_device* device, qbxpage_record* record, int* error, int code) {
    kit_release_page_device(device);
    kit_free(record);
    *error = code;
    return nullptr;
}

}  // namespace

kit_device* qbxpage_open(const char* options, int* error) {
    *error = 0;
    if (options == nullptr) return nullptr;
    // The hook runs ahead of everything that deals with profiles further down.
    if (qbxband_hooks.cms_select != nullptr) qbxband_hooks.cms_select();
    if (kelv_rip_debug()) std::fprintf(stderr, "qbxpage_open(%s)\n", options);

    Settings s;
    if (!parse(options, &s)) return nullptr;
    const double xres = s.dpi;
    const double yres = s.ydpi != 0 ? s.ydpi : s.dpi;
    const int columns = to_pixels(s.width, xres);
    const int lines = to_pixels(s.height, yres);

    // Record and file name share one block, so freeing the record frees the name as well. The
    // block is zeroed and one byte longer than the longest name, which is why the copy below needs
    // no terminator.
    auto* record = static_cast<qbxpage_record*>(kit_zalloc(sizeof(qbxpage_record) + QBXPAGE_NAME_MAX + 1));
    if (record == nullptr) return nullptr;
    kit_device* device = kit_create_page_device(kelv_qv_enabled() ? &kQvrasProcs : &kQbxrasProcs, record);
    if (device == nullptr) return fail(nullptr, record, error, 0);

    record->name_template = reinterpret_cast<char*>(record + 1);
    std::memcpy(record->name_template, s.filename.data(), s.filename.size());
    record->format = s.format;
    record->fmtoptions = s.fmtoptions;
    record->compression = s.compression;
    record->jpeg_quality = s.jpeg_quality;
    record->bits = s.bits;
    record->xres = float(xres);
    record->yres = float(yres);
    // The size in points is derived from the whole pixel count and not from the option, so it
    // matches the raster exactly: 2550 pixels at 300 dpi are 612 points.
    record->width_pt = float(columns * 72.0 / xres);
    record->height_pt = float(lines * 72.0 / yres);
    record->inch_height = s.height > 0;
    record->granularity = s.granularity;
    record->ncolors = s.ncolors;
    record->colour_model = s.colour_model;
    record->alpha = (s.fmtoptions & KELV_FMT_ALPHA) != 0;

    // The alpha sample is only provided for in the RGB raster format, so other models are refused
    // before the request is sent.
    if (record->alpha && record->colour_model != KIT_MODEL_RGB) return fail(device, record, error, 0);

    kit_raster_request request{{raster_format(*record), 0, 0, 0, 0}};
    // The request goes straight to the new device here, since the chain's other devices are
    // installed later. Any reply but 0 ends the opening with that reply as the error.
    const int reply = kit_call_from(&device_procs::user, device, uint32_t(KIT_MSG_RASTER_FORMAT),
                                    static_cast<void*>(&request), int(sizeof request));
    if (reply != 0) return fail(device, record, error, reply);

    // The other three profile options count only together with an output profile. Without one they
    // are ignored.
    if (!s.iccout.empty()) {
        // Kept with the device for the colour-management device; no profile is read here.
        record->icc_out = copy_text(s.iccout);
        record->icc_sim = s.iccsim.empty() ? nullptr : copy_text(s.iccsim);
        if (!s.iccvecin.empty()) record->icc_inputs = split_list(s.iccvecin, &record->icc_input_count);
        if (!s.iccrasin.empty()) record->icc_raster_inputs = split_list(s.iccrasin, &record->icc_raster_count);
        // With input profiles the page is colour managed as the band device's is.
        const char* rgb_input = nullptr;
        // The profiles are opened only when input profiles were listed. An output profile alone is
        // just stored.
        if (!s.iccvecin.empty() && !device_icc_open(record->icc_out, record->icc_inputs, record->icc_input_count,
                                                    nullptr, s.colour_model, &rgb_input))
            return fail(device, record, error, 0);
    }

    record->constant55 = kConstant55;
    kit_chain* chain = kit_current_chain();
    int rc = 0;
    // Each step below runs only while the earlier ones have returned 0. The colour device goes in
    // before the preflight device, and the preflight device is installed with or without a
    // profile.
    if (record->icc_out != nullptr && qbxpage_install_colordv != nullptr) rc = qbxpage_install_colordv(chain);
    if (rc == 0) rc = preflightdv_install(chain);
    // The colour-management device converts into the raster's colour model:
    // the format goes through it as well.
    if (rc == 0 && record->icc_out != nullptr)
        rc = kit_send_message(uint32_t(KIT_MSG_RASTER_FORMAT), static_cast<void*>(&request), int(sizeof request));
    if (rc != 0) return fail(device, record, error, rc);
    return device;
}

kit_page_device* qbxpage_pageparams(kit_device* device) {
    const auto* record = static_cast<const qbxpage_record*>(device->priv);
    // Zeroed memory means that each field not set below is 0. Null tells the kit that there was no
    // memory.
    auto* pd = static_cast<kit_page_device*>(kit_zalloc(sizeof(kit_page_device)));
    if (pd == nullptr) return nullptr;
    pd->media.width_pt = record->width_pt;
    pd->media.height_pt = record->height_pt;
    pd->media.xres = record->xres;
    pd->media.yres = record->yres;
    pd->media.fill = 255;
    pd->flags = (pd->flags | KIT_PD_RASTER_DEVICE) & ~uint32_t(KIT_PD_PAGE_DEVICE_CLEARED);
    // Only a height given as a length sets this flag: 11 does, while -3300, a pixel count, does
    // not.
    if (record->inch_height) pd->flags |= KIT_PD_ROLL;
    pd->granularity = record->granularity;
    pd->colour_model[0] = pd->colour_model[1] = uint8_t(record->colour_model);
    pd->layout = KIT_LAYOUT_NONE;
    // The field stays 0 without an output profile, even though the constant is stored in every
    // record.
    if (record->icc_out != nullptr) pd->colour_management = uint8_t(record->constant55);
    // The page device points at the same record as the device and does not copy it, so the record
    // must live as long as either uses it.
    pd->priv = device->priv;
    return pd;
}
