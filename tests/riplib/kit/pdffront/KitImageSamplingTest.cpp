// Images far larger than their device area go down as a grid at the device
// resolution; rows no record can count fail the page plainly.
#include <gtest/gtest.h>

#include <poppler/GlobalParams.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>
// Last: before the object header it leaves that header incomplete.
#include <poppler/Dict.h>

#include <memory>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/pdffront/KitImageSampling.h"
#include "tests/riplib/kit/pdffront/OnePagePdf.h"
#include "tests/support/TempDir.h"

namespace {

using kitpdf::GridStream;
using kitpdf::ImageGrid;

// The bytes a grid stream gives over `source` (the whole stream, read at once).
std::vector<uint8_t> ReadGrid(const std::vector<uint8_t>& source, int width, int height, int sample_bits,
                              const ImageGrid& grid, uint8_t missing = 0) {
    std::vector<char> bytes(source.begin(), source.end());
    MemStream base(bytes.data(), 0, Goffset(bytes.size()), Object(objNull));
    GridStream stream(&base, width, height, sample_bits, grid, missing);
    stream.reset();
    std::vector<uint8_t> out;
    for (int c; (c = stream.getChar()) != EOF;) out.push_back(uint8_t(c));
    return out;
}

TEST(KitImageGrid, OnlyAnAxisFarLargerThanItsPixelsIsCut) {
    struct Case {
        int width, height;
        kit_matrix to_device;
        int grid_width, grid_height;
    };
    const Case cases[] = {
        {100, 100, {100, 0, 0, 100, 0, 0}, 100, 100},        // a sample per pixel
        {400, 100, {100, 0, 0, 100, 0, 0}, 400, 100},        // four per pixel: kept
        {401, 100, {100, 0, 0, 100, 0, 0}, 100, 100},        // more: one per pixel
        {100000, 100000, {50.5, 0, 0, -20, 0, 20}, 51, 20},  // y down, part pixels
        {1000, 1000, {0, 30, 40, 0, 0, 0}, 30, 40},          // turned a quarter
        {1000, 1000, {0, 0, 0, 0, 5, 5}, 1, 1},              // collapsed to a point
    };
    for (const Case& c : cases) {
        const ImageGrid grid = kitpdf::image_grid(c.width, c.height, c.to_device);
        EXPECT_EQ(grid.width, c.grid_width) << c.width;
        EXPECT_EQ(grid.height, c.grid_height) << c.height;
        EXPECT_EQ(grid.reduced(), c.grid_width != c.width || c.grid_height != c.height);
    }
}

// Grid sample (i, j) is the source sample under the centre of its cell, at
// every packing: sub-byte samples, several components and 16 bits; over rows
// wider than the reader's window, and with cells whose centre falls on the
// edge between two samples (1000 over 153: the 77th cell's); and over 6300
// cells, where the last sample of a grid byte is the first past a window.
TEST(KitImageGrid, GridSamplesAreTheSourceSamplesAtCellCentres) {
    const int height = 6;
    const int widths[][2] = {{12, 4}, {1000, 153}, {1000003, 6121}, {1000003, 6300}};
    for (const auto& size : widths) {
        const int width = size[0];
        for (int sample_bits : {1, 3, 8, 16, 24}) {
            const size_t row_bytes = (size_t(width) * size_t(sample_bits) + 7) / 8;
            std::vector<uint8_t> source(row_bytes * height);
            for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11 + i / 4093);
            ImageGrid grid;
            grid.width = size[1];
            grid.height = 3;
            grid.reduced_columns = grid.reduced_rows = true;
            const std::vector<uint8_t> out = ReadGrid(source, width, height, sample_bits, grid);
            const size_t grid_row = (size_t(grid.width) * size_t(sample_bits) + 7) / 8;
            ASSERT_EQ(out.size(), grid_row * size_t(grid.height)) << sample_bits;
            auto bit_at = [](const uint8_t* row, size_t bit) { return (row[bit / 8] >> (7 - bit % 8)) & 1; };
            int wrong = 0;
            for (int i = 0; i < grid.height; ++i) {
                const int source_row = (2 * i + 1) * height / (2 * grid.height);  // rows 1, 3, 5
                for (int j = 0; j < grid.width; ++j) {
                    // Columns 1, 4, 7, 10 of 12.
                    const auto column = size_t((2 * int64_t(j) + 1) * width / (2 * grid.width));
                    for (int b = 0; b < sample_bits; ++b) {
                        wrong += bit_at(out.data() + size_t(i) * grid_row, size_t(j * sample_bits + b)) !=
                                 bit_at(source.data() + size_t(source_row) * row_bytes,
                                        column * size_t(sample_bits) + size_t(b));
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << width << " " << sample_bits;
        }
    }
}

// The samples past the end of a stream that ends early are the byte the
// image's reader gives for missing data.
TEST(KitImageGrid, DataPastTheEndOfTheStreamIsTheMissingByte) {
    ImageGrid grid;
    grid.width = 2;
    grid.height = 50;
    grid.reduced_columns = grid.reduced_rows = true;
    const std::vector<uint8_t> source(150, 0x11);  // a row and a half of 100 samples
    for (const uint8_t missing : {0x00, 0xFF}) {
        const std::vector<uint8_t> out = ReadGrid(source, 100, 100, 8, grid, missing);
        ASSERT_EQ(out.size(), 100u);
        // Grid row 0 is source row 1, of which columns 0 .. 49 arrived: column 25 did, 75 not.
        EXPECT_EQ(out[0], 0x11);
        for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i], missing) << i;
    }
}

// Samples that arrived keep their value, zero bits too, whatever the missing
// byte the row starts from: 1-bit samples of alternating bytes, every fourth
// column kept.
TEST(KitImageGrid, ArrivedOneBitSamplesKeepTheirZerosOverAMissingByteOfOnes) {
    ImageGrid grid;
    grid.width = 16;
    grid.height = 1;
    grid.reduced_columns = true;
    const std::vector<uint8_t> source{0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F};  // 64 samples
    for (const uint8_t missing : {0x00, 0xFF}) {
        const std::vector<uint8_t> out = ReadGrid(source, 64, 1, 1, grid, missing);
        ASSERT_EQ(out.size(), 2u);
        // Columns 2, 6, 10, ... (the centres of four): 1 0 0 1 repeated.
        EXPECT_EQ(out[0], 0x99) << int(missing);
        EXPECT_EQ(out[1], 0x99) << int(missing);
    }
}

// What the chain saw of an image.
// One-dimensional fax data (K 0, BlackIs1) of 58 rows of 3001 pixels, made by
// Ghostscript's encoder: rows of every run length below 64 and of every
// make-up code in both colours, a white and a black row, then rows of long runs.
constexpr int kFaxWidth = 3001, kFaxHeight = 58;
const char kFaxHex[] =
    "dad0283205766a015701606835f832ec7f09031506556196500d43034883a06068350a41b3008d01dcd38658102f71019d40690b09c05e81"
    "9a0c3485c4179c1a420688ca0c68c406ca1e0668a0178101828e069c0cb706a16452061586b0e1af85c2d61960c140e0782c0405a0a02605"
    "0435a0d6030cd030d3e0d212c406bf034b86260d4520d55a501a0e0d81869201b81035541b098301866060eac302e1b341280d412c021028"
    "1034a707480604c1a8b8360106cc9386bc0102c0a0406ab884c1a03d382e7730cdf0d3507c03e2a08340c1086834e03ea04040d31306b290"
    "a4c30380f86a7065ab10081a034ac350581ac18341707f17405c76a88068381940c7068140d95e101af90e0740d0061136ac334186a24020"
    "680706c1b1c1f0332038a037a0349c3484c3346c35b830041a42a19c54289c380e0351486a561a15836681a0e1a626040b03506196282892"
    "28030e1a7093100771d83928650a06acc1ab82e0698190e0559b1ef40382604540d2362030cc1a061a8b41920b02405302e20367822406c7"
    "0629c021c3038672e0a2a06cd4703982c2eb40d6da501a3c1a85c51206cac104c331c0c24119020134c50335601b101a7a069e81a5a06994"
    "86b5030103970d72e09a02789509c0c2b1980cb141030ca71861aa100bcc1ac183586634378541b048354682061e60e4051831774068c197"
    "0ca030cc12050601e6381a82869606981013a8500840658181750194186ba06248b9130d52804120d6060c27150195406e2805cc07260e41"
    "830d03431c1414bd408100df40ca160e286ac1ac6c1e61942dcc1b3c17ac3349835d822b5e0c20060b0105c166a0c802b2d020186a0a035a"
    "40d21618118a86bc01840181a0a361a6521af61983619630348e380c0d54e1b16c1792502a14068501a4301a5386a0c0ceeaa0d680a900c5"
    "86c26c5c366060c034d60bc06978341c172816db66c32c0c5d1840d238aa03368196061af586b2402e2620c12a06998358806b290509c082"
    "90d517044e0b860b8902431c08ac331c1b207a869a73e0a2a0ba80691a051a037060d543986694838106656060e05ce1a638149970ce2a1c"
    "c0171718186ce0d3e0cc160d51b06810b034681afc1a06c360c09a8282e05e61b008354a008020d2100d05c304c34aa25005dc0b930d6560"
    "82c05d58699c3585839040619dc3026c5028980d340cee19981ac281a050819271972709e19950606c3481834130500c1bd01a86c34f01b2"
    "032c22564061a6e1a4a14c32d204a841c06833ab0a5c1d5866098674ec68344c341c3d834386b0d45c6187080e2e0b9403494035ea19a401"
    "04c3880d415069ac1a8982268a83505c0941ac2a4341826f41158690981160b8e0d2a0336a0cb280a9029709586950334702d8368a86b338"
    "b810261a76105838e0e7138142706c1318d034706b0a03588c30cb0c8083b4d4c0a80d06c1033c069a40d21b0a2036080cac0d8381c8149b"
    "6060660a06068033507419306898668e0606980a2d81b038c0d598340e0e52106018140d00c32871c0501659482ac103031306e200816069"
    "0619aacbc6020081b3c42038619500d02e5e1880b30cc4860c330484d022b0690619652898361705ca0349c1806080c34010c540c680d60c"
    "33f8362018140d03438080cdd4141483589041604130416c32a02e341aa901b8325004018a042541aa281a62a62a0c201b94049a1805ea0d"
    "5501480d7153039380a8a01410208030521ace1430cb038e1a4ac5160ca201b8989582e2c0dee38650d86bf834840d0380a869ac8360b065"
    "8c06a030cb3028b0a260dc4c348c065b86cb0ce52198ac35cb868176d7982d8173406da850205c4832ac1a7c34aa0d31019551a80d3481aa"
    "80c240d599f869505140d5034301711970f819a041a44c2040d6d6118186c101b06c20d038619ec10b8281ac80d40c34ea18e07615ba8067"
    "2a7e1a0b8109040619a9090181028604100b890674e05c4c5170d2d43410184e27034606689989c386b8b86714060c06af0518095074e1a8"
    "e1cf148340b8181c1aac3e06a280d83509ec2c83589869901ae814a0332a0cd15062a0606c34f50d62806aae0c35ec354083970851940351"
    "806b02061ce61c5834c5c17290961a0c45c3547032014098302e0d5c0d68031582e806a28068b0d8901a1403c08361af408061a50aa0cb13"
    "09c1942a1a0683332290c0c06261a950658196a05c4037290780a4c080123560c3545c381865680615bd032c202e406a201a740cad035c0c"
    "340d0668d871b071403090ec08500414e261eb06b08380906e2c0e9c6a19c0bd0179e5c0c0112b0d958695868261af50354021c1aca04807"
    "10196601a4504130d4ac3601018383a70d3d404ce0ac6e960d4600b830664a193115869040c7867500a341c04c20281a0160d8662806e660"
    "57e0f49c1a459083d035020bab313871a06350241c368a02960692b03aaa818e0cc98650db1b0300c338d811a8526083414202e2640c330e"
    "0d22e0c0a86870ca9817c0ca4ed58352b1c09604100d35861551586ba036c4c0c35870d0341b2b378206c501aa2018201a558360302ee1ab"
    "a1d8360a06594865e01180d0040615d406b4e1a0b80e9488480a416059c194a80d2e10a0113862b0c541a43860701d06ca01ba9832259130"
    "371c171506a152290d410994aeb051f9707261430a806e520d42c19d40658c02e280d5502ea036100d743c18814081ac6a403624069b0515"
    "86509065560c280d84037d035681aa904290210206060a433f0e05a02b70e38348b889c08480c130314681601060281414983770d31a0aa0"
    "c40668c0c1306c4810580c681a63020107f0d4ac1a8c0a70d8e040b06a9c082604170c70348605c541815403c040ca2c1310821c383069a0"
    "22406980cb081a84c352c1c48701e0cd520d52906cac080c33d419a2cc8d01a7334e0a1c352c05ce0a619890340e0f805c70d2ac171b0ca1"
    "01a7e0d24c32eb06c742c1350d8ac0b89038e02e1150114066840d09ccb86bf8300c1c807b105034681c20ce11402820331d1306bb0caf0d"
    "9c02caa06d0589da6406cc0a380b012342d0b03170ce03e6eb46a03e0680b00384034ea0d4903a73561b08050268e062c1ca41b020669806"
    "b161660d0605017250302418561ae281ab00d701a40419a3035a035ec361c34c0c1bd60d85d80e980d426e80d530c10126312062b322060c"
    "09828030714460106c08a9b0b01a8040d5518db15338172060e0818182a40e52061c1b00c1ab0b40d32e082a198ad030d89c35f407204406"
    "b01d402260c0406c29050201073d00b880cb0c9340a041802e521969c1a280d7318406b480b8d86b4c33cc33f0346a0d2ac11206bea19b80"
    "5d2037181ac04040c4520b8e196a04170615865a706fe1ade1a7e0d1a128d4265586b04ce0d3805d00d0241b06835ec30e1946030282d981"
    "865681a42e0e3605ce0d64c7c900d95834cc3300c2381751f828481a62a1a7318806b16170356a1381ac48340c0503800800800800800800"
    "80";

std::vector<uint8_t> fax_bytes() {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; kFaxHex[i] != 0; i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(kFaxHex + i, 2), nullptr, 16)));
    return bytes;
}

