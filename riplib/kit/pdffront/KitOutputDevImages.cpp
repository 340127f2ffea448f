// Images: their set-up, rows and end down the chain. Samples go down packed as
// the file holds them (1, 2, 4, 8 or 16 bits per component), with the Decode
// array and the space's record, so filters read them as the image gave them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <poppler/GfxState.h>
#include <poppler/Stream.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_guard.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/pdffront/KitImageSampling.h"
#include "riplib/kit/pdffront/KitInflateStream.h"
#include "riplib/kit/pdffront/KitJpxImage.h"
#include "riplib/kit/pdffront/KitOutputDev.h"
#include "riplib/kit/pdffront/KitPdfConvert.h"

using kitpdf::apply;
using kitpdf::multiply;
using kitpdf::space_word;

namespace {

// What Poppler's image reader gives for the samples past the end of an
// image's data: its end-of-data value, all bits set.
constexpr uint8_t kEndOfData = 0xFF;

// The byte that samples past the end of an image's data read as: Poppler's,
// which is white in additive spaces, the last entry of an indexed one and no
// paint in a stencil or explicit mask. In CMYK, Separation and DeviceN that
// would be full ink on every plate, so there they read as zero: no ink, as
// the missing rows of the others leave none.
uint8_t missing_byte(const kit_image& record) {
    if (record.kind != KIT_IMAGE_SAMPLED || (record.space & KIT_CS_INDEXED) != 0) return kEndOfData;
    if ((record.space & (KIT_CS_SEPARATION | KIT_CS_DEVICEN)) != 0) return 0;
    return (record.space & KIT_CS_COMPONENT_MASK) == KIT_CS_CMYK ? 0 : kEndOfData;
}

// The packed rows of an image stream, read as they stand; bytes past the end
// of a stream that ends early read as `missing`.
class RawRows {
  public:
    RawRows(Stream* str, size_t row_bytes, uint8_t missing) : m_str(str), m_row(row_bytes), m_missing(missing) {
        m_str->reset();
    }
    ~RawRows() { m_str->close(); }
    RawRows(const RawRows&) = delete;
    RawRows& operator=(const RawRows&) = delete;

    const uint8_t* Next() {
        const int n = m_row.empty() ? 0 : m_str->doGetChars(int(m_row.size()), m_row.data());
        std::fill(m_row.begin() + std::max(n, 0), m_row.end(), m_missing);
        return m_row.data();
    }

  private:
    Stream* m_str;
    std::vector<uint8_t> m_row;
    uint8_t m_missing;
};

// Image space (samples, y down from the first row) of a w x h image on the unit square.
kit_matrix image_space(int width, int height) { return {1.0 / width, 0, 0, -1.0 / height, 0, 1}; }

// The Decode of a colour map in the record's form.
void set_decode(GfxImageColorMap* map, kit_image* record) {
    const int n = std::min(map->getNumPixelComps(), int(KIT_MAX_COLORANTS));
    for (int i = 0; i < n; ++i) {
        record->decode[2 * i] = float(map->getDecodeLow(i));
        record->decode[2 * i + 1] = float(map->getDecodeHigh(i));
    }
}

// An explicit mask as alpha: the samples equal to `paints` are opaque.
std::vector<uint8_t> read_explicit_mask(Stream* str, int width, int height, int paints) {
    std::vector<uint8_t> alpha(size_t(width) * size_t(height));
    RawRows rows(str, kit_image_row_bytes(width, 1, 1), kEndOfData);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows.Next();
        for (int x = 0; x < width; ++x) {
            const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
            alpha[size_t(y) * size_t(width) + size_t(x)] = bit == paints ? 255 : 0;
        }
    }
    return alpha;
}

// A soft mask as alpha: the gray of each sample through the mask's colour map.
std::vector<uint8_t> read_soft_mask(Stream* str, int width, int height, GfxImageColorMap* map) {
    std::vector<uint8_t> alpha(size_t(width) * size_t(height));
    ImageStream image(str, width, map->getNumPixelComps(), map->getBits());
    image.reset();
    for (int y = 0; y < height; ++y) {
        const unsigned char* line = image.getLine();
        for (int x = 0; x < width; ++x) {
            GfxGray gray = 0;
            if (line != nullptr) map->getGray(line + size_t(x) * size_t(map->getNumPixelComps()), &gray);
            alpha[size_t(y) * size_t(width) + size_t(x)] = uint8_t(kitpdf::to16(gray) >> 8);
        }
    }
    image.close();
    return alpha;
}

