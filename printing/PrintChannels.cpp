// The print job's channel lists: parallel "|"-separated job options, one item per channel. They
// are set up from a new input's analysis or restored from a ripped raster file, turned into the
// separation set-up sent to the RIP, and into the printer model's cassette table.
#include <strings.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/base/RegularFile.h"
#include "core/base/SplitString.h"
#include "core/tiff/TIFFFile.h"
#include "jobs/rip/PSText.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginPrint.h"

namespace {

// The channel lists start with cyan, magenta, yellow and black, so index 4 is the first spot.
constexpr int kProcessChannels = 4;

std::vector<std::string> Items(const QBXOptsDb& options, const char* key) {
    std::vector<std::string> items;
    SplitString(options.GetString(key, ""), items, "|");
    return items;
}

// Splits the option into items; false when it has none.
bool ItemsOf(const QBXOptsDb& options, const char* key, std::vector<std::string>& items) {
    return SplitString(options.GetString(key, ""), items, "|");
}

int StoreItems(QBXOptsDb& options, const char* key, const std::vector<std::string>& items) {
    std::string text;
    JoinStrings(items, text, "|");
    return options.SetString(key, text);
}

bool IsAscii(const std::string& name) {
    for (unsigned char c : name)
        if (c >= 128) return false;
    return true;
}

// Compares with case, unlike the tests of the colour space and handlings.
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Each entry brings its own line end; no entries give an empty array.
std::string NameArray(const std::vector<std::string>& entries) {
    std::string text = "[\n";
    for (const std::string& entry : entries) text += entry;
    return text + "]";
}

// BeginPage receives a page count, which the pop removes. The fill covers the whole page on the
// mask plate, and with overprinting off later marks knock it out, so the plate keeps what the page
// leaves unpainted. The gsave and grestore pair hides the colour and clip changes from the page.
constexpr char kCutoutBeginPage[] =
    "false setoverprint % turn overprinting off\n<<\n/BeginPage {\npop\ngsave\n% 100% fill of cutout plate\n"
    "[/Separation (Shape mask) cvn /DeviceGray {} ] setcolorspace\n1 setcolor\ninitclip clippath fill\n"
    "grestore\n}\n>>\nsetpagedevice\n";

// Curves become straight segments before each stroke, fill or clip. The operators are first saved
// under new names, since the new definitions would otherwise call themselves. A document's own
// setflat only drops its operand, so it cannot change the flatness.
constexpr char kFlattenPaths[] =
    "0 setflat\n/setflat { pop } bind def\n/ostroke /stroke load bind def\n/stroke {\n\tflattenpath ostroke\n} "
    "bind def\n/ofill /fill load bind def\n/fill {\n\tflattenpath ofill\n} bind def\n/oclip /clip load bind "
    "def\n/clip {\n\tflattenpath oclip\n} bind def\n";

// Ignores a document's wish to overprint, which would leave the mask standing under its marks.
// bind replaces the inner setoverprint by the operator before the new definition is stored, so it
// does not call itself.
constexpr char kCutoutOverprint[] = "/setoverprint {\npop false setoverprint\n} bind def\n";

}  // namespace

