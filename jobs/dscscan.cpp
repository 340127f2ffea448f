// The document-structure scanner: a lexer with two start states (before the header line and
// in the body) whose rules take the longest match, the earlier rule winning a tie, as a
// generated lexer would. Rules only look at the bytes they need, and lines that are passed
// over are never held, so any file scans in constant memory.
#include "jobs/dscscan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "jobs/dscscan_input.h"
#include "jobs/dscscan_value.h"

namespace {

enum { kStartState = 0, kBodyState = 1 };
// What Run does after a rule: read on, end with 0, or end with 1.
enum class Step { Go, Done, Failed };
// Selects which of the scanner's two flags, store_dsc or store_other, decides whether a comment is
// stored.
enum class Class { Dsc, Other };

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// A preview's line count as written: a count past what a long holds skips to the end, and
// one that is no number skips nothing.
long LineCount(double lines) {
    constexpr double kMax = double(std::numeric_limits<long>::max());
    // NaN is the one value that differs from itself. It and the two bounds are handled first,
    // because casting a double that does not fit into a long is undefined.
    if (!(lines == lines)) return 0;
    if (lines >= kMax) return std::numeric_limits<long>::max();
    if (lines <= -kMax) return std::numeric_limits<long>::min();
    return static_cast<long>(lines);
}
bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool IsAlpha(int c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }
bool IsPlainChar(int c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
bool IsDscChar(int c) { return IsPlainChar(c) || c == '!' || c == '?'; }
bool IsHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }
// Leaves out NUL, tab, line feed, form feed and carriage return, which also occur in ordinary
// text.
bool IsControl(int c) { return (c >= 1 && c <= 8) || c == 11 || (c >= 14 && c <= 31); }

// The rules of both start states, in the order that breaks ties.
enum Rule {
    kHeaderLine,     // "%!"
    kPdfLine,        // "%PDF"
    kWindowsLine,    // a line end and "%Windows"
    kPrinterPrefix,  // ESC "%-123"
    kBinaryHeader,   // C5 D0 D3 C6 and 24 bytes
    kDscComment,     // "%%" keyword
    kPsComment,      // "%!PS-" or "%!PD-" and a word (body only)
    kHexLine,        // "%", hex digits and a line end
    kOtherComment,   // "%" keyword
    kControlLine,    // five control characters (body only)
    kLineEnd,
    kAnyOther,
    kRuleCount
};

// Runs one scan over one stream. Match looks ahead without consuming and picks a rule; Act then
// consumes the input and records what it found in the scanner, which the caller owns.
class Lexer {
  public:
    Lexer(DscScanner* scanner, FILE* file) : m_s(scanner), m_in(file) {}

    // Gives 0 at the end of the file or when a rule is done, 1 when a rule failed, 2 for a read
    // error and 3 when Match met a token over the limit.
    int Run() {
        int state = kStartState;
        for (;;) {
            if (m_in.AtEnd()) {
                if (!m_in.ReadFailed()) return 0;
                std::fputs("dscscan: error reading the input\n", stderr);
                return 2;
            }
            size_t length = 0;
            Rule rule = Match(state, &length);
            // Has to come before Act: a rule that gave up on its length reported 0, so the winner
            // may be the wrong rule.
            if (m_too_large) return TokenTooLarge();
            Step step = Act(rule, length, &state);
            m_s->offset = m_in.Offset();
            if (step == Step::Done) return 0;
            if (step == Step::Failed) return 1;
        }
    }

  private:
    Rule Match(int state, size_t* length) {
        size_t best = 0;
        Rule winner = kAnyOther;
        for (int r = 0; r < kRuleCount; ++r) {
            size_t n = MatchRule(static_cast<Rule>(r), state);
            // Only a longer match replaces the winner, so the earlier rule keeps a tie: a lone
            // line feed matches kLineEnd and kAnyOther with 1 each, and kLineEnd wins. For
            // "%abcde" and a line feed, kHexLine matches 7 characters against 6 for kOtherComment.
            // kAnyOther matches 1 in both states, so the scan has a rule for whatever comes.
            if (n > best) best = n, winner = static_cast<Rule>(r);
        }
        *length = best;
        return winner;
    }