// The streams an image's samples are read through, held for the call.
struct SampleStreams {
    std::unique_ptr<kitpdf::InflateStream> inflate;
    std::unique_ptr<kitpdf::GridStream> grid;
};

// The stream of the samples an image goes down with: the source (inflated by
// zlib where it can be), or the grid over it.
Stream* grid_stream(Stream* str, int width, int height, int sample_bits, const kitpdf::ImageGrid& grid, uint8_t missing,
                    SampleStreams& held) {
    Stream* source = kitpdf::inflated(str, held.inflate);
    if (!grid.reduced()) return source;
    held.grid = std::make_unique<kitpdf::GridStream>(source, width, height, sample_bits, grid, missing);
    return held.grid.get();
}

// Rows past what a row record can count cannot go down the chain: the job is
// told plainly rather than left with a page that fails for no named reason.
bool rows_fit(int width, int ncomponents, int bits) {
    if (kit_image_rows_size(width, ncomponents, bits, 1) != SIZE_MAX) return true;
    char text[200];
    std::snprintf(text, sizeof text, "An image of %d samples per row (%d x %d bits) is too large to render.\n", width,
                  ncomponents, bits);
    kit_err(text, int(std::strlen(text)));
    return false;
}

// Whether a JPEG 2000 file declares an opacity channel (its header's channel
// definition box); a bare code stream declares none.
bool declares_opacity(Stream* encoded) {
    if (encoded == nullptr) return false;
    const std::vector<uint8_t> cdef = kitpdf::jp2_header_box(kitpdf::encoded_bytes(encoded), "cdef");
    const auto be16 = [&](size_t at) { return unsigned(cdef[at]) << 8 | cdef[at + 1]; };
    if (cdef.size() < 2) return false;
    for (size_t i = 0; i < be16(0) && 2 + i * 6 + 6 <= cdef.size(); ++i) {
        const unsigned kind = be16(2 + i * 6 + 2);
        if (kind == 1 || kind == 2) return true;
    }
    return false;
}

// Whether a JPEG 2000 image's own opacity channel is its soft mask.
bool smask_in_data(Stream* str) {
    if (str->getDict() == nullptr) return false;
    const Object own = str->getDict()->lookup("SMaskInData");
    return own.isInt() && own.getInt() != 0;
}

// A JPEG 2000 image decoded here (see KitJpxImage.h): its samples as a
// stream, and the colour map they go with.
struct OwnJpx {
    kitpdf::JpxImage image;
    std::unique_ptr<MemStream> samples;
    std::unique_ptr<GfxImageColorMap> own_map;
    GfxImageColorMap* map = nullptr;
};

// Decodes `str` here where it is a JPEG 2000 image that Poppler's reader
// cannot give right. The dictionary's colour space stands where it takes the
// file's components; otherwise the file's own space does (Poppler's map was
// made from a decode that failed). The dictionary's Decode holds either way.
bool decode_own(Stream* str, GfxImageColorMap* given, int width, int height, OwnJpx* own) {
    Dict* dict = str->getDict();
    if (str->getKind() != strJPX || dict == nullptr) return false;
    if (!kitpdf::decode_jpx(kitpdf::encoded_bytes(str->getNextStream()), width, height, smask_in_data(str),
                            &own->image))
        return false;
    const int n = own->image.ncomponents;
    if (!kitpdf::dict_entry(dict, "ColorSpace", "CS").isNull() && given->getBits() == 8 &&
        given->getNumPixelComps() == n) {
        own->map = given;
    } else {
        GfxColorSpace* cs = own->image.space == kitpdf::JpxSpace::CMYK ? new GfxDeviceCMYKColorSpace()
                            : own->image.space == kitpdf::JpxSpace::RGB
                                ? static_cast<GfxColorSpace*>(new GfxDeviceRGBColorSpace())
                                : new GfxDeviceGrayColorSpace();
        Object decode = kitpdf::dict_entry(dict, "Decode", "D");
        own->own_map = std::make_unique<GfxImageColorMap>(8, &decode, cs);
        if (!own->own_map->isOk()) return false;
        own->map = own->own_map.get();
    }
    own->samples = std::make_unique<MemStream>(reinterpret_cast<char*>(own->image.samples.data()), 0,
                                               Goffset(own->image.samples.size()), Object(objNull));
    return true;
}