// A stream of bytes in memory that counts the times it is read from the start.
class CountedStream : public MemStream {
  public:
    CountedStream(char* bytes, size_t n, Object&& dict, int* resets)
        : MemStream(bytes, 0, Goffset(n), std::move(dict)), m_resets(resets) {}
    void reset() override {
        ++*m_resets;
        MemStream::reset();
    }

  private:
    int* m_resets;
};

// The bytes of `coded` through Poppler's fax decoder, or through a grid over
// it; `resets` counts the coded bytes read from their start.
std::vector<uint8_t> read_fax(const std::vector<uint8_t>& coded, bool black_is_1, const ImageGrid* grid, int* resets) {
    std::vector<char> bytes(coded.begin(), coded.end());
    auto* parms = new Dict(static_cast<XRef*>(nullptr));
    parms->add("Columns", Object(kFaxWidth));
    parms->add("Rows", Object(kFaxHeight));
    parms->add("BlackIs1", Object(black_is_1));
    Object dict(new Dict(static_cast<XRef*>(nullptr)));
    dict.dictAdd("Filter", Object(objName, "CCITTFaxDecode"));
    dict.dictAdd("DecodeParms", Object(parms));
    *resets = 0;
    auto* base = new CountedStream(bytes.data(), bytes.size(), std::move(dict), resets);
    // The decoder owns the stream under it.
    std::unique_ptr<Stream> fax(base->addFilters(base->getDict()));
    std::unique_ptr<GridStream> on_grid;
    Stream* stream = fax.get();
    if (grid != nullptr) {
        on_grid = std::make_unique<GridStream>(fax.get(), kFaxWidth, kFaxHeight, 1, *grid, uint8_t(0xFF));
        stream = on_grid.get();
    }
    stream->reset();
    std::vector<uint8_t> out;
    for (int c; (c = stream->getChar()) != EOF;) out.push_back(uint8_t(c));
    return out;
}

