#include "tools/rc/RcCompiler.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/mfc/ControlClasses.h"

namespace tess_rc {
namespace {

// Tokens: words (names, numbers, keywords), strings (with their quotes removed), and the
// punctuation ',' and '|'.
struct Token {
    enum Kind { Word, String, Punct, End } kind;
    std::string text;
    int line;
};

class Lexer {
  public:
    Lexer(const std::string& text, const std::string& file) : m_text(text), m_file(file) {}

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        while (true) {
            SkipSpaceAndComments();
            if (m_pos >= m_text.size()) break;
            char c = m_text[m_pos];
            if (c == '#') {  // preprocessor lines: the generated file includes the headers itself
                size_t start = m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
                m_directives.push_back(m_text.substr(start, m_pos - start));
                continue;
            }
            if (c == '"') {
                tokens.push_back({Token::String, ReadString(), m_line});
            } else if (c == ',' || c == '|' || c == '(' || c == ')' || c == '+' || c == '-' || c == '~') {
                tokens.push_back({Token::Punct, std::string(1, c), m_line});
                ++m_pos;
            } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                size_t start = m_pos;
                while (m_pos < m_text.size() &&
                       (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                    ++m_pos;
                tokens.push_back({Token::Word, m_text.substr(start, m_pos - start), m_line});
            } else if (c == '{' || c == '}') {
                tokens.push_back({Token::Word, c == '{' ? "BEGIN" : "END", m_line});
                ++m_pos;
            } else {
                Fail(std::string("unexpected character '") + c + "'");
            }
        }
        tokens.push_back({Token::End, "", m_line});
        return tokens;
    }

    // The #include and #define lines, in order.
    const std::vector<std::string>& Directives() const { return m_directives; }

  private:
    [[noreturn]] void Fail(const std::string& message) {
        throw RcError(m_file + ":" + std::to_string(m_line) + ": " + message);
    }

    void SkipSpaceAndComments() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string::npos) Fail("unterminated comment");
                for (size_t i = m_pos; i < end; ++i) m_line += m_text[i] == '\n';
                m_pos = end + 2;
            } else {
                return;
            }
        }
    }

    std::string ReadString() {
        std::string out;
        ++m_pos;
        while (true) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n') Fail("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"') {
                if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                    out += '"';
                    ++m_pos;
                    continue;
                }
                return out;
            }
            if (c == '\\' && m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '7') {
                int value = 0;  // up to three octal digits, as the NUL of DLGINIT data
                for (int digits = 0;
                     digits < 3 && m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '7'; ++digits)
                    value = value * 8 + (m_text[m_pos++] - '0');
                out += static_cast<char>(value);
                continue;
            }
            if (c == '\\' && m_pos < m_text.size()) {
                char e = m_text[m_pos];
                const char* table = "t\tn\nr\r\\\\\"\"";
                bool known = false;
                for (const char* p = table; *p; p += 2)
                    if (*p == e) {
                        out += p[1];
                        known = true;
                    }
                if (known) {
                    ++m_pos;
                    continue;
                }
            }
            out += c;
        }
    }

    const std::string& m_text;
    std::string m_file;
    size_t m_pos = 0;
    int m_line = 1;
    std::vector<std::string> m_directives;
};

// What a control keyword stands for: its window class, its own style and whether it has a text.
struct ControlKeyword {
    const char* keyword;
    const char* windowClass;
    const char* style;
    bool hasText;
};

