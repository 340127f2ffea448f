#include "riplib/kit/pdffront/KitInflateStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <poppler/Dict.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kitpdf {

namespace {

constexpr size_t kInput = 64 * 1024;

// Whether a stream's data lies inside another stream (an inline image in
// its content stream), which goes on being read after it.
bool embedded(Stream* str) { return dynamic_cast<EmbedStream*>(str->getBaseStream()) != nullptr; }

bool is_flate_name(const Object& name) { return name.isName("FlateDecode") || name.isName("Fl"); }

// The entries of `dict` under `keys`, as Dict::lookup gives them (the last
// entry of a key; null where there is none). A small dictionary, such as an
// inline image's, is read in one pass rather than searched (and locked) once a
// key; a large one, which Poppler sorts, is searched.
template <size_t N>
void entries(Dict* dict, const char* const (&keys)[N], Object (&values)[N]) {
    constexpr int kSearched = 32;  // entries from which Poppler keeps a dictionary sorted
    if (dict->getLength() >= kSearched) {
        for (size_t k = 0; k < N; ++k) values[k] = dict->lookup(keys[k]);
        return;
    }
    bool found[N] = {};
    for (Object& value : values) value = Object(objNull);
    for (int i = dict->getLength() - 1; i >= 0; --i) {
        const char* key = dict->getKey(i);
        for (size_t k = 0; k < N; ++k) {
            if (!found[k] && std::strcmp(key, keys[k]) == 0) {
                values[k] = dict->getVal(i);
                found[k] = true;
                break;
            }
        }
    }
}

// The decode parameters of a stream's outermost filter (the last one named),
// when that filter is Flate.
bool flate_parameters(Stream* str, Object* parameters) {
    if (str == nullptr || str->getKind() != strFlate || str->getNextStream() == nullptr) return false;
    Dict* dict = str->getDict();
    if (dict == nullptr) return false;
    static const char* const kKeys[] = {"Filter", "F", "DecodeParms", "DP"};
    Object found[4];
    entries(dict, kKeys, found);
    // The full name stands where it has a value, else the abbreviation.
    const Object& filter = found[0].isNull() ? found[1] : found[0];
    Object all = std::move(found[2].isNull() ? found[3] : found[2]);
    if (filter.isName()) {
        if (!is_flate_name(filter)) return false;
        *parameters = std::move(all);
        return true;
    }
    if (!filter.isArray() || filter.arrayGetLength() < 1) return false;
    const int last = filter.arrayGetLength() - 1;
    if (!is_flate_name(filter.arrayGet(last))) return false;
    if (all.isNull()) {
        *parameters = Object(objNull);
        return true;
    }
    if (!all.isArray() || all.arrayGetLength() <= last) return false;
    *parameters = all.arrayGet(last);
    return true;
}

// An integer entry of decode parameters, `absent` where there is none; false
// for an entry of another type.
bool int_entry(const Object& entry, int absent, int* value) {
    *value = entry.isInt() ? entry.getInt() : absent;
    return entry.isNull() || entry.isInt();
}

// The layout of decode parameters: none (no predictor), or a PNG predictor's
// (10 to 15: each row names its own filter) that Poppler's reader accepts,
// the bytes of a pixel and of a row. False for any other.
bool layout(const Object& parameters, size_t* pixel, size_t* row) {
    *pixel = *row = 0;
    if (parameters.isNull()) return true;
    if (!parameters.isDict()) return false;
    static const char* const kKeys[] = {"Predictor", "Columns", "Colors", "BitsPerComponent"};
    Object found[4];
    entries(parameters.getDict(), kKeys, found);
    if (found[0].isNull() || (found[0].isInt() && found[0].getInt() <= 1)) return true;
    int predictor, columns, colors, bits;
    if (!int_entry(found[0], 1, &predictor) || !int_entry(found[1], 1, &columns) || !int_entry(found[2], 1, &colors) ||
        !int_entry(found[3], 8, &bits))
        return false;
    if (predictor < 10 || predictor > 15 || columns <= 0 || colors <= 0 || colors > 32 || bits <= 0 || bits > 16 ||
        columns >= INT_MAX / colors || columns * colors >= (INT_MAX - 7) / bits)
        return false;
    *pixel = size_t(colors * bits + 7) / 8;
    *row = (size_t(columns) * size_t(colors) * size_t(bits) + 7) / 8;
    return true;
}

// The Sub filter undone: each byte adds the one a pixel to its left. Pixels
// of 1, 2, 4 or 8 bytes take 16 bytes at a time, each a running sum over the
// bytes a pixel apart, from the last pixel of the 16 before.
void unfilter_sub(const unsigned char* in, unsigned char* row, size_t n, size_t pixel) {
    const unsigned char* left = row - pixel;
    size_t i = 0;
#if defined(__SSE2__)
    if (pixel == 1 || pixel == 2 || pixel == 4 || pixel == 8) {
        // The pixel left of the first, in every pixel's place of the 16 bytes.
        unsigned char before[16];
        for (size_t k = 0; k < 16; ++k) before[k] = left[k % pixel];
        __m128i carry = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before));
        for (; i + 16 <= n; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (pixel <= 1) x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
            if (pixel <= 2) x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
            if (pixel <= 4) x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(_mm_add_epi8(x, _mm_slli_si128(x, 8)), carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
            // The last pixel of these 16 bytes, in every pixel's place.
            if (pixel == 1) {
                x = _mm_unpackhi_epi8(x, x);
                x = _mm_unpackhi_epi16(x, x);
            } else if (pixel == 2) {
                x = _mm_unpackhi_epi16(x, x);
            }
            carry = pixel == 8 ? _mm_unpackhi_epi64(x, x) : _mm_shuffle_epi32(x, 0xFF);
        }
    }
#endif
    for (; i < n; ++i) row[i] = uint8_t(in[i] + left[i]);
}

