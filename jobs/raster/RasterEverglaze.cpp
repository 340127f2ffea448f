/*
 * Turns the ink planes that arrive band by band into one TIFF per page, each plane stored on its
 * own. NewStream opens the page under a working name and sets its tags, WriteBand gathers lines in
 * a strip buffer that EmitStrip writes, and CloseStream writes the remainder, adds ink use and cut
 * path, and then gives the file its name. The calls share the state in Impl, where a set file
 * pointer means an open page and the failed flag stops further writing. Pages that are given up go
 * through Discard, and Flush ends the job.
 */
#include "jobs/raster/RasterEverglaze.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

#include "core/base/SplitString.h"
#include "core/base/UnfinishedFile.h"
#include "core/tiff/TIFFFile.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"
#include "jobs/Plugin.h"

namespace {

// The extender that was installed before ours. ExtendTags calls it last, so that tags registered
// by other users of libtiff stay known.
TIFFExtendProc g_previousExtender = nullptr;

// libtiff calls this for each file it opens. The count type follows from the field's kind:
// TIFF_VARIABLE2 tags take a uint32_t count and TIFF_VARIABLE tags a uint16_t, and the
// TIFFSetField calls below must pass just that. The first 1 after FIELD_CUSTOM allows a change
// after image data was written, which CloseStream needs to replace the cut path.
void ExtendTags(TIFF* tif) {
    static const TIFFFieldInfo fields[] = {
        {RasterEverglaze::kTagCutPath, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("Tessaline CutPath")},
        {RasterEverglaze::kTagOptions, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("Tessaline Options")},
        {RasterEverglaze::kTagCMYKEquivalent, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("CMYKEquivalent")},
    };
    TIFFMergeFieldInfo(tif, fields, sizeof fields / sizeof fields[0]);
    if (g_previousExtender) g_previousExtender(tif);
}

// The items of a "|" list; with dropEmpty, empty items are left out.
std::vector<std::string> Split(const std::string& text, bool dropEmpty) {
    std::vector<std::string> items;
    SplitString(text, items, "|");
    // Lists that are matched by position must keep their empty items, or every later index would
    // shift; CloseStream therefore passes false.
    if (dropEmpty) items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
    return items;
}

// A missing attribute, and a missing attribute set, both read as the empty string, so callers
// cannot tell "absent" from "empty".
std::string Attribute(QBXopt_db* attributes, const char* key) {
    const char* value = attributes ? qbxopt_get(attributes, key) : nullptr;
    return value ? value : "";
}

// The keys of the saved printing options, before every "everglaze..." and "printing..." key.
constexpr const char* kSavedKeys[] = {
    "SettingsVersion",
    "rasterColorSpace",
    "units",
    "spots_only",
    "chanInChannelName",
    "chanHandling",
    "output_channel_order",
    "output_channel_print_count",
    "printing_ink_ids",
    "printing_ink_ids_by_use",
};

// The page's output name with the time of opening after its file name; a name that exists
// already gets a number too, so that two pages in one second keep both files. The file is
// given the name only when it is whole (UnfinishedFile), which never replaces a file.
std::string OutputName(const std::string& name) {
    // The folder is cut off first, so a dot in a folder name is not taken for the extension:
    // "/out/v1.2/page.qpm" gives the stem "page" and the extension ".qpm".
    const size_t slash = name.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string file = name.substr(folder.size());
    const size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    // The first try has no number, the second ends in "_2", and so on. After 9999 taken names the
    // result is empty, which callers must treat as a failure.
    for (int n = 1; n < 10000; ++n) {
        std::string path = folder + stem + "__" + stamp + (n > 1 ? "_" + std::to_string(n) : "") + extension;
        struct stat info;
        // lstat does not follow links, so a dangling link also counts as a taken name. Any lstat
        // error counts as free, so creating the file can still fail and has to be checked.
        if (::lstat(path.c_str(), &info) != 0) return path;
    }
    return {};
}

}  // namespace