constexpr ControlKeyword kControlKeywords[] = {
    {"LTEXT", "Static", "SS_LEFT | WS_GROUP", true},
    {"RTEXT", "Static", "SS_RIGHT | WS_GROUP", true},
    {"CTEXT", "Static", "SS_CENTER | WS_GROUP", true},
    {"PUSHBUTTON", "Button", "BS_PUSHBUTTON | WS_TABSTOP", true},
    {"DEFPUSHBUTTON", "Button", "BS_DEFPUSHBUTTON | WS_TABSTOP", true},
    {"CHECKBOX", "Button", "BS_CHECKBOX | WS_TABSTOP", true},
    {"AUTOCHECKBOX", "Button", "BS_AUTOCHECKBOX | WS_TABSTOP", true},
    {"STATE3", "Button", "BS_3STATE | WS_TABSTOP", true},
    {"AUTO3STATE", "Button", "BS_AUTO3STATE | WS_TABSTOP", true},
    {"RADIOBUTTON", "Button", "BS_RADIOBUTTON", true},
    {"AUTORADIOBUTTON", "Button", "BS_AUTORADIOBUTTON", true},
    {"GROUPBOX", "Button", "BS_GROUPBOX", true},
    {"EDITTEXT", "Edit", "ES_LEFT | WS_BORDER | WS_TABSTOP", false},
    {"COMBOBOX", "ComboBox", "CBS_SIMPLE | WS_TABSTOP", false},
    {"LISTBOX", "ListBox", "LBS_NOTIFY | WS_BORDER", false},
    {"SCROLLBAR", "ScrollBar", "SBS_HORZ", false},
    {"ICON", "Static", "SS_ICON", true},
};

// The resource kinds, each with its own space of ids.
enum class Kind { String, Menu, Dialog, Accelerators, ToolBar, Png, Bitmap, Icon, Cursor, DlgInit, Version };

class Parser {
  public:
    Parser(std::vector<Token> tokens, const std::vector<std::string>& directives, const RcOptions& options)
        : m_tokens(std::move(tokens)), m_options(options) {
        ReadDirectives(directives, 0);
    }

    std::string Run() {
        while (Peek().kind != Token::End) Statement();
        return Emit();
    }

  private:
    struct VersionRec {
        std::string id;
        std::array<std::string, 4> fileVersion, productVersion;
        struct Value {
            std::string block, key, value;
        };
        std::vector<Value> values;
    };

    const Token& Peek(int ahead = 0) const {
        size_t at = std::min(m_pos + static_cast<size_t>(ahead), m_tokens.size() - 1);
        return m_tokens[at];
    }
    const Token& Next() {
        const Token& t = Peek();
        m_lastLine = t.line;
        if (m_pos < m_tokens.size() - 1) ++m_pos;
        return t;
    }
    [[noreturn]] void Fail(const std::string& message) const {
        throw RcError(m_options.scriptPath + ":" + std::to_string(Peek().line) + ": " + message);
    }
    // For a token already read: its own line.
    [[noreturn]] void FailRead(const std::string& message) const {
        throw RcError(m_options.scriptPath + ":" + std::to_string(m_lastLine) + ": " + message);
    }
    bool IsWord(const char* word, int ahead = 0) const {
        return Peek(ahead).kind == Token::Word && Peek(ahead).text == word;
    }
    bool IsComma() const { return Peek().kind == Token::Punct && Peek().text == ","; }
    void Expect(const char* word) {
        if (!IsWord(word)) Fail(std::string("expected ") + word);
        Next();
    }
    void SkipComma() {
        if (IsComma()) Next();
    }
    std::string String() {
        if (Peek().kind != Token::String) Fail("expected a string");
        return Next().text;
    }
    // An id or a number, possibly with + and -; passes through as C++.
    std::string Value() {
        std::string out;
        while (true) {
            const Token& t = Peek();
            if (t.kind == Token::Punct && (t.text == "(" || t.text == ")" || t.text == "-" || t.text == "+" ||
                                           t.text == "~" || (t.text == "|" && !out.empty() && out.back() != '|'))) {
                out += Next().text;
                continue;
            }
            if (t.kind == Token::Word && !IsKeyword(t.text) && (out.empty() || !std::isalnum(out.back()))) {
                out += Next().text;
                continue;
            }
            break;
        }
        if (out.empty()) Fail("expected a value");
        return out;
    }
    static bool IsKeyword(const std::string& w) { return w == "BEGIN" || w == "END" || w == "NOT"; }

    // Style flags: A | B | NOT C, starting from a default.
    std::string Style(std::string style) {
        while (true) {
            if (IsWord("NOT")) {
                Next();
                style = "((" + style + ") & ~(" + Word() + "))";
            } else if (Peek().kind == Token::Word && !IsKeyword(Peek().text)) {
                style = "(" + style + ") | (" + Word() + ")";
            } else {
                break;
            }
            if (Peek().kind == Token::Punct && Peek().text == "|") Next();
            else break;
        }
        return style;
    }
    std::string Word() {
        if (Peek().kind != Token::Word) Fail("expected a name or number");
        return Next().text;
    }

