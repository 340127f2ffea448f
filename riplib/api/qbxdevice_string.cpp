/*
 * Builds the text that selects an output device and its options from the configuration record.
 * qbxdevice_string first refuses values that hold a ';', then adjusts the record, and then lets
 * the add_ functions append their options to one DeviceString in a fixed order. Some of these
 * functions also change the record, and later ones read the changed values, so the order of the
 * calls matters. A text that does not fit is remembered in the DeviceString and reported once, at
 * the end.
 */
#include "riplib/api/qbxdevice_string.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "riplib/api/kelv_state.h"
#include "riplib/kit/api/kit_errors.h"

namespace {

// Appends formatted items and remembers when the buffer ran out.
class DeviceString {
  public:
    DeviceString(char* buffer, size_t size) : m_buffer(buffer), m_size(size) {
        if (size > 0) buffer[0] = '\0';
    }

    // Appends one item whole or not at all. After the first item that does not fit, later calls do
    // nothing, so a shorter item cannot slip in behind a missing one.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (m_overflow) return;
        va_list args;
        va_start(args, format);
        // With a buffer of size 0 the room is 0: vsnprintf writes nothing, and the first call
        // already marks the overflow.
        size_t room = m_size > m_length ? m_size - m_length : 0;
        int written = std::vsnprintf(m_buffer + m_length, room, format, args);
        va_end(args);
        // vsnprintf returns the length without the NUL, so a length equal to the room is already
        // too long. With size 12 and "qbxband" in place the room is 5: four characters fit, five
        // do not.
        if (written < 0 || size_t(written) >= room) {
            m_overflow = true;
            // vsnprintf may have left part of the item behind; ending the text at the old length
            // cuts it off, so "qbxband" stays as it was.
            if (m_size > 0) m_buffer[m_length < m_size ? m_length : m_size - 1] = '\0';
            return;
        }
        m_length += size_t(written);
    }

    bool overflow() const { return m_overflow; }

  private:
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
    bool m_overflow = false;
};

bool is_set(const char* text) { return text != nullptr && *text != '\0'; }

// A ';' inside a value would start another device option.
bool refuse_semicolons(const kelv_config* c) {
    struct Text {
        const char* what;
        const char* value;
    };
    const Text texts[] = {
        {"output file name", c->ofn},
        {"temporary file name", c->tempfn},
        {"temporary folder", c->tmpdir},
        {"text-extraction file name", c->corvella_extract_fn},
        {"cut-path extraction file name", c->velto_extract_fn},
        {"output profile", c->iccout},
        {"vector input profile list", c->iccvecin},
        {"image input profile list", c->iccrasin},
    };
    for (const auto& t : texts) {
        // An unset value passes. The first value with a ';' ends the check, so one message is sent
        // even when several values have one.
        if (t.value == nullptr || std::strchr(t.value, ';') == nullptr) continue;
        std::string message = std::string("[kelv::qbxdevice] The ") + t.what +
                              " holds a ';', which cannot be passed to the output device: " + t.value + "\n";
        kelv_message(message.c_str());
        return true;
    }
    return false;
}

// Indexed by the record's format code, 0 to 18; codes without a name hold an empty string.
const char* const kFormatNames[] = {
    "none", "tif",    "",   "hs", "rmx", "",    "",        "it8", "pdf",    "",
    "jpeg", "extern", "ps", "",   "gif", "png", "brisque", "j2k", "memory",
};

void add_band_options(DeviceString& s, const kelv_config* c) {
    if (c->separations) s.add(";separations=%d", c->separations);
    if (c->antialias) s.add(";supersample=%d", c->supersample);
    if (c->subimages) s.add(";subimages");
    if (c->dither == 1) s.add(";colorsfill");
    else if (c->dither == 2) s.add(";colorsfill2");
    if (c->autoBB) s.add(";autobbox=1");
    if (is_set(c->corvella_extract_fn)) s.add(";extract=%s", c->corvella_extract_fn);
    if (is_set(c->velto_extract_fn)) s.add(";sextract=%s", c->velto_extract_fn);
    // add_colour_and_profiles writes CMY as color=RGB, so for the band device this key tells the
    // two apart.
    if (c->color == KELV_COLOR_CMY) s.add(";cmy");
}

