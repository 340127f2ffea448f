/*
 * Learns a file's format, pages and colorants without rendering it. Analyze checks the file, scans
 * its header to choose the PostScript or PDF reading, and then brings the process colours to the
 * front. Device colours arrive through DeviceColorProc and are merged by name in AddColorant; the
 * page accessors share PageOf for their range check.
 */
#include "jobs/ColorUsageFile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/RegularFile.h"
#include "jobs/dscscan.h"

const char* const kProcessColorNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The channel must lie in 0..3, as it is not checked. Channel 1 gives Magenta with the values 0,
// 1, 0, 0.
Colorant ProcessColorant(int channel) {
    Colorant colorant;
    colorant.name = colorant.writtenName = kProcessColorNames[channel];
    double* values[4] = {&colorant.cyan, &colorant.magenta, &colorant.yellow, &colorant.black};
    for (int i = 0; i < 4; ++i) *values[i] = i == channel ? 1.0 : 0.0;
    return colorant;
}

// Case matters here, unlike in SameName: "cyan" gives -1.
int ProcessChannel(const std::string& name) {
    for (int i = 0; i < 4; ++i) {
        if (name == kProcessColorNames[i]) return i;
    }
    return -1;
}

namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool SameValues(const Colorant& a, const Colorant& b) {
    return a.cyan == b.cyan && a.magenta == b.magenta && a.yellow == b.yellow && a.black == b.black;
}

// Plain black, 0, 0, 0, 1, is treated by AddColorant as a stand-by value that a later definition
// may replace.
bool DefaultValues(const Colorant& c) { return c.cyan == 0 && c.magenta == 0 && c.yellow == 0 && c.black == 1; }

struct ScannerDeleter {
    void operator()(DscScanner* scanner) const { dscscan_free(scanner); }
};

bool HasPdfHeader(const DscScanner* scanner) {
    const char* value = qbxopt_get(scanner->store, "%PDF");
    return value && std::strstr(value, "%PDF-");
}

// PostScript need not begin with its "%!" line, and the interpreter reads it all the same: a
// file without a header that is named as PostScript is taken as PostScript.
bool HasPostScriptName(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) return false;
    const size_t dot = path.rfind('.');
    // A dot with a separator after it belongs to a directory: "/jobs.ps/page" has no extension.
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
    const std::string extension = path.substr(dot + 1);
    for (const char* name : {"ps", "prn"})
        if (strcasecmp(extension.c_str(), name) == 0) return true;
    return false;
}

}  // namespace

// Pages past those described share the last one's boxes (all pages of a PostScript file).
const PageInfo* ColorUsageFile::PageOf(size_t page) const {
    // With one page described and a page count of 5, pages 0 to 4 share entry 0 and page 5 gives
    // null. The inner max keeps a negative count from becoming a huge unsigned one.
    if (m_pages.empty() || page >= std::max(m_pages.size(), size_t(std::max(0, m_pageCount)))) return nullptr;
    return &m_pages[std::min(page, m_pages.size() - 1)];
}

const PageBox* ColorUsageFile::GetPageBox(size_t page, size_t box) const {
    const PageInfo* info = PageOf(page);
    return info && box < kPageBoxCount ? &info->boxes[box] : nullptr;
}

int ColorUsageFile::GetPageRotation(size_t page) const {
    const PageInfo* info = PageOf(page);
    return info ? info->rotation : 0;
}

int ColorUsageFile::GetPlatePage(size_t index) const {
    return index < m_platePages.size() ? m_platePages[index] : static_cast<int>(index) + 1;
}

int ColorUsageFile::CountFlagged() const {
    int count = 0;
    for (const Colorant& colorant : m_colorants) count += colorant.spot;
    return count;
}

// Merges by name, ignoring case, and returns false on a conflict: the spot flags differ, or both
// have settled values that are not the same. "All" and "None" are reserved names for every plate
// and no plate, so they are accepted without being stored.
bool ColorUsageFile::AddColorant(const Colorant& colorant) {
    if (SameName(colorant.name, "All") || SameName(colorant.name, "None")) return true;
    for (Colorant& present : m_colorants) {
        if (!SameName(present.name, colorant.name)) continue;
        if (present.spot != colorant.spot) return false;
        // A spot colour first seen as 0, 0, 0, 1 and then as 0, 1, 1, 0 takes the second values in
        // its old place; a third sighting as 1, 0, 0, 0 is refused.
        if (present.ValuesUnknown() || DefaultValues(present)) {
            present = colorant;
            return true;
        }
        return SameValues(present, colorant);
    }
    m_colorants.push_back(colorant);
    return true;
}

