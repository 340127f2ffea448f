#include "riplib/api/fnsub.h"

#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "riplib/api/kelv_hooks.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

const char* const kFormatNames[] = {
    "none", "tif",      "tile", "handshake", "rmx", "ig",  "ddes",    "tiffit", "pdf",    "eps",
    "jpg",  "external", "ps",   "dct",       "gif", "png", "brisque", "jp2",    "memory",
};

const char* const kKindColours[] = {
    "gray",   "rgb",   "rgb", "cmyk",  "cmyk", "cmyk", "Cyan",  "Magenta",
    "Yellow", "Black", "Red", "Green", "Blue", "cmy",  nullptr,
};

// Extensions that depend on the raster kind: combined file (199), linework (104),
// high-contrast (105), contone (100 and 103), any other kind.
struct KindExtensions {
    int format;
    const char* combined;
    const char* linework;
    const char* high_contrast;
    const char* contone;
    const char* other;
};
const KindExtensions kKindExtensions[] = {
    {3, "PG", "LW", "NLW", "CT", "handshake"}, {7, "FP", "LW", "HC", "CT", "tiffit"},
    {4, "exc", "lw", "nlw", "ct", "rmx"},      {16, "assg", "nlw", "nlw", "nct", "brisque"},
    {11, "ct", "lw", "hc", "ct", "ct"},
};

const char* extension(int format, int kind) {
    for (const auto& e : kKindExtensions) {
        if (e.format != format) continue;
        switch (kind) {
        case 199: return e.combined;
        case 104: return e.linework;
        case 105: return e.high_contrast;
        case 100:
        case 103: return e.contone;
        default: return e.other;
        }
    }
    return kFormatNames[format];
}

// The base name without its folder and without its extension.
std::string short_name(const char* base) {
    std::string name = base;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// Writes the expansion into a buffer of FNSUB_MAX_NAME characters.
class Expansion {
  public:
    explicit Expansion(char* out) : m_out(out) {}

    int left() const { return FNSUB_MAX_NAME - m_length; }
    bool full() const { return m_length >= FNSUB_MAX_NAME; }

    void put(char c) {
        if (!full()) m_out[m_length++] = c;
    }

    void text(const char* value, int width, int max, bool upper) {
        // -1 means the text's length; the space left bounds both.
        int bounded_max = max < 0 ? left() : std::min(max, left());
        int bounded_width = width < 0 ? -1 : std::min(width, left());
        m_length += fnsub_pad_field(bounded_width, value, m_out + m_length, upper, bounded_max);
    }

    template <typename... A>
    void number(const char* format, A... args) {
        // snprintf writes at most the space left; the cut keeps the first characters.
        int written = std::snprintf(m_out + m_length, size_t(left()) + 1, format, args...);
        if (written > 0) m_length += std::min(written, left());
        m_out[m_length] = '\0';
    }

  private:
    char* m_out;
    int m_length = 0;
};

}  // namespace

int fnsub_pad_field(int min_width, const char* text, char* destination, int upper, int max_length) {
    if (text == nullptr) return 0;
    const int length = int(std::strlen(text));
    if (max_length < 0) max_length = length;
    if (min_width < 0) min_width = length;
    int written = 0;
    for (; written < max_length && text[written] != '\0'; ++written) {
        char c = text[written];
        destination[written] = upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    for (; written < min_width; ++written) destination[written] = ' ';
    return written;
}

namespace {

// Bit-reversed bytes, built once at compile time.
struct ReversedBytes {
    uint8_t value[256];
    constexpr ReversedBytes() : value() {
        for (int b = 0; b < 256; ++b) {
            int r = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (b & (1 << bit)) r |= 0x80 >> bit;
            value[b] = uint8_t(r);
        }
    }
};
constexpr ReversedBytes kReversed;

// Reverses the bits within each of the eight bytes of a word at once.
uint64_t reverse_bits_in_bytes(uint64_t w) {
    w = (w & 0xF0F0F0F0F0F0F0F0u) >> 4 | (w & 0x0F0F0F0F0F0F0F0Fu) << 4;
    w = (w & 0xCCCCCCCCCCCCCCCCu) >> 2 | (w & 0x3333333333333333u) << 2;
    w = (w & 0xAAAAAAAAAAAAAAAAu) >> 1 | (w & 0x5555555555555555u) << 1;
    return w;
}

#if defined(__x86_64__)
// Each half byte reversed, for both halves of a block.
alignas(32) const uint8_t kHalvesReversed[32] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5,
                                                 0xD, 0x3, 0xB, 0x7, 0xF, 0x0, 0x8, 0x4, 0xC, 0x2, 0xA,
                                                 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};

// 32 bytes at a time where the processor has AVX2: each byte's two halves are
// looked up reversed in the table and swapped. Returns the bytes done, a
// multiple of 32; all-zero blocks are only read.
__attribute__((target("avx2"))) size_t reverse_bits_in_blocks(uint8_t* bytes, size_t count) {
    const __m256i halves = _mm256_set1_epi8(0x0F);
    // A half reversed, as the low half of the result and as the high one.
    const __m256i to_low = _mm256_load_si256(reinterpret_cast<const __m256i*>(kHalvesReversed));
    const __m256i to_high = _mm256_slli_epi16(to_low, 4);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i v = _mm256_loadu_si256(at);
        if (_mm256_testz_si256(v, v)) continue;
        const __m256i low = _mm256_and_si256(v, halves);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), halves);
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_shuffle_epi8(to_high, low), _mm256_shuffle_epi8(to_low, high)));
    }
    return i;
}