// The state of the page being written, set up by NewStream. The file pointer is set only between a
// successful open and Finish or Discard.
struct RasterEverglaze::Impl {
    explicit Impl(Plugin& owner) : owner(owner) {}

    // Held by reference, so the plugin must outlive the sink.
    Plugin& owner;
    std::shared_ptr<Ostrel::TIFFFile> file;
    // One flag per written plane, set by WriteBand at the first inked line and read by CloseStream
    // to mark unused inks.
    std::vector<bool> inkUsed;
    // The line length split for HasInk: whole bytes, then the bits left over. A line of 1003
    // pixels at 1 bit has 125 whole bytes and 3 last bits, and its mask is 0xE0.
    int wholeBytes = 0;
    int lastBits = 0;
    uint8_t lastMask = 0;
    // The distance between two lines in the caller's planes. It may differ from scanlineSize, the
    // length of one plane's line in the file.
    int strideBytes = 0;
    int scanlineSize = 0;
    bool multiInk = false;
    int planes = 0;
    int height = 0;
    std::string path;           // the page's file's name while it is open
    UnfinishedFile unfinished;  // the page's file, named only once it is whole
    bool failed = false;        // a write of the page failed; the failure was reported once
    std::string cutFile;        // read into each page, removed at the job's end

    // Bands are gathered into whole strips before they are written: libtiff writes a strip of a
    // separated plane in one go, and a band that ends inside a strip would lose the strip's first
    // part when the next band continues it.
    int rowsPerStrip = 0;
    // The page line that the first row of the strip buffer stands for; filledTo is one past the
    // last line gathered. The two are equal when the buffer holds nothing to write.
    int stripStart = 0;
    int filledTo = 0;
    // All rows of plane 0, then all rows of plane 1, and so on. With 64 rows per strip and 126
    // bytes per line, row 5 of plane 2 begins at (2 * 64 + 5) * 126 = 16758.
    std::vector<uint8_t> strip;

    // Read a word at a time: an unused plate is scanned on every line of the page.
    bool HasInk(const uint8_t* line) const {
        int i = 0;
        for (; i + int(sizeof(uint64_t)) <= wholeBytes; i += int(sizeof(uint64_t))) {
            uint64_t word;
            // Copied rather than read through a cast pointer, since a line need not begin at an
            // address aligned for 8 bytes.
            std::memcpy(&word, line + i, sizeof word);
            if (word != 0) return true;
        }
        // The bytes that do not fill a word: of 125 whole bytes, 15 words cover 120 and this loop
        // reads the last 5.
        for (; i < wholeBytes; ++i)
            if (line[i]) return true;
        // Only the bits that belong to the page count, so padding at the line's end is not taken
        // for ink. With no last bits the byte is not read at all, as it may lie beyond the line.
        return lastBits && (line[wholeBytes] & lastMask);
    }

    // Writes the gathered lines of every plane; false after reporting the refused line.
    bool EmitStrip(RasterEverglaze& sink) {
        TIFF* tif = file->GetTIFF().get();
        // Plane by plane, because each plane has strips of its own. Going line by line across the
        // planes would make libtiff leave a strip and come back to it for every line.
        for (int p = 0; p < planes; ++p) {
            for (int line = stripStart; line < filledTo; ++line) {
                uint8_t* row = strip.data() +
                               (size_t(p) * size_t(rowsPerStrip) + size_t(line - stripStart)) * size_t(scanlineSize);
                if (TIFFWriteScanline(tif, row, uint32_t(line), uint16_t(p)) < 0) {
                    char text[80];
                    std::snprintf(text, sizeof text, "Error writing scanline %d of color %d", line, p);
                    sink.Report(text);
                    // Remembered so that WriteBand refuses further bands and CloseStream discards
                    // the page without a second report.
                    failed = true;
                    return false;
                }
            }
        }
        stripStart += rowsPerStrip;
        filledTo = stripStart;
        return true;
    }

