// Image samples of Flate streams, plain or through a PNG predictor, are
// inflated by zlib and come out as Poppler's own decoder gives them; streams
// with another predictor or a layout Poppler refuses, or whose last filter is
// not Flate, are left to Poppler; data cut off ends where it stops; neither
// reader checks the checksum after the data, and a header Poppler refuses
// gives nothing from either.
#include <gtest/gtest.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/XRef.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "riplib/kit/pdffront/KitInflateStream.h"
#include "tests/support/PdfFilters.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

using tess_test::AsciiHex;
using tess_test::Deflate;
using tess_test::PngFiltered;

std::vector<unsigned char> read_all(Stream* str) {
    std::vector<unsigned char> out;
    str->reset();
    unsigned char buffer[777];  // reads that do not fall on the input's chunks
    for (int n; (n = str->doGetChars(int(sizeof buffer), buffer)) > 0;) out.insert(out.end(), buffer, buffer + n);
    str->close();
    return out;
}

TEST(KitInflateStream, FlateStreamsInflateAsPopplerDecodesThem) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    // The streams, read one after another, pass zlib's state on as a page's images do.
    const kitpdf::InflaterKeep inflaters;
    std::string samples;
    for (int i = 0; i < 300000; ++i) samples += char((i * 7 + i / 1000) & 0xFF);
    const std::string packed = Deflate(samples);
    // The same with a wrong checksum after the data, with a header whose check fails, and with a
    // header that asks for a preset dictionary.
    std::string wrong_sum = packed, bad_check = packed, dictionary = packed;
    wrong_sum[wrong_sum.size() - 1] = char(wrong_sum.back() ^ 0x55);
    bad_check[1] = char(bad_check[1] ^ 1);
    int flags = (uint8_t(packed[1]) & 0xC0) | 0x20;
    flags += (31 - (uint8_t(packed[0]) * 256 + flags) % 31) % 31;
    dictionary[1] = char(flags);
    // Rows of 300 CMYK pixels, of pixels of 2, 6 and 8 bytes and of 1000 one-bit pixels (125
    // bytes), of few values in no order, so that the Paeth filter's guesses often tie.
    std::string noisy;
    for (uint32_t i = 0, seed = 1; i < 1200 * 40; ++i)
        noisy += char(((seed = seed * 1103515245 + 12345) >> 16) % 5 * 61);
    const std::string cmyk = noisy, wide = noisy.substr(0, 600 * 30), bits = noisy.substr(0, 125 * 50);
    // Every filter, and tags no filter has (read as none).
    const std::vector<int> tags = {0, 1, 2, 3, 4, 4, 9, 2, 255, 3, 1};
    const std::string png = "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 300 /Colors 4 >>";
    // Parameters with as many entries again as Poppler keeps sorted.
    std::string many;
    for (int i = 0; i < 32; ++i) many += " /K" + std::to_string(i) + " " + std::to_string(i);
    struct Case {
        const char* name;
        std::string dict, data;
        bool taken;
        std::string want;      // what comes out, beside what Poppler gives ("": no more than that)
        bool nothing = false;  // nothing comes out, as nothing comes from Poppler
    };
    const Case cases[] = {
        {"flate", "/Filter /FlateDecode", packed, true, samples},
        {"abbreviated", "/F /Fl", packed, true, samples},
        {"after hex", "/Filter [/AHx /FlateDecode]", AsciiHex(packed), true, samples},
        {"plain parameters", "/Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 9 >>", packed, true, samples},
        {"a TIFF predictor", "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 1000 >>", packed, false, ""},
        {"flate not last", "/Filter [/FlateDecode /AHx]", AsciiHex(packed), false, ""},
        {"PNG filters", png, Deflate(PngFiltered(cmyk, 1200, 4, tags)), true, cmyk},
        {"PNG filters of 16-bit samples",
         "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 100 /Colors 3 /BitsPerComponent 16 >>",
         Deflate(PngFiltered(wide, 600, 6, tags)), true, wide},
        {"PNG filters of 16-bit gray samples",
         "/Filter /FlateDecode /DecodeParms << /Predictor 11 /Columns 301 /BitsPerComponent 16 >>",
         Deflate(PngFiltered(noisy.substr(0, 602 * 40), 602, 2, tags)), true, noisy.substr(0, 602 * 40)},
        {"PNG filters of 16-bit CMYK samples",
         "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 75 /Colors 4 /BitsPerComponent 16 >>",
         Deflate(PngFiltered(noisy.substr(0, 600 * 40), 600, 8, tags)), true, noisy.substr(0, 600 * 40)},
        {"PNG filters of one-bit samples",
         "/Filter /Fl /DecodeParms << /Predictor 10 /Columns 1000 /BitsPerComponent 1 >>",
         Deflate(PngFiltered(bits, 125, 1, tags)), true, bits},
        {"PNG filters after hex", "/Filter [/AHx /Fl] /DecodeParms [null << /Predictor 15 /Columns 300 /Colors 4 >>]",
         AsciiHex(Deflate(PngFiltered(cmyk, 1200, 4, tags))), true, cmyk},
        // The last row keeps the rest of the row before, and nothing comes after it.
        {"PNG rows cut short", png, Deflate(PngFiltered(cmyk, 1200, 4, tags).substr(0, 1201 * 7 + 500)), true,
         cmyk.substr(0, 1200 * 7 + 499) + cmyk.substr(1200 * 6 + 499, 701)},
        // A key named twice stands for its last entry; the full name for its abbreviation.
        {"parameters named twice",
         "/Filter /Fl /DecodeParms << /Predictor 2 /Columns 1000 >> /DecodeParms << /Predictor 15 /Columns 300 "
         "/Colors 4 >>",
         Deflate(PngFiltered(cmyk, 1200, 4, tags)), true, cmyk},
        {"the full name and the abbreviation",
         "/Filter /FlateDecode /DP << /Predictor 2 /Columns 1000 >> /DecodeParms << /Predictor 1 >>", packed, true,
         samples},
        {"many parameters", "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 300 /Colors 4" + many + " >>",
         Deflate(PngFiltered(cmyk, 1200, 4, tags)), true, cmyk},
        {"PNG layout Poppler refuses", "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 300 /Colors 40 >>",
         packed, false, ""},
        {"a wrong checksum", "/Filter /FlateDecode", wrong_sum, true, samples},
        {"a header whose check fails", "/Filter /FlateDecode", bad_check, true, "", true},
        {"a preset dictionary", "/Filter /FlateDecode", dictionary, true, "", true},
        {"cut off half way", "/Filter /FlateDecode", packed.substr(0, packed.size() / 2), true, ""},
    };
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (const Case& c : cases) {
        objects.push_back("<< " + c.dict + " /Length " + std::to_string(c.data.size()) + " >>\nstream\n" + c.data +
                          "\nendstream");
    }
    tess_test::TempDir dir;
    std::ofstream(dir.file("streams.pdf"), std::ios::binary) << tess_test::PdfFromObjects(objects);
    PDFDoc doc(std::make_unique<GooString>(dir.file("streams.pdf").c_str()));
    ASSERT_TRUE(doc.isOk());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Object object = doc.getXRef()->fetch(int(i) + 3, 0);
        ASSERT_TRUE(object.isStream()) << c.name;
        Stream* str = object.getStream();
        EXPECT_EQ(kitpdf::InflateStream::Takes(str), c.taken) << c.name;
        const std::vector<unsigned char> poppler = read_all(str);
        std::unique_ptr<kitpdf::InflateStream> held;
        const std::vector<unsigned char> ours = read_all(kitpdf::inflated(str, held));
        if (!c.taken) {
            EXPECT_EQ(held, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(held, nullptr) << c.name;
        if (c.nothing) {
            EXPECT_TRUE(ours.empty()) << c.name;
            EXPECT_TRUE(poppler.empty()) << c.name;
        } else if (!c.want.empty()) {
            EXPECT_TRUE(ours == poppler) << c.name;
            EXPECT_TRUE(std::string(ours.begin(), ours.end()) == c.want) << c.name;
        } else {
            // Compressed data cut off: what it held up to where it stops, and nothing invented after it.
            EXPECT_GT(ours.size(), samples.size() / 4) << c.name;
            EXPECT_LT(ours.size(), samples.size()) << c.name;
            EXPECT_TRUE(std::string(ours.begin(), ours.end()) == samples.substr(0, ours.size())) << c.name;
        }
    }
}

}  // namespace
