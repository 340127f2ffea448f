#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "riplib/kit/api/kit_large_allocator.h"

// The cells of an outline on the lines of a band: for each pixel an edge
// passes through, the edge's cover (its height in the pixel) and area, in
// AGG's 24.8 fixed point and with AGG's own arithmetic, so that every pixel
// gets exactly the coverage AGG's anti-aliasing rasterizer gives it. Unlike
// AGG's, only the cells of the band's lines are made and kept (a line the
// outline crosses above or below the band costs no work), they are sorted by
// line with one counting pass and by column within each line, and the sweep
// hands out runs of the pixels whose coverage reaches a threshold, which is
// all the bilevel paint code reads of it.

namespace kitraster {

class Cells {
  public:
    // Room for `cells` cells and a block more taken ahead, so that outlines
    // within that many never make the cells' memory grow; Bytes tells what it
    // holds. The cells as made and as sorted share one block: where the system
    // gives it as a mapping of its own, one mapping rather than two, which is
    // dear to make and to give back on some machines.
    void Reserve(size_t cells);
    static size_t Bytes(size_t cells) { return (cells + kBlock) * 2 * sizeof(Cell); }

    // Starts an outline whose cells on lines top .. bottom are kept.
    void Reset(int top, int bottom);
    // A line in 24.8 fixed point (AGG's rasterizer_cells_aa::line, which the
    // clipper calls).
    void line(int x1, int y1, int x2, int y2);

    // Calls pixels(y, x0, x1) for each run of pixels x0 .. x1 - 1 (of columns
    // 0 .. columns - 1) of a line whose coverage (1..255, AGG's linear alpha)
    // reaches `threshold`, line after line from the top, each line's runs from
    // the left. False when `stop` was set before the last line.
    template <class Pixels>
    bool Sweep(bool even_odd, int threshold, int columns, const std::atomic<bool>* stop, Pixels&& pixels) {
        return even_odd ? SweepBy<true>(threshold, columns, stop, pixels)
                        : SweepBy<false>(threshold, columns, stop, pixels);
    }

  private:
    static constexpr size_t kBlock = 4096;
    struct Cell {
        int x, y, cover, area;
    };
    // Cells kept as many as are used; unlike a vector's, room made for more is
    // not filled with zeros first. The room is the Cells' shared block or, once
    // more was needed, the buffer's own.
    class Buffer {
      public:
        // The room at `cells` for `room` cells, with the cells kept so far.
        void Place(Cell* cells, size_t room) {
            std::copy(m_cells, m_cells + m_size, cells);
            m_cells = cells;
            m_room = room;
            m_own.reset();
        }
        size_t room() const { return m_room; }
        Cell* data() { return m_cells; }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        void clear() { m_size = 0; }
        void push_back(const Cell& cell) {
            if (m_size == m_room) Grow(m_size + 1);
            m_cells[m_size++] = cell;
        }
        // Room for n cells more, as the last ones; Shrink gives back what was not used.
        Cell* Extend(size_t n) {
            if (m_size + n > m_room) Grow(m_size + n);
            m_size += n;
            return m_cells + m_size - n;
        }
        void Shrink(size_t n) { m_size = n; }

