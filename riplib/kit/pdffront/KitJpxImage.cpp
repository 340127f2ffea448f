#include "riplib/kit/pdffront/KitJpxImage.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace kitpdf {

namespace {

// The file's bytes as an OpenJPEG stream.
struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

OPJ_SIZE_T read_bytes(void* buffer, OPJ_SIZE_T n, void* data) {
    auto* r = static_cast<Reader*>(data);
    if (r->at >= r->bytes->size()) return OPJ_SIZE_T(-1);
    n = std::min<OPJ_SIZE_T>(n, r->bytes->size() - r->at);
    std::memcpy(buffer, r->bytes->data() + r->at, n);
    r->at += n;
    return n;
}

OPJ_OFF_T skip_bytes(OPJ_OFF_T n, void* data) {
    auto* r = static_cast<Reader*>(data);
    if (n < 0 || r->at + size_t(n) > r->bytes->size()) return -1;
    r->at += size_t(n);
    return n;
}

OPJ_BOOL seek_bytes(OPJ_OFF_T to, void* data) {
    auto* r = static_cast<Reader*>(data);
    if (to < 0 || size_t(to) > r->bytes->size()) return OPJ_FALSE;
    r->at = size_t(to);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

struct CodecCloser {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamCloser {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageCloser {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using ImagePtr = std::unique_ptr<opj_image_t, ImageCloser>;

// The file's image: its headers only, or decoded whole. Null when OpenJPEG
// cannot read it (a stream that is neither a JP2 file nor a bare code stream).
ImagePtr open_image(const std::vector<uint8_t>& bytes, bool decode) {
    static const uint8_t kJp2[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
    static const uint8_t kCodeStream[] = {0xff, 0x4f, 0xff, 0x51};
    OPJ_CODEC_FORMAT format;
    if (bytes.size() >= sizeof kJp2 && std::equal(kJp2, kJp2 + sizeof kJp2, bytes.begin())) {
        format = OPJ_CODEC_JP2;
    } else if (bytes.size() >= sizeof kCodeStream && std::equal(kCodeStream, kCodeStream + 4, bytes.begin())) {
        format = OPJ_CODEC_J2K;
    } else {
        return nullptr;
    }
    std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_decompress(format));
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (codec == nullptr || stream == nullptr) return nullptr;
    // Damage is told by the result, not by OpenJPEG's messages on the console.
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_info_handler(codec.get(), quiet, nullptr);
    Reader reader{&bytes};
    opj_stream_set_user_data(stream.get(), &reader, nullptr);
    opj_stream_set_user_data_length(stream.get(), bytes.size());
    opj_stream_set_read_function(stream.get(), read_bytes);
    opj_stream_set_skip_function(stream.get(), skip_bytes);
    opj_stream_set_seek_function(stream.get(), seek_bytes);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* raw = nullptr;
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_read_header(stream.get(), codec.get(), &raw))
        return nullptr;
    ImagePtr image(raw);
    if (image->numcomps == 0 || image->x1 <= image->x0 || image->y1 <= image->y0) return nullptr;
    if (decode &&
        (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())))
        return nullptr;
    return image;
}

uint64_t big_endian(const std::vector<uint8_t>& bytes, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | bytes[at + size_t(i)];
    return v;
}

// The first box of `type` between `from` and `to`: the start of its content and its end ({0, 0}: none).
std::pair<size_t, size_t> find_box(const std::vector<uint8_t>& bytes, size_t from, size_t to, const char* type) {
    for (size_t at = from; at + 8 <= to;) {
        uint64_t length = big_endian(bytes, at, 4);
        size_t header = 8;
        if (length == 1 && at + 16 <= to) {
            length = big_endian(bytes, at + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = to - at;
        }
        if (length < header || length > to - at) break;
        if (std::memcmp(bytes.data() + at + 4, type, 4) == 0) return {at + header, at + size_t(length)};
        // The header box comes before the code stream; nothing after that is looked at.
        if (std::memcmp(bytes.data() + at + 4, "jp2c", 4) == 0) break;
        at += size_t(length);
    }
    return {0, 0};
}

// Whether the file declares its colours sYCC (a colour box of enumerated space 18).
bool declares_ycc(const std::vector<uint8_t>& file) {
    const std::vector<uint8_t> colr = jp2_header_box(file, "colr");
    return colr.size() >= 7 && colr[0] == 1 && big_endian(colr, 3, 4) == 18;
}

bool subsampled(const opj_image_t& image) {
    for (OPJ_UINT32 i = 1; i < image.numcomps; ++i) {
        if (image.comps[i].dx != image.comps[0].dx || image.comps[i].dy != image.comps[0].dy) return true;
    }
    return false;
}

// The sample of component `c` under each of `n` pixels of a grid that
// divides [from, to) of the reference grid evenly: its index among the
// component's samples along that axis (of `count` from `first`, each `step`
// reference units wide).
std::vector<size_t> sample_indices(int n, OPJ_UINT32 from, OPJ_UINT32 to, OPJ_UINT32 step, OPJ_UINT32 first,
                                   OPJ_UINT32 count) {
    std::vector<size_t> at(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint64_t reference = from + (uint64_t(2 * i + 1) * (to - from)) / (2 * uint64_t(n));
        const int64_t k = int64_t(reference / step) - int64_t(first);
        at[size_t(i)] = size_t(std::clamp<int64_t>(k, 0, int64_t(count) - 1));
    }
    return at;
}

// A component's samples on the pixel grid at 8 bits, into every `step`th
// byte of `out` from the first.
void component_on_grid(const opj_image_t& image, const opj_image_comp_t& c, int width, int height, size_t step,
                       uint8_t* out) {
    const std::vector<size_t> columns = sample_indices(width, image.x0, image.x1, c.dx, c.x0, c.w);
    const std::vector<size_t> rows = sample_indices(height, image.y0, image.y1, c.dy, c.y0, c.h);
    const int prec = int(std::clamp<OPJ_UINT32>(c.prec, 1, 31));
    const int64_t offset = c.sgnd ? int64_t(1) << (prec - 1) : 0, top = (int64_t(1) << prec) - 1;
    for (int y = 0; y < height; ++y) {
        const OPJ_INT32* row = c.data + rows[size_t(y)] * c.w;
        for (int x = 0; x < width; ++x, out += step) {
            const int64_t v = std::clamp<int64_t>(int64_t(row[columns[size_t(x)]]) + offset, 0, top);
            *out = uint8_t(prec >= 8 ? v >> (prec - 8) : (v * 255 + top / 2) / top);
        }
    }
}

uint8_t to_byte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Pixels of sYCC (full-range luma, chroma about 128) to RGB, in place.
void ycc_to_rgb(std::vector<uint8_t>& pixels) {
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        const double l = pixels[i], b = pixels[i + 1] - 128.0, r = pixels[i + 2] - 128.0;
        pixels[i] = to_byte(l + 1.402 * r);
        pixels[i + 1] = to_byte(l - 0.344136 * b - 0.714136 * r);
        pixels[i + 2] = to_byte(l + 1.772 * b);
    }
}

}  // namespace

std::vector<uint8_t> encoded_bytes(Stream* str) {
    std::vector<uint8_t> bytes;
    if (str == nullptr) return bytes;
    str->reset();
    for (uint8_t chunk[65536];;) {
        const int k = str->doGetChars(int(sizeof chunk), chunk);
        if (k <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + k);
    }
    return bytes;
}

std::vector<uint8_t> jp2_header_box(const std::vector<uint8_t>& file, const char* type) {
    const auto [begin, end] = find_box(file, 0, file.size(), "jp2h");
    if (end == 0) return {};
    const auto [from, to] = find_box(file, begin, end, type);
    return std::vector<uint8_t>(file.begin() + long(from), file.begin() + long(to));
}

bool decode_jpx(const std::vector<uint8_t>& bytes, int width, int height, bool keep_alpha, JpxImage* out) {
    if (width <= 0 || height <= 0) return false;
    const ImagePtr header = open_image(bytes, false);
    // OpenJPEG tells the colour space only once the file is decoded.
    if (header == nullptr || !(subsampled(*header) || declares_ycc(bytes))) return false;
    const ImagePtr image = open_image(bytes, true);
    if (image == nullptr) return false;
    std::vector<const opj_image_comp_t*> colour, opacity;
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        if (c.data == nullptr || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0) return false;
        (c.alpha != 0 ? opacity : colour).push_back(&c);
    }
    // The colour components the space takes; any more than that are left out.
    size_t n;
    switch (image->color_space) {
    case OPJ_CLRSPC_GRAY: n = 1, out->space = JpxSpace::Gray; break;
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_SYCC: n = 3, out->space = JpxSpace::RGB; break;
    case OPJ_CLRSPC_CMYK: n = 4, out->space = JpxSpace::CMYK; break;
    default:
        n = colour.size() >= 4 ? 4 : colour.size() == 3 ? 3 : 1;
        out->space = n == 4 ? JpxSpace::CMYK : n == 3 ? JpxSpace::RGB : JpxSpace::Gray;
        break;
    }
    if (colour.size() < n) return false;
    const size_t pixels = size_t(width) * size_t(height);
    out->width = width;
    out->height = height;
    out->ncomponents = int(n);
    out->samples.resize(pixels * n);
    for (size_t i = 0; i < n; ++i) component_on_grid(*image, *colour[i], width, height, n, out->samples.data() + i);
    if (image->color_space == OPJ_CLRSPC_SYCC) ycc_to_rgb(out->samples);
    out->alpha.clear();
    if (keep_alpha && !opacity.empty()) {
        out->alpha.resize(pixels);
        component_on_grid(*image, *opacity[0], width, height, 1, out->alpha.data());
    }
    return true;
}

}  // namespace kitpdf
