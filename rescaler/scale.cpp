// The scaler: geometry at creation, then the streaming vertical pass over the
// horizontally filtered rows.
#include "rescaler/scale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "rescaler/scale_contributors.h"
#include "rescaler/scale_horizontal.h"
#include "rescaler/scale_output.h"

using scale_detail::Axis;
using scale_detail::Contributor;
using scale_detail::HorizontalPass;
using scale_detail::WeightPool;

namespace {

constexpr int kMaxSampleBits = 16;
// Above this scale "ptbox" gives way to the plain box.
constexpr double kPtboxLimit = 0.2;

struct FilterDeleter {
    void operator()(scale_filter* f) const { scale_filter_free(f); }
};

}  // namespace

// CreateScaler fixes the geometry, the filter windows and the row plan. The ring, accumulators,
// current, received and ended change while rows stream through, and Restart resets them, so one
// scaler can serve several images of the same geometry.
struct scaler {
    // Input.
    int sampleBits = 0;  // per plane
    // In bits. For run-length input this is the size of a run's value, which must be whole bytes
    // with at least one byte per plane.
    int sampleStep = 0;
    int64_t rowBits = 0;
    int runCountBits = 0;
    int inputMode = SCALE_INPUT_PACKED;
    int inputWidth = 0;
    int inputHeight = 0;
    // Output.
    int outputWidth = 0;
    int outputHeight = 0;
    float xScale = 0;
    float yScale = 0;
    int outputBits = 0;
    int outputStep = 0;
    int64_t outputRowBits = 0;
    int planes = 1;
    int firstOutputRow = 0;

    std::unique_ptr<scale_filter, FilterDeleter> filter;
    bool isBox = false;

    WeightPool pool;
    HorizontalPass horizontal;
    // One window per output row: the input rows from first up to but not including end, with their
    // weights in the pool.
    std::vector<Contributor> rows;
    // The input row count at which each output row is complete (never falls).
    std::vector<int> rowCompleteAt;
    // Zero for an input row that lies in no output row's window; scale_rows does not filter such
    // rows.
    std::vector<uint8_t> rowNeeded;
    // The largest number of output rows that complete at the same input row, not an average.
    float rowsPerInputRow = 1;

    // Per plane: the accumulator of the current output row and a ring of the
    // latest filtered input rows, ringRows deep, shared row numbers. A window's
    // positive weights stay below two units and its negative ones below one, so
    // filtered rows of samples up to 16 bits fit 32 bits; the vertical sums of
    // such rows need 64.
    int ringRows = 1;
    std::vector<int32_t> ring;
    // The input row each ring slot holds, or -1 for none. One entry serves that slot in all
    // planes.
    std::vector<int> ringRow;
    std::vector<int64_t> accumulators;
    std::vector<scale_detail::Run> runs;

    int current = 0;   // the output row being accumulated
    int received = 0;  // input rows handed in so far
    bool ended = false;

    std::vector<uint8_t> ownOutput;

    // The ring is stored plane after plane. With ringRows 4, slot 2 of plane 1 begins after 1 * 4
    // + 2 = 6 rows of outputWidth values.
    int32_t* RingRow(int plane, int slot) {
        return ring.data() + (static_cast<size_t>(plane) * ringRows + slot) * outputWidth;
    }
    int64_t* Accumulator(int plane) { return accumulators.data() + static_cast<size_t>(plane) * outputWidth; }
};