    // The length that the rule matches at the current position, or 0. Nothing is consumed here, so
    // the rules can be tried one after another on the same bytes.
    size_t MatchRule(Rule rule, int state) {
        bool start = state == kStartState;
        switch (rule) {
        case kHeaderLine: return start && m_in.StartsWith(0, "%!") ? 2 : 0;
        case kPdfLine: return start && m_in.StartsWith(0, "%PDF") ? 4 : 0;
        case kWindowsLine: {
            size_t end = start ? m_in.LineEndAt(0) : 0;
            return end && m_in.StartsWith(end, "%Windows") ? end + 8 : 0;
        }
        case kPrinterPrefix: return start && m_in.Peek(0) == 27 && m_in.StartsWith(1, "%-123") ? 6 : 0;
        // Peeking at byte 27 makes sure that all 28 bytes are there before BinaryHeader reads its
        // numbers from them.
        case kBinaryHeader: return start && m_in.StartsWith(0, "\xC5\xD0\xD3\xC6") && m_in.Peek(27) >= 0 ? 28 : 0;
        case kDscComment:
            if (!m_in.StartsWith(0, "%%") || !IsUpper(m_in.Peek(2))) return 0;
            // The capital at 2 is already checked, so a keyword has at least two characters after
            // "%%".
            return Keyword(3, IsDscChar, 1);
        case kPsComment: {
            if (start || !(m_in.StartsWith(0, "%!PS-") || m_in.StartsWith(0, "%!PD-"))) return 0;
            size_t n = 5;
            for (int c = m_in.Peek(n); c >= 0 && !IsBlank(c) && c != '\r' && c != '\n'; c = m_in.Peek(++n)) {
                if (TooLarge(n)) return 0;
            }
            // The bare prefix of 5 is no match; at least one character of the word must follow.
            return n > 5 ? n : 0;
        }
        case kHexLine: {
            if (m_in.Peek(0) != '%') return 0;
            size_t n = 1;
            while (IsHex(m_in.Peek(n))) {
                if (TooLarge(++n)) return 0;
            }
            size_t end = n > 1 ? m_in.LineEndAt(n) : 0;
            return end ? n + end : 0;
        }
        case kOtherComment:
            if (m_in.Peek(0) != '%' || !IsAlpha(m_in.Peek(1))) return 0;
            // With the letter at 1, a keyword needs five characters after "%". This leaves short
            // remarks in the code to kAnyOther.
            return Keyword(2, IsPlainChar, 4);
        case kControlLine:
            if (start) return 0;
            for (size_t i = 0; i < 5; ++i) {
                if (!IsControl(m_in.Peek(i))) return 0;
            }
            return 5;
        case kLineEnd: return m_in.LineEndAt(0);
        case kAnyOther: return 1;
        case kRuleCount: break;
        }
        return 0;
    }

    // A keyword whose characters start at `from`, at least `least` of them, ended by ":" or
    // a blank (both part of the keyword) or directly by a line end.
    size_t Keyword(size_t from, bool (*is_char)(int), size_t least) {
        // For "%%Page: 1 2" the count starts at 3, stops at the colon at 6 and gives 7, so the
        // keyword is "%%Page:" with its colon. AfterComment relies on this when it compares whole
        // keywords.
        size_t n = from;
        while (is_char(m_in.Peek(n))) {
            if (TooLarge(++n)) return 0;
        }
        if (n - from < least) return 0;
        int next = m_in.Peek(n);
        if (next == ':' || next == ' ') return n + 1;
        return m_in.LineEndAt(n) ? n : 0;
    }

    // Once set, the flag stays set, and the rules tried later cannot hide the failure from Run.
    bool TooLarge(size_t length) { return m_too_large = m_too_large || length > DSCSCAN_TOKEN_MAX; }

    int TokenTooLarge() {
        std::fputs("token too large, exceeds YYLMAX\n", stderr);
        return 3;
    }