void add_common_options(DeviceString& s, const kelv_config* c) {
    if (c->ncolors > 0) s.add(";ncolors=%d", c->ncolors);
    if (c->bits != 0) s.add(";bits=%d", c->bits);
    if (c->lwdpi != 0.0f) s.add(";dpi=%.2f", double(c->lwdpi));
    if (c->ctdpi != 0.0f) s.add(";ydpi=%.2f", double(c->ctdpi));
    // Both keys go out together, and only with dither 1, the mode for which add_band_options
    // writes ";colorsfill".
    if (c->bluenoise != 0 && c->dither == 1) s.add(";bluenoise=%d;largenoise=%d", c->bluenoise, c->largenoise);
    if (c->granularity != 0) s.add(";granularity=%d", c->granularity);
}

void add_xlat_options(DeviceString& s, const kelv_config* c) {
    // A level outside 1 to 3 writes no level option.
    if (c->ps2ps_pslevel >= 1 && c->ps2ps_pslevel <= 3) s.add(";level%d", c->ps2ps_pslevel);
    s.add(";prefspace=DeviceCMYK");
    if (c->ps2ps_encoding != 0) s.add(";binary");
    if (c->ps2ps_flags & KELV_PS2PS_OPI) s.add(";opi");
    // ICC and CIE are written in the negative: a clear bit adds the "no" word and a set bit adds
    // nothing, while OPI is written when its bit is set.
    if (!(c->ps2ps_flags & KELV_PS2PS_ICC)) s.add(";noicc");
    if (!(c->ps2ps_flags & KELV_PS2PS_CIE)) s.add(";nocie");
    if (c->ps2ps_flags & KELV_PS2PS_NODEVICEN) s.add(";nodevicen");
    if (c->ps2ps_fontembedding == 1) s.add(";allfonts");
    switch (c->ps2ps_imagecompression) {
    case KELV_COMP_LZW: s.add(";lzw"); break;
    case KELV_COMP_G3:
    case KELV_COMP_G4: s.add(";ccitt"); break;
    case KELV_COMP_ZIP: s.add(";flate"); break;
    // The quality is the one opt_parse_ps2ps may have stored: "jpegmed" ends up here as
    // ";dct;jpegquality=75".
    case KELV_COMP_JPEG: s.add(";dct;jpegquality=%d", c->ps2ps_jpegquality); break;
    default: break;
    }
    if (c->useBB) s.add(";processdsc");
    // FORCEBBOX wins over CALCBBOX. With CALCBBOX alone neither option is written, and with
    // neither bit the box is preserved.
    if (c->ps2ps_flags & KELV_PS2PS_FORCEBBOX) s.add(";pagebbox");
    else if (!(c->ps2ps_flags & KELV_PS2PS_CALCBBOX)) s.add(";preservebbox");
    // eps is tested first because the word "eps" sets multipage as well. After "singlepage" both
    // fields are 0 and ";multiple" is written.
    if (c->ps2ps_eps) s.add(";eps");
    else if (c->ps2ps_multipage == 0) s.add(";multiple");
    if (c->lwdpi != 0.0f) s.add(";dpi=%.2f", double(c->lwdpi));
}

void add_dualres_options(DeviceString& s, kelv_config* c) {
    if (c->monochromeCT) s.add(";mct=%d", c->monochromeCT);
    if (c->lwdpi != 0.0f) s.add(";lwdpi=%.2f", double(c->lwdpi));
    if (c->ctdpi != 0.0f) s.add(";ctdpi=%.2f", double(c->ctdpi));
    s.add(";ict=%d;vd=%d;vp=%d;vcd=%d;act=%d;acw=%d", c->interpolateCT, c->vignetteDetection, c->vignettePolygons,
          c->vignetteColorDiff, c->aliasct, c->alias_width);
    if (c->separations) s.add(";seps");
    if (c->status) s.add(";verbose");
    // Stored in the record, not just written: add_fmtoptions runs later and tests the colour, so
    // for this device it sees CMYK whatever the host asked for.
    c->color = KELV_COLOR_CMYK;
}

