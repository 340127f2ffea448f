/*
 * Builds the 1-bit cell that is later repeated over a printed area for a named mask. Render hands
 * shapes to DrawMaskShape and stretches bitmap masks itself; both draw into what
 * PrepareMaskCellBitmap returns, which is the caller's bitmap, reused or replaced. MaskCellFits
 * has to pass before a width is multiplied by MaskRowRepeat in int, because its limit keeps that
 * product in range. The returned pointer belongs to the reusable bitmap's owner and is valid until
 * that bitmap is replaced.
 */
#include "printers/masks/MaskDefinition.h"

#include <new>

MaskDefinition::MaskDefinition(const char* name, int type) : m_type(type), m_name(name ? name : "") {}

MaskDefinition::MaskDefinition(MonoBitmapPtr bitmap, const std::string& fileName)
    : m_type(fileName.empty() ? kBuiltInBitmap : kImported), m_fileName(fileName), m_bitmap(std::move(bitmap)) {}

void MaskDefinition::AddSize(int w, int h, int sw, int sh, bool offset_printing, bool offset_printing_inverted,
                             bool modified) {
    MaskSize* size = nullptr;
    for (auto it = m_sizes.rbegin(); it != m_sizes.rend() && !size; ++it)
        if (it->width == w && it->height == h) size = &*it;
    if (!size) {
        m_sizes.push_back({w, h, {}});
        // Taken after push_back, which may move the vector's elements.
        size = &m_sizes.back();
    }
    size->shapes.push_back({sw, sh, offset_printing, offset_printing_inverted, modified});
}

bool MaskDefinition::HasSameMaskSizes(const MaskDefinition& other) const {
    if (m_sizes.size() != other.m_sizes.size()) return false;
    for (size_t i = 0; i < m_sizes.size(); ++i)
        if (m_sizes[i].width != other.m_sizes[i].width || m_sizes[i].height != other.m_sizes[i].height) return false;
    return true;
}

int MaskRowRepeat(int w) {
    // Stops at 8 at the latest: w = 16 gives 1, w = 12 gives 2 and w = 26 gives 4 (104 bits).
    int r = 1;
    while ((static_cast<long long>(r) * w) % 8 != 0) ++r;
    return r;
}

bool MaskCellFits(int w, long long height) {
    // A cell is a few hundred pixels across; 16 MiB of bits is far beyond any real mask.
    constexpr long long kMaxCellBytes = 1LL << 24;
    if (w <= 0 || height <= 0) return false;
    // Rows are padded to 32 bits, so w = 26 makes 104 bits and 16 bytes. Dividing the limit by
    // rowBytes avoids a product with height that could overflow.
    const long long rowBytes = (static_cast<long long>(MaskRowRepeat(w)) * w + 31) / 32 * 4;
    return rowBytes <= kMaxCellBytes && height <= kMaxCellBytes / rowBytes;
}

MonoBitmap* PrepareMaskCellBitmap(int width, int height, MonoBitmapPtr& reusable, uint8_t** bits) {
    const bool whiteOnBlack = reusable && reusable->GetColour(0).red == 255 && reusable->GetColour(0).green == 255 &&
                              reusable->GetColour(0).blue == 255 && reusable->GetColour(1).red == 0 &&
                              reusable->GetColour(1).green == 0 && reusable->GetColour(1).blue == 0;
    if (whiteOnBlack && reusable->GetWidth() == width && reusable->GetHeight() == height) {
        // The old pixels are still in a reused bitmap, so the caller has to fill it before
        // drawing.
        if (bits) *bits = nullptr;
        return reusable.get();
    }
    try {
        reusable = std::make_unique<MonoBitmap>(width, height);
    } catch (const std::bad_alloc&) {
        // The failed allocation left the old bitmap in place; its size or palette is wrong, so it
        // is dropped.
        reusable.reset();
        return nullptr;
    }
    if (bits) *bits = reusable->GetBits();
    return reusable.get();
}

MonoBitmap* MaskDefinition::Render(int w, int h, int sw, int sh, bool inverted, MonoBitmapPtr& reusable,
                                   uint8_t** bits) const {
    if (m_type == kShape) return DrawMaskShape(m_name, w, h, sw, sh, inverted, reusable, bits);
    if (w <= 0 || h <= 0 || sw > w || sh > h || sw < 0 || sh < 0) return nullptr;
    if (!MaskCellFits(w, h)) return nullptr;
    const int r = MaskRowRepeat(w);
    MonoBitmap* cell = PrepareMaskCellBitmap(r * w, h, reusable, bits);
    if (!cell) return nullptr;
    cell->Fill(false);
    // The whole bitmap stretched into each cell; its dark pixels become black whatever its
    // palette. Without a bitmap (an imported file that did not load) the cell stays white. The
    // inverted form is the same cell: a stretched copy uses no brush or pen.
    if (!m_bitmap) return cell;
    const MonoBitmap& source = *m_bitmap;
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * source.GetHeight() / h);
        for (int x = 0; x < w; ++x) {
            // Takes the source column rounded down: for a source 8 wide and w = 16, x = 5 reads
            // column 5 * 8 / 16 = 2.
            const int sx = static_cast<int>(static_cast<long long>(x) * source.GetWidth() / w);
            if (!source.IsDark(sx, sy)) continue;
            for (int c = 0; c < r; ++c) cell->SetPixel(c * w + x, y, true);
        }
    }
    return cell;
}
