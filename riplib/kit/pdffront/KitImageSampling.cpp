#include "riplib/kit/pdffront/KitImageSampling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "riplib/kit/api/kit_gallop.h"

namespace kitpdf {

namespace {

// More source samples per device pixel than this along an axis, and the axis
// is cut to kGridPerPixel samples per pixel: nearest sampling of that grid
// picks a sample within half a pixel of the one the full image would give,
// which no plate of such an image can tell apart.
constexpr double kFarLarger = 4;
constexpr double kGridPerPixel = 1;
constexpr size_t kWindow = 64 * 1024;

// The samples to keep along an axis of `samples` spanning `pixels` device pixels.
int axis_samples(int samples, double pixels, bool* reduced) {
    *reduced = false;
    if (!std::isfinite(pixels) || samples <= 1 || double(samples) <= kFarLarger * pixels) return samples;
    const double kept = std::ceil(kGridPerPixel * pixels);
    if (kept >= double(samples)) return samples;
    *reduced = true;
    return std::max(1, int(kept));
}

// The source index under the centre of cell i of n cells over `samples`.
uint64_t centre_index(uint64_t i, uint64_t n, uint64_t samples) { return (2 * i + 1) * samples / (2 * n); }

// Copies `bits` bits from bit `from` of `in` to bit `to` of `out` (big-endian
// bit order, as image data packs them), clear bits too: the row they go into
// starts as missing samples, which may be all ones.
void copy_bits(const uint8_t* in, size_t from, uint8_t* out, size_t to, int bits) {
    if (from % 8 == 0 && to % 8 == 0 && bits % 8 == 0) {
        std::memcpy(out + to / 8, in + from / 8, size_t(bits / 8));
        return;
    }
    for (int k = 0; k < bits; ++k, ++from, ++to) {
        const int bit = (in[from / 8] >> (7 - from % 8)) & 1;
        const auto mask = uint8_t(0x80 >> (to % 8));
        out[to / 8] = bit != 0 ? uint8_t(out[to / 8] | mask) : uint8_t(out[to / 8] & ~mask);
    }
}

// Sets the bits [from, to) of `out` (big-endian bit order) to `one`.
void set_bits(uint8_t* out, size_t from, size_t to, bool one) {
    if (from >= to) return;
    const uint8_t fill = one ? 0xFF : 0x00;
    const size_t first = from / 8, last = (to - 1) / 8;
    const auto head = uint8_t(0xFF >> (from % 8)), tail = uint8_t(0xFF << (7 - (to - 1) % 8));
    if (first == last) {
        const auto mask = uint8_t(head & tail);
        out[first] = uint8_t((out[first] & ~mask) | (fill & mask));
        return;
    }
    out[first] = uint8_t((out[first] & ~head) | (fill & head));
    std::memset(out + first + 1, fill, last - first - 1);
    out[last] = uint8_t((out[last] & ~tail) | (fill & tail));
}

// The first index from `from` on whose column is at or past `bit` (the columns rise).
size_t columns_before(const std::vector<uint64_t>& columns, size_t from, uint64_t bit) {
    return kit_gallop(columns, from, [bit](uint64_t column) { return column < bit; });
}

}  // namespace

ImageGrid image_grid(int width, int height, const kit_matrix& to_device) {
    ImageGrid grid;
    grid.width = axis_samples(width, std::hypot(to_device.a, to_device.b), &grid.reduced_columns);
    grid.height = axis_samples(height, std::hypot(to_device.c, to_device.d), &grid.reduced_rows);
    return grid;
}

GridStream::GridStream(Stream* source, int width, int height, int sample_bits, const ImageGrid& grid, uint8_t missing)
    : m_source(source),
      m_height(height),
      m_bits(sample_bits),
      m_missing(missing),
      m_grid(grid),
      m_source_row((uint64_t(width) * uint64_t(sample_bits) + 7) / 8),
      m_row((size_t(grid.width) * size_t(sample_bits) + 7) / 8),
      m_pos(m_row.size()),
      m_width(width) {
    if (grid.reduced_columns) {
        m_window.resize(kWindow);
        // The columns are the same in every row: found once, not stepped again
        // for each (a wide image's rows made that most of its reading time).
        m_columns.resize(size_t(grid.width));
        for (size_t j = 0; j < m_columns.size(); ++j)
            m_columns[j] = centre_index(j, m_columns.size(), uint64_t(width)) * uint64_t(sample_bits);
    }
}

// The source stream is the caller's.
GridStream::~GridStream() = default;

void GridStream::reset() {
    m_source->reset();
    m_fax.reset();
    // Fax data of long runs makes its rows' bytes slowly, one at a time, and
    // most of its rows are only passed: plain one-dimensional rows of the
    // image's width are read as runs instead, the coded bytes from the start.
    auto* fax = m_source->getKind() == strCCITTFax ? static_cast<CCITTFaxStream*>(m_source) : nullptr;
    if (m_bits == 1 && fax != nullptr && fax->getEncoding() == 0 && !fax->getEndOfLine() &&
        !fax->getEncodedByteAlign() && fax->getEndOfBlock() && fax->getColumns() == m_width &&
        fax->getNextStream() != nullptr) {
        fax->getNextStream()->reset();
        m_fax = std::make_unique<FaxRuns>(fax->getNextStream(), m_width);
        m_white_is_1 = !fax->getBlackIs1();
    }
    m_pos = m_row.size();
    m_next_row = 0;
    m_source_next = 0;
    m_ended = false;
    m_base = 0;
    m_fill = 0;
}

int GridStream::getChar() {
    if (m_pos >= m_row.size() && !NextRow()) return EOF;
    return m_row[m_pos++];
}

int GridStream::lookChar() {
    if (m_pos >= m_row.size() && !NextRow()) return EOF;
    return m_row[m_pos];
}

int GridStream::getChars(int nChars, unsigned char* buffer) {
    int done = 0;
    while (done < nChars) {
        if (m_pos >= m_row.size() && !NextRow()) break;
        const size_t n = std::min(size_t(nChars - done), m_row.size() - m_pos);
        std::memcpy(buffer + done, m_row.data() + m_pos, n);
        m_pos += n;
        done += int(n);
    }
    return done;
}

void GridStream::Read(uint8_t* out, size_t n) {
    while (n > 0 && !m_ended) {
        const int want = int(std::min(n, size_t(INT_MAX)));
        const int got = std::max(m_source->doGetChars(want, out), 0);
        out += got;
        n -= size_t(got);
        if (got < want) m_ended = true;
    }
    std::memset(out, m_missing, n);
}

void GridStream::Skip(uint64_t n) {
    uint8_t scratch[4096];
    while (n > 0 && !m_ended) {
        const int want = int(std::min<uint64_t>(n, sizeof scratch));
        const int got = std::max(m_source->doGetChars(want, scratch), 0);
        n -= uint64_t(got);
        if (got < want) m_ended = true;
    }
}

const uint8_t* GridStream::MoveWindow(uint64_t first, size_t n) {
    const uint64_t end = m_base + m_fill;
    if (first + n <= end) return m_window.data() + (first - m_base);
    if (first < end) {
        std::memmove(m_window.data(), m_window.data() + (first - m_base), size_t(end - first));
        m_fill = size_t(end - first);
    } else {
        Skip(first - end);
        m_fill = 0;
    }
    m_base = first;
    const size_t want = size_t(std::min<uint64_t>(kWindow - m_fill, m_source_row - (m_base + m_fill)));
    Read(m_window.data() + m_fill, want);
    m_fill += want;
    return m_window.data();
}

void GridStream::PickColumns() {
    const size_t columns = m_columns.size();
    const uint64_t* column = m_columns.data();
    if (m_bits == 1) {
        // One bit a sample: eight picks make a byte; the bits of a last byte
        // that was not made whole stay missing samples.
        uint8_t* out = m_row.data();
        const uint8_t* window = m_window.data();
        uint64_t base = m_base, end = m_base + m_fill;
        // The stream's own state stays out of the loop: the row's bytes could alias it.
        bool ended = m_ended;
        uint8_t made = 0;
        size_t j = 0;
        for (; j < columns && !ended; ++j) {
            // A whole byte's eight picks inside the window are made apart from
            // one another, with no check each: the window holds a row of most
            // images, so nearly every byte of the grid row is made this way.
            while (j % 8 == 0 && j + 8 <= columns && column[j + 7] / 8 < end) {
                unsigned eight = 0;
                for (size_t k = 0; k < 8; ++k) {
                    const uint64_t at = column[j + k];
                    eight |= unsigned((window[at / 8 - base] >> (7 - at % 8)) & 1) << (7 - k);
                }
                out[j / 8] = uint8_t(eight);
                j += 8;
            }
            if (j >= columns) break;
            const uint64_t bit = column[j];
            const uint64_t byte = bit / 8;
            if (byte >= end) {
                MoveWindow(byte, 1);
                base = m_base;
                end = m_base + m_fill;
                ended = m_ended;
            }
            made = uint8_t(made << 1 | ((window[byte - base] >> (7 - bit % 8)) & 1));
            if (j % 8 == 7) out[j / 8] = made;
        }
        if (j % 8 != 0) {
            const auto came = uint8_t(0xFF << (8 - j % 8));
            out[j / 8] = uint8_t((out[j / 8] & ~came) | (made << (8 - j % 8)));
        }
        return;
    }
    const size_t bytes = size_t(m_bits + 7) / 8 + 1;  // a sample may straddle one more byte
    for (size_t j = 0; j < columns && !m_ended; ++j) {
        const uint64_t bit = column[j];
        const uint64_t first = bit / 8;
        const uint8_t* in = RowBytes(first, size_t(std::min<uint64_t>(bytes, m_source_row - first)));
        copy_bits(in, size_t(bit % 8), m_row.data(), j * size_t(m_bits), m_bits);
    }
}

void GridStream::PassRow() {
    if (m_fax == nullptr || !FaxRow()) Skip(m_source_row);
}

bool GridStream::FaxRow() {
    if (m_fax->NextRow(m_ends)) return true;
    // The source's decoder reads the rest as it reads any fax data, from the
    // start again up to this row.
    m_fax.reset();
    m_source->reset();
    m_ended = false;
    Skip(uint64_t(m_source_next) * m_source_row);
    return false;
}

void GridStream::RowFromRuns() {
    std::fill(m_row.begin(), m_row.end(), m_missing);
    const size_t columns = size_t(m_grid.width);
    size_t j = 0;
    bool black = false;
    for (const int end : m_ends) {
        const size_t past =
            m_grid.reduced_columns ? columns_before(m_columns, j, uint64_t(end)) : std::min(size_t(end), columns);
        set_bits(m_row.data(), j, past, black != m_white_is_1);
        j = past;
        black = !black;
    }
    // A whole row's last byte ends in black, as the fax decoder ends it.
    if (!m_grid.reduced_columns) set_bits(m_row.data(), columns, m_row.size() * 8, !m_white_is_1);
}

bool GridStream::NextRow() {
    if (m_next_row >= m_grid.height) return false;
    const int row = m_grid.reduced_rows
                        ? int(centre_index(uint64_t(m_next_row), uint64_t(m_grid.height), uint64_t(m_height)))
                        : m_next_row;
    // Rows past the end of the data are all missing: nothing to read past.
    for (; m_source_next < row && !m_ended; ++m_source_next) PassRow();
    if (m_fax != nullptr && !m_ended && FaxRow()) {
        RowFromRuns();
    } else if (!m_grid.reduced_columns) {
        Read(m_row.data(), m_row.size());
    } else {
        std::fill(m_row.begin(), m_row.end(), m_missing);
        m_base = 0;
        m_fill = 0;
        PickColumns();
        Skip(m_source_row - (m_base + m_fill));
    }
    m_source_next = row + 1;
    ++m_next_row;
    m_pos = 0;
    return true;
}

}  // namespace kitpdf