// Works in two ways. Without an input channel list, all lists are made from the analysis. With
// one, the user's cassettes and orders stay and only channels having neither are filled from a
// fresh proposal.
int PluginPrint::InitChannelOptions(ErrStack*, QBXOptsDb& options, CWnd*, const ColorUsageFile& info) {
    VeltoEG* model = m_model.get();
    std::unique_ptr<VeltoEG> own;
    // A call for a hot folder may come before a printer model exists; a default model then
    // proposes the cassettes and lives until the return.
    if (!model) model = (own = std::make_unique<VeltoEG>()).get();
    if (!*options.GetString("chanInChannelName", "")) {
        // The four process names are there whatever the file uses, because later code finds
        // channels by position. A file with the spot Gold gives Cyan, Magenta, Yellow, Black,
        // Gold.
        std::vector<std::string> names = {"Cyan", "Magenta", "Yellow", "Black"}, psNames = names, spots;
        std::map<std::string, std::string> simulations;
        for (const Colorant& colorant : info.GetColorants()) {
            if (!colorant.spot) continue;
            names.push_back(colorant.name);
            // Keeps this list parallel to the names: the form written in the file where there is
            // one, else the name itself.
            psNames.push_back(colorant.writtenName.empty() ? colorant.name : colorant.writtenName);
            spots.push_back(colorant.name);
            simulations[colorant.name] =
                FormatPS("%f %f %f %f", colorant.cyan, colorant.magenta, colorant.yellow, colorant.black);
        }
        std::vector<std::string> values;
        // Holds spots only, so it is four items shorter than the names: its first value belongs to
        // the fifth channel.
        for (const std::string& spot : spots) values.push_back(simulations[spot]);
        StoreItems(options, "chanInChannelName", names);
        StoreItems(options, "chanInChannelNamePS", psNames);
        StoreItems(options, "input_channel_simulations", values);
        if (!model->FillCassetteOptions(options.GetDb(), "chanInChannelName", "printing_ink_ids",
                                        "output_channel_order", "output_channel_print_count"))
            return -1;
        // Emptied so that ApplyChannelDefaults sees a wrong count and makes handlings for the new
        // channels.
        options.SetString("chanHandling", "");
        return 0;
    }

    // The user's lists exist: fill the channels that have neither cassette nor order.
    std::vector<std::string> ids, orders;
    // Both lists must exist and have the same length. Otherwise no item can be matched to its
    // channel, and the proposal replaces both.
    const bool consistent = ItemsOf(options, "printing_ink_ids", ids) &&
                            ItemsOf(options, "output_channel_order", orders) && ids.size() == orders.size();
    // Made in a database of its own, since filling the job's options directly would overwrite the
    // user's lists.
    QBXOptsDb proposal;
    proposal.Create();
    proposal.SetString("chanInChannelName", options.GetString("chanInChannelName", ""));
    if (!model->FillCassetteOptions(proposal.GetDb(), "chanInChannelName", "printing_ink_ids", "output_channel_order",
                                    "output_channel_print_count"))
        return -1;
    const std::vector<std::string> proposedIds = Items(proposal, "printing_ink_ids");
    const std::vector<std::string> proposedOrders = Items(proposal, "output_channel_order");
    if (!consistent) {
        if (options.SetString("printing_ink_ids", proposal.GetString("printing_ink_ids", "")) != 0) return -1;
        return options.SetString("output_channel_order", proposal.GetString("output_channel_order", "")) != 0 ? -1 : 0;
    }
    bool changed = false;
    int first = 0;  // the lowest positive order from the fifth channel on
    for (size_t i = 0; i < ids.size(); ++i) {
        // Both values must be -1. A channel with a cassette but the order -1 is one the user chose
        // not to print, and it stays so.
        if (ids[i] == "-1" && orders[i] == "-1" && i < proposedIds.size() && i < proposedOrders.size()) {
            ids[i] = proposedIds[i];
            orders[i] = proposedOrders[i];
            changed = true;
        }
        const int order = std::atoi(orders[i].c_str());
        if (i == kProcessChannels) first = order;
        else if (i > kProcessChannels && order > 0 && order < first) first = order;
    }
    // With no gap filled the stored lists stay exactly as they are, the process orders included.
    if (!changed) return 0;
    for (size_t i = 0; i < kProcessChannels && i < orders.size() && i < proposedOrders.size(); ++i)
        orders[i] = proposedOrders[i];
    if (first >= 1 && first <= kProcessChannels)
        for (size_t i = kProcessChannels; i < orders.size(); ++i)
            orders[i] = std::to_string(std::atoi(orders[i].c_str()) - first + 5);
    if (StoreItems(options, "printing_ink_ids", ids) != 0) return -1;
    return StoreItems(options, "output_channel_order", orders) != 0 ? -1 : 0;
}

// Returns 0 also when the path is no readable raster file; -1 means that the ink names or the
// cassettes could not be had.
int PluginPrint::LoadRasterFileOptions(ErrStack*, const char* path, QBXOptsDb& options) {
    // An order already present means the options are set up; reading the file again would undo the
    // user's changes.
    if (options.IsValid() && options.Exists("output_channel_order")) return 0;
    // Only a file's own bytes are read: opening a pipe or a device would wait for a writer.
    if (!path || !IsRegularFile(path)) return 0;
    Ostrel::TIFFFile file;
    if (!file.Open(path, "r")) return 0;
    if (!options.IsValid()) DefineOptions();
    TIFF* tif = file.GetTIFF().get();
    char* target = nullptr;
    if (TIFFGetField(tif, TIFFTAG_TARGETPRINTER, &target) && target) {
        constexpr char kHeader[] = "Everglaze\n";
        // The comparison leaves out the terminating zero, so it covers ten characters, and the
        // options start right behind them. A tag with another header adds no options, and the ink
        // names are not tried then.
        if (strncasecmp(target, kHeader, sizeof kHeader - 1) == 0) {
            QBXOptsDb stored;
            stored.Create();
            stored.LoadCmd(target + sizeof kHeader - 1);
            // The file's settings never choose the printer or the output behind the user's back.
            for (const char* key : {"printing_printer", "printing_printer_type", "printing_printer_model",
                                    "qpmextractfn", "outputFile", "outputDir"})
                stored.Remove(key);
            options.Merge(stored.GetDb());
        }
    } else {
        // Without the tag the ink names are the only source of channels, and the model proposes
        // cassettes for them.
        std::vector<std::string> inks;
        if (!file.GetInkNames(inks)) return -1;
        StoreItems(options, "chanInChannelName", inks);
        VeltoEG* model = m_model.get();
        std::unique_ptr<VeltoEG> own;
        if (!model) model = (own = std::make_unique<VeltoEG>()).get();
        if (!model->FillCassetteOptions(options.GetDb(), "chanInChannelName", "printing_ink_ids",
                                        "output_channel_order", "output_channel_print_count"))
            return -1;
    }
    Ostrel::Dimension size;
    if (file.GetImageSize(size)) {
        // Adding a half rounds to the nearest pixel: 2399.6 is stored as 2400. A file without a
        // size leaves both options as they were.
        options.SetInt("printing_wpix", int(size.GetWidth().GetValue() + 0.5));
        options.SetInt("printing_hpix", int(size.GetHeight().GetValue() + 0.5));
    }
    return 0;
}

