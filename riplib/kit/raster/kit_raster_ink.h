#pragma once
#include <cstdint>
#include <vector>

#include "riplib/kit/api/kit_page.h"
#include "riplib/kit/api/kit_records.h"

// What a colour does to each colorant of the page: the ink it puts there, or
// nothing (overprint), following the separation and overprint rules of the kit.

namespace kitraster {

constexpr int kLeave = -1;      // the colorant keeps what lies below
constexpr int kMaxPlanes = 64;  // colorants of a page

struct InkRules {
    int colour_model;       // kit_colour_model of the page's process colorants
    bool ignore_overprint;  // every object knocks out
    bool black_overprint;   // pure black process colours overprint
    // 256 samples each, or NULL (see kit_raster_setup).
    const float* black_generation = nullptr;
    const float* undercolor_removal = nullptr;
};

// The process colorants of a page model (kit_colour_model) in sample order.
std::vector<const kit_nameobj*> ProcessColorants(int model);

// The colour a flat fill of the space would have for one sample's components
// (tints 0..1 for Separation and DeviceN, the index for Indexed, 0..1 for the
// others): the space's own conversion where its record has one, else the
// values of its device kind, components the sample lacks read as zero.
kit_colour SampleColour(uint32_t space, const kit_colour_space* cs, const float* components, int ncomponents);

class InkTable {
  public:
    // The page's colorants in plane order; for a composite page the process
    // colorants of the model.
    InkTable(const InkRules& rules, const std::vector<const kit_nameobj*>& colorants);

    int Count() const { return int(m_colorants.size()); }
    const InkRules& Rules() const { return m_rules; }
    const kit_nameobj* Name(int colorant) const { return m_colorants[size_t(colorant)].name; }
    // The colorant of that name, or -1.
    int Find(const kit_nameobj* name) const;
    // The process component (0.. of the page model) a colorant holds, or -1 for a spot.
    int Process(int colorant) const { return m_colorants[size_t(colorant)].process; }
    // The colorant of a process component of the page model, or -1.
    int ProcessColorant(int component) const { return m_process[component]; }

    // Whether the inks of a DeviceCMYK colour follow each of its components
    // alone: a process colorant's ink its own component's, every other
    // colorant's the same for all of them. No rule of a CMYK page but forced
    // black overprint looks at the components together.
    bool CmykComponentWise() const { return m_rules.colour_model == KIT_MODEL_CMYK && !m_rules.black_overprint; }

    // Ink per colorant (0..255, or kLeave) for painting `colour` with overprint
    // (the fill's or the stroke's flag) and overprint mode `opm`.
    void Resolve(const kit_colour& colour, bool overprint, bool opm, int16_t* ink) const;
    // The ink a Gray, RGB or CMYK colour puts on each process colorant, by the
    // page model's conversion alone (no overprint rule); kLeave on the others.
    void ProcessInks(const kit_colour& colour, int16_t* ink) const;

  private:
    struct Colorant {
        const kit_nameobj* name;
        int process;
    };
    // The page model's process values (ink, 0..1) of a process colour.
    int ProcessInk(const kit_colour& colour, double* ink) const;
    void Mark(int colorant, double ink, int16_t* out) const;

    InkRules m_rules;
    std::vector<Colorant> m_colorants;
    int m_process[4] = {-1, -1, -1, -1};  // colorant of each process component
};

}  // namespace kitraster
