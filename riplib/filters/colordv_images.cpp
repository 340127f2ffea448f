// Sampled images and shadings through the colour engine: the samples are
// converted row by row into the output model and declared to the devices below
// in it; DeviceN images keep the colorants that are device separations.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "riplib/filters/colordv_internal.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace colordv {

namespace {

// A space with either bit set takes the Separation path in classify and is passed on unchanged by
// convert_shading.
constexpr uint32_t kSeparationFlags = KIT_CS_SEPARATION | 0x2000;

// Has to be asked before components_of is relied on, because that function answers 4 for every
// value other than 1 and 3.
bool valid_kind(int kind) { return kind == KIT_CS_GRAY || kind == KIT_CS_RGB || kind == KIT_CS_CMYK; }
bool convertible_bits(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Grows a buffer without keeping its contents, so it suits only data that is written afresh after
// the call. Capacity counts elements of T, not bytes. When memory runs out the old buffer and its
// capacity stay as they were, and release_image can still free them.
template <typename T>
bool reserve(T*& buffer, size_t& capacity, size_t count) {
    if (count <= capacity) return true;
    auto* grown = static_cast<T*>(kit_alloc(sizeof(T) * count));
    if (grown == nullptr) return false;
    kit_free(buffer);
    buffer = grown;
    capacity = count;
    return true;
}

// A value of 0..1 at `bits` (8 or 16) into a converter's buffer.
void put(void* buffer, int bits, size_t at, double v) {
    // Clamping comes first because a Decode array can lead outside 0..1, and the cast would wrap
    // such a value. After it, 0.5 is stored as 128 at 8 bits and as 32768 at 16 bits.
    v = std::clamp(v, 0.0, 1.0);
    if (bits == 16) static_cast<uint16_t*>(buffer)[at] = uint16_t(std::lround(v * 65535));
    else static_cast<uint8_t*>(buffer)[at] = uint8_t(std::lround(v * 255));
}

// The process values of `kind` that the kit's colour record holds, as samples
// hold them: gray and RGB light, CMYK ink.
void process_of(const kit_colour& c, int kind, double* out) {
    switch (kind) {
    case KIT_CS_GRAY: out[0] = c.gray / 65535.0; break;
    case KIT_CS_RGB:
        for (int i = 0; i < 3; ++i) out[i] = c.rgb[i] / 65535.0;
        break;
    default:
        // A stored 65535 therefore gives 0, no ink, and a stored 0 gives 1, full ink.
        for (int i = 0; i < 4; ++i) out[i] = 1 - c.cmyk[i] / 65535.0;  // held complemented
        break;
    }
}

const int kCmykChannels[] = {0, 1, 2, 3};
// A name's position is its CMYK channel. classify stores it as image_channel, and image() uses it
// as the index into the pixel's four inks.
const char* const kCmykNames[] = {"Cyan", "Magenta", "Yellow", "Black"};

// How an image converts, and its process kind; kImagePass leaves it alone.
ImageMode classify(colordv_record* r, const kit_image& image) {
    const uint32_t word = image.space;
    kit_colour_space* cs = image.cs;
    const int kind = int(word & KIT_CS_COMPONENT_MASK);
    const bool mappable = cs != nullptr && cs->to_process != nullptr && valid_kind(kind);
    // The mode is the return value, but the process kind, the ink channel and the DeviceN plan are
    // left in the record, where preimage() and image() read them. A Separation of a CMYK ink name
    // replaces this kind with CMYK further down.
    r->image_kind = kind;
    if ((word & KIT_CS_PATTERN) != 0) return kImagePass;
    if ((word & KIT_CS_DEVICEN) != 0) {
        // The sample count must equal the colorant count, since image() uses one index for both
        // the samples of a pixel and the entries of the plan.
        if (cs == nullptr || cs->ncolorants != image.ncomponents || !valid_kind(kind)) return kImagePass;
        r->plan = plan_devicen(cs, kind, true);
        // A colorant the output has neither as a process ink nor as a plate
        // takes the whole colour through the space's alternate, as the kit
        // itself paints such colours.
        if (r->plan.any_other) return mappable ? kImageMapped : kImagePass;
        // With no process colorant there is nothing to convert: what remains is device separations
        // and None, which go down as they came.
        return r->plan.any_process ? kImageDeviceN : kImagePass;
    }
    if ((word & kSeparationFlags) != 0) {
        const kit_nameobj* name = cs != nullptr && cs->ncolorants > 0 ? cs->colorants[0] : nullptr;
        if (name == nullptr || name_is(name, "All") || name_is(name, "None")) return kImagePass;
        // A colorant with its own plate keeps its samples. The second test matters on RGB output,
        // where Red, Green and Blue go on to be converted even if the kit reports them as
        // separations.
        if (is_device_separation(name) && !is_process_name(r, name)) return kImagePass;
        for (int c : kCmykChannels) {
            if (name_is(name, kCmykNames[c])) {
                r->image_channel = c;
                r->image_kind = KIT_CS_CMYK;
                return kImageSimulate;
            }
        }
        return mappable ? kImageMapped : kImagePass;
    }
    if ((word & KIT_CS_INDEXED) != 0) return mappable ? kImageMapped : kImagePass;
    return valid_kind(kind) && image.ncomponents == components_of(kind) ? kImageProcess : kImagePass;
}

}  // namespace

// Returns the record to the state of having no image. It runs before a sampled image is set up as
// well as after one, so buffers left by an image that never reached postimage are freed too.
void release_image(colordv_record* r) {
    kit_free(r->row_buffer);
    kit_free(r->work);
    r->row_buffer = nullptr;
    r->work = nullptr;
    r->row_capacity = r->work_capacity = 0;
    r->image_mode = kImagePass;
    r->space = nullptr;
}

int preimage(kit_device* self, kit_image* image) {
    colordv_record* r = record_of(self);
    kit_gstate* gs = kit_current_gstate();
    // A stencil mask paints the current colour: the converted one until the image ends.
    if (image != nullptr && image->kind == KIT_IMAGE_STENCIL && engine_open(r)) {
        r->saved = gs->colour;
        // postimage() puts the saved colour back when it finds this mark, so the colour is swapped
        // only between the two calls.
        r->stencil_saved = 1;
        gs->colour = r->converted;
        return kit_forward(&device_procs::preimage, self, image);
    }
    release_image(r);
    if (image == nullptr || image->kind != KIT_IMAGE_SAMPLED || !engine_open(r) || image->ncomponents <= 0 ||
        gs->use_cie_colour)
        return kit_forward(&device_procs::preimage, self, image);
    if ((image->space & KIT_CS_DEVICEN) != 0 && image->ncomponents > kMaxDeviceNColorants) return KIT_E_limitcheck;
    // Conversion is defined for RGB and CMYK output only; with another output model the image
    // fails here instead of going down unconverted.
    if (r->output != kOutputRGB && r->output != kOutputCMYK) return KIT_E_configurationerror;
    // Colour-keyed samples are matched against keys of the source space, which
    // converted samples would no longer meet.
    if (image->mask_kind == KIT_IMAGE_COLOUR_KEY || !convertible_bits(image->bits) || image->width <= 0)
        return kit_forward(&device_procs::preimage, self, image);
    const ImageMode mode = classify(r, *image);
    if (mode == kImagePass) return kit_forward(&device_procs::preimage, self, image);

    kit_image& declared = r->declared;
    declared = *image;
    declared.space = uint32_t(r->output);
    // The converted samples no longer belong to the source space, so its record must not go down
    // with them. Only a DeviceN image with kept colorants gets a record again, one listing the
    // output's process names and then those colorants.
    declared.cs = nullptr;
    declared.ncomponents = components_of(r->output);
    if (mode == kImageDeviceN && r->plan.nkept > 0) {
        declared.cs = declared_devicen(r, image->cs, r->plan);
        if (declared.cs == nullptr) return KIT_E_VMerror;
        declared.space = declared.cs->word;
        declared.ncomponents = declared.cs->ncolorants;
    }
    // Depths below 8 are widened, because converted values seldom fit the few levels of the
    // source. A 1-bit CMYK image on RGB output is declared as three components of 8 bits.
    declared.bits = image->bits == 16 ? 16 : 8;
    // All zeros stands for the natural range, as image() reads it too. The source's Decode is
    // applied while converting and would otherwise take effect twice.
    std::fill(std::begin(declared.decode), std::end(declared.decode), 0.0f);
    const size_t out_bytes =
        size_t(image->width) * size_t(std::max(declared.ncomponents, image->ncomponents)) * size_t(declared.bits / 8);
    if (!reserve(r->row_buffer, r->row_capacity, out_bytes) ||
        !reserve(r->work, r->work_capacity, size_t(image->width) * 8))
        return KIT_E_VMerror;
    // Set only after the buffers and the declared space are in place, so a preimage that fails
    // before this leaves the mode at kImagePass and image() converts nothing.
    r->image_mode = mode;
    r->own = *image;
    r->space = image->cs;
    const int rc = kit_forward(&device_procs::preimage, self, &declared);
    if (rc == KIT_REPLY_HANDLED) release_image(r);  // skipped: no rows follow
    return rc;
}

int image(kit_device* self, kit_image* im, kit_image_row* row) {
    colordv_record* r = record_of(self);
    const kit_image& own = r->own;
    // Rows in another form than the image declared come from a filter above
    // that took them over; they go on as they are.
    if (r->image_mode == kImagePass || row == nullptr || row->data == nullptr || row->kind != KIT_IMAGE_SAMPLED ||
        row->delivery != 0 || row->space != own.space || row->ncomponents != own.ncomponents || row->bits != own.bits ||
        row->width <= 0 || row->nrows < 0)
        return kit_forward(&device_procs::image, self, im, row);
    if (!engine_open(r)) return kit_forward(&device_procs::image, self, im, row);

    const int in_n = own.ncomponents, bits = own.bits, width = row->width;
    const size_t in_row = kit_image_row_bytes(width, in_n, bits);
    // A negative length counts as 0. Rows shorter than width, components and bits require are
    // refused before a sample is read, as the loops below do no bounds check of their own.
    if (uint64_t(std::max<int64_t>(row->length, 0)) < in_row * size_t(row->nrows)) return KIT_E_rangecheck;
    const kit_image& declared = r->declared;
    const int out_n = declared.ncomponents, out_bits = declared.bits, out_bytes = out_bits / 8;
    const int kind = r->image_kind, kind_n = components_of(kind), process_n = components_of(r->output);
    const size_t out_row = size_t(width) * size_t(out_n) * size_t(out_bytes);
    // preimage() made room for one row, but a call may bring several, so the buffer grows here to
    // hold them all. Each call fills it again from the start.
    if (!reserve(r->row_buffer, r->row_capacity, out_row * size_t(row->nrows)) ||
        !reserve(r->work, r->work_capacity, size_t(width) * 8))
        return KIT_E_VMerror;
    kit_colour_space* cs = r->space;
    // A simulated ink is presented as CMYK whatever the space's alternate is, so a profile
    // embedded in that space would not describe it. With -1 the engine chooses by kind.
    const int profile = r->image_mode == kImageSimulate ? -1 : embedded_profile(r, cs);

    // Decode: the image's own, or the natural range (0..1, an Indexed space's indices).
    const bool indexed = (own.space & KIT_CS_INDEXED) != 0;
    // The highest raw sample: 1 at 1 bit, 15 at 4 bits, 65535 at 16 bits. Samples are divided by
    // it to span the Decode range.
    const double largest = double((1u << bits) - 1);
    double lo[KIT_MAX_COLORANTS], hi[KIT_MAX_COLORANTS];
    for (int c = 0; c < in_n && c < KIT_MAX_COLORANTS; ++c) {
        // Two zeros mean that no Decode was given. A given pair of 1 and 0 inverts the samples: an
        // 8-bit 255 becomes 0. For an Indexed space the default upper end is the largest sample,
        // so a 4-bit 7 gives 15 * 7 / 15 = 7, the index itself.
        const bool given = own.decode[2 * c] != 0 || own.decode[2 * c + 1] != 0;
        lo[c] = given ? own.decode[2 * c] : 0;
        hi[c] = given ? own.decode[2 * c + 1] : indexed ? largest : 1;
    }
    const int mapped_n = std::min(in_n, int(KIT_MAX_COLORANTS));
    void* src = r->work;
    // The work buffer holds eight 16-bit values per pixel: four for the source half and four for
    // the converted half, enough for CMYK on both sides. At 8 bits each half is only partly used.
    void* dst = r->work + size_t(width) * 4;
    // Mapped colours repeat along a row: the last one is kept.
    unsigned last_raw[KIT_MAX_COLORANTS] = {};
    double last_process[4] = {};
    bool have_last = false;

    for (int y = 0; y < row->nrows; ++y) {
        const uint8_t* in = row->data + size_t(y) * in_row;
        for (int x = 0; x < width; ++x) {
            const size_t first = size_t(x) * size_t(in_n);
            double v[KIT_MAX_COLORANTS];
            unsigned raw[KIT_MAX_COLORANTS];
            for (int c = 0; c < mapped_n; ++c) {
                raw[c] = kit_image_sample(in, first + size_t(c), bits);
                v[c] = lo[c] + (hi[c] - lo[c]) * raw[c] / largest;
            }
            double p[4] = {0, 0, 0, 0};
            switch (r->image_mode) {
            case kImageProcess:
                for (int c = 0; c < kind_n; ++c) p[c] = v[c];
                break;
            case kImageSimulate: p[r->image_channel] = v[0]; break;
            case kImageMapped:
                // Raw samples are compared, not decoded ones, so the match is exact. The kept
                // colour also carries over from one row to the next within a call, as neither it
                // nor have_last is reset per row.
                if (!have_last || !std::equal(raw, raw + mapped_n, last_raw)) {
                    float components[KIT_MAX_COLORANTS];
                    for (int c = 0; c < mapped_n; ++c) components[c] = float(v[c]);
                    kit_colour colour{};
                    cs->to_process(cs, components, &colour);
                    process_of(colour, kind, last_process);
                    std::copy(raw, raw + mapped_n, last_raw);
                    have_last = true;
                }
                std::copy(last_process, last_process + kind_n, p);
                break;
            case kImageDeviceN:
                // Missing process inks are none: white light, no ink.
                if (kind != KIT_CS_CMYK) std::fill(p, p + kind_n, 1.0);
                for (int c = 0; c < mapped_n; ++c) {
                    // An entry of -1 is a kept plate or None and adds nothing to the process
                    // colour. For a gray alternate, a tint of 0.25 becomes a light value of 0.75.
                    const int at = r->plan.process[c];
                    if (at >= 0) p[at] = kind == KIT_CS_GRAY ? 1 - v[c] : v[c];  // a gray colorant is ink
                }
                break;
            case kImagePass: break;
            }
            for (int c = 0; c < kind_n; ++c) {
                // A 16-bit gray of 0xFFFF is the engine's mark for no colour: white is one below.
                const double value = kind == KIT_CS_GRAY && out_bits == 16 ? std::min(p[c], 65534.0 / 65535) : p[c];
                // Pixels are packed by the source kind's component count, not the image's: in an
                // RGB row the green of pixel 2 lands at 2 * 3 + 1 = 7.
                put(src, out_bits, size_t(x) * size_t(kind_n) + size_t(c), value);
            }
        }
        // An error ends the call before anything is forwarded, so the devices below receive either
        // all rows of this call or none.
        if (const int rc = convert(r, kind, cs, profile, src, dst, width, out_bits, 1); rc != 0) return rc;

        uint8_t* out = r->row_buffer + size_t(y) * out_row;
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = out + size_t(x) * size_t(out_n) * size_t(out_bytes);
            for (int c = 0; c < process_n; ++c) {
                const size_t at = size_t(x) * size_t(process_n) + size_t(c);
                if (out_bits == 16) {
                    // The converter's buffer holds 16-bit values in the machine's own order, while
                    // rows carry the high byte first: 0x1234 is written as 0x12, 0x34.
                    const uint16_t value = static_cast<uint16_t*>(dst)[at];
                    pixel[2 * c] = uint8_t(value >> 8);
                    pixel[2 * c + 1] = uint8_t(value);
                } else {
                    pixel[c] = static_cast<uint8_t*>(dst)[at];
                }
            }
            if (r->image_mode != kImageDeviceN || r->plan.nkept == 0) continue;
            // The kept colorants follow the process ones, in their own order, as tints.
            int slot = process_n;
            // On CMYK output the first kept colorant goes to slot 4 and the next to slot 5, the
            // order in which declared_devicen listed them. Their samples skip the engine and only
            // have the Decode range applied.
            for (int c = 0; c < mapped_n && slot < out_n; ++c) {
                if (!r->plan.kept[c]) continue;
                const unsigned sample = kit_image_sample(in, size_t(x) * size_t(in_n) + size_t(c), bits);
                const double tint = std::clamp(lo[c] + (hi[c] - lo[c]) * sample / largest, 0.0, 1.0);
                if (out_bits == 16) {
                    const auto value = uint16_t(std::lround(tint * 65535));
                    pixel[2 * slot] = uint8_t(value >> 8);
                    pixel[2 * slot + 1] = uint8_t(value);
                } else {
                    pixel[slot] = uint8_t(std::lround(tint * 255));
                }
                ++slot;
            }
        }
    }
    kit_image_row converted = *row;
    converted.space = declared.space;
    converted.cs = declared.cs;
    converted.delivery = 0;
    converted.ncomponents = out_n;
    converted.bits = out_bits;
    // Length and data must change together with the component count and depth, since a reader
    // works out its row size from those. Width and row count stay as they came.
    converted.length = int64_t(out_row * size_t(row->nrows));
    converted.data = r->row_buffer;
    // The declared image goes down in place of the caller's, so that image and rows agree on
    // space, components and depth.
    return kit_forward(&device_procs::image, self, &r->declared, &converted);
}