// A JPEG 2000 image with SMaskInData leaves the decoder with one component a
// pixel more than its space has. Where the file declares that component its
// opacity, it is the image's soft mask; where it does not, it is left out, as
// Ghostscript leaves it. Such an image's samples, read whole: its colour
// samples and that alpha, split from them. False for any other image, which
// is read as it stands.
bool read_own_alpha(Stream* str, int width, int height, GfxImageColorMap* map, std::vector<uint8_t>* colour,
                    std::vector<uint8_t>* alpha) {
    if (str->getKind() != strJPX || map->getBits() != 8 || !smask_in_data(str)) return false;
    const size_t n = size_t(map->getNumPixelComps()), pixels = size_t(width) * size_t(height);
    // One byte past what the samples with alpha need, to tell them from more.
    std::vector<uint8_t> all(pixels * (n + 1) + 1);
    str->reset();
    size_t got = 0;
    while (got < all.size()) {
        const int k = str->doGetChars(int(std::min<size_t>(all.size() - got, size_t(1) << 20)), all.data() + got);
        if (k <= 0) break;
        got += size_t(k);
    }
    if (got != pixels * (n + 1)) {
        all.resize(got);
        *colour = std::move(all);
        return true;
    }
    colour->resize(pixels * n);
    for (size_t i = 0; i < pixels; ++i) std::copy_n(all.data() + i * (n + 1), n, colour->data() + i * n);
    if (declares_opacity(str->getNextStream())) {
        alpha->resize(pixels);
        for (size_t i = 0; i < pixels; ++i) (*alpha)[i] = all[i * (n + 1) + n];
    }
    return true;
}

// A colour-key mask: the samples within the ranges are not painted.
void set_colour_key(const int* ranges, kit_image* record) {
    record->mask_kind = KIT_IMAGE_COLOUR_KEY;
    for (int i = 0; i < 2 * std::min(record->ncomponents, int(KIT_MAX_COLORANTS)); ++i) record->key[i] = ranges[i];
}

}  // namespace

kit_image KitOutputDev::SampledRecord(GfxImageColorMap* map, int width, int height, bool interpolate) {
    kit_image record{};
    record.kind = KIT_IMAGE_SAMPLED;
    record.width = width;
    record.height = height;
    record.bits = map->getBits();
    record.ncomponents = map->getNumPixelComps();
    GfxColorSpace* cs = map->getColorSpace();
    record.space = space_word(cs);
    record.cs = SpaceRecord(cs);
    record.interpolate = interpolate ? 1 : 0;
    set_decode(map, &record);
    return record;
}

void KitOutputDev::drawImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                             bool interpolate, const int* maskColors, bool) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    m_error = kit_guarded([&] {
        OwnJpx own;
        if (decode_own(str, colorMap, width, height, &own)) {
            kit_image record = SampledRecord(own.map, width, height, interpolate);
            if (maskColors != nullptr) set_colour_key(maskColors, &record);
            if (own.image.alpha.empty()) return SendImage(state, &record, own.samples.get());
            return SendMaskedImage(state, &record, own.samples.get(), KIT_IMAGE_SOFT_MASK, own.image.alpha, width,
                                   height, interpolate);
        }
        kit_image record = SampledRecord(colorMap, width, height, interpolate);
        std::vector<uint8_t> colour, alpha;
        if (maskColors == nullptr && read_own_alpha(str, width, height, colorMap, &colour, &alpha)) {
            MemStream samples(reinterpret_cast<char*>(colour.data()), 0, Goffset(colour.size()), Object(objNull));
            if (alpha.empty()) return SendImage(state, &record, &samples);
            return SendMaskedImage(state, &record, &samples, KIT_IMAGE_SOFT_MASK, alpha, width, height, interpolate);
        }
        if (maskColors != nullptr) set_colour_key(maskColors, &record);
        return SendImage(state, &record, str);
    });
}

void KitOutputDev::drawImageMask(GfxState* state, Object*, Stream* str, int width, int height, bool invert,
                                 bool interpolate, bool) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    m_error = kit_guarded([&] {
        if (!SetColour(state, false)) return m_error;
        kit_image record{};
        record.kind = KIT_IMAGE_STENCIL;
        record.width = width;
        record.height = height;
        record.bits = 1;
        record.interpolate = interpolate ? 1 : 0;
        // Without Decode [1 0] the samples of 0 paint.
        record.polarity = invert ? 1 : 0;
        return SendImage(state, &record, str);
    });
}