// The PNG filters a row of `n` bytes may have been through, undone into
// `row` from its filtered bytes `in` and the row before, `prior`; each
// reads the bytes a pixel to the left (zeros left of the first).
void unfilter(int tag, const unsigned char* in, const unsigned char* prior, unsigned char* row, size_t n,
              size_t pixel) {
    const unsigned char* left = row - pixel;
    const unsigned char* corner = prior - pixel;
    switch (tag) {
    case 1:  // Sub
        unfilter_sub(in, row, n, pixel);
        break;
    case 2:  // Up
        for (size_t i = 0; i < n; ++i) row[i] = uint8_t(in[i] + prior[i]);
        break;
    case 3:  // Average
        for (size_t i = 0; i < n; ++i) row[i] = uint8_t(in[i] + ((left[i] + prior[i]) >> 1));
        break;
    case 4:  // Paeth
        for (size_t i = 0; i < n; ++i) {
            const int a = left[i], b = prior[i], c = corner[i];
            const int to_a = std::abs(b - c), to_b = std::abs(a - c), to_c = std::abs(a + b - 2 * c);
            row[i] = uint8_t(in[i] + (to_a <= to_b && to_a <= to_c ? a : to_b <= to_c ? b : c));
        }
        break;
    default:  // None, and the tags no filter has, as Poppler reads them
        std::memcpy(row, in, n);
        break;
    }
}

// Whether `str` is a stream an InflateStream can stand for, and the layout
// of its PNG predictor (0 bytes a row: none).
bool takes(Stream* str, size_t* pixel, size_t* row) {
    Object parameters;
    *pixel = *row = 0;
    return flate_parameters(str, &parameters) && layout(parameters, pixel, row);
}

void end_inflate(z_stream* z) {
    inflateEnd(z);
    delete z;
}

// The innermost InflaterKeep of the thread, or null.
thread_local InflaterKeep* t_keep = nullptr;

}  // namespace

InflaterKeep::InflaterKeep() : m_outer(t_keep) { t_keep = this; }

InflaterKeep::~InflaterKeep() {
    t_keep = m_outer;
    if (m_spare != nullptr) end_inflate(m_spare);
}

bool InflateStream::Takes(Stream* str) {
    size_t pixel, row;
    return takes(str, &pixel, &row);
}

InflateStream::InflateStream(Stream* flate, size_t pixel, size_t row_bytes)
    : m_flate(flate), m_source(flate->getNextStream()), m_in(embedded(flate) ? 1 : kInput) {
    if (row_bytes > 0) {
        m_pixel = pixel;
        m_row_bytes = row_bytes;
        m_prior.resize(m_pixel + m_row_bytes);
        m_row.resize(m_pixel + m_row_bytes);
        m_filtered.resize(1 + m_row_bytes);
    }
}

