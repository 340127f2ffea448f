/*
 * Converts colours between RGB and CMYK by fixed formulas on their way down a device chain. A
 * message sets the flags in the device's record, and direction_of turns these and a colour space
 * into a conversion or none. The current colour is rewritten in place in the graphics state, while
 * images and shadings are handed on as converted copies. An image needs its calls in order:
 * preimage picks the direction and builds the declaration, image converts row records against it,
 * and postimage ends it and drops the row buffer.
 */
#include "riplib/filters/cmykdv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_records.h"

namespace {

// Which way an image, a shading or a colour converts.
enum Direction { kNone, kToCmyk, kToRgb };

struct cmykdv_record {
    uint32_t flags;
    Direction image;      // the image being converted, kNone when it passes
    kit_image declared;   // what the devices below are told of that image
    uint8_t* row_buffer;  // converted samples of the current row record
    size_t row_capacity;
    float decode[8];  // the source image's decode, lower and upper value per component
    kit_device* node;
};

cmykdv_record* record_of(kit_device* self) { return static_cast<cmykdv_record*>(self->priv); }

// Separation and DeviceN colours keep their colorants; an Indexed image's or
// shading's samples are indices, not colours.
constexpr uint32_t kNamedSpaces = KIT_CS_SEPARATION | KIT_CS_DEVICEN;

// A Separation or DeviceN word gives kNone even when its kind bits say RGB or CMYK. Indexed is not
// refused here, since the current colour holds component values; sample_direction turns it away.
Direction direction_of(uint32_t space, uint32_t flags) {
    if ((space & kNamedSpaces) != 0) return kNone;
    const uint32_t kind = space & KIT_CS_KIND_MASK;
    if (kind == KIT_CS_RGB && (flags & CMYKDV_RGB_TO_CMYK) != 0) return kToCmyk;
    if (kind == KIT_CS_CMYK && (flags & CMYKDV_CMYK_TO_RGB) != 0) return kToRgb;
    return kNone;
}

// The samples of an image or shading in that direction: a plain device space
// with the components it names.
Direction sample_direction(uint32_t space, int ncomponents, uint32_t flags) {
    if ((space & KIT_CS_INDEXED) != 0) return kNone;
    const Direction d = direction_of(space, flags);
    if ((d == kToCmyk && ncomponents != 3) || (d == kToRgb && ncomponents != 4)) return kNone;
    return d;
}

uint32_t with_kind(uint32_t space, uint32_t kind) { return (space & ~uint32_t(KIT_CS_KIND_MASK)) | kind; }

// 8 bits to the 16 bits of the kit's colour values: 0 stays 0 and 255 becomes
// 0xFFFF, so no ink stays exactly no ink.
uint16_t widen(uint8_t v) { return uint16_t(v * 257); }

constexpr int kRenderingOnlyReason = 1;

// Leaves the converted values in the graphics state after the call. The formulas take 8 bits, so
// the high byte of each value is used and the result widened again: 0x80 becomes 0x8080.
int cmykdv_color(kit_device* self, int reason) {
    kit_gstate* gs = kit_current_gstate();
    kit_colour& c = gs->colour;
    if (reason != kRenderingOnlyReason && !gs->use_cie_colour) {
        // The colour is declared in the space it now holds, so that the kit paints
        // these values and not its own conversion of the others.
        switch (direction_of(c.space, record_of(self)->flags)) {
        case kToCmyk: {
            uint8_t out[4];
            cmykdv_rgb_to_cmyk(uint8_t(c.rgb[0] >> 8), uint8_t(c.rgb[1] >> 8), uint8_t(c.rgb[2] >> 8), out);
            for (int i = 0; i < 4; ++i) c.cmyk[i] = widen(out[i]);
            for (int i = 0; i < 3; ++i) {
                if (c.rgb[i] == 0xFFFF) c.cmyk[i] = 0xFFFF;
            }
            c.space = with_kind(c.space, KIT_CS_CMYK);
            break;
        }
        case kToRgb: {
            uint8_t out[3];
            // The record holds CMYK complemented, but the formula wants ink: a stored 0x4000 gives
            // 255 - 64 = 191.
            const auto ink = [&](int i) { return uint8_t(255 - (c.cmyk[i] >> 8)); };
            cmykdv_cmyk_to_rgb(ink(0), ink(1), ink(2), ink(3), out);
            // With another ink present the formula tops out at 255 * 255 >> 8 = 254, so a
            // component free of ink and black is set to full light directly.
            for (int i = 0; i < 3; ++i) {
                // No ink of its own and no black is full light.
                c.rgb[i] = c.cmyk[i] == 0xFFFF && c.cmyk[3] == 0xFFFF ? uint16_t(0xFFFF) : widen(out[i]);
            }
            c.space = with_kind(c.space, KIT_CS_RGB);
            break;
        }
        case kNone: break;
        }
    }
    return kit_forward(&device_procs::color, self, reason);
}

// ---- Images -----------------------------------------------------------------------

void release_rows(cmykdv_record* r) {
    kit_free(r->row_buffer);
    r->row_buffer = nullptr;
    r->row_capacity = 0;
    // Until preimage picks a direction again, this makes row and postimage calls pass through.
    r->image = kNone;
}

// The old contents are not kept, since each row record is written from the start. The new block is
// obtained before the old one goes, so a failure leaves buffer and capacity consistent.
bool reserve_rows(cmykdv_record* r, size_t bytes) {
    if (bytes <= r->row_capacity) return true;
    auto* grown = static_cast<uint8_t*>(kit_alloc(bytes));
    if (grown == nullptr) return false;
    kit_free(r->row_buffer);
    r->row_buffer = grown;
    r->row_capacity = bytes;
    return true;
}

bool convertible_bits(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Decides once per image whether its rows convert. Dropping the state first covers an earlier
// image that never reached postimage, and leaves kNone set for the paths that pass the image
// through.
int cmykdv_preimage(kit_device* self, kit_image* image) {
    cmykdv_record* r = record_of(self);
    release_rows(r);
    // Colour-keyed samples are matched against keys of the source space, which
    // converted samples would no longer meet.
    if (image == nullptr || image->kind != KIT_IMAGE_SAMPLED || kit_current_gstate()->use_cie_colour ||
        image->mask_kind == KIT_IMAGE_COLOUR_KEY || !convertible_bits(image->bits) || image->width <= 0)
        return kit_forward(&device_procs::preimage, self, image);
    const Direction d = sample_direction(image->space, image->ncomponents, r->flags);
    if (d == kNone) return kit_forward(&device_procs::preimage, self, image);

    const int out_components = d == kToCmyk ? 4 : 3;
    if (!reserve_rows(r, size_t(image->width) * size_t(out_components))) return KIT_E_VMerror;
    r->image = d;
    // Two zeros count as no decode given and become 0 to 1, so that component_at needs no test for
    // it. A pair such as 1, 0 is kept and inverts the component.
    for (int i = 0; i < 2 * image->ncomponents; i += 2) {
        const bool given = image->decode[i] != 0 || image->decode[i + 1] != 0;
        r->decode[i] = given ? image->decode[i] : 0.0f;
        r->decode[i + 1] = given ? image->decode[i + 1] : 1.0f;
    }
    // The devices below are told of the converted samples, not of the source. The decode is reset
    // because the row conversion has applied it by then, and passing it on would apply it twice.
    kit_image& declared = r->declared;
    declared = *image;
    declared.space = with_kind(image->space, d == kToCmyk ? KIT_CS_CMYK : KIT_CS_RGB);
    declared.cs = nullptr;
    declared.ncomponents = out_components;
    declared.bits = 8;
    std::fill(std::begin(declared.decode), std::end(declared.decode), 0.0f);
    for (int i = 0; i < out_components; ++i) declared.decode[2 * i + 1] = 1.0f;
    const int rc = kit_forward(&device_procs::preimage, self, &declared);
    if (rc == KIT_REPLY_HANDLED) release_rows(r);  // skipped: no rows follow
    return rc;
}

// One component of a packed row, as an 8-bit value after the image's decode.
uint8_t component_at(const uint8_t* row, size_t index, int bits, float lo, float hi) {
    unsigned value;
    unsigned largest;
    if (bits == 16) {
        value = unsigned(row[2 * index]) << 8 | row[2 * index + 1];
        largest = 0xFFFF;
    } else if (bits == 8) {
        value = row[index];
        largest = 0xFF;
    } else {
        // The index counts components, not pixels, and the first one sits in the high bits. With 2
        // bits and index 5, bit is 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with
        // 3.
        const size_t bit = index * size_t(bits);
        value = (row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
        largest = (1u << bits) - 1;
    }
    if (lo == 0.0f && hi == 1.0f && bits == 8) return uint8_t(value);
    // A 4-bit value 10 under a decode of 1 to 0 gives 1 - 10 / 15 = 0.333, which scales to 85. The
    // clamp keeps a decode that reaches outside 0 to 1 from wrapping in 8 bits.
    const float v = lo + (hi - lo) * float(value) / float(largest);
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Converts the rows of one record into row_buffer and sends them on as one record. The row's own
// space, depth and width are used, and a row that does not match the chosen direction passes as it
// came.
int cmykdv_image(kit_device* self, kit_image* image, kit_image_row* row) {
    cmykdv_record* r = record_of(self);
    if (r->image == kNone || row == nullptr || row->data == nullptr ||
        sample_direction(row->space, row->ncomponents, r->flags) != r->image || !convertible_bits(row->bits))
        return kit_forward(&device_procs::image, self, image, row);

    const int in_components = r->image == kToCmyk ? 3 : 4;
    const int out_components = 7 - in_components;
    const size_t in_row = kit_image_row_bytes(row->width, in_components, row->bits);
    const size_t pixels = size_t(std::max(row->width, 0));
    // Rows are read in_row bytes apart, so the record must hold nrows of them before any sample is
    // touched. A negative length counts as 0.
    if (row->nrows < 0 || uint64_t(std::max<int64_t>(row->length, 0)) < in_row * size_t(row->nrows))
        return KIT_E_rangecheck;
    if (!reserve_rows(r, pixels * size_t(out_components) * size_t(row->nrows))) return KIT_E_VMerror;
    // Rows that a filter above delivers in another form come in their natural range.
    const bool declared_form = row->delivery == 0;
    static const float kNatural[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    const float* decode = declared_form ? r->decode : kNatural;

    uint8_t* out = r->row_buffer;
    for (int y = 0; y < row->nrows; ++y) {
        const uint8_t* in = row->data + size_t(y) * in_row;
        for (size_t x = 0; x < pixels; ++x) {
            uint8_t v[4];
            for (int c = 0; c < in_components; ++c)
                v[c] = component_at(in, x * size_t(in_components) + size_t(c), row->bits, decode[2 * c],
                                    decode[2 * c + 1]);
            if (r->image == kToCmyk) {
                uint8_t converted[4];
                cmykdv_rgb_to_cmyk(v[0], v[1], v[2], converted);
                for (int c = 0; c < 4; ++c) *out++ = uint8_t(255 - converted[c]);  // samples are ink
            } else {
                cmykdv_cmyk_to_rgb(v[0], v[1], v[2], v[3], out);
                out += 3;
            }
        }
    }
    // The copy points into the device's buffer, so its data lasts only until the next row record
    // is converted or the buffer is released.
    kit_image_row converted = *row;
    converted.space = r->declared.space;
    converted.cs = nullptr;
    converted.delivery = 0;
    converted.ncomponents = out_components;
    converted.bits = 8;
    converted.length = int64_t(pixels * size_t(out_components) * size_t(row->nrows));
    converted.data = r->row_buffer;
    return kit_forward(&device_procs::image, self, &r->declared, &converted);
}

// The direction is read before release_rows clears it. The declaration survives the release, so
// the devices below end the image with the one they began it with.
int cmykdv_postimage(kit_device* self, kit_image* image) {
    cmykdv_record* r = record_of(self);
    const bool converted = r->image != kNone;
    release_rows(r);
    return kit_forward(&device_procs::postimage, self, converted ? &r->declared : image);
}

// ---- Shadings ---------------------------------------------------------------------

// Shading samples hold CMYK as ink amounts, as image samples do.
int convert_shading(kit_shading_proc device_procs::*slot, kit_device* self, kit_shading* shading) {
    const cmykdv_record* r = record_of(self);
    const Direction d = shading == nullptr || kit_current_gstate()->use_cie_colour
                            ? kNone
                            : sample_direction(shading->space, shading->ncomponents, r->flags);
    if (d == kNone || shading->nsamples <= 0) return kit_forward(slot, self, shading);

    const size_t count = size_t(shading->nsamples);
    const size_t in_components = size_t(shading->ncomponents);
    const size_t out_components = d == kToCmyk ? 4 : 3;
    auto* in = static_cast<uint8_t*>(kit_alloc(count * in_components));
    auto* out = static_cast<uint8_t*>(kit_alloc(count * 4));
    int rc = in == nullptr || out == nullptr ? int(KIT_E_VMerror) : 0;
    if (rc == 0) {
        // KIT_REPLY_HANDLED counts as success here and has to become 0, or the conversion below
        // would be skipped.
        rc = kit_shading_samples8(shading, in, count * in_components);
        if (rc == KIT_REPLY_HANDLED) rc = 0;
    }
    if (rc == 0) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* s = in + i * in_components;
            uint8_t* o = out + i * out_components;
            if (d == kToCmyk) {
                uint8_t converted[4];
                cmykdv_rgb_to_cmyk(s[0], s[1], s[2], converted);
                for (int c = 0; c < 4; ++c) o[c] = uint8_t(255 - converted[c]);
            } else {
                cmykdv_cmyk_to_rgb(s[0], s[1], s[2], s[3], o);
            }
        }
        kit_shading copy = *shading;
        copy.space = with_kind(shading->space, d == kToCmyk ? KIT_CS_CMYK : KIT_CS_RGB);
        copy.cs = nullptr;
        copy.ncomponents = int(out_components);
        copy.bits = 8;
        copy.samples = out;
        // A device below that leaves its drawing to a continuation draws from
        // these samples: it runs before they go.
        rc = kit_complete_call(kit_forward(slot, self, &copy));
    }
    kit_free(in);
    kit_free(out);
    return rc;
}

int cmykdv_linear(kit_device* self, kit_shading* shading) {
    return convert_shading(&device_procs::linear, self, shading);
}
int cmykdv_radial(kit_device* self, kit_shading* shading) {
    return convert_shading(&device_procs::radial, self, shading);
}

// The first 32-bit word of a message in the range replaces the whole flag set, so a word of 0
// stops both conversions. The message travels on down the chain in either case.
int cmykdv_user(kit_device* self, uint32_t number, void* data, int length) {
    if (number >= KIT_MSG_COLOUR_FIRST && number <= KIT_MSG_COLOUR_LAST && data != nullptr &&
        length >= int(sizeof(uint32_t)))
        std::memcpy(&record_of(self)->flags, data, sizeof(uint32_t));
    return kit_forward_message(number, data, length, self);
}

int cmykdv_init(kit_device* self) {
    auto* r = static_cast<cmykdv_record*>(kit_zalloc(sizeof(cmykdv_record)));
    if (r == nullptr) return KIT_E_VMerror;
    r->node = self;
    self->priv = r;
    return 0;
}

int cmykdv_fini(kit_device* self) {
    if (auto* r = record_of(self)) {
        kit_free(r->row_buffer);
        kit_free(r);
    }
    self->priv = nullptr;
    return 0;
}

device_procs make_procs() {
    device_procs procs{};
    procs.flags = 0x6002;
    procs.color = cmykdv_color;
    procs.preimage = cmykdv_preimage;
    procs.postimage = cmykdv_postimage;
    procs.image = cmykdv_image;
    procs.init = cmykdv_init;
    procs.fini = cmykdv_fini;
    procs.linear = cmykdv_linear;
    procs.radial = cmykdv_radial;
    procs.user = cmykdv_user;
    return procs;
}

const device_procs kCmykProcs = make_procs();

}  // namespace

// The smallest complement n becomes the black ink, and the other two are rebuilt from their excess
// over n. RGB 200, 100, 50 has complements 55, 155, 205: n = 55, h = 0, l = 150 * 55 / 200 = 41.
// The inks are C 0, M 41 + 100 * 214 / 200 = 148, Y 41 + 150 * 214 / 200 = 201 and K 55, returned
// as 255, 107, 54, 200.
void cmykdv_rgb_to_cmyk(uint8_t r, uint8_t g, uint8_t b, uint8_t out[4]) {
    const int v[3] = {255 - r, 255 - g, 255 - b};
    // Positions of the smallest, middle and largest of C', M', Y'.
    int lo, hi, mid;
    if (v[1] < v[0]) lo = 1, hi = 0;
    else lo = 0, hi = 1;
    if (v[2] < v[lo]) mid = lo, lo = 2;
    else if (v[2] < v[hi]) mid = 2;
    else mid = hi, hi = 2;
    const int n = v[lo], d = v[mid], x = v[hi];
    // At n = 255 the range 255 - n is zero, and 1 keeps the divisions defined. All three values
    // are equal then, so each ink is h.
    const int g_ = n == 255 ? 1 : 255 - n;
    // Black enrichment of the darkest colours.
    const int h = std::max(0, 255 - (255 - n) * (255 - n) / 8);
    // The enrichment h is 0 up to n = 209, 2 at n = 210 and 255 at n = 255, so full black uses all
    // four inks. The two stronger inks start from l.
    const int l = std::max((x - n) * n / g_, h);
    int ink[3];
    ink[lo] = h;
    ink[hi] = x == n ? h : l + (x - n) * (255 - l) / g_;
    ink[mid] = d == n ? h : l + (d - n) * (255 - l) / g_;
    for (int i = 0; i < 3; ++i) out[i] = uint8_t(255 - ink[i]);
    out[3] = uint8_t(255 - n);
}

// Light is the product of what the ink and the black let through: C 100 with K 50 gives red 155 *
// 205 >> 8 = 124. The shift divides by 256, so no ink at all would give 254; the early return
// makes it 255.
void cmykdv_cmyk_to_rgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t out[3]) {
    if (c == 0 && m == 0 && y == 0 && k == 0) {
        out[0] = out[1] = out[2] = 255;
        return;
    }
    out[0] = uint8_t((255 - c) * (255 - k) >> 8);
    out[1] = uint8_t((255 - m) * (255 - k) >> 8);
    out[2] = uint8_t((255 - y) * (255 - k) >> 8);
}

int cmykdv_install(kit_chain* chain, kit_device** out) { return kit_install(chain, &kCmykProcs, nullptr, out); }