// The grid over fax data gives the samples the fax decoder's own rows give:
// read as runs where the rows are plain, by the decoder itself past a row that
// is not (data cut short, a byte spoilt), cut to fewer columns or not.
TEST(KitImageGrid, FaxRowsGiveTheSamplesOfTheirDecodedRows) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);  // the spoilt data's complaints
    const std::vector<uint8_t> whole = fax_bytes();
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    std::vector<uint8_t> spoilt = whole;
    spoilt[spoilt.size() / 3] ^= 0x5A;
    ImageGrid fewer_columns{397, 23, true, true}, fewer_rows{kFaxWidth, 23, false, true};
    struct Case {
        const char* name;
        const std::vector<uint8_t>* coded;
        bool black_is_1;
        const ImageGrid* grid;
    };
    const Case cases[] = {
        {"whole, cut columns", &whole, true, &fewer_columns},
        {"whole, white is 1", &whole, false, &fewer_columns},
        {"whole, every column", &whole, true, &fewer_rows},
        {"cut short", &cut, true, &fewer_columns},
        {"spoilt", &spoilt, true, &fewer_columns},
        {"spoilt, every column", &spoilt, false, &fewer_rows},
        {"whole, every column, white is 1", &whole, false, &fewer_rows},
    };
    for (const Case& c : cases) {
        int resets = 0;
        const std::vector<uint8_t> decoded = read_fax(*c.coded, c.black_is_1, nullptr, &resets);
        EXPECT_EQ(read_fax(*c.coded, c.black_is_1, c.grid, &resets),
                  ReadGrid(decoded, kFaxWidth, kFaxHeight, 1, *c.grid, 0xFF))
            << c.name;
        // Plain rows are all read as runs (the decoder's start and the run
        // reader's); a row that is not goes back to the decoder, once.
        EXPECT_EQ(resets, c.coded == &whole ? 2 : 3) << c.name;
    }
    globalParams->setErrQuiet(false);
}