    // Writes the directory and closes the file: false when either failed (a full disk). libtiff
    // does not say whether its close succeeded, so the last close is made on a copy of the
    // descriptor, which reports what the system could not write.
    bool Finish() {
        // This pointer belongs to the file object and is dead after the reset below, so the flush
        // and the descriptor's copy must come first.
        TIFF* tif = file->GetTIFF().get();
        bool written = TIFFFlush(tif) == 1;
        const int copy = ::dup(TIFFFileno(tif));
        file.reset();
        if (copy < 0 || ::close(copy) != 0) written = false;
        return written;
    }

    // A page that is not whole leaves no file that would look ripped: its file goes, and the
    // sink's attributes name it as removed so that the job takes it out of its outputs.
    void Discard(QBXopt_db* attributes) {
        // The file is closed before its working copy is abandoned. Clearing the path at the end
        // keeps a second call from naming the same file as removed again.
        file.reset();
        unfinished.Abandon();
        if (!path.empty() && attributes) qbxopt_additem(attributes, "discarded_name", path.c_str());
        path.clear();
    }

    // The whole page's file gets its name, or the next free one when that was taken meanwhile
    // (the job is told of the change); false when it can get none.
    bool Name(QBXopt_db* attributes) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (unfinished.Finish(path)) return true;
            // Only a name that is already taken is worth another try; any other error would come
            // back with a new name too.
            if (errno != EEXIST) return false;
            // The name already carries a stamp, so the new one gets a second: "page__" and the
            // first stamp, then "__" and the stamp of this moment, then the extension.
            const std::string next = OutputName(path);
            if (next.empty()) return false;
            if (attributes) {
                qbxopt_additem(attributes, "discarded_name", path.c_str());
                qbxopt_additem(attributes, "created_name", next.c_str());
            }
            path = next;
        }
        return false;
    }
};

// The extender has to be in place before NewStream opens a file, since libtiff asks it for tags
// while opening.
RasterEverglaze::RasterEverglaze(Plugin& owner) : m_impl(std::make_shared<Impl>(owner)) { InstallTagExtender(); }

RasterEverglaze::~RasterEverglaze() = default;

void RasterEverglaze::InstallTagExtender() {
    static std::once_flag once;
    // A second installation would get ExtendTags back as the previous extender, and ExtendTags
    // would then call itself without end.
    std::call_once(once, [] { g_previousExtender = TIFFSetTagExtender(ExtendTags); });
}

