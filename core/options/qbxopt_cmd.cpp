// Command strings (" -tag value" pairs) and argument vectors.
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace qbxopt_detail;

namespace {

// Turns an option database into a command string or an argument vector, and reads both forms back
// into a database. The writers walk the tree with callbacks that return nonzero on failure, and
// hand the finished text or vector to the caller. The readers look each tag up with qbxopt_find
// and store through qbxopt_put or qbxopt_additem; what was stored before a failure stays stored. A
// list travels in a command string as one pair per item, but in an argument vector as a single
// element holding its whole text.
bool IsTrueOrFalse(const char* text) {
    return strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0 || std::strcmp(text, "1") == 0 ||
           std::strcmp(text, "0") == 0;
}

// The reader splits at blanks and takes both kinds of quote as the bounds of a
// stretch, without escapes; a value holding any of them is written in
// stretches, each bounded by a quote it does not contain.
bool AppendCommandValue(Text& text, const char* value) {
    // Without the quotes the reader would skip the blanks and take the next tag as this value.
    if (!*value) return text.Append("\"\"");
    if (!std::strpbrk(value, " \"'")) return text.Append(value);
    // With both kinds of quote in the value the stretches alternate: a"b'c is written as
    // "a"'"b'"'c".
    char quote = std::strchr(value, '"') && !std::strchr(value, '\'') ? '\'' : '"';
    bool fits = text.Append(quote);
    for (const char* p = value; *p && fits; ++p) {
        if (*p == quote) {
            quote = quote == '"' ? '\'' : '"';
            // Closes the running stretch and opens one with the other quote; the character itself
            // follows inside it.
            fits = text.Append(*p == '"' ? "\"'" : "'\"");
        }
        fits = fits && text.Append(*p);
    }
    return fits && text.Append(quote);
}

struct CommandWrite {
    uint32_t style;
    Text text;
};

struct ListPairs {
    Text& text;
    const char* key;
};

int AppendListPair(const char* item, void* context) {
    auto* pairs = static_cast<ListPairs*>(context);
    // An empty item is passed over without failing the walk.
    if (!*item) return 0;
    return pairs->text.Format(" -%s ", pairs->key) && AppendCommandValue(pairs->text, item) ? 0 : 1;
}

bool AppendListItems(Text& text, const QBXopt_node* node) {
    ListPairs pairs{text, node->key};
    return EachListItem(node->value, AppendListPair, &pairs) == 0;
}

bool AppendPair(Text& text, const QBXopt_node* node, uint32_t style) {
    if (node->type == qbxopt_boolean) {
        // A switch can only say true: any other stored text adds nothing and still counts as
        // success.
        if (style & QBXOPT_SWITCHES) return std::strcmp(node->value, "true") != 0 || text.Format(" -%s", node->key);
        if (style & QBXOPT_BOOL_DIGITS) return text.Format(" -%s %s", node->key, node->value[0] == 't' ? "1" : "0");
        return text.Format(" -%s %s", node->key, node->value);
    }
    if (node->type == qbxopt_list) return AppendListItems(text, node);
    if (IsPointer(node)) return text.Format(" -%s 0x%08" PRIxPTR, node->key, reinterpret_cast<uintptr_t>(node->value));
    return text.Format(" -%s ", node->key) && AppendCommandValue(text, node->value);
}

int WritePair(QBXopt_node* node, void* context) {
    auto* write = static_cast<CommandWrite*>(context);
    if (!IsWrittenAsText(node, write->style)) return 0;
    return AppendPair(write->text, node, write->style) ? 0 : 1;
}

// Reads a value up to the next blank outside quotes; false when a quote stays open.
bool ReadCommandValue(const char* text, size_t& position, std::string& value) {
    // Quotes may open in mid-value and are dropped, while the other kind inside them is plain
    // text: a"b c"d reads as ab cd. The position ends on the blank or the terminator.
    char quote = 0;
    for (; text[position] && (quote || text[position] != ' '); ++position) {
        char c = text[position];
        if (quote && c == quote) quote = 0;
        else if (!quote && (c == '"' || c == '\'')) quote = c;
        else value += c;
    }
    return quote == 0;
}

// A list written as one pair per item reads back whole: the first pair of a
// list in a command string replaces its items, the pairs after it add theirs.
int SetFromCommand(QBXopt_db* db, const QBXopt_node* node, const std::string& tag, const std::string& value,
                   std::set<std::string>& listsStarted) {
    // A pointer written into a text means nothing once the text is read again,
    // possibly in another process: the pair is passed over, the pointer kept.
    if (node && IsPointer(node)) return 0;
    // An unknown tag also goes to qbxopt_put, which adds it unless the database is closed.
    if (!node || node->type != qbxopt_list) return qbxopt_put(db, tag.c_str(), value.c_str());
    if (!listsStarted.insert(tag).second) return qbxopt_additem(db, tag.c_str(), value.c_str());
    // The plain item is validated before it is escaped into the list text that qbxopt_put stores.
    if (!qbxopt_validate(db, node, value.c_str())) return 3;
    Text item;
    if (!AppendEscapedItem(item, value.c_str())) {
        SetError(db, "error allocating memory in qbxopt_additem: '%s'", ErrnoText());
        return 1;
    }
    return qbxopt_put(db, tag.c_str(), item.Data());
}

struct ArgvBuild {
    char** argv = nullptr;
    int count = 0;
    int capacity = 0;
    std::vector<char*> copies;  // what the vector owns; pointer options' values are not ours

