#include "riplib/kit/raster/kit_raster_cells.h"

#include <algorithm>

namespace kitraster {

namespace {

constexpr int kShift = 8, kScale = 1 << kShift, kMask = kScale - 1;

// floor(a / b) for b > 0.
long long floor_div(long long a, long long b) {
    const long long q = a / b;
    return q * b > a ? q - 1 : q;
}

}  // namespace

void Cells::Reserve(size_t cells) {
    const size_t room = std::max({cells + kBlock, m_cells.size(), m_sorted.size()});
    if (m_cells.room() >= room && m_sorted.room() >= room) return;
    KitLargeArray<Cell> block = kit_large_array<Cell>(2 * room);
    m_cells.Place(block.get(), room);
    m_sorted.Place(block.get() + room, room);
    m_block = std::move(block);
}

void Cells::Buffer::Grow(size_t n) {
    const size_t room = std::max(n, 2 * m_room);
    KitLargeArray<Cell> cells = kit_large_array<Cell>(room);
    std::copy(m_cells, m_cells + m_size, cells.get());
    m_own = std::move(cells);
    m_cells = m_own.get();
    m_room = room;
}

void Cells::Reset(int top, int bottom) {
    Clear();
    m_top = top;
    m_bottom = bottom;
    m_count.resize(size_t(std::max(bottom - top + 2, 1)));
    m_cover = m_area = 0;
    m_x = m_y = 0;
}

void Cells::Clear() {
    if (m_min_y <= m_max_y) std::fill(m_count.begin() + (m_min_y - m_top), m_count.begin() + (m_max_y - m_top + 2), 0u);
    m_cells.clear();
    m_min_y = std::numeric_limits<int>::max();
    m_max_y = std::numeric_limits<int>::min();
    m_cover = m_area = 0;
}

void Cells::Across(int ey, int x1, int y1, int x2, int y2) {
    // AGG's render_hline past its first cases: the cells of a pixel line between two points.
    int ex1 = x1 >> kShift;
    const int ex2 = x2 >> kShift;
    const int fx1 = x1 & kMask, fx2 = x2 & kMask;
    int p = (kScale - fx1) * (y2 - y1);
    int first = kScale, incr = 1;
    // Within int, as line() keeps lines narrower than 16384 pixels and p within
    // 256 * 256 (a division of ints is the cheaper).
    int dx = x2 - x1;
    if (dx < 0) {
        p = fx1 * (y2 - y1);
        first = 0;
        incr = -1;
        dx = -dx;
    }
    int delta = p / dx, mod = p % dx;
    if (mod < 0) {
        --delta;
        mod += dx;
    }
    Add(ex1, ey, delta, (fx1 + first) * delta);
    ex1 += incr;
    y1 += delta;
    if (ex1 != ex2) {
        p = kScale * (y2 - y1 + delta);
        int lift = p / dx, rem = p % dx;
        if (rem < 0) {
            --lift;
            rem += dx;
        }
        mod -= dx;
        // The cells between the first and the last, each a pixel of its own:
        // stored as they come, those that cover nothing left out, and put in
        // the order of their columns when the line runs left, so that the
        // line's sort finds them in order.
        Flush();
        const size_t base = m_cells.size();
        Cell* const from = m_cells.Extend(size_t(ex1 < ex2 ? ex2 - ex1 : ex1 - ex2));
        Cell* to = from;
        while (ex1 != ex2) {
            delta = lift;
            mod += rem;
            if (mod >= 0) {
                mod -= dx;
                ++delta;
            }
            if (delta != 0) *to++ = {ex1, ey, delta, kScale * delta};
            y1 += delta;
            ex1 += incr;
        }
        if (incr < 0) std::reverse(from, to);
        m_cells.Shrink(base + size_t(to - from));
        if (to != from) {
            m_count[size_t(ey - m_top)] += unsigned(to - from);
            m_min_y = std::min(m_min_y, ey);
            m_max_y = std::max(m_max_y, ey);
        }
    }
    delta = y2 - y1;
    Add(ex1, ey, delta, (fx2 + kScale - first) * delta);
}

void Cells::line(int x1, int y1, int x2, int y2) {
    // AGG halves lines this wide, whose steps would overflow (the scanner cuts
    // them narrower before they come here).
    constexpr long long kWidest = 16384LL << kShift;
    const long long dx = (long long)x2 - (long long)x1;
    if (dx >= kWidest || dx <= -kWidest) {
        const int cx = int(((long long)x1 + (long long)x2) >> 1), cy = int(((long long)y1 + (long long)y2) >> 1);
        line(x1, y1, cx, cy);
        line(cx, cy, x2, y2);
        return;
    }
    const int ey1 = y1 >> kShift, ey2 = y2 >> kShift;
    if (std::max(ey1, ey2) < m_top || std::min(ey1, ey2) > m_bottom) return;
    const int fy1 = y1 & kMask, fy2 = y2 & kMask;
    if (ey1 == ey2) {
        HLine(ey1, x1, fy1, x2, fy2);
        return;
    }
    const bool down = y2 > y1;
    const int incr = down ? 1 : -1, first = down ? kScale : 0;
    const int n = down ? ey2 - ey1 : ey1 - ey2;  // the line reaches n + 1 pixel lines
    // The steps k = 0 .. n (pixel line ey1 + k * incr) on the band's lines.
    const int k0 = std::max(0, down ? m_top - ey1 : ey1 - m_bottom);
    const int k1 = std::min(n, down ? m_bottom - ey1 : ey1 - m_top);
    if (dx == 0) {
        // A vertical line: one cell a line, the same on every line between its ends.
        const int ex = x1 >> kShift, two_fx = (x1 - (ex << kShift)) << 1;
        for (int k = k0; k <= k1; ++k) {
            const int delta = k == 0 ? first - fy1 : k == n ? fy2 - kScale + first : first + first - kScale;
            Add(ex, ey1 + k * incr, delta, two_fx * delta);
        }
        return;
    }
    // Where the line leaves step k's pixel line: x1 + floor((p + k * 256 dx) / dy),
    // as AGG's steps find it; stepped from the first step on the band's lines.
    const long long dy = down ? (long long)y2 - y1 : (long long)y1 - y2;
    const long long p = (long long)(down ? kScale - fy1 : fy1) * dx, step = (long long)kScale * dx;
    long long at = p + (long long)k0 * step;
    long long q = floor_div(at, dy), r = at - q * dy;  // 0 <= r < dy
    const long long lift = floor_div(step, dy), rem = step - lift * dy;
    int from = k0 == 0 ? x1 : int(x1 + floor_div(p + (long long)(k0 - 1) * step, dy));
    for (int k = k0; k <= k1; ++k) {
        const int ey = ey1 + k * incr;
        if (k == n) {
            HLine(ey, from, kScale - first, x2, fy2);
            break;
        }
        const int to = int(x1 + q);
        HLine(ey, from, k == 0 ? fy1 : kScale - first, to, first);
        from = to;
        q += lift;
        r += rem;
        if (r >= dy) {
            r -= dy;
            ++q;
        }
    }
}

void Cells::Sort() {
    // The counts become where each line's cells start (line m_max_y + 1: the end),
    // and each line's cells are put there in the order they came.
    unsigned* const count = m_count.data() + (m_min_y - m_top);
    const size_t lines = size_t(m_max_y - m_min_y) + 1;
    for (unsigned i = 0, start = 0; i <= lines; ++i) {
        const unsigned n = i < lines ? count[i] : 0;
        count[i] = start;
        start += n;
    }
    m_sorted.clear();
    Cell* const sorted = m_sorted.Extend(m_cells.size());
    const Cell* const cells = m_cells.data();
    for (size_t i = 0, n = m_cells.size(); i < n; ++i) sorted[count[cells[i].y - m_min_y]++] = cells[i];
    // Each line's count moved on to the next line's start: move them back.
    for (size_t i = lines; i > 0; --i) count[i] = count[i - 1];
    count[0] = 0;
    const auto by_x = [](const Cell& a, const Cell& b) { return a.x < b.x; };
    for (size_t line = 0; line < lines; ++line) {
        Cell* const begin = sorted + count[line];
        Cell* const end = sorted + count[line + 1];
        if (end - begin > 16) {
            std::sort(begin, end, by_x);
            continue;
        }
        // Few cells, mostly in order already (each edge makes its cells of a line in a row).
        for (Cell* i = begin + 1; i < end; ++i) {
            const Cell c = *i;
            Cell* j = i;
            for (; j > begin && c.x < j[-1].x; --j) *j = j[-1];
            *j = c;
        }
    }
}

}  // namespace kitraster
