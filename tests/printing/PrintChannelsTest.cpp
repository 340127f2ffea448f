// The print job's channel lists: the separation set-up, the lists of a ripped raster file and the
// cassette table.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

#include "core/base/ErrStack.h"
#include "jobs/rip/PSText.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginPrint.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printing/PrintTestSupport.h"

namespace {

using print_test::PrintSandbox;

// Each test gets its own fixture, so options start from the defaults. Members are built in
// declaration order and destroyed in reverse: the sandbox stands before the plugin and outlasts
// it, and `options` has to follow `plugin` because it refers into it.
class PrintChannelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin.GetPrefs().Create();
        plugin.DefineOptions();
    }
    // Writes just the keys given and leaves the others as they are. Several tests call it twice
    // and rely on values from the first call still being in force.
    void Set(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) options.SetString(key, value);
    }

    PrintSandbox sandbox;
    PluginPrint plugin;
    QBXOptsDb& options = plugin.GetJobOptions();
};

TEST_F(PrintChannelsTest, ASpotNamedLikeAProcessColourIsSeparatedUnderItsOwnName) {
    // The lists are matched by position: the fifth entry of each belongs to Red. The expected
    // lists keep the channels' own order, so Cyan comes first although its output order is 3.
    Set({{"chanOutChannelName", "Cyan|Magenta|Yellow|Black|Red"},
         {"output_channel_order", "3|2|1|4|5"},
         {"chanHandling", "as-is|as-is|as-is|as-is|as-is"}});
    const std::string process = "(Cyan) cvn\n(Magenta) cvn\n(Yellow) cvn\n(Black) cvn\n";
    // Compared byte for byte, including the two spaces after /SeparationColorNames. Only
    // /origcolorname keeps (Red); the other three arrays say (RedSpot), which keeps the spot apart
    // from a process colour of that name.
    const std::string expected = "<<\n/SeparationOrder [\n" + process + "(RedSpot) cvn\n]\n/SeparationColorNames  [\n" +
                                 process + "(RedSpot) cvn\n]\n>>\nsetpagedevice\nuserdict begin\n% Spot stuff\n" +
                                 "/origcolorname [\n" + process + "(Red) cvn\n] def\n/newcolorname [\n" + process +
                                 "(RedSpot) cvn\n]" + kSpotProcedures;
    EXPECT_EQ(plugin.ChannelSetupText(), expected);
}

TEST_F(PrintChannelsTest, GrayWithTheProcessChannelsOnlySendsNothing) {
    Set({{"chanOutChannelName", "Cyan|Magenta|Yellow|Black"}, {"rasterColorSpace", "gray"}});
    EXPECT_EQ(plugin.ChannelSetupText(), "");
    // rasterColorSpace is still gray from the first call. The four process channels now become the
    // one entry (Gray), and Gold follows it.
    Set({{"chanOutChannelName", "Cyan|Magenta|Yellow|Black|Gold"}, {"output_channel_order", "1|2|3|4|5"}});
    const std::string text = plugin.ChannelSetupText();
    EXPECT_NE(text.find("/SeparationOrder [\n(Gray) cvn\n(Gold) cvn\n]"), std::string::npos) << text;
}