InflateStream::~InflateStream() {
    if (m_z == nullptr) return;
    if (t_keep != nullptr && t_keep->m_spare == nullptr) {
        t_keep->m_spare = m_z;
    } else {
        end_inflate(m_z);
    }
}

bool InflateStream::Ready() {
    if (m_z == nullptr && t_keep != nullptr) std::swap(m_z, t_keep->m_spare);
    if (m_z != nullptr) {
        // Nothing of the input a stream read before is left to inflate.
        m_z->next_in = nullptr;
        m_z->avail_in = 0;
        return inflateReset2(m_z, -MAX_WBITS) == Z_OK;
    }
    m_z = new z_stream{};
    if (inflateInit2(m_z, -MAX_WBITS) == Z_OK) return true;
    delete m_z;
    m_z = nullptr;
    return false;
}

void InflateStream::reset() {
    m_source->reset();
    // The zlib header is read here and the deflate data inflated raw: zlib's
    // checksum of what comes out would be half the time of an image that
    // inflates fast, and Poppler's reader never checks it either. A header it
    // refuses (not deflate, a bad check, a preset dictionary) gives no samples,
    // as it gives none.
    const int method = m_source->getChar(), flags = m_source->getChar();
    const bool header = method != EOF && flags != EOF && (method & 0x0F) == 8 && ((method << 8) + flags) % 31 == 0 &&
                        (flags & 0x20) == 0;
    m_ended = !Ready() || !header;
    m_look = -1;
    // The row above the first is all zeros.
    std::fill(m_prior.begin(), m_prior.end(), 0);
    std::fill(m_row.begin(), m_row.end(), 0);
    m_pos = m_row.size();
}

size_t InflateStream::Inflate(unsigned char* out, size_t n) {
    if (m_z == nullptr) return 0;
    m_z->next_out = out;
    m_z->avail_out = unsigned(n);
    while (m_z->avail_out > 0 && !m_ended) {
        if (m_z->avail_in == 0) {
            const int got = m_source->doGetChars(int(m_in.size()), m_in.data());
            if (got <= 0) break;  // the data ends before the stream does: what came stands
            m_z->next_in = m_in.data();
            m_z->avail_in = unsigned(got);
        }
        const int rc = inflate(m_z, Z_NO_FLUSH);
        // Broken data ends the samples where it breaks, as Poppler's reader does.
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) m_ended = true;
    }
    return n - m_z->avail_out;
}

bool InflateStream::NextRow() {
    // The row's filter tag and its bytes come in one go.
    const size_t came = Inflate(m_filtered.data(), m_filtered.size());
    if (came < 2) return false;
    const size_t got = came - 1;
    std::swap(m_prior, m_row);
    unsigned char* row = m_row.data() + m_pixel;
    const unsigned char* prior = m_prior.data() + m_pixel;
    unfilter(m_filtered[0], m_filtered.data() + 1, prior, row, got, m_pixel);
    // A row cut short keeps the rest of the row before, as Poppler's reader gives it.
    std::memcpy(row + got, prior + got, m_row_bytes - got);
    m_pos = m_pixel;
    return true;
}

int InflateStream::getChars(int nChars, unsigned char* buffer) {
    if (nChars <= 0) return 0;
    size_t done = 0;
    if (m_look >= 0) {
        buffer[done++] = static_cast<unsigned char>(m_look);
        m_look = -1;
    }
    if (m_row_bytes == 0) return int(done + Inflate(buffer + done, size_t(nChars) - done));
    while (done < size_t(nChars)) {
        if (m_pos >= m_row.size() && !NextRow()) break;
        const size_t n = std::min(size_t(nChars) - done, m_row.size() - m_pos);
        std::memcpy(buffer + done, m_row.data() + m_pos, n);
        m_pos += n;
        done += n;
    }
    return int(done);
}

int InflateStream::getChar() {
    unsigned char c;
    return getChars(1, &c) == 1 ? c : EOF;
}

int InflateStream::lookChar() {
    if (m_look < 0) {
        unsigned char c;
        if (getChars(1, &c) == 1) m_look = c;
    }
    return m_look < 0 ? EOF : m_look;
}

Stream* inflated(Stream* str, std::unique_ptr<InflateStream>& holder) {
    size_t pixel, row;
    if (!takes(str, &pixel, &row)) return str;
    holder = std::make_unique<InflateStream>(str, pixel, row);
    return holder.get();
}

}  // namespace kitpdf