struct SeenImage {
    std::vector<kit_image> images;
    int rows = 0;
    int64_t bytes = 0;
};
SeenImage g_seen;

int on_preimage(kit_device*, kit_image* image) {
    g_seen.images.push_back(*image);
    return 0;
}
int on_image(kit_device*, kit_image*, kit_image_row* row) {
    g_seen.rows += row->nrows;
    g_seen.bytes += row->length;
    return 0;
}
int on_postimage(kit_device*, kit_image*) { return 0; }

class KitImageSamplingPage : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        static const device_procs procs = [] {
            device_procs p{};
            p.preimage = on_preimage;
            p.image = on_image;
            p.postimage = on_postimage;
            return p;
        }();
        ASSERT_EQ(kit_install(&chain, &procs, nullptr, nullptr), 0);
        kit_set_current_chain(&chain);
        g_seen = {};
    }
    void TearDown() override {
        kit_set_current_chain(nullptr);
        kit_remove_all(&chain);
    }
    // Paints `content` with the image XObject /Im of the given dictionary
    // entries and data, at 2 pixels per point.
    int Paint(const std::string& content, const std::string& entries, const std::string& data) {
        const std::string image = "<< /Type /XObject /Subtype /Image " + entries + " /Length " +
                                  std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
        return pdffront_test::PaintPdf(dir.file("page.pdf"), content, "<< /XObject << /Im 5 0 R >> >>", nullptr,
                                       {image});
    }
    tess_test::TempDir dir;
    kit_chain chain{};
};

