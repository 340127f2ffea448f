/*
 * Reads a font map into header lines and font entries, edits them in memory and writes the map
 * back as a whole. Read sets the path that Write and DeleteFont use later, so it comes first, even
 * if the file does not exist yet. Additions reach the disk only through Write, whereas DeleteFont
 * removes a font's file at once and leaves the map on disk as it is until the next Write. Failures
 * return -1 and leave their text in m_error.
 */
#include "app/queue/edirFonts.h"

#include "core/base/PathSeparator.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// "/Name (file)": the name up to the first blank, anything not graphic, then the file name in
// parentheses; what follows is ignored.
bool ParseFontLine(const std::string& line, edirFonts::Font& font) {
    if (line.empty() || line[0] != '/') return false;
    size_t end = 1;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    if (end == line.size()) return false;
    size_t at = end;
    while (at < line.size() && !std::isgraph(static_cast<unsigned char>(line[at]))) ++at;
    if (at == line.size() || line[at] != '(') return false;
    const size_t close = line.find(')', at + 1);
    if (close == std::string::npos) return false;
    // For "/Turku (t.pfb)" end is 6, at is 7 and close is 13, which gives the name Turku and the
    // file t.pfb.
    font.name = line.substr(1, end - 1);
    font.file = line.substr(at + 1, close - at - 1);
    font.prefixed = edirFonts::HasFontPrefix(font.name);
    return true;
}

// Stored files keep their Windows line ends.
constexpr const char* kLineEnd = "\r\n";

}  // namespace

bool edirFonts::HasFontPrefix(const std::string& name) {
    static const char* const kPrefixes[] = {
        "OstrelMissingFont",       "Aavasaksa",  "Helsinki", "Paltamo", "Puumala",
        "Savonranta-MediumItalic", "Savonlinna", "Simpele",  "Turku",   "Uusikaarlepyy"};
    for (const char* prefix : kPrefixes)
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

// The path and the last error stay, so a Write after it still goes to the same file.
void edirFonts::Clear() {
    m_header.clear();
    m_fonts.clear();
}

int edirFonts::Read(const char* path) {
    Clear();
    m_path = path ? path : "";
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        m_error = "Error opening font file \"" + m_path + "\" for reading.";
        return -1;
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline takes off only the line feed; without this, a header line would gain another
        // carriage return at each Write.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Font font;
        // A line after the first font that is no entry itself is dropped, so the next Write leaves
        // it out.
        if (ParseFontLine(line, font)) m_fonts.push_back(font);
        else if (m_fonts.empty()) m_header.push_back(line);
    }
    return 0;
}

int edirFonts::Write() {
    struct stat info;
    const bool exists = ::stat(m_path.c_str(), &info) == 0;
    const bool readOnly = exists && !(info.st_mode & S_IWUSR);
    if (readOnly && ::chmod(m_path.c_str(), info.st_mode | S_IWUSR) != 0) {
        m_error = "Couldn't clear the read-only attribute on '" + m_path + "'";
        return -1;
    }
    int result = 0;
    if (std::FILE* file = std::fopen(m_path.c_str(), "wb")) {
        // Each line byte for byte: a zero byte read in a line does not end it when written.
        std::string text;
        for (const std::string& line : m_header) text += line + kLineEnd;
        for (const Font& font : m_fonts) text += "/" + font.name + "\t(" + font.file + ")" + kLineEnd;
        std::fwrite(text.data(), 1, text.size(), file);
        // A map cut short by a full disk is a failure, not a rewritten map.
        if (std::ferror(file) | std::fclose(file)) {
            m_error = "Error writing font file \"" + m_path + "\": " + std::strerror(errno);
            result = -1;
        }
    } else {
        m_error = "Error opening font file \"" + m_path + "\" for writing: " + std::strerror(errno);
        result = -1;
    }
    // The earlier mode comes back after a failed open or write as well.
    if (readOnly) ::chmod(m_path.c_str(), info.st_mode);
    return result;
}

int edirFonts::AddFont(const char* name, const char* file, bool prefixed) {
    const std::string key = name ? name : "";
    for (Font& font : m_fonts) {
        if (font.name == key) {
            font.file = file ? file : "";
            // The caller's flag is taken as given, not derived from the name; Write does not store
            // it, and Read works it out anew.
            font.prefixed = prefixed;
            return 0;
        }
    }
    m_fonts.push_back({key, file ? file : "", prefixed});
    return 0;
}

int edirFonts::AddHeaderLine(const char* text) {
    m_header.push_back(text ? text : "");
    return 0;
}

int edirFonts::DeleteFont(int index, const char* fileName) {
    const std::string name = fileName ? fileName : "";
    // Only a file of the map's own folder: a name with a folder in it would reach elsewhere.
    if (name.empty() || name == "." || name == ".." || FindPathSeparator(name) != std::string::npos) {
        m_error = "Invalid font file name \"" + name + "\".";
        return -1;
    }
    // Checked before the unlink, so a bad index costs no file.
    if (index < 0 || size_t(index) >= m_fonts.size()) {
        m_error = "No font entry " + std::to_string(index) + ".";
        return -1;
    }
    const size_t slash = FindLastPathSeparator(m_path);
    // With the map at fonts/map, a.pfb becomes fonts/a.pfb; a map path without a folder leaves the
    // name relative to the working directory.
    const std::string file = (slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1)) + name;
    if (::unlink(file.c_str()) != 0) {
        m_error = "Error deleting font file \"" + file + "\": " + std::strerror(errno);
        return -1;
    }
    // The entry goes only once the file is deleted. The name given is not compared with the
    // entry's own file, so the caller must pass a matching pair.
    m_fonts.erase(m_fonts.begin() + index);
    return 0;
}
