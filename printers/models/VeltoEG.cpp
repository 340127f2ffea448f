// The printer model's set-up: limits, media, channels, tiling, offsets, gaps and the input.
#include "printers/models/VeltoEG.h"

#include "core/base/ErrStack.h"
#include "core/base/SplitString.h"
#include "core/tiff/TIFFFile.h"
#include "jobs/PIProgress.h"
#include "printers/models/ComputeTiling.h"
#include "printers/models/PrintFileValidator.h"
#include "printers/models/SpotCassetteTable.h"
#include "printers/models/VeltoEGModelTable.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const Ostrel::UnitPair kInches(Ostrel::Unit_Inch, Ostrel::Unit_None);
const Ostrel::UnitPair kMillimetres(Ostrel::Unit_Millimeter, Ostrel::Unit_None);

constexpr unsigned kTagBitsPerSample = 258;
// OpenInput compares this with the last ink name character for character, so a name in another
// case counts as an ordinary ink plane.
constexpr const char* kShapeMaskInk = "Shape mask";

Ostrel::Quantity DotsPerMillimetre(double value) { return Ostrel::Quantity(value, Ostrel::UnitsDotsPerMillimetre()); }

// "<inches> (<millimetres>) is an invalid <what>", as the user reads lengths.
std::string InvalidLength(const Ostrel::Quantity& length, const char* what) {
    return length.Format(kInches, 2, true) + " (" + length.Format(kMillimetres, 1, true) + ") is an invalid " + what;
}

}  // namespace

const Ostrel::Dimension& GetDefaultPrinterResolution() {
    static const Ostrel::Dimension resolution(12, 12, Ostrel::UnitsDotsPerMillimetre());
    return resolution;
}

// ApplyModel has to come before SetDefaults, which copies m_maxSize into the tile size. The print
// sequence has no initializer of its own, so it is filled with -1, the mark of an empty position.
// The SetDefaults call attaches nothing here because m_printer is still null.
VeltoEG::VeltoEG(ErrStack* errs) : m_errStack(errs) {
    m_resolution = GetDefaultPrinterResolution();
    ApplyModel(VeltoEGModel(kModelEG));
    for (int& position : m_printSequence) position = -1;
    SetDefaults();
}

VeltoEG::~VeltoEG() { DetachPrinter(); }

// Attach and Detach are both given the error stack, so the connection is detached with the old
// pointer before m_errStack changes and attached again with the new one. The old stack goes back
// to the caller, who can restore it later.
ErrStack* VeltoEG::SetErrStack(ErrStack* errs) {
    ErrStack* previous = m_errStack;
    if (m_printer && previous) m_printer->Detach(previous);
    m_errStack = errs;
    if (m_printer) AttachPrinter(m_printer);
    return previous;
}

// The connection asks "cancelled?", the opposite of IsNotCancelled, hence the negation. The lambda
// holds a bare this, so DetachPrinter has to run before the model is destroyed.
void VeltoEG::AttachPrinter(const VeltoPrinterPtr& printer) {
    printer->Attach(m_errStack, [this] { return !IsNotCancelled(); });
}

void VeltoEG::DetachPrinter() {
    // The connection outlives the model in the registry: it must not keep calling back into us.
    if (m_printer) m_printer->Detach(m_errStack);
}

// True means go on. The job's own cancel is asked first, and when it says stop the progress
// channel is not asked at all. With neither set the job goes on.
bool VeltoEG::IsNotCancelled() {
    std::function<bool()> jobCancelled;
    {
        // The callback is copied under the lock and called after the lock is released. Called
        // inside, a slow callback would block SetJobCancelled, and one that itself called
        // SetJobCancelled would deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_jobCancelledLock);
        jobCancelled = m_jobCancelled;
    }
    if (jobCancelled && jobCancelled()) return false;
    return !m_progress || m_progress->CheckContinue();
}