bool PluginPrint::ParsePSString(const char* text, std::string& out, size_t* consumed) {
    out.clear();
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t') ++p;
    // Counts open parentheses. Only the outermost pair is dropped, so "(a(b)c)" gives a(b)c, and a
    // blank ends the token only outside of them.
    int depth = 0;
    for (; *p; ++p) {
        const char c = *p;
        if (c == ' ' && depth == 0) break;
        if (c == '(') {
            if (depth++ > 0) out += c;
            continue;
        }
        if (c == ')') {
            // On this exit consumed is not set, so a caller may use it only after true.
            if (depth == 0) return false;
            if (--depth == 0) {
                // Steps past the closing parenthesis before leaving, so it counts as read: for
                // "(ab) x" consumed is 4.
                ++p;
                break;
            }
            out += c;
            continue;
        }
        // A backslash as the very last character has nothing to escape and stands for itself.
        if (c != '\\' || !p[1]) {
            out += c;
            continue;
        }
        const char e = *++p;
        if (const char letter = PSEscapeChar(e)) {
            out += letter;
        } else if (e >= '0' && e <= '3' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7') {
            // Three octal digits make one byte: \101 is 64 + 0 + 1 = 65, the letter A. The first
            // digit stops at 3, so the value stays within 255.
            out += char((e - '0') * 64 + (p[1] - '0') * 8 + (p[2] - '0'));
            p += 2;
        } else if (e != '\n') {  // a backslash before a line end joins the lines
            out += e;
        }
    }
    if (consumed) *consumed = size_t(p - (text ? text : ""));
    return true;
}