    // Cleans up on every early return; after Release argv is null, and the caller owns the vector
    // and its copies.
    ~ArgvBuild() {
        if (!argv) return;
        for (char* copy : copies) std::free(copy);
        std::free(argv);
    }
    char** Release() {
        char** vector = argv;
        argv = nullptr;
        return vector;
    }
};

// Takes charge of an owned element even when it fails, so callers have nothing to free. A null
// owned element means that its copy could not be made.
bool AddArgument(ArgvBuild& build, char* element, bool owned) {
    if (owned && !element) return false;
    // Keeps room for the element and the closing null: the first block of 11 slots holds ten
    // arguments, and the next one makes it 21.
    if (build.capacity - build.count < 2) {
        int capacity = build.capacity ? build.capacity + 10 : 11;
        auto* grown = static_cast<char**>(std::realloc(build.argv, size_t(capacity) * sizeof(char*)));
        // The old block survives a failed realloc and is still released by the destructor.
        if (!grown) {
            if (owned) std::free(element);
            return false;
        }
        build.argv = grown;
        build.capacity = capacity;
    }
    build.argv[build.count++] = element;
    build.argv[build.count] = nullptr;  // the vector always ends with a null, like a program's argv
    if (owned) build.copies.push_back(element);
    return true;
}

int AddOptionArguments(QBXopt_node* node, void* context) {
    auto* build = static_cast<ArgvBuild*>(context);
    // A null value is passed over because a null inside the vector would read as its end.
    if ((node->flags & QBXOPT_HIDDEN) || !node->value || (node->type == qbxopt_alias && !*node->value)) return 0;
    std::string flag = std::string("-") + node->key;
    bool added =
        AddArgument(*build, CopyText(flag.c_str()), true) &&
        (IsPointer(node) ? AddArgument(*build, node->value, false) : AddArgument(*build, CopyText(node->value), true));
    return added ? 0 : 1;
}

}  // namespace