void VeltoEG::SetJobCancelled(std::function<bool()> cancelled) {
    std::lock_guard<std::mutex> lock(m_jobCancelledLock);
    m_jobCancelled = std::move(cancelled);
}

// The new connection is looked up before the old one is let go, so a failed lookup leaves the
// present printer attached and its name and type unchanged.
bool VeltoEG::SetPrinter(const char* name, const char* type) {
    VeltoPrinterPtr printer = GetPrinter(m_errStack, type ? type : "", name ? name : "");
    if (!printer) return false;
    DetachPrinter();
    m_printer = printer;
    AttachPrinter(m_printer);
    m_printerName = name ? name : "";
    m_printerType = type ? type : "";
    return true;
}

// The search starts at the second character: "page%d.prn" is a template, "%d.prn" is not.
bool VeltoEG::IsFileTemplate() const {
    return m_printerType == "file" && m_printerName.size() > 1 && m_printerName.find("%d", 1) != std::string::npos;
}

// Tries the path as a TIFF first, and as a print file when that open fails. Only a file that
// cannot be opened goes through Fail, which also closes the connection; a rejected one just has
// its message reported. m_inputType is set last on both paths, so Print does not take a refused
// file for a new input.
bool VeltoEG::OpenInput(const char* path) {
    if (!path) return false;
    Ostrel::TIFFFile file;
    if (!file.Open(path, "r")) {
        const PrintFileCheck check = CheckPrintFile(path);
        if (check.result == PrintFileCheck::kCannotOpen) Fail(check.message.c_str(), true);
        if (check.result != PrintFileCheck::kPasses) {
            if (check.result == PrintFileCheck::kRejected && !check.message.empty()) Warn(check.message.c_str());
            return false;
        }
        m_inputType = kPrintFile;
        m_inputPath = path;
        return true;
    }
    unsigned bits = 0;
    if (!file.GetFieldAs(kTagBitsPerSample, &bits, true)) return false;
    if (bits != 1) {
        Fail("Must be a 1-bit TIFF file", true);
        return false;
    }
    std::vector<std::string> inks;
    if (!file.GetInkNames(inks)) return false;
    // The shape mask is recognised only as the last plane and is left out of the ink count: five
    // names ending in "Shape mask" give m_inkCount 4. SetMaskCutout relies on this flag, so it can
    // be turned on only after the input is open.
    m_hasShapeMask = !inks.empty() && inks.back() == kShapeMaskInk;
    m_inkCount = static_cast<int>(inks.size()) - (m_hasShapeMask ? 1 : 0);
    Ostrel::Dimension size;
    if (!file.GetImageSize(size)) return false;
    m_rasterWidth = static_cast<int>(size.GetWidth().GetValue());
    m_rasterHeight = static_cast<int>(size.GetHeight().GetValue());
    m_inputPath = path;
    m_inputType = kRasterFile;
    return true;
}

void VeltoEG::SetCompression(bool on) { m_compression = on; }

bool VeltoEG::IsValidXResolution(const Ostrel::Quantity& resolution) { return resolution == DotsPerMillimetre(12); }

// The check is virtual, so a derived model that accepts more resolutions widens this setter too.
// Limits in dots follow m_resolution, so set the resolution before SetTiling, SetTileGap and
// SetJobGap, which convert lengths with the value in force at the call.
bool VeltoEG::SetXResolution(const Ostrel::Quantity& resolution) {
    if (!IsValidXResolution(resolution)) return false;
    m_resolution.SetWidth(resolution);
    return true;
}

bool VeltoEG::IsValidYResolution(const Ostrel::Quantity& resolution) { return resolution == DotsPerMillimetre(12); }

bool VeltoEG::SetYResolution(const Ostrel::Quantity& resolution) {
    if (!IsValidYResolution(resolution)) return false;
    m_resolution.SetHeight(resolution);
    return true;
}

