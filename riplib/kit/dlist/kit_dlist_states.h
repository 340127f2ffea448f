#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/dlist/kit_dlist_colours.h"
#include "riplib/kit/dlist/kit_dlist_hash_index.h"

// The graphics states of a page's recorded calls. A page of a million fills
// has a handful of states, so each distinct state is kept once and a call
// names it: the colour apart from the rest of the state (a page of many
// colours changes little else), and stroke parameters by their values (the
// front end makes a new record for every stroke). Values compare bit for bit,
// so a state played back is the one recorded.

namespace kitdlist {

class StateTable {
  public:
    struct Id {
        uint32_t colour, rest;
    };

    StateTable() = default;
    StateTable(const StateTable&) = delete;
    StateTable& operator=(const StateTable&) = delete;
    ~StateTable() { Clear(); }

    // The state's ids, added when new. Throws std::bad_alloc.
    Id Intern(const kit_gstate& gs);
    // Stroke parameters of the same values as `params`, kept by the table (it
    // holds one reference to each distinct set). Throws std::bad_alloc.
    kit_stroke_params* Stroke(kit_stroke_params* params);
    // The state of `id`.
    void Put(Id id, kit_gstate* out) const {
        const Placed& rest = m_rests[id.rest];
        *out = m_bases[rest.base];
        out->ctm = rest.ctm;
        m_colours.Put(id.colour, &out->colour);
    }
    size_t Bytes() const;
    // Once the page is recorded: lets go of what finds the colours kept
    // (ColourTable::ReleaseIndex); Intern makes it again.
    void ReleaseIndex() { m_colours.ReleaseIndex(); }
    void Clear();

  private:
    ColourTable m_colours;
    // The rest of a state is its CTM and what it shares with the states of
    // other CTMs (a page of many small images places each with a CTM of its
    // own): that base once, the rest a reference to it and the CTM.
    struct Placed {
        uint32_t base;
        kit_matrix ctm;
    };
    std::vector<kit_gstate> m_bases;  // their colours and CTMs are not read
    std::vector<Placed> m_rests;
    std::vector<kit_stroke_params*> m_strokes;
    HashIndex m_base_index, m_rest_index, m_stroke_index;
    uint32_t m_last_base = HashIndex::kNone;
    Id m_last{HashIndex::kNone, HashIndex::kNone};
    uint32_t m_last_stroke = HashIndex::kNone;
    // The state m_last was interned from, byte for byte.
    kit_gstate m_input{};
    bool m_has_input = false;
};

}  // namespace kitdlist