// The default swap name: a fresh name in the temporary folder.
void add_temp(DeviceString& s, const kelv_config* c) {
    // A given file name wins over the folder; with neither set no temp option is written.
    if (is_set(c->tempfn)) {
        s.add(";temp=%s", c->tempfn);
        return;
    }
    if (!is_set(c->tmpdir)) return;
    std::string name = std::string(c->tmpdir) + "/kelv25XXXXXX";
    int fd = mkstemp(name.data());
    if (fd >= 0) {
        close(fd);
        unlink(name.c_str());
    }
    s.add(";temp=%s", name.c_str());
}

void add_compression(DeviceString& s, const kelv_config* c) {
    // NONE writes no option, while a code the switch does not know writes an explicit "none".
    if (c->compression == KELV_COMP_NONE) return;
    switch (c->compression) {
    case KELV_COMP_LZW: s.add(";compression=lzw"); break;
    case KELV_COMP_PACKBITS: s.add(";compression=packbits"); break;
    case KELV_COMP_G3: s.add(";compression=ccittfax3"); break;
    case KELV_COMP_G4: s.add(";compression=ccittfax4"); break;
    case KELV_COMP_ZIP: s.add(";compression=zip"); break;
    case KELV_COMP_JPEG: s.add(";compression=jpeg:%d", c->jpegquality); break;
    default: s.add(";compression=none"); break;
    }
}

void add_format(DeviceString& s, kelv_config* c) {
    // Must run before add_fmtoptions, which offers "hc," only for format 7. In kFormatNames this
    // turns "tif" into "it8".
    if (c->device == KELV_DEVICE_DUALRES && c->format == 1) c->format = 7;
    s.add(";format=");
    if (c->format >= 0 && c->format <= 18) s.add("%s", kFormatNames[c->format]);
}

void add_fmtoptions(DeviceString& s, const kelv_config* c) {
    const int32_t f = c->fmtoptions;
    if (f == 0) return;
    struct Word {
        int32_t bit;
        const char* word;
    };
    static const Word kAlways[] = {
        {KELV_FMT_NOSTRIPS, "nostrips,"}, {KELV_FMT_ALPHA, "alpha,"}, {KELV_FMT_XPAD, "xpad,"},
        {KELV_FMT_LSB, "lsb,"},           {KELV_FMT_MSB, "msb,"},     {KELV_FMT_MULTIPAGE, "multipage,"},
    };
    s.add(";fmtoptions=");
    // Each word brings its own comma, so the list ends with one: XPAD and LSB on the band device
    // give ";fmtoptions=xpad,lsb,".
    for (const auto& w : kAlways) {
        if (f & w.bit) s.add("%s", w.word);
    }
    if (c->color == KELV_COLOR_CMYK && (f & KELV_FMT_VELTOUCR)) s.add("veltoucr,");
    if (c->color == KELV_COLOR_CMY && (f & KELV_FMT_VELTOCMYK)) s.add("veltocmyk,");
    if (c->device == KELV_DEVICE_DUALRES) {
        // Unlike the other words, this one is written either way, but only when fmtoptions is not
        // 0, since the function has returned by then otherwise.
        s.add((f & KELV_FMT_PAGE) ? "page," : "nopage,");
        if (c->format == 7 && (f & KELV_FMT_WRITEHC)) s.add("hc,");
        if (f & KELV_FMT_AUTOLW) s.add("autolw,");
        if (f & KELV_FMT_MINCT) s.add("minct,");
    }
    if (c->device == KELV_DEVICE_BAND && (f & KELV_FMT_TIFFEXTRASAMPLES)) s.add("tiffextrasamples,");
}

void add_size(DeviceString& s, const kelv_config* c) {
    // pwidth and pheight win over width and height and go out with a minus sign: pwidth 2400 gives
    // ";width=-2400", while width 8.5 gives ";width=8.500000". The two directions are chosen
    // independently.
    if (c->pwidth != 0) s.add(";width=-%d", c->pwidth);
    else if (c->width != 0.0f) s.add(";width=%f", double(c->width));
    if (c->pheight != 0) s.add(";height=-%d", c->pheight);
    else if (c->height != 0.0f) s.add(";height=%f", double(c->height));
}