bool VeltoEG::SetHorizontalOffset(const Ostrel::Quantity& offset) {
    const Ostrel::Quantity& maxWidth = GetMaxPrintWidth();
    bool valid = offset >= Ostrel::ZeroLength() && offset <= maxWidth;
    // The stricter check needs the raster's width, so it applies only once OpenInput has taken a
    // raster file; before that the offset is held against the print width alone.
    if (valid && m_inputType == kRasterFile) {
        // A raster narrower than the print width must fit together with its offset: at a 12 inch
        // limit, a 10 inch raster may move by 2 inches but not by 2.5. A raster as wide or wider
        // is judged by its tile instead, so while the tile still has the full width that
        // SetDefaults gives it, only offset 0 passes.
        const Ostrel::Quantity rasterWidth = FromDots(m_rasterWidth, GetXResolution());
        if (rasterWidth < maxWidth) valid = !(rasterWidth > maxWidth - offset);
        else valid = !(m_tileSize.GetWidth() + offset > maxWidth);
    }
    if (!valid) {
        Fail(InvalidLength(offset, "offset").c_str(), true);
        return false;
    }
    m_horizontalOffset = offset;
    return true;
}

void VeltoEG::SetProgress(PIProgress* progress, PIProgressRow* row) {
    m_progress = progress;
    m_progressRow = row;
}

void VeltoEG::SetLog(VirtualLog* log) { m_log = log; }

// The limit is virtual, 8 characters here and 16 in VeltoEG1. A longer name is refused, not cut.
bool VeltoEG::SetJobName(const char* name) {
    if (!name || !*name || static_cast<int>(std::strlen(name)) > GetMaxJobNameLength()) return false;
    m_jobName = name;
    return true;
}

bool VeltoEG::SetDocumentName(const char* name) {
    if (!name || !*name) return false;
    m_documentName = name;
    return true;
}

bool VeltoEG::SetTiling(const Ostrel::Dimension& tileSize, const Ostrel::Quantity& overlap, int selection,
                        bool weedBox) {
    const int tw = ToDots(tileSize.GetWidth(), GetXResolution());
    const int th = ToDots(tileSize.GetHeight(), GetYResolution());
    const int ox = ToDots(overlap, GetXResolution());
    const int oy = ToDots(overlap, GetYResolution());
    // A tile of no dot would never advance the print loop.
    if (tw < 1 || th < 1 || selection < 0) return false;
    // An overlap as large as the tile would leave no new dots in the next one: a 1200-dot tile
    // with a 1200-dot overlap advances by 0.
    if ((ox != 0 && ox >= tw) || (oy != 0 && oy >= th)) return false;
    // Both sides are rounded to dots the same way, so a tile of exactly the maximum size is
    // accepted.
    if (tw > GetMaxWidthDots() || th > GetMaxLengthDots()) return false;
    m_tileSize = tileSize;
    m_tileOverlap = overlap;
    m_tileSelection = selection;
    m_weedBox = weedBox;
    return true;
}

bool VeltoEG::SetCopies(int copies) {
    if (copies < 1 || copies > 255) return false;
    m_copies = copies;
    return true;
}

bool VeltoEG::SetMaskCutout(bool on) {
    if (on && !m_hasShapeMask) return false;
    m_maskCutout = on;
    return true;
}

bool VeltoEG::SetMaskHalftone(bool on) {
    m_maskHalftone = on;
    return true;
}

bool VeltoEG::SetSeeThroughMask(const char* source, const char* name, int maskW, int maskH, int shapeW, int shapeH,
                                bool inverted) {
    // Across-to-down resolution ratio: at 24 by 12 dots per millimetre it is 2, so a mask 100 wide
    // is loaded 200 wide while its height stays as given.
    const double ratio = GetXResolution().ValueIn(Ostrel::UnitsDotsPerMillimetre()) /
                         GetYResolution().ValueIn(Ostrel::UnitsDotsPerMillimetre());
    // Widths from the job options, at double resolution across; past an int no mask fits.
    auto across = [&](int width) {
        // The product is compared as a double because converting a value beyond the int range is
        // undefined behaviour.
        const double scaled = width * ratio;
        return scaled > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(scaled);
    };
    std::string failure;
    if (!m_seeThroughMask.LoadFromLibrary(source, name, across(maskW), maskH, across(shapeW), shapeH, inverted,
                                          &failure)) {
        Warn(failure.c_str());
        return false;
    }
    m_seeThroughInverted = inverted;
    return true;
}

