// The set-up PostScript a RIP job sends before its input, byte for byte, on the fake library.
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <functional>
#include <string>

#include "jobs/rip/PSText.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/tools/fakekelv/FakeKelvHost.h"

namespace {

using jobs_test::TestRIPPlugin;

// The spot procedures line by line: the tabs at the start, then the text.
const std::pair<int, const char*> kSpotLines[] = {
    {0, " def"},
    {0, "/findcmykcustomcolor { 5 packedarray } bind def"},
    {0, "/setcustomcolor "},
    {0, "{ "},
    {0, "userdict begin"},
    {0, "% handle setcustomcolor arguments"},
    {0, "exch dup aload pop /OSTRELcustomname exch def pop pop pop pop exch"},
    {0, "/OSTRELcustomfound false def /OSTRELcustomindex 0 def /cindex 0 def"},
    {0, "% Locate custom color in origcolorname"},
    {0, "origcolorname"},
    {0, "{"},
    {1, "OSTRELcustomname eq "},
    {1, "{ /OSTRELcustomfound true def /OSTRELcustomindex cindex def } if"},
    {1, "/cindex cindex 1 add def"},
    {0, "} forall"},
    {0, "OSTRELcustomfound { "},
    {1, "OSTRELcustomindex statusdict begin processcolors end lt {"},
    {2, "newcolorname OSTRELcustomindex get OSTRELcustomname eq {"},
    {3, "/OSTRELcustomfound false def"},
    {2, "} if"},
    {1, "} if"},
    {0, "} if"},
    {0, "OSTRELcustomfound {"},
    {2, "% Install Separation spot color"},
    {0, ""},
    {2, "% (Rendering ) print OSTRELcustomname print (as ) print"},
    {2, "/OSTRELcustomname newcolorname OSTRELcustomindex get 40 string cvs def"},
    {0, "       % OSTRELcustomname == flush"},
    {2, "exch aload pop pop OSTRELcustomname 5 array astore setcustomcolorspace setcolor"},
    {0, "} {"},
    {2, "% Install CMYK * TINT simulation color"},
    {0, ""},
    {2, "% (Simulating ) print OSTRELcustomname == flush"},
    {2, "exch aload pop pop"},
    {2, "4 { 4 index mul 4 1 roll } repeat"},
    {2, "5 -1 roll pop"},
    {2, "setcmykcolor"},
    {0, "} ifelse"},
    {0, "end"},
    {0, "} bind def"},
    {0, ""},
    {0, "end"},
};

// An entry such as {2, "} if"} becomes two tabs, the text and a newline. The first entry, " def",
// ends the /newcolorname array, so this text must follow directly after that array's closing
// bracket.
std::string SpotText() {
    std::string text;
    for (const auto& [tabs, line] : kSpotLines) text += std::string(size_t(tabs), '\t') + line + "\n";
    return text;
}

// This opens three things that kUnlock closes: the userdict, the lock on screens, and the halftone
// dictionary, whose "<<" is matched by the first ">>" of kUnlock. The halftone type and its
// entries go between the two.
constexpr char kLock[] = "userdict begin << /LockScreens false >> setuserparams << /HalftoneName /LumetraScreens ";
constexpr char kUnlock[] = ">> sethalftone\n<< /LockScreens true >> setuserparams end\n";

// One plate's entry in a type 5 halftone: the name as key, a type 1 dictionary as value. The name
// is pasted in as it is, so parentheses in it must already be escaped; the numbers are texts
// because their six decimals are part of what is compared.
std::string Screen(const std::string& name, const char* frequency, const char* angle, const char* spot) {
    return "\n(" + name + ") cvn <</HalftoneType 1 /Frequency " + frequency + " /Angle " + angle +
           " /SpotFunction LumetraScreenDict /" + spot + " get >>\n";
}

// A job started on the fake library, driven from the test's thread as its worker would.
class PluginRIPSetupTest : public ::testing::Test {
  public:
    void SetUp() override {
        // The fake host is shared by the whole process, so what an earlier test or case left in it
        // is cleared before the job is set up.
        fake_kelv_host()->Reset();
        ASSERT_EQ(job.SetUpAsNew(), 0);
        job.SetInputFile(input.c_str());
    }
    void TearDown() override { job.StopHere(); }

