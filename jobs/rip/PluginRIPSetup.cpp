// The PostScript that sets the job up inside the interpreter before the input: the separation
// order and spot colours, the halftone screens, the page device and the overprint rules.
#include <strings.h>

#include <cstring>
#include <vector>

#include "core/units/Quantity.h"
#include "jobs/rip/PSText.h"
#include "jobs/rip/PluginRIP.h"

namespace {

// Semicolons part the entries, each a name in parentheses, a frequency, an angle and a spot
// function, which is the form SetupScreening takes apart. The entry named * becomes the Default
// screen.
constexpr char kDefaultScreening[] =
    "(Cyan) 50lpi 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 Ellipse;(Black) 50lpi 45 Ellipse;(*) "
    "50lpi 45 Ellipse";

// The RGB colorants take the screens of their complements.
constexpr const char* kComplements[][2] = {{"(Cyan)", "(Red)"}, {"(Magenta)", "(Green)"}, {"(Yellow)", "(Blue)"}};

// Closes the dictionary and the userdict begin that SetupScreening's opening text leaves open, so
// it may only follow that text.
constexpr char kScreensEnd[] = ">> sethalftone\n<< /LockScreens true >> setuserparams end\n";

// Empty pieces are dropped, so "a,,b" gives two tokens and an index into the result counts
// non-empty pieces only.
std::vector<std::string> Tokens(const std::string& text, const char* separators) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

// The loop variable is unsigned because a signed char would hold a byte above 127 as a negative
// number, which would pass the test. An empty name counts as ASCII.
bool IsAscii(const std::string& name) {
    for (unsigned char c : name)
        if (c >= 128) return false;
    return true;
}

// The entries come with their own "cvn", so the interpreter builds an array of names, not strings,
// when it runs the brackets.
std::string NameList(const std::vector<std::string>& entries) {
    std::string text = "[\n";
    for (const std::string& entry : entries) text += entry;
    return text + "]";
}

// The name of a screening entry: what lies inside its first parenthesis, nested ones counted.
// False when the parentheses do not balance or there is none.
bool EntryName(const std::string& entry, std::string& name, size_t& rest) {
    const size_t open = entry.find('(');
    if (open == std::string::npos) return false;
    int depth = 1;
    for (size_t i = open + 1; i < entry.size(); ++i) {
        if (entry[i] == '(') ++depth;
        else if (entry[i] == ')' && --depth == 0) {
            // The name is cut to 99 characters, but rest still points behind the real closing
            // parenthesis. "(A (B)) 50lpi 45 Round" gives the name "A (B)" and rest 7.
            name = entry.substr(open + 1, i - open - 1).substr(0, 99);
            rest = i + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

bool PluginRIP::IsStopped() const { return m_ripState == kStateFlushing || m_ripState == kStateError; }

// Sends text to the interpreter for the Setup methods, which pass its result on. A stopped job or
// an absent m_dll gives -1, and a refusal gives Input's own code.
int PluginRIP::Write(const std::string& text) {
    if (IsStopped() || !m_dll) return -1;
    if (const int r = m_dll->Input(text.data(), int(text.size())); r != 0) {
        // A flushed job keeps saying so; any other refusal is an error.
        if (m_ripState != kStateFlushing) m_ripState = kStateError;
        return r;
    }
    // The state is looked at again because a job that stopped during Input must not pass for a
    // success.
    return IsStopped() ? -1 : 0;
}

// Fills two lists: ordered goes into SeparationOrder, all into SeparationColorNames. With five
// channels in cmyk and the handling "as-is|skip|as-is|as-is|to_process", ordered gets channels 1,
// 3 and 4, all gets 1 to 4, and the fifth is in neither.
int PluginRIP::SetupChannels() {
    const int count = m_jobOptions.GetListCount("chanOutChannelName");
    if (count <= 0) return -1;
    // The handling list is written with either separator.
    const std::vector<std::string> handling = Tokens(m_jobOptions.GetString("chanHandling", ""), ",|");
    const std::string space =
        m_jobOptions.GetBool("rasDualRes") ? "cmyk" : m_jobOptions.GetString("rasterColorSpace", "");
    // The number of leading channels that are process colours. From this index on, a channel needs
    // "as-is" or "skip" to be listed.
    const int process = space == "cmyk" || space == "multiink" ? 4 : space == "rgb" ? 3 : 1;
    std::vector<std::string> all, ordered;
    for (int i = 0; i < count; ++i) {
        // A channel beyond the end of the handling list has an empty handling: a process channel
        // is still listed, a later one is left out.
        const std::string how = size_t(i) < handling.size() ? handling[size_t(i)] : "";
        bool ordering = true;
        // Tested before the process count, so that a skipped spot channel keeps its place among
        // the colour names and is missing only from the order.
        if (how == "skip") ordering = false;
        else if (i >= process && how != "as-is") continue;
        std::string name = m_jobOptions.GetListItem("chanOutChannelName", i);
        // The input name at the same index stands in for an output name with bytes above 127.
        if (!IsAscii(name)) name = m_jobOptions.GetListItem("chanInChannelName", i);
        const std::string entry = "(" + EscapePSString(name.c_str()) + ") cvn\n";
        all.push_back(entry);
        if (ordering) ordered.push_back(entry);
    }
    const bool separations = m_cfg.GetRecord().separations != 0;
    std::string text = "<<\n/SeparationOrder " + NameList(ordered);
    if (separations) text += "\n/SeparationColorNames  " + NameList(all);
    text += "\n>>\nsetpagedevice\n";
    if (separations) {
        text += "userdict begin\n% Spot stuff\n/origcolorname " + NameList(all) + " def\n/newcolorname " +
                NameList(all) + kSpotProcedures;
    }
    return Write(text);
}

// Without a plate this writes a type 5 halftone holding one type 1 dictionary per entry. With a
// plate it writes a single type 1 halftone from the first entry that has the plate's name or is *.
// An entry that cannot be parsed gives -1 before anything is sent.
int PluginRIP::SetupScreening(const char* plate) {
    if (IsStopped()) return -1;
    std::string text =
        "userdict begin << /LockScreens false >> setuserparams << /HalftoneName /LumetraScreens "
        "/HalftoneType ";
    text += plate ? "1" : "5";

    // An empty "screening" counts as not set and falls through to "defaultscreening".
    const char* given = m_jobOptions.GetString("screening", nullptr);
    std::string working = given && *given ? given : m_jobOptions.GetString("defaultscreening", kDefaultScreening);
    for (const auto& pair : kComplements) {
        const size_t at = working.find(pair[0]);
        if (at == std::string::npos) continue;
        const size_t blank = working.find(' ', at);
        if (blank == std::string::npos) continue;
        const size_t end = working.find(';', blank);
        // Copies everything from the blank after the name up to the next semicolon, so "(Cyan)
        // 50lpi 108 Ellipse" adds ";(Red) 50lpi 108 Ellipse". For the last entry end is npos,
        // which as a length takes the rest of the text.
        working += std::string(";") + pair[1] + working.substr(blank, end == std::string::npos ? end : end - blank);
    }

    // These outlive the loop on purpose: without a * entry, the values of the last entry read
    // become the Default screen.
    double frequency = 50, angle = 45.0;
    std::string spot;
    bool sawDefault = false, written = false;

    // Spot channels converted to process need no screen of their own.
    std::vector<std::string> channels, handlings;
    // The index of the last channel found. The next search starts there and wraps round, so the
    // order of the entries does not matter.
    size_t search = 0;
    const std::string handlingText = m_jobOptions.GetString("chanHandling", "");
    const bool toProcess = handlingText.find("to_process") != std::string::npos;
    if (toProcess) {
        channels = Tokens(m_jobOptions.GetString("chanInChannelName", ""), ",|");
        handlings = Tokens(handlingText, ",|");
    }

    for (const std::string& entry : Tokens(working, ";")) {
        if (entry.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        std::string name;
        size_t rest = 0;
        if (!EntryName(entry, name, rest)) return -1;
        if (toProcess && !channels.empty()) {
            for (size_t step = 0; step < channels.size(); ++step) {
                const size_t at = (search + step) % channels.size();
                if (channels[at] == name) {
                    search = at;
                    break;
                }
            }
            // The name is compared once more because search keeps its old index when no channel
            // matched.
            if (search < handlings.size() && channels[search] == name && handlings[search] == "to_process") continue;
        }
        const std::string tail = entry.substr(rest);
        // Each buffer has room for the whole tail and its terminator, so no scanned field can
        // overrun it.
        std::vector<char> frequencyText(tail.size() + 1), function(tail.size() + 1);
        if (ScanPS(tail.c_str(), "%s %lf %[^;]", frequencyText.data(), &angle, function.data()) < 3) return -1;
        frequency = Ostrel::Quantity(std::string_view(frequencyText.data()), Ostrel::Unit_Line, Ostrel::Unit_Inch)
                        .ValueIn(Ostrel::Unit_Line, Ostrel::Unit_Inch);
        spot = function.data();
        if (name == "*") {
            name = "Default";
            sawDefault = true;
        }
        if (plate) {
            if (strcasecmp(plate, name.c_str()) == 0 || name == "Default") {
                text += FormatPS("/Frequency %lf /Angle %lf /SpotFunction LumetraScreenDict /%s get", frequency, angle,
                                 spot.c_str());
                return Write(text + kScreensEnd);
            }
            continue;
        }
        text +=
            FormatPS("\n(%s) cvn <</HalftoneType 1 /Frequency %lf /Angle %lf /SpotFunction LumetraScreenDict /%s get",
                     EscapePSString(name.c_str()).c_str(), frequency, angle, spot.c_str());
        text += " >>\n";
        written = true;
    }
    // Nothing has been sent yet, so the opening text is dropped whole and userdict is not left
    // open. A plate that no entry fits ends here too.
    if (!written) return Write("\n");
    // A type 5 halftone must have a Default entry, which serves the colorants not named in it.
    if (!sawDefault)
        text += FormatPS(
            "/Default <</HalftoneType 1 /Frequency %lf /Angle %lf /SpotFunction LumetraScreenDict /%s get >>\n",
            frequency, angle, spot.c_str());
    return Write(text + kScreensEnd);
}

// Sends orientation, mirroring and negative as separate page device requests and stops at the
// first that fails.
int PluginRIP::SetupPageDevice() {
    if (IsStopped()) return -1;
    int rotation = m_jobOptions.GetInt("layRotate", 0);
    if (m_colorUsage.IsLandscape()) rotation += 90;
    // A landscape input turned by 270 comes to 360, which is upright again. The check below
    // refuses other sums outside the four quarter turns, and the division by 90 then gives 0 to 3.
    if (rotation == 360) rotation = 0;
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return -1;
    const auto word = [](bool value) { return value ? "true" : "false"; };
    int r = Write(FormatPS("<</Orientation %d>>setpagedevice\n", rotation / 90));
    if (r == 0) r = Write(FormatPS("<</MirrorPrint %s>>setpagedevice\n", word(m_jobOptions.GetBool("layMirror"))));
    if (r == 0) r = Write(FormatPS("<</NegativePrint %s>>setpagedevice\n", word(m_jobOptions.GetBool("layNegative"))));
    return r;
}

// The device decides which pair of options counts: the "ctlw" ones for a dual resolution device,
// the "raster" ones otherwise.
int PluginRIP::SetupOverprint() {
    const bool dualRes = m_cfg.GetRecord().device == KELV_DEVICE_DUALRES;
    const bool preserve = m_jobOptions.GetBool(dualRes ? "ctlwPreserveOverprint" : "rasterPreserveOverprint");
    const bool force = m_jobOptions.GetBool(dualRes ? "ctlwForceBlackOverprint" : "rasterForceBlackOverprint");
    if (IsStopped()) return -1;
    const auto word = [](bool value) { return value ? "true" : "false"; };
    int r =
        Write(FormatPS("<</BlackOverprint %s /CMYKOverprint %s", word(force), word(preserve)) + ">>setuserparams\n");
    // One word serves both definitions below: "true" unless the input is already separated.
    const char* separated = word(!m_colorUsage.IsPreseparated());
    if (r == 0)
        r = Write(FormatPS("userdict begin /AGMCORE_in_rip_sep %s def /AGM_preserve_spots %s def end\n", separated,
                           separated));
    if (r == 0) r = Write("userdict begin /EnableOstrelPDFilter true def end\n");
    return r;
}
