/*
 * Writes a page's settings as text into an option database that starts from a fixed template. Each
 * put function turns a number or code into the string its key expects and stores it with
 * qbxopt_put, replacing the value there. A code without a name writes nothing, so the earlier
 * value stands. For format and strip size the host's own store is asked first and overrides the
 * writer's value.
 */
#include "riplib/devices/page_attributes.h"

#include <cstdio>

#include "riplib/api/kelv3nt.h"

namespace {

// Fills the fields that differ between keys and leaves the rest null or 0. The value given here is
// what the key holds until something replaces it.
constexpr QBXopt_entry entry(const char* name, int type, const char* value, const char* valid = nullptr,
                             const char* shorthelp = nullptr) {
    return {name, value, nullptr, 0, type, 0, shorthelp, nullptr, valid, nullptr};
}

// The template, in this order. "colorspace" also takes "cmy", so that a CMY page
// is not labelled CMYK (the host's own store lists "cmy" among its colour spaces).
const QBXopt_entry kTemplate[] = {
    entry("created_name", qbxopt_list, ""),
    entry("input_interleave", qbxopt_single_choice, "pixel", "none,line,pixel"),
    entry("input_sep_stride", qbxopt_int, "0"),
    entry("input_sample_stride", qbxopt_int, "0"),
    entry("input_line_stride", qbxopt_int, "0"),
    entry("input_percent0", qbxopt_int, "0"),
    entry("input_percent100", qbxopt_int, "255"),
    entry("format", qbxopt_single_choice, "tiff",
          "tif,tiff,tiffitp1,native,handshake,brisque,jpeg,png,gif,ps,pdf,fujitiff,jp2k,memory"),
    entry("format_type", qbxopt_single_choice, "ct", "ct,lw,hc,fp"),
    entry("format_params", qbxopt_string, ""),
    entry("wpix", qbxopt_int, "0"),
    entry("hpix", qbxopt_int, "0"),
    entry("hres", qbxopt_float, "0"),
    entry("wres", qbxopt_float, "0"),
    entry("resunits", qbxopt_single_choice, "inches", "inches,mm"),
    entry("supersample", qbxopt_int, "1"),
    entry("bitspersample", qbxopt_single_choice, "8", "1,8"),
    entry("samplesperpixel", qbxopt_int, ""),
    entry("spot_colors", qbxopt_int, "0"),
    entry("colorspace", qbxopt_single_choice, "cmyk", "gray,rgb,cmyk,cmy,multiink"),
    entry("percent0", qbxopt_int, "0"),
    entry("percent100", qbxopt_int, "255"),
    entry("colormask", qbxopt_int, "0xffffffff"),
    entry("color_names", qbxopt_list, ""),
    entry("spot_names", qbxopt_list, ""),
    entry("spot_simulations", qbxopt_list, ""),
    entry("spot_handling", qbxopt_list, ""),
    entry("spot_strengths", qbxopt_list, ""),
    entry("name", qbxopt_string, ""),
    entry("pagenumber", qbxopt_int, "0"),
    entry("interleave", qbxopt_single_choice, "same", "none,line,pixel,same"),
    entry("compression", qbxopt_single_choice, "none",
          "none,lzw,jpeg,jpegmax,jpeghi,jpegmed,jpeglow,jpegcs4,jpegcs5,jpegcs6,jpegcs7,jpegcs8,jpegcs9,"
          "jpegcs10,jpegcs11,packbits,g3,g4,zip",
          "Set compression format"),
    entry("compression_params", qbxopt_string, ""),
    entry("compression_options", qbxopt_string, ""),
    entry("jpegquality", qbxopt_string, ""),
    entry("j2kbitrates", qbxopt_string, ""),
    entry("strips", qbxopt_boolean, "true"),
    entry("strip_size", qbxopt_int, "-1"),
    entry("byte_order", qbxopt_single_choice, "cpu", "lsb,msb,cpu"),
    entry("autopadline", qbxopt_int, "0"),
    entry("palette_entries", qbxopt_int, "0"),
    entry("palette_type", qbxopt_string, "", "scitex,tiff"),
    entry("palette", qbxopt_pointer, nullptr),
    entry("xoffset", qbxopt_int, "0"),
    entry("yoffset", qbxopt_int, "0"),
    entry("postprocess", qbxopt_string, ""),
    {},
};
// 46 keys plus the empty entry that closes the table. qbxopt_initialize gets no count, so that
// last entry has to stay; adding a key means raising the number here.
static_assert(sizeof kTemplate / sizeof kTemplate[0] == 46 + 1);

// By code 300-306. Compression 305 is deflate, which the template calls "zip".
constexpr const char* kCompressionNames[] = {"none", "lzw", "packbits", "g3", "g4", "zip", "jpeg"};

// By output format code 0-18; NULL for the codes that have no attribute name, so
// that the key keeps its merged (or default) value. 17 is JPEG 2000, "jp2k" here.
constexpr const char* kFormatNames[] = {
    nullptr, "tiff",  nullptr, "handshake", "native", nullptr, nullptr,   "tiff", "pdf",    nullptr,
    "jpeg",  nullptr, "ps",    nullptr,     "gif",    "png",   "brisque", "jp2k", "memory",
};

// Ties a raster kind to both of its attribute values; the ink names are joined with a bar.
struct KindColour {
    int kind;
    const char* colorspace;
    const char* names;
};
constexpr KindColour kKindColours[] = {
    {KELV_COLOR_GRAY, "gray", "Gray"},
    {KELV_COLOR_RGB, "rgb", "Red|Green|Blue"},
    {KELV_COLOR_CMYK, "cmyk", "Cyan|Magenta|Yellow|Black"},
    {KELV_COLOR_CMY, "cmy", "Cyan|Magenta|Yellow"},
};

}  // namespace

