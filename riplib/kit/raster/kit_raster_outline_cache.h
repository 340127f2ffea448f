#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "agg_basics.h"

// Outlines flattened (and stroked) once per page. A path that reaches past the
// band it is first painted in is painted again in every band it touches; those
// bands replay the very vertices the first flattening gave, so each gets the
// pixels it would have got from flattening the path itself.

namespace kitraster {

struct OutlineVertex {
    double x, y;
    unsigned cmd;
};
using OutlineVertices = std::vector<OutlineVertex>;

// The vertices of a page's outlines by what made them (the path and every
// parameter of its flattening, as bytes). One engine's, used on its thread only.
class OutlineCache {
  public:
    // The vertices stored under `key`; NULL when there are none.
    const OutlineVertices* Find(const std::string& key) const;
    // Keeps a copy of the vertices while the cache is within its budget.
    void Store(const std::string& key, const OutlineVertices& vertices);
    // Room for the key and the vertices of the outline being painted, kept
    // from one outline to the next so that painting one allocates nothing.
    std::string& Key() {
        m_key.clear();
        return m_key;
    }
    OutlineVertices& Recording() { return m_recording; }
    // The bytes of keys and vertices kept at most; 0 puts the default back.
    void Limit(size_t bytes) { m_budget = bytes > 0 ? bytes : kBudget; }
    // Another page: its outlines are others.
    void Clear() {
        m_entries.clear();
        m_bytes = 0;
    }

    // Bytes of keys and vertices an engine keeps for its page unless told otherwise.
    static constexpr size_t kBudget = size_t(4) << 20;

  private:
    size_t m_budget = kBudget;

    std::unordered_map<std::string, OutlineVertices> m_entries;
    size_t m_bytes = 0;
    std::string m_key;
    OutlineVertices m_recording;
};

// An AGG vertex source over stored vertices.
class OutlineReplay {
  public:
    explicit OutlineReplay(const OutlineVertices& vertices) : m_vertices(vertices) {}
    void rewind(unsigned) { m_next = 0; }
    unsigned vertex(double* x, double* y) {
        if (m_next == m_vertices.size()) return agg::path_cmd_stop;
        const OutlineVertex& v = m_vertices[m_next++];
        *x = v.x;
        *y = v.y;
        return v.cmd;
    }

  private:
    const OutlineVertices& m_vertices;
    size_t m_next = 0;
};

// An AGG vertex source that hands on another's vertices and keeps them in
// `into`, with the lines they reach.
template <class Source>
class OutlineRecorder {
  public:
    OutlineRecorder(Source& source, OutlineVertices& into) : m_source(source), m_vertices(into) {}
    void rewind(unsigned path_id) {
        m_vertices.clear();
        m_source.rewind(path_id);
    }
    unsigned vertex(double* x, double* y) {
        const unsigned cmd = m_source.vertex(x, y);
        if (agg::is_stop(cmd)) return cmd;
        m_vertices.push_back({*x, *y, cmd});
        if (agg::is_vertex(cmd)) {
            if (!m_reached || *y < m_low) m_low = *y;
            if (!m_reached || *y > m_high) m_high = *y;
            m_reached = true;
        }
        return cmd;
    }
    double low() const { return m_low; }
    double high() const { return m_high; }

  private:
    Source& m_source;
    OutlineVertices& m_vertices;
    bool m_reached = false;
    double m_low = 0, m_high = 0;
};

}  // namespace kitraster