// Returns 0 when the page is ready, 1 or the option store's code for a reported error, and -1
// after an exception. Bad geometry discards the page at once, while trouble with ink names or
// simulations leaves it open and is only reported.
int RasterEverglaze::NewStream(QBXopt_db* attributes) {
    try {
        Impl& m = *m_impl;
        HoldAttributes(attributes);
        // The held attributes are used from here on, the same ones that CloseStream and Flush
        // later reach for created and discarded names.
        QBXopt_db* a = GetAttributes();
        QBXOptsDb& job = m.owner.GetJobOptions();
        if (m.file) m.Discard(a);  // a page that was never closed is not whole
        const std::string path = OutputName(Attribute(a, "name"));
        auto file = std::make_shared<Ostrel::TIFFFile>();
        // The working file must exist before libtiff opens it. Abandon below covers the case where
        // it was created but could not be opened.
        if (path.empty() || !m.unfinished.Create(path) || !file->Open(m.unfinished.WritePath(), "w")) {
            Report(("Error opening RIP output file \"" + path + "\"").c_str());
            m.unfinished.Abandon();
            return 1;
        }
        m.file = file;
        m.path = path;
        m.failed = false;
        // Announced before the page is whole; Discard and Name correct it later with
        // "discarded_name" entries.
        qbxopt_put(a, "created_name", path.c_str());
        TIFF* tif = file->GetTIFF().get();
        int result = 0;

        // The printing options, saved with the file.
        QBXOptsDb saved;
        saved.Create();
        for (const char* key : kSavedKeys) {
            // An option the job does not have is left out, not saved as empty.
            if (!job.Exists(key)) continue;
            if (const int r = saved.SetString(key, job.GetString(key, "")); r != 0) {
                Report("Error preparing options to be saved");
                Report(saved.GetError());
                return r;
            }
        }
        if (auto keys = job.GetKeys()) {
            for (char** key = keys.get(); *key; ++key) {
                // Matches by prefix. A key such as "printing_ink_ids" was already saved by the
                // list above and is simply set again to the same value.
                if (std::strncmp(*key, "everglaze", 9) != 0 && std::strncmp(*key, "printing", 8) != 0) continue;
                if (const int r = saved.SetString(*key, job.GetString(*key, "")); r != 0) {
                    Report("Error preparing options to be saved");
                    Report(saved.GetError());
                    return r;
                }
            }
        }
        if (std::string(job.GetString("chanHandling", "")).find("Cut line") != std::string::npos)
            TIFFSetField(tif, kTagCutPath, uint32_t(std::strlen(kCutPathPlaceholder) + 1), kCutPathPlaceholder);
        {
            // Both command texts are allocated by the option library and freed with its own
            // function. The target printer text stays an option line after its first line, because
            // CloseStream appends one more option to it.
            std::unique_ptr<char, void (*)(void*)> command(qbxopt_mkcmd(saved.GetDb(), 0), qbxopt_xfree);
            const std::string target = std::string("Everglaze\n") + (command ? command.get() : "");
            TIFFSetField(tif, TIFFTAG_TARGETPRINTER, target.c_str());
            std::unique_ptr<char, void (*)(void*)> all(qbxopt_mkcmd(job.GetDb(), 0), qbxopt_xfree);
            const std::string options = all ? all.get() : "";
            // The count includes the closing zero byte. This tag holds all of the job's options,
            // unlike the selection above.
            TIFFSetField(tif, kTagOptions, uint32_t(options.size() + 1), options.c_str());
        }

        // The page.
        int planes = qbxopt_getint(a, "samplesperpixel");
        const int width = qbxopt_getint(a, "wpix");
        m.height = qbxopt_getint(a, "hpix");
        const int bits = qbxopt_getint(a, "bitspersample");
        const std::string space = Attribute(a, "outputColorspace");
        int kind = 0;
        m.multiInk = false;
        // The kind is the number of process planes, and stays 0 for multi-ink. A multi-ink page
        // has a first plane that is not written: 7 samples per pixel give 6 planes in the file,
        // and WriteBand skips the same plane.
        if (space == "gray") kind = 1;
        else if (space == "cmy") kind = 3;
        else if (space == "cmyk") kind = 4;
        else if (space == "multiink") m.multiInk = true, --planes;
        // Checked after the multi-ink plane was taken off, so a multi-ink page with a single
        // sample is refused as well.
        if (planes < 1 || width < 1 || m.height < 1 || bits < 1 || bits > 16) {
            Report("Error in the page's geometry");
            m.Discard(a);
            return 1;
        }
        m.planes = planes;
        m.inkUsed.resize(size_t(planes), false);
        // Ink is looked for over the whole line, however many bits a sample has.
        const long long lineBits = static_cast<long long>(width) * bits;
        m.wholeBytes = int(lineBits / 8);
        m.lastBits = int(lineBits % 8);
        // Keeps the leftmost bits, as the first pixel is in the highest bit. With no last bits the
        // mask becomes 0, and HasInk does not use it.
        m.lastMask = uint8_t(0xFF << (8 - m.lastBits));

        const Ostrel::UnitPair unit = Ostrel::UnitsFromName(Attribute(a, "resunits"));
        // A unit that is not a length is taken as inches.
        const Ostrel::Unit perUnit =
            Ostrel::UnitPair::IsLengthCode(unit.numerator) ? unit.numerator : Ostrel::Unit_Inch;
        const bool metric = Ostrel::UnitPair::IsMetricCode(perUnit);
        // TIFF knows only inches and centimetres, so any other metric unit is converted: 40 pixels
        // per millimetre are stored as 400 per centimetre.
        const Ostrel::Unit target = metric ? Ostrel::Unit_Centimeter : Ostrel::Unit_Inch;
        const double xres = Ostrel::Quantity(qbxopt_getdouble(a, "wres"), Ostrel::Unit_Pixel, perUnit)
                                .ValueIn(Ostrel::Unit_Pixel, target);
        const double yres = Ostrel::Quantity(qbxopt_getdouble(a, "hres"), Ostrel::Unit_Pixel, perUnit)
                                .ValueIn(Ostrel::Unit_Pixel, target);
        // TIFFSetField takes its values as variable arguments, unchecked by the compiler, so the
        // casts state the type libtiff reads for each tag.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(m.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(metric ? RESUNIT_CENTIMETER : RESUNIT_INCH));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(xres));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(yres));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(planes));
        TIFFSetField(tif, TIFFTAG_SOFTWARE, "Velto Tessaline");
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
        // EmitStrip depends on this: it passes the plane as the sample number, and each line holds
        // one plane only.
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_SEPARATE));

        // Inks.
        if (planes == kind && kind == 1) {
            // Zero is white here, which agrees with HasInk taking set bits as ink.
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
        } else if (planes == kind && kind == 4) {
            // Plain CMYK without spot inks is the standard ink set and needs no names; all other
            // separated pages take the branch below.
            TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
        } else {
            if (!TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED)) ||
                !TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_MULTIINK))) {
                Report("Error setting ink information");
                result = 1;
            }
            std::vector<std::string> given = Split(Attribute(a, "color_names"), true);
            std::vector<std::string> names;
            size_t skip = 0;
            // For CMY the standard names replace the first three given. For multi-ink the first
            // given name is dropped along with the plane it belongs to.
            if (kind == 3) {
                names = {"Cyan", "Magenta", "Yellow"};
                skip = 3;
            } else if (m.multiInk) {
                skip = 1;
            }
            for (size_t i = skip; i < given.size(); ++i)
                names.push_back(kind == 1 && i == 0 && strcasecmp(given[i].c_str(), "Gray") == 0 ? "Black" : given[i]);
            std::string inkNames;
            // The tag wants the names one after another, each closed by a zero byte: Cyan, Magenta
            // and Yellow take 5 + 8 + 7 = 20 bytes. Names beyond the number of planes are left
            // out.
            for (size_t i = 0; i < names.size() && i < size_t(planes); ++i) inkNames += names[i] + '\0';
            if (names.size() < size_t(planes) ||
                !TIFFSetField(tif, TIFFTAG_INKNAMES, int(inkNames.size()), inkNames.data())) {
                Report("Error setting ink names");
                result = 1;
            } else if (!TIFFSetField(tif, TIFFTAG_NUMBEROFINKS, uint16_t(planes))) {
                Report("Error setting ink information");
                result = 1;
            }
        }

        // Simulations of the spot inks.
        const std::string simulations = Attribute(a, "spot_simulations");
        if (!simulations.empty() && (kind != 1 || Attribute(a, "spot_colors") != "0")) {
            // Four values for each plane, in the order C, M, Y, K. The process planes keep their
            // zeros, as filling starts at the plane after them.
            std::vector<uint16_t> values(size_t(4 * planes), 0);
            const std::vector<std::string> sims = Split(simulations, true);
            const std::vector<std::string> handling = Split(Attribute(a, "spot_handling"), true);
            int plane = kind;
            for (size_t i = 0; i < sims.size() && plane < planes; ++i) {
                // Handlings are read four places further on than simulations. On a CMYK page with
                // the fifth handling "as-is" and the sixth "skip", only the first simulation is
                // stored, at values 16 to 19 for plane 4.
                if (i + 4 >= handling.size() || handling[i + 4] != "as-is")
                    continue;  // an ink without a plane of its own
                float c, y, k, mg;
                if (std::sscanf(sims[i].c_str(), "%f %f %f %f", &c, &mg, &y, &k) != 4) {
                    Report("Error in simulation information");
                    result = 1;
                    break;
                }
                const float cmyk[4] = {c, mg, y, k};
                // Scales 0 to 1 onto 16 bits and cuts the fraction: 0.5 becomes 32767 and 1
                // becomes 65535.
                for (int j = 0; j < 4; ++j) values[size_t(4 * plane + j)] = uint16_t(int(cmyk[j] * 65535.0f));
                ++plane;
            }
            if (!TIFFSetField(tif, kTagCMYKEquivalent, uint16_t(values.size()), values.data())) {
                Report("Error setting simulation information");
                result = 1;
            }
        }

        // Right only after width, depth and plane layout are set, since libtiff computes the size
        // from those tags.
        m.scanlineSize = int(TIFFScanlineSize(tif));
        // The attribute counts bits: 1024 gives 128 bytes.
        m.strideBytes = qbxopt_getint(a, "input_line_stride") / 8;
        if (m.strideBytes <= 0) m.strideBytes = (width + 7) / 8;
        m.rowsPerStrip = 0;
        m.stripStart = m.filledTo = 0;
        return result;
    } catch (const std::exception& error) {
        Report(error.what());
        return -1;
    } catch (...) {
        Report("Unhandled exception");
        return -1;
    }
}