QBXopt_db* page_attributes_new() { return qbxopt_initialize(kTemplate, 0); }

void page_attributes_put_int(QBXopt_db* attributes, const char* key, int value) {
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    qbxopt_put(attributes, key, text);
}

void page_attributes_put_real(QBXopt_db* attributes, const char* key, double value) {
    // "%f" writes six decimals, so 300 becomes "300.000000". The text is cut at 63 characters,
    // which leaves room for a sign and 55 digits before the point.
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    qbxopt_put(attributes, key, text);
}

void page_attributes_put_compression(QBXopt_db* attributes, int compression, int jpeg_quality) {
    // Keeps the table index in range: 305 gives index 5, "zip", while 299 or 307 leaves the
    // attributes unchanged.
    if (compression < KELV_COMP_NONE || compression > KELV_COMP_JPEG) return;
    qbxopt_put(attributes, "compression", kCompressionNames[compression - KELV_COMP_NONE]);
    // Other compressions leave compression_params as it was. A quality of 90 is stored as
    // "jpeg_quality=90".
    if (compression == KELV_COMP_JPEG) {
        char params[32];
        std::snprintf(params, sizeof params, "jpeg_quality=%d", jpeg_quality);
        qbxopt_put(attributes, "compression_params", params);
    }
}

void page_attributes_put_format(QBXopt_db* attributes, const QBXopt_db* host_options, int format) {
    const char* forced = host_options != nullptr ? qbxopt_get(host_options, "rasFormat") : nullptr;
    // An empty host value counts as not set. A set one ends the function here, so the format code
    // isn't tried even if qbxopt_put refuses the host's name.
    if (forced != nullptr && *forced != '\0') {
        qbxopt_put(attributes, "format", forced);
        return;
    }
    // The range is tested before the table is read. Codes 1 and 7 both give "tiff"; code 2 has no
    // name and changes nothing.
    if (format >= 0 && format < int(sizeof kFormatNames / sizeof kFormatNames[0]) && kFormatNames[format] != nullptr)
        qbxopt_put(attributes, "format", kFormatNames[format]);
}

// Both keys come from the same row, so the colour space and the ink names agree. An unlisted kind
// changes neither.
void page_attributes_put_colour(QBXopt_db* attributes, int kind) {
    for (const KindColour& k : kKindColours) {
        if (k.kind != kind) continue;
        qbxopt_put(attributes, "colorspace", k.colorspace);
        qbxopt_put(attributes, "color_names", k.names);
        return;
    }
}

void page_attributes_put_strip_size(QBXopt_db* attributes, const QBXopt_db* host_options, int lines) {
    // Read from the host's store and not from the attributes, whose template value of -1 would
    // count as forced. With 16 lines, a host value of 64 gives 64 and a host value of 0 gives 16.
    const int forced = host_options != nullptr ? int(qbxopt_getint(host_options, "strip_size")) : 0;
    page_attributes_put_int(attributes, "strip_size", forced != 0 ? forced : lines);
}
