// The C-table dump: a QBXopt_entry table as C source, and reading it back.
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <sys/stat.h>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace qbxopt_detail;

namespace {

// Writes an option database as the source of a C table, one entry per line, and rebuilds options
// from such text. Going out, both dump functions meet in DumpTo, which writes a head line, walks
// the tree with DumpOption and adds a closing row. Coming back, qbxopt_undump loads a file and
// hands its text to qbxopt_undumpstring, which passes line after line to UndumpLine until one ends
// the reading. Both directions share the type names, the escape table and the order of the ten
// fields, so a change on one side needs its match on the other. Failures are recorded as error
// text in the database.
constexpr const char* kTypeNames[] = {"qbxopt_boolean",       "qbxopt_int",          "qbxopt_float", "qbxopt_string",
                                      "qbxopt_single_choice", "qbxopt_multi_choice", "qbxopt_alias", "qbxopt_list",
                                      "qbxopt_quantity",      "qbxopt_pointer"};
// A type's number is its position in the table plus one: FormatEntry subtracts one to find the
// name and TypeFromName adds it back, so reordering the names changes what a dump means.
constexpr int kTypeCount = sizeof kTypeNames / sizeof kTypeNames[0];

// The reader searches for "QBXopt_entry" and starts with the line after it, so the word and the
// line break must both stay.
constexpr const char kFirstLine[] = "QBXopt_entry optdata[]={\n";
// The NULL name in this row ends the reading without an error, so the "};" below it is not parsed
// as an entry.
constexpr const char kLastLines[] = "{ NULL, NULL, NULL, 0, 0, 0, NULL, NULL, NULL, NULL }\n};\n";

// Control characters 7 to 13 and the quoting characters, as C escapes.
struct Escape {
    char character;
    char letter;
};
// Escaping line breaks keeps an entry on one line, which the reader relies on because it splits
// the text at every CR and LF.
constexpr Escape kEscapes[] = {{'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'},  {'\v', 'v'},
                               {'\f', 'f'}, {'\r', 'r'}, {'"', '"'},  {'\'', '\''}, {'\\', '\\'}};

// A null pointer becomes a bare NULL and an empty text becomes "", so the two stay distinct when
// read back. A text that spells NULL is quoted and remains text.
bool AppendCText(Text& line, const char* text) {
    if (!text) return line.Append("NULL");
    bool fits = line.Append('"');
    for (const char* p = text; *p && fits; ++p) {
        const Escape* escape = nullptr;
        for (const Escape& e : kEscapes) {
            if (e.character == *p) escape = &e;
        }
        fits = escape ? line.Append('\\') && line.Append(escape->letter) : line.Append(*p);
    }
    return fits && line.Append('"');
}

// Only the hidden and static flags are written; other bits, such as the stored flag, do not appear
// in the dump.
const char* FlagsText(uint32_t flags) {
    bool hidden = flags & QBXOPT_HIDDEN;
    bool isStatic = flags & QBXOPT_STATIC;
    if (hidden && isStatic) return "QBXOPT_STATIC|QBXOPT_HIDDEN";
    return hidden ? "QBXOPT_HIDDEN" : isStatic ? "QBXOPT_STATIC" : "0";
}

// Writes the fields in the order of the Field enum, by which UndumpLine picks its tokens. Returns
// false as soon as a piece could not be appended.
bool FormatEntry(Text& line, const QBXopt_node* node) {
    line.Clear();
    bool fits = line.Append("{ ") && AppendCText(line, node->key) && line.Append(", ");
    // A pointer option holds an address in its value field, so it is printed as a number and not
    // followed as text: 255 gives 0x000000ff.
    if (IsPointer(node)) fits = fits && line.Format("0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(node->value));
    else fits = fits && AppendCText(line, node->value);
    // A type outside the table is written as "0", which also keeps the index below in range.
    bool known = node->type >= 1 && node->type <= kTypeCount;
    fits = fits && line.Append(", ") && AppendCText(line, node->alias) &&
           line.Format(", %s, %s, %d, ", FlagsText(node->flags), known ? kTypeNames[node->type - 1] : "0", node->user);
    const char* tail[] = {node->shorthelp, node->longhelp, node->valid, node->spare};
    // The format above already ends in a comma and a blank, so the first of these four gets no
    // separator.
    for (size_t i = 0; i < 4 && fits; ++i) fits = (i == 0 || line.Append(", ")) && AppendCText(line, tail[i]);
    return fits && line.Append(" },\n");
}

// The three places a dump can fail, worded for a file given open or by path.
enum DumpStage { kFirstLines, kOptionLine, kLastLine };

void ReportDumpFailure(QBXopt_db* db, DumpStage stage, const char* path) {
    static const char* const kOpenFile[] = {"error writing to specified file in qbxopt_dumpfp:\n   %s",
                                            "error while writing to file in qbxopt_dumpfp:\n   %s",
                                            "error writing to file in qbxopt_dumpfp:\n   %s"};
    static const char* const kNamedFile[] = {"error writing to file '%s' in qbxopt_dump:\n   %s",
                                             "error while writing to file '%s' in qbxopt_dump:\n   %s",
                                             "error writing to file '%s' in qbxopt_dump:\n   %s"};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The stage is the index into both arrays, so their order must follow DumpStage. The named
    // wordings take the path before the system's error text.
    if (path) SetError(db, kNamedFile[stage], path, ErrnoText());
    else SetError(db, kOpenFile[stage], ErrnoText());
#pragma GCC diagnostic pop
}

// Carried through the tree walk as its context; the one line buffer is cleared and reused for each
// entry.
struct DumpWrite {
    FILE* out;
    uint32_t style;
    Text line;
};

int DumpOption(QBXopt_node* node, void* context) {
    auto* dump = static_cast<DumpWrite*>(context);
    // A skipped option returns 0 like a written one, since DumpTo takes a nonzero result of the
    // walk as a failed dump.
    if ((dump->style & QBXOPT_STORED_ONLY) && !(node->flags & QBXOPT_STORED)) return 0;
    if (!dump->line.Reserve(2048) || !FormatEntry(dump->line, node) ||
        std::fwrite(dump->line.Data(), 1, dump->line.Size(), dump->out) != dump->line.Size())
        return 1;
    return 0;
}

// The path serves only the wording of errors and is null for a file given open. The file is left
// open for the caller on success and failure alike.
int DumpTo(QBXopt_db* db, FILE* out, uint32_t style, const char* path) {
    if (std::fputs(kFirstLine, out) == EOF) {
        ReportDumpFailure(db, kFirstLines, path);
        return 1;
    }
    DumpWrite dump{out, style};
    if (EachInOrder(db->root, DumpOption, &dump) != 0) {
        ReportDumpFailure(db, kOptionLine, path);
        return 1;
    }
    if (std::fputs(kLastLines, out) == EOF) {
        ReportDumpFailure(db, kLastLine, path);
        return 1;
    }
    return 0;
}

// strchr also finds the terminating zero of its list, so a zero character has to be ruled out
// separately.
bool IsFieldSeparator(char c) { return std::strchr(" \t\r\n{},", c) != nullptr && c != '\0'; }

// Splits one line of the table into its field tokens; a quoted token keeps its quotes.
std::vector<std::string> FieldTokens(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsFieldSeparator(line[i])) ++i;
        // Separators at the end of the line, such as " }," must not yield an empty token.
        if (i >= line.size()) break;
        size_t start = i;
        if (line[i] == '"') {
            // An escaped character never ends the text, so a text ending in "\\" closes properly.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\') ++i;
            }
            // Steps past the closing quote. Without one, or with a backslash as the last
            // character, the index may run beyond the line and is held at its end.
            i = std::min(i + 1, line.size());
        } else {
            while (i < line.size() && line[i] != ',' && line[i] != '}') ++i;
        }
        // Runs of separators are skipped together, so no token is empty and TextField may look at
        // its first character.
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// A text field: null for NULL, otherwise unquoted with its escapes resolved.
bool TextField(const std::string& token, std::string& text) {
    if (token.compare(0, 4, "NULL") == 0) return false;
    size_t begin = token[0] == '"' ? 1 : 0;
    size_t end = token.size();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (begin == 1 && end > 1 && token[end - 1] == '"') --end;
    text.clear();
    for (size_t i = begin; i < end; ++i) {
        char c = token[i];
        if (c == '\\' && i + 1 < end) {
            c = token[++i];
            // An escape that is not in the table loses its backslash and keeps its character: \t
            // becomes a tab, \q becomes q.
            for (const Escape& e : kEscapes) {
                if (e.letter == c) c = e.character;
            }
        }
        text += c;
    }
    return true;
}

// Needs the whole name to match and returns 0 for anything else, including the "0" that
// FormatEntry writes for an unknown type.
int TypeFromName(const std::string& name) {
    for (int i = 0; i < kTypeCount; ++i) {
        if (name == kTypeNames[i]) return i + 1;
    }
    return 0;
}

// The values are token positions in a table line, and kFieldCount is the least number of tokens a
// line must have.
enum Field { kName, kValue, kAlias, kFlags, kType, kUser, kShortHelp, kLongHelp, kValid, kSpare, kFieldCount };

// Reads one table line; false ends the reading.
bool UndumpLine(QBXopt_db* db, const std::string& line, int number) {
    std::vector<std::string> tokens = FieldTokens(line);
    if (tokens.size() < kFieldCount) {
        SetError(db, "error while parsing dump string at line number %d", number);
        return false;
    }
    std::string texts[kFieldCount];
    bool present[kFieldCount] = {};
    for (int field : {kName, kValue, kAlias, kShortHelp, kLongHelp, kValid, kSpare})
        present[field] = TextField(tokens[field], texts[field]);
    // A NULL name marks the closing row: reading stops here and no error is set.
    if (!present[kName]) return false;
    QBXopt_entry entry{};
    entry.name = texts[kName].c_str();
    entry.type = TypeFromName(tokens[kType]);
    // Records the error but does not stop: the entry is still passed on with type 0.
    if (entry.type == 0) SetError(db, "error while parsing dump string at line #%d", number);
    // Searching within the token finds each flag alone or joined with '|', in either order.
    if (tokens[kFlags].find("QBXOPT_HIDDEN") != std::string::npos) entry.flags |= QBXOPT_HIDDEN;
    if (tokens[kFlags].find("QBXOPT_STATIC") != std::string::npos) entry.flags |= QBXOPT_STATIC;
    entry.user = int32_t(std::strtol(tokens[kUser].c_str(), nullptr, 10));
    if (entry.type == qbxopt_pointer)
        entry.value = reinterpret_cast<const char*>(uintptr_t(std::strtoull(tokens[kValue].c_str(), nullptr, 0)));
    else entry.value = present[kValue] ? texts[kValue].c_str() : nullptr;
    // Targets and sources pair up by position. The entry borrows its texts from the local strings,
    // which last until this call returns.
    const char** targets[] = {&entry.alias, &entry.shorthelp, &entry.longhelp, &entry.valid, &entry.spare};
    const Field sources[] = {kAlias, kShortHelp, kLongHelp, kValid, kSpare};
    for (size_t i = 0; i < 5; ++i) *targets[i] = present[sources[i]] ? texts[sources[i]].c_str() : nullptr;
    if (qbxopt_putentry(db, &entry) != 0) {
        SetError(db, "error adding entry for '%s'", entry.name);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

// The caller keeps ownership of the open file and closes it.
int qbxopt_dumpfp(QBXopt_db* db, FILE* out, uint32_t style) {
    if (!db) return 1;
    if (!out) {
        SetError(db, "error NULL FILE pointer in qbxopt_dumpfp\n");
        return 1;
    }
    return DumpTo(db, out, style, nullptr);
}

int qbxopt_dump(QBXopt_db* db, const char* path, uint32_t style) {
    if (!db) return 1;
    // Mode "w" empties an existing file at once, so a dump that fails later does not leave the old
    // content.
    FILE* out = path ? std::fopen(path, "w") : nullptr;
    if (!out) {
        SetError(db, "error opening file '%s' in qbxopt_dump:\n   %s", path ? path : "", ErrnoText());
        return 1;
    }
    int result = DumpTo(db, out, style, path);
    // Buffered lines reach the file only at the close, so its failure is a failed write too.
    if (std::fclose(out) != 0 && result == 0) {
        // Reached only when the dump itself succeeded, so an earlier error message is not
        // overwritten.
        ReportDumpFailure(db, kLastLine, path);
        result = 1;
    }
    return result;
}

// Null text returns the database as given, even if null; a null database is replaced by a new one.
// Parse failures still return the database, with the entries added before them.
QBXopt_db* qbxopt_undumpstring(QBXopt_db* db, const char* text) {
    if (!text) return db;
    if (!db && !(db = qbxopt_initialize(nullptr, 0))) return nullptr;
    const char* start = std::strstr(text, "QBXopt_entry");
    if (!start) {
        SetError(db, "error parsing string qbxopt_undumpstring:\n   \"QBXopt_entry\" not found\n");
        return db;
    }
    std::string rest(start);
    size_t position = rest.find_first_of("\r\n");
    for (int number = 1; position != std::string::npos;) {
        // Skips a whole run of CR and LF, so CR LF counts as one break and blank lines are not
        // numbered. Number 1 is the first nonblank line after the head.
        size_t begin = rest.find_first_not_of("\r\n", position);
        if (begin == std::string::npos) break;
        position = rest.find_first_of("\r\n", begin);
        std::string line = rest.substr(begin, position == std::string::npos ? std::string::npos : position - begin);
        if (!UndumpLine(db, line, number++)) break;
    }
    return db;
}

// Returns null only if no database could be created. After other failures the caller gets the
// database with its error text and must check that.
QBXopt_db* qbxopt_undump(const char* path) {
    QBXopt_db* db = qbxopt_initialize(nullptr, 0);
    if (!db) return nullptr;
    FILE* in = path ? std::fopen(path, "rb") : nullptr;
    if (!in) {
        SetError(db, "error opening file '%s' in qbxopt_undump:\n   %s", path ? path : "", ErrnoText());
        return db;
    }
    struct stat info;
    if (fstat(fileno(in), &info) != 0) {
        SetError(db, "error stat'ing file '%s' in qbxopt_undump:\n   %s", path, ErrnoText());
        std::fclose(in);
        return db;
    }
    size_t size = size_t(info.st_size);
    // One byte more than the file holds the terminating zero that the text search needs; an empty
    // file thus becomes an empty text.
    auto* buffer = static_cast<char*>(std::malloc(size + 1));
    if (!buffer) {
        SetError(db, "error allocating buffer in qbxopt_undump:\n   %s", ErrnoText());
        std::fclose(in);
        return db;
    }
    if (std::fread(buffer, 1, size, in) != size) {
        SetError(db, "error reading from file '%s' in qbxopt_undump:\n   %s", path, ErrnoText());
    } else {
        buffer[size] = '\0';
        qbxopt_undumpstring(db, buffer);
    }
    std::free(buffer);
    std::fclose(in);
    return db;
}

}  // extern "C"