// Unlike SetCassettes, which takes -1 for a channel without a cassette, each entry here needs a
// real id from 1 to kMaxCassetteId.
bool VeltoEG::SetMaskInkIds(int count, const int* ids, const int* passes) {
    if (count < 1 || count > kMaxMaskCassettes || !ids || !passes) return false;
    for (int i = 0; i < count; ++i) {
        if (ids[i] < 1 || ids[i] > kMaxCassetteId) return false;
        m_maskIds[i] = ids[i];
        m_maskPasses[i] = passes[i];
    }
    m_maskCount = count;
    return true;
}

MaskBitmap& VeltoEG::GetMask() { return m_seeThroughMask; }
int VeltoEG::GetInkCount() { return m_inkCount; }
bool VeltoEG::IsPrintFile() { return m_inputType == kPrintFile; }
void VeltoEG::SetOffsetCMYK(bool on) { m_offsetCMYK = on; }

// The gap runs along the media, so it is converted with the resolution down. At 12 dots per
// millimetre the limit of 48000 dots is 4000 mm. A refused gap also closes the input and the
// connection, through Fail.
bool VeltoEG::SetTileGap(const Ostrel::Quantity& gap) {
    const int dots = ToDots(gap, GetYResolution());
    if (dots < 0 || dots > kMaxGapDots) {
        Fail(InvalidLength(gap, "inter-tile gap").c_str(), true);
        return false;
    }
    m_tileGap = gap;
    m_tileGapDots = dots;
    return true;
}

bool VeltoEG::SetJobGap(const Ostrel::Quantity& gap) {
    const int dots = ToDots(gap, GetYResolution());
    if (dots < 0 || dots > kMaxGapDots) {
        Fail(InvalidLength(gap, "inter-job gap").c_str(), true);
        return false;
    }
    m_jobGapDots = dots;
    return true;
}

int VeltoEG::Print() {
    switch (m_inputType) {
    case kPrintFile: return PrintFile();
    case kRasterFile: return PrintRaster();
    default: Fail("Unknown input type", true); return -1;
    }
}

int VeltoEG::PrintFile() { return -1; }

// The connection is closed while the printer lock is still held; releasing the lock first would
// let its next holder meet a connection that is still open. m_printer itself is kept.
void VeltoEG::Reset() {
    m_morePages = false;
    CloseInput();
    ClosePrinter();
    m_printerLock.reset();
    FreeBuffers();
    m_inputPath.clear();
    for (Channel& channel : m_channels) channel.handling.clear();
    m_seeThroughMask.Clear();
    m_cutoutMask.Clear();
    m_colourMask.Clear();
    // Has to come before the detach below: SetDefaults attaches the model to m_printer again,
    // which would undo an earlier detach.
    SetDefaults();
    // The connection stays in the registry after the job; it must not call back into this model.
    DetachPrinter();
}

void VeltoEG::ClosePrinter() {
    if (m_printer) m_printer->Close();
}

