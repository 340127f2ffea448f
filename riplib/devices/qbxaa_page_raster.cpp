/*
 * Filters a page down to output rows while its bands arrive one by one. The input box fixes which
 * device pixels the sampler sees, and it may reach beyond the page. Feed walks m_next through the
 * box's lines, AddRow lays each one out in m_input with the erase colour wherever the page has no
 * pixel, and the sampler turns the batch into rows in m_output. Bands must come top to bottom,
 * because m_next only moves forward.
 */
#include "riplib/devices/qbxaa_page_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Division that rounds towards zero, as the grid alignment is defined.
int div0(int a, int b) { return a / b; }

}  // namespace

void qbxaa_input_box(const aa_filter& filter, int columns, int lines, bool widen, bool autobbox, int box[4]) {
    const int off = filter.offset, f = filter.factor;
    box[0] = 0;
    box[1] = columns;
    box[2] = 0;
    box[3] = lines;
    if (widen) {
        box[0] -= off;
        box[1] += off;
        box[2] -= off;
        box[3] += off;
    }
    // With offset 2 and factor 4, a widened page of 101 columns spans -2 to 103; the right edge
    // becomes 4 * (105 / 4) - 2 = 102, so the width is 104, a multiple of 4.
    if (autobbox) {
        for (int i = 0; i < 2; ++i) box[i] = f * div0(off + box[i], f) - off;
        for (int i = 2; i < 4; ++i) box[i] = off + f * div0(box[i] - off, f);
    }
}

qbxaa_page_raster::qbxaa_page_raster(const aa_filter& filter, const int box[4], int columns, int lines, int bytes,
                                     bool alpha, uint8_t fill)
    : m_sampler(filter, std::max(box[1] - box[0], 0), std::max(box[3] - box[2], 0), bytes, alpha),
      m_box{box[0], box[1], box[2], box[3]},
      m_columns(columns),
      m_lines(lines),
      m_bytes(bytes),
      m_fill(fill),
      m_next(box[2]) {}

void qbxaa_page_raster::AddRow(const uint8_t* line) {
    const int width = std::max(m_box[1] - m_box[0], 0);
    const size_t at = m_input.size();
    m_input.resize(at + size_t(width) * size_t(m_bytes), m_fill);
    if (line == nullptr) return;
    // The page's columns inside the box; the rest keeps the erase colour.
    const int x0 = std::max(m_box[0], 0), x1 = std::min(m_box[1], m_columns);
    if (x1 > x0) {
        std::memcpy(m_input.data() + at + size_t(x0 - m_box[0]) * size_t(m_bytes), line + size_t(x0) * size_t(m_bytes),
                    size_t(x1 - x0) * size_t(m_bytes));
    }
}

const uint8_t* qbxaa_page_raster::Feed(const uint8_t* data, int stride, int first, int count, bool last, int* rows) {
    m_input.clear();
    const int end = last ? m_box[3] : std::min(first + count, m_box[3]);
    for (; m_next < end; ++m_next) {
        const bool inside = m_next >= first && m_next < first + count && m_next >= 0 && m_next < m_lines;
        AddRow(inside ? data + size_t(m_next - first) * size_t(stride) : nullptr);
    }
    const int width = std::max(m_box[1] - m_box[0], 0);
    const int added = width > 0 ? int(m_input.size() / (size_t(width) * size_t(m_bytes))) : 0;
    m_sampler.Feed(m_input.data(), width * m_bytes, added, &m_output);
    *rows = output_stride() > 0 ? int(m_output.size() / size_t(output_stride())) : 0;
    // Points into m_output, which the next Feed hands to the sampler again, so the caller must use
    // the rows before then.
    return m_output.data();
}