// Asked while the library's objects are made, perhaps before the processor's
// features are read for the library: they are read here first.
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
const bool kHasAvx2 = has_avx2();
#endif

}  // namespace

void fnsub_reverse_bits(uint8_t* bytes, size_t count) {
    size_t i = 0;
#if defined(__x86_64__)
    // The 1-bit band writers reverse every plate on the host's thread, in the
    // band loop's path: the blocks are several times faster than words.
    if (kHasAvx2) i = reverse_bits_in_blocks(bytes, count);
#endif
    // Most of a plate is empty and a zero byte reverses to itself, so runs of
    // zero words are only read.
    for (; i + 8 <= count; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        if (w == 0) continue;
        w = reverse_bits_in_bytes(w);
        std::memcpy(bytes + i, &w, 8);
    }
    for (; i < count; ++i) bytes[i] = kReversed.value[bytes[i]];
}

char* fnsub_make_filename(const char* name_template, int bits, int kind, int copy, int format, const char* job,
                          int page, const char* base, const char* colour, int width, int height, float resolution) {
    if (name_template == nullptr || format < 0 || format > 18) return nullptr;
    const char* ext = extension(format, kind);
    if (kind == 199) kind = 103;
    if (kind < 100 || kind > 114) return nullptr;
    if (base == nullptr) base = kelv_default_output_name();
    if (colour == nullptr) colour = kKindColours[kind - 100];
    if (job == nullptr) job = "job";
    const std::string name = short_name(base);

    auto* out = static_cast<char*>(kit_zalloc(FNSUB_BUFFER));
    if (out == nullptr) return nullptr;
    Expansion e(out);
    const char* p = name_template;
    if (std::strncmp(p, "%os%", 4) == 0) {
        for (int i = 0; i < 4; ++i) e.put(p[i]);
        p += 4;
    }
    for (; *p != '\0' && !e.full(); ++p) {
        if (*p != '%') {
            e.put(*p);
            continue;
        }
        ++p;
        int field_width = -1;
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            field_width = 0;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                field_width = std::min(field_width * 10 + (*p++ - '0'), 100000);
        }
        int field_max = field_width;
        if (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1]))) {
            ++p;
            field_max = 0;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                field_max = std::min(field_max * 10 + (*p++ - '0'), 100000);
        }
        field_width = std::min(field_width, e.left());
        field_max = std::min(field_max, e.left());
        const bool upper = std::isupper(static_cast<unsigned char>(*p)) != 0;
        switch (*p) {
        case 'b': e.number("%0*d", field_width, bits); break;
        case 'p': e.number("%0*d", field_width, page); break;
        case 'x': e.number("%0*d", field_width, copy); break;
        case 's':
        case 'S': e.text(name.c_str(), field_width, field_max, upper); break;
        case 'c':
        case 'C':
            e.text(field_max == 1 && std::strcmp(colour, "Black") == 0 ? "k" : colour, field_width, field_max, upper);
            break;
        case 'f':
        case 'F': e.text(ext, field_width, field_max, upper); break;
        case 'n':
        case 'N':
            if (std::strcmp(ext, "ct") == 0) e.text("_I.ct", field_width, field_max, upper);
            else if (std::strcmp(ext, "lw") == 0) e.text(".lw", field_width, field_max, upper);
            else {
                e.put('.');
                e.text(ext, field_width > 0 ? field_width - 1 : field_width, field_max > 0 ? field_max - 1 : field_max,
                       upper);
            }
            break;
        case 'j':
        case 'J': e.text(job, field_width, field_max, upper); break;
        case 'd':
        case 'D': {
            char cwd[257] = "";
            if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
            e.text(cwd, field_width, field_max, upper);
            break;
        }
        case 'w': e.number("%d", width); break;
        case 'h': e.number("%d", height); break;
        case 'W': e.number("%f", resolution != 0.0f ? double(width) / double(resolution) : 0.0); break;
        case 'H': e.number("%f", resolution != 0.0f ? double(height) / double(resolution) : 0.0); break;
        case 'r': e.number("%f", double(resolution)); break;
        case 'i':
        case 'I': e.text("dpi", field_width, field_max, upper); break;
        case 'u':
        case 'U': e.text("inches", field_width, field_max, upper); break;
        case '%': e.put('%'); break;
        default: kit_free(out); return nullptr;
        }
    }
    return out;
}
