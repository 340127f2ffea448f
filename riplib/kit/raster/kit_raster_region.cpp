/*
 * Stores the runs of all lines in one array, where a line's runs lie between its start and the
 * next line's. Add must therefore go from the top line down, and Finish must set the remaining
 * starts before Line is asked for counts.
 */
#include "riplib/kit/raster/kit_raster_region.h"

#include <algorithm>

namespace kitraster {

Region::Region(int top, int lines) : m_top(top), m_lines(lines), m_start(size_t(lines) + 1, 0) {}

const Interval* Region::Line(int y, int* count) const {
    const int line = y - m_top;
    if (line < 0 || line >= m_lines) {
        *count = 0;
        return nullptr;
    }
    *count = m_start[size_t(line) + 1] - m_start[size_t(line)];
    return m_runs.data() + m_start[size_t(line)];
}

void Region::AdvanceTo(int line) {
    while (m_filled <= line) m_start[size_t(m_filled++)] = int(m_runs.size());
}

void Region::Add(int y, int x0, int x1) {
    const int line = y - m_top;
    if (line < 0 || line >= m_lines || x1 <= x0) return;
    AdvanceTo(line);
    // Runs that touch merge, so each line stays a list of disjoint runs.
    if (m_start[size_t(line)] < int(m_runs.size()) && m_runs.back().x1 >= x0) {
        m_runs.back().x1 = std::max(m_runs.back().x1, x1);
    } else {
        m_runs.push_back({x0, x1});
    }
}

void Region::Finish() { AdvanceTo(m_lines); }

Region Region::Intersect(const Region& other) const {
    Region result(m_top, m_lines);
    for (int line = 0; line < m_lines; ++line) {
        int na, nb;
        const Interval* a = Line(m_top + line, &na);
        const Interval* b = other.Line(m_top + line, &nb);
        for (int i = 0, j = 0; i < na && j < nb;) {
            result.Add(m_top + line, std::max(a[i].x0, b[j].x0), std::min(a[i].x1, b[j].x1));
            // The run that ends first can meet nothing further. With 2..8 against 0..4 and 6..9
            // the results are 2..4 and 6..8; Add drops pairs that don't overlap.
            if (a[i].x1 < b[j].x1) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    result.Finish();
    return result;
}

}  // namespace kitraster