    Step Act(Rule rule, size_t length, int* state) {
        switch (rule) {
        case kHeaderLine: *state = kBodyState; return HeaderLine();
        case kPdfLine: return PdfLine();
        // The start state stays in force, as the real header is still to come; header_start moves
        // to the place where it is expected.
        case kWindowsLine:
            m_in.Skip(length);
            m_in.SkipLine(true);
            m_s->header_start = m_in.Offset();
            return Step::Go;
        case kPrinterPrefix:
            m_in.Skip(length);
            if (!m_in.SkipTo('%')) return Step::Go;  // the end of the file ends the scan
            StoreNumber("PSOffset", m_in.Offset());
            m_s->header_start = m_in.Offset();
            return Step::Go;
        case kBinaryHeader: return BinaryHeader();
        case kDscComment:
        case kPsComment: return Comment(length, Class::Dsc, *state);
        case kOtherComment: return Comment(length, Class::Other, *state);
        case kControlLine:
            // Binary data: the line and the one after it.
            m_in.SkipLine(true);
            m_in.SkipLine(true);
            return Step::Go;
        case kHexLine:
        case kLineEnd: m_in.Skip(length); return Step::Go;
        case kAnyOther:
            if (*state == kStartState) {
                // In the start state, a line that no other rule knows ends the scan without an
                // error as long as no version is set. Line ends, hex lines and comments before the
                // header have rules of their own and do not come here.
                if (m_s->ps_level <= 0 && m_s->eps_version <= 0 && m_s->pdf_version <= 0) return Step::Done;
                *state = kBodyState;
            }
            m_in.SkipLine(false);
            return Step::Go;
        case kRuleCount: break;
        }
        return Step::Failed;
    }

    // The rest of the line, without its end; false for a line longer than a token may be.
    bool ReadLine(std::string* line) {
        line->clear();
        for (int c = m_in.Peek(0); c >= 0 && c != '\r' && c != '\n'; c = m_in.Peek(0)) {
            // The comma operator sets the flag and returns false. The line's end stays unread, so
            // callers can look for a continuation line behind it.
            if (line->size() >= DSCSCAN_TOKEN_MAX) return m_too_large = true, false;
            line->push_back(static_cast<char>(c));
            m_in.Skip(1);
        }
        return true;
    }

    // Reads the levels from the rest of a "%!" line. "PS-Adobe-3.0 EPSF-3.0" gives PostScript
    // level 3 and EPS version 3; an empty rest or one that starts with "PS" in another form gives
    // level 1. Other text leaves the level as it is. Only the "PS-Adobe" form is stored.
    Step HeaderLine() {
        long at = m_in.Offset();
        m_in.Skip(2);
        std::string line;
        if (!ReadLine(&line)) return Fail(TokenTooLarge());
        if (line.compare(0, 8, "PS-Adobe") == 0) {
            size_t p = 8;
            // Level 1 remains when no number follows the dash.
            m_s->ps_level = 1;
            if (p < line.size() && line[p] == '-') {
                ++p;
                while (p < line.size() && !IsDigit(line[p])) ++p;
                double level = 0;
                if (ReadNumber(line, &p, &level)) m_s->ps_level = level;
            }
            while (p < line.size() && line[p] == ' ') ++p;
            // Only an exact "EPSF-n" after the level makes the file EPS.
            double version = 0;
            size_t q = p + 5;
            // The number must end the line: "EPSF-3.0 x" does not count as EPS. The comparison
            // comes first, so q lies within the line when ReadNumber uses it.
            if (line.compare(p, 5, "EPSF-") == 0 && ReadNumber(line, &q, &version) && q == line.size())
                m_s->eps_version = version;
            Store(Class::Dsc, "%!", at, line);
        } else if (line.empty() || line.compare(0, 2, "PS") == 0) {
            m_s->ps_level = 1;
        }
        return Step::Go;
    }

    Step PdfLine() {
        long at = m_in.Offset();
        m_in.Skip(4);
        std::string line;
        if (!ReadLine(&line)) return Fail(TokenTooLarge());
        // The version counts only where the header is expected. The first dash with a number
        // behind it gives it: "%PDF-1.4" leaves "-1.4" to search and yields 1.4. The scan ends
        // after this line either way.
        if (at == m_s->header_start) {
            for (size_t dash = line.find('-'); dash != std::string::npos; dash = line.find('-', dash + 1)) {
                size_t p = dash + 1;
                double version = 0;
                if (ReadNumber(line, &p, &version)) {
                    m_s->pdf_version = version;
                    break;
                }
            }
        }
        Store(Class::Dsc, "%PDF", at, "%PDF" + line);
        return Step::Done;
    }