    // The #define lines of the script and of the headers it includes (named beside it): what
    // the duplicate-id check reads the ids with.
    void ReadDirectives(const std::vector<std::string>& directives, int depth) {
        for (const std::string& line : directives) {
            std::istringstream in(line.substr(1));
            std::string directive, name;
            in >> directive;
            if (directive == "define" && in >> name && name.find('(') == std::string::npos) {
                std::string value;
                std::getline(in, value);
                size_t comment = value.find("//");
                if (comment != std::string::npos) value.erase(comment);
                m_defines[name] = value;
            } else if (directive == "include" && depth < 8) {
                std::string file;
                std::getline(in, file);
                size_t open = file.find('"'), close = file.rfind('"');
                if (open == std::string::npos || close <= open) continue;  // <system> headers
                std::string folder = m_options.scriptPath.substr(0, m_options.scriptPath.find_last_of('/') + 1);
                std::ifstream header(folder + file.substr(open + 1, close - open - 1));
                if (!header) continue;  // the C++ build names what is missing
                std::vector<std::string> nested;
                for (std::string text; std::getline(header, text);) {
                    size_t first = text.find_first_not_of(" \t");
                    if (first != std::string::npos && text[first] == '#') nested.push_back(text.substr(first));
                }
                ReadDirectives(nested, depth + 1);
            }
        }
    }