    // The file the job rips, analysed as the print plug-in analyses it.
    void Input(const std::string& text) {
        // The stream is closed at the end of this statement, so the analysis on the next line
        // reads the whole text.
        std::ofstream(input) << text;
        job.AnalyseInput();
    }

    // What one step sent, or "(result r)" when it failed.
    std::string Sent(const std::function<int()>& step) {
        // The start waits for the first step, so that a case can set its options and its input
        // beforehand. Later calls use the job already started.
        if (!started) {
            EXPECT_EQ(job.StartHere(), 0);
            started = true;
        }
        // Whatever was sent up to here, the start included, is dropped, so that the result holds
        // the step's own text alone.
        fake_kelv_host()->record.input.clear();
        const int r = step();
        // Text sent before a failure is kept after the result. An expected "(result -1)" therefore
        // also proves that the step sent nothing.
        return r == 0 ? fake_kelv_host()->record.input
                      : "(result " + std::to_string(r) + ")" + fake_kelv_host()->record.input;
    }

    // Order matters among these members: input is made from temp, so temp comes first, and job
    // comes after folder and temp so that it is destroyed before them.
    jobs_test::KelvFolder folder{FAKE_KELV};
    tess_test::TempDir temp;
    std::string input = temp.file("input.ps");
    TestRIPPlugin job;
    bool started = false;
};

struct GoldenCase {
    const char* name;
    // This may be empty; the case then runs on the options the set-up gives.
    std::function<void(PluginRIPSetupTest&, TestRIPPlugin&)> arrange;
    std::function<int(TestRIPPlugin&)> step;
    std::string expected;
};

// Numbers and switches go in as text too, for example "90" for layRotate and "true" for layMirror.
void Set(TestRIPPlugin& job, const char* key, const char* value) { job.GetJobOptions().SetString(key, value); }

const std::string kBlack = Screen("Black", "50.000000", "45.000000", "Ellipse");
const std::string kDefault = Screen("Default", "50.000000", "45.000000", "Ellipse");

// A whole job's screens: Cyan, Magenta and Yellow of the default job (Cyan at
// `cyan` lpi), the plates `between`, then Red, Green and Blue with the screens of
// Cyan, Magenta and Yellow, and `last`.
std::string WholeJob(const std::string& between, const char* cyan = "50.000000", const std::string& last = "") {
    // The Cyan frequency is used twice, for Cyan and for Red, so a case that changes it needs to
    // pass it only once. Each caller puts its spots, and any Black or Default screens, in
    // `between`.
    return std::string(kLock) + "/HalftoneType 5" + Screen("Cyan", cyan, "108.000000", "Ellipse") +
           Screen("Magenta", "50.000000", "162.000000", "Ellipse") +
           Screen("Yellow", "50.000000", "90.000000", "Ellipse") + between +
           Screen("Red", cyan, "108.000000", "Ellipse") + Screen("Green", "50.000000", "162.000000", "Ellipse") +
           Screen("Blue", "50.000000", "90.000000", "Ellipse") + last + kUnlock;
}

// Strings at this level are built from top to bottom, so this one must stay below kBlack and
// kDefault, which it copies.
const std::string kDefaultWholeJob = WholeJob(kBlack + kDefault);

TEST_F(PluginRIPSetupTest, GoldenTexts) {
    const auto noScreening = [](PluginRIPSetupTest&, TestRIPPlugin& job) { Set(job, "screening", ""); };
    // An input with no orientation or plate comments, so nothing in the file changes what the
    // options ask for.
    const auto plain = [](PluginRIPSetupTest& t, TestRIPPlugin&) { t.Input("%!PS\nshowpage\n"); };
    const GoldenCase cases[] = {
        {"default screening, whole job", noScreening, [](TestRIPPlugin& j) { return j.SetupScreening(nullptr); },
         kDefaultWholeJob},
        {"job option default: no (*), a Default with Blue's screen", nullptr,
         [](TestRIPPlugin& j) { return j.SetupScreening(nullptr); },
         WholeJob(kBlack, "50.000000",
                  "/Default <</HalftoneType 1 /Frequency 50.000000 /Angle 90.000000 /SpotFunction LumetraScreenDict "
                  "/Ellipse get >>\n")},
        {"plate black takes the Black entry", noScreening, [](TestRIPPlugin& j) { return j.SetupScreening("black"); },
         std::string(kLock) +
             "/HalftoneType 1/Frequency 50.000000 /Angle 45.000000 /SpotFunction LumetraScreenDict /Ellipse get" +
             kUnlock},
        {"a plate no entry names takes (*)",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) {
             // Entries are divided by semicolons and hold a name in parentheses, a frequency, an
             // angle and a spot function. Orange matches none of them, so (*) gives it 45, 30 and
             // Line, sent as a single type 1 halftone instead of the type 5 of a whole job.
             Set(job, "screening", "(Cyan) 60lpi 15 Round;(*) 45lpi 30 Line");
         },
         [](TestRIPPlugin& j) { return j.SetupScreening("Orange"); },
         std::string(kLock) +
             "/HalftoneType 1/Frequency 45.000000 /Angle 30.000000 /SpotFunction LumetraScreenDict /Line get" +
             kUnlock},
        {"no (*) and no match: a newline", nullptr, [](TestRIPPlugin& j) { return j.SetupScreening("Orange"); }, "\n"},
        {"a spot converted to process has no screen",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) {
             Set(job, "screening",
                 "(Cyan) 50lpi 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 Ellipse;"
                 "(Orange) 60lpi 15 Round;(*) 50lpi 45 Ellipse");
             // The two channel lists are matched by position: Orange is fourth in the names and
             // to_process is fourth in the handling. Its screen is therefore missing from the
             // expected text although the screening option lists it.
             Set(job, "chanInChannelName", "Cyan,Magenta,Yellow,Orange");
             Set(job, "chanHandling", "as-is,as-is,as-is,to_process");
         },
         [](TestRIPPlugin& j) { return j.SetupScreening(nullptr); }, WholeJob(kDefault)},
        {"nested parentheses in a name are escaped, frequencies convert",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) {
             // 2 lines per millimetre are 2 x 25.4 = 50.8 per inch, while 85.5 without a unit
             // stays as it is. The inner pair in Pan(tone) belongs to the name, so the name ends
             // at the matching parenthesis and not at the first closing one.
             Set(job, "screening",
                 "(Cyan) 2lpmm 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 "
                 "Ellipse;(Pan(tone)) 85.5 7.25 Round;(*) 50lpi 45 Ellipse");
         },
         [](TestRIPPlugin& j) { return j.SetupScreening(nullptr); },
         WholeJob(Screen("Pan\\(tone\\)", "85.500000", "7.250000", "Round") + kDefault, "50.800000")},
        {"unbalanced parentheses fail and send nothing",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) { Set(job, "screening", "(Cyan 50lpi 108 Ellipse"); },
         [](TestRIPPlugin& j) { return j.SetupScreening(nullptr); }, "(result -1)"},
        {"an entry without three fields fails and sends nothing",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) {
             // The first entry is well formed and still nothing may be sent: the interpreter must
             // not be left with a halftone dictionary that was begun and never closed.
             Set(job, "screening", "(Cyan) 50lpi 108 Ellipse;(Black) 50lpi");
         },
         [](TestRIPPlugin& j) { return j.SetupScreening(nullptr); }, "(result -1)"},
        {"a long screening text is sent whole",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) {
             // Sixty spots make the text far longer than that of an ordinary job. The last spot,
             // the Blue screen after it and the closing text are looked for, so a cut anywhere
             // before the end shows.
             std::string text = "(Cyan) 50lpi 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 Ellipse";
             for (int i = 0; i < 60; ++i) text += ";(Spot number " + std::to_string(i) + ") 50lpi 45 Round";
             Set(job, "screening", text.c_str());
         },
         [](TestRIPPlugin& j) {
             const int r = j.SetupScreening(nullptr);
             std::string& sent = fake_kelv_host()->record.input;
             const bool whole = sent.find("(Spot number 59) cvn") != std::string::npos &&
                                sent.find("(Blue) cvn") != std::string::npos && sent.find(kUnlock) != std::string::npos;
             // The record is emptied so that the comparison sees the result alone. A cut text
             // returns 1 and shows as "(result 1)" where nothing is expected.
             sent.clear();
             return r != 0 ? r : whole ? 0 : 1;
         },
         ""},
        {"page device, landscape input turned 90 more",
         [](PluginRIPSetupTest& t, TestRIPPlugin& job) {
             // The landscape comment counts as one quarter turn and layRotate adds another, which
             // together make 180 degrees and so Orientation 2.
             t.Input("%!PS-Adobe-3.0\n%%Orientation: Landscape\n%%EndComments\nshowpage\n");
             Set(job, "layRotate", "90");
             Set(job, "layMirror", "true");
         },
         [](TestRIPPlugin& j) { return j.SetupPageDevice(); },
         "<</Orientation 2>>setpagedevice\n<</MirrorPrint true>>setpagedevice\n<</NegativePrint "
         "false>>setpagedevice\n"},
        {"page device, a rotation of 45 is refused",
         [](PluginRIPSetupTest& t, TestRIPPlugin& job) {
             t.Input("%!PS\nshowpage\n");
             // 45 is no multiple of a quarter turn. The refusal comes before any part of the page
             // device is sent, mirroring and negative included.
             Set(job, "layRotate", "45");
         },
         [](TestRIPPlugin& j) { return j.SetupPageDevice(); }, "(result -1)"},
        {"overprint of the default options", plain, [](TestRIPPlugin& j) { return j.SetupOverprint(); },
         "<</BlackOverprint false /CMYKOverprint true>>setuserparams\nuserdict begin /AGMCORE_in_rip_sep true def "
         "/AGM_preserve_spots true def end\nuserdict begin /EnableOstrelPDFilter true def end\n"},
        {"overprint of a pre-separated input",
         [](PluginRIPSetupTest& t, TestRIPPlugin& job) {
             // The %%CyanPlate comment marks the input as already separated. Against the case
             // before, both AGM switches turn to false, while BlackOverprint follows the option
             // and not the file.
             t.Input("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%CyanPlate: input.c\n%%EndComments\n");
             Set(job, "rasterForceBlackOverprint", "true");
         },
         [](TestRIPPlugin& j) { return j.SetupOverprint(); },
         "<</BlackOverprint true /CMYKOverprint true>>setuserparams\nuserdict begin /AGMCORE_in_rip_sep false def "
         "/AGM_preserve_spots false def end\nuserdict begin /EnableOstrelPDFilter true def end\n"},
        {"channels with a spot, separations on",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) {
             Set(job, "chanOutChannelName", "Cyan,Magenta,Yellow,Black,Or(ange)");
             Set(job, "chanInChannelName", "Cyan,Magenta,Yellow,Black,Or(ange)");
             // The skip stands third, so Yellow is missing from the separation order. It stays in
             // the colour names and in both spot arrays, where the PostScript finds a colour by
             // its index.
             Set(job, "chanHandling", "as-is,as-is,skip,as-is,as-is");
             // With separations on, the colour names and the spot procedures are sent as well; the
             // next case turns them off and gets the separation order alone.
             job.GetKelvCfg().GetRecord().separations = 1;
         },
         [](TestRIPPlugin& j) { return j.SetupChannels(); },
         "<<\n/SeparationOrder [\n(Cyan) cvn\n(Magenta) cvn\n(Black) cvn\n(Or\\(ange\\)) cvn\n]\n"
         "/SeparationColorNames  [\n(Cyan) cvn\n(Magenta) cvn\n(Yellow) cvn\n(Black) cvn\n(Or\\(ange\\)) cvn\n]\n"
         ">>\nsetpagedevice\nuserdict begin\n% Spot stuff\n/origcolorname [\n(Cyan) cvn\n(Magenta) cvn\n(Yellow) "
         "cvn\n(Black) cvn\n(Or\\(ange\\)) cvn\n] def\n/newcolorname [\n(Cyan) cvn\n(Magenta) cvn\n(Yellow) cvn\n"
         "(Black) cvn\n(Or\\(ange\\)) cvn\n]" +
             SpotText()},
        {"channels without separations; a spot not as-is is dropped, a non-ASCII name listed by its input name",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) {
             // The fifth output name holds bytes beyond ASCII, so its input name, Green, is listed
             // in its place.
             Set(job, "chanOutChannelName", "Cyan,Magenta,Yellow,Black,Gr\xc3\xbcn,Gold");
             Set(job, "chanInChannelName", "Cyan,Magenta,Yellow,Black,Green,Gold");
             // Bars divide this list where the case before used commas, and both are understood.
             // Gold is not as-is, so it is left out of the order.
             Set(job, "chanHandling", "as-is|as-is|as-is|as-is|as-is|as process");
             job.GetKelvCfg().GetRecord().separations = 0;
         },
         [](TestRIPPlugin& j) { return j.SetupChannels(); },
         "<<\n/SeparationOrder [\n(Cyan) cvn\n(Magenta) cvn\n(Yellow) cvn\n(Black) cvn\n(Green) cvn\n]\n>>\n"
         "setpagedevice\n"},
        {"no output channels: nothing",
         [](PluginRIPSetupTest&, TestRIPPlugin& job) { job.GetJobOptions().Remove("chanOutChannelName"); },
         [](TestRIPPlugin& j) { return j.SetupChannels(); }, "(result -1)"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each takes down and sets up again by hand. The first
        // round stops a job that was set up but never started.
        TearDown();
        fake_kelv_host()->Reset();
        // Without this, Sent would take the new job for a started one and run the step without
        // StartHere.
        started = false;
        // Options set by the case before must not reach this one, so the job is emptied before
        // SetUp fills it again.
        job.Reset();
        SetUp();
        if (c.arrange) c.arrange(*this, job);
        EXPECT_EQ(Sent([&] { return c.step(job); }), c.expected);
    }
}