    Step BinaryHeader() {
        static const char* const kKeys[] = {"PSOffset",   "PSLength",   "MetaOffset",
                                            "MetaLength", "TIFFOffset", "TIFFLength"};
        long numbers[6];
        for (int i = 0; i < 6; ++i) {
            uint32_t n = 0;
            // The numbers are little-endian, so the highest byte is taken first: 1E 00 00 00 gives
            // 30. Six of them fill bytes 4 to 27.
            for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<uint32_t>(m_in.Peek(4 + 4 * i + b));
            numbers[i] = static_cast<long>(n);
            StoreNumber(kKeys[i], numbers[i]);
        }
        // The offset just past the PostScript part, say 30 + 1000 = 1030. AfterComment compares it
        // with the position of "%%EOF" to end the scan there.
        m_s->ps_end = numbers[0] + numbers[1];
        m_in.Skip(28);
        // Goes on at the PostScript part, still in the start state, so that its "%!" line is read
        // as a header.
        m_in.SkipToOffset(numbers[0]);
        m_s->header_start = m_in.Offset();
        return Step::Go;
    }

    Step Comment(size_t length, Class kind, int state) {
        m_s->comment_offset = m_in.Offset();
        m_s->return_state = state;
        std::string keyword;
        // Has to happen before the Skip below, as Peek counts from the current position.
        for (size_t i = 0; i < length; ++i) keyword.push_back(static_cast<char>(m_in.Peek(i)));
        m_in.Skip(length);

        std::string value, line;
        if (!ReadLine(&value)) return Fail(TokenTooLarge());
        // Adds "%%+" continuation lines to the value, with a space where the line does not begin
        // with a blank: a value "A" followed by "%%+B" or "%%+ B" becomes "A B". The line end of
        // the last line stays unread.
        for (size_t end = m_in.LineEndAt(0); end && m_in.StartsWith(end, "%%+"); end = m_in.LineEndAt(0)) {
            m_in.Skip(end + 3);
            if (!ReadLine(&line)) return Fail(TokenTooLarge());
            if (line.empty() || !IsBlank(line[0])) value.push_back(' ');
            value += line;
        }
        value.erase(
            0, value.find_first_not_of(" \t") == std::string::npos ? value.size() : value.find_first_not_of(" \t"));
        long value_end = m_in.Offset();
        // Stored before AfterComment runs, so a "%%Page:" comment carries the number of the page
        // before it, and the first one in a file carries 0.
        Store(kind, keyword.c_str(), m_s->comment_offset, value);
        return AfterComment(keyword, value, value_end);
    }

    Step AfterComment(const std::string& keyword, const std::string& value, long value_end) {
        // Compares only the beginning, so the keyword matches with or without its colon.
        if (keyword.compare(0, 13, "%%BeginBinary") == 0) return SkipBlock("%%EndBinary", keyword);
        if (keyword.compare(0, 11, "%%BeginData") == 0) {
            long count = 0;
            char word[64], type[64];
            // "3 Hex Lines" skips three lines. Any other unit, or a value with fewer fields,
            // searches for the end marker instead. The widths of 63 leave room for the terminating
            // zero.
            if (std::sscanf(value.c_str(), "%ld %63s %63s", &count, word, type) == 3 && std::strcmp(type, "Lines") == 0)
                return SkipLines(count);
            return SkipBlock("%%EndData", keyword);
        }
        if (keyword.compare(0, 14, "%%BeginPreview") == 0) {
            double numbers[4];
            // The fourth number is the line count: "80 24 1 24" skips 24 lines, and the end
            // comment after them is then read like any other.
            if (std::sscanf(value.c_str(), "%lf %lf %lf %lf", &numbers[0], &numbers[1], &numbers[2], &numbers[3]) == 4)
                return SkipLines(LineCount(numbers[3]));
            return SkipBlock("%%EndPreview", keyword);
        }
        if (keyword == "%%Page:") {
            int ordinal = 0;
            // A badly formed comment is reported and the page number stays as it was.
            if (PageOrdinal(value, &ordinal)) m_s->page = ordinal;
            else std::fprintf(stderr, "Badly formatted %%%%Page: comment at offset %ld\n", m_s->comment_offset);
            return Step::Go;
        }
        // Ends an EPS file at the close of its PostScript part, so that a preview behind it is not
        // scanned. With ps_end 1030 the text of "%%EOF" must end at 1029, one byte before. Without
        // a binary header ps_end is -1 and the test fails.
        if (keyword == "%%EOF" && m_s->eps_version > 0 && m_s->ps_end >= 0 && m_s->ps_end == value_end + 1)
            return Step::Done;
        if (m_s->header_only && keyword == "%%EndComments") return Step::Done;
        return Step::Go;
    }