TEST_F(PrintChannelsTest, AnUnprintedTrimweaveIsOnlyNamedAndFlattensPaths) {
    // Weed has output order -1, so it gets no plate, but its Trimweave handling still requires it
    // to be declared.
    Set({{"chanOutChannelName", "Cyan|Magenta|Yellow|Black|Weed"},
         {"output_channel_order", "3|2|1|4|-1"},
         {"chanHandling", "as-is|as-is|as-is|as-is|Trimweave"}});
    const std::string text = plugin.ChannelSetupText();
    EXPECT_NE(text.find("/SeparationOrder [\n(Cyan) cvn\n(Magenta) cvn\n(Yellow) cvn\n(Black) cvn\n]"),
              std::string::npos)
        << text;
    // The closing "]\n>>" ties the match to /SeparationColorNames, the last array of the
    // dictionary. The channel appears there as Trimweave, while /origcolorname below keeps its own
    // name, Weed.
    EXPECT_NE(text.find("(Black) cvn\n(Trimweave) cvn\n]\n>>"), std::string::npos) << text;
    EXPECT_NE(text.find("/origcolorname [\n(Cyan) cvn\n(Magenta) cvn\n(Yellow) cvn\n(Black) cvn\n(Weed) cvn\n]"),
              std::string::npos);
    EXPECT_NE(text.find("/stroke {\n\tflattenpath ostroke\n}"), std::string::npos);
    // A channel neither printed nor cut is left out everywhere.
    Set({{"chanHandling", "as-is|as-is|as-is|as-is|Spot"}});
    // Only the handling has changed; the output order of Weed is still -1. Without Trimweave, both
    // its name and the redefined stroke have to go.
    EXPECT_EQ(plugin.ChannelSetupText().find("Weed"), std::string::npos);
    EXPECT_EQ(plugin.ChannelSetupText().find("flattenpath"), std::string::npos);
}

// Spot names reach the interpreter as strings, and a name that is not ASCII by its own PostScript
// form, taken from its own position of the table.
TEST_F(PrintChannelsTest, SpotNamesAreStringsAndNonAsciiOnesTakeTheirOwnPostScriptForm) {
    // `psNames` runs parallel to `names`, and `separationOrder` is the expected end of the first
    // array. In the first case the two names differ on purpose: the ASCII name must come from
    // `names`, escaped, and not from the shorter PostScript form.
    const struct {
        const char* space;
        const char* names;
        const char* psNames;
        const char* separationOrder;
    } cases[] = {
        {"cmyk", "Cyan|Magenta|Yellow|Black|(INJECTED) print flush (x)", "Cyan|Magenta|Yellow|Black|(INJECTED) print",
         "(Black) cvn\n(\\(INJECTED\\) print flush \\(x\\)) cvn\n]"},
        // A DSC list gives its string token, a PDF its name's bytes; each at the channel's place.
        {"cmyk", "Cyan|Magenta|Yellow|Black|Gold|\303\234ber", "Cyan|Magenta|Yellow|Black|Gold|(\\334ber)",
         "(Gold) cvn\n(\\334ber) cvn\n]"},
        {"cmyk", "Cyan|Magenta|Yellow|Black|\303\234ber) exec (|Gold",
         "Cyan|Magenta|Yellow|Black|\303\234ber) exec (|Gold", "(\\303\\234ber\\) exec \\() cvn\n(Gold) cvn\n]"},
        // Colour spaces that drop or add process channels keep the spot at its own position.
        {"multiink", "Cyan|Magenta|Yellow|Black|\303\234ber", "Cyan|Magenta|Yellow|Black|(\\334ber)",
         "(Black) cvn\n(\\334ber) cvn\n]"},
        {"rgb", "Cyan|Magenta|Yellow|Black|\303\234ber", "Cyan|Magenta|Yellow|Black|(\\334ber)",
         "(Blue) cvn\n(\\334ber) cvn\n]"},
    };
    for (const auto& c : cases) {
        // Every key is written for each case, so none inherits from the one before. The last two
        // lists have six entries to cover the longest cases; with five names the sixth entry has
        // no channel.
        Set({{"rasterColorSpace", c.space},
             {"chanOutChannelName", c.names},
             {"chanInChannelNamePS", c.psNames},
             {"output_channel_order", "1|2|3|4|5|6"},
             {"chanHandling", "as-is|as-is|as-is|as-is|as-is|as-is"}});
        const std::string text = plugin.ChannelSetupText();
        const size_t order = text.find("/SeparationOrder");
        ASSERT_NE(order, std::string::npos) << c.names;
        // Cuts out the first array alone, since the same names appear again in the later ones and
        // could satisfy the search there.
        const std::string orderList = text.substr(order, text.find("/SeparationColorNames") - order);
        EXPECT_NE(orderList.find(c.separationOrder), std::string::npos) << c.names << "\n" << orderList;
        // No name stands outside a string: every entry of the three arrays is "(...) cvn".
        for (const char* array : {"/SeparationOrder [\n", "/SeparationColorNames  [\n", "/origcolorname [\n"}) {
            size_t at = text.find(array);
            ASSERT_NE(at, std::string::npos);
            at += std::strlen(array);
            // Walks the entries line by line until a line begins with the closing bracket.
            for (size_t end; (end = text.find('\n', at)) != std::string::npos && text[at] != ']'; at = end + 1) {
                const std::string line = text.substr(at, end - at);
                // The suffix ") cvn" is five characters long, so a longer line is needed for the
                // opening parenthesis to be a character of its own. It also keeps size() - 5 from
                // wrapping below zero.
                EXPECT_TRUE(line.front() == '(' && line.size() > 5 && line.compare(line.size() - 5, 5, ") cvn") == 0)
                    << line;
            }
        }
    }
}

