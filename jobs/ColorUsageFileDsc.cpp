// PostScript, EPS and DCS files: kind, pages, boxes and colorants from their comments.
#include <strings.h>
#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "jobs/ColorUsageFile.h"
#include "jobs/dscscan.h"
#include "jobs/dscscan_value.h"
#include "jobs/rip/PSText.h"

namespace {

struct ScannerDeleter {
    void operator()(DscScanner* scanner) const { dscscan_free(scanner); }
};

// A PostScript token of a comment: a name, a number or a parenthesised string.
struct Token {
    std::string text;     // decoded
    std::string written;  // as it stands in the comment
    bool string = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Decodes the body of a PostScript string starting after its "(" at *p; *p ends past ")".
std::string ReadString(const std::string& s, size_t* p) {
    std::string out;
    int depth = 1;
    size_t i = *p;
    while (i < s.size()) {
        char c = s[i++];
        if (c == '\\' && i < s.size()) {
            char e = s[i++];
            if (const char letter = PSEscapeChar(e)) {
                out += letter;
                continue;
            }
            switch (e) {
            case '\r':
                if (i < s.size() && s[i] == '\n') ++i;
                break;
            case '\n': break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
                        value = value * 8 + (s[i++] - '0');
                    out += static_cast<char>(value & 0xff);
                } else {
                    out += e;
                }
            }
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
        out += c;
    }
    *p = i;
    return out;
}

std::vector<Token> Tokens(const std::string& text) {
    std::vector<Token> tokens;
    size_t p = 0;
    for (;;) {
        while (p < text.size() && IsBlank(text[p])) ++p;
        if (p >= text.size()) return tokens;
        Token token;
        size_t begin = p;
        if (text[p] == '(') {
            ++p;
            token.text = ReadString(text, &p);
            token.string = true;
        } else {
            while (p < text.size() && !IsBlank(text[p])) ++p;
            token.text = text.substr(begin, p - begin);
        }
        token.written = text.substr(begin, p - begin);
        tokens.push_back(token);
    }
}

bool Number(const Token& token, double* value) { return !token.string && DscReadNumber(token.text, value); }

// "%%Page:" and a line end: the least a page of a structured file takes.
constexpr double kLeastPageBytes = 8;

long long FileSize(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// A byte offset or count that a file states: -1 (none) when no file could have it.
long BytePosition(double value) { return value >= 0 && value < 9.0e18 ? static_cast<long>(value) : -1; }

std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A plate file named in a comment decides which file is read: only a plain name of a file
// beside the input is taken.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

// Reads the comment store of one scan the way the analysis needs it.
class ColorUsageDsc {
  public:
    ColorUsageDsc(ColorUsageFile& file, const DscScanner* scanner) : m_file(file), m_store(scanner->store) {}

    // Every value of the key, a value saying "(atend)" replaced by the key's last one.
    std::vector<DscValue> Values(const std::string& key) {
        std::vector<DscValue> raw = DscValues(m_store, key.c_str());
        if (raw.empty()) return raw;
        if (key == "%%CMYKCustomColor:" && m_file.m_customColorsAtEnd) return Resolved(raw, {raw.back()}, key);
        return Resolved(raw, raw, key);
    }

    bool First(const std::string& key, std::string* text) {
        std::vector<DscValue> values = Values(key);
        if (values.empty()) return false;
        *text = values.front().text;
        return true;
    }

    bool ReadColors(int pageCount) {
        bool plates = ReadPlateColors(pageCount);
        if (!plates && !ReadList("%%DocumentProcessColors:", false, false)) return false;
        if (!ReadList("%%DocumentCustomColors:", true, plates)) return false;
        if (m_file.m_colorants.empty()) {
            Colorant black = ProcessColorant(3);
            m_file.AddColorant(black);
        }
        return true;
    }

    bool Failed() const { return !m_file.m_error.empty(); }

  private:
    std::vector<DscValue> Resolved(const std::vector<DscValue>& all, const std::vector<DscValue>& values,
                                   const std::string& key) {
        std::vector<DscValue> out;
        for (DscValue value : values) {
            if (value.text.find("(atend)") != std::string::npos) {
                if (key == "%%DocumentCustomColors:") m_file.m_customColorsAtEnd = true;
                if (all.back().text.find("(atend)") != std::string::npos) continue;
                value = all.back();
            }
            out.push_back(value);
        }
        return out;
    }

    // One "%%PlateColor:" per plate page; true when the file has them.
    bool ReadPlateColors(int pageCount) {
        std::vector<DscValue> plates = Values("%%PlateColor:");
        if (plates.empty()) return false;
        m_file.m_preseparated = true;
        std::vector<DscValue> pages = Values("%%Page:");
        for (size_t i = 0; i < plates.size() && i < static_cast<size_t>(pageCount); ++i) {
            const DscValue* page = nullptr;
            for (const DscValue& candidate : pages) {
                if (candidate.offset < plates[i].offset) page = &candidate;
            }
            if (page) {
                for (const Token& token : Tokens(page->text)) {
                    double number = 0;
                    if (Number(token, &number)) {
                        // The plates are the comments found, so this list never outgrows the file.
                        while (m_file.m_platePages.size() <= i)
                            m_file.m_platePages.push_back(static_cast<int>(m_file.m_platePages.size()) + 1);
                        m_file.m_platePages[i] = number >= INT_MIN && number <= INT_MAX ? static_cast<int>(number) : 0;
                        break;
                    }
                }
            }
            Colorant colorant;
            colorant.name = colorant.writtenName = TrimRight(plates[i].text);
            if (ProcessChannel(colorant.name) < 0) {
                colorant.spot = true;
                colorant.cyan = colorant.magenta = colorant.yellow = 0;
                colorant.black = 1;
            }
            m_file.AddColorant(colorant);
        }
        return true;
    }

    // The names of a colour list comment become colorants: process colours plain, custom
    // colours as spots with their simulation.
    bool ReadList(const char* key, bool custom, bool onlyKnown) {
        for (const DscValue& value : Values(key)) {
            for (const Token& token : Tokens(value.text)) {
                Colorant colorant;
                colorant.name = token.text;
                colorant.writtenName = token.written;
                if (custom) {
                    if (onlyKnown && !Known(colorant.name)) continue;
                    int found = Simulation(&colorant);
                    if (found < 0) return false;  // a malformed group ends the reading
                    if (found == 0) continue;
                    colorant.spot = true;
                }
                int plate = AttachPlate(&colorant, custom);
                if (plate < 0) return false;
                if (plate == 0) continue;
                m_file.AddColorant(colorant);
            }
        }
        return true;
    }

    bool Known(const std::string& name) const {
        for (const Colorant& colorant : m_file.m_colorants) {
            if (SameName(colorant.name, name)) return true;
        }
        return false;
    }

    // 1 when a custom-colour comment defines the colorant, 0 when none does, -1 for a malformed group.
    int Simulation(Colorant* colorant) {
        int found = Groups("%%CMYKCustomColor:", 4, colorant);
        if (found != 0) return found;
        return Groups("%%RGBCustomColor:", 3, colorant);
    }

    int Groups(const char* key, size_t numbers, Colorant* colorant) {
        for (const DscValue& value : Values(key)) {
            std::vector<double> pending;
            for (const Token& token : Tokens(value.text)) {
                double number = 0;
                if (Number(token, &number)) {
                    pending.push_back(number);
                    continue;
                }
                if (pending.size() != numbers && !(numbers == 4 && pending.size() == 1)) return -1;
                if (token.text == colorant->name) {
                    if (numbers == 3) {
                        colorant->cyan = 1 - pending[0];
                        colorant->magenta = 1 - pending[1];
                        colorant->yellow = 1 - pending[2];
                        colorant->black = 0;
                    } else if (pending.size() == 1) {
                        colorant->cyan = colorant->magenta = colorant->yellow = colorant->black = pending[0];
                    } else {
                        colorant->cyan = pending[0];
                        colorant->magenta = pending[1];
                        colorant->yellow = pending[2];
                        colorant->black = pending[3];
                    }
                    return 1;
                }
                pending.clear();
            }
            if (!pending.empty()) return -1;
        }
        return 0;
    }

    // The DCS plate of the colorant: 1 attached or not needed, 0 when the colorant is left out,
    // -1 for a plate file name that is refused.
    int AttachPlate(Colorant* colorant, bool anyCase) {
        int subKind = m_file.m_subKind;
        if (subKind == ColorUsageFile::kSubDcs1) {
            std::string file;
            if (!First("%%" + colorant->name + "Plate:", &file)) return 0;
            colorant->plateFile = TrimRight(file);
            return CheckPlateFile(*colorant) ? 1 : -1;
        }
        if (subKind != ColorUsageFile::kSubDcs2 && subKind != ColorUsageFile::kSubDcs2External) return 1;
        for (const DscValue& value : Values("%%PlateFile:")) {
            std::vector<Token> tokens = Tokens(value.text);
            if (tokens.size() < 2 || tokens[1].text != "EPS") continue;
            if (anyCase ? !SameName(tokens[0].text, colorant->name) : tokens[0].text != colorant->name) continue;
            if (tokens.size() >= 3 && tokens[2].text == "Local") {
                m_file.m_subKind = ColorUsageFile::kSubDcs2External;
                colorant->plateFile = tokens.size() >= 4 ? tokens[3].text : std::string();
                colorant->plateOffset = colorant->plateLength = -1;
                return CheckPlateFile(*colorant) ? 1 : -1;
            }
            for (size_t i = 2; i < tokens.size(); ++i) {
                double offset = 0, length = 0;
                if (tokens[i].text.size() > 1 && tokens[i].text[0] == '#' &&
                    DscReadNumber(tokens[i].text.substr(1), &offset)) {
                    colorant->plateOffset = BytePosition(offset);
                    if (i + 1 < tokens.size() && Number(tokens[i + 1], &length))
                        colorant->plateLength = BytePosition(length);
                    break;
                }
            }
            return 1;
        }
        return 1;
    }

    bool CheckPlateFile(const Colorant& colorant) {
        if (PlainFileName(colorant.plateFile)) return true;
        m_file.m_error = "the plate file \"" + colorant.plateFile + "\" of the colour \"" + colorant.name +
                         "\" is not the name of a file in the input's folder";
        return false;
    }

    ColorUsageFile& m_file;
    const QBXopt_db* m_store;
};

bool ColorUsageFile::AnalyzePostScript(const std::string& path, int subKind, DscScanner* header) {
    m_kind = kKindPostScript;
    m_subKind = subKind;
    std::unique_ptr<DscScanner, ScannerDeleter> whole;
    DscScanner* scanner = header;
    if (subKind == kSubPostScript) {
        whole.reset(dscscan_create());
        if (!whole || ScanStructure(whole.get(), path, false) != 0) return false;
        scanner = whole.get();
    }
    ColorUsageDsc dsc(*this, scanner);
    std::string text;
    if (dsc.First("PSOffset", &text)) m_psOffset = std::atol(text.c_str());

    if (subKind == kSubPostScript) {
        double pages = 0;
        if (dsc.First("%%Pages:", &text)) {
            std::vector<Token> tokens = Tokens(text);
            if (tokens.empty() || !Number(tokens[0], &pages) || !(pages >= 1)) pages = 1;
            // Each page of a structured file has a "%%Page:" line of its own: a count beyond what
            // the file's bytes can hold is no count of its pages, and nothing is sized by it.
            const double most = double(FileSize(path)) / kLeastPageBytes;
            if (pages > most) {
                m_error = "the file says it has " + TrimRight(tokens.empty() ? text : tokens[0].text) +
                          " pages (%%Pages:), more than its " + std::to_string(FileSize(path)) + " bytes can hold";
                return false;
            }
            m_pageCount = static_cast<int>(pages);
        } else {
            m_pageCount = std::max<int>(1, static_cast<int>(dsc.Values("%%Page:").size()));
        }
    } else {
        if (dsc.First("PSLength", &text)) m_psLength = std::atol(text.c_str());
        m_pageCount = 1;
        int platesNamed = 0;
        for (const char* key : {"%%CyanPlate:", "%%MagentaPlate:", "%%YellowPlate:", "%%BlackPlate:"})
            platesNamed += !dsc.Values(key).empty();
        size_t plateFiles = dsc.Values("%%PlateFile:").size();
        if (platesNamed > 0) {
            m_preseparated = true;
            m_subKind = kSubDcs1;
            m_pageCount = platesNamed;
        }
        if (plateFiles > 0) {
            m_preseparated = true;
            m_subKind = kSubDcs2;
            m_pageCount = static_cast<int>(plateFiles);
        }
    }

    PageBox media;
    double box[4];
    if (dscscan_bounding_box(scanner, &box[0], &box[1], &box[2], &box[3])) {
        media = {true, box[0], box[1], box[2], box[3]};
    } else {
        media = {true, 0, 0, 612, 792};
    }
    // Every page of a PostScript file has the document's boxes: one record serves them all. An
    // EPS has one page description, which the bounding box belongs to; its plates are comments
    // found in the file.
    m_pages.assign(subKind == kSubPostScript ? 1 : static_cast<size_t>(m_pageCount), PageInfo());
    m_pages[0].boxes[kMediaBox] = media;
    m_platePages.clear();

    dsc.ReadColors(m_pageCount);
    if (dsc.Failed()) return false;
    if (dsc.First("%%Orientation:", &text) && TrimRight(text) == "Landscape") m_landscape = true;
    return true;
}