namespace {

// Returns false so that a check can report and leave in one statement; in the functions that
// return int this becomes 0, their failure result.
bool Refuse(const char* text) {
    std::fputs(text, stderr);
    return false;
}

std::nullptr_t NoScaler(const char* text) {
    std::fputs(text, stderr);
    return nullptr;
}

// Sizes and scales from what the caller gave: a missing scale follows from the
// sizes (or else from the other axis), a given scale decides the size.
bool DeriveGeometry(int& inH, int& outH, float& ys, int& inW, int& outW, float& xs) {
    // Noted before anything is filled in, because the scales change below. With heights 100 and
    // 50, width 200 and no scales, ys becomes 0.5, xs copies it, and the output width becomes
    // trunc(0.5 * 200 + 0.5) = 100.
    const bool yGiven = ys != 0;
    const bool xGiven = xs != 0;
    if (!yGiven && inH > 0 && outH > 0) ys = static_cast<float>(outH) / static_cast<float>(inH);
    if (!xGiven && inW > 0 && outW > 0) xs = static_cast<float>(outW) / static_cast<float>(inW);
    // A scale computed from its own axis's two sizes must leave those sizes alone, as computing
    // them again could round one differently. A scale copied from the other axis does not count as
    // derived, so it still supplies the missing size.
    const bool yDerived = !yGiven && ys != 0;
    const bool xDerived = !xGiven && xs != 0;
    if (xs == 0) xs = ys;
    if (ys == 0) ys = xs;
    if (xs == 0) return Refuse("scale_create: no scale follows from the sizes and scales given\n");
    const auto sizeFromScale = [](int& in, int& out, float scale) {
        if (in > 0) {
            // Rounds half up: scale 0.5 on 5 rows gives trunc(3.0) = 3. A size too large for int
            // becomes 0, which the final size check refuses.
            const double size = std::trunc(static_cast<double>(scale) * in + 0.5);
            out = size < INT_MAX ? static_cast<int>(size) : 0;
        } else if (out > 0) {
            // The input size is rounded down instead: 10 output rows at scale 0.3 give 33 input
            // rows.
            const double size = std::trunc(out / static_cast<double>(scale));
            in = size < INT_MAX ? static_cast<int>(size) : 0;
        }
    };
    if (!yDerived) sizeFromScale(inH, outH, ys);
    if (!xDerived) sizeFromScale(inW, outW, xs);
    // Also catches a scale so small that the output size rounds to 0, and an axis for which
    // neither size was given.
    if (inH <= 0 || outH <= 0 || inW <= 0 || outW <= 0) {
        return Refuse("scale_create: the image sizes leave nothing to scale\n");
    }
    return true;
}

// The element count of a work buffer; a count that cannot be held is a
// failure to allocate, not a short buffer.
size_t Elements(size_t a, size_t b, size_t c = 1) {
    size_t ab = 0;
    size_t abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) throw std::bad_alloc();
    return abc;
}

// Weights are compared by their place in the pool, not value by value. Equal windows with separate
// weights count as different, which costs a rebuild but does not change the result.
bool SameContributor(const Contributor& a, const Contributor& b) {
    return a.first == b.first && a.end == b.end && a.weights == b.weights;
}

// When each output row completes, which input rows any of them needs, and how
// deep the ring must be to rebuild the next row from rows already received.
void PlanRows(scaler& s) {
    const int outH = s.outputHeight;
    s.rowCompleteAt.resize(outH);
    s.rowNeeded.assign(s.inputHeight, 0);
    std::vector<int> starts(s.inputHeight + 1, 0);
    int complete = 0;
    int ring = 1;
    for (int r = 0; r < outH; ++r) {
        const Contributor& c = s.rows[r];
        // When row r becomes current, the input rows below complete have already arrived, so its
        // window may reach back complete - first rows. Windows [0,4) and [2,6) give 4 - 2 = 2:
        // rows 2 and 3 must still be in the ring.
        ring = std::max(ring, complete - c.first);
        // The running maximum keeps completion from falling even if a later window ends earlier.
        // Output rows leave in order, and the binary search in scale_rows needs sorted values.
        complete = std::max(complete, c.end);
        s.rowCompleteAt[r] = complete;
        // Marks where windows open and close; the running sum below then counts the windows over
        // each input row. Windows [0,2) and [3,5) over six rows sum to 1, 1, 0, 1, 1, 0, so rows 2
        // and 5 are not needed. The extra element takes an end equal to inputHeight.
        ++starts[c.first];
        --starts[c.end];
    }
    int covering = 0;
    for (int j = 0; j < s.inputHeight; ++j) s.rowNeeded[j] = (covering += starts[j]) > 0;
    int most = 1;
    for (int r = 0, run = 0; r < outH; ++r) {
        // Counts neighbouring output rows that complete together. Completion points 1, 1, 1, 2, 2,
        // 2 give 3.
        run = (r > 0 && s.rowCompleteAt[r] == s.rowCompleteAt[r - 1]) ? run + 1 : 1;
        most = std::max(most, run);
    }
    s.rowsPerInputRow = static_cast<float>(most);
    s.ringRows = ring;
}

// The box shortcut for runs needs the plain box filter, a horizontal scale of at most one half,
// and column windows that do not overlap. Windows that only touch, such as [0,4) and [4,8), pass.
bool BoxRunsApply(const scaler& s, const std::vector<Contributor>& columns) {
    if (!s.isBox || s.xScale > 0.5f) return false;
    for (size_t c = 1; c < columns.size(); ++c) {
        if (columns[c - 1].end > columns[c].first) return false;
    }
    return true;
}