extern "C" {

char* qbxopt_mkcmd(QBXopt_db* db, uint32_t style) {
    if (!db) return nullptr;
    CommandWrite write{style};
    bool fits = write.text.Reserve(1024) && EachInOrder(db->root, WritePair, &write) == 0;
    char* text = fits ? write.text.Release() : nullptr;
    if (!text) SetError(db, "error allocating in qbxopt_mkcmd: '%s'", ErrnoText());
    return text;
}

// Returns 0 when the whole text was read; otherwise the offset where reading stopped, or -1 for a
// null argument or a stop at offset 0. Callers must test for nonzero, not for negative.
int qbxopt_rdcmd(QBXopt_db* db, const char* text, uint32_t style) {
    if (!db || !text) return -1;
    size_t position = 0;
    std::set<std::string> listsStarted;
    for (;;) {
        while (text[position] == ' ') ++position;
        if (!text[position]) return 0;
        if (text[position] != '-') {
            SetError(db, "expected '-' before a tag at position %zu in qbxopt_rdcmd", position);
            // Position 0 would read as success.
            return position == 0 ? -1 : int(position);
        }
        size_t tagStart = ++position;
        while (text[position] && text[position] != ' ') ++position;
        std::string tag(text + tagStart, position - tagStart);
        if (tag.empty()) {
            SetError(db, "missing tag at position %zu in qbxopt_rdcmd", position);
            return int(position);
        }
        while (text[position] == ' ') ++position;
        QBXopt_node* node = qbxopt_find(db, tag.c_str());
        // An unknown tag is refused here only for its spelling; whether it may be added is left to
        // qbxopt_put.
        if (!node && !IsReadableKey(tag.c_str())) {
            SetKeyError(db, tag.c_str(), "qbxopt_rdcmd");
            return int(position);
        }
        std::string value;
        // These take no value from the text, so in " -verbose -size 3" the word after a switch is
        // read as the next tag. Without QBXOPT_SWITCHES a boolean needs a value.
        bool isSwitch =
            node && (node->type == qbxopt_alias || (node->type == qbxopt_boolean && (style & QBXOPT_SWITCHES)));
        if (isSwitch) {
            value = "1";
        } else {
            if (!text[position]) {
                SetError(db, "missing argument for tag '%s' in qbxopt_rdcmd", tag.c_str());
                return int(position);
            }
            if (!ReadCommandValue(text, position, value)) {
                SetError(db, "missing close quote");
                return int(position);
            }
        }
        if (SetFromCommand(db, node, tag, value, listsStarted) != 0) return int(position);
    }
}

int qbxopt_mkargv(QBXopt_db* db, char*** argv) {
    if (!argv) return -1;
    *argv = nullptr;
    if (!db) return 0;
    ArgvBuild build;
    // The name fills slot 0, the place of the program name, which qbxopt_parseargs does not read.
    if (!AddArgument(build, CopyText("mkargv"), true) || EachInOrder(db->root, AddOptionArguments, &build) != 0) {
        SetError(db, "error allocating in qbxopt_mkargv: '%s'", ErrnoText());
        return -1;
    }
    // Nothing but the name was added: the caller gets 0 and a null vector, and the destructor
    // frees the rest.
    if (build.count == 1) return 0;
    int count = build.count;
    *argv = build.Release();
    return count;
}

// Takes the known options out of argv in place and returns the new argument count: prog -size 3
// in.txt becomes prog in.txt with result 2. A failure returns the negated index of the element
// being handled.
int qbxopt_parseargs(QBXopt_db* db, int argc, char** argv, uint32_t /*style*/) {
    if (!db || !argv) return -1;
    db->errtext[0] = '\0';
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        char* element = argv[i];
        // A lone dash ends the options; it is dropped and everything after it is kept unread.
        if (std::strcmp(element, "-") == 0) {
            for (int j = i + 1; j < argc; ++j) argv[kept++] = argv[j];
            return kept;
        }
        QBXopt_node* node = element[0] == '-' ? qbxopt_find(db, element + 1) : nullptr;
        // Plain arguments and unknown tags both stay for the caller.
        if (!node) {
            argv[kept++] = element;
            continue;
        }
        if (node->flags & QBXOPT_STATIC) {
            SetError(db, "tag '%s' cannot be set from the command line", node->key);
            return -i;
        }
        const char* key = element + 1;
        if (node->type == qbxopt_boolean || node->type == qbxopt_alias) {
            // The next element is used only when it is a truth word, so -verbose in.txt sets the
            // option to true and keeps in.txt.
            bool takesNext = i + 1 < argc && IsTrueOrFalse(argv[i + 1]);
            if (takesNext) ++i;
            if (qbxopt_put(db, key, takesNext ? argv[i] : "true") != 0) return -i;
            continue;
        }
        if (i + 1 >= argc) {
            SetError(db, "missing value for tag '%s'", key);
            return -i;
        }
        // Repeated tags build a list up, and items held before the call stay; only an empty list
        // is set outright.
        bool addsItem = node->type == qbxopt_list && node->value && *node->value;
        int result = addsItem ? qbxopt_additem(db, key, argv[i + 1]) : qbxopt_put(db, key, argv[i + 1]);
        if (result != 0) return -i;
        ++i;
    }
    return kept;
}

}  // extern "C"
