/*
 * Keeps the analysis result of each added path in a map and answers questions about single files
 * or the whole set. AddFile runs the analysis and passes on its error text. The box getter reads
 * copies held by the scanner, so TakeFirstFileInfo has to run before it; Clear resets the copies
 * along with the files.
 */
#include "jobs/ColorUsageScanner.h"

#include "jobs/ColorUsagePdfReader.h"

ColorUsageScanner::ColorUsageScanner() { ColorUsagePdfReaderInit(); }

int ColorUsageScanner::AddFile(const std::string& path) {
    if (m_entries.count(path)) {
        m_error = "file " + path + " already exists";
        return -1;
    }
    ColorUsageFile& entry = m_entries[path];
    if (!entry.Analyze(path)) {
        if (!entry.GetError().empty()) m_error = entry.GetError();
        return -1;
    }
    m_files.push_back(path);
    return 0;
}

int ColorUsageScanner::AddFiles(const std::vector<std::string>& paths) {
    int result = 0;
    // Stops at the first failure; the files added before it stay.
    for (const std::string& path : paths) {
        result = AddFile(path);
        if (result != 0) break;
    }
    return result;
}

bool ColorUsageScanner::GetFileInfo(const std::string& path, ColorUsageFile& info) const {
    // An empty path selects the map's first entry, which follows the map's order and not
    // necessarily the order of adding.
    auto entry = path.empty() ? m_entries.begin() : m_entries.find(path);
    if (entry == m_entries.end()) return false;
    info = entry->second;
    return true;
}

int ColorUsageScanner::TakeFirstFileInfo() {
    if (m_entries.empty()) return 0;
    const ColorUsageFile& first = m_entries.begin()->second;
    for (size_t box = 0; box < kPageBoxCount; ++box) {
        // A box the file does not have becomes a default PageBox, so no earlier value remains.
        const PageBox* page = first.GetPageBox(0, box);
        m_boxes[box] = page ? *page : PageBox();
    }
    m_preseparated = first.IsPreseparated();
    m_landscape = first.IsLandscape();
    return 0;
}

const PageBox* ColorUsageScanner::GetPageBox(size_t index) const {
    return index < kPageBoxCount ? &m_boxes[index] : nullptr;
}

int ColorUsageScanner::GetTotalPageCount() const {
    int total = 0;
    for (const auto& entry : m_entries) total += entry.second.GetPageCount();
    return total;
}

void ColorUsageScanner::Clear() {
    m_entries.clear();
    m_files.clear();
    for (PageBox& box : m_boxes) box = PageBox();
    m_preseparated = m_landscape = false;
    m_error.clear();
}