    // An id's number where the script's defines give one: sums and differences of numbers and
    // defined names, in parentheses or not; nullopt for anything else.
    std::optional<long long> Evaluate(const std::string& expression, int depth = 0) const {
        if (depth > 16) return std::nullopt;
        long long total = 0;
        int sign = 1;
        bool any = false;
        for (size_t i = 0; i < expression.size();) {
            char c = expression[i];
            if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')') {
                ++i;
            } else if (c == '+' || c == '-') {
                sign = c == '-' ? -sign : sign;
                ++i;
            } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                size_t end = i;
                while (end < expression.size() &&
                       (std::isalnum(static_cast<unsigned char>(expression[end])) || expression[end] == '_'))
                    ++end;
                std::string word = expression.substr(i, end - i);
                std::optional<long long> value;
                if (std::isdigit(static_cast<unsigned char>(word[0]))) {
                    char* stop = nullptr;
                    long long number = std::strtoll(word.c_str(), &stop, 0);
                    if (stop && (*stop == '\0' || *stop == 'u' || *stop == 'U' || *stop == 'L')) value = number;
                } else if (auto it = m_defines.find(word); it != m_defines.end()) {
                    value = Evaluate(it->second, depth + 1);
                }
                if (!value) return std::nullopt;
                total += sign * *value;
                sign = 1;
                any = true;
                i = end;
            } else {
                return std::nullopt;
            }
        }
        if (!any) return std::nullopt;
        return total;
    }

    // A resource kind's id may name one resource only.
    void Claim(Kind kind, const std::string& id) {
        std::optional<long long> value = Evaluate(id);
        std::string key = value ? std::to_string(*value) : id;
        auto [it, fresh] = m_claimed.emplace(std::make_pair(kind, key), id);
        if (!fresh) FailRead("resource id " + id + " is given twice (first as " + it->second + ")");
    }

    void Statement() {
        if (IsWord("STRINGTABLE")) {
            Next();
            while (!IsWord("BEGIN")) Next();  // language and option words
            Next();
            while (!IsWord("END")) {
                std::string id = Value();
                Claim(Kind::String, id);
                SkipComma();
                m_strings.push_back({id, String()});
            }
            Next();
            return;
        }
        std::string id = Value();
        std::string kind = Word();
        if (kind == "MENU" || kind == "MENUEX") {
            Claim(Kind::Menu, id);
            m_menus.push_back({id, Menu(kind == "MENUEX")});
        } else if (kind == "DIALOG" || kind == "DIALOGEX") {
            Claim(Kind::Dialog, id);
            Dialog(id, kind == "DIALOGEX");
        } else if (kind == "ACCELERATORS") {
            Claim(Kind::Accelerators, id);
            Accelerators(id);
        } else if (kind == "TOOLBAR") {
            Claim(Kind::ToolBar, id);
            ToolBar(id);
        } else if (kind == "DLGINIT") {
            Claim(Kind::DlgInit, id);
            DlgInit(id);
        } else if (kind == "VERSIONINFO") {
            Claim(Kind::Version, id);
            VersionInfo(id);
        } else if (kind == "PNG" || kind == "BITMAP" || kind == "ICON" || kind == "CURSOR") {
            Claim(kind == "PNG"      ? Kind::Png
                  : kind == "BITMAP" ? Kind::Bitmap
                  : kind == "ICON"   ? Kind::Icon
                                     : Kind::Cursor,
                  id);
            m_data.push_back({id, kind, ReadFile(String())});
        } else {
            FailRead("unknown resource kind " + kind);
        }
    }

    struct MenuItem {
        std::string text, id, flags;
        std::vector<MenuItem> children;
    };

    // MENU items take option words (GRAYED, CHECKED); MENUEX items an id, a type and a state.
    std::vector<MenuItem> Menu(bool extended) {
        while (!IsWord("BEGIN")) Next();
        Next();
        std::vector<MenuItem> items;
        while (!IsWord("END")) {
            bool popup = IsWord("POPUP");
            if (!popup && !IsWord("MENUITEM")) Fail("expected POPUP, MENUITEM or END");
            Next();
            if (!popup && IsWord("SEPARATOR")) {
                Next();
                items.push_back({"", "0", "MF_SEPARATOR", {}});
                continue;
            }
            MenuItem item{String(), "0", popup ? "MF_POPUP" : "MF_STRING", {}};
            if (extended) {
                std::string type = "0", state = "0";
                for (std::string* field : {&item.id, &type, &state}) {
                    if (!IsComma()) break;
                    Next();
                    *field = Value();
                }
                if (popup && IsComma()) {  // help id
                    Next();
                    Value();
                }
                item.flags += " | tess_mfc::MenuExFlags(" + type + ", " + state + ")";
            } else {
                if (!popup) {
                    SkipComma();
                    item.id = Value();
                }
                item.flags = MenuFlags(item.flags);
            }
            if (popup) item.children = Menu(extended);
            items.push_back(std::move(item));
        }
        Next();
        return items;
    }

    std::string MenuFlags(std::string flags) {
        while (IsComma() ||
               (Peek().kind == Token::Word && !IsKeyword(Peek().text) && !IsWord("MENUITEM") && !IsWord("POPUP"))) {
            SkipComma();
            std::string w = Word();
            if (w == "GRAYED" || w == "INACTIVE") flags += " | MF_GRAYED";
            else if (w == "CHECKED") flags += " | MF_CHECKED";
            else if (w != "HELP" && w != "MENUBARBREAK" && w != "MENUBREAK") FailRead("unknown menu option " + w);
        }
        return flags;
    }

    struct Control {
        std::string cls, text, id, x, y, cx, cy, style, exStyle, picture = "0";
    };
    struct DialogRec {
        std::string id, caption, x, y, cx, cy, style = "0", exStyle = "0", font = "MS Shell Dlg";
        std::string fontSize = "8", fontWeight = "0", fontItalic = "false";
        std::vector<Control> controls;
    };

    void Rect(std::string& x, std::string& y, std::string& cx, std::string& cy) {
        x = Value();
        SkipComma();
        y = Value();
        SkipComma();
        cx = Value();
        SkipComma();
        cy = Value();
    }

    void Dialog(const std::string& id, bool extended) {
        DialogRec d;
        d.id = id;
        Rect(d.x, d.y, d.cx, d.cy);
        if (extended && IsComma()) {  // help id
            Next();
            Value();
        }
        while (!IsWord("BEGIN")) {
            std::string w = Word();
            if (w == "STYLE") d.style = Style("0");
            else if (w == "EXSTYLE") d.exStyle = Style("0");
            else if (w == "CAPTION") d.caption = String();
            else if (w == "FONT") {
                d.fontSize = Value();
                SkipComma();
                d.font = String();
                if (extended) {  // weight, italic, character set
                    for (std::string* field : {&d.fontWeight, &d.fontItalic}) {
                        if (!IsComma()) break;
                        Next();
                        *field = "(" + Value() + ")";
                    }
                    if (d.fontItalic != "false") d.fontItalic += " != 0";
                    if (IsComma()) {
                        Next();
                        Value();
                    }
                }
            } else if (w == "LANGUAGE") {
                Value();
                SkipComma();
                Value();
            } else if (w == "MENU") {
                Value();
            } else if (w == "CLASS") {
                String();
            } else FailRead("unknown dialog statement " + w);
        }
        Next();
        while (!IsWord("END")) d.controls.push_back(DialogControl());
        Next();
        m_dialogs.push_back(std::move(d));
    }

    // A control's text: a string, or the id of the picture an ICON or a bitmap static shows.
    void ControlText(Control& c) {
        if (Peek().kind == Token::String) c.text = Next().text;
        else c.picture = Value();
    }

    Control DialogControl() {
        std::string keyword = Word();
        Control c;
        c.exStyle = "0";
        if (keyword == "CONTROL") {
            ControlText(c);
            SkipComma();
            c.id = Value();
            SkipComma();
            c.cls = String();
            if (!tess_mfc::IsControlClass(c.cls.c_str())) FailRead("unknown control class \"" + c.cls + "\"");
            SkipComma();
            c.style = Style("WS_CHILD | WS_VISIBLE");
            SkipComma();
            Rect(c.x, c.y, c.cx, c.cy);
            if (IsComma()) {
                Next();
                c.exStyle = Style("0");
            }
            return c;
        }
        const ControlKeyword* k = nullptr;
        for (const ControlKeyword& entry : kControlKeywords)
            if (keyword == entry.keyword) k = &entry;
        if (!k) FailRead("unknown control " + keyword);
        c.cls = k->windowClass;
        if (k->hasText) {
            ControlText(c);
            SkipComma();
        }
        c.id = Value();
        SkipComma();
        c.x = Value();
        SkipComma();
        c.y = Value();
        c.cx = c.cy = "0";  // an ICON may leave its size to its picture
        if (keyword != "ICON" || IsComma()) {
            SkipComma();
            c.cx = Value();
            SkipComma();
            c.cy = Value();
        }
        c.style = std::string("WS_CHILD | WS_VISIBLE | ") + k->style;
        if (IsComma()) {
            Next();
            c.style = Style(c.style);
            if (IsComma()) {
                Next();
                c.exStyle = Style("0");
            }
        }
        return c;
    }

    void Accelerators(const std::string& id) {
        while (!IsWord("BEGIN")) Next();
        Next();
        std::vector<std::array<std::string, 3>> entries;
        while (!IsWord("END")) {
            std::string key;
            if (Peek().kind == Token::String) {
                std::string s = Next().text;
                // "^O" is Ctrl+O as a character.
                key = s.size() == 2 && s[0] == '^' ? std::to_string(s[1] & 0x1f)
                                                   : std::to_string(static_cast<unsigned char>(s.at(0)));
            } else {
                key = Value();
            }
            SkipComma();
            std::string cmd = Value();
            std::string flags = "0";
            while (IsComma()) {
                Next();
                std::string w = Word();
                if (w == "VIRTKEY") flags += " | FVIRTKEY";
                else if (w == "CONTROL") flags += " | FCONTROL";
                else if (w == "SHIFT") flags += " | FSHIFT";
                else if (w == "ALT") flags += " | FALT";
                else if (w != "ASCII" && w != "NOINVERT") FailRead("unknown accelerator option " + w);
            }
            entries.push_back({key, cmd, flags});
        }
        Next();
        m_accels.push_back({id, std::move(entries)});
    }

    // TOOLBAR cx, cy BEGIN BUTTON id | SEPARATOR ... END
    void ToolBar(const std::string& id) {
        ToolBarRec t{id, Value(), "", {}};
        SkipComma();
        t.cy = Value();
        Expect("BEGIN");
        while (!IsWord("END")) {
            std::string w = Word();
            if (w == "BUTTON") t.buttons.push_back(Value());
            else if (w == "SEPARATOR") t.buttons.push_back("0");
            else FailRead("expected BUTTON, SEPARATOR or END, not " + w);
        }
        Next();
        m_toolBars.push_back(std::move(t));
    }

    // DLGINIT BEGIN control, message, length, 0, data..., ..., 0 END: the data are words (two
    // bytes each, low byte first) and strings, length bytes in all; the text ends at its NUL.
    void DlgInit(const std::string& id) {
        Expect("BEGIN");
        while (!IsWord("END")) {
            std::string control = Value();
            if (IsWord("END")) break;  // the closing 0
            SkipComma();
            std::string message = Value();
            SkipComma();
            std::optional<long long> length = Evaluate(Value());
            SkipComma();
            Value();  // the length's high word
            if (!length || *length < 0 || *length > 65535) FailRead("DLGINIT data length is not a number");
            std::string bytes;
            while (static_cast<long long>(bytes.size()) < *length) {
                SkipComma();
                if (Peek().kind == Token::String) {
                    bytes += Next().text;
                    continue;
                }
                std::optional<long long> word = Evaluate(Value());
                if (!word) FailRead("DLGINIT data is not a number");
                bytes += static_cast<char>(*word & 0xFF);
                bytes += static_cast<char>((*word >> 8) & 0xFF);
            }
            SkipComma();
            m_dlgInits.push_back({id, control, message, bytes.substr(0, bytes.find('\0'))});
        }
        Next();
    }

    // VERSIONINFO: the fixed numbers, then StringFileInfo blocks of VALUE "key", "value".
    void VersionInfo(const std::string& id) {
        VersionRec v{id, {"0", "0", "0", "0"}, {"0", "0", "0", "0"}, {}};
        while (!IsWord("BEGIN")) {
            std::string w = Word();
            if (w == "FILEVERSION" || w == "PRODUCTVERSION") {
                auto& numbers = w == "FILEVERSION" ? v.fileVersion : v.productVersion;
                for (size_t i = 0; i < numbers.size(); ++i) {
                    if (i) SkipComma();
                    numbers[i] = Value();
                }
            } else if (w == "FILEFLAGSMASK" || w == "FILEFLAGS" || w == "FILEOS" || w == "FILETYPE" ||
                       w == "FILESUBTYPE") {
                Value();
            } else FailRead("unknown version statement " + w);
        }
        VersionBlock(v, "", "");
        m_versions.push_back(std::move(v));
    }

    // The values of the language blocks inside "StringFileInfo"; "VarFileInfo" holds numbers.
    void VersionBlock(VersionRec& v, const std::string& outer, const std::string& block) {
        Expect("BEGIN");
        while (!IsWord("END")) {
            std::string w = Word();
            if (w == "BLOCK") {
                VersionBlock(v, block, String());
            } else if (w == "VALUE") {
                std::string key = String();
                std::string value;
                while (IsComma()) {
                    Next();
                    if (Peek().kind == Token::String) value += Next().text;
                    else Value();  // the numbers of "Translation"
                }
                if (outer == "StringFileInfo") v.values.push_back({block, key, value});
            } else FailRead("expected BLOCK, VALUE or END, not " + w);
        }
        Next();
    }

    std::string ReadFile(const std::string& name) {
        if (name.find("..") != std::string::npos || (!name.empty() && name[0] == '/'))
            FailRead("resource files are named inside the resource folder: " + name);
        std::string folder = m_options.scriptPath.substr(0, m_options.scriptPath.find_last_of('/') + 1);
        std::ifstream in(folder + name, std::ios::binary);
        if (!in) FailRead("cannot read " + folder + name);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string Emit() const;
    std::string EmitMenu(const std::vector<MenuItem>& items, const std::string& name, std::ostringstream& out,
                         int& counter) const;

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_lastLine = 1;
    const RcOptions& m_options;
    std::map<std::string, std::string> m_defines;
    std::map<std::pair<Kind, std::string>, std::string> m_claimed;
    std::vector<std::pair<std::string, std::string>> m_strings;
    std::vector<std::pair<std::string, std::vector<MenuItem>>> m_menus;
    std::vector<DialogRec> m_dialogs;
    std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>> m_accels;
    struct Data {
        std::string id, type, bytes;
    };
    std::vector<Data> m_data;
    struct ToolBarRec {
        std::string id, cx, cy;
        std::vector<std::string> buttons;
    };
    std::vector<ToolBarRec> m_toolBars;
    struct DlgInitRec {
        std::string dialog, control, message, text;
    };
    std::vector<DlgInitRec> m_dlgInits;
    std::vector<VersionRec> m_versions;
};