int postimage(kit_device* self, kit_image* image) {
    colordv_record* r = record_of(self);
    if (r->stencil_saved != 0) {
        kit_current_gstate()->colour = r->saved;
        r->stencil_saved = 0;
    }
    // Read before release_image resets the mode. The devices below must be given the same image
    // record at the end as they were given at the start.
    const bool converted = r->image_mode != kImagePass;
    const int rc = kit_forward(&device_procs::postimage, self, converted ? &r->declared : image);
    release_image(r);
    return rc;
}

// ---- Shadings ---------------------------------------------------------------------

namespace {

// The converted shading, drawn once the slot has returned to the kit.
struct Deferred {
    // Remembers which of the two shading procedures was called, so that the deferred drawing goes
    // to the same one in the device below.
    kit_shading_proc device_procs::*slot;
    kit_device* self;
    kit_shading shading;
    uint8_t* samples;  // owned
};

// The forwarded shading points into the samples, so they are freed only after kit_complete_call
// returns. The record frees itself last, whatever the result.
int draw_deferred(void* data) {
    auto* d = static_cast<Deferred*>(data);
    const int rc = kit_complete_call(kit_forward(d->slot, d->self, &d->shading));
    kit_free(d->samples);
    kit_free(d);
    return rc;
}

int convert_shading(kit_shading_proc device_procs::*slot, kit_device* self, kit_shading* shading) {
    colordv_record* r = record_of(self);
    if (shading == nullptr || !engine_open(r) || kit_current_gstate()->use_cie_colour)
        return kit_forward(slot, self, shading);
    const uint32_t word = shading->space;
    // DeviceN shadings keep their colorants; a Separation shading goes to its
    // plate, or through its alternate as the kit paints it.
    if ((word & (KIT_CS_DEVICEN | kSeparationFlags | KIT_CS_INDEXED | KIT_CS_PATTERN)) != 0)
        return kit_forward(slot, self, shading);
    const int kind = int(word & KIT_CS_COMPONENT_MASK);
    // Shadings without a sample table, or whose component count does not match their kind, go down
    // unchanged.
    if (!valid_kind(kind) || shading->ncomponents != components_of(kind) || shading->nsamples <= 0)
        return kit_forward(slot, self, shading);
    if (r->output != kOutputRGB && r->output != kOutputCMYK) return KIT_E_configurationerror;

    const size_t count = size_t(shading->nsamples);
    const int out_n = components_of(r->output);
    auto* in = static_cast<uint8_t*>(kit_alloc(count * size_t(shading->ncomponents)));
    auto* out = static_cast<uint8_t*>(kit_alloc(count * size_t(out_n)));
    auto* deferred = static_cast<Deferred*>(kit_zalloc(sizeof(Deferred)));
    int rc = in == nullptr || out == nullptr || deferred == nullptr ? int(KIT_E_VMerror) : 0;
    // Each step runs only while rc is still 0, so a failed allocation or read falls through to the
    // single clean-up at the end. The samples are brought to 8 bits here, whatever depth they came
    // in.
    if (rc == 0) rc = kit_shading_samples8(shading, in, count * size_t(shading->ncomponents));
    if (rc == 0) {
        kit_colour_space* cs = shading->cs;
        rc = convert(r, kind, cs, embedded_profile(r, cs), in, out, shading->nsamples, 8, 1);
    }
    if (rc == 0) {
        *deferred = Deferred{slot, self, *shading, out};
        // The conversion is described on a copy, which leaves the caller's shading unchanged and
        // lets the drawing run after this call has returned.
        kit_shading& copy = deferred->shading;
        copy.space = uint32_t(r->output);
        copy.cs = nullptr;
        copy.ncomponents = out_n;
        copy.bits = 8;
        copy.samples = out;
        rc = kit_schedule_continuation(draw_deferred, deferred);
    }
    // The source samples are finished with in either case. Once the continuation is scheduled, the
    // converted samples and the record belong to draw_deferred; until then a failure has to free
    // them here.
    kit_free(in);
    if (rc != 0) {
        kit_free(out);
        kit_free(deferred);
        return rc;
    }
    return KIT_REPLY_AGAIN;
}

}  // namespace

// The two entry points differ only in the slot they pass, which is also the one draw_deferred
// forwards to.
int linear(kit_device* self, kit_shading* shading) { return convert_shading(&device_procs::linear, self, shading); }
int radial(kit_device* self, kit_shading* shading) { return convert_shading(&device_procs::radial, self, shading); }

}  // namespace colordv