      private:
        void Grow(size_t n);
        KitLargeArray<Cell> m_own;
        Cell* m_cells = nullptr;
        size_t m_size = 0, m_room = 0;
    };
    // One pixel's part of a line: merged into the cell last touched while it
    // is the same pixel, as AGG does, which keeps the cells few.
    [[gnu::always_inline]] void Add(int x, int y, int cover, int area) {
        if (x == m_x && y == m_y) {
            m_cover += cover;
            m_area += area;
            return;
        }
        Flush();
        m_x = x;
        m_y = y;
        m_cover = cover;
        m_area = area;
    }
    // Empties the lines' counts for the next outline.
    void Clear();
    [[gnu::always_inline]] void Flush() {
        if ((m_cover | m_area) != 0) {
            m_cells.push_back({m_x, m_y, m_cover, m_area});
            ++m_count[size_t(m_y - m_top)];
            m_min_y = std::min(m_min_y, m_y);
            m_max_y = std::max(m_max_y, m_y);
        }
        m_cover = m_area = 0;
    }
    // The part of a line on one pixel line ey, from (x1, y1) to (x2, y2), the
    // y values within the line (0..256): most often within one pixel.
    [[gnu::always_inline]] void HLine(int ey, int x1, int y1, int x2, int y2) {
        // A level part covers nothing.
        if (y1 == y2) return;
        const int ex = x1 >> 8;
        if (ex == x2 >> 8) {
            const int delta = y2 - y1;
            Add(ex, ey, delta, ((x1 & 255) + (x2 & 255)) * delta);
            return;
        }
        Across(ey, x1, y1, x2, y2);
    }
    // Such a part across several pixels.
    void Across(int ey, int x1, int y1, int x2, int y2);
    // Orders the cells by line, then by column: line y's from m_count[y - top]
    // on, and its count cleared.
    void Sort();
    template <bool EvenOdd, class Pixels>
    bool SweepBy(int threshold, int columns, const std::atomic<bool>* stop, Pixels& pixels);

    int m_top = 0, m_bottom = -1;
    int m_x = 0, m_y = 0, m_cover = 0, m_area = 0;  // the cell last touched
    // The lines the cells are on.
    int m_min_y = std::numeric_limits<int>::max(), m_max_y = std::numeric_limits<int>::min();
    KitLargeArray<Cell> m_block;  // the room Reserve made for both buffers
    Buffer m_cells, m_sorted;
    // Per band line (and one more): its cells, and once sorted where they
    // start. Four bytes a line, less than AGG's rasterizer took per line of
    // an outline for the same.
    std::vector<unsigned> m_count;
};

template <bool EvenOdd, class Pixels>
bool Cells::SweepBy(int threshold, int columns, const std::atomic<bool>* stop, Pixels& pixels) {
    Flush();
    if (m_cells.empty()) return true;
    Sort();
    // Whether AGG's calculate_alpha (with its linear gamma) reaches the threshold:
    // past 255 it is 255, which reaches any threshold.
    const auto reaches = [threshold](int area) {
        int cover = area >> 9;
        if (cover < 0) cover = -cover;
        if (EvenOdd) {
            cover &= 511;
            if (cover > 256) cover = 512 - cover;
        }
        return cover >= threshold;
    };
    for (int y = m_min_y; y <= m_max_y; ++y) {
        // Once a line: a page-wide outline takes long enough to hold up a stop.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
        const Cell* cell = m_sorted.data() + m_count[size_t(y - m_top)];
        const Cell* const end = m_sorted.data() + m_count[size_t(y - m_top) + 1];
        int run0 = 0, run1 = 0;  // the pixels painted last, held while the next ones go on from them
        const auto put = [&] {
            const int x0 = std::max(run0, 0), x1 = std::min(run1, columns);
            if (x1 > x0) pixels(y, x0, x1);
        };
        const auto paint = [&](int x0, int x1) {
            if (x0 == run1 && run1 > run0) {
                run1 = x1;
                return;
            }
            put();
            run0 = x0;
            run1 = x1;
        };
        int cover = 0;
        while (cell != end) {
            int x = cell->x, area = cell->area;
            cover += cell->cover;
            // The cells of one pixel together.
            while (++cell != end && cell->x == x) {
                area += cell->area;
                cover += cell->cover;
            }
            if (area != 0) {
                if (reaches((cover << 9) - area)) paint(x, x + 1);
                ++x;
            }
            if (cell != end && cell->x > x && reaches(cover << 9)) paint(x, cell->x);
        }
        put();
    }
    Clear();
    return true;
}

}  // namespace kitraster
