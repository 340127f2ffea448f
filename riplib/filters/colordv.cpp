/*
 * Converts the current colour through a colour management engine into the output's model, RGB or
 * CMYK, before the devices below see it. The color callback keeps its result in the record, and
 * fill, stroke and text paint with that, so a colour call has to come before them. The graphics
 * state carries the converted colour only during a forwarded call and gets its own back
 * afterwards. The user callback sets what the conversion depends on, such as output model,
 * profiles and intent, and answers queries. While the engine is not open, colours pass unchanged.
 */
#include "riplib/filters/colordv.h"

#include <algorithm>
#include <cstring>

#include "riplib/filters/cms_engine.h"
#include "riplib/filters/colordv_internal.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_records.h"

namespace {

using namespace colordv;

constexpr int kRenderingOnlyReason = 1;

// The numbers from kThirdGray to kInputCMYK run without a gap in groups of Gray, RGB and CMYK, and
// colordv_user derives set and kind from that order.
enum colordv_message : uint32_t {
    kSpaceResolve = 0x10305,
    kImageSpaceResolve = 0x10801,
    kAskDeviceNImages = 0x10601,
    kAskColorant = 0x10605,
    kProfileObject = 0x10A01,
    kConvert = 0x10A02,
    kThirdGray = 0x10A03,
    kThirdCMYK = 0x10A05,
    kOutputGray = 0x10A06,
    kOutputCMYKIndex = 0x10A08,
    kInputGray = 0x10A09,
    kInputCMYK = 0x10A0B,
    kAskIcc = 0x10A00,
    kAskOne1 = 0x14016,
    kAskOne2 = 0x14018,
};

// The 16-bit process values of `kind` in the colour record (CMYK complemented).
uint16_t* slot_of(kit_colour& c, int kind) { return kind == 1 ? &c.gray : kind == 3 ? c.rgb : c.cmyk; }

// Converts one colour of `kind` from `from` into the output model's slot of `c`.
int convert_values(colordv_record* r, kit_colour& c, int kind, const uint16_t* from) {
    // The result goes through a local array, so a failed conversion leaves the colour untouched.
    // The output model doubles as a kind when it selects the target slot.
    uint16_t out[4] = {};
    const int rc = convert(r, kind, c.cs, embedded_profile(r, c.cs), from, out, 1, 16, 0);
    if (rc != 0) return rc;
    std::memcpy(slot_of(c, r->output), out, sizeof(uint16_t) * size_t(components_of(r->output)));
    return 0;
}

// Converts the process values of a plain Gray, RGB or CMYK colour into the slot
// of the output model and declares the colour in it, so that the kit paints the
// converted values.
int convert_colour(colordv_record* r, kit_colour& c) {
    if (r->output != kOutputRGB && r->output != kOutputCMYK) return KIT_E_configurationerror;
    const int kind = int(c.space & KIT_CS_COMPONENT_MASK);
    if (kind != 1 && kind != 3 && kind != 4) return 0;
    uint16_t from[4];
    std::memcpy(from, slot_of(c, kind), sizeof(uint16_t) * size_t(components_of(kind)));
    if (const int rc = convert_values(r, c, kind, from); rc != 0) return rc;
    // A Separation keeps its colorant; Indexed and Pattern colours keep their base.
    if ((c.space & (KIT_CS_SEPARATION | KIT_CS_INDEXED | KIT_CS_PATTERN)) == 0)
        c.space = (c.space & ~uint32_t(KIT_CS_KIND_MASK)) | uint32_t(r->output);
    return 0;
}

// A DeviceN colour: its process components are converted as one colour; the
// colorants that are device separations keep their tints.
int convert_devicen(colordv_record* r, kit_colour& c) {
    if (r->output != kOutputRGB && r->output != kOutputCMYK) return KIT_E_configurationerror;
    const int kind = int(c.space & KIT_CS_COMPONENT_MASK);
    if (c.cs == nullptr || (kind != 1 && kind != 3 && kind != 4)) return 0;
    // The plan says what becomes of each colorant: process[i] is its place among the process
    // components, negative for none, and kept[i] marks a tint to be carried over.
    const DeviceNPlan plan = plan_devicen(c.cs, kind, false);
    // A colorant the output has neither as a process ink nor as a plate: the
    // colour is its alternate's, which the record holds already.
    if (plan.any_other) {
        const int rc = convert_colour(r, c);
        if (rc == 0) {
            c.space = uint32_t(r->output);
            c.cs = nullptr;
            c.ntints = 0;
        }
        return rc;
    }
    // With device separations alone there is nothing to convert, and the colour keeps its space
    // and tints.
    if (!plan.any_process) return 0;
    const int ntints = std::min(c.ntints, c.cs->ncolorants);
    uint16_t from[4];
    // Missing process inks are none; the record holds CMYK complemented, as light.
    std::fill(from, from + 4, uint16_t(0xFFFF));
    if ((c.space & kProcessOnlyFlag) == 0) {
        for (int i = 0; i < ntints && i < KIT_MAX_COLORANTS; ++i) {
            const int at = plan.process[i];
            if (at < 0) continue;
            const uint16_t tint = c.tints[i];
            // A CMYK tint of 0x4000 becomes 0xBFFF, matching the complemented form of the process
            // slots.
            from[at] = kind == 3 ? tint : uint16_t(0xFFFF - tint);  // Gray and CMYK tints are ink
        }
    } else {
        std::memcpy(from, slot_of(c, kind), sizeof(uint16_t) * size_t(components_of(kind)));
    }
    if (const int rc = convert_values(r, c, kind, from); rc != 0) return rc;
    if (plan.nkept == 0) {
        c.space = uint32_t(r->output);
        c.cs = nullptr;
        c.ntints = 0;
        return 0;
    }
    // The output's process inks first, then the kept colorants with their tints.
    kit_colour_space* declared = declared_devicen(r, c.cs, plan);
    if (declared == nullptr) return KIT_E_VMerror;
    // Built aside because c.tints is both source and target: process inks written to its front
    // would overwrite tints still to be kept. With CMYK output, a colour of one process ink and
    // one kept plate grows from two tints to five.
    uint16_t tints[KIT_MAX_COLORANTS];
    const int process_n = components_of(r->output);
    const uint16_t* converted = slot_of(c, r->output);
    for (int p = 0; p < process_n; ++p)
        tints[p] = r->output == kOutputCMYK ? uint16_t(0xFFFF - converted[p]) : converted[p];
    int n = process_n;
    for (int i = 0; i < ntints && n < KIT_MAX_COLORANTS; ++i) {
        if (plan.kept[i]) tints[n++] = c.tints[i];
    }
    std::copy(tints, tints + n, c.tints);
    c.ntints = n;
    c.cs = declared;
    c.space = declared->word;
    return 0;
}

}  // namespace

