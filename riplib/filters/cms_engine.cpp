/*
 * Converts colours and sample rows between Gray, RGB and CMYK through ICC profiles with Little
 * CMS. Opening loads the role profiles into one list; roles, embedded profiles and cached
 * transforms then refer to profiles by their index in it. A conversion picks a source and a
 * destination entry, finds or makes the transform cached with the source entry, and walks the
 * pixels one by one; when both are the same entry there is no transform and the samples are copied
 * or rearranged directly. Conversions need an open engine. A reset at the end of a job drops the
 * transforms and the profiles added since opening, and closing frees the rest.
 */
#include "riplib/filters/cms_engine.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

enum { kGray = 1, kRGB = 3, kCMYK = 4, kOtherKind = 255 };
enum { kInGray, kInRGB, kInCMYK, kOutGray, kOutRGB, kOutCMYK, kThirdGray, kThirdRGB, kThirdCMYK, kRoles };
constexpr int kRelativeColorimetric = 1;
constexpr uint16_t kNoColour = 0xFFFF;  // a 16-bit gray source value that marks no colour
constexpr uint16_t kLargest = 0xFFFE;   // nothing a transform gives is larger

// One cached result of find_transform, kept in the source entry's array. `dst` is a list index, so
// the record means something only while the list keeps its numbering.
struct cms_cached {
    int dst;
    cmsHTRANSFORM transform;  // NULL when source and destination are one profile
};

// One profile of the list. The entry owns the profile handle, the byte copy and the transforms
// that start from it.
struct cms_entry {
    int kind;
    int length;
    uint8_t* data;  // owned copy of a profile from memory; NULL for a file
    cmsHPROFILE profile;
    int ncached;
    cms_cached* cached;
};

}  // namespace

// Everything an open engine holds. Once a profile is registered the list owns it, and `handles` is
// only a second reference to it.
struct cms_state {
    cmsHPROFILE handles[kRoles];  // the order of `kRoles`
    int count;
    // The number of leading list entries that came from opening; entries from this index on belong
    // to the job and go at a reset.
    int permanent;
    int source;  // default source profile, -1 none
    cms_entry* list;
    int intent;
    int flags;          // of new transforms: black point compensation or none
    int index[kRoles];  // list index of each role, -1 none
};

