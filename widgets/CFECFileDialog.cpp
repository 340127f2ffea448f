/*
 * Walks a multiple selection through the base dialog or, once HoldSelection has stored a folder
 * and a text of names, through a list split from that text. GetStartPosition does the splitting on
 * its first call after a hold, and GetNextPathName only reads the list, so a walk has to begin
 * with GetStartPosition.
 */
#include "widgets/CFECFileDialog.h"

#include <cstdint>

void CFECFileDialog::HoldSelection(std::string folder, std::string text) {
    m_folder = std::move(folder);
    m_selection = std::move(text);
    m_held = true;
    // Makes the next GetStartPosition split the new text; until then m_names still has the names
    // of an earlier hold.
    m_namesSplit = false;
}

std::vector<std::string> CFECFileDialog::SplitSelection(const std::string& text) {
    std::vector<std::string> names;
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return names;
    if (text[at] != '"') {
        // One name typed without quotes.
        const size_t end = text.find_last_not_of(' ');
        names.push_back(text.substr(at, end - at + 1));
        return names;
    }
    while (at != std::string::npos && at < text.size()) {
        const size_t open = text.find('"', at);
        if (open == std::string::npos) break;
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;  // an unclosed quote names nothing
        // An empty pair of quotes adds no name.
        if (close > open + 1) names.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return names;
}

// Positions over a held selection count from 1, so that none is null.
POSITION CFECFileDialog::GetStartPosition() {
    if (!m_held) return CFileDialog::GetStartPosition();
    if (!m_namesSplit) {
        m_names = SplitSelection(m_selection);
        m_namesSplit = true;
    }
    return m_names.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CString CFECFileDialog::GetNextPathName(POSITION& position) {
    if (!m_held) return CFileDialog::GetNextPathName(position);
    // Position 1 is index 0. A null position wraps round to a huge index, and the test below turns
    // it away before the list is read.
    const size_t index = reinterpret_cast<std::uintptr_t>(position) - 1;
    if (!position || index >= m_names.size()) {
        position = nullptr;
        return CString();
    }
    std::string path = m_folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += m_names[index];
    // With two names the positions run 1, 2, null.
    position = index + 1 < m_names.size() ? reinterpret_cast<POSITION>(std::uintptr_t{index + 2}) : nullptr;
    return CString(std::move(path));
}