    Step SkipLines(long count) {
        m_s->skip_marker = nullptr;
        m_s->skip_count = count;
        m_s->skip_return = m_s->return_state;
        // Finishes the comment's own line, whose end is still unread; the counted lines start
        // after it. A count of 0 or less skips no more, and the end of the file stops a count that
        // is too large.
        m_in.SkipLine(true);
        for (long i = 0; i < count && !m_in.AtEnd(); ++i) m_in.SkipLine(true);
        m_s->skip_count = 0;
        return Step::Go;
    }

    Step SkipBlock(const char* marker, const std::string& opening) {
        m_s->skip_marker = marker;
        m_s->skip_return = m_s->return_state;
        long from = m_in.Offset();
        // A missing marker ends the scan with 1. The message gives the offset where the search
        // began, taken before the input moved.
        if (!m_in.FindAndBackUp(marker)) {
            std::fprintf(stderr, "Error finding \"%s\" after \"%s\" at offset %ld.\n", marker, opening.c_str(), from);
            return Step::Failed;
        }
        // Back at the byte before the marker: pass over that line, then read the marker's own.
        m_in.SkipLine(true);
        m_s->skip_marker = nullptr;
        return Step::Go;
    }

    // The second field of a "%%Page:" value (the first may be a parenthesised label).
    static bool PageOrdinal(const std::string& value, int* ordinal) {
        size_t p = 0;
        if (p < value.size() && value[p] == '(') {
            // A label may hold nested and escaped parentheses: "(a (b)) 5" ends its label at the
            // second ")" and gives 5. A label that is not closed runs to the end of the value, and
            // the check for digits then refuses it.
            for (int depth = 0; p < value.size(); ++p) {
                if (value[p] == '\\') ++p;
                else if (value[p] == '(') ++depth;
                else if (value[p] == ')' && --depth == 0) break;
            }
            ++p;
        } else {
            while (p < value.size() && !IsBlank(value[p])) ++p;
        }
        while (p < value.size() && IsBlank(value[p])) ++p;
        size_t begin = p;
        if (p < value.size() && (value[p] == '-' || value[p] == '+')) ++p;
        while (p < value.size() && IsDigit(value[p])) ++p;
        // Needs at least one digit and a blank or the end behind the number, so "+" and "3a" are
        // refused.
        if (p == begin || !IsDigit(value[p - 1]) || (p < value.size() && !IsBlank(value[p]))) return false;
        long n = std::strtol(value.c_str() + begin, nullptr, 10);
        // Where a long is wider than an int, this keeps the cast from cutting the number.
        if (n < INT32_MIN || n > INT32_MAX) return false;
        *ordinal = static_cast<int>(n);
        return true;
    }

    // A number (digits, optionally "." and digits) at *p; *p moves past it.
    static bool ReadNumber(const std::string& text, size_t* p, double* value) {
        size_t q = *p;
        while (q < text.size() && IsDigit(text[q])) ++q;
        if (q == *p) return false;
        // A point belongs to the number only when a digit follows: "3." gives 3 and leaves *p at
        // the point. On failure *p does not move.
        if (q + 1 < text.size() && text[q] == '.' && IsDigit(text[q + 1])) {
            ++q;
            while (q < text.size() && IsDigit(text[q])) ++q;
        }
        if (!DscReadNumber(text.substr(*p, q - *p), value)) return false;
        *p = q;
        return true;
    }