TEST(ParsePSString, DecodesOneTokenAndRefusesAnUnmatchedParenthesis) {
    // `consumed` counts from the start of the text, leading blanks and both parentheses included:
    // two blanks plus the nine characters of "(a (b) c)" make 11. An escape counts as written, so
    // \334 adds four there but one byte to `out`.
    const struct {
        const char* text;
        bool ok;
        const char* out;
        size_t consumed;
    } cases[] = {
        {"  (a (b) c) rest", true, "a (b) c", 11},
        {"(\\334ber\\n\\)x)", true, "\334ber\n)x", 14},
        {"plain token", true, "plain", 5},
        {"(line\\\ncontinued)", true, "linecontinued", 17},
        {"a)b", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string out;
        size_t consumed = 0;
        EXPECT_EQ(PluginPrint::ParsePSString(c.text, out, &consumed), c.ok) << c.text;
        // After a refusal, neither the output nor the count is checked.
        if (!c.ok) continue;
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
}

TEST_F(PrintChannelsTest, NoOutputChannelsSendNothingAndFail) { EXPECT_EQ(plugin.SetupChannels(), -1); }

TEST_F(PrintChannelsTest, ARasterFileWithoutStoredOptionsGetsThemFromItsInks) {
    printers_test::RasterFile raster;
    // Five planes of 24 by 10 dots, one for each ink name; the size comes back below as
    // printing_wpix and printing_hpix.
    for (int i = 0; i < 5; ++i) raster.planes.push_back(printers_test::RandomPlane(24, 10, unsigned(i)));
    raster.inkNames = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};
    const std::string path = sandbox.temp.file("inks.qpm");
    ASSERT_TRUE(printers_test::WriteRasterFile(path, raster));
    ErrStack errors;
    ASSERT_EQ(plugin.LoadRasterFileOptions(&errors, path.c_str(), options), 0);
    EXPECT_STREQ(options.GetString("chanInChannelName", ""), "Cyan|Magenta|Yellow|Black|Gold");
    EXPECT_STREQ(options.GetString("printing_ink_ids", ""), "1|2|3|4|11");
    // The process inks get places 3, 2, 1 and 4, but the spot gets -1: it stays unprinted until
    // someone gives it a place.
    EXPECT_STREQ(options.GetString("output_channel_order", ""), "3|2|1|4|-1");
    EXPECT_EQ(options.GetInt("printing_wpix", 0), 24);
    EXPECT_EQ(options.GetInt("printing_hpix", 0), 10);
    // Lists that exist are never touched.
    options.SetString("chanInChannelName", "mine");
    // Keeping the existing list counts as success too, so the result is again 0.
    EXPECT_EQ(plugin.LoadRasterFileOptions(&errors, path.c_str(), options), 0);
    EXPECT_STREQ(options.GetString("chanInChannelName", ""), "mine");
}

TEST_F(PrintChannelsTest, StoredOptionsNeedTheirHeaderAndNeverNameThePrinter) {
    printers_test::RasterFile raster;
    raster.planes.push_back(printers_test::RandomPlane(8, 4, 1));
    const std::string path = sandbox.temp.file("stored.qpm");
    ASSERT_TRUE(printers_test::WriteRasterFile(path, raster));
    // Stores the text in the file's TARGETPRINTER tag and rewrites the directory. The ASSERT
    // leaves only the lambda, so the test itself runs on after a failed open.
    auto writeTarget = [&](const char* text) {
        TIFF* tif = TIFFOpen(path.c_str(), "r+");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_TARGETPRINTER, text);
        TIFFRewriteDirectory(tif);
        TIFFClose(tif);
    };
    ErrStack errors;
    writeTarget("Other\n-output_channel_order 1");
    // A separate job keeps this load out of the fixture's options, which the second half uses.
    PluginPrint other;
    other.GetPrefs().Create();
    other.DefineOptions();
    ASSERT_EQ(other.LoadRasterFileOptions(&errors, path.c_str(), other.GetJobOptions()), 0);
    // The first line is not "Everglaze", so the order stored after it must not be taken.
    EXPECT_FALSE(other.GetJobOptions().Exists("output_channel_order"));

    writeTarget(
        "Everglaze\n-output_channel_order 2|1 -printing_printer 10.1.1.1 -printing_printer_type ethernet "
        "-qpmextractfn /etc/passwd");
    // Set before loading, so that a value taken from the file would show as a change.
    options.SetString("printing_printer", "mine");
    ASSERT_EQ(plugin.LoadRasterFileOptions(&errors, path.c_str(), options), 0);
    EXPECT_STREQ(options.GetString("output_channel_order", ""), "2|1");
    EXPECT_STREQ(options.GetString("printing_printer", ""), "mine");
    // The option may exist with a default of its own; only the file's value "ethernet" is wrong
    // here.
    EXPECT_FALSE(options.Exists("printing_printer_type") &&
                 std::string(options.GetString("printing_printer_type", "")) == "ethernet");
    EXPECT_STRNE(options.GetString("qpmextractfn", ""), "/etc/passwd");
}