// Brings the lists to the plates of the raster's colour space, renames spots that clash with
// process names, and writes the plate order, the old and new names and the needed redefinitions.
// Names, orders, handlings and origins are four parallel lists: a change to one must be made to
// all.
std::string PluginPrint::ChannelSetupText() {
    std::vector<std::string> names = Items(m_jobOptions, "chanOutChannelName");
    if (names.empty()) return std::string();
    std::vector<std::string> orders = Items(m_jobOptions, "output_channel_order");
    std::vector<std::string> handlings = Items(m_jobOptions, "chanHandling");
    const bool cutout = m_jobOptions.GetBool("printing_mask_cutout");
    // Short lists read as channels printed as they are.
    orders.resize(names.size(), "0");
    handlings.resize(names.size(), "");
    // Each channel's position in the job's channel lists (-1 for the channels added here), where
    // its PostScript form is found.
    std::vector<int> origin(names.size());
    for (size_t i = 0; i < origin.size(); ++i) origin[i] = int(i);
    // The mask is the last channel. Its order 0 is not -1, so it counts as printed and gets a
    // plate.
    if (cutout) {
        names.push_back("Shape mask");
        orders.push_back("0");
        handlings.push_back("Cutout");
        origin.push_back(-1);
    }
    // The position moves on with each name, so they end up in the order given. Their order of -1
    // does no harm, as process plates are printed regardless of it.
    auto insert = [&](size_t at, std::initializer_list<const char*> added) {
        for (const char* name : added) {
            names.insert(names.begin() + long(at), name);
            orders.insert(orders.begin() + long(at), "-1");
            handlings.insert(handlings.begin() + long(at), "Process");
            origin.insert(origin.begin() + long(at), -1);
            ++at;
        }
    };
    // Brings the front to four process places. "Black|Gold" gets Red, Green and Blue before it;
    // "Cyan|Magenta|Yellow|Gold" gets Black at index 3. The cases below rely on these four.
    if (strcasecmp(names[0].c_str(), "Cyan") != 0) insert(0, {"Red", "Green", "Blue"});
    else if (!(names.size() > 3 && strcasecmp(names[3].c_str(), "Black") == 0)) insert(3, {"Black"});

    auto erase = [&](size_t from, size_t count) {
        for (auto* list : {&names, &orders, &handlings})
            list->erase(list->begin() + long(from), list->begin() + long(from + count));
        origin.erase(origin.begin() + long(from), origin.begin() + long(from + count));
    };
    const std::string space = m_jobOptions.GetString("rasterColorSpace", "");
    // The number of leading process plates, and so the index of the first spot. It must follow
    // each erase below.
    size_t process = 4;
    if (strcasecmp(space.c_str(), "cmy") == 0 || strcasecmp(space.c_str(), "rgb") == 0) {
        names[0] = "Red", names[1] = "Green", names[2] = "Blue";
        erase(3, 1);
        process = 3;
    } else if (strcasecmp(space.c_str(), "gray") == 0 || strcasecmp(space.c_str(), "grey") == 0) {
        // Four names mean there is no spot and no mask, and a plain gray raster needs no set-up.
        // Otherwise the black place becomes Gray and the spots follow from index 1.
        if (names.size() == 4) return std::string();
        erase(0, 3);
        names[0] = "Gray";
        process = 1;
    } else if (strcasecmp(space.c_str(), "multiink") == 0) {
        erase(0, 3);
        process = 1;
    }

    // Copied before the renaming, because the file still uses the old names and both are sent as
    // pairs.
    const std::vector<std::string> oldNames = names;
    // A spot called "Red" would share its name with a process plate, so its plate becomes
    // "RedSpot".
    for (size_t i = process; i < names.size(); ++i)
        if (IsOneOf(names[i], {"Cyan", "Magenta", "Yellow", "Black", "Red", "Green", "Blue", "Gray", "Grey"}))
            names[i] += "Spot";
    // Every name goes to the interpreter as a string, never as program text. A name that is not
    // ASCII is named as the file names it: its PostScript form, a string token or the bytes of a
    // PDF name.
    const std::vector<std::string> psNames = Items(m_jobOptions, "chanInChannelNamePS");
    // Looks the form up through origin, since inserting and erasing have moved the channels away
    // from their places in the job's lists. Added channels and those without a form keep the name
    // given.
    auto fileName = [&](size_t i, const std::string& shown) {
        const int at = origin[i];
        if (at < 0 || size_t(at) >= psNames.size() || psNames[size_t(at)].empty()) return shown;
        const std::string& form = psNames[size_t(at)];
        std::string decoded;
        if (form[0] == '(' && ParsePSString(form.c_str(), decoded, nullptr)) return decoded;
        return form;
    };
    // Escaping keeps a parenthesis in a name from ending the string, and cvn makes a name of it
    // that may hold blanks.
    auto entry = [](const std::string& name) { return "(" + EscapePSString(name.c_str()) + ") cvn\n"; };
    std::vector<std::string> order, oldList, newList;
    bool flatten = false;
    for (size_t i = 0; i < names.size(); ++i) {
        // Process plates are printed whatever their order says; a spot is left out only by -1.
        const bool printed = i < process || orders[i] != "-1";
        const bool ascii = IsAscii(names[i]);
        const std::string oldEntry = entry(ascii ? oldNames[i] : fileName(i, oldNames[i]));
        if (printed) {
            const std::string newEntry = entry(ascii ? names[i] : fileName(i, names[i]));
            order.push_back(newEntry);
            oldList.push_back(oldEntry);
            newList.push_back(newEntry);
        } else if (strcasecmp(handlings[i].c_str(), "Cut line") == 0 ||
                   strcasecmp(handlings[i].c_str(), "Trimweave") == 0) {
            newList.push_back(strcasecmp(handlings[i].c_str(), "Cut line") == 0 ? "(Contour) cvn\n"
                                                                                : "(Trimweave) cvn\n");
            // A cut line gets a new name but no place in the plate order. Old and new names are
            // added together, so equal positions stay pairs. Other unprinted spots enter none of
            // the lists.
            oldList.push_back(oldEntry);
            flatten = true;
        }
    }
    std::string text = "<<\n/SeparationOrder " + NameArray(order) + "\n/SeparationColorNames  " + NameArray(newList) +
                       "\n>>\nsetpagedevice\n";
    if (cutout) text += kCutoutBeginPage;
    // The redefinitions go into userdict, which is searched before systemdict, so the page's own
    // calls find them.
    text += "userdict begin\n";
    if (flatten) text += kFlattenPaths;
    if (cutout) text += kCutoutOverprint;
    text += "% Spot stuff\n/origcolorname " + NameArray(oldList) + " def\n/newcolorname " + NameArray(newList) +
            kSpotProcedures;
    return text;
}

