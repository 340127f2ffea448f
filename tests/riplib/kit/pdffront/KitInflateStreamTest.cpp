// Image samples of plain Flate streams are inflated by zlib and come out as
// Poppler's own decoder gives them; streams with a predictor, or whose last
// filter is not Flate, are left to Poppler; data cut off ends where it stops.
#include <gtest/gtest.h>
#include <zlib.h>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/XRef.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "riplib/kit/pdffront/KitInflateStream.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"

namespace {

std::string deflate(const std::string& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             uLong(data.size()));
    out.resize(size);
    return out;
}

std::string hex(const std::string& data) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : data) out += {kDigits[c >> 4], kDigits[c & 15]};
    return out + ">";
}

std::vector<unsigned char> read_all(Stream* str) {
    std::vector<unsigned char> out;
    str->reset();
    unsigned char buffer[777];  // reads that do not fall on the input's chunks
    for (int n; (n = str->doGetChars(int(sizeof buffer), buffer)) > 0;) out.insert(out.end(), buffer, buffer + n);
    str->close();
    return out;
}

TEST(KitInflateStream, PlainFlateStreamsInflateAsPopplerDecodesThem) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    std::string samples;
    for (int i = 0; i < 300000; ++i) samples += char((i * 7 + i / 1000) & 0xFF);
    const std::string packed = deflate(samples);
    struct Case {
        const char* name;
        std::string dict, data;
        bool taken;
    };
    const Case cases[] = {
        {"flate", "/Filter /FlateDecode", packed, true},
        {"abbreviated", "/F /Fl", packed, true},
        {"after hex", "/Filter [/AHx /FlateDecode]", hex(packed), true},
        {"plain parameters", "/Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 9 >>", packed, true},
        {"a predictor", "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 1000 >>", packed, false},
        {"flate not last", "/Filter [/FlateDecode /AHx]", hex(packed), false},
        {"cut off half way", "/Filter /FlateDecode", packed.substr(0, packed.size() / 2), true},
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
        if (i + 1 < std::size(cases)) {
            EXPECT_TRUE(ours == poppler) << c.name;
            EXPECT_EQ(ours.size(), samples.size()) << c.name;
        } else {
            // What the data held up to where it stops, and nothing invented after it.
            EXPECT_GT(ours.size(), samples.size() / 4) << c.name;
            EXPECT_LT(ours.size(), samples.size()) << c.name;
            EXPECT_TRUE(std::string(ours.begin(), ours.end()) == samples.substr(0, ours.size())) << c.name;
        }
    }
}

}  // namespace
