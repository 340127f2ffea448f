#pragma once
// Images far larger than the device area they cover: a device pixel shows one
// sample, so the front end sends a grid of samples at the device resolution
// instead of every source sample, and the cost of an image follows the pixels
// it paints, not the samples its file declares.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>

#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/pdffront/KitFaxRuns.h"

namespace kitpdf {

// The samples an image goes down the chain with: its own, or a coarser grid.
struct ImageGrid {
    int width = 0, height = 0;  // of the grid sent
    bool reduced() const { return reduced_columns || reduced_rows; }
    bool reduced_columns = false, reduced_rows = false;
};

// The grid for a `width` x `height` image whose unit square `to_device` maps
// to device pixels: an axis with more than four samples per device pixel is
// cut to one per pixel; the others keep their samples.
ImageGrid image_grid(int width, int height, const kit_matrix& to_device);

// The rows of the grid read from an image stream of `width` x `height`
// samples of `sample_bits` bits each (all components of a pixel), packed as
// the stream packs them: grid sample (i, j) is the source sample under the
// centre of its cell. Source rows that no grid row takes are read past. Bytes
// past the end of a stream that ends early read as `missing`.
// (Poppler does not export its filter base, so this stands on Stream itself.)
class GridStream : public Stream {
  public:
    GridStream(Stream* source, int width, int height, int sample_bits, const ImageGrid& grid, uint8_t missing);
    ~GridStream() override;
    GridStream(const GridStream&) = delete;
    GridStream& operator=(const GridStream&) = delete;

    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override { m_source->close(); }
    int getChar() override;
    int lookChar() override;
    bool isBinary(bool) const override { return true; }
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;
    int getUnfilteredChar() override { return m_source->getUnfilteredChar(); }
    void unfilteredReset() override { m_source->unfilteredReset(); }
    Goffset getPos() override { return m_source->getPos(); }
    void setPos(Goffset, int) override {}
    BaseStream* getBaseStream() override { return m_source->getBaseStream(); }
    Stream* getUndecodedStream() override { return m_source->getUndecodedStream(); }
    Dict* getDict() override { return m_source->getDict(); }
    Object* getDictObject() override { return m_source->getDictObject(); }
    Stream* getNextStream() const override { return m_source; }

  private:
    // Makes the next grid row current; false past the last.
    bool NextRow();
    // Reads n bytes of the source (m_missing past its end).
    void Read(uint8_t* out, size_t n);
    // Reads past n bytes of the source.
    void Skip(uint64_t n);
    // The bytes [first, first + n) of the current source row, read forward.
    const uint8_t* RowBytes(uint64_t first, size_t n) {
        if (first >= m_base && first + n <= m_base + m_fill) return m_window.data() + (first - m_base);
        return MoveWindow(first, n);
    }
    const uint8_t* MoveWindow(uint64_t first, size_t n);
    // The grid row's samples picked from the current source row.
    void PickColumns();
    // Reads past the current source row.
    void PassRow();
    // The current source row of one-dimensional fax data as its runs, into
    // m_ends; false, and the rest of the data left to the source's own
    // decoder, for a row the run reader does not take.
    bool FaxRow();
    // The grid row's samples from the runs of the current source row.
    void RowFromRuns();

    Stream* m_source;  // borrowed
    int m_height, m_bits;
    uint8_t m_missing;
    ImageGrid m_grid;
    uint64_t m_source_row;            // bytes of a source row
    std::vector<uint64_t> m_columns;  // the first source bit of each grid column, when they are cut
    std::vector<uint8_t> m_row;       // the current grid row
    size_t m_pos = 0;                 // next byte of m_row
    int m_next_row = 0;               // grid rows made
    int m_source_next = 0;            // source rows read or passed
    bool m_ended = false;             // the source gave all it has
    // A window on the current source row: bytes [m_base, m_base + m_fill).
    std::vector<uint8_t> m_window;
    uint64_t m_base = 0;
    size_t m_fill = 0;
    // 1-bit fax data of plain one-dimensional rows is read as runs (by m_fax,
    // under the source's decoder) while its rows keep to that form.
    int m_width;
    std::unique_ptr<FaxRuns> m_fax;
    bool m_white_is_1 = true;
    std::vector<int> m_ends;  // the current source row's runs
};

}  // namespace kitpdf