TEST_F(PrintChannelsTest, TheCassetteTableTakesTheFilesUseAndKeepsPlanesInPlace) {
    // The pointer is kept because the recorded calls are read through it below.
    auto* model = new print_test::CallRecordingModel<VeltoEG>;
    plugin.SetPrinterModel(model);
    // In the by-use list, -1 marks an ink the file does not use: here the black, fourth, and the
    // spot with id 11, fifth. The sixth channel, handled "as process", gets no entry in the
    // expected call.
    Set({{"chanHandling", "as-is|as-is|as-is|as-is|as-is|as process"},
         {"printing_ink_ids", "1|2|3|4|11|5"},
         {"printing_ink_ids_by_use", "1|2|3|-1|-1|5"},
         {"output_channel_order", "3|2|1|-1|4|-1"},
         {"output_channel_print_count", "1|1|1|1|2|1"}});
    int passes = 0;
    ASSERT_EQ(plugin.SetupCassettes(&passes), 0) << plugin.GetPrintLog();
    // Has to stop the test here, as back() on an empty list is undefined.
    ASSERT_FALSE(model->calls.empty());
    // The unused black keeps its plane unprinted; the unused spot loses its cassette.
    EXPECT_EQ(model->calls.back(),
              "SetCassettes 1:process:3:1 2:process:2:1 3:process:1:1 -1:process:-1:1 -1:spot:4:2");
    // Equals the highest print count in the table, which belongs to the fifth channel, even though
    // that one has lost its cassette.
    EXPECT_EQ(passes, 2);

    // Two print counts for six channels cannot be matched up, so the call fails. The whole log is
    // compared, so it may hold no text from the successful call before.
    Set({{"output_channel_print_count", "1|1"}});
    EXPECT_EQ(plugin.SetupCassettes(&passes), -1);
    EXPECT_EQ(plugin.GetPrintLog(), "Error getting Velto EG1/EG2/EG2sx/EG3 cassette ID's and printing order.\n");
}

}  // namespace