// Marking the slots as empty is enough to retire the old rows, so the ring's samples need no
// clearing. The accumulators do, because new rows are added onto them.
void Restart(scaler& s) {
    s.current = 0;
    s.received = 0;
    s.ended = false;
    std::fill(s.ringRow.begin(), s.ringRow.end(), -1);
    std::fill(s.accumulators.begin(), s.accumulators.end(), 0);
}

// The weight is widened before multiplying; a 32-bit product of a weight and a filtered sample
// could overflow.
void AddRow(int64_t* accumulator, const int32_t* filtered, int32_t weight, int width) {
    for (int c = 0; c < width; ++c) accumulator[c] += static_cast<int64_t>(weight) * filtered[c];
}

// Starts the new current row from input rows that came in while an earlier output row was current,
// this time with the new row's own weights. Window rows not yet received are left to scale_rows,
// which adds them as they arrive.
void RebuildAccumulators(scaler& s) {
    std::fill(s.accumulators.begin(), s.accumulators.end(), 0);
    const Contributor& c = s.rows[s.current];
    const int32_t* w = s.pool.At(c.weights);
    for (int j = c.first; j < std::min(c.end, s.received); ++j) {
        const int slot = j % s.ringRows;
        // Slots are reused every ringRows rows, so the number stored with the slot decides whether
        // it really holds row j.
        if (s.ringRow[slot] != j) continue;
        for (int p = 0; p < s.planes; ++p) AddRow(s.Accumulator(p), s.RingRow(p, slot), w[j - c.first], s.outputWidth);
    }
}

void NextOutputRow(scaler& s) {
    ++s.current;
    // After the last row, current equals outputHeight. This marks the image as finished, and rows
    // must not be indexed with it.
    if (s.current >= s.outputHeight) return;
    // A row with the same window as the one before comes out the same.
    if (!SameContributor(s.rows[s.current - 1], s.rows[s.current])) RebuildAccumulators(s);
}

// With one plane the offset is where its samples start; with several it is the distance between
// planes. An offset of 8 puts a single plane at bit 8, but three planes at bits 0, 8 and 16.
int64_t PlaneBit(const scaler& s, int offset, int plane) {
    return s.planes == 1 ? offset : static_cast<int64_t>(plane) * offset;
}

// The index counts rows within this call's output buffer, not within the image. The accumulators
// must come through unchanged, because NextOutputRow keeps them for a following row with the same
// window.
void EmitRow(scaler& s, uint8_t* out, int index, int outputBits) {
    for (int p = 0; p < s.planes; ++p) {
        const int64_t bit = index * s.outputRowBits + PlaneBit(s, outputBits, p);
        scale_detail::PackSamples(s.Accumulator(p), s.outputWidth, s.sampleBits, s.outputBits, out, bit, s.outputStep);
    }
}

// The caller's rows, or the scaler's own buffer when the caller gave none (or
// handed back a pointer into it), large enough for count rows.
uint8_t* OutputTarget(scaler& s, unsigned char** output, int count, int outputBits) {
    const auto own = reinterpret_cast<uintptr_t>(s.ownOutput.data());
    const auto given = reinterpret_cast<uintptr_t>(*output);
    // The addresses are compared as integers because ordering pointers into unrelated buffers has
    // no dependable result. A pointer into the own buffer must not be written through, since the
    // assign below may move that buffer.
    const bool intoOwn = own != 0 && given >= own && given <= own + s.ownOutput.size();
    if (given != 0 && !intoOwn) return *output;
    // Counts bits up to the end of the last sample of the last plane in the last row. Two rows of
    // ten 8-bit samples, step 8, row length 80 and one plane need 80 + 0 + 72 + 8 = 160 bits, or
    // 20 bytes. A count of 0 still gets room for one row.
    const int64_t lastBit = static_cast<int64_t>(std::max(count, 1) - 1) * s.outputRowBits +
                            PlaneBit(s, outputBits, s.planes - 1) +
                            static_cast<int64_t>(s.outputWidth - 1) * s.outputStep + s.outputBits;
    s.ownOutput.assign(static_cast<size_t>((lastBit + 7) / 8), 0);
    *output = s.ownOutput.data();
    return s.ownOutput.data();
}