// Starts from a fresh copy of the graphics state's colour, so the record holds a usable colour
// even when nothing is converted. The process-only flag excludes a plain colour but not a DeviceN
// one, since convert_devicen deals with the flag itself.
int colordv::convert_current(colordv_record* r, const kit_gstate* gs, int reason) {
    r->converted = gs->colour;
    kit_colour& c = r->converted;
    const bool devicen = (c.space & KIT_CS_DEVICEN) != 0;
    if (engine_open(r) && (devicen || (c.space & kProcessOnlyFlag) == 0) && reason != kRenderingOnlyReason &&
        !gs->use_cie_colour)
        return devicen ? convert_devicen(r, c) : convert_colour(r, c);
    return 0;
}

namespace {

// A failed conversion returns before the swap, without calling the devices below. The restore
// matters for later calls, which have to start from the source colour; converted values left
// behind would be converted again.
int colordv_color(kit_device* self, int reason) {
    colordv_record* r = record_of(self);
    kit_gstate* gs = kit_current_gstate();
    if (const int rc = convert_current(r, gs, reason); rc != 0) return rc;
    const kit_colour own = gs->colour;
    gs->colour = r->converted;
    const int rc = kit_forward(&device_procs::color, self, reason);
    gs->colour = own;
    return rc;
}

// Paints with the converted colour and gives the graphics state its own back.
template <typename Proc, typename... Args>
int paint(Proc device_procs::*slot, kit_device* self, Args... args) {
    // Nothing is converted here: the colour is what the last convert_current left in the record.
    // The graphics state is restored whether the forwarded call succeeds or fails.
    kit_gstate* gs = kit_current_gstate();
    const kit_colour own = gs->colour;
    gs->colour = record_of(self)->converted;
    const int rc = kit_forward(slot, self, args...);
    gs->colour = own;
    return rc;
}

int colordv_fill(kit_device* self, int rule) { return paint(&device_procs::fill, self, rule); }
int colordv_stroke(kit_device* self, kit_stroke_params* s) { return paint(&device_procs::stroke, self, s); }
int colordv_text(kit_device* self, kit_text* t, int a) { return paint(&device_procs::text, self, t, a); }

// Handles tiling patterns without colours of their own (pattern type 1, paint type 2), which are
// painted in the current colour. Other patterns pass.
int colordv_setpattern(kit_device* self, kit_pattern* pattern) {
    colordv_record* r = record_of(self);
    if (pattern == nullptr || pattern->pattern_type != 1 || pattern->paint_type != 2)
        return kit_forward(&device_procs::setpattern, self, pattern);
    kit_gstate* gs = kit_current_gstate();
    const kit_colour own = gs->colour;
    // With the pattern bit set, convert_colour would convert the values but still declare the
    // source space. The nested colour call also tells the devices below of the colour before they
    // get the pattern.
    gs->colour.space &= ~uint32_t(KIT_CS_PATTERN);
    gs->colour.pattern = nullptr;
    int rc = colordv_color(self, 0);
    if (rc == 0) {
        // The nested call has put the unconverted colour back, so the converted one is set again,
        // together with the pattern pointer.
        gs->colour = r->converted;
        gs->colour.pattern = own.pattern;
        rc = kit_forward(&device_procs::setpattern, self, pattern);
    }
    gs->colour = own;
    return rc;
}

// The reply is four 32-bit words, ending with the kind and the profile index. A buffer too short
// for all four is left unwritten.
void answer(void* data, int length, int kind, int index) {
    if (data == nullptr || length < int(4 * sizeof(int32_t))) return;
    const int32_t words[4] = {0, 0, kind, index};
    std::memcpy(data, words, sizeof words);
}

void write_one(void* data, int length) {
    if (data == nullptr || length < int(sizeof(int32_t))) return;
    const int32_t one = 1;
    std::memcpy(data, &one, sizeof one);
}

// The profile index of a role set: `kind` 1, 3 or 4; the third set falls back
// on the output set.
void answer_profile(cms_engine* e, int set, int kind, void* data, int length) {
    int idx[3] = {-1, -1, -1};
    e->cms_get_profiles(e, &idx[0], &idx[1], &idx[2], set);
    const int slot = kind == 1 ? 0 : kind == 3 ? 1 : 2;
    if (set == 2 && idx[slot] < 0) {
        e->cms_get_profiles(e, &idx[0], &idx[1], &idx[2], 1);
    }
    answer(data, length, kind, idx[slot]);
}

// The profile of an ICC-based space, once the kit's call has returned: the
// space is then a device space of its component count with that profile.
struct Resolution {
    // Once scheduled, the block belongs to resolve_space, which frees it. The space lies in the
    // message's data, which therefore has to stay valid until the continuation has run.
    colordv_record* record;
    kit_colour_space* space;
};

// A negative index from embedded_profile leaves the space unchanged and is no error; absent
// profile data is one.
int resolve_space(void* data) {
    auto* d = static_cast<Resolution*>(data);
    kit_colour_space* cs = d->space;
    int rc = 0;
    if (cs->icc_data == nullptr || cs->icc_length <= 0) {
        rc = KIT_E_typecheck;  // an ICC-based space without a profile
    } else if (const int index = embedded_profile(d->record, cs); index >= 0) {
        cs->word &= ~uint32_t(0xF8);
        cs->profile = index;
    }
    kit_free(d);
    return rc;
}

// Messages 0x10305 and 0x10801: a colour space the kit is about to use.
int schedule_resolution(colordv_record* r, void* data, int length) {
    // A result of -1 means the message needs nothing from this filter, and colordv_user goes on
    // with it. A result of 0 or more ends the message there.
    if (data == nullptr || length < int(sizeof(kit_colour_space))) return -1;
    auto* cs = static_cast<kit_colour_space*>(data);
    // The request flag is set by kAskIcc and lasts until the end of the job.
    if ((cs->word & KIT_CS_CIE) == 0 || r->icc_request == 0) return -1;
    auto* d = static_cast<Resolution*>(kit_zalloc(sizeof(Resolution)));
    if (d == nullptr) return KIT_E_VMerror;
    *d = Resolution{r, cs};
    if (kit_schedule_continuation(resolve_space, d) != 0) {
        kit_free(d);
        return KIT_E_VMerror;
    }
    return KIT_REPLY_AGAIN;
}

// Works in two stages: first the messages that need an open engine, then those handled with or
// without one. Unless a branch returns, the message is also forwarded, even when it has been
// answered here.
int colordv_user(kit_device* self, uint32_t number, void* data, int length) {
    colordv_record* r = record_of(self);
    cms_engine* e = r->engine;
    static const int kKinds[3] = {1, 3, 4};
    if (engine_open(r)) {
        if (number == KIT_MSG_END_JOB) {
            e->cms_reset(e, 0);
            r->icc_request = 0;
        } else if (number == kAskDeviceNImages) {
            if (data != nullptr && length >= int(sizeof(int32_t))) {
                const int32_t one = e->handles_icc_messages(e);
                std::memcpy(data, &one, sizeof one);
            }
        } else if (number == KIT_MSG_ICC_PROFILE && data != nullptr && length >= int(sizeof(kit_icc_profile))) {
            auto* p = static_cast<kit_icc_profile*>(data);
            p->result = e->cms_add_profile_data(e, p->data, p->length, p->kind);
            // The output intent is the default source of the colours that follow.
            if (p->source == 1 && p->result >= 0 && p->result != KIT_E_rangecheck && p->result != KIT_E_VMerror)
                e->cms_set_source_profile(e, p->result);
        } else if (number == kSpaceResolve || number == kImageSpaceResolve) {
            if (const int rc = schedule_resolution(r, data, length); rc >= 0) return rc;
        } else if (number == kProfileObject) {
            // The kit's own profile objects: this kit has none to load.
            return 0;
        } else if (number == KIT_MSG_ICC_SOURCE_PROFILE && data != nullptr && length >= int(sizeof(int32_t))) {
            int32_t index = 0;
            std::memcpy(&index, data, sizeof index);
            e->cms_set_source_profile(e, index);
        } else if (number == KIT_MSG_ICC_INTENT && data != nullptr && length >= int(sizeof(const kit_nameobj*))) {
            const kit_nameobj* name = nullptr;
            std::memcpy(&name, data, sizeof name);
            e->cms_set_intent(e, name);
        } else if (number == kAskColorant && data != nullptr && length >= int(4 * sizeof(void*))) {
            const kit_nameobj* name = nullptr;
            // The colorant's name is the fourth pointer-sized word of the data. A check result of
            // 0 ends the message here as handled.
            std::memcpy(&name, static_cast<char*>(data) + 3 * sizeof(void*), sizeof name);
            if (name != nullptr && e->cms_check_colorant(e, name->text, 4, -1) == 0) return KIT_REPLY_HANDLED;
        } else if (number == kConvert) {
            return data != nullptr ? e->cms_convert(e, static_cast<cms_request*>(data)) : KIT_E_rangecheck;
        } else if (number >= kThirdGray && number <= kInputCMYK) {
            // Message 0x10A08 gives n = 5: 5 / 3 = 1 picks the output set, and 5 % 3 = 2 picks
            // kind 4, CMYK.
            const uint32_t n = number - kThirdGray;
            const int sets[3] = {2, 1, 0};  // third, output, input
            answer_profile(e, sets[n / 3], kKinds[n % 3], data, length);
        }
    }
    // Repeated outside the engine block so that the request also ends with the job when no engine
    // is open.
    if (number == KIT_MSG_END_JOB) r->icc_request = 0;
    if (number == KIT_MSG_RASTER_FORMAT && data != nullptr && length >= int(sizeof(uint32_t))) {
        uint32_t word = 0;
        std::memcpy(&word, data, sizeof word);
        // Seven bits from bit 23 up choose the output model: 32 selects CMYK, 24 selects RGB. An
        // unlisted value returns an error before anything is set, so the previous model stays and
        // the message goes no further.
        switch ((word >> 23) & 0x7F) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 32:
        case 64: r->output = kOutputCMYK; break;
        case 3:
        case 24:
        case 48: r->output = kOutputRGB; break;
        default: return KIT_E_configurationerror;
        }
        r->page_output = r->output;
    }
    if (number == KIT_MSG_GROUP) return group_message(self, data, length);
    if (number == kAskIcc) {
        r->icc_request = 1;
        write_one(data, length);
    }
    if (number == kAskOne1 || number == kAskOne2) write_one(data, length);
    return kit_forward_message(number, data, length, self);
}