// A stencil mask filled with a pattern: the pattern is painted next, through
// the mask's painting samples, which clip it until the mask is unset.
void KitOutputDev::setSoftMaskFromImageMask(GfxState* state, Object*, Stream* str, int width, int height, bool invert,
                                            bool, double*) {
    m_mask_clips.push_back(false);
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    const kit_matrix device = DeviceCtm(state);
    const kitpdf::ImageGrid grid = kitpdf::image_grid(width, height, device);
    const int paints = invert ? 1 : 0;
    std::vector<kit_segment> segments;
    m_error = kit_guarded([&] {
        SampleStreams holder;
        Stream* samples = grid_stream(str, width, height, 1, grid, kEndOfData, holder);
        const int w = grid.width, h = grid.height;
        const kit_matrix m = multiply(image_space(w, h), device);
        RawRows rows(samples, kit_image_row_bytes(w, 1, 1), kEndOfData);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = rows.Next();
            for (int x = 0; x < w;) {
                if (((row[x / 8] >> (7 - x % 8)) & 1) != paints) {
                    ++x;
                    continue;
                }
                const int x0 = x;
                while (x < w && ((row[x / 8] >> (7 - x % 8)) & 1) == paints) ++x;
                segments.push_back({KIT_SEG_MOVE, {apply(m, x0, y), {}, {}}});
                segments.push_back({KIT_SEG_LINE, {apply(m, x, y), {}, {}}});
                segments.push_back({KIT_SEG_LINE, {apply(m, x, y + 1), {}, {}}});
                segments.push_back({KIT_SEG_LINE, {apply(m, x0, y + 1), {}, {}}});
                segments.push_back({KIT_SEG_CLOSE, {}});
            }
        }
        return segments.size() <= size_t(INT_MAX) ? 0 : int(KIT_E_limitcheck);
    });
    if (m_error != 0) return;
    kit_path* path = kit_path_new(int(segments.size()));
    if (path == nullptr) {
        m_error = KIT_E_VMerror;
        return;
    }
    std::copy(segments.begin(), segments.end(), path->segments);
    path->bbox = kit_path_box(path);
    kit_chain* chain = kit_current_chain();
    m_error = kit_call(&device_procs::path, chain, path, 0);
    if (m_error == 0) m_error = kit_call(&device_procs::clip, chain, int(KIT_CLIP_NONZERO));
    if (m_error == 0) m_mask_clips.back() = true;
    kit_destroy(&path->header);
}

void KitOutputDev::unsetSoftMaskFromImageMask(GfxState*, double*) {
    if (m_mask_clips.empty()) return;
    if (m_mask_clips.back() && m_error == 0)
        m_error = kit_call(&device_procs::clip, kit_current_chain(), int(KIT_CLIP_POP));
    m_mask_clips.pop_back();
}

void KitOutputDev::drawMaskedImage(GfxState* state, Object*, Stream* str, int width, int height,
                                   GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                                   int maskHeight, bool maskInvert, bool maskInterpolate) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    if (maskWidth <= 0 || maskHeight <= 0) return;
    m_error = kit_guarded([&] {
        const kitpdf::ImageGrid grid = kitpdf::image_grid(maskWidth, maskHeight, DeviceCtm(state));
        SampleStreams holder;
        Stream* samples = grid_stream(maskStr, maskWidth, maskHeight, 1, grid, kEndOfData, holder);
        const std::vector<uint8_t> alpha = read_explicit_mask(samples, grid.width, grid.height, maskInvert ? 1 : 0);
        OwnJpx own;
        const bool decoded = decode_own(str, colorMap, width, height, &own);
        kit_image record = SampledRecord(decoded ? own.map : colorMap, width, height, interpolate);
        return SendMaskedImage(state, &record, decoded ? own.samples.get() : str, KIT_IMAGE_EXPLICIT_MASK, alpha,
                               grid.width, grid.height, maskInterpolate);
    });
}

