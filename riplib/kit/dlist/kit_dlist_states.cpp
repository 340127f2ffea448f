#include "riplib/kit/dlist/kit_dlist_states.h"

#include <cstring>

namespace kitdlist {

namespace {

// The fields of each record that a call reads, in a fixed order: what is
// hashed and compared (padding never is).
template <typename F>
void colour_fields(const kit_colour& c, F&& f) {
    f(c.space), f(c.name), f(c.cs), f(c.gray), f(c.rgb), f(c.cmyk), f(c.ntints), f(c.tints), f(c.erase), f(c.pattern);
}

template <typename F>
void rest_fields(const kit_gstate& g, F&& f) {
    const kit_paint_params& p = g.paint;
    const kit_transparency& t = g.transparency;
    f(p.flags), f(p.rule), f(p.rendering_intent), f(p.flatness), f(p.smoothness);
    f(g.stroke), f(g.font), f(g.ctm.a), f(g.ctm.b), f(g.ctm.c), f(g.ctm.d), f(g.ctm.tx), f(g.ctm.ty);
    f(g.flags), f(g.use_cie_colour);
    f(t.active), f(t.fill_alpha), f(t.stroke_alpha), f(t.blend_mode), f(t.soft_mask);
}

template <typename F>
void stroke_fields(const kit_stroke_params& s, F&& f) {
    f(s.width), f(s.cap), f(s.join), f(s.miter_limit), f(s.ndash), f(s.dash), f(s.dash_offset);
}

// The fields' bytes mixed eight at a time (a new colour is hashed for every
// object of a drawing that changes colour at each path).
template <typename T, typename Fields>
uint64_t hash_of(const T& value, Fields fields) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    };
    fields(value, [&](const auto& field) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&field);
        size_t i = 0;
        for (; i + 8 <= sizeof field; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        if (i < sizeof field) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof field - i);
            mix(word ^ (uint64_t(sizeof field - i) << 56));
        }
    });
    return h;
}

template <typename T, typename Fields>
bool same(const T& a, const T& b, Fields fields) {
    bool equal = true;
    const uint8_t* base_b = reinterpret_cast<const uint8_t*>(&b);
    const uint8_t* base_a = reinterpret_cast<const uint8_t*>(&a);
    fields(a, [&](const auto& field) {
        const size_t at = size_t(reinterpret_cast<const uint8_t*>(&field) - base_a);
        equal = equal && std::memcmp(&field, base_b + at, sizeof field) == 0;
    });
    return equal;
}

const auto kColourFields = [](const kit_colour& c, auto&& f) { colour_fields(c, f); };
const auto kRestFields = [](const kit_gstate& g, auto&& f) { rest_fields(g, f); };
const auto kStrokeFields = [](const kit_stroke_params& s, auto&& f) { stroke_fields(s, f); };

// The id of `value` in `values`, added when new.
template <typename T, typename Fields>
uint32_t intern(std::vector<T>& values, HashIndex& index, uint32_t last, const T& value, Fields fields) {
    if (last != HashIndex::kNone && same(values[last], value, fields)) return last;
    const uint64_t hash = hash_of(value, fields);
    const uint32_t found = index.Find(hash, [&](uint32_t id) { return same(values[id], value, fields); });
    if (found != HashIndex::kNone) return found;
    values.push_back(value);
    const uint32_t id = uint32_t(values.size() - 1);
    try {
        index.Add(hash, id);
    } catch (...) {
        values.pop_back();
        throw;
    }
    return id;
}

}  // namespace

void HashIndex::Add(uint64_t hash, uint32_t id) {
    m_next.push_back(kNone);
    const auto [at, fresh] = m_first.try_emplace(hash, id);
    if (!fresh) {
        // The newest id goes first in its chain.
        m_next.back() = at->second;
        at->second = id;
    }
}

void HashIndex::Clear() {
    // A page of many states gives its memory back.
    m_first = {};
    m_next = {};
}

size_t HashIndex::Bytes() const {
    if (m_next.capacity() == 0) return 0;
    // A node of the map holds its key, value and link; the buckets a pointer each.
    return m_first.size() * (sizeof(uint64_t) * 2 + sizeof(void*)) + m_first.bucket_count() * sizeof(void*) +
           m_next.capacity() * sizeof(uint32_t);
}

StateTable::Id StateTable::Intern(const kit_gstate& gs) {
    // A front end sends the same state for call after call (a path, then its
    // fill): the same bytes as the last state interned are the same ids. The
    // stroke record is compared by its values, since its maker may have freed
    // it and made another at the same address.
    if (m_has_input && std::memcmp(&gs, &m_input, sizeof gs) == 0) {
        const kit_stroke_params* kept = m_rests[m_last.rest].stroke;
        if (gs.stroke == nullptr || (kept != nullptr && same(*kept, *gs.stroke, kStrokeFields))) return m_last;
    }
    m_has_input = false;
    kit_gstate rest = gs;
    rest.colour = kit_colour{};
    if (rest.stroke != nullptr) rest.stroke = Stroke(rest.stroke);
    m_last.colour = intern(m_colours, m_colour_index, m_last.colour, gs.colour, kColourFields);
    m_last.rest = intern(m_rests, m_rest_index, m_last.rest, rest, kRestFields);
    std::memcpy(&m_input, &gs, sizeof gs);
    m_has_input = true;
    return m_last;
}

kit_stroke_params* StateTable::Stroke(kit_stroke_params* params) {
    if (params == nullptr) return nullptr;
    // A stroke call names the record its state named a moment before.
    if (m_last_stroke != HashIndex::kNone &&
        (m_strokes[m_last_stroke] == params || same(*m_strokes[m_last_stroke], *params, kStrokeFields)))
        return m_strokes[m_last_stroke];
    const uint64_t hash = hash_of(*params, kStrokeFields);
    const uint32_t found = m_stroke_index.Find(
        hash, [&](uint32_t id) { return m_strokes[id] == params || same(*m_strokes[id], *params, kStrokeFields); });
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
    return m_colours.capacity() * sizeof(kit_colour) + m_rests.capacity() * sizeof(kit_gstate) +
           m_strokes.size() * (sizeof(void*) + sizeof(kit_stroke_params)) + m_colour_index.Bytes() +
           m_rest_index.Bytes() + m_stroke_index.Bytes();
}

void StateTable::Clear() {
    for (kit_stroke_params* s : m_strokes) kit_destroy(&s->header);
    m_strokes = {};
    m_colours = {};
    m_rests = {};
    m_colour_index.Clear();
    m_rest_index.Clear();
    m_stroke_index.Clear();
    m_last = {HashIndex::kNone, HashIndex::kNone};
    m_last_stroke = HashIndex::kNone;
    m_has_input = false;
}

}  // namespace kitdlist
