#include "riplib/kit/dlist/kit_dlist_states.h"

#include <cstddef>
#include <cstring>

namespace kitdlist {

namespace {

// The fields of each record that a call reads, in a fixed order: what is
// hashed and compared (padding never is).
template <typename F>
void base_fields(const kit_gstate& g, F&& f) {
    const kit_paint_params& p = g.paint;
    const kit_transparency& t = g.transparency;
    f(p.flags), f(p.rule), f(p.rendering_intent), f(p.flatness), f(p.smoothness);
    f(g.stroke), f(g.font), f(g.flags), f(g.use_cie_colour);
    f(t.active), f(t.fill_alpha), f(t.stroke_alpha), f(t.blend_mode), f(t.soft_mask);
}

template <typename F>
void stroke_fields(const kit_stroke_params& s, F&& f) {
    f(s.width), f(s.cap), f(s.join), f(s.miter_limit), f(s.ndash), f(s.dash), f(s.dash_offset);
}

const auto kBaseFields = [](const kit_gstate& g, auto&& f) { base_fields(g, f); };
const auto kPlacedFields = [](const auto& r, auto&& f) {
    f(r.base), f(r.ctm.a), f(r.ctm.b), f(r.ctm.c), f(r.ctm.d), f(r.ctm.tx), f(r.ctm.ty);
};
const auto kStrokeFields = [](const kit_stroke_params& s, auto&& f) { stroke_fields(s, f); };

}  // namespace

StateTable::Id StateTable::Intern(const kit_gstate& gs) {
    // A front end sends the same state for call after call (a path, then its
    // fill): the same bytes as the last state interned are the same ids. The
    // stroke record is compared by its values, since its maker may have freed
    // it and made another at the same address.
    // A page of many colours changes only the colour between calls: the rest
    // keeps its ids, and the colour alone is interned.
    constexpr size_t kRestAt = offsetof(kit_gstate, paint);
    static_assert(offsetof(kit_gstate, colour) == 0 && sizeof(kit_colour) <= kRestAt);
    if (m_has_input && std::memcmp(reinterpret_cast<const char*>(&gs) + kRestAt,
                                   reinterpret_cast<const char*>(&m_input) + kRestAt, sizeof gs - kRestAt) == 0) {
        const kit_stroke_params* kept = m_bases[m_rests[m_last.rest].base].stroke;
        if (gs.stroke == nullptr || (kept != nullptr && SameFields(*kept, *gs.stroke, kStrokeFields))) {
            if (std::memcmp(&gs, &m_input, kRestAt) == 0) return m_last;
            m_last.colour = m_colours.Intern(gs.colour);
            std::memcpy(&m_input, &gs, kRestAt);
            return m_last;
        }
    }
    m_has_input = false;
    kit_gstate rest = gs;
    rest.colour = kit_colour{};
    if (rest.stroke != nullptr) rest.stroke = Stroke(rest.stroke);
    m_last.colour = m_colours.Intern(gs.colour);
    rest.ctm = {};
    m_last_base = InternValue(m_bases, m_base_index, m_last_base, rest, kBaseFields);
    m_last.rest = InternValue(m_rests, m_rest_index, m_last.rest, Placed{m_last_base, gs.ctm}, kPlacedFields);
    std::memcpy(&m_input, &gs, sizeof gs);
    m_has_input = true;
    return m_last;
}

kit_stroke_params* StateTable::Stroke(kit_stroke_params* params) {
    if (params == nullptr) return nullptr;
    // A stroke call names the record its state named a moment before.
    if (m_last_stroke != HashIndex::kNone &&
        (m_strokes[m_last_stroke] == params || SameFields(*m_strokes[m_last_stroke], *params, kStrokeFields)))
        return m_strokes[m_last_stroke];
    const uint64_t hash = HashOfFields(*params, kStrokeFields);
    const uint32_t found = m_stroke_index.Find(hash, [&](uint32_t id) {
        return m_strokes[id] == params || SameFields(*m_strokes[id], *params, kStrokeFields);
    });
    if (found != HashIndex::kNone) {
        m_last_stroke = found;
        return m_strokes[found];
    }
    m_strokes.push_back(params);
    try {
        m_stroke_index.Add(hash, uint32_t(m_strokes.size() - 1));
    } catch (...) {
        m_strokes.pop_back();
        throw;
    }
    kit_ref(&params->header);
    m_last_stroke = uint32_t(m_strokes.size() - 1);
    return params;
}

size_t StateTable::Bytes() const {
    return m_colours.Bytes() + m_bases.capacity() * sizeof(kit_gstate) + m_rests.capacity() * sizeof(Placed) +
           m_strokes.size() * (sizeof(void*) + sizeof(kit_stroke_params)) + m_base_index.Bytes() +
           m_rest_index.Bytes() + m_stroke_index.Bytes();
}

void StateTable::Clear() {
    for (kit_stroke_params* s : m_strokes) kit_destroy(&s->header);
    m_strokes = {};
    m_colours.Clear();
    m_bases = {};
    m_rests = {};
    m_base_index.Clear();
    m_last_base = HashIndex::kNone;
    m_rest_index.Clear();
    m_stroke_index.Clear();
    m_last = {HashIndex::kNone, HashIndex::kNone};
    m_last_stroke = HashIndex::kNone;
    m_has_input = false;
}

}  // namespace kitdlist