void KitOutputDev::drawSoftMaskedImage(GfxState* state, Object*, Stream* str, int width, int height,
                                       GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                                       int maskHeight, GfxImageColorMap* maskColorMap, bool maskInterpolate) {
    if (m_error != 0 || kit_current_chain() == nullptr || width <= 0 || height <= 0) return;
    if (maskWidth <= 0 || maskHeight <= 0) return;
    m_error = kit_guarded([&] {
        const kitpdf::ImageGrid grid = kitpdf::image_grid(maskWidth, maskHeight, DeviceCtm(state));
        const int sample_bits = maskColorMap->getNumPixelComps() * maskColorMap->getBits();
        SampleStreams holder;
        Stream* samples = grid_stream(maskStr, maskWidth, maskHeight, sample_bits, grid, kEndOfData, holder);
        const std::vector<uint8_t> alpha = read_soft_mask(samples, grid.width, grid.height, maskColorMap);
        OwnJpx own;
        const bool decoded = decode_own(str, colorMap, width, height, &own);
        kit_image record = SampledRecord(decoded ? own.map : colorMap, width, height, interpolate);
        return SendMaskedImage(state, &record, decoded ? own.samples.get() : str, KIT_IMAGE_SOFT_MASK, alpha,
                               grid.width, grid.height, maskInterpolate);
    });
}

int KitOutputDev::SendMaskedImage(GfxState* state, kit_image* record, Stream* str, int mask_kind,
                                  const std::vector<uint8_t>& alpha, int mask_width, int mask_height,
                                  bool mask_interpolate) {
    kit_image mask{};
    mask.kind = KIT_IMAGE_MASK;
    mask.width = mask_width;
    mask.height = mask_height;
    mask.bits = 8;
    mask.ncomponents = 1;
    mask.interpolate = mask_interpolate ? 1 : 0;
    mask.matrix = multiply(image_space(mask_width, mask_height), DeviceCtm(state));
    mask.mask_samples = alpha.data();
    record->mask_kind = mask_kind;
    record->mask = &mask;
    const int rc = SendImage(state, record, str);
    record->mask = nullptr;
    return rc;
}

int KitOutputDev::SendImage(GfxState* state, kit_image* record, Stream* str) {
    const kit_matrix device = DeviceCtm(state);
    // The samples go down as the grid that can reach device pixels.
    const int components = record->kind == KIT_IMAGE_STENCIL ? 1 : record->ncomponents;
    const int bits = record->kind == KIT_IMAGE_STENCIL ? 1 : record->bits;
    const kitpdf::ImageGrid grid = kitpdf::image_grid(record->width, record->height, device);
    if (!rows_fit(grid.width, components, bits)) return KIT_E_limitcheck;
    SampleStreams holder;
    const uint8_t missing = missing_byte(*record);
    Stream* samples = grid_stream(str, record->width, record->height, components * bits, grid, missing, holder);
    record->width = grid.width;
    record->height = grid.height;
    record->matrix = multiply(image_space(record->width, record->height), device);
    kit_path* outline = kit_path_new(5);
    if (outline == nullptr) return KIT_E_VMerror;
    for (int i = 0; i < 4; ++i) {
        outline->segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE,
                                {apply(device, i == 1 || i == 2, i >= 2), {}, {}}};
    }
    outline->segments[4] = {KIT_SEG_CLOSE, {}};
    outline->bbox = kit_path_box(outline);
    record->outline = outline;
    record->device_box = outline->bbox;

    kit_gstate* gs = kit_current_gstate();
    gs->ctm = device;
    SetPaint(state);
    // The rows go down in the form declared here, whatever a filter makes of
    // the record on its way.
    const kit_image sent = *record;
    kit_chain* chain = kit_current_chain();
    int rc = kit_call(&device_procs::preimage, chain, record);
    if (rc == KIT_REPLY_HANDLED) {
        rc = 0;  // a device took the image over: no rows
    } else if (rc == 0) {
        rc = kit_guarded([&] {
            RawRows rows(samples, kit_image_rows_size(sent.width, components, bits, 1), missing);
            int result = 0;
            for (int y = 0; y < sent.height && result == 0; ++y) {
                kit_image_row row = kit_image_rows_of(sent, y, 1, rows.Next());
                result = kit_call(&device_procs::image, chain, record, &row);
            }
            return result;
        });
    }
    const int end = kit_call(&device_procs::postimage, chain, record);
    record->outline = nullptr;
    kit_destroy(&outline->header);
    return rc != 0 ? rc : end;
}