    void Store(Class kind, const char* key, long offset, const std::string& text) {
        if (!(kind == Class::Dsc ? m_s->store_dsc : m_s->store_other)) return;
        char tag[64];
        // Puts the comment's place in front of its text: "Times" at offset 120 on page 2 is stored
        // as "<120:2>Times". If the store refuses it, that is reported and the scan goes on.
        std::snprintf(tag, sizeof tag, "<%ld:%d>", offset, m_s->page);
        std::string value = tag + text;
        if (qbxopt_additem(m_s->store, DscStoreKey(key).c_str(), value.c_str()) != 0)
            std::fprintf(stderr, "Error adding \"%s\" to database with value \"%s\":\n\t\"%s\".\n", key, value.c_str(),
                         m_s->store->errtext);
    }

    void StoreNumber(const char* key, long number) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", number);
        // Numbers are stored without a place tag and regardless of store_dsc and store_other.
        if (qbxopt_put(m_s->store, key, text) != 0)
            std::fprintf(stderr, "Error adding \"%s\" to database with value \"%s\":\n\t\"%s\".\n", key, text,
                         m_s->store->errtext);
    }

    // The argument is evaluated for the message that TokenTooLarge prints; its value is dropped,
    // so a line too long for ReadLine ends the scan with 1.
    static Step Fail(int) { return Step::Failed; }

    DscScanner* m_s;
    DscInput m_in;
    bool m_too_large = false;
};

}  // namespace

extern "C" {

DscScanner* dscscan_create(void) {
    DscScanner* scanner = new (std::nothrow) DscScanner{};
    if (!scanner) return nullptr;
    scanner->store = qbxopt_initialize(nullptr, 0);
    if (!scanner->store) {
        delete scanner;
        return nullptr;
    }
    scanner->store_dsc = 1;
    scanner->store_other = 1;
    // -1 means that no binary header has given an end.
    scanner->ps_end = -1;
    return scanner;
}

void dscscan_free(DscScanner* scanner) {
    if (!scanner) return;
    qbxopt_free(scanner->store);
    delete scanner;
}

int dscscan_scan_file(DscScanner* scanner, const char* path, int header_only) {
    if (!scanner || !path) return 1;
    // Binary mode keeps the offsets equal to byte positions in the file and leaves the line ends
    // untranslated.
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    int result = dscscan_scan_stream(scanner, file, header_only);
    std::fclose(file);
    return result;
}

int dscscan_scan_stream(DscScanner* scanner, FILE* file, int header_only) {
    if (!scanner || !file) return 1;
    // The new store is made before the old one is freed, so on failure (4) the results of the last
    // scan remain. After that, pointers into the old store are no longer valid. The stream stays
    // open for the caller.
    QBXopt_db* store = qbxopt_initialize(nullptr, 0);
    if (!store) return 4;
    qbxopt_free(scanner->store);
    scanner->store = store;
    scanner->offset = scanner->comment_offset = scanner->header_start = 0;
    scanner->page = 0;
    scanner->skip_marker = nullptr;
    scanner->skip_count = 0;
    scanner->skip_return = scanner->return_state = kStartState;
    scanner->header_only = header_only;
    try {
        Lexer lexer(scanner, file);
        return lexer.Run();
    } catch (const std::bad_alloc&) {
        std::fputs("dscscan: out of memory\n", stderr);
        return 5;
    }
}

int dscscan_ps_version(const DscScanner* scanner, double* level) {
    // An EPS file also has a PostScript level but is reported by dscscan_eps_version alone, so at
    // most one of the two gives 1.
    if (!scanner || scanner->ps_level <= 0 || scanner->eps_version > 0) return 0;
    if (level) *level = scanner->ps_level;
    return 1;
}

int dscscan_eps_version(const DscScanner* scanner, double* version) {
    if (!scanner || scanner->ps_level <= 0 || scanner->eps_version <= 0) return 0;
    if (version) *version = scanner->eps_version;
    return 1;
}

int dscscan_pdf_version(const DscScanner* scanner, double* version) {
    if (!scanner || scanner->pdf_version <= 0) return 0;
    if (version) *version = scanner->pdf_version;
    return 1;
}

}  // extern "C"