// Turns the colour list into three parallel lists with one entry per name. "cyan|magenta|black"
// gives the orders "3|2|4" and the counts "1|1|1"; a colour that is not a process ink gets order
// -1, which SetCassettes reads as not printed. An absent or empty list gives false before anything
// is stored.
bool VeltoEG::FillCassetteOptions(QBXopt_db* db, const char* listKey, const char* idsKey, const char* orderKey,
                                  const char* countKey) {
    const char* list = db ? qbxopt_get(db, listKey) : nullptr;
    std::vector<std::string> names;
    if (!list || !SplitString(list, names, "|") || names.empty()) return false;
    std::vector<std::string> ids, orders, counts;
    for (const std::string& name : names) {
        ids.push_back(std::to_string(GetCassetteId(name.c_str())));
        orders.push_back(std::to_string(GetProcessPrintOrder(name.c_str())));
        counts.push_back("1");
    }
    std::string text;
    for (auto [key, values] : {std::pair{idsKey, &ids}, {orderKey, &orders}, {countKey, &counts}}) {
        JoinStrings(*values, text, "|");
        if (qbxopt_put(db, key, text.c_str()) != 0) return false;
    }
    return true;
}

bool VeltoEG::SetCassettes(int count, const int* ids, const char* const* handling, const int* order, const int* passes,
                           bool reverse) {
    // More channels than print positions, an order outside them or taken twice would write
    // past the print sequence or hide a channel.
    if (count < 0 || count > kMaxChannels || (count > 0 && (!ids || !handling || !order || !passes))) return false;
    // Orders are 1-based, so order n marks entry n - 1. This pass runs before any member changes,
    // so a bad or repeated order leaves the earlier channels as they were. -1 may repeat, since it
    // takes no position.
    bool taken[kMaxChannels] = {};
    for (int i = 0; i < count; ++i) {
        if (order[i] == -1) continue;
        if (order[i] < 1 || order[i] > kMaxChannels || taken[order[i] - 1]) return false;
        taken[order[i] - 1] = true;
    }
    m_channelCount = count;
    m_reverse = reverse;
    m_cassetteChannels = 0;
    bool valid = true;
    int highest = -1;
    for (int i = 0; i < count && valid; ++i) {
        if (ids[i] < -1 || ids[i] > kMaxCassetteId) valid = false;
        Channel& channel = m_channels[i];
        channel.cassetteId = ids[i];
        channel.handling = handling[i] ? handling[i] : "";
        channel.order = order[i];
        channel.passes = passes[i];
        channel.slot = -1;
        // One channel with more than one pass switches the whole job: SelectEntry then counts two
        // table entries for every cassette.
        if (passes[i] > 1) m_twoPass = true;
        highest = std::max(highest, order[i]);
    }
    for (int& position : m_printSequence) position = -1;
    for (int i = 0; i < count && valid; ++i) {
        Channel& channel = m_channels[i];
        if (channel.order == -1) continue;
        // Mirrors the orders about the highest one in use: 1, 2 and 4 become 4, 3 and 1. Distinct
        // orders stay distinct and within 1 to highest, so the index below stays inside the
        // sequence.
        if (reverse) channel.order = highest - channel.order + 1;
        m_printSequence[channel.order - 1] = i;
        // A channel with an order but no cassette keeps its place in the sequence yet is not
        // counted, so it does not by itself make PrintsCassettes true.
        if (channel.cassetteId != -1) ++m_cassetteChannels;
    }
    return valid;
}

bool VeltoEG::SupportsCutPath() { return false; }
int VeltoEG::GetMaxCassetteId() { return kMaxCassetteId; }
int VeltoEG::GetMaxJobNameLength() { return 8; }
bool VeltoEG::SupportsDoubleResolution() { return false; }

// Shared by the constructor and Reset. It reads m_maxSize, so the model must have been applied
// first.
void VeltoEG::SetDefaults() {
    m_inputType = kNoInput;
    m_inkCount = 0;
    m_rasterWidth = 0;
    m_compression = true;
    m_horizontalOffset = Ostrel::Quantity(0.0, kInches);
    m_jobName = "@auto";
    FreeBuffers();
    m_progress = nullptr;
    m_progressRow = nullptr;
    // Goes through the setter for its lock, since the connection may be asking for the callback
    // from another thread.
    SetJobCancelled(nullptr);
    m_log = nullptr;
    m_channelCount = 0;
    m_cassetteChannels = 0;
    m_tileSize = m_maxSize;
    m_tileOverlap = Ostrel::Quantity(0.0, kInches);
    m_tileGap = Ostrel::Quantity(0.0, kInches);
    m_tileGapDots = 0;
    m_copies = 1;
    m_maskCutout = false;
    m_hasShapeMask = false;
    m_maskHalftone = false;
    m_maskCount = 0;
    m_queue.clear();
    m_tableForm = true;
    m_seeThroughInverted = false;
    m_twoPass = false;
    if (m_printer) AttachPrinter(m_printer);
}