int RasterEverglaze::WriteBand(uint8_t** planes, int planeCount, int firstLine, int lineCount, int) {
    try {
        Impl& m = *m_impl;
        if (!m.file) return 1;
        if (m.failed) return 1;  // the page has failed already, and said why
        if (firstLine == 0) {
            // The strip height must be known before the first line is written, as libtiff lays out
            // its strips by it.
            if (!TIFFSetField(m.file->GetTIFF().get(), TIFFTAG_ROWSPERSTRIP, uint32_t(lineCount))) {
                Report("Error setting strip size");
                m.failed = true;
                return 1;
            }
            m.rowsPerStrip = lineCount;
            m.strip.assign(size_t(m.planes) * size_t(lineCount) * size_t(m.scanlineSize), 0);
        }
        if (m.rowsPerStrip <= 0 || firstLine < m.filledTo) {
            Report("Error writing band: its lines are out of order");
            m.failed = true;
            return 1;
        }
        // Passes over the plane that NewStream took off the count for multi-ink pages.
        if (m.multiInk) ++planes, --planeCount;
        planeCount = std::min(planeCount, m.planes);
        for (int y = 0; y < lineCount; ++y) {
            const int line = firstLine + y;
            // The last band may reach below the page; those lines are dropped.
            if (line >= m.height) break;
            while (line >= m.stripStart + m.rowsPerStrip)
                if (!m.EmitStrip(*this)) return 1;
            for (int p = 0; p < planeCount; ++p) {
                const uint8_t* source = planes[p] + size_t(y) * size_t(m.strideBytes);
                // Once a plane has shown ink it is not scanned again.
                if (!m.inkUsed[size_t(p)] && m.HasInk(source)) m.inkUsed[size_t(p)] = true;
                // Only the shorter of the two line lengths is copied, so a padded input line of
                // 128 bytes puts just 126 into a line of that size.
                std::memcpy(m.strip.data() + (size_t(p) * size_t(m.rowsPerStrip) + size_t(line - m.stripStart)) *
                                                 size_t(m.scanlineSize),
                            source, size_t(std::min(m.scanlineSize, m.strideBytes)));
            }
            m.filledTo = line + 1;
            if (m.filledTo == m.stripStart + m.rowsPerStrip && !m.EmitStrip(*this)) return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        Report(error.what());
        return -1;
    } catch (...) {
        Report("Unhandled exception");
        return -1;
    }
}

int RasterEverglaze::WriteLine(const uint8_t*, int) {
    Report("Writing single scanlines not implemented");
    return 1;
}

// The order matters: remaining lines first, then the tags that depend on the whole page, then
// Finish, which writes the directory, and the name last. A missing or empty cut file gives 1, yet
// the page is still finished and named.
int RasterEverglaze::CloseStream() {
    try {
        Impl& m = *m_impl;
        if (!m.file) return 1;
        if (!m.failed && m.filledTo > m.stripStart) m.EmitStrip(*this);
        // A page the library stopped short (a cancel, a failure) or that could not be written
        // is no ripped page.
        if (m.failed || m.filledTo < m.height) {
            // A write error was reported when it happened, and a plugin whose status is no longer
            // kOk needs no message from here.
            if (!m.failed && m.owner.GetStatus() == Plugin::kOk)
                Report("The page ended before its last line; its file was removed");
            m.Discard(GetAttributes());
            return 1;
        }
        int result = 0;
        TIFF* tif = m.file->GetTIFF().get();
        QBXOptsDb& job = m.owner.GetJobOptions();
        std::vector<std::string> ids = Split(job.GetString("printing_ink_ids", ""), false);
        const std::vector<std::string> handling = Split(job.GetString("chanHandling", ""), false);
        // Ids and handlings are matched by position, so lists of different length are left alone.
        if (!ids.empty() && ids.size() == handling.size()) {
            bool cut = false;
            size_t plane = 0;
            for (size_t i = 0; i < ids.size(); ++i) {
                // Planes are counted only for channels that are not "as process" and have an id.
                // Ids "5|7|9" with handlings "as process|as-is|as-is" put 7 on plane 0 and 9 on
                // plane 1; if plane 1 had no ink, the result is "5|7|-1".
                if (strcasecmp(handling[i].c_str(), "as process") != 0 && ids[i] != "-1") {
                    if (plane >= m.inkUsed.size() || !m.inkUsed[plane]) ids[i] = "-1";
                    ++plane;
                }
                if (strcasecmp(handling[i].c_str(), "Cut line") == 0 ||
                    strcasecmp(handling[i].c_str(), "trimweave") == 0)
                    cut = true;
            }
            std::string byUse;
            JoinStrings(ids, byUse, "|");
            job.SetString("printing_ink_ids_by_use", byUse.c_str());
            char* target = nullptr;
            if (TIFFGetField(tif, TIFFTAG_TARGETPRINTER, &target) && target) {
                // The text is copied before the tag is set again, because the pointer leads into
                // libtiff's own storage, which the new value replaces.
                const std::string text = std::string(target) + " -printing_ink_ids_by_use " + byUse;
                TIFFSetField(tif, TIFFTAG_TARGETPRINTER, text.c_str());
            }
            if (cut) {
                // The same option gives KelvCfg its velto_extract_fn.
                const char* name = job.GetString("qpmextractfn", "");
                std::ifstream in(name ? name : "", std::ios::binary);
                if (!name || !*name || !in) {
                    Report((std::string("Error opening cutfile: ") + (name ? name : "")).c_str());
                    result = 1;
                } else {
                    // Noted only once the file could be opened; Flush then removes it even if it
                    // turns out empty.
                    m.cutFile = name;
                    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    if (bytes.empty()) {
                        Report("Empty cutfile");
                        result = 1;
                    } else {
                        std::string tag = kCutPathHeader + bytes;
                        // The zero byte is part of the stored count, as it is for the placeholder.
                        tag += '\0';
                        TIFFSetField(tif, kTagCutPath, uint32_t(tag.size()), tag.data());
                    }
                }
            }
        }
        if (!m.Finish()) {
            Report(("Error writing RIP output file \"" + m.path + "\": the disk may be full").c_str());
            m.Discard(GetAttributes());
            return 1;
        }
        if (!m.Name(GetAttributes())) {
            Report(("Error naming RIP output file \"" + m.path + "\": " + std::strerror(errno)).c_str());
            m.Discard(GetAttributes());
            return 1;
        }
        // The page is finished and named, so no later Discard may report it as removed.
        m.path.clear();
        return result;
    } catch (const std::exception& error) {
        Report(error.what());
        return -1;
    } catch (...) {
        Report("Unhandled exception");
        return -1;
    }
}

int RasterEverglaze::Flush() {
    Impl& m = *m_impl;
    if (m.file) m.Discard(GetAttributes());  // a page the library never closed
    if (!m.cutFile.empty()) {
        ::unlink(m.cutFile.c_str());
        m.cutFile.clear();
    }
    return 0;
}
