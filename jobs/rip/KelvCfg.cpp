/*
 * Translates a job's options and the host's preferences into the interpreter's configuration
 * record and an option store beside it. Populate clears everything and runs DoPopulate, whose
 * steps build on each other: format and depth steer colour, colour steers separations, and all of
 * them steer the choice between frame and band. The record holds bare pointers into strings of the
 * KelvCfg object, so it is usable only while that object lives and is not populated again. Errors
 * do not stop the work; they are collected in a list, and Populate fails if the list is not empty.
 */
#include "jobs/rip/KelvCfg.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/LocaleNumber.h"
#include "core/base/StringResource.h"
#include "core/options/VersionInfo.h"
#include "core/units/Quantity.h"
#include "jobs/rip/KelvDLL.h"
#include "jobs/rip/PluginRIP.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"

namespace {

// The host option store as every Clear starts it; other keys become string options.
const QBXopt_entry kStoreTable[] = {
    {"outputColorspace", "cmyk", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "gray,rgb,cmyk,multiink,cmy",
     nullptr},
    {"color_names", "", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {"spot_handling", "", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {"spot_simulations", "", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {"inputFilename", "", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {"format_params", "", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {"outputFileThumb", "", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
    {"supersample", "1", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr},
    {"outputTNColorspace", "rgb", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "gray,rgb,cmyk", nullptr},
    {"outputTNCompression", "jpeg", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "none,lzw,flate,jpeg",
     nullptr},
    {"outputTNFormat", "jpeg", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr, "tiff,jpeg,gif,png,jp2k",
     nullptr},
    {"outputTNJPEGQuality", "high", nullptr, 0, qbxopt_single_choice, 0, nullptr, nullptr,
     "best,high,medium,low,minimal", nullptr},
    {"outputTNMaxHeight", "128", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr},
    {"outputTNMaxWidth", "128", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr},
    {"outputTNResolution", "72.0", nullptr, 0, qbxopt_float, 0, nullptr, nullptr, nullptr, nullptr},
    {"outputThumbnail", "false", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

struct NamedCode {
    const char* name;
    int code;
};

// Names accepted for the TIFF compression option; Compression reports any other name as an error.
constexpr NamedCode kCompressions[] = {
    {"none", KELV_COMP_NONE}, {"lzw", KELV_COMP_LZW},   {"packbits", KELV_COMP_PACKBITS}, {"g3", KELV_COMP_G3},
    {"g4", KELV_COMP_G4},     {"flate", KELV_COMP_ZIP}, {"jpeg", KELV_COMP_JPEG}};
// The percentages for the record's own jpegquality. JpegQuality below has a table with other names
// and numbers, so the two must not be mixed.
constexpr NamedCode kJpegQualities[] = {{"low", 60}, {"medium", 75}, {"high", 90}, {"max", 100}};

// Compares without regard to case. A null or unknown name gives null, which callers turn into an
// error.
const NamedCode* FindName(const NamedCode* begin, const NamedCode* end, const char* name) {
    for (const NamedCode* entry = begin; entry != end; ++entry)
        if (name && strcasecmp(entry->name, name) == 0) return entry;
    return nullptr;
}

// One megabyte in bytes, the least band and total size accepted; exactly this value passes.
constexpr int kMinimumBand = 1048576;
constexpr double kMinimumDpi = 1, kMaximumDpi = 4400;

// Null equals no word, so options that are not set fall through to the caller's last case.
bool Is(const char* value, const char* word) { return value && strcasecmp(value, word) == 0; }

// The text with `insert` before the last ".%f", or `insert` and `tail` appended when it has none.
std::string InsertBeforeFormat(const std::string& name, const std::string& insert, const std::string& tail) {
    // The last ".%f" counts. "/out/job.%f" with "_%c" becomes "/out/job_%c.%f", and "job" with
    // "_TEMP_%03p" and the tail ".%f" becomes "job_TEMP_%03p.%f".
    const size_t at = name.rfind(".%f");
    if (at == std::string::npos) return name + insert + tail;
    return name.substr(0, at) + insert + name.substr(at);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are kept, so parallel lists stay aligned: "a||b" gives three parts, "a|" gives
    // two, and an empty text gives one empty part.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? std::string(1, separator) : "") + parts[i];
    return text;
}

// A resolution option in dots per inch (a plain number is taken as dots per inch).
double Dpi(const QBXOptsDb& job, const char* key) {
    const char* text = job.GetString(key, nullptr);
    // Zero stands for "not given"; Resolution then tries the common key.
    if (!text) return 0;
    return Ostrel::Quantity(std::string_view(text), Ostrel::UnitsDotsPerInch()).ValueIn(Ostrel::UnitsDotsPerInch());
}

}  // namespace

void KelvCfg::OptError::Format(KelvCfg& config, const char* format, ...) {
    // Holds 1000 characters and the closing zero; a longer message is cut.
    char text[1001];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The new error becomes the head of the list, so the list runs from newest to oldest. The list
    // owns its entries until Clear deletes them.
    config.m_errors = new OptError(text, config.m_errors);
}

KelvCfg::KelvCfg() = default;

KelvCfg::~KelvCfg() { Clear(); }

// Strings and record pointers are reset together, because a pointer kept from an earlier run would
// lead into a string that has changed. m_inputFile is left out on purpose of order: Populate calls
// this first and still needs the input name afterwards.
void KelvCfg::Clear() {
    for (std::string* text : {&m_version, &m_product, &m_libdir, &m_tmpdir, &m_ofn, &m_tempfn, &m_extractFn, &m_psfile,
                              &m_iccOut, &m_iccVecIn, &m_iccRasIn})
        text->clear();
    m_record.version = m_record.Product_String = m_record.libdir = m_record.tmpdir = nullptr;
    m_record.ofn = m_record.tempfn = m_record.velto_extract_fn = m_record.psfile = nullptr;
    m_record.iccout = m_record.iccvecin = m_record.iccrasin = m_record.iccsim = nullptr;
    m_record.optdb = nullptr;
    while (m_errors) {
        // The link is read before its entry is deleted.
        OptError* next = m_errors->m_next;
        delete m_errors;
        m_errors = next;
    }
    // Puts the store back to the table's defaults, so no option of an earlier job remains in it.
    InitStore();
}

void KelvCfg::InitStore() { m_store.Initialize(kStoreTable); }

std::vector<std::string> KelvCfg::GetMessages() const {
    std::vector<std::string> messages;
    for (const OptError* error = m_errors; error; error = error->GetNext()) messages.push_back(error->GetText());
    // The list has the newest error first; reversed, the messages come in the order in which they
    // arose.
    std::reverse(messages.begin(), messages.end());
    return messages;
}

// Copies the text into a member and returns a pointer to that copy for the record. The pointer
// holds until the member is assigned again. With nullIfEmpty an empty text becomes null, so that
// the record shows the value as not given.
const char* KelvCfg::Keep(std::string& owner, const std::string& text, bool nullIfEmpty) {
    owner = text;
    return nullIfEmpty && owner.empty() ? nullptr : owner.c_str();
}

int KelvCfg::Populate(QBXOptsDb& job, QBXOptsDb& prefs, const char* libraryPath, int, PluginRIP* plugin) {
    Clear();
    DoPopulate(job, prefs, libraryPath, plugin);
    // Any collected error makes the result -1, though the record was filled as far as possible;
    // GetMessages tells what was wrong.
    return m_errors ? -1 : 0;
}

// Sets the compression code and, for JPEG alone, the quality, so a bad quality name does no harm
// with other compressions. Callers here ignore the result, since the recorded error already makes
// Populate fail.
int KelvCfg::Compression(const char* name, const char* quality) {
    const NamedCode* compression = FindName(std::begin(kCompressions), std::end(kCompressions), name);
    if (!compression) {
        OptError::Format(*this, "Invalid compression value. BADVALUE(compression=\"%s\")", name ? name : "");
        return -1;
    }
    m_record.compression = compression->code;
    if (compression->code != KELV_COMP_JPEG) return 0;
    const NamedCode* jpeg = FindName(std::begin(kJpegQualities), std::end(kJpegQualities), quality);
    if (!jpeg) {
        OptError::Format(*this, "Invalid JPEG compression quality. BADVALUE(compression=\"%s\")",
                         quality ? quality : "");
        return -1;
    }
    m_record.jpegquality = jpeg->code;
    return 0;
}

// Gives the quality as text. Names are compared with case; null gives "0" and an unknown name,
// "High" for example, gives "90".
const char* KelvCfg::JpegQuality(const char* name) {
    static const struct {
        const char* name;
        const char* quality;
    } kQualities[] = {{"minimal", "10"}, {"low", "30"}, {"medium", "50"}, {"high", "70"}, {"max", "100"}};
    if (!name) return "0";
    for (const auto& entry : kQualities)
        if (std::strcmp(entry.name, name) == 0) return entry.quality;
    return "90";
}

void KelvCfg::SetProductStrings(const char* libraryPath) {
    VersionInfo info;
    const char* product = nullptr;
    const char* version = nullptr;
    if (libraryPath && info.Open(libraryPath) == 0) {
        product = info.GetValue("ProductName");
        version = info.GetValue("FileVersion");
    }
    // Keep copies the values while info still exists. Without version information the record gets
    // empty strings, not null.
    m_record.Product_String = Keep(m_product, product ? product : "");
    m_record.version = Keep(m_version, version ? version : "");
}

// A unique file in the temporary folder for the interpreter's swap space; the folder is made
// when it does not exist yet.
void KelvCfg::TemporaryFile(const std::string& folder) {
    char name[MAX_PATH + 1] = "";
    // With 0 as its number this call creates the file as well as naming it, which reserves the
    // name. The folder is made only after a first failure, and then the call is tried once more.
    if (GetTempFileNameA(folder.c_str(), "Vog", 0, name) == 0) {
        ErrStack stack;
        if (CreateFolderTree(&stack, folder.c_str(), "[KelvCfg::DoPopulate] ") != 0) {
            OptError::Format(*this, "%s", stack.Format("\n").c_str());
            return;
        }
        if (GetTempFileNameA(folder.c_str(), "Vog", 0, name) == 0) {
            // Read at once, before another call can replace the error code.
            const DWORD error = GetLastError();
            OptError::Format(*this, "%s",
                             FormatStringText(0,
                                              "The following error occurred while creating a temporary file in "
                                              "%2:\n%1!d!",
                                              {int(error), folder})
                                 .c_str());
            return;
        }
    }
    m_record.tempfn = Keep(m_tempfn, name);
}

// Sets the record's format code: 0 for none, 1 for TIFF, 10 for JPEG, 14 for GIF and 15 for PNG.
// The separated flag is changed for TIFF only, so the caller must set it to false beforehand.
void KelvCfg::OutputFormat(QBXOptsDb& job, bool& separated) {
    const char* format = job.GetString("rasFormat", nullptr);
    if (!format || !*format) {
        OptError::Format(*this, "The file format is undefined. UNDEFINED(\"format\")");
    } else if (Is(format, "tiff")) {
        m_record.format = 1;
        Compression(job.GetString("tiffCompression", ""), job.GetString("tiffJPEGQuality", ""));
        separated = job.GetBool("tiffSeparated");
        m_store.SetString("multi_page", job.GetString("tiffMultipage", "false"));
        const int strip = job.GetInt("tiffStripSize", 0);
        // -1 asks for the whole page in one strip and a positive number sets the strip size; 0 or
        // a missing option leaves both store entries unset.
        if (strip == -1) m_store.SetBool("single_strip", true);
        else if (strip > 0) m_store.SetInt("strip_size", strip);
    } else if (Is(format, "jpeg")) {
        m_record.format = 10;
        Compression("jpeg", job.GetString("jpegJPEGQuality", ""));
    } else if (Is(format, "gif") || Is(format, "png")) {
        const bool gif = Is(format, "gif");
        m_record.format = gif ? 14 : 15;
        // The parameters are lines of name and value, for example "interlace=true" and a line end.
        m_store.SetString("format_params",
                          std::string("interlace=") +
                              (job.GetBool(gif ? "gifInterlaced" : "pngInterlaced") ? "true" : "false") + "\n");
    } else if (Is(format, "none")) {
        m_record.format = 0;
    } else {
        OptError::Format(*this, "Unknown file format. BADVALUE(format=\"%s\")", format);
    }
    m_store.SetString("rasFormat", format ? format : "");
    m_store.SetBool("separated_output", separated);
}

// The resolutions are checked as the user gave them, before the supersampling factor.
void KelvCfg::Resolution(QBXOptsDb& job, int factor) {
    // Each axis may have its own key; one that is missing takes the common resolution. If that is
    // missing too, the 0 fails the range check below.
    double x = Dpi(job, "rasterResolutionX"), y = Dpi(job, "rasterResolutionY");
    if (x == 0) x = Dpi(job, "rasterResolution");
    if (y == 0) y = Dpi(job, "rasterResolution");
    // Written as "not within" rather than "below or above", so that a value that is not a number
    // is refused as well.
    if (!(x >= kMinimumDpi && x <= kMaximumDpi))
        OptError::Format(*this, "Invalid linework dpi value (1 to 4400 dpi). BADVALUE(lwdpi=%s)",
                         FormatLocaleNumber(x, "%lf").c_str());
    if (!(y >= kMinimumDpi && y <= kMaximumDpi))
        OptError::Format(*this, "Invalid contone dpi value (1 to 4400 dpi). BADVALUE(ctdpi=%s)",
                         FormatLocaleNumber(y, "%lf").c_str());
    // The factor is applied after the check: 720 dpi at 2x is checked as 720 and stored as 1440,
    // and 4400 dpi at 4x is accepted.
    m_record.lwdpi = float(x * factor);
    m_record.ctdpi = float(y * factor);
}

// Stores the names, simulations and handlings of the channels as three lists separated by "|"
// whose positions correspond. The job gives the names separated by commas, so these are converted
// first.
void KelvCfg::ChannelNames(QBXOptsDb& job, bool spotHandling, bool preseparated) {
    // "\," is a comma inside a name; a plain comma separates two names.
    std::string names;
    const std::string given = job.GetString("chanInChannelName", "");
    for (size_t i = 0; i < given.size(); ++i) {
        // The text "Red\, dark,Blue" becomes "Red, dark|Blue": the escaped comma stays in the name
        // and the plain one turns into the separator.
        if (given[i] == '\\' && i + 1 < given.size() && given[i + 1] == ',') names += ',', ++i;
        else names += given[i] == ',' ? '|' : given[i];
    }
    const std::string simulations = job.GetString("chanSimulation", "");
    const std::string handlings = job.GetString("chanHandling", "");
    if (spotHandling && !preseparated) {
        // Only the channels printed as they are keep their names, simulations and handlings.
        const std::vector<std::string> n = Split(names, '|'), s = Split(simulations, '|'), h = Split(handlings, '|');
        std::vector<std::string> keptNames, keptSimulations, keptHandlings;
        // Goes only as far as the shortest list. Names "A|B|C" with handlings "as-is|skip|as-is"
        // keep A and C, and the same positions of the other lists.
        for (size_t i = 0; i < n.size() && i < s.size() && i < h.size(); ++i) {
            if (h[i] != "as-is") continue;
            keptNames.push_back(n[i]);
            keptSimulations.push_back(s[i]);
            keptHandlings.push_back(h[i]);
        }
        m_store.SetString("color_names", Join(keptNames, '|'));
        m_store.SetString("spot_simulations", Join(keptSimulations, '|'));
        m_store.SetString("spot_handling", Join(keptHandlings, '|'));
        return;
    }
    // Without names the store keeps its own entry; the other two lists are stored even when empty.
    if (!names.empty()) m_store.SetString("color_names", names);
    m_store.SetString("spot_handling", handlings);
    m_store.SetString("spot_simulations", simulations);
}

// A page that fits the interpreter's memory is rendered whole (the frame device) instead of in
// bands.
void KelvCfg::FrameOrBand(QBXOptsDb& job, QBXOptsDb& prefs, PluginRIP* plugin, int factor, bool preseparated) {
    // The colour code 'd' is the single-channel case; at 1 bit it is the only one that may use the
    // frame device.
    const bool gray1 = m_record.color == 'd' && m_record.bits == 1;
    // Everything else stays with bands: another device, spot channels that are not preseparated,
    // 1-bit colour, and a call without a plugin to ask for page sizes.
    if (m_record.device != KELV_DEVICE_BAND || (job.GetBool("chanConvertHasSpots") && !preseparated) ||
        !(gray1 || m_record.bits == 8) || !plugin)
        return;
    // Whole megabytes, since the division is done on integers: 200000000 bytes give 190. A total
    // of -1 gives 0, and no page is smaller than that, so bands remain.
    const double total = double(prefs.GetInt("totalsize", 0) / 1048576);
    const int rotation = job.GetInt("layRotate", 0);
    // A quarter turn exchanges width and height on the output.
    const bool swap = rotation == 90 || rotation == 270;
    double largest = 0, largestW = 0, largestH = 0;
    // Pages past those the analysis describes one by one are placed like the last of them.
    ColorUsageFile info;
    plugin->GetColorUsage().GetFileInfo(plugin->GetInputFile() ? plugin->GetInputFile() : "", info);
    const int pages = std::min(plugin->GetColorUsage().GetTotalPageCount(), int(info.GetPageInfoCount()));
    for (int page = 0; page < pages; ++page) {
        double w = 0, h = 0, llx = 0, lly = 0, sx = 1, sy = 1;
        // The placement gives sizes in points, hence the divisions by 72 below.
        plugin->ComputePlacement(&w, &h, &llx, &lly, &sx, &sy, page);
        if (swap) std::swap(w, h);
        double perSquareInch = double(int64_t(factor * double(m_record.lwdpi) * double(m_record.ctdpi))) * factor;
        // At 1 bit, eight pixels share a byte.
        if (m_record.bits == 1) perSquareInch /= 8;
        double megabytes = double(int64_t((w / 72) * perSquareInch * (h / 72))) / 1048576;
        // Pages other than single-channel ones need four bytes per pixel. Without supersampling, a
        // page of 612 by 792 points at 720 dpi and 8 bits takes 8.5 * 11 * 518400 bytes, about
        // 46.2 MB, and in CMYK about 184.9 MB, which fits a total of 190.
        if (m_record.color != 'd') megabytes *= 4;
        largest = std::max(largest, megabytes);
        // Width and height are maximised separately, so the frame holds the widest and the tallest
        // page even when they are different pages.
        largestW = std::max(largestW, w);
        largestH = std::max(largestH, h);
    }
    // Preserving overprint keeps the band device whatever the size.
    if (m_record.preserveOverprint == 0 && largest < total) {
        m_record.device = KELV_DEVICE_FRAME;
        // Overrides what step 14 decided, so this has to run after it.
        m_record.separations = 0;
        // In inches with one inch to spare: 612 points give 9.5. These replace the 999 of step 13.
        m_record.width = float(largestW / 72 + 1);
        m_record.height = float(largestH / 72 + 1);
    }
}

// Fills the record step by step. The order is part of the logic, as later steps read fields and
// flags that earlier ones set, and some override them. An error is recorded and the next step
// still runs, so one call reports all the problems it meets.
void KelvCfg::DoPopulate(QBXOptsDb& job, QBXOptsDb& prefs, const char* libraryPath, PluginRIP* plugin) {
    // 1. What the raster sink reads of the job.
    for (const char* key :
         {"preseparated", "preseparated_colors", "numPages", "numChannels", "outputRotation", "layMirror"})
        if (job.Exists(key)) m_store.SetString(key, job.GetString(key, ""));
    const bool preseparated = job.GetBool("preseparated");

    // 2. The library.
    SetProductStrings(libraryPath);
    std::string libdir;
    KelvDLL::LibraryFolder(libdir);
    m_record.libdir = Keep(m_libdir, libdir);

    // 3. Temporary files.
    const std::string temp = prefs.GetString("temp", "");
    if (temp.empty()) {
        OptError::Format(*this, "Folder for temporary files hasn't been specified.");
    } else {
        // Cut to the platform's path length; the temporary file is then made in the folder as cut.
        m_record.tmpdir = Keep(m_tmpdir, temp.substr(0, MAX_PATH - 1));
        TemporaryFile(m_tmpdir);
    }

    // 4. The input; the library may read it (as PDF) and no other file of its folder.
    m_store.SetString("inputFilename", job.GetString("inputFilename", ""));
    m_record.psfile = Keep(m_psfile, m_inputFile, true);
    // The starting point; step 19 may switch to the frame device.
    m_record.device = KELV_DEVICE_BAND;

    // 5. and 6. Format and depth.
    bool separated = false;
    OutputFormat(job, separated);
    m_record.bits = Is(job.GetString("rasterBitDepth", ""), "1bit") ? 1 : 8;
    // Preseparated input that is not written as separated TIFF overrides the format the job chose:
    // code 16 at 8 bits, flate-compressed TIFF at 1 bit. It must follow OutputFormat, which would
    // otherwise set the format back.
    if (preseparated && !separated) {
        if (m_record.bits == 8) {
            m_record.format = 16;
            m_store.SetString("rasFormat", "brisque");
        } else {
            m_record.format = 1;
            m_store.SetString("rasFormat", "TIFF");
            Compression("flate", "");
        }
    }

    // 7. Colour.
    const char* color = job.GetString("rasterColorSpace", nullptr);
    // An unknown or missing colour is reported and leaves the colour code as it was. Gray, mono
    // and multi-ink share the code 'd', which later steps read as "no process separations".
    if (!color || !*color) OptError::Format(*this, "The color value is undefined. UNDEFINED(\"rasterColorSpace\")");
    else if (Is(color, "cmyk")) m_record.color = 'g';
    else if (Is(color, "rgb")) m_record.color = 'e';
    else if (Is(color, "cmy")) m_record.color = 'q';
    else if (Is(color, "gray") || Is(color, "grey") || Is(color, "mono") || Is(color, "multiink")) m_record.color = 'd';
    else OptError::Format(*this, "Unknown color value. BADVALUE(color=\"%s\")", color);
    // Overrides the job's colour: a preseparated job is rendered as gray.
    if (preseparated) {
        m_record.color = 'd';
        m_store.SetString("outputColorspace", "gray");
    } else if (color && *color) {
        m_store.SetString("outputColorspace", color);
    }

    // 8. and 9. Resolution, negative, supersampling.
    const char* alias = job.GetString("rasterAntiAlias", "");
    // Any other value, or none, means no supersampling.
    const int factor = Is(alias, "2x") ? 2 : Is(alias, "3x") ? 3 : Is(alias, "4x") ? 4 : 1;
    Resolution(job, factor);
    m_record.invert = job.GetBool("layNegative") ? 1 : 0;
    m_record.antialias = 0;
    m_store.SetInt("supersample", factor);

    // 10. Overprint.
    m_record.preserveOverprint = job.GetBool("rasterPreserveOverprint") ? 1 : 0;
    m_record.forceOverprint = job.GetBool("rasterForceBlackOverprint") ? 1 : 0;

    // 11. The output name.
    std::string output = job.GetString("outputFile", "");
    if (separated) {
        // A name that already has a place for the colour is kept. Otherwise "/out/job.%f" becomes
        // "/out/job_%c.%f".
        if (output.find("%c") == std::string::npos) output = InsertBeforeFormat(output, "_%c", "");
    } else if (preseparated) {
        // Preseparated pages go to the temporary folder under the output's file name:
        // "/out/job.%f" with the folder "/tmp" becomes "/tmp/job_TEMP_%03p.%f".
        output = InsertBeforeFormat(output, "_TEMP_%03p", ".%f");
        const size_t slash = output.find_last_of("/\\");
        std::string folder = temp;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        output = folder + output.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    m_record.ofn = Keep(m_ofn, output);

    // 12. Format options.
    m_record.fmtoptions = 0;
    if (job.GetBool("everglaze_ucr")) m_record.fmtoptions |= KELV_FMT_VELTOUCR;
    if (job.GetBool("everglaze_CMYK_CMY")) m_record.fmtoptions |= KELV_FMT_VELTOCMYK;
    // Tests the final format code, so it also covers the TIFF that step 6 put in place of the
    // job's choice.
    if (m_record.format == 1) m_record.fmtoptions = (m_record.fmtoptions & ~KELV_FMT_LSB) | KELV_FMT_MSB;
    m_record.fmtoptions |= KELV_FMT_PAGE;
    m_record.fmtoptions &= ~KELV_FMT_MINCT;

    // 13. Fixed values.
    m_record.interpolateCT = 0;
    m_record.monochromeCT = 0;
    m_record.vignetteDetection = job.GetBool("ctlwVignettesCT") ? 1 : 0;
    // Stays in force when bands are used; FrameOrBand replaces it with the real page size.
    m_record.width = m_record.height = 999.0f;
    m_record.vignettePolygons = 3;
    m_record.vignetteColorDiff = 80;
    m_record.aliasct = 0;
    m_record.alias_width = 3;
    m_record.alias_width2 = 2;
    m_record.pwidth = m_record.pheight = 0;
    m_record.dontscaleEPSF = 0;
    m_record.scaleEPSF_XY = 0;
    m_record.useBB = 1;
    m_record.autoBB = 0;
    m_record.subimages = 0;

    // 14. Separations.
    const bool hasSpots = job.GetBool("chanConvertHasSpots");
    const std::string handling = job.GetString("chanHandling", "");
    // One channel with such a handling anywhere in the list is enough. ChannelNames then keeps
    // only the "as-is" channels.
    const bool spotHandling =
        handling.find("skip") != std::string::npos || handling.find("to_process") != std::string::npos;
    m_record.separations = m_record.color != 'd' && (hasSpots || separated) ? 1 : 0;
    if (spotHandling) m_record.separations = 1;
    if (m_record.separations == 0 && m_record.format == 16) m_record.separations = 1;
    // The last rule wins: a preseparated job, or a single-channel one without spots, has no
    // separations even if a handling asked for them above.
    if (preseparated || (m_record.color == 'd' && !hasSpots)) m_record.separations = 0;

    // 15. Channel names.
    ChannelNames(job, spotHandling, preseparated);

    // 16. More fixed values.
    m_record.ctgranularity = 4;
    m_record.lwgranularity = 1;
    m_record.ncolors = 255;
    m_record.dither = 0;
    m_record.preview = 0;
    m_record.bluenoise = 0;

    // 17. Memory.
    m_record.bandsize = job.GetInt("bandsize", 0);
    // -1 is accepted without a check, but a missing option reads as 0 and is reported.
    if (m_record.bandsize != -1 && m_record.bandsize < kMinimumBand)
        OptError::Format(*this, "Invalid bandsize value (>1MB). BADVALUE(bandsize=%d)", m_record.bandsize);
    const int totalsize = prefs.GetInt("totalsize", 0);
    if (totalsize != -1 && totalsize < kMinimumBand)
        OptError::Format(*this, "Invalid totalsize value (>1MB). BADVALUE(totalsize=%d)", totalsize);
    // The record gets -1 whatever the preference says; the preference itself serves FrameOrBand as
    // its limit.
    m_record.totalsize = -1;

    // 18. Cut path and profiles. The texts are copies, so a later change of the job options
    // cannot leave the library with a dangling profile list.
    m_record.velto_extract_fn = Keep(m_extractFn, job.GetString("qpmextractfn", ""), true);
    m_record.iccout = Keep(m_iccOut, job.GetString("iccout", ""), true);
    m_record.iccvecin = Keep(m_iccVecIn, job.GetString("iccvecin", ""), true);
    m_record.iccrasin = Keep(m_iccRasIn, job.GetString("iccrasin", ""), true);
    m_record.iccsim = nullptr;

    // 19. Frame or band.
    FrameOrBand(job, prefs, plugin, factor, preseparated);

    // 20. Thumbnail.
    const bool thumbnail = job.GetBool("outputThumbnail") && !(preseparated && !separated);
    // No thumbnail is made when the pages are preseparated and not written separated, since step
    // 11 sends those to the temporary folder.
    m_store.SetBool("outputThumbnail", thumbnail);
    if (thumbnail) {
        // Options the job lacks keep the defaults of the store's table, such as 128 for the
        // greatest width and height.
        for (const char* key : {"outputTNFormat", "outputTNColorspace", "outputTNCompression", "outputTNJPEGQuality",
                                "outputFileThumb", "outputTNResolution", "outputTNMaxHeight", "outputTNMaxWidth"})
            if (job.Exists(key)) m_store.SetString(key, job.GetString(key, ""));
        std::string thumb = m_store.GetString("outputFileThumb", "");
        const size_t at = thumb.find("_thumb");
        // Several pages in one file still need a thumbnail each, so a page number goes into the
        // name: "job_thumb.jpg" becomes "job_%03p_thumb.jpg". A name without "_thumb" stays as it
        // is.
        if (m_store.GetBool("multi_page") && at != std::string::npos) {
            thumb.insert(at, "_%03p");
            m_store.SetString("outputFileThumb", thumb);
        }
    }
    m_record.optdb = nullptr;
}

void KelvCfg::Dump() const {
    // A null text is replaced by a word, because printing null with %s is undefined.
    auto text = [](const char* name, const char* value) {
        std::fprintf(stderr, "stCfg.%s = %s\n", name, value ? value : "(null)");
    };
    auto number = [](const char* name, long value) { std::fprintf(stderr, "stCfg.%s = %ld\n", name, value); };
    auto real = [](const char* name, double value) { std::fprintf(stderr, "stCfg.%s = %lf\n", name, value); };
    const kelv_config& r = m_record;
    text("version", r.version);
    text("Product_String", r.Product_String);
    text("libdir", r.libdir);
    text("tmpdir", r.tmpdir);
    std::fprintf(stderr, "stCfg.optdb = %lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r.optdb)));
    number("device", r.device);
    real("lwdpi", r.lwdpi);
    real("ctdpi", r.ctdpi);
    real("width", r.width);
    real("height", r.height);
    number("pwidth", r.pwidth);
    number("pheight", r.pheight);
    number("bits", r.bits);
    // Printed as a number, so the colour code 'g' appears as 103 and 'd' as 100.
    number("color", r.color);
    number("dither", r.dither);
    number("compression", r.compression);
    number("invert", r.invert);
    number("interpolateCT", r.interpolateCT);
    number("monochromeCT", r.monochromeCT);
    number("preview", r.preview);
    number("vignetteDetection", r.vignetteDetection);
    number("vignettePolygons", r.vignettePolygons);
    number("vignetteColorDiff", r.vignetteColorDiff);
    number("aliasct", r.aliasct);
    number("alias_width", r.alias_width);
    number("alias_width2", r.alias_width2);
    number("ncolors", r.ncolors);
    text("psfile", r.psfile);
    text("ofn", r.ofn);
    number("format", r.format);
    number("jpegquality", r.jpegquality);
    number("fmtoptions", r.fmtoptions);
    number("totalsize", r.totalsize);
    number("bandsize", r.bandsize);
    number("ctgranularity", r.ctgranularity);
    number("lwgranularity", r.lwgranularity);
    text("tempfn", r.tempfn);
    number("subimages", r.subimages);
    number("separations", r.separations);
    number("dontscaleEPSF", r.dontscaleEPSF);
    number("scaleEPSF_XY", r.scaleEPSF_XY);
    number("useBB", r.useBB);
    number("autoBB", r.autoBB);
    number("antialias", r.antialias);
    number("bluenoise", r.bluenoise);
    number("preserveOverprint", r.preserveOverprint);
    number("forceOverprint", r.forceOverprint);
    text("velto_extract_fn", r.velto_extract_fn);
    text("iccvecin", r.iccvecin);
    text("iccrasin", r.iccrasin);
    text("iccout", r.iccout);
}