namespace {

// A kind other than Gray or RGB counts as four components here and as CMYK in format_of, so
// callers must reject other kinds beforehand.
int components_of(int kind) { return kind == kGray ? 1 : kind == kRGB ? 3 : 4; }

int kind_of(cmsHPROFILE profile) {
    switch (cmsGetColorSpace(profile)) {
    case cmsSigCmykData: return kCMYK;
    case cmsSigGrayData: return kGray;
    case cmsSigRgbData: return kRGB;
    default: return -1;
    }
}

cmsUInt32Number format_of(int kind) { return kind == kGray ? TYPE_GRAY_16 : kind == kRGB ? TYPE_RGB_16 : TYPE_CMYK_16; }

// Leaves the entry usable: the next conversion from it builds its transforms again. A NULL
// transform is a valid cached value, for a profile paired with itself, and has nothing to delete.
void release_cache(cms_entry& e) {
    for (int i = 0; i < e.ncached; ++i) {
        if (e.cached[i].transform != nullptr) cmsDeleteTransform(e.cached[i].transform);
    }
    kit_free(e.cached);
    e.cached = nullptr;
    e.ncached = 0;
}

// Clearing the whole entry also drops its `cached` pointer, so release_cache has to run first or
// the transforms leak.
void release_profile(cms_entry& e) {
    if (e.profile != nullptr) cmsCloseProfile(e.profile);
    kit_free(e.data);
    e = cms_entry{};
}

// One more list entry; NULL out of memory (the list is unchanged).
cms_entry* append_entry(cms_state* s) {
    // The list grows by one into a new block, so a `cms_entry` pointer or reference taken earlier
    // is stale after this call, while indexes stay good. The zeroed block gives the new entry no
    // data, no profile and an empty cache.
    auto* grown = static_cast<cms_entry*>(kit_zalloc(sizeof(cms_entry) * size_t(s->count + 1)));
    if (grown == nullptr) return nullptr;
    if (s->count > 0) std::memcpy(grown, s->list, sizeof(cms_entry) * size_t(s->count));
    kit_free(s->list);
    s->list = grown;
    return &s->list[s->count++];
}

// The list index of an opened profile, added once; -1 for none (or no memory).
int register_profile(cms_state* s, cmsHPROFILE profile) {
    if (profile == nullptr) return -1;
    // Input and output roles may share one handle; finding it here gives both the same index,
    // which later makes their conversion a plain copy.
    for (int i = 0; i < s->count; ++i) {
        if (s->list[i].profile == profile) return i;
    }
    cms_entry* e = append_entry(s);
    if (e == nullptr) return -1;
    const int kind = kind_of(profile);
    e->kind = kind < 0 ? kOtherKind : kind;
    e->profile = profile;
    return s->count - 1;
}

// Both callers arrive with an empty list: a failed open has registered nothing yet, and closing
// resets everything first.
void free_state(cms_state* s) {
    if (s == nullptr) return;
    for (int i = 0; i < s->count; ++i) {
        release_cache(s->list[i]);
        release_profile(s->list[i]);
    }
    // Handles that never reached the list (a failed open) are closed here.
    for (int r = 0; r < kRoles; ++r) {
        cmsHPROFILE h = s->handles[r];
        if (h == nullptr) continue;
        bool listed = false;
        for (int i = 0; i < s->count; ++i) listed = listed || s->list[i].profile == h;
        bool earlier = false;
        // A handle shared by an input and an output role appears twice in `handles`; only the
        // first appearance closes it.
        for (int q = 0; q < r; ++q) earlier = earlier || s->handles[q] == h;
        if (!listed && !earlier) cmsCloseProfile(h);
    }
    kit_free(s->list);
    kit_free(s);
}

bool given(const char* name) { return name != nullptr && *name != '\0'; }

// Opens a role's profile: true when it is left out and optional, or opens with
// the kind.
bool open_role(cms_state* s, int role, const char* name, int kind, bool required) {
    if (!given(name)) return !required;
    cmsHPROFILE h = cmsOpenProfileFromFile(name, "r");
    if (h == nullptr) return false;
    // The handle is stored before its kind is checked, so that a profile of the wrong kind is
    // still closed by free_state when the open fails.
    s->handles[role] = h;
    return kind_of(h) == kind;
}

// An output role that shares the input's handle when both names are the same text.
bool open_output(cms_state* s, int in_role, int out_role, const char* in, const char* out, int kind) {
    // An output name left out is no error: the role keeps a NULL handle and gets index -1, and a
    // conversion that needs it fails later with a configuration error.
    if (!given(in) || !given(out)) return true;
    // Only the text is compared. Two spellings of one path open the file twice, give two list
    // entries and so run a real transform between them.
    if (std::strcmp(in, out) == 0) {
        s->handles[out_role] = s->handles[in_role];
        return true;
    }
    return open_role(s, out_role, out, kind, true);
}

int engine_open(cms_engine* engine, const char* const names[9]) {
    // An engine that is already open keeps its profiles; the new names are not looked at.
    if (engine->open != 0) return 0;
    auto* s = static_cast<cms_state*>(kit_zalloc(sizeof(cms_state)));
    if (s == nullptr) return KIT_E_VMerror;
    // The state starts zeroed, but 0 is a valid list index, so "no default source" needs an
    // explicit -1.
    s->source = -1;
    s->intent = kRelativeColorimetric;
    // Only the input RGB and CMYK profiles are required. The chain stops at the first failure, and
    // free_state then closes whatever was opened up to there.
    const bool ok = open_role(s, kInGray, names[0], kGray, false) && open_role(s, kInRGB, names[1], kRGB, true) &&
                    open_role(s, kInCMYK, names[2], kCMYK, true) && open_role(s, kOutGray, names[3], kGray, false) &&
                    open_output(s, kInRGB, kOutRGB, names[1], names[4], kRGB) &&
                    open_output(s, kInCMYK, kOutCMYK, names[2], names[5], kCMYK) &&
                    open_role(s, kThirdGray, names[6], kGray, false) &&
                    open_role(s, kThirdRGB, names[7], kRGB, false) && open_role(s, kThirdCMYK, names[8], kCMYK, false);
    if (!ok) {
        free_state(s);
        engine->state = nullptr;
        engine->open = 0;
        return KIT_E_configurationerror;
    }
    // This order decides the list indexes. With no Gray or third profiles, one file for both RGB
    // roles and another for both CMYK roles, RGB gets index 0, CMYK index 1, and `permanent` ends
    // at 2.
    static const int kRegistration[] = {kInGray,  kOutGray,  kInRGB,     kOutRGB,   kInCMYK,
                                        kOutCMYK, kThirdRGB, kThirdCMYK, kThirdGray};
    // Role order in `index`: output Gray, RGB, CMYK; input; third set.
    static const int kIndexSlot[kRoles] = {3, 4, 5, 0, 1, 2, 6, 7, 8};
    std::fill(std::begin(s->index), std::end(s->index), -1);
    for (int role : kRegistration) {
        const int i = register_profile(s, s->handles[role]);
        s->index[kIndexSlot[role]] = i;
        if (i >= 0) s->permanent = std::max(s->permanent, i + 1);
    }
    engine->state = s;
    engine->open = 1;
    return 0;
}

// Index slots of `cms_state::index`.
enum { kIdxOutGray, kIdxOutRGB, kIdxOutCMYK, kIdxInGray, kIdxInRGB, kIdxInCMYK, kIdxThird };

// The caches of the permanent entries go as well: they are keyed by destination index, and an
// index past `permanent` may name a different profile in the next job.
void reset(cms_state* s, int all) {
    for (int i = 0; i < s->count; ++i) {
        release_cache(s->list[i]);
        if (all != 0 || i >= s->permanent) release_profile(s->list[i]);
    }
    if (all != 0) {
        kit_free(s->list);
        s->list = nullptr;
        s->count = 0;
        // The handles went with the list.
        std::fill(std::begin(s->handles), std::end(s->handles), nullptr);
    } else {
        s->count = std::min(s->count, s->permanent);
    }
}

int engine_reset(cms_engine* engine, int all) {
    if (engine->state != nullptr) reset(engine->state, all);
    return 0;
}

// The reset empties the list and clears the handles, which leaves free_state only the state itself
// to free. Closing a closed engine does nothing.
int engine_close(cms_engine* engine) {
    if (engine->open != 0 && engine->state != nullptr) {
        reset(engine->state, 1);
        free_state(engine->state);
    }
    engine->state = nullptr;
    engine->open = 0;
    return 0;
}

// ---- Converters -----------------------------------------------------------------------

uint16_t read16(const void* data, int bits, size_t at) {
    // Multiplying by 257 repeats the byte in both halves, so 0xFF becomes 0xFFFF and 0x80 becomes
    // 0x8080; write16 takes the high byte and gets the same value back.
    return bits == 16 ? static_cast<const uint16_t*>(data)[at] : uint16_t(static_cast<const uint8_t*>(data)[at] * 257);
}

void write16(void* data, int bits, size_t at, uint16_t v) {
    if (bits == 16) static_cast<uint16_t*>(data)[at] = v;
    else static_cast<uint8_t*>(data)[at] = uint8_t(v >> 8);
}

// Extra channels are copied at their own width.
void copy_extra(const cms_request& r, size_t pixel, int in_n, int out_n) {
    // Input and output pixels may have different strides. From Gray to CMYK with one extra
    // channel, the extra of pixel 2 moves from sample 2 * 2 + 1 = 5 to sample 2 * 5 + 4 = 14.
    for (int c = 0; c < r.extra; ++c) {
        const size_t from = pixel * size_t(in_n + r.extra) + size_t(in_n + c);
        const size_t to = pixel * size_t(out_n + r.extra) + size_t(out_n + c);
        if (r.src_bits == 16 && r.dst_bits == 16) static_cast<uint16_t*>(r.dst)[to] = read16(r.src, 16, from);
        else if (r.src_bits == 8 && r.dst_bits == 8)
            static_cast<uint8_t*>(r.dst)[to] = static_cast<const uint8_t*>(r.src)[from];
        else write16(r.dst, r.dst_bits, to, read16(r.src, r.src_bits, from));
    }
}

// What the pixel loops need to know about a chosen pair of profiles. With `as_k` the data has one
// sample per pixel although the source profile is CMYK.
struct Converter {
    int in_kind;   // 1 for Gray, also for gray-as-K
    int out_kind;  // the destination profile's kind
    bool as_k;     // Gray through the CMYK input profile as black ink
    cmsHTRANSFORM transform;
};

// Without a transform (source and destination are one profile).
int convert_same(const cms_request& r, const Converter& cv) {
    const int in_n = cv.as_k ? 1 : components_of(cv.in_kind);
    const int out_n = components_of(cv.out_kind);
    const size_t pixels = size_t(std::max(r.pixels, 0));
    if (cv.in_kind == cv.out_kind && !cv.as_k) {
        if (r.src == r.dst) return 0;
        for (size_t p = 0; p < pixels; ++p) {
            for (int c = 0; c < in_n; ++c)
                write16(r.dst, r.dst_bits, p * size_t(out_n + r.extra) + size_t(c),
                        read16(r.src, r.src_bits, p * size_t(in_n + r.extra) + size_t(c)));
            copy_extra(r, p, in_n, out_n);
        }
        return 0;
    }
    // Gray read as black ink comes here when the CMYK input and output are one profile: the gray
    // goes straight into K, with no colour management.
    if (cv.in_kind == kGray && (cv.out_kind == kRGB || cv.out_kind == kCMYK)) {
        if (r.src_bits != r.dst_bits) return KIT_E_configurationerror;
        const bool wide = r.dst_bits == 16;
        const uint16_t top = wide ? 0xFFFF : 0xFF;
        for (size_t q = pixels; q-- > 0;) {  // last to first: a row widens in place
            const size_t in_at = q * size_t(in_n + r.extra);
            const uint16_t g = wide ? read16(r.src, 16, in_at) : static_cast<const uint8_t*>(r.src)[in_at];
            uint16_t out[4];
            if (cv.out_kind == kRGB) {
                const uint16_t v = r.polarity == 1 ? uint16_t(top - g) : g;
                out[0] = out[1] = out[2] = v;
            } else if (r.polarity == 1) {
                // Ink amounts: the gray is light, so K is its complement. An 8-bit gray of 0x40
                // gives C, M and Y of 0 and K of 0xBF.
                out[0] = out[1] = out[2] = 0;
                out[3] = uint16_t(top - g);
            } else {
                // Complemented values: the largest value means no ink, and K is the gray itself.
                // At 16 bits C, M and Y stop at 0xFFFE because 0xFFFF is the mark for no colour.
                out[0] = out[1] = out[2] = wide ? kLargest : 0xFF;
                out[3] = g;
            }
            // Extras first: in place they sit where the widened colour goes.
            copy_extra(r, q, in_n, out_n);
            for (int c = 0; c < out_n; ++c) {
                const size_t at = q * size_t(out_n + r.extra) + size_t(c);
                if (wide) static_cast<uint16_t*>(r.dst)[at] = out[c];
                else static_cast<uint8_t*>(r.dst)[at] = uint8_t(out[c]);
            }
        }
        return 0;
    }
    if (cv.in_kind == kRGB && cv.out_kind == kCMYK) return KIT_E_rangecheck;
    return 0;  // RGB or CMYK to Gray, CMYK to RGB: nothing to write
}

// Each pixel is read completely into `in`, converted in `out` and only then written, which lets
// source and destination be the same buffer. A negative pixel count is treated as zero.
int convert_pixels(const cms_request& r, const Converter& cv) {
    if (cv.transform == nullptr) return convert_same(r, cv);
    const int in_n = cv.as_k ? 1 : components_of(cv.in_kind);
    const int out_n = components_of(cv.out_kind);
    const size_t pixels = size_t(std::max(r.pixels, 0));
    const bool complement_in = cv.in_kind == kCMYK && !cv.as_k && r.polarity == 0 && cv.out_kind != kGray;
    const bool complement_out = cv.out_kind == kCMYK && r.polarity == 0;
    // Where a pixel can get wider the row runs from last to first. From Gray to RGB in place,
    // pixel 2 reads sample 2 and writes 6 to 8, then pixel 1 reads sample 1 and writes 3 to 5;
    // going forwards, pixel 0 would overwrite samples 1 and 2 before they were read.
    const bool backwards = cv.in_kind == kGray || (cv.in_kind == kRGB && cv.out_kind == kCMYK);

    for (size_t n = 0; n < pixels; ++n) {
        const size_t p = backwards ? pixels - 1 - n : n;
        const size_t in_at = p * size_t(in_n + r.extra);
        uint16_t in[4] = {0, 0, 0, 0};
        bool marker = false;
        for (int c = 0; c < in_n; ++c) {
            in[c] = read16(r.src, r.src_bits, in_at + size_t(c));
            marker = marker || (r.src_bits == 16 && in[c] == kNoColour);
        }
        uint16_t out[4] = {0, 0, 0, 0};
        bool written = false;
        // The no-colour mark is not a gray level and passes round the transform: a Gray result
        // keeps it, and a 16-bit RGB or CMYK result has it in every component. An 8-bit RGB or
        // CMYK result cannot hold it, so there the value is converted as a normal gray.
        if (cv.in_kind == kGray && marker) {
            if (cv.out_kind == kGray) {
                out[0] = kNoColour;
                written = true;
            } else if (r.dst_bits == 16) {
                std::fill(out, out + out_n, kNoColour);
                written = true;
            }
        }
        if (!written) {
            uint16_t pixel[4];
            if (cv.as_k) {
                const uint16_t g = in[0];
                const uint16_t k = cv.out_kind == kGray && r.polarity == 1 ? g : uint16_t(0xFFFF - g);
                // The source profile is CMYK here and its transform reads four samples, so the
                // single gray is expanded to no C, M or Y and an amount of K.
                pixel[0] = pixel[1] = pixel[2] = 0;
                pixel[3] = k;
            } else {
                for (int c = 0; c < in_n; ++c) pixel[c] = complement_in ? uint16_t(0xFFFF - in[c]) : in[c];
            }
            uint16_t result[4] = {0, 0, 0, 0};
            cmsDoTransform(cv.transform, pixel, result, 1);
            // When a complemented CMYK source has a component of 0xFFFF, the result may reach
            // 0xFFFF too: a transform result of 0 gives 0xFFFF here, where the usual path below
            // gives 0xFFFE.
            const bool plain = cv.in_kind == kCMYK && cv.out_kind == kCMYK && marker && r.polarity == 0;
            for (int c = 0; c < out_n; ++c) {
                if (plain) {
                    out[c] = uint16_t(0xFFFF - result[c]);
                    continue;
                }
                // Clamping to 0xFFFE keeps an ordinary result from looking like the no-colour
                // mark.
                const uint16_t v = std::min(result[c], kLargest);
                // For 8-bit output the complement is taken on the high byte. A value of 0x00FF
                // gives 0xFF that way, while subtracting at 16 bits first would give 0xFEFF and
                // the byte 0xFE.
                if (!complement_out) out[c] = v;
                else out[c] = r.dst_bits == 16 ? uint16_t(kLargest - v) : uint16_t((0xFF - (v >> 8)) * 257);
            }
        }
        // The extras move before the colour is written, since in place a wider colour would land
        // on them; the source colour is already in `in`.
        copy_extra(r, p, in_n, out_n);
        for (int c = 0; c < out_n; ++c) {
            const size_t at = p * size_t(out_n + r.extra) + size_t(c);
            if (r.dst_bits == 16) static_cast<uint16_t*>(r.dst)[at] = out[c];
            else static_cast<uint8_t*>(r.dst)[at] = uint8_t(out[c] >> 8);
        }
    }
    return 0;
}

bool kind_matches(const cms_state* s, int index, int kind) {
    return index >= 0 && index < s->count && s->list[index].kind == kind;
}

// The cached transform from entry `src` to entry `dst`, made on first use.
int find_transform(cms_state* s, int src, int dst, cmsHTRANSFORM* out) {
    cms_entry& e = s->list[src];
    for (int i = 0; i < e.ncached; ++i) {
        if (e.cached[i].dst == dst) {
            *out = e.cached[i].transform;
            return 0;
        }
    }
    cmsHTRANSFORM t = nullptr;
    // An entry paired with itself gets a NULL transform, which is cached like any other and sends
    // convert_pixels to convert_same.
    if (src != dst) {
        const cms_entry& d = s->list[dst];
        // Intent and flags are fixed when the transform is made. A pair already in the cache keeps
        // its old settings until a reset.
        t = cmsCreateTransform(e.profile, format_of(e.kind), d.profile, format_of(d.kind), cmsUInt32Number(s->intent),
                               cmsUInt32Number(s->flags));
        if (t == nullptr) return KIT_E_rangecheck;
    }
    auto* grown = static_cast<cms_cached*>(kit_alloc(sizeof(cms_cached) * size_t(e.ncached + 1)));
    if (grown == nullptr) {
        // The transform has no owner until it is in the cache, so it is deleted when the cache
        // cannot grow.
        if (t != nullptr) cmsDeleteTransform(t);
        return KIT_E_VMerror;
    }
    if (e.ncached > 0) std::memcpy(grown, e.cached, sizeof(cms_cached) * size_t(e.ncached));
    grown[e.ncached] = cms_cached{dst, t};
    kit_free(e.cached);
    e.cached = grown;
    ++e.ncached;
    *out = t;
    return 0;
}

bool valid_kind(int kind) { return kind == kGray || kind == kRGB || kind == kCMYK; }

// Chooses both profiles, then the transform, then runs the pixels. Nothing is written to the
// destination buffer before all the checks have passed.
int engine_convert(cms_engine* engine, cms_request* r) {
    cms_state* s = engine->state;
    if (s == nullptr || r == nullptr || !valid_kind(r->src_kind) || !valid_kind(r->dst_kind) ||
        (r->src_bits != 8 && r->src_bits != 16) || (r->dst_bits != 8 && r->dst_bits != 16) || r->extra < 0)
        return KIT_E_configurationerror;

    // A profile named by index must have the kind of the data it reads: the
    // converter walks the samples by the profile's component count.
    bool as_k = false;
    int src = -1;
    // The source is looked for in this order: the index in the request, the default source profile
    // if its kind fits, then the input role of that kind.
    if (r->src_index >= 0) {
        if (!kind_matches(s, r->src_index, r->src_kind)) return KIT_E_configurationerror;
        src = r->src_index;
    } else if (kind_matches(s, s->source, r->src_kind)) {
        src = s->source;
    } else if (r->src_kind == kGray) {
        // Without a Gray input profile, gray is read as black ink through the CMYK input profile,
        // and `as_k` keeps the loops at one sample per pixel.
        src = s->index[kIdxInGray];
        if (src < 0) {
            src = s->index[kIdxInCMYK];
            as_k = true;
        }
    } else {
        src = s->index[r->src_kind == kRGB ? kIdxInRGB : kIdxInCMYK];
    }
    if (src < 0 || src >= s->count) return KIT_E_configurationerror;

    int dst = -1;
    if (r->dst_index >= 0) {
        if (!kind_matches(s, r->dst_index, r->dst_kind)) return KIT_E_configurationerror;
        dst = r->dst_index;
    } else if (r->dst_kind == kGray) {
        // With no Gray output profile a Gray request ends in the CMYK output profile, and the
        // result has four components per pixel.
        dst = s->index[kIdxOutGray] >= 0 ? s->index[kIdxOutGray] : s->index[kIdxOutCMYK];
    } else {
        dst = s->index[r->dst_kind == kRGB ? kIdxOutRGB : kIdxOutCMYK];
    }
    if (dst < 0 || dst >= s->count) return KIT_E_configurationerror;
    if (!valid_kind(s->list[src].kind) || !valid_kind(s->list[dst].kind)) return KIT_E_configurationerror;

    Converter cv{as_k ? kGray : s->list[src].kind, s->list[dst].kind, as_k, nullptr};
    const int rc = find_transform(s, src, dst, &cv.transform);
    if (rc != 0) return rc;
    // Lets a caller that asked for Gray see whether 1 or 4 components per pixel are written.
    r->dst_profile_kind = cv.out_kind;
    return convert_pixels(*r, cv);
}

template <int From, int To>
int convert_colour(cms_engine* engine, const uint16_t* src, uint16_t* dst, int extra, int pixels) {
    // The values follow the field order of cms_request: after the destination bits come the
    // profile kind to be filled in, then polarity 0. The request is local, so the caller does not
    // get that kind back.
    cms_request r{From, -1, src, 16, To, -1, dst, 16, 0, 0, extra, pixels};
    return engine_convert(engine, &r);
}

template <int From, int To>
int convert_samples(cms_engine* engine, const void* src, void* dst, int pixels, int bits) {
    // Here polarity is 1, so CMYK rows are ink amounts, and there are no extra channels.
    cms_request r{From, -1, src, bits, To, -1, dst, bits, 0, 1, 0, pixels};
    return engine_convert(engine, &r);
}

int returns_one(cms_engine*) { return 1; }

int engine_check_colorant(cms_engine*, const char* name, int kind, int index) {
    static const char* const kCMYKNames[] = {"Cyan", "Magenta", "Yellow", "Black", nullptr};
    static const char* const kRGBNames[] = {"Red", "Green", "Blue", nullptr};
    const char* const* names = nullptr;
    // A negative index selects the CMYK names whatever the kind is. The comparison is exact, so
    // "cyan" does not match "Cyan".
    if (index < 0 || (kind & 0xFF) == kCMYK) names = kCMYKNames;
    else if (kind == kRGB) names = kRGBNames;
    if (names == nullptr || name == nullptr) return 1;
    for (; *names != nullptr; ++names) {
        if (std::strcmp(*names, name) == 0) return 0;
    }
    return 1;
}

int engine_add_profile_data(cms_engine* engine, const void* data, int length, int kind) {
    cms_state* s = engine->state;
    if (s == nullptr) return -1;
    if (data == nullptr || length <= 0) return KIT_E_rangecheck;
    // The same bytes give back the existing index, whatever kind is passed this time. Profiles
    // opened from files have no `data` and never match.
    for (int i = 0; i < s->count; ++i) {
        const cms_entry& e = s->list[i];
        if (e.data != nullptr && e.length == length && std::memcmp(e.data, data, size_t(length)) == 0) return i;
    }
    // The entry keeps its own copy for as long as it lives, because later calls compare their
    // bytes with it; the caller's buffer is not referred to afterwards.
    auto* copy = static_cast<uint8_t*>(kit_memdup(data, size_t(length)));
    if (copy == nullptr) return KIT_E_VMerror;
    cmsHPROFILE profile = cmsOpenProfileFromMem(copy, cmsUInt32Number(length));
    if (profile == nullptr) {
        kit_free(copy);
        return KIT_E_rangecheck;
    }
    cms_entry* e = append_entry(s);
    if (e == nullptr) {
        cmsCloseProfile(profile);
        kit_free(copy);
        return KIT_E_VMerror;
    }
    *e = cms_entry{kind, length, copy, profile, 0, nullptr};
    return s->count - 1;
}

// The index is not checked here. engine_convert ignores it when it is out of range or of another
// kind than the source data, and -1 turns the default off.
int engine_set_source_profile(cms_engine* engine, int index) {
    if (engine->state != nullptr) engine->state->source = index;
    return 0;
}

// Names are matched exactly, and an unknown one leaves the intent as it was. While the engine is
// closed a known name returns 0 but sets nothing.
int engine_set_intent(cms_engine* engine, const kit_nameobj* intent) {
    struct Intent {
        const char* name;
        int value;
    };
    static const Intent kIntents[] = {
        {"RelativeColorimetric", 1}, {"AbsoluteColorimetric", 3}, {"Perceptual", 0}, {"Saturation", 2}};
    if (intent == nullptr || intent->text == nullptr) return KIT_E_rangecheck;
    for (const Intent& i : kIntents) {
        if (std::strcmp(i.name, intent->text) == 0) {
            if (engine->state != nullptr) engine->state->intent = i.value;
            return 0;
        }
    }
    return KIT_E_rangecheck;
}

int engine_get_profiles(cms_engine* engine, int* gray, int* rgb, int* cmyk, int set) {
    const cms_state* s = engine->state;
    if (s == nullptr) return 0;
    // The index slots lie in groups of three, Gray, RGB and CMYK, so the first slot of a set is
    // enough to reach the other two.
    const int first = set == 0 ? kIdxInGray : set == 1 ? kIdxOutGray : kIdxThird;
    if (gray != nullptr) *gray = s->index[first];
    if (rgb != nullptr) *rgb = s->index[first + 1];
    if (cmyk != nullptr) *cmyk = s->index[first + 2];
    return 0;
}

// The order must match the fields of cms_engine. Many neighbours share one type, so a swapped pair
// would compile and convert wrongly; note that in the sample rows CMYK to CMYK comes before CMYK
// to RGB.
cms_engine g_engine = {
    0,
    engine_open,
    engine_close,
    engine_convert,
    convert_colour<kGray, kGray>,
    convert_colour<kGray, kRGB>,
    convert_colour<kGray, kCMYK>,
    convert_colour<kRGB, kGray>,
    convert_colour<kRGB, kRGB>,
    convert_colour<kRGB, kCMYK>,
    convert_colour<kCMYK, kGray>,
    convert_colour<kCMYK, kRGB>,
    convert_colour<kCMYK, kCMYK>,
    convert_samples<kGray, kRGB>,
    convert_samples<kGray, kCMYK>,
    convert_samples<kRGB, kRGB>,
    convert_samples<kRGB, kCMYK>,
    convert_samples<kCMYK, kCMYK>,
    convert_samples<kCMYK, kRGB>,
    returns_one,
    engine_check_colorant,
    returns_one,
    engine_reset,
    engine_add_profile_data,
    engine_set_source_profile,
    engine_set_intent,
    engine_get_profiles,
    nullptr,
};

// NULL until cms_select has run.
cms_engine* g_current = nullptr;

}  // namespace

cms_engine* cms_library_engine() { return &g_engine; }

void cms_engine_init(cms_engine* engine) {
    *engine = g_engine;
    // The copy also takes over the job engine's open mark and state pointer. Both are cleared, or
    // closing this engine would free the profiles of the job.
    engine->open = 0;
    engine->state = nullptr;
}
void cms_select() { g_current = &g_engine; }
cms_engine* cms_current_engine() { return g_current; }

// Works without an open engine, as the profile is opened only for this question and closed again.
int cms_profile_kind(const char* name) {
    if (name == nullptr) return -1;
    cmsHPROFILE profile = cmsOpenProfileFromFile(name, "r");
    if (profile == nullptr) return -1;
    const int kind = kind_of(profile);
    cmsCloseProfile(profile);
    return kind;
}

int cms_intent(const cms_engine* engine) { return engine->state != nullptr ? engine->state->intent : -1; }

// Has no effect while the engine is closed, and pairs whose transform is already cached keep the
// earlier setting until a reset.
void cms_set_black_point_compensation(cms_engine* engine, int on) {
    if (engine->state != nullptr) engine->state->flags = on != 0 ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
}