int colordv_init(kit_device* self) {
    auto* r = static_cast<colordv_record*>(kit_zalloc(sizeof(colordv_record)));
    if (r == nullptr) return KIT_E_VMerror;
    // CMYK is the output until a raster format message chooses otherwise.
    r->output = r->page_output = kOutputCMYK;
    r->output_index = -1;
    r->engine = cms_current_engine();
    self->priv = r;
    return 0;
}

int colordv_fini(kit_device* self) {
    if (colordv_record* r = record_of(self)) {
        if (r->engine != nullptr) r->engine->cms_close(r->engine);
        release_image(r);
        free_spaces(r);
        kit_free(r);
    }
    self->priv = nullptr;
    return 0;
}

device_procs make_procs() {
    device_procs procs{};
    procs.flags = 0x50006002;
    procs.color = colordv_color;
    procs.extra2 = [](kit_device* self, intptr_t a) { return kit_forward(&device_procs::extra2, self, a); };
    procs.fill = colordv_fill;
    procs.stroke = colordv_stroke;
    procs.text = colordv_text;
    procs.preimage = colordv::preimage;
    procs.postimage = colordv::postimage;
    procs.image = colordv::image;
    procs.linear = colordv::linear;
    procs.radial = colordv::radial;
    procs.init = colordv_init;
    procs.fini = colordv_fini;
    procs.setpattern = colordv_setpattern;
    procs.user = colordv_user;
    return procs;
}

}  // namespace