void VeltoEG::BuildMediaList() { BuildModelMedia(VeltoEGModel(kModelEG), m_media, m_defaultMedia); }

void VeltoEG::CloseInput() { m_input.reset(); }

// With close set, the input and the connection are closed even when there is no message or no
// error stack to report to.
void VeltoEG::Fail(const char* message, bool close) {
    if (close) {
        CloseInput();
        ClosePrinter();
    }
    if (m_errStack && message) m_errStack->Push(-1, message);
}

void VeltoEG::Warn(const char* message) {
    if (m_errStack && message) m_errStack->Push(-1, message);
}

int VeltoEG::GetCassetteId(const char* colourName) { return LookupSpotCassette(colourName); }

// Yellow prints first, then magenta, cyan and black. Case is ignored; null or any other name gives
// -1.
int VeltoEG::GetProcessPrintOrder(const char* colourName) {
    static const struct {
        const char* name;
        int order;
    } kOrders[] = {{"cyan", 3}, {"magenta", 2}, {"yellow", 1}, {"black", 4}};
    for (const auto& row : kOrders)
        if (colourName && strcasecmp(colourName, row.name) == 0) return row.order;
    return -1;
}

bool VeltoEG::SetMedia(const MediaEntry* entry) {
    m_currentMedia = entry;
    return true;
}

// The list is built at first use, when the virtual BuildMediaList reaches the derived model's
// version; called from the base constructor it would build this class's list. m_currentMedia may
// point into the vector, so rebuilding it later could leave that pointer dangling.
const std::vector<MediaEntry>& VeltoEG::GetMediaList() {
    if (m_media.empty()) BuildMediaList();
    return m_media;
}

// The index must be read after GetMediaList, because building the list also hands m_defaultMedia
// to the builder. Since C++17 the operand before the bracket is evaluated first, which gives that
// order.
const MediaEntry& VeltoEG::GetDefaultMedia() { return GetMediaList()[static_cast<size_t>(m_defaultMedia)]; }

const MediaEntry& VeltoEG::GetCurrentMedia() {
    if (!m_currentMedia) m_currentMedia = &GetDefaultMedia();
    return *m_currentMedia;
}

// The smaller of the loaded media's width and the model's print width, so a change of media can
// change the answer.
Ostrel::Quantity VeltoEG::GetMaxTileWidth() {
    const Ostrel::Quantity& width = GetCurrentMedia().size.GetWidth();
    return width < GetMaxPrintWidth() ? width : GetMaxPrintWidth();
}

Ostrel::Quantity VeltoEG::GetMaxTileHeight() {
    const Ostrel::Quantity& length = GetCurrentMedia().size.GetHeight();
    return length < GetMaxPrintLength() ? length : GetMaxPrintLength();
}

int VeltoEG::GetMaxWidthDots() const { return ToDots(GetMaxPrintWidth(), GetXResolution()); }
int VeltoEG::GetMaxLengthDots() const { return ToDots(GetMaxPrintLength(), GetYResolution()); }

// The leading :: is needed: without it the name would find this member and not the free function.
// The member only adds the model's current resolution.
void VeltoEG::ComputeTiling(const Ostrel::Dimension& tileSize, const Ostrel::Quantity& overlap, int width, int height,
                            Ostrel::Dimension& actualTile, int& across, int& down) const {
    ::ComputeTiling(tileSize, overlap, m_resolution, width, height, actualTile, across, down);
}
