/*
 * Carries runs of covered pixels into the planes. BasicPainter clips each run, joins it to the one
 * it holds back where they meet, and hands finished runs to its writer, which fills each plane
 * through FillRun or goes through the compositor. The last run is painted only once Finish is
 * called. OpenRun and CloseRun bracket code that writes single pixels into a screened plate's line
 * of 8-bit values.
 */
#include "riplib/kit/raster/kit_raster_paint.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "riplib/kit/raster/kit_raster_composite.h"
#include "riplib/kit/screen/kit_screen.h"

namespace kitraster {

namespace {

// The eight pixels of a byte of bits as no (0) or full (255) ink, pixel 0 first.
constexpr std::array<uint64_t, 256> kBitsAsInk = [] {
    std::array<uint64_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        for (int i = 0; i < 8; ++i) {
            // Bit i fills byte i of the word: 0x05 gives 0x0000000000FF00FF, pixels 0 and 2 full.
            if ((byte >> i) & 1) table[size_t(byte)] |= uint64_t(0xFF) << (8 * i);
        }
    }
    return table;
}();

}  // namespace

void BitsToInk(const uint8_t* bits, int x0, int x1, uint8_t* ink) {
    const auto pixel = [&](int x) { ink[x] = (bits[x / 8] >> (x % 8)) & 1 ? 255 : 0; };
    int x = x0;
    for (; x < x1 && x % 8 != 0; ++x) pixel(x);
    // For x0 = 3 and x1 = 21 this takes pixels 8..15, and the single-pixel loops take 3..7 and
    // 16..20.
    for (; x + 8 <= x1; x += 8) std::memcpy(ink + x, &kBitsAsInk[bits[x / 8]], 8);  // little-endian
    for (; x < x1; ++x) pixel(x);
}

void OpenRun(const Target& t, int top, int y, int x0, int x1) {
    if (t.bits != nullptr) BitsToInk(t.bits + size_t(y - top) * t.bits_stride, x0, x1, t.origin);
}

void CloseRun(const Target& t, int top, int y, int x0, int x1) {
    if (t.bits == nullptr) return;
    kit_screen_span(&t.screen_lines[y - top], t.origin + x0, x0, x1, t.bits + size_t(y - top) * t.bits_stride,
                    t.bits_stride % 8 == 0);
}

template <class Writer>
void BasicPainter<Writer>::Pixels(int y, int x0, int x1) {
    if (y < m_clip.y0 || y >= m_clip.y1) return;
    x0 = std::max(x0, m_clip.x0);
    x1 = std::min(x1, m_clip.x1);
    if (x0 >= x1) return;
    if (m_clip.region == nullptr) {
        Put(y, x0, x1);
        return;
    }
    int count;
    const Interval* runs = m_clip.region->Line(y, &count);
    // The region's runs are sorted, so the first to start at or past x1 ends the walk.
    for (int i = 0; i < count && runs[i].x0 < x1; ++i) {
        const int a = std::max(x0, runs[i].x0), b = std::min(x1, runs[i].x1);
        if (a < b) Put(y, a, b);
    }
}

template <class Writer>
void BasicPainter<Writer>::Put(int y, int x0, int x1) {
    if (y == m_y && x0 == m_x1 && m_x1 > m_x0) {
        m_x1 = x1;
        return;
    }
    // A run that doesn't continue the held one pushes it out to the writer first, so runs are
    // filled in the order they came.
    Finish();
    m_y = y;
    m_x0 = x0;
    m_x1 = x1;
}

template <class Writer>
void BasicPainter<Writer>::Finish() {
    if (m_x1 > m_x0) m_writer.Fill(m_y, m_x0, m_x1);
    // With the hold emptied, a second Finish paints nothing.
    m_x0 = m_x1 = 0;
}

void FillRun(const Target& t, int top, int y, int x0, int x1, uint8_t value) {
    if (t.bits != nullptr) {
        uint8_t* line = t.bits + size_t(y - top) * t.bits_stride;
        // An outline's runs go from line to line about where they were: the
        // next line's ends are fetched meanwhile (a band's plates are larger
        // than the cache, and lines lie too far apart for the processor to
        // fetch the next on its own).
        const uintptr_t next = uintptr_t(line) + t.bits_stride;
        // The address is worked out as an integer because the line after the last may lie outside
        // the plate; prefetching it does not fault.
        __builtin_prefetch(reinterpret_cast<const void*>(next + size_t(x0) / 8), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(next + size_t(x1 - 1) / 8), 1);
        const bool whole_words = t.bits_stride % 8 == 0;
        if (whole_words && (value == 0 || value == 255)) {
            kit_screen_solid(value != 0, x0, x1, line);
        } else {
            kit_screen_run(&t.screen_lines[y - top], value, x0, x1, line, whole_words);
        }
        return;
    }
    const size_t n = size_t(x1 - x0);
    uint8_t* p = t.origin + size_t(y - top) * t.stride + size_t(x0) * size_t(t.step);
    if (t.step == 1) {
        std::memset(p, value, n);
        return;
    }
    // Stepping over the bytes between leaves the other samples of a chunky pixel as they were.
    for (size_t i = 0; i < n; ++i, p += t.step) *p = value;
}

void PlateWriter::Fill(int y, int x0, int x1) {
    for (const Stroke& s : m_strokes) FillRun(*s.target, m_top, y, x0, x1, s.value);
}

void CompositeWriter::Fill(int y, int x0, int x1) { m_compositor->Run(y, x0, x1, m_inks); }

// The templates' bodies are visible only here and the header declares these instantiations extern,
// so a painter over another writer needs its own line here.
template class BasicPainter<PlateWriter>;
template class BasicPainter<CompositeWriter>;

}  // namespace kitraster
