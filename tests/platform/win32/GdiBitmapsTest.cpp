/*
 * Checks the bitmap side of GDI: how pixels lie in memory, how colours turn into palette indices,
 * and how blits combine or scale them. The tests work from two ends, drawing through a context and
 * reading the raw bytes, or writing bytes and reading colours back, so a wrong row order, channel
 * order or padding shows up. GdiCanvas supplies most surfaces, while handles made by hand are
 * selected out before they are deleted. BmpFile builds BMP files in memory for the loader test,
 * which also feeds it damaged input. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/win32/win32_gdi.h"
#include "platform/win32/win32_gdi_objects.h"
#include "tests/platform/win32/GdiCanvas.h"

using tess_test::GdiCanvas;

namespace {

// The canvas is 3 pixels wide because 3 x 3 = 9 bytes is not a multiple of four. A row step that
// forgot the padding would look for pixel (2, 1) at byte 15 instead of 18.
TEST(GdiBitmaps, TopDown24BitSectionsHoldRowsTopFirstInBlueGreenRed) {
    GdiCanvas canvas(3, 2, 24, true);
    ASSERT_NE(canvas.bitmap, nullptr);
    ASSERT_NE(canvas.bits, nullptr);
    canvas.Fill(RGB(0, 0, 0));
    SetPixel(canvas.dc, 2, 1, RGB(10, 20, 30));
    // Rows of 9 bytes padded to 12; the second row starts at byte 12.
    const unsigned char* p = canvas.bits + 12 + 2 * 3;
    // A COLORREF keeps red in its lowest byte, but the section stores blue first, so RGB(10, 20,
    // 30) reads back as 30, 20, 10.
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    canvas.bits[0] = 200;  // blue of pixel (0, 0)
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 200));

    // GetObjectA picks the structure by the size it is given: a full DIBSECTION here, the plain
    // BITMAP below. The info header keeps the sign of a top-down height, -2, while bmHeight holds
    // the plain row count, 2.
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(canvas.bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBits, canvas.bits);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(canvas.bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
}

// Pixel (0, 1) is on the lower row, so with a positive height its four bytes come first in memory.
// Rows are 2 x 4 = 8 bytes, which makes byte 8 the blue of the untouched pixel (0, 0).
TEST(GdiBitmaps, BottomUpSectionsHoldTheBottomRowFirst) {
    GdiCanvas canvas(2, 2, 32, false);
    canvas.Fill(RGB(0, 0, 0));
    SetPixel(canvas.dc, 0, 1, RGB(1, 2, 3));
    EXPECT_EQ(canvas.bits[0], 3);
    EXPECT_EQ(canvas.bits[2], 1);
    EXPECT_EQ(canvas.bits[8], 0);
}

TEST(GdiBitmaps, PaletteSectionsMapColoursToTheirNearestEntry) {
    // Nine one-bit pixels spill into a second byte, so the byte boundary is tested too. White is
    // put at index 0 so that a bit value taken from brightness instead of from the table would
    // fail.
    GdiCanvas canvas(9, 1, 1, true, {RGB(255, 255, 255), RGB(0, 0, 0)});
    canvas.Fill(RGB(250, 250, 250));
    EXPECT_EQ(canvas.bits[0], 0x00);  // white is index 0
    // Neither this grey nor the 250 grey above is in the table. 20 is closer to 0 than to 255, so
    // the pixel gets index 1.
    SetPixel(canvas.dc, 0, 0, RGB(20, 20, 20));
    SetPixel(canvas.dc, 8, 0, RGB(0, 0, 0));
    // The leftmost pixel is the highest bit of its byte: x = 0 sets 0x80 in byte 0, and x = 8 sets
    // 0x80 in byte 1.
    EXPECT_EQ(canvas.bits[0], 0x80);
    EXPECT_EQ(canvas.bits[1], 0x80);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(1, 0), RGB(255, 255, 255));
}

TEST(GdiBitmaps, GetDIBitsReportsTheHeaderTheColourTableAndThePixels) {
    GdiCanvas indexed(4, 2, 8, true, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    HDC screen = CreateCompatibleDC(nullptr);
    // A BITMAPINFO declares one colour only, so the buffer leaves room for a full table of 256
    // after the header.
    std::vector<unsigned char> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no pixel buffer and a bit count of zero, GetDIBits only describes the bitmap in the
    // header. The vector starts zeroed, so just biSize has to be set.
    ASSERT_TRUE(GetDIBits(screen, indexed.bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS));
    EXPECT_EQ(info->bmiHeader.biWidth, 4);
    EXPECT_EQ(info->bmiHeader.biBitCount, 8);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 3u);

    RGBQUAD table[8] = {};
    // Eight entries are asked for, but the answer is 3, the number of colours the section was
    // created with.
    ASSERT_EQ(GetDIBColorTable(indexed.dc, 0, 8, table), 3u);
    EXPECT_EQ(table[1].rgbGreen, 255);
    EXPECT_EQ(table[2].rgbBlue, 255);

    GdiCanvas deep(4, 2, 24);
    // The first query left a bit count of 8 behind. Clearing the buffer brings it back to zero, so
    // the second call is again a plain question about the format.
    std::memset(buffer.data(), 0, buffer.size());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_TRUE(GetDIBits(screen, deep.bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS));
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 0u);

    // The pixels, as a bottom-up 32-bit copy.
    SetPixel(indexed.dc, 3, 0, RGB(0, 0, 250));
    // This time the header is a request: 32 bits, with a positive height for bottom-up rows.
    // GetDIBits converts the 8-bit indices to that layout through the bitmap's colour table.
    info->bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<unsigned char> pixels(4 * 4 * 2);
    EXPECT_EQ(GetDIBits(screen, indexed.bitmap, 0, 2, pixels.data(), info, DIB_RGB_COLORS), 2);
    // Rows are 4 x 4 = 16 bytes, so the top row starts at 16 and x = 3 lies 12 bytes further on.
    const unsigned char* topRight = pixels.data() + 16 + 12;  // the top row comes second
    // 255 comes back, not the 250 that was drawn, because the 8-bit surface stored the index of
    // its nearest entry, pure blue.
    EXPECT_EQ(topRight[0], 255);
    EXPECT_EQ(topRight[1], 0);
    EXPECT_EQ(topRight[2], 0);
    // And back, into another bitmap.
    GdiCanvas copy(4, 2, 24);
    // The same header now describes the input, so the rows are read bottom-up and have to be
    // turned over for the top-down copy.
    EXPECT_EQ(SetDIBits(screen, copy.bitmap, 0, 2, pixels.data(), info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(copy.At(3, 0), RGB(0, 0, 255));
    // Nothing was drawn at (0, 1), so it still holds index 0 of the source table, which is red.
    EXPECT_EQ(copy.At(0, 1), RGB(255, 0, 0));
    DeleteDC(screen);
}

TEST(GdiBitmaps, PalettesKeepTheirEntriesAndFindTheNearest) {
    // LOGPALETTE ends in an array of one entry, so the entries behind it need extra bytes in the
    // same block.
    std::vector<unsigned char> buffer(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(buffer.data());
    log->palVersion = 0x300;
    log->palNumEntries = 3;
    log->palPalEntry[0] = {255, 0, 0, 0};
    log->palPalEntry[1] = {0, 128, 0, 0};
    log->palPalEntry[2] = {10, 10, 10, 0};
    HPALETTE palette = CreatePalette(log);
    ASSERT_NE(palette, nullptr);
    WORD count = 0;
    EXPECT_EQ(GetObjectA(palette, sizeof(count), &count), static_cast<int>(sizeof(count)));
    EXPECT_EQ(count, 3);
    PALETTEENTRY entries[3] = {};
    // Five entries are requested from index 1, but only 1 and 2 exist, so two are copied and
    // entries[0] is palette entry 1.
    EXPECT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
    EXPECT_EQ(entries[0].peGreen, 128);
    // Black is not in the palette. The dark grey at index 2 differs by 10 in each channel, far
    // less than the 128 of the green or the 255 of the red.
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(0, 0, 0)), 2u);
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(240, 20, 0)), 0u);

    GdiCanvas canvas(2, 1);
    HPALETTE old = SelectPalette(canvas.dc, palette, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(canvas.dc), 0u);
    // PALETTEINDEX carries an index in place of a colour, and it is looked up in the palette
    // selected into the context, here the green at 1.
    SetPixel(canvas.dc, 1, 0, PALETTEINDEX(1));
    EXPECT_EQ(canvas.At(1, 0), RGB(0, 128, 0));
    // The default palette goes back in first, so that the context no longer uses the palette when
    // it is deleted. The stale handle then yields no entries.
    SelectPalette(canvas.dc, old, FALSE);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetPaletteEntries(palette, 0, 1, entries), 0u);
}

TEST(GdiBitmaps, MemoryContextsStartMonochromeAndMakeBitmapsLikeTheirs) {
    // A new memory context holds a one-bit bitmap until another is selected, so a bitmap made
    // compatible with it is monochrome. Passing no context gives the 32-bit screen format instead.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(memory, 8, 8);
    BITMAP bm{};
    GetObjectA(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HBITMAP screen = CreateCompatibleBitmap(nullptr, 8, 8);
    GetObjectA(screen, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);  // a device bitmap shows no pixels
    // A bitmap sits in one context at a time, and cannot be deleted while it does.
    HGDIOBJ old = SelectObject(memory, screen);
    HDC other = CreateCompatibleDC(nullptr);
    // The refused selection returns null and leaves the bitmap in the first context, so deletion
    // keeps failing until the old bitmap is put back there.
    EXPECT_EQ(SelectObject(other, screen), nullptr);
    EXPECT_FALSE(DeleteObject(screen));
    SelectObject(memory, old);
    EXPECT_TRUE(DeleteObject(screen));
    EXPECT_TRUE(DeleteObject(mono));
    EXPECT_FALSE(DeleteObject(mono));
    DeleteDC(other);
    DeleteDC(memory);
}

// Each operation against its formula over pattern, source and destination bits.
TEST(GdiBitmaps, BlockTransfersApplyTheirRasterOperation) {
    // f works on whole COLORREF values. The operations are purely bitwise, so the order of the
    // channels does not matter and all three are computed at once.
    struct Case {
        const char* name;
        DWORD rop;
        std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)> f;
    };
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
        {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
        {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
        {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
        {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
        {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
        {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
        {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
        {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
        {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
        {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
    };
    // The bits of the three colours overlap differently in each channel, which helps to tell the
    // operations apart. SRCINVERT gives red 0x55 ^ 0xA5 = 0xF0, and SRCERASE gives green 0x33 &
    // ~0x0F = 0x30.
    const COLORREF pattern = RGB(0x0F, 0xF0, 0x3C), source = RGB(0x55, 0x33, 0x0F), dest = RGB(0xA5, 0x0F, 0xF0);
    for (const Case& c : cases) {
        // Fresh canvases for each case keep one operation's result from becoming the next one's
        // destination.
        GdiCanvas src(2, 1), dst(2, 1);
        src.Fill(source);
        dst.Fill(dest);
        HBRUSH brush = CreateSolidBrush(pattern);
        HGDIOBJ old = SelectObject(dst.dc, brush);
        // Just one pixel is transferred, from (0, 0) to (1, 0), so the left pixel of dst shows
        // whether the blit stayed inside its rectangle.
        ASSERT_TRUE(BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 0, 0, c.rop)) << c.name;
        SelectObject(dst.dc, old);
        DeleteObject(brush);
        // Inverting a value also sets the unused top byte of the 32-bit number; the mask drops it
        // before the comparison.
        EXPECT_EQ(dst.At(1, 0), c.f(pattern, source, dest) & 0xFFFFFFu) << c.name;
        EXPECT_EQ(dst.At(0, 0), dest) << c.name;
    }
}

TEST(GdiBitmaps, MonochromeBitmapsMeetColourThroughTheContextsColours) {
    // 0 bits take the destination's text colour, 1 bits its background colour.
    const unsigned char rows[] = {0x40, 0, 0, 0};  // 0 1 0 0 ...
    // CreateBitmap takes rows padded to two bytes, not to four as in a DIB section. One row needs
    // two bytes here, and the rest of the array is spare.
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, rows);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, mono);
    GdiCanvas dst(4, 1);
    SetTextColor(dst.dc, RGB(200, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 200));
    BitBlt(dst.dc, 0, 0, 4, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(200, 0, 0));
    EXPECT_EQ(dst.At(1, 0), RGB(0, 0, 200));
    // Colour to monochrome: the source context's background colour becomes 1.
    dst.Fill(RGB(9, 9, 9));
    SetPixel(dst.dc, 2, 0, RGB(1, 2, 3));
    SetBkColor(dst.dc, RGB(1, 2, 3));
    // The canvas is now the source and the one-bit bitmap the destination. Pixels equal to the
    // canvas's background colour, only x = 2, become 1 and read back as white; the others become
    // 0, black.
    BitBlt(src, 0, 0, 4, 1, dst.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(src, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(src, 2, 0), RGB(255, 255, 255));
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteObject(mono);
}

TEST(GdiBitmaps, StretchBltScalesASectionAndMirrorsWithNegativeSizes) {
    // Four different corner colours make any swap of rows or columns visible. Doubled in size,
    // each source pixel must fill a 2 x 2 block.
    GdiCanvas src(2, 2, 24);
    const COLORREF tl = RGB(255, 0, 0), tr = RGB(0, 255, 0), bl = RGB(0, 0, 255), br = RGB(255, 255, 0);
    SetPixel(src.dc, 0, 0, tl);
    SetPixel(src.dc, 1, 0, tr);
    SetPixel(src.dc, 0, 1, bl);
    SetPixel(src.dc, 1, 1, br);
    GdiCanvas dst(4, 4);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.At(x, y), y < 2 ? (x < 2 ? tl : tr) : (x < 2 ? bl : br)) << x << "," << y;
    // Mirrored left to right.
    ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    // A width of -4 from x = 3 fills the columns 3, 2, 1, 0 in turn, so the source's left column
    // lands on the right and its right column on the left.
    EXPECT_EQ(dst.At(0, 0), tr);
    EXPECT_EQ(dst.At(3, 3), bl);

    // Shrinking: the default mode keeps dark pixels (AND), COLORONCOLOR takes one of them.
    GdiCanvas row(4, 1);
    SetPixel(row.dc, 0, 0, RGB(255, 255, 255));
    SetPixel(row.dc, 1, 0, RGB(0, 0, 0));
    SetPixel(row.dc, 2, 0, RGB(0xF0, 0x0F, 0xFF));
    SetPixel(row.dc, 3, 0, RGB(0x3C, 0xFF, 0x0F));
    GdiCanvas half(2, 1);
    // Two source pixels fall on each result pixel. BLACKONWHITE ANDs them: white with black gives
    // black, and the right pair gives 0xF0 & 0x3C = 0x30, 0x0F & 0xFF = 0x0F and 0xFF & 0x0F =
    // 0x0F.
    EXPECT_EQ(GetStretchBltMode(half.dc), BLACKONWHITE);
    StretchBlt(half.dc, 0, 0, 2, 1, row.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(half.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(half.At(1, 0), RGB(0x30, 0x0F, 0x0F));
    // WHITEONBLACK ORs the pair, so white wins over black.
    SetStretchBltMode(half.dc, WHITEONBLACK);
    StretchBlt(half.dc, 0, 0, 2, 1, row.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(half.At(0, 0), RGB(255, 255, 255));
    SetStretchBltMode(half.dc, COLORONCOLOR);
    StretchBlt(half.dc, 0, 0, 2, 1, row.dc, 0, 0, 4, 1, SRCCOPY);
    // Nothing is mixed in this mode: of the white and black pair, the second pixel, black, is the
    // one kept.
    EXPECT_EQ(half.At(0, 0), RGB(0, 0, 0));
}

// A BMP file's bytes: header, info header, colour table, rows.
std::vector<unsigned char> BmpFile(int width, int height, int bpp, const std::vector<RGBQUAD>& colours,
                                   const std::vector<unsigned char>& rows, DWORD compression = BI_RGB) {
    // 14 bytes of file header and 40 of info header. rows must already be padded to four bytes
    // each and, for a positive height, start with the bottom row.
    std::vector<unsigned char> file(14 + 40);
    // The colour table lies between the headers and the pixels, four bytes per entry: with two
    // colours the pixels start at 54 + 8 = 62.
    size_t offBits = file.size() + colours.size() * 4;
    // Copying bytes avoids unaligned writes at offsets such as 10 and 18. The lambda asks for
    // file.data() on each call, so it stays valid after the inserts below have moved the vector's
    // storage.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(10, static_cast<uint32_t>(offBits));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<unsigned char>(bpp);
    put32(30, compression);
    put32(46, static_cast<uint32_t>(colours.size()));
    for (const RGBQUAD& q : colours) file.insert(file.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
    file.insert(file.end(), rows.begin(), rows.end());
    // The total size goes in last, once the table and the rows have been appended.
    put32(2, static_cast<uint32_t>(file.size()));
    return file;
}

TEST(GdiBitmaps, BitmapFilesKeepTheirFormat) {
    // 1 bit, 10 x 2, bottom row first: bottom row all set, top row only the first pixel.
    auto mono = BmpFile(10, 2, 1, {{255, 255, 255, 0}, {0, 0, 0, 0}}, {0xFF, 0xC0, 0, 0, 0x80, 0, 0, 0});
    HBITMAP bitmap = tess_gdi::LoadBitmapBytes(mono.data(), mono.size());
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 1);
    EXPECT_EQ(ds.dsBm.bmPlanes, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The top row is 0x80, so only x = 0 has its bit set. Index 1 is black in this table and index
    // 0 white, the reverse of the usual order, so the file's own table has to be used.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 9, 1), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(bitmap);

    // 8 bits, run-length coded: three pixels of colour 1, then end of bitmap.
    auto rle = BmpFile(3, 1, 8, {{0, 0, 0, 0}, {0, 0, 255, 0}}, {3, 1, 0, 1}, BI_RLE8);
    bitmap = tess_gdi::LoadBitmapBytes(rle.data(), rle.size());
    ASSERT_NE(bitmap, nullptr);
    old = SelectObject(dc, bitmap);
    // The run 3, 1 writes index 1 three times, up to x = 2. RGBQUAD lists blue first, so {0, 0,
    // 255, 0} is red.
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // What is not such a bitmap is refused, whole or cut short.
    auto deep = BmpFile(2, 2, 24, {}, std::vector<unsigned char>(16, 7));
    // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need exactly the 16 bytes given.
    // One byte less must already be refused.
    EXPECT_NE(tess_gdi::LoadBitmapBytes(deep.data(), deep.size()), nullptr);
    EXPECT_EQ(tess_gdi::LoadBitmapBytes(deep.data(), deep.size() - 1), nullptr);
    auto wrongDepth = BmpFile(2, 2, 7, {}, std::vector<unsigned char>(16, 7));
    EXPECT_EQ(tess_gdi::LoadBitmapBytes(wrongDepth.data(), wrongDepth.size()), nullptr);
    const char notBmp[] = "PK\x03\x04 not a bitmap at all";
    EXPECT_EQ(tess_gdi::LoadBitmapBytes(notBmp, sizeof(notBmp)), nullptr);
}

}  // namespace