const device_procs colordv_procs = make_procs();

// Cuts at each comma without trimming and keeps empty pieces: "a,,b" gives three names, the middle
// one empty. On success the caller owns the array and each string in it; on failure count and
// names are not written.
int colordv_split_list(const char* text, int* count, char*** names) {
    if (text == nullptr || *text == '\0') return KIT_E_syntaxerror;
    int n = 1;
    for (const char* c = text; *c != '\0'; ++c) n += *c == ',';
    auto** list = static_cast<char**>(kit_zalloc(sizeof(char*) * size_t(n)));
    if (list == nullptr) return KIT_E_VMerror;
    const char* piece = text;
    for (int i = 0; i < n; ++i) {
        const char* end = std::strchr(piece, ',');
        const size_t length = end != nullptr ? size_t(end - piece) : std::strlen(piece);
        // The extra zeroed byte is the terminator, since memcpy copies the piece alone.
        list[i] = static_cast<char*>(kit_zalloc(length + 1));
        if (list[i] == nullptr) {
            for (int j = 0; j < i; ++j) kit_free(list[j]);
            kit_free(list);
            return KIT_E_VMerror;
        }
        std::memcpy(list[i], piece, length);
        piece = end != nullptr ? end + 1 : piece + length;
    }
    *count = n;
    *names = list;
    return 0;
}