// True means refused, hence the negated Refuse. The check runs in scale_rows, so a scaler with
// such a format can be created but accepts no rows.
bool RunFormatRefused(const scaler& s) {
    if (s.runCountBits % 8 != 0 || s.sampleStep % 8 != 0) {
        return !Refuse(
            "RLE format where the size of the run and value is not a multiple of 8 bits\n"
            "is not yet supported.\n");
    }
    if (s.sampleBits > 8)
        return !Refuse("RLE format where the size of the value is not 8 bits is not yet supported.\n");
    if (s.runCountBits > 32) return !Refuse("RLE format with run counts wider than 32 bits is not supported.\n");
    // Each plane needs a value byte of its own: a 24-bit step serves three planes but not four.
    if (s.sampleStep / 8 < s.planes)
        return !Refuse("RLE format with fewer value bytes than planes is not supported.\n");
    return false;
}

// Rows are numbered from 0 inside the scaler; the caller's firstOutputRow is added only here.
// Either pointer may be null.
void Report(const scaler& s, int first, int count, int* first_output, int* output_count) {
    if (first_output != nullptr) *first_output = s.firstOutputRow + first;
    if (output_count != nullptr) *output_count = count;
}

// Checks the arguments, settles the geometry, builds the windows of both axes and then allocates
// the work buffers. A refusal at any point returns null, and the unique_ptr frees what was built
// so far.
scaler* CreateScaler(int x_origin, int y_origin, int bits_per_sample, int sample_step_bits, int input_row_bits,
                     int run_count_bits, int input_mode, int input_height, int input_width, int output_height,
                     int output_width, float x_scale, float y_scale, const char* filter_name, int first_output_row,
                     int output_bits_per_sample, int output_step_bits, int output_row_bits, int planes) {
    auto s = std::make_unique<scaler>();
    if (planes < 1) return NoScaler("scale_create: at least one plane is needed\n");
    if (input_mode != SCALE_INPUT_PACKED && input_mode != SCALE_INPUT_RUNLENGTH) {
        return NoScaler("scale_create: unknown input mode\n");
    }
    s->planes = planes;
    s->inputMode = input_mode;
    // Run-length input states the bits of all planes together, packed input those of one plane: 24
    // bits over 3 planes become 8.
    s->sampleBits = input_mode == SCALE_INPUT_RUNLENGTH ? bits_per_sample / planes : bits_per_sample;
    s->sampleStep = sample_step_bits;
    s->rowBits = input_row_bits;
    s->runCountBits = run_count_bits;
    s->outputBits = output_bits_per_sample;
    s->outputStep = output_step_bits;
    s->outputRowBits = output_row_bits;
    s->firstOutputRow = first_output_row;
    if (s->sampleBits < 1 || s->sampleBits > kMaxSampleBits || s->outputBits < 1 || s->outputBits > kMaxSampleBits) {
        return NoScaler("scale_create: samples of 1 to 16 bits are supported\n");
    }
    if (s->sampleStep < 1 || s->rowBits < 0 || s->runCountBits < 0 || s->outputStep < 1 || s->outputRowBits < 0) {
        return NoScaler("scale_create: sample steps must be positive and row lengths not negative\n");
    }
    // Zero passes, as it means "not given" to DeriveGeometry. NaN needs the isfinite test because
    // it would pass every comparison with 0.
    if (!std::isfinite(x_scale) || !std::isfinite(y_scale) || x_scale < 0 || y_scale < 0 || input_height < 0 ||
        input_width < 0 || output_height < 0 || output_width < 0) {
        return NoScaler("scale_create: sizes and scales must not be negative\n");
    }
    s->filter.reset(scale_get_filter(filter_name));
    if (!s->filter) {
        std::fprintf(stderr, "scale_create: unknown filter \"%s\"\n", filter_name ? filter_name : "");
        return nullptr;
    }
    if (!DeriveGeometry(input_height, output_height, y_scale, input_width, output_width, x_scale)) return nullptr;
    s->inputHeight = input_height;
    s->inputWidth = input_width;
    s->outputHeight = output_height;
    s->outputWidth = output_width;
    s->xScale = x_scale;
    s->yScale = y_scale;

    const std::string_view name = s->filter->name;
    bool ptbox = name == "ptbox";
    // One axis over the limit is enough to switch both: scales 0.1 and 0.5 use the plain box
    // throughout.
    if (ptbox && (x_scale > kPtboxLimit || y_scale > kPtboxLimit)) {
        s->filter.reset(scale_get_filter("box"));
        if (!s->filter) throw std::bad_alloc();
        ptbox = false;
    }
    // Read again from the filter now in place, because the swap above may have released the one
    // that name was taken from.
    s->isBox = std::string_view(s->filter->name) == "box";

    std::vector<Contributor> columns;
    const Axis across{x_scale, input_width, output_width, static_cast<double>(x_origin)};
    const Axis down{y_scale, input_height, output_height, static_cast<double>(y_origin)};
    if (!scale_detail::BuildContributors(*s->filter, ptbox, across, s->pool, columns) ||
        !scale_detail::BuildContributors(*s->filter, ptbox, down, s->pool, s->rows)) {
        return NoScaler("scale_create: an output sample's centre lies outside the input\n");
    }
    s->pool.DropIndex();
    // Needs the finished row windows, and must come before the ring is allocated because it sets
    // ringRows.
    PlanRows(*s);
    const bool boxRuns = input_mode == SCALE_INPUT_RUNLENGTH && BoxRunsApply(*s, columns);
    // The pass keeps working with the scaler's own pool, so the scaler must stay at this address.
    // The columns are moved away here, which is why BoxRunsApply looks at them first.
    s->horizontal.Init(std::move(columns), &s->pool, input_width, s->sampleBits, s->sampleStep, s->outputBits, boxRuns);
    const auto width = static_cast<size_t>(output_width);
    s->ring.assign(Elements(planes, s->ringRows, width), 0);
    s->ringRow.assign(s->ringRows, -1);
    s->accumulators.assign(Elements(planes, width), 0);
    Restart(*s);
    return s.release();
}

}  // namespace

