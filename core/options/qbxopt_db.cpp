// The option database: creation, look-up, setting, copying and merging options.
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace qbxopt_detail;

namespace {

// Creates, queries, changes, copies and merges option databases, whose options hang in a binary
// tree ordered by key. qbxopt_putnode inserts or replaces a whole option, while qbxopt_put changes
// the value of an existing one and hands unknown keys to qbxopt_putnode; tables, copies and merges
// are fed through these two. Setting an alias runs its command string through qbxopt_rdcmd, which
// comes back to qbxopt_put, so one call may change several options. A database is closed only
// after it has been filled, because qbxopt_putnode refuses a closed one.
bool IsTrueWord(const char* value) { return std::strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0; }

void FreeVisitedCell(QBXopt_tree* cell, int kind, int /*depth*/, void* /*context*/) {
    // A cell may go only when the walk is done with its children: at the end visit of an inner
    // cell or at the visit of a leaf. Freed earlier, it would take the links to its subtrees with
    // it.
    if (kind == qbxopt_endorder || kind == qbxopt_leaf) {
        qbxopt_freenode(cell->node);
        std::free(cell);
    }
}

// Applies an alias's command string; the alias is marked meanwhile so that a
// text reaching the alias again ends with a refusal instead of endless recursion.
int ApplyAlias(QBXopt_db* db, QBXopt_node* node, const char* key) {
    if (node->flags & kApplyingAlias) {
        SetError(db, "alias '%s' sets itself, directly or through another alias", key);
        return 1;
    }
    node->flags |= kApplyingAlias;
    int position = qbxopt_rdcmd(db, node->alias, db->flags & QBXOPT_SWITCHES);
    // Cleared before the result is tested, so that a command string that fails does not leave the
    // alias refused from then on.
    node->flags &= ~kApplyingAlias;
    if (position != 0) {
        SetError(db, "error occured parsing alias for '%s' at position %d:\n\t%s\n", key, position, node->alias);
        return 1;
    }
    return 0;
}

// The text that put stores for a value that passed validation, or null when
// the copy cannot be made.
char* StoredText(const QBXopt_node* node, const char* value) {
    // Brings booleans to one spelling: "1" and "TRUE" are both stored as "true", which matters
    // because qbxopt_getbool compares case-sensitively.
    if (node->type == qbxopt_boolean) return CopyText(IsTrueWord(value) ? "true" : "false");
    if (node->type == qbxopt_alias && IsTrueWord(value)) return CopyText("true");
    return CopyText(value);
}

// A new option holding copies of the record's texts, or null (with the message set).
QBXopt_node* NewOptionFrom(QBXopt_db* db, const QBXopt_node* record, int32_t insertion) {
    QBXopt_node* node = qbxopt_newnode();
    if (!node) {
        SetError(db, "error allocating new node: '%s'", ErrnoText());
        return nullptr;
    }
    node->type = record->type;
    // An option copied while its alias is being applied must not inherit the mark, or the copy
    // would refuse to be set.
    node->flags = (record->flags | QBXOPT_STORED) & ~kApplyingAlias;
    node->insertion = insertion;
    node->user = record->user;
    node->key = CopyText(record->key);
    bool copied = node->key;
    // A pointer option shares the caller's pointer instead of copying what it points to, and a
    // null pointer is a valid value here.
    if (IsPointer(record)) {
        node->value = record->value;
        node->initial = record->value;
    } else {
        node->value = CopyText(record->value);
        // This second copy is what qbxopt_reset goes back to.
        node->initial = CopyText(record->value);
        copied = copied && node->value && node->initial;
    }
    const char* sources[] = {record->alias, record->shorthelp, record->longhelp, record->valid, record->spare};
    char** targets[] = {&node->alias, &node->shorthelp, &node->longhelp, &node->valid, &node->spare};
    for (size_t i = 0; i < sizeof targets / sizeof targets[0]; ++i) {
        *targets[i] = CopyText(sources[i]);
        // A null source is simply an absent text; only a null copy of a text that exists counts as
        // a failure.
        copied = copied && (!sources[i] || *targets[i]);
    }
    if (!copied) {
        SetError(db, "error calling strdup in qbxopt_putnode: '%s'", ErrnoText());
        qbxopt_freenode(node);
        return nullptr;
    }
    return node;
}

// Gives the cell rather than the option, so that qbxopt_putnode can exchange the option without
// touching the links of the tree.
QBXopt_tree* CellOf(QBXopt_db* db, const char* key) {
    for (QBXopt_tree* cell = db->root; cell;) {
        int order = std::strcmp(key, cell->node->key);
        if (order == 0) return cell;
        cell = order < 0 ? cell->left : cell->right;
    }
    return nullptr;
}

struct ResetWalk {
    QBXopt_db* db;
    bool failed = false;
};

int ResetOption(QBXopt_node* node, void* context) {
    auto* walk = static_cast<ResetWalk*>(context);
    if (IsPointer(node)) {
        node->value = node->initial;
        return 0;
    }
    // An option that still has its initial text keeps its string, and with it the pointers that
    // qbxopt_get gave out.
    if (node->initial && (!node->value || std::strcmp(node->value, node->initial) != 0)) {
        char* copy = CopyText(node->initial);
        // The old value is freed only once the copy exists, so a failed allocation leaves the
        // option with its current value.
        if (!copy) {
            SetError(walk->db, "error allocating in qbxopt_parse: '%s'", ErrnoText());
            walk->failed = true;  // the walk goes on with the other options
            return 0;
        }
        std::free(node->value);
        node->value = copy;
    }
    return 0;
}

// Since qbxopt_putnode takes the current value as the initial one, resetting a copied database
// returns it to the values it had when copied, not to the initial values of the source.
int CopyOption(QBXopt_node* node, void* context) { return qbxopt_putnode(static_cast<QBXopt_db*>(context), node, 1); }

int MergeOption(QBXopt_node* node, void* context) {
    auto* db = static_cast<QBXopt_db*>(context);
    QBXopt_node* existing = qbxopt_find(db, node->key);
    // When both sides are pointers or both are texts, only the value moves and the target keeps
    // its own type, help and valid values. Otherwise the whole option is replaced, because a
    // pointer must not be stored as text nor a text as a pointer.
    if (existing && IsPointer(existing) == IsPointer(node)) return qbxopt_put(db, node->key, node->value);
    return qbxopt_putnode(db, node, 1);
}

struct TagList {
    QBXopt_db* db;
    char** tags = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

int CollectTag(QBXopt_node* node, void* context) {
    auto* list = static_cast<TagList*>(context);
    // One slot is kept for the closing null, so the first block of 256 holds 255 tags before it
    // grows.
    if (list->count + 1 >= list->capacity) {
        auto* grown = static_cast<char**>(std::realloc(list->tags, (list->capacity + 256) * sizeof(char*)));
        if (!grown) {
            SetError(list->db, "Error growing tags list in qbxopt_tags (realloc)");
            return 1;
        }
        list->tags = grown;
        list->capacity += 256;
    }
    // The array borrows the keys: the caller frees the array alone, and an entry is valid only as
    // long as its option.
    list->tags[list->count++] = node->key;
    list->tags[list->count] = nullptr;
    return 0;
}

}  // namespace

extern "C" {

QBXopt_db* qbxopt_initialize(const QBXopt_entry* table, uint32_t flags) {
    QBXopt_db* db = NewDatabase(flags, "qbxopt_initialize");
    if (!db) return nullptr;
    // A null table gives an empty database. One refused entry discards the whole database, and its
    // message goes to stderr because the error text is freed along with it.
    for (const QBXopt_entry* entry = table; entry && entry->name; ++entry) {
        if (qbxopt_putentry(db, entry) != 0) {
            std::fprintf(stderr, "Error adding tag %s in qbxopt_initialize:\n   %s\n", entry->name, db->errtext);
            qbxopt_free(db);
            return nullptr;
        }
    }
    db->flags |= flags & QBXOPT_CLOSED;
    return db;
}

int qbxopt_free(QBXopt_db* db) {
    if (!db) return 0;
    qbxopt_twalk(db->root, FreeVisitedCell, nullptr);
    for (int32_t i = 0; i < db->ncomments; ++i) std::free(db->comments[i]);
    std::free(db->comments);
    std::free(db->reserved1);
    std::free(db->reserved2);
    std::free(db);
    return 0;
}

QBXopt_node* qbxopt_find(const QBXopt_db* db, const char* key) {
    if (!db || !key) return nullptr;
    return qbxopt_tfind(key, &db->root);
}

int qbxopt_exists(const QBXopt_db* db, const char* key) { return qbxopt_find(db, key) != nullptr; }

const char* qbxopt_get(const QBXopt_db* db, const char* key) {
    QBXopt_node* node = qbxopt_find(db, key);
    return node ? node->value : nullptr;
}

int qbxopt_getbool(const QBXopt_db* db, const char* key) {
    const char* value = qbxopt_get(db, key);
    return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
}

int32_t qbxopt_getint(const QBXopt_db* db, const char* key) {
    const char* value = qbxopt_get(db, key);
    long long number;
    // A missing option, a null value and text that is no integer all give 0; use qbxopt_exists to
    // tell a missing option from a stored 0.
    return value && ReadInteger(value, &number) ? int32_t(number) : 0;
}

uint32_t qbxopt_getuint(const QBXopt_db* db, const char* key) {
    const char* value = qbxopt_get(db, key);
    long long number;
    return value && ReadInteger(value, &number) ? uint32_t(number) : 0;
}

double qbxopt_getdouble(const QBXopt_db* db, const char* key) {
    const char* value = qbxopt_get(db, key);
    double number;
    return value && ReadDouble(value, &number) ? number : 0.0;
}

int qbxopt_gettype(const QBXopt_db* db, const char* key) {
    QBXopt_node* node = qbxopt_find(db, key);
    return node ? node->type : 0;
}

const char* qbxopt_getvalid(const QBXopt_db* db, const char* key) {
    QBXopt_node* node = qbxopt_find(db, key);
    return node ? node->valid : nullptr;
}

// Gives the zero-based place of the value in the valid list: with "red,green,blue" the value
// "green" gives 1. The comparison is exact, so a blank after a comma belongs to the choice.
int qbxopt_choiceindex(const QBXopt_db* db, const char* key) {
    QBXopt_node* node = qbxopt_find(db, key);
    if (!node || node->type != qbxopt_single_choice || !node->value || !node->valid) return -1;
    std::string_view list(node->valid);
    int index = 0;
    for (size_t start = 0;; ++index) {
        size_t comma = list.find(',', start);
        if (list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start) == node->value)
            return index;
        if (comma == std::string_view::npos) return -1;
        start = comma + 1;
    }
}

int qbxopt_put(QBXopt_db* db, const char* key, const char* value) {
    if (!db || !key) return 1;
    QBXopt_node* node = qbxopt_find(db, key);
    if (!node) {
        // The refusal of a new key sets no message, so the error text may still be that of an
        // earlier failure.
        if (db->flags & QBXOPT_CLOSED) return 1;
        QBXopt_node record;
        qbxopt_initnode(&record);
        // The record only borrows the caller's texts; qbxopt_putnode makes its own copies, so
        // nothing is written through the casts.
        record.key = const_cast<char*>(key);
        record.value = const_cast<char*>(value);
        return qbxopt_putnode(db, &record, 1);
    }
    if (IsPointer(node)) {
        // The old pointer is dropped without being freed, as the database does not own it.
        node->value = const_cast<char*>(value);
        return 0;
    }
    // An equal text ends here, before validation and before any alias is applied: setting an alias
    // that holds "true" to "true" does not run its command string again.
    if (node->value && value && std::strcmp(node->value, value) == 0) return 0;
    if (!value) {
        SetError(db, "null value for tag '%s' in qbxopt_put", key);
        return 1;
    }
    if (!qbxopt_validate(db, node, value)) return 3;
    if (node->type == qbxopt_alias && IsTrueWord(value)) {
        std::string name(key);  // the key may live in a text that the alias replaces
        if (ApplyAlias(db, node, name.c_str()) != 0) return 1;
        // Looked up afresh, since the command string has worked on the same database in the
        // meantime.
        node = qbxopt_find(db, name.c_str());
        if (!node) return 1;
    }
    // Copied before the old text is freed, because the value passed in may point into that text.
    char* stored = StoredText(node, value);
    if (!stored) {
        SetError(db, "error calling strdup in qbxopt_put: '%s'", ErrnoText());
        return 1;
    }
    std::free(node->value);
    node->value = stored;
    return 0;
}

int qbxopt_putnode(QBXopt_db* db, const QBXopt_node* record, int mayadd) {
    if (!db) return 1;
    if (!record) {
        SetError(db, "node passed to qbxopt_putnode was NULL");
        return 1;
    }
    if (!record->key) {
        SetError(db, "node passed to qbxopt_putnode had NULL in key");
        return 1;
    }
    if (!record->value && !IsPointer(record)) {
        SetError(db, "node passed to qbxopt_putnode had NULL in value");
        return 1;
    }
    if (record->type == qbxopt_alias && !record->alias) {
        SetError(db, "tag '%s' is an alias but does not have an alias", record->key);
        return 1;
    }
    if ((record->type == qbxopt_single_choice || record->type == qbxopt_multi_choice) &&
        (!record->valid || !*record->valid)) {
        SetError(db, "tag '%s' is a single- or multi-choice and must have a set of valid values", record->key);
        return 1;
    }
    // The value is checked against the record's own type and valid list, not those of an option
    // already stored under the key.
    if (!qbxopt_validate(db, record, record->value)) return 3;
    QBXopt_tree* cell = CellOf(db, record->key);
    // mayadd matters only for new keys, whereas a closed database refuses replacements too.
    if ((!cell && !mayadd) || (db->flags & QBXOPT_CLOSED)) return 1;
    if (!cell && !IsReadableKey(record->key)) {
        SetKeyError(db, record->key, "qbxopt_putnode");
        return 1;
    }
    // The new option is complete before the old one goes, so a failure leaves the database as it was.
    QBXopt_node* node = NewOptionFrom(db, record, db->count - (cell ? 1 : 0));
    if (!node) return 1;
    // A replacement keeps the cell and the count but frees the old option, so pointers from
    // qbxopt_find to it end here. Its insertion number leaves out the option it replaces: among
    // five options a replacement gets 4, a new key 5.
    if (cell) {
        qbxopt_freenode(cell->node);
        cell->node = node;
        return 0;
    }
    // Any result other than this node means that it did not enter the tree and still has to be
    // freed here.
    if (qbxopt_tsearch(node, &db->root) != node) {
        SetError(db, "error adding node for tag '%s' to tree", node->key);
        qbxopt_freenode(node);
        return 1;
    }
    ++db->count;
    return 0;
}

int qbxopt_putentry(QBXopt_db* db, const QBXopt_entry* entry) {
    // Passed on as null so that qbxopt_putnode sets the message and also handles a null database.
    if (!entry) return qbxopt_putnode(db, nullptr, 1);
    QBXopt_node record;
    qbxopt_initnode(&record);
    record.key = const_cast<char*>(entry->name);
    record.value = const_cast<char*>(entry->value);
    record.alias = const_cast<char*>(entry->alias);
    record.flags = entry->flags;
    record.type = entry->type;
    record.user = entry->user;
    record.shorthelp = const_cast<char*>(entry->shorthelp);
    record.longhelp = const_cast<char*>(entry->longhelp);
    record.valid = const_cast<char*>(entry->valid);
    record.spare = const_cast<char*>(entry->spare);
    return qbxopt_putnode(db, &record, 1);
}

int qbxopt_remove(QBXopt_db* db, const char* key) {
    if (!db || !key) return 1;
    // The closed flag is not consulted, so options can be removed from a closed database.
    QBXopt_node* node = qbxopt_tdelete(key, &db->root);
    if (!node) return 1;
    qbxopt_freenode(node);
    --db->count;
    return 0;
}

// Puts the initial texts back directly, without validation and without running the command strings
// of aliases.
int qbxopt_reset(QBXopt_db* db) {
    if (!db) return 1;
    ResetWalk walk{db};
    EachInOrder(db->root, ResetOption, &walk);
    return walk.failed ? 1 : 0;
}

QBXopt_db* qbxopt_copy(const QBXopt_db* db) {
    if (!db) return nullptr;
    QBXopt_db* copy = qbxopt_initialize(nullptr, 0);
    if (!copy) return nullptr;
    // The closed flag is held back until the options are in.
    copy->flags = db->flags & ~QBXOPT_CLOSED;
    if (db->ncomments > 0) {
        copy->comments = static_cast<char**>(std::calloc(size_t(db->ncomments), sizeof(char*)));
        if (!copy->comments) {
            qbxopt_free(copy);
            return nullptr;
        }
        // The count grows with each finished copy, so that qbxopt_free releases exactly the
        // comments made so far if one fails.
        for (; copy->ncomments < db->ncomments; ++copy->ncomments) {
            copy->comments[copy->ncomments] = CopyText(db->comments[copy->ncomments]);
            if (!copy->comments[copy->ncomments]) {
                qbxopt_free(copy);
                return nullptr;
            }
        }
    }
    if (EachInOrder(db->root, CopyOption, copy) != 0) {
        qbxopt_free(copy);
        return nullptr;
    }
    copy->errtext[0] = '\0';
    copy->flags |= db->flags & QBXOPT_CLOSED;
    return copy;
}

int qbxopt_merge(QBXopt_db* db, const QBXopt_db* other) {
    if (!db || !other) return 1;
    // Options merged before a failure stay merged; a key that a closed database lacks is such a
    // failure.
    return EachInOrder(other->root, MergeOption, db);
}

char** qbxopt_tags(QBXopt_db* db) {
    if (!db) return nullptr;
    TagList list{db};
    if (EachInOrder(db->root, CollectTag, &list) != 0) {
        std::free(list.tags);
        return nullptr;
    }
    // An empty database collects no tag, so a single null slot is made; a null result is thus left
    // to a null database or a failed allocation.
    if (!list.tags) {
        list.tags = static_cast<char**>(std::calloc(1, sizeof(char*)));
        if (!list.tags) SetError(db, "Error growing tags list in qbxopt_tags (realloc)");
    }
    return list.tags;
}

void qbxopt_xfree(void* p) { std::free(p); }

}  // extern "C"
