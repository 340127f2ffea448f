/*
 * Answers the filter's questions about colour spaces and colorant names, and hands runs of pixels
 * to the colour engine. The index from embedded_profile is what convert takes as its source
 * profile, and both record a refusal in the space itself, so embedded_profile does not offer that
 * profile again. plan_devicen sorts a space's colorants into process, kept and other ones, and
 * declared_devicen builds from the kept ones a space record that the filter's record owns until
 * free_spaces. convert does not test the engine, so its callers must have found it open.
 */
#include <cstring>

#include "riplib/filters/colordv_internal.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace colordv {

namespace {

constexpr uint32_t kSeparationQuestion = 1u << 30;
// A space whose embedded profile could not be registered or used.
constexpr int kUnusableProfile = -2;

// Row 0 serves CMYK and row 1 RGB, in component order. The fourth RGB entry is null and must not
// reach strcmp, so loops over a row stop at components_of(kind).
const char* const kProcessNames[2][4] = {{"Cyan", "Magenta", "Yellow", "Black"}, {"Red", "Green", "Blue", nullptr}};

}  // namespace

bool name_is(const kit_nameobj* name, const char* text) {
    return name != nullptr && name->text != nullptr && std::strcmp(name->text, text) == 0;
}

// The space's profile field doubles as a cache: zero or more is a registered index,
// kUnusableProfile a remembered refusal, and another negative value means not yet tried. The
// engine is tested first, so a closed one does not mark the space unusable.
int embedded_profile(colordv_record* r, kit_colour_space* cs) {
    if (cs == nullptr || !engine_open(r)) return -1;
    if (cs->profile >= 0) return cs->profile;
    if (cs->profile == kUnusableProfile || cs->icc_data == nullptr || cs->icc_length <= 0) return -1;
    cms_engine* e = r->engine;
    const int kind = int(cs->word & KIT_CS_COMPONENT_MASK);
    const int index = e->cms_add_profile_data(e, cs->icc_data, cs->icc_length, kind);
    // The engine answers its errors in the same word as an index.
    const bool failed = index < 0 || index == KIT_E_rangecheck || index == KIT_E_VMerror;
    cs->profile = failed ? kUnusableProfile : index;
    return failed ? -1 : index;
}

int convert(colordv_record* r, int src_kind, kit_colour_space* cs, int profile, const void* src, void* dst, int pixels,
            int bits, int polarity) {
    cms_engine* e = r->engine;
    cms_request q{src_kind, profile, src, bits, r->output, r->output_index, dst, bits, 0, polarity, 0, pixels};
    int rc = e->cms_convert(e, &q);
    if (rc != 0 && profile >= 0) {
        // A profile embedded in the input that Little CMS cannot pair with the
        // output (a Lab profile, a wrong component count) leaves the colour to
        // the job's own input profile rather than failing the page.
        if (cs != nullptr) cs->profile = kUnusableProfile;
        q.src_index = -1;
        rc = e->cms_convert(e, &q);
    }
    return rc;
}

bool is_device_separation(const kit_nameobj* name) {
    kit_gstate* gs = kit_current_gstate();
    const uint32_t flags = gs->flags;
    gs->flags &= ~kSeparationQuestion;
    const bool answer = kit_is_device_separation(name) != 0;
    // The whole word is put back, not just the cleared bit, so the question leaves no trace in the
    // graphics state's flags.
    gs->flags = flags;
    return answer;
}

bool is_process_name(const colordv_record* r, const kit_nameobj* name) {
    if (name_is(name, "All") || name_is(name, "None")) return true;
    if (r->output != kOutputRGB) return false;
    return name_is(name, "Red") || name_is(name, "Green") || name_is(name, "Blue");
}

const kit_nameobj* output_process_name(const colordv_record* r, int component) {
    return kit_name(kProcessNames[r->output == kOutputRGB ? 1 : 0][component]);
}

// With a CMYK alternate and the colorants Cyan, None and two others of which only the first is a
// device separation, process becomes 0, -1, -1, -1, only the third is kept, and any_process and
// any_other are both set. Entries past the space's colorants are not filled in and must not be
// read.
DeviceNPlan plan_devicen(const kit_colour_space* cs, int kind, bool plates_first) {
    DeviceNPlan plan;
    for (int i = 0; i < cs->ncolorants && i < KIT_MAX_COLORANTS; ++i) {
        const kit_nameobj* name = cs->colorants[i];
        int process = -1;
        if (kind == KIT_CS_GRAY) {
            if (name_is(name, "Gray") || name_is(name, "Black")) process = 0;
        } else {
            const char* const* names = kProcessNames[kind == KIT_CS_RGB ? 1 : 0];
            for (int p = 0; p < components_of(kind); ++p) {
                if (name_is(name, names[p])) process = p;
            }
        }
        // Dropping the process match here lets the colorant fall through to the device separation
        // test below, which keeps it.
        if (process >= 0 && plates_first && is_device_separation(name)) process = -1;
        plan.process[i] = process;
        plan.kept[i] = false;
        if (process >= 0) {
            plan.any_process = true;
        } else if (name_is(name, "None")) {
            // paints nothing
        } else if (is_device_separation(name)) {
            plan.kept[i] = true;
            ++plan.nkept;
        } else {
            plan.any_other = true;
        }
    }
    return plan;
}

kit_colour_space* declared_devicen(colordv_record* r, const kit_colour_space* cs, const DeviceNPlan& plan) {
    kit_colour_space space{};
    space.word = KIT_CS_DEVICEN | uint32_t(r->output);
    space.profile = -1;
    const int ncomp = components_of(r->output);
    for (int p = 0; p < ncomp; ++p) space.colorants[space.ncolorants++] = output_process_name(r, p);
    for (int i = 0; i < cs->ncolorants && space.ncolorants < KIT_MAX_COLORANTS; ++i) {
        if (plan.kept[i]) space.colorants[space.ncolorants++] = cs->colorants[i];
    }
    // Names are compared as pointers, so a list matches only if it holds the same name objects in
    // the same order.
    for (int i = 0; i < r->nspaces; ++i) {
        const kit_colour_space* s = r->spaces[i];
        if (s->word == space.word && s->ncolorants == space.ncolorants &&
            std::memcmp(s->colorants, space.colorants, sizeof(space.colorants[0]) * size_t(space.ncolorants)) == 0)
            return r->spaces[i];
    }
    auto* grown = static_cast<kit_colour_space**>(kit_alloc(sizeof(kit_colour_space*) * size_t(r->nspaces + 1)));
    auto* made = static_cast<kit_colour_space*>(kit_memdup(&space, sizeof space));
    if (grown == nullptr || made == nullptr) {
        kit_free(grown);
        kit_free(made);
        return nullptr;
    }
    // Only the pointers move to the larger array. The records stay at their addresses, which
    // devices below may still hold.
    if (r->nspaces > 0) std::memcpy(grown, r->spaces, sizeof(kit_colour_space*) * size_t(r->nspaces));
    grown[r->nspaces++] = made;
    kit_free(r->spaces);
    r->spaces = grown;
    return made;
}

void free_spaces(colordv_record* r) {
    for (int i = 0; i < r->nspaces; ++i) kit_free(r->spaces[i]);
    kit_free(r->spaces);
    r->spaces = nullptr;
    r->nspaces = 0;
}

}  // namespace colordv