std::string Parser::EmitMenu(const std::vector<MenuItem>& items, const std::string& name, std::ostringstream& out,
                             int& counter) const {
    std::vector<std::string> childNames;
    for (const MenuItem& item : items)
        childNames.push_back(item.children.empty()
                                 ? "nullptr"
                                 : EmitMenu(item.children, "menu" + std::to_string(counter++), out, counter));
    out << "const tess_mfc::ResMenuItem " << name << "[] = {\n";
    for (size_t i = 0; i < items.size(); ++i)
        out << "    {" << CppLiteral(items[i].text) << ", static_cast<unsigned>(" << items[i].id << "), "
            << items[i].flags << ", " << childNames[i] << ", " << items[i].children.size() << "},\n";
    if (items.empty()) out << "    {nullptr, 0, 0, nullptr, 0},\n";
    out << "};\n";
    return name;
}

std::string Parser::Emit() const {
    std::ostringstream out;
    out << "// Generated by the resource compiler from " << m_options.scriptPath << "; do not edit.\n";
    out << "#include \"platform/mfc/ResourceTables.h\"\n#include \"platform/mfc/VirtualKeys.h\"\n#include "
           "\"platform/mfc/WindowStyles.h\"\n";
    for (const std::string& header : m_options.includes) out << "#include \"" << header << "\"\n";
    out << "\nnamespace {\n\n";
    out << "const tess_mfc::ResString strings[] = {\n";
    for (auto& [id, text] : m_strings)
        out << "    {static_cast<unsigned>(" << id << "), " << CppLiteral(text) << "},\n";
    out << "    {0, nullptr}};\n\n";

    int counter = 0;
    std::vector<std::string> menuNames;
    for (auto& [id, items] : m_menus)
        menuNames.push_back(EmitMenu(items, "menu" + std::to_string(counter++), out, counter));
    out << "const tess_mfc::ResMenu menus[] = {\n";
    for (size_t i = 0; i < m_menus.size(); ++i)
        out << "    {static_cast<unsigned>(" << m_menus[i].first << "), " << menuNames[i] << ", "
            << m_menus[i].second.size() << "},\n";
    out << "    {0, nullptr, 0}};\n\n";

    for (size_t d = 0; d < m_dialogs.size(); ++d) {
        out << "const tess_mfc::ResControl controls" << d << "[] = {\n";
        for (const Control& c : m_dialogs[d].controls)
            out << "    {" << CppLiteral(c.cls) << ", " << CppLiteral(c.text) << ", static_cast<unsigned>(" << c.id
                << "), " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << ", static_cast<std::uint32_t>("
                << c.style << "), static_cast<std::uint32_t>(" << c.exStyle << "), static_cast<unsigned>(" << c.picture
                << ")},\n";
        out << "    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0}};\n";
    }
    out << "const tess_mfc::ResDialog dialogs[] = {\n";
    for (size_t d = 0; d < m_dialogs.size(); ++d) {
        const DialogRec& r = m_dialogs[d];
        out << "    {static_cast<unsigned>(" << r.id << "), " << CppLiteral(r.caption) << ", " << r.x << ", " << r.y
            << ", " << r.cx << ", " << r.cy << ", static_cast<std::uint32_t>(" << r.style
            << "), static_cast<std::uint32_t>(" << r.exStyle << "), " << CppLiteral(r.font) << ", " << r.fontSize
            << ", " << r.fontWeight << ", " << r.fontItalic << ", controls" << d << ", " << r.controls.size() << "},\n";
    }
    out << "    {0, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, false, nullptr, 0}};\n\n";

    for (size_t a = 0; a < m_accels.size(); ++a) {
        out << "const tess_mfc::ResAccelerator accel" << a << "[] = {\n";
        for (auto& e : m_accels[a].second)
            out << "    {static_cast<unsigned>(" << e[0] << "), static_cast<unsigned>(" << e[1] << "), " << e[2]
                << "},\n";
        out << "    {0, 0, 0}};\n";
    }
    out << "const tess_mfc::ResAcceleratorTable accelerators[] = {\n";
    for (size_t a = 0; a < m_accels.size(); ++a)
        out << "    {static_cast<unsigned>(" << m_accels[a].first << "), accel" << a << ", "
            << m_accels[a].second.size() << "},\n";
    out << "    {0, nullptr, 0}};\n\n";

    for (size_t i = 0; i < m_data.size(); ++i) {
        out << "const unsigned char bytes" << i << "[] = {";
        const std::string& b = m_data[i].bytes;
        for (size_t k = 0; k < b.size(); ++k)
            out << (k % 20 == 0 ? "\n    " : "") << static_cast<unsigned>(static_cast<unsigned char>(b[k])) << ",";
        out << "0};\n";
    }
    out << "const tess_mfc::ResData data[] = {\n";
    for (size_t i = 0; i < m_data.size(); ++i)
        out << "    {static_cast<unsigned>(" << m_data[i].id << "), " << CppLiteral(m_data[i].type) << ", bytes" << i
            << ", " << m_data[i].bytes.size() << "},\n";
    out << "    {0, nullptr, nullptr, 0}};\n\n";

    for (size_t t = 0; t < m_toolBars.size(); ++t) {
        out << "const unsigned toolBarIds" << t << "[] = {";
        for (const std::string& b : m_toolBars[t].buttons) out << "static_cast<unsigned>(" << b << "), ";
        out << "0};\n";
    }
    out << "const tess_mfc::ResToolBar toolBars[] = {\n";
    for (size_t t = 0; t < m_toolBars.size(); ++t)
        out << "    {static_cast<unsigned>(" << m_toolBars[t].id << "), " << m_toolBars[t].cx << ", "
            << m_toolBars[t].cy << ", toolBarIds" << t << ", " << m_toolBars[t].buttons.size() << "},\n";
    out << "    {0, 0, 0, nullptr, 0}};\n\n";

    out << "const tess_mfc::ResDlgInit dlgInits[] = {\n";
    for (const DlgInitRec& r : m_dlgInits)
        out << "    {static_cast<unsigned>(" << r.dialog << "), static_cast<unsigned>(" << r.control
            << "), static_cast<unsigned>(" << r.message << "), " << CppLiteral(r.text) << "},\n";
    out << "    {0, 0, 0, nullptr}};\n\n";

    for (size_t v = 0; v < m_versions.size(); ++v) {
        out << "const tess_mfc::ResVersionValue versionValues" << v << "[] = {\n";
        for (const auto& value : m_versions[v].values)
            out << "    {" << CppLiteral(value.block) << ", " << CppLiteral(value.key) << ", "
                << CppLiteral(value.value) << "},\n";
        out << "    {nullptr, nullptr, nullptr}};\n";
    }
    auto numbers = [](const std::array<std::string, 4>& n) {
        return "{" + n[0] + ", " + n[1] + ", " + n[2] + ", " + n[3] + "}";
    };
    out << "const tess_mfc::ResVersionInfo versions[] = {\n";
    for (size_t v = 0; v < m_versions.size(); ++v)
        out << "    {static_cast<unsigned>(" << m_versions[v].id << "), " << numbers(m_versions[v].fileVersion) << ", "
            << numbers(m_versions[v].productVersion) << ", versionValues" << v << ", " << m_versions[v].values.size()
            << "},\n";
    out << "    {0, {0, 0, 0, 0}, {0, 0, 0, 0}, nullptr, 0}};\n\n";

    out << "const tess_mfc::ResourceTables tables = {strings, " << m_strings.size() << ", menus, " << m_menus.size()
        << ", dialogs, " << m_dialogs.size() << ", accelerators, " << m_accels.size() << ", data, " << m_data.size()
        << ", toolBars, " << m_toolBars.size() << ", dlgInits, " << m_dlgInits.size() << ", versions, "
        << m_versions.size() << "};\n\n}  // namespace\n\n";
    out << "const tess_mfc::ResourceTables& " << m_options.functionName << "() { return tables; }\n";
    return out.str();
}

}  // namespace

std::string CppLiteral(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            } else {
                out += static_cast<char>(c);  // UTF-8 bytes stand as they are
            }
        }
    }
    return out + "\"";
}

std::string CompileResources(const std::string& script, const RcOptions& options) {
    Lexer lexer(script, options.scriptPath);
    std::vector<Token> tokens = lexer.Run();
    Parser parser(std::move(tokens), lexer.Directives(), options);
    return parser.Run();
}

}  // namespace tess_rc