TEST(EscapePSString, OctalForControlAndHighBytesBackslashBeforeParensAndBackslash) {
    // A tab is 9, octal 011, and a newline is 10, octal 012; the two UTF-8 bytes C3 and BC become
    // 303 and 274. The byte 7F passes unchanged, so the octal form is used below the space and
    // from 80 up.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"a(b)c\\d", "a\\(b\\)c\\\\d"},
        {"tab\tnl\n", "tab\\011nl\\012"},
        {"Gr\xc3\xbcn", "Gr\\303\\274n"},
        {"\x7f~", "\x7f~"},
        {"", ""},
    };
    for (const auto& [source, expected] : cases) EXPECT_EQ(EscapePSString(source), expected) << source;
    // Four times the source, with no limit of its own.
    EXPECT_EQ(EscapePSString(std::string(5000, '\x01').c_str()).size(), 20000u);
}

// Numbers go into PostScript with a decimal point whatever the user's locale says.
TEST(FormatPS, NumbersInTheCLocaleWhateverTheUsersLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A copy is needed because a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    bool switched = false;
    // Names differ between systems and a locale may not be installed. A call that fails returns
    // null and changes nothing, so the first one that works is kept.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    // Under such a locale plain printf would write 612,500000, which PostScript does not read as a
    // number.
    EXPECT_EQ(FormatPS("%f %lf", 612.5, 0.25), "612.500000 0.250000");
    double value = 0;
    // A scan that follows the locale would stop at the point and still return 1, with 7 as the
    // value, so the value is checked as well as the count.
    EXPECT_EQ(ScanPS("7.25", "%lf", &value), 1);
    EXPECT_EQ(value, 7.25);
    // The locale belongs to the whole process, so it is put back before the skip below leaves the
    // test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The checks above have run in any case; the skip reports that they proved nothing about a
    // decimal comma.
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma on this machine";
}

}  // namespace