int PluginPrint::SetupChannels() {
    if (Items(m_jobOptions, "chanOutChannelName").empty()) {
        WriteLog("The job's options name no output channels.");
        return -1;
    }
    // An empty text is no failure here: a gray job without spots simply sends nothing.
    const std::string text = ChannelSetupText();
    return text.empty() ? 0 : Write(text);
}

// Turns the five lists into arrays for the printer model, with one entry for each process channel
// and each printed spot.
int PluginPrint::SetupCassettes(int* lastPasses) {
    std::vector<std::string> handlings, ids, orders, used, passes;
    const bool split = ItemsOf(m_jobOptions, "chanHandling", handlings) &&
                       ItemsOf(m_jobOptions, "printing_ink_ids", ids) &&
                       ItemsOf(m_jobOptions, "output_channel_order", orders) &&
                       ItemsOf(m_jobOptions, "printing_ink_ids_by_use", used) &&
                       ItemsOf(m_jobOptions, "output_channel_print_count", passes);
    // Identifiers and orders must match exactly; the other lists may be longer, as only the first
    // ids.size() items are read.
    if (!split || ids.size() != orders.size() || handlings.size() < ids.size() || used.size() < ids.size() ||
        passes.size() < ids.size()) {
        PrintLog("Error getting Velto EG1/EG2/EG2sx/EG3 cassette ID's and printing order.\n");
        return -1;
    }
    std::vector<int> cassetteIds, printOrders, passCounts;
    std::vector<std::string> names;
    for (size_t i = 0; i < ids.size(); ++i) {
        std::string& how = handlings[i];
        // The handling "as-is" means nothing to the table, so the position decides: the first four
        // are process, the rest spots.
        if (how == "as-is") how = i < kProcessChannels ? "process" : "spot";
        // A -1 in the list by use stays; another value gives way to the channel's present
        // cassette, so 3 with the cassette 7 becomes 7.
        if (used[i] != "-1") used[i] = ids[i];
        // A channel handled "as process" has no pass of its own, so it counts as unprinted even
        // with a valid order.
        const bool unprinted = orders[i] == "-1" || strcasecmp(how.c_str(), "as process") == 0;
        // A process channel always has its plane, so it keeps its place in the table unprinted;
        // leaving it out would move every later channel onto the wrong plane.
        if (unprinted && i >= kProcessChannels) continue;
        cassetteIds.push_back(std::atoi(used[i].c_str()));
        names.push_back(how);
        printOrders.push_back(unprinted ? -1 : std::atoi(orders[i].c_str()));
        passCounts.push_back(std::atoi(passes[i].c_str()));
    }
    std::vector<const char*> handlingNames;
    // The pointers refer into names, so this runs only once that list is complete: a later
    // addition could move the strings.
    for (const std::string& name : names) handlingNames.push_back(name.c_str());
    if (!m_model->SetCassettes(int(cassetteIds.size()), cassetteIds.data(), handlingNames.data(), printOrders.data(),
                               passCounts.data(), m_jobOptions.GetBool("printing_reverse_colors"))) {
        PrintLog("Error setting Velto EG1/EG2/EG3 cassette ID's and/or printing order.\n");
        return -1;
    }
    // The count of the last channel kept in the table, which need not be the last of the job's
    // lists. An empty table leaves the caller's value alone.
    if (lastPasses && !passCounts.empty()) *lastPasses = passCounts.back();
    return 0;
}

int PluginPrint::InitInputOptions() {
    // Lists the job already has are kept.
    if (*m_jobOptions.GetString("chanInChannelName", "")) return 0;
    ColorUsageFile info;
    // An input without an analysis, or one that is no page description, is no error; its channels
    // are simply not set up here.
    if (!m_colorUsage.GetFileInfo(m_input, info) || info.GetSubKind() == ColorUsageFile::kSubUnknown) return 0;
    ErrStack errors;
    if (InitChannelOptions(&errors, m_jobOptions, nullptr, info) != 0) {
        WriteLog("Error setting up the channels of the input.");
        return -1;
    }
    // Must come after the channel lists are made, since the output names and handlings are derived
    // from them.
    ApplyChannelDefaults(m_jobOptions);
    return 0;
}