extern "C" scaler* scale_create(int x_origin, int y_origin, int bits_per_sample, int sample_step_bits,
                                int input_row_bits, int run_count_bits, int input_mode, int input_height,
                                int input_width, int output_height, int output_width, float x_scale, float y_scale,
                                const char* filter_name, int /*reserved*/, int first_output_row,
                                int output_bits_per_sample, int output_step_bits, int output_row_bits, int planes) {
    // Exceptions must not reach a C caller. Oversized buffer counts from Elements also end here,
    // as bad_alloc.
    try {
        return CreateScaler(x_origin, y_origin, bits_per_sample, sample_step_bits, input_row_bits, run_count_bits,
                            input_mode, input_height, input_width, output_height, output_width, x_scale, y_scale,
                            filter_name, first_output_row, output_bits_per_sample, output_step_bits, output_row_bits,
                            planes);
    } catch (const std::exception&) {
        std::fputs("scale_create: out of memory\n", stderr);
        return nullptr;
    }
}

extern "C" int scale_rows(scaler* s, const unsigned char* input, int input_bits, int first_row, int row_count,
                          unsigned char** output, int output_bits, int* first_output, int* output_count) {
    if (s == nullptr) return Refuse("scale_rows: no scaler\n");
    // Reports zero rows before the argument checks, so an early refusal does not leave the caller
    // with an old count.
    Report(*s, s->current, 0, first_output, output_count);
    if (output == nullptr || row_count < 0 || (input == nullptr && row_count > 0) || input_bits < 0 ||
        output_bits < 0) {
        return Refuse("scale_rows: invalid arguments\n");
    }
    if (s->inputMode == SCALE_INPUT_RUNLENGTH && RunFormatRefused(*s)) return 0;
    // Input row 0 begins a new image, even in the middle of one or after a flush. Otherwise rows
    // must follow on without gaps, and after a flush only row 0 is accepted.
    if (first_row == 0) {
        Restart(*s);
    } else if (s->ended || first_row != s->received) {
        std::fprintf(stderr, "scale_rows: input row %d out of order, row %d expected\n", first_row,
                     s->ended ? 0 : s->received);
        return 0;
    }
    // Rows below the image feed no output row.
    const int rows = std::clamp(s->inputHeight - first_row, 0, row_count);
    // Counts the output rows this call will finish, so the buffer can be sized once before any row
    // is written. With completion points 2, 4 and 6 and five rows received from the start, two
    // rows complete.
    const auto done = std::upper_bound(s->rowCompleteAt.begin() + s->current, s->rowCompleteAt.end(), first_row + rows);
    const int completing = static_cast<int>(done - (s->rowCompleteAt.begin() + s->current));
    const int firstProduced = s->current;
    int produced = 0;
    try {
        uint8_t* out = OutputTarget(*s, output, completing, output_bits);
        const scale_detail::RunFormat format{s->runCountBits / 8, s->sampleStep / 8};
        const uint8_t* row = input;
        for (int i = 0; i < rows; ++i) {
            const int j = first_row + i;
            const uint8_t* next = row;
            // Run-length rows vary in length, so each must be parsed to find where the next
            // begins, even when no output row needs it. If parsing fails, the output rows already
            // produced are still reported.
            if (s->inputMode == SCALE_INPUT_RUNLENGTH &&
                !(next = scale_detail::ParseRunRow(row, s->inputWidth, format, s->runs))) {
                Report(*s, firstProduced, produced, first_output, output_count);
                return 0;
            }
            if (s->rowNeeded[j]) {
                const int slot = j % s->ringRows;
                // The index is clamped because current may already equal outputHeight;
                // feedsCurrent is then false and the window goes unused.
                const Contributor& c = s->rows[std::min(s->current, s->outputHeight - 1)];
                const bool feedsCurrent = s->current < s->outputHeight && j >= c.first && j < c.end;
                for (int p = 0; p < s->planes; ++p) {
                    // The filtered row goes into the ring whether or not it feeds the current
                    // output row, so that RebuildAccumulators can find it for later ones.
                    int32_t* filtered = s->RingRow(p, slot);
                    if (s->inputMode == SCALE_INPUT_RUNLENGTH) {
                        s->horizontal.FilterRuns(s->runs, p, filtered);
                    } else {
                        // Packed rows are located from the start of this call's input, hence i and
                        // not the image row j.
                        s->horizontal.FilterPacked(input, i * s->rowBits + PlaneBit(*s, input_bits, p), filtered);
                    }
                    if (feedsCurrent)
                        AddRow(s->Accumulator(p), filtered, s->pool.At(c.weights)[j - c.first], s->outputWidth);
                }
                s->ringRow[slot] = j;
            }
            // Must include row j before the loop below, because RebuildAccumulators reads the ring
            // only up to received.
            s->received = j + 1;
            row = next;
            // One input row can complete several output rows, as when enlarging, so this repeats
            // until the current row still lacks input.
            while (s->current < s->outputHeight && s->rowCompleteAt[s->current] <= s->received) {
                EmitRow(*s, out, produced++, output_bits);
                NextOutputRow(*s);
            }
        }
    } catch (const std::exception&) {
        Report(*s, firstProduced, produced, first_output, output_count);
        return Refuse("scale_rows: out of memory\n");
    }
    Report(*s, firstProduced, produced, first_output, output_count);
    return 1;
}