// Black, Spot, Cyan, Magenta, Yellow becomes Cyan, Magenta, Yellow, Black, Spot. Each search
// starts at the channel's own position, so colours already placed are not moved again.
void ColorUsageFile::OrderProcessFirst() {
    auto find = [this](int channel, size_t from) {
        while (from < m_colorants.size() && m_colorants[from].name != kProcessColorNames[channel]) ++from;
        return from;
    };
    // All four must be present under their exact names before anything moves; otherwise the order
    // stays as found.
    for (int channel = 0; channel < 4; ++channel) {
        if (find(channel, 0) == m_colorants.size()) return;
    }
    // Each swap leaves the colorant it displaces where the process colour stood.
    for (int channel = 0; channel < 4; ++channel) std::swap(m_colorants[channel], m_colorants[find(channel, channel)]);
}

// A conflict is ignored here: the colorant already present stays as it is.
void ColorUsageFile::AddProcessColorant(int channel) { AddColorant(ProcessColorant(channel)); }

void ColorUsageFile::AddProcessColorants() {
    for (int channel = 0; channel < 4; ++channel) AddProcessColorant(channel);
}

void ColorUsageFile::OnDeviceColor(int kind, const double* cmyk) {
    switch (kind) {
    case kDeviceGray: AddProcessColorant(3); break;
    // RGB has no ink values of its own and may separate into any of the four inks, so all are
    // added; gray needs black alone.
    case kDeviceRGB: AddProcessColorants(); break;
    case kDeviceCMYK:
        for (int channel = 0; channel < 4; ++channel) {
            // Only inks in use count: 0, 0.5, 0, 1 adds Magenta and Black. Without values none is
            // added.
            if (cmyk && cmyk[channel] != 0) AddProcessColorant(channel);
        }
        break;
    default: break;
    }
}

// Has the form of a plain callback, so the context handed over with it must be a ColorUsageFile.
void ColorUsageFile::DeviceColorProc(void* file, int kind, const double* cmyk) {
    static_cast<ColorUsageFile*>(file)->OnDeviceColor(kind, cmyk);
}

int ColorUsageFile::ScanStructure(DscScanner* scanner, const std::string& path, bool headerOnly) {
    std::FILE* file = OpenRegularFileStream(path, "rb", &m_error);
    if (!file) {
        // errno is tested before another call can change it. The 0 returned below for an
        // unopenable file leaves the scanner empty, and the access test in HasPostScriptName then
        // keeps the file from being accepted by its name.
        if (errno == EINVAL) return -1;  // not a regular file (any more): refused with the reason
        // A file that cannot be opened is no page description this analysis knows: it says nothing.
        m_error.clear();
        return 0;
    }
    const int result = dscscan_scan_stream(scanner, file, headerOnly ? 1 : 0);
    std::fclose(file);
    return result;
}

bool ColorUsageFile::Analyze(const std::string& path) {
    m_error.clear();
    // Only a file's own bytes are read: a pipe or a device would hold the reader for good.
    struct stat info;
    // A missing path is not refused here; it goes on to the scan and ends as a failure without a
    // reason.
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        m_error = NotRegularFileText(path);
        return false;
    }
    // An empty file describes no page: the interpreter would "generate" one blank page from it.
    if (exists && info.st_size == 0) {
        m_error = "the file is empty";
        return false;
    }
    std::unique_ptr<DscScanner, ScannerDeleter> header(dscscan_create());
    if (!header || ScanStructure(header.get(), path, true) != 0) return false;
    bool ok = false;
    // EPS is asked first because its header line also carries a PostScript version. The file name
    // comes last, so a PDF named .ps is still read as PDF.
    if (dscscan_eps_version(header.get(), nullptr)) ok = AnalyzePostScript(path, kSubEps, header.get());
    else if (dscscan_ps_version(header.get(), nullptr)) ok = AnalyzePostScript(path, kSubPostScript, header.get());
    else if (HasPdfHeader(header.get())) ok = AnalyzePdf(path);
    else if (HasPostScriptName(path)) ok = AnalyzePostScript(path, kSubPostScript, header.get());
    // Preseparated files keep their colorants in the order they were found.
    if (ok && !m_preseparated) OrderProcessFirst();
    return ok;
}