// A 100000 x 100000 image on a 100 x 50 pt area (200 x 100 pixels) goes down
// as 200 x 100 samples: its cost follows the pixels, not its samples.
TEST_F(KitImageSamplingPage, ImageFarLargerThanItsAreaGoesDownAsAGrid) {
    ASSERT_EQ(Paint("q 100 0 0 50 0 0 cm /Im Do Q",
                    "/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8", "short"),
              0);
    ASSERT_EQ(g_seen.images.size(), 1u);
    EXPECT_EQ(g_seen.images[0].width, 200);
    EXPECT_EQ(g_seen.images[0].height, 100);
    EXPECT_EQ(g_seen.rows, 100);
    EXPECT_EQ(g_seen.bytes, 200 * 100);
    // The grid covers the image's area: its matrix maps it onto the same square.
    const kit_matrix& m = g_seen.images[0].matrix;
    EXPECT_DOUBLE_EQ(m.a * 200, 200);
    EXPECT_DOUBLE_EQ(m.d * 100, 100);
}

// A row of 2.4 GB (600 million CMYK samples) at its own scale cannot go down
// as a row record: the page fails with limitcheck and a plain message, and no
// exception leaves the front end. Squeezed onto the page, the same image goes
// down as its grid and paints.
TEST_F(KitImageSamplingPage, RowsPastARecordsCountFailPlainly) {
    const std::string entries = "/Width 600000000 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8";
    EXPECT_EQ(Paint("q 300000000 0 0 1 0 0 cm /Im Do Q", entries, "x"), KIT_E_limitcheck);
    EXPECT_TRUE(g_seen.images.empty());
    g_seen = {};
    EXPECT_EQ(Paint("q 100 0 0 50 0 0 cm /Im Do Q", entries, "x"), 0);
    ASSERT_EQ(g_seen.images.size(), 1u);
    EXPECT_EQ(g_seen.images[0].width, 200);
    EXPECT_EQ(g_seen.rows, 1);
}

// Masks and stencil masks are cut the same way.
TEST_F(KitImageSamplingPage, MasksGoDownAsTheirGridToo) {
    ASSERT_EQ(Paint("q 100 0 0 50 0 0 cm /Im Do Q", "/Width 100000 /Height 100000 /ImageMask true /BitsPerComponent 1",
                    "short"),
              0);
    ASSERT_EQ(g_seen.images.size(), 1u);
    EXPECT_EQ(g_seen.images[0].kind, KIT_IMAGE_STENCIL);
    EXPECT_EQ(g_seen.images[0].width, 200);
    EXPECT_EQ(g_seen.images[0].height, 100);
}

}  // namespace
