/*
 * Turns colours into amounts of ink for the colorants of a page. An image sample first becomes a
 * kit_colour through SampleColour, and an InkTable built from the page's colorants then gives one
 * value per plane, from 0 to 255 or kLeave. Resolve tries the colour's own separation or DeviceN
 * names first and falls back on the page model's conversion, then applies the overprint rules;
 * ProcessInks runs that conversion alone. The table changes only while it is built, so its const
 * methods depend on nothing but their arguments and the plane order fixed then.
 */
#include "riplib/kit/raster/kit_raster_ink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_page.h"

namespace kitraster {

namespace {

struct ProcessName {
    int model;
    int component;
    const char* name;
};
// The process colorants of each page model. A gray page's one plate may be
// called either way.
constexpr ProcessName kProcessNames[] = {
    {KIT_MODEL_CMYK, 0, "Cyan"},  {KIT_MODEL_CMYK, 1, "Magenta"}, {KIT_MODEL_CMYK, 2, "Yellow"},
    {KIT_MODEL_CMYK, 3, "Black"}, {KIT_MODEL_RGB, 0, "Red"},      {KIT_MODEL_RGB, 1, "Green"},
    {KIT_MODEL_RGB, 2, "Blue"},   {KIT_MODEL_GRAY, 0, "Gray"},    {KIT_MODEL_GRAY, 0, "Black"},
};

// A null name or null text matches no literal, so callers may pass a name they have not checked.
bool same_name(const kit_nameobj* a, const char* text) {
    return a != nullptr && a->text != nullptr && std::strcmp(a->text, text) == 0;
}

// One pointer matches itself, and so do two nulls. Lengths are compared before the bytes, so
// memcmp reads no further than either text.
bool same_name(const kit_nameobj* a, const kit_nameobj* b) {
    return a == b || (a != nullptr && b != nullptr && a->text != nullptr && b->text != nullptr &&
                      a->length == b->length && std::memcmp(a->text, b->text, a->length) == 0);
}

double unit(uint16_t v) { return v / 65535.0; }

}  // namespace

std::vector<const kit_nameobj*> ProcessColorants(int model) {
    std::vector<const kit_nameobj*> names;
    for (const ProcessName& p : kProcessNames) {
        // The component must equal the count gathered so far, which takes the first name listed
        // for each component: on a gray page "Gray" goes in, and "Black", also component 0, is
        // then passed over.
        if (p.model == model && p.component == int(names.size())) names.push_back(kit_name(p.name));
    }
    return names;
}

kit_colour SampleColour(uint32_t space, const kit_colour_space* cs, const float* components, int ncomponents) {
    const int n = std::clamp(ncomponents, 0, int(KIT_MAX_COLORANTS));
    // Rounds to the nearest step after clamping: 0.5 gives 32767.5 + 0.5, stored as 32768.
    auto unit16 = [](double v) { return uint16_t(std::clamp(v, 0.0, 1.0) * 65535 + 0.5); };
    kit_colour colour{};
    colour.space = space;
    colour.cs = const_cast<kit_colour_space*>(cs);
    if ((space & (KIT_CS_SEPARATION | KIT_CS_DEVICEN)) != 0) {
        colour.ntints = n;
        for (int c = 0; c < n; ++c) colour.tints[c] = unit16(components[c]);
        if ((space & KIT_CS_SEPARATION) != 0 && cs != nullptr && cs->ncolorants > 0) colour.name = cs->colorants[0];
    }
    // The space's own conversion gets the components unclamped, and a colour whose space, tints
    // and name are already set.
    if (cs != nullptr && cs->to_process != nullptr) {
        cs->to_process(cs, components, &colour);
        return colour;
    }
    // A device kind: the components are its values. A word without a kind
    // takes the one its component count names.
    int kind = int(space & KIT_CS_COMPONENT_MASK);
    if (kind == 0) {
        // Any count other than 1 or 3 is taken as CMYK.
        kind = n == 1 ? KIT_CS_GRAY : n == 3 ? KIT_CS_RGB : KIT_CS_CMYK;
        colour.space = space | uint32_t(kind);
    }
    const auto value = [&](int c) { return c < n ? unit16(components[c]) : uint16_t(0); };
    switch (kind) {
    case KIT_CS_CMYK:
        // A component of 0.25 is 16384 and is stored as 49151. A missing one reads as 0 and is
        // stored as 0xFFFF, which is no ink.
        for (int c = 0; c < 4; ++c) colour.cmyk[c] = uint16_t(0xFFFF - value(c));  // held complemented
        break;
    case KIT_CS_RGB:
        for (int c = 0; c < 3; ++c) colour.rgb[c] = value(c);
        break;
    default: colour.gray = value(0); break;
    }
    return colour;
}

// The first colorant to match a process component claims it, and a later one of the same name
// becomes a spot. If a gray page lists both "Gray" and "Black", whichever comes first holds
// component 0 and the other gets -1.
InkTable::InkTable(const InkRules& rules, const std::vector<const kit_nameobj*>& colorants) : m_rules(rules) {
    for (const kit_nameobj* name : colorants) {
        int process = -1;
        for (const ProcessName& p : kProcessNames) {
            if (p.model == rules.colour_model && same_name(name, p.name) && m_process[p.component] < 0) {
                process = p.component;
            }
        }
        // Must come before the push_back: the size is still the plane index this colorant is about
        // to take.
        if (process >= 0) m_process[process] = int(m_colorants.size());
        m_colorants.push_back({name, process});
    }
}

int InkTable::Find(const kit_nameobj* name) const {
    for (size_t i = 0; i < m_colorants.size(); ++i) {
        if (same_name(m_colorants[i].name, name)) return int(i);
    }
    return -1;
}

// A negative colorant is skipped, so callers can pass m_process entries the page lacks. Ink 0.5 is
// 127.5 and rounds to 128.
void InkTable::Mark(int colorant, double ink, int16_t* out) const {
    if (colorant >= 0) out[colorant] = int16_t(std::lround(std::clamp(ink, 0.0, 1.0) * 255));
}

// Returns how many values it wrote, at most four, so `ink` needs room for four. A component count
// other than 4 or 3 is read as gray.
int InkTable::ProcessInk(const kit_colour& colour, double* ink) const {
    // Input components as ink (0 none, 1 full) in the colour's own model.
    const int components = int(colour.space & KIT_CS_COMPONENT_MASK);
    double cmyk[4];
    double light[3];
    double gray = 0;
    if (components == 4) {
        for (int i = 0; i < 4; ++i) cmyk[i] = 1 - unit(colour.cmyk[i]);  // held complemented
    } else if (components == 3) {
        for (int i = 0; i < 3; ++i) light[i] = unit(colour.rgb[i]);
    } else {
        gray = unit(colour.gray);
    }
    switch (m_rules.colour_model) {
    case KIT_MODEL_CMYK:
        // Without a profile: c = 1 - r and so on, then the job's black
        // generation and under-colour removal on min(c, m, y); without
        // them nothing, as PostScript's (and Ghostscript's) defaults give.
        if (components == 4) {
            std::copy(cmyk, cmyk + 4, ink);
        } else if (components == 3) {
            for (int i = 0; i < 3; ++i) ink[i] = 1 - light[i];
            // Taken before any removal, so both tables are read at the same black. Light 0.2, 0.5,
            // 0.6 gives ink 0.8, 0.5, 0.4, black 0.4 and table entry 102; a removal of 0.4 there
            // leaves 0.4, 0.1, 0.
            const double black = std::min({ink[0], ink[1], ink[2]});
            const auto sample = [black](const float* table) {
                return double(table[std::lround(std::clamp(black, 0.0, 1.0) * 255)]);
            };
            if (m_rules.undercolor_removal != nullptr) {
                const double removal = sample(m_rules.undercolor_removal);
                for (int i = 0; i < 3; ++i) ink[i] = std::clamp(ink[i] - removal, 0.0, 1.0);
            }
            ink[3] = m_rules.black_generation != nullptr ? std::clamp(sample(m_rules.black_generation), 0.0, 1.0) : 0;
        } else {
            ink[0] = ink[1] = ink[2] = 0;
            ink[3] = 1 - gray;
        }
        return 4;
    case KIT_MODEL_RGB:
        if (components == 4) {
            for (int i = 0; i < 3; ++i) ink[i] = std::min(1.0, cmyk[i] + cmyk[3]);
        } else if (components == 3) {
            for (int i = 0; i < 3; ++i) ink[i] = 1 - light[i];
        } else {
            ink[0] = ink[1] = ink[2] = 1 - gray;
        }
        return 3;
    default:
        if (components == 4) {
            // The weights add up to 1, so full cyan, magenta and yellow already make full ink and
            // black on top needs the cap. Cyan 0.5 with black 0.2 gives 0.15 + 0.2 = 0.35.
            ink[0] = std::min(1.0, 0.3 * cmyk[0] + 0.59 * cmyk[1] + 0.11 * cmyk[2] + cmyk[3]);
        } else if (components == 3) {
            ink[0] = 1 - (0.3 * light[0] + 0.59 * light[1] + 0.11 * light[2]);
        } else {
            ink[0] = 1 - gray;
        }
        return 1;
    }
}

void InkTable::ProcessInks(const kit_colour& colour, int16_t* ink) const {
    std::fill(ink, ink + Count(), int16_t(kLeave));
    double process[4];
    const int components = ProcessInk(colour, process);
    for (int k = 0; k < components; ++k) Mark(m_process[k], process[k], ink);
}

void InkTable::Resolve(const kit_colour& colour, bool overprint, bool opm, int16_t* ink) const {
    const int n = Count();
    std::fill(ink, ink + n, int16_t(kLeave));
    if (colour.erase) {
        std::fill(ink, ink + n, int16_t(0));
        return;
    }
    // Clears only the caller's flag; forced black overprint below can still turn it on again.
    overprint = overprint && !m_rules.ignore_overprint;
    // What the colour paints, and which colorants it owns (those that overprint
    // paints; the others it knocks out or leaves).
    // On the stack: images resolve a colour for each sample they have not met.
    int16_t marks[kMaxPlanes];
    // The scratch arrays hold kMaxPlanes entries, so the table must not have more colorants than
    // that.
    std::fill(marks, marks + n, int16_t(kLeave));
    bool own_colorants_found = false;
    if ((colour.space & KIT_CS_SEPARATION) != 0) {
        const kit_nameobj* name = colour.name;
        if (name == nullptr && colour.cs != nullptr && colour.cs->ncolorants > 0) name = colour.cs->colorants[0];
        const double tint = colour.ntints > 0 ? unit(colour.tints[0]) : 0;
        // Returns while every entry is still kLeave, so nothing is knocked out even without
        // overprint.
        if (same_name(name, "None")) return;  // never marks
        if (same_name(name, "All")) {
            // Written straight to `ink`, spots included: no plane is left for the overprint rule
            // to decide.
            for (int c = 0; c < n; ++c) Mark(c, tint, ink);
            return;
        }
        const int colorant = Find(name);
        if (colorant >= 0) {
            Mark(colorant, tint, marks);
            own_colorants_found = true;
        }
    } else if ((colour.space & KIT_CS_DEVICEN) != 0 && colour.cs != nullptr && colour.cs->ncolorants > 0) {
        // All of its colorants on the page, or the whole colour through its alternate.
        int16_t devicen[kMaxPlanes];
        // Kept apart from `marks` so that a colorant missing from the page discards the tints
        // already placed, and the process conversion starts clean.
        std::fill(devicen, devicen + n, int16_t(kLeave));
        bool all = true;
        for (int i = 0; i < colour.cs->ncolorants && i < KIT_MAX_COLORANTS; ++i) {
            const kit_nameobj* name = colour.cs->colorants[i];
            // The index still advances, keeping tints in step with names. If all are "None" the
            // colour counts as found with no marks, so without overprint it knocks out every
            // plane, unlike a "None" separation.
            if (same_name(name, "None")) continue;
            const int colorant = Find(name);
            if (colorant < 0) {
                all = false;
                break;
            }
            Mark(colorant, i < colour.ntints ? unit(colour.tints[i]) : 0, devicen);
        }
        if (all) {
            std::copy(devicen, devicen + n, marks);
            own_colorants_found = true;
        }
    }
    if (!own_colorants_found) {
        // A process colour, or a colour through its alternate or base space.
        double process[4];
        const int components = ProcessInk(colour, process);
        // An exact match: a space word with any further bit set is not treated as DeviceCMYK, even
        // with four components.
        const bool device_cmyk = colour.space == KIT_CS_CMYK;
        for (int k = 0; k < components; ++k) {
            // Overprint mode 1: zero DeviceCMYK components leave their plates alone.
            if (overprint && opm && device_cmyk && process[k] == 0) continue;
            Mark(m_process[k], process[k], marks);
        }
        // Exact comparison works because stored 0xFFFF and 0 convert to exactly 0 and 1. Only a
        // CMYK page yields four components, so other models never qualify.
        const bool pure_black =
            components == 4 && process[0] == 0 && process[1] == 0 && process[2] == 0 && process[3] == 1;
        if (m_rules.black_overprint && pure_black && (device_cmyk || colour.space == KIT_CS_GRAY)) {
            // Forced black overprint: the black plate alone is painted.
            for (int k = 0; k < 3; ++k) {
                // The conversion marked these plates with 0, which would erase what lies below;
                // kLeave together with the overprint flag set next preserves it.
                if (m_process[k] >= 0) marks[m_process[k]] = kLeave;
            }
            overprint = true;
        }
    }
    // Unmarked planes are settled last. For DeviceCMYK 0.5, 0, 0, 0 on a CMYK page with one spot,
    // no overprint gives 128, 0, 0, 0, 0; overprint leaves the spot alone; mode 1 also leaves
    // magenta, yellow and black.
    for (int c = 0; c < n; ++c) {
        if (marks[c] != kLeave) {
            ink[c] = marks[c];
        } else if (!overprint) {
            ink[c] = 0;  // knocked out
        }
    }
}

}  // namespace kitraster