void add_colour_and_profiles(DeviceString& s, const kelv_config* c) {
    if (c->color == KELV_COLOR_GRAY) s.add(";color=GRAY");
    else if (c->color == KELV_COLOR_RGB || c->color == KELV_COLOR_CMY) s.add(";color=RGB");
    else s.add(";color=CMYK");
    // The input profiles are written only together with an output profile.
    if (!is_set(c->iccout)) return;
    s.add(";iccout=%s", c->iccout);
    if (is_set(c->iccvecin)) s.add(";iccvecin=%s", c->iccvecin);
    if (is_set(c->iccrasin)) s.add(";iccrasin=%s", c->iccrasin);
}

}  // namespace

const char* qbxdevice_name(int device) {
    switch (device) {
    case KELV_DEVICE_DUALRES: return "dualres";
    case KELV_DEVICE_BAND: return "qbxband";
    case KELV_DEVICE_FRAME: return "qbxpage";
    case KELV_DEVICE_DISTILL: return "distill";
    case KELV_DEVICE_PS2PS: return "xlat";
    default: return "";
    }
}

// The record's `preview` would add ";preview" for the page device, which refuses
// keys it does not know; it is left out.
int qbxdevice_string(kelv_config* c, char* buffer, size_t size) {
    // Comes before the adjustments below, so a refused record keeps its values, and the caller
    // gets an empty string.
    if (refuse_semicolons(c)) {
        if (size > 0) buffer[0] = '\0';
        return KIT_E_rangecheck;
    }
    // An unset resolution of 0 is below 50 too. The change has to come before device is read,
    // because the choices below go by that copy.
    if (c->device == KELV_DEVICE_FRAME && c->lwdpi < 50.0f) c->device = KELV_DEVICE_BAND;
    if (c->format == 14 && c->ncolors == 0) c->ncolors = 254;

    const int device = c->device;
    const bool raster = device == KELV_DEVICE_DUALRES || device == KELV_DEVICE_BAND || device == KELV_DEVICE_FRAME;
    const bool page_or_band = device == KELV_DEVICE_BAND || device == KELV_DEVICE_FRAME;
    // Defined by exclusion, so an unknown device kind still gets the compression and size options,
    // though it is not a raster device.
    const bool writer = device != KELV_DEVICE_DISTILL && device != KELV_DEVICE_PS2PS;

    DeviceString s(buffer, size);
    s.add("%s", qbxdevice_name(device));
    if (device == KELV_DEVICE_BAND) add_band_options(s, c);
    if (page_or_band) add_common_options(s, c);
    if (device == KELV_DEVICE_PS2PS) add_xlat_options(s, c);
    if (device == KELV_DEVICE_DUALRES) add_dualres_options(s, c);
    if (device == KELV_DEVICE_DUALRES || device == KELV_DEVICE_BAND) {
        // totalsize wins; bandsize counts only when no positive total is given.
        if (c->totalsize > 0) s.add(";totalsize=%d", c->totalsize);
        else if (c->bandsize > 0) s.add(";bandsize=%d", c->bandsize);
    }
    add_temp(s, c);
    if (writer) add_compression(s, c);
    if (raster) {
        add_format(s, c);
        add_fmtoptions(s, c);
    }
    if (device == KELV_DEVICE_DUALRES) {
        if (c->ctgranularity != 0) s.add(";ctgran=%d", c->ctgranularity);
        if (c->lwgranularity != 0) s.add(";lwgran=%d", c->lwgranularity);
    }
    if (writer) add_size(s, c);
    if (is_set(c->ofn)) s.add(";filename=%s", c->ofn);
    if (page_or_band) add_colour_and_profiles(s, c);
    // On limitcheck the buffer still holds a terminated string, made of the items that fitted
    // before the first that did not.
    return s.overflow() ? KIT_E_limitcheck : 0;
}
