// Option files: "key = value" lines, written with CR LF, read with LF alone as well.
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace qbxopt_detail;

namespace {

constexpr const char kBooleanMarker[] = "BOOLEAN";
constexpr const char kPointerMarker[] = "POINTER";

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The reader skips blanks before a value, trims them after it, takes a leading
// '"' as the start of a quoted value and a marker as a type for a new key; any
// such value is written quoted, every other value as it stands.
bool NeedsQuotes(const char* value) {
    size_t length = std::strlen(value);
    if (IsBlank(value[0]) || IsBlank(value[length - 1]) || value[0] == '"') return true;
    if (StartsWith(value, kBooleanMarker) || StartsWith(value, kPointerMarker)) return true;
    for (const char* p = value; *p; ++p) {
        if (IsControl(static_cast<unsigned char>(*p))) return true;
    }
    return false;
}

bool AppendQuoted(Text& text, const char* value) {
    bool fits = text.Append('"');
    for (const char* p = value; *p && fits; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '"') fits = text.Append('\\') && text.Append(*p);
        else if (c == '\n') fits = text.Append("\\n");
        else if (c == '\t') fits = text.Append("\\t");
        else if (IsControl(c)) fits = text.Format("\\%03o", c);  // three digits, so a following digit stays a digit
        else fits = text.Append(*p);
    }
    return fits && text.Append('"');
}

bool FormatLine(Text& line, const QBXopt_node* node, uint32_t style) {
    line.Clear();
    if (!line.Append(node->key) || !line.Append(" = ")) return false;
    bool fits;
    if (node->type == qbxopt_boolean && (style & QBXOPT_BOOL_DIGITS))
        fits = line.Append(node->value[0] == 't' ? "1" : "0");
    else if (IsPointer(node)) fits = line.Format("%" PRIxPTR, reinterpret_cast<uintptr_t>(node->value));
    else if (!node->value[0]) fits = line.Append("\"\"");
    else if (node->type != qbxopt_boolean && NeedsQuotes(node->value)) fits = AppendQuoted(line, node->value);
    else fits = line.Append(node->value);
    return fits && line.Append("\r\n");
}

struct FileWrite {
    QBXopt_db* db;
    FILE* out;
    uint32_t style;
    Text line;
    bool failed = false;
};

int WriteOption(QBXopt_node* node, void* context) {
    auto* write = static_cast<FileWrite*>(context);
    if (!IsWrittenAsText(node, write->style)) return 0;
    if (!IsReadableKey(node->key)) {
        SetKeyError(write->db, node->key, "qbxopt_write");
        write->failed = true;
        return 0;
    }
    if (!FormatLine(write->line, node, write->style) ||
        std::fwrite(write->line.Data(), 1, write->line.Size(), write->out) != write->line.Size())
        write->failed = true;  // the other options are still written
    return 0;
}

// A quoted value runs to the next '"' not escaped by a backslash, or to the end.
std::string ReadQuoted(const char* p) {
    std::string value;
    for (++p; *p && *p != '"'; ++p) {
        if (*p != '\\') {
            value += *p;
            continue;
        }
        ++p;
        if (*p == '\0') break;
        if (*p == 'n') {
            value += '\n';
        } else if (*p == 't') {
            value += '\t';
        } else if (*p >= '0' && *p <= '7') {
            int code = 0;
            for (int digits = 0; digits < 3 && *p >= '0' && *p <= '7'; ++digits, ++p) code = code * 8 + (*p - '0');
            --p;
            value += static_cast<char>(code);
        } else {
            value += *p;
        }
    }
    return value;
}

bool AddComment(QBXopt_db* db, const char* line) {
    char* copy = CopyText(line);
    auto* grown =
        copy ? static_cast<char**>(std::realloc(db->comments, (size_t(db->ncomments) + 1) * sizeof(char*))) : nullptr;
    if (!grown) {
        std::free(copy);
        SetError(db, "error allocating in qbxopt_parse: '%s'", ErrnoText());
        return false;
    }
    db->comments = grown;
    db->comments[db->ncomments++] = copy;
    return true;
}

struct ListLine {
    QBXopt_db* db;
    const char* key;
};

int AddLineItem(const char* item, void* context) {
    auto* line = static_cast<ListLine*>(context);
    return qbxopt_additem(line->db, line->key, item);
}

// Sets the value of a key that the database holds.
int SetExisting(QBXopt_db* db, QBXopt_node* node, const std::string& key, const std::string& value, int markerType) {
    if (markerType == qbxopt_pointer && !IsPointer(node)) {
        SetError(db, "tag '%s' is not a pointer option", key.c_str());
        return 1;
    }
    if (IsPointer(node)) {
        // A pointer read from a file would point anywhere: the line is passed
        // over, and only the marker (the null pointer) is taken.
        return markerType == qbxopt_pointer ? qbxopt_put(db, key.c_str(), nullptr) : 0;
    }
    if (node->type == qbxopt_list) {
        // The writer puts a list as its stored text, so each of its items is one more item here.
        ListLine line{db, key.c_str()};
        return EachListItem(value.c_str(), AddLineItem, &line);
    }
    return qbxopt_put(db, key.c_str(), value.c_str());
}

void StripLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

extern "C" {

int qbxopt_write(QBXopt_db* db, FILE* out, uint32_t style) {
    if (!db || !out) return 1;
    for (int32_t i = 0; i < db->ncomments; ++i) {
        if (std::fputs(db->comments[i], out) == EOF || std::fputs("\r\n", out) == EOF) return 1;
    }
    FileWrite write{db, out, style};
    EachInOrder(db->root, WriteOption, &write);
    return write.failed ? 1 : 0;
}

int qbxopt_readfp(QBXopt_db* db, FILE* in) {
    if (!in) return 2;
    char* buffer = nullptr;
    size_t capacity = 0;
    int first = 0;
    // Lines are read whole, however long.
    for (int number = 1;; ++number) {
        ssize_t length = getline(&buffer, &capacity, in);
        if (length < 0) {
            // A read that fails (a folder, an I/O error) is the failure of the line it was reading.
            if (std::ferror(in)) {
                SetError(db, "error reading line %d in qbxopt_readfp: %s", number, ErrnoText());
                if (first == 0) first = number;
            }
            break;
        }
        std::string line(buffer, size_t(length));
        StripLineEnd(line);
        if (qbxopt_parse(line.c_str(), db) != 0 && first == 0) first = number;
    }
    std::free(buffer);
    return first;
}

int qbxopt_read(QBXopt_db* db, const char* path) {
    FILE* in = path ? std::fopen(path, "r") : nullptr;
    struct stat info;
    if (in && fstat(fileno(in), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(in);
        in = nullptr;
        errno = EISDIR;
    }
    if (!in) {
        SetError(db, "error opening file '%s' in qbxopt_read: %s", path ? path : "", ErrnoText());
        return 2;
    }
    int result = qbxopt_readfp(db, in);
    std::fclose(in);
    return result;
}

QBXopt_db* qbxopt_init(const char* text, uint32_t flags) {
    QBXopt_db* db = NewDatabase(flags, "qbxopt_init");
    if (!db) return nullptr;
    for (const char* p = text; p && *p;) {
        const char* newline = std::strchr(p, '\n');
        std::string line(p, newline ? size_t(newline - p) : std::strlen(p));
        p = newline ? newline + 1 : p + line.size();
        StripLineEnd(line);
        if (qbxopt_parse(line.c_str(), db) != 0) {
            std::fprintf(stderr, "Error parsing line in qbxopt_init:\n   %s\nline: '%s'\n", db->errtext, line.c_str());
            qbxopt_free(db);
            return nullptr;
        }
    }
    db->flags |= flags & QBXOPT_CLOSED;
    return db;
}

int qbxopt_parse(const char* line, QBXopt_db* db) {
    if (!line || !db) return 1;
    if (line[0] == '#') {
        if ((db->flags & QBXOPT_KEEP_COMMENTS) && !AddComment(db, line)) return 1;
        return 0;
    }
    const char* p = line;
    while (IsBlank(*p)) ++p;
    if (!*p) return 0;
    const char* separator = std::strpbrk(p, "=:");
    if (!separator) {
        SetError(db, "line '%s' has no '=' or ':'", line);
        return 1;
    }
    std::string key(p, size_t(separator - p));
    while (!key.empty() && IsBlank(key.back())) key.pop_back();
    if (key.empty()) {
        SetError(db, "line '%s' has no key", line);
        return 1;
    }
    p = separator + 1;
    while (IsBlank(*p)) ++p;
    std::string value;
    int markerType = 0;
    if (*p == '"') {
        value = ReadQuoted(p);
    } else {
        value = p;
        while (!value.empty() && IsBlank(value.back())) value.pop_back();
        if (value.empty()) {
            SetError(db, "tag '%s' has no value", key.c_str());
            return 2;
        }
        // Type markers stand only unquoted, so a quoted text that begins like one stays text.
        if (StartsWith(value.c_str(), kBooleanMarker)) {
            markerType = qbxopt_boolean;
            if (value.compare(0, 8, "BOOLEAN:") == 0)
                value = strcasecmp(value.c_str() + 8, "true") == 0 ? "true" : "false";
        } else if (StartsWith(value.c_str(), kPointerMarker)) {
            markerType = qbxopt_pointer;
        }
    }
    if (QBXopt_node* node = qbxopt_find(db, key.c_str())) return SetExisting(db, node, key, value, markerType);
    if (db->flags & QBXOPT_CLOSED) {
        std::fprintf(stderr, "\"%s\" not a valid option.  Please correct your setup file.\n", key.c_str());
        return 0;
    }
    if (markerType == 0) return qbxopt_put(db, key.c_str(), value.c_str());
    QBXopt_node record;
    qbxopt_initnode(&record);
    record.key = key.data();
    record.type = markerType;
    record.value = markerType == qbxopt_pointer ? nullptr : value.data();
    return qbxopt_putnode(db, &record, 1);
}

}  // extern "C"