// Ends an image early by writing out the one output row that is partly accumulated. Input rows
// that never came add nothing to it, and later output rows are not produced.
extern "C" int scale_flush(scaler* s, unsigned char** output, int output_bits, int* first_output, int* output_count) {
    if (s == nullptr) return Refuse("scale_flush: no scaler\n");
    Report(*s, s->current, 0, first_output, output_count);
    if (output == nullptr || output_bits < 0) return Refuse("scale_flush: invalid arguments\n");
    // At least one row of the window must have arrived: for window [8,12), received 9 qualifies
    // and 8 does not. This is tested before ended is set, so a second flush produces nothing.
    const bool inProgress = !s->ended && s->current < s->outputHeight && s->received > s->rows[s->current].first;
    s->ended = true;
    if (!inProgress) return 1;
    try {
        EmitRow(*s, OutputTarget(*s, output, 1, output_bits), 0, output_bits);
    } catch (const std::exception&) {
        return Refuse("scale_flush: out of memory\n");
    }
    Report(*s, s->current, 1, first_output, output_count);
    // Advanced only after the report, which needs the number of the row just written.
    ++s->current;
    return 1;
}

extern "C" void scale_free(scaler* s) { delete s; }

extern "C" float scale_output_rows_per_input_row(const scaler* s) { return s->rowsPerInputRow; }

// These sizes are the ones DeriveGeometry settled on, which can differ from those passed to
// scale_create when a scale was given.
extern "C" int scale_input_height(const scaler* s) { return s->inputHeight; }

extern "C" int scale_output_height(const scaler* s) { return s->outputHeight; }

extern "C" int scale_output_width(const scaler* s) { return s->outputWidth; }
