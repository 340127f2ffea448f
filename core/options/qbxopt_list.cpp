// List values: items joined by ',', a comma inside an item stored as "\,".
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace qbxopt_detail;

namespace {

// Only the character just before the comma counts: "a\,b" has no separator, "a,b" has one.
bool IsSeparator(const char* value, size_t i) { return value[i] == ',' && (i == 0 || value[i - 1] != '\\'); }

// String options are read as lists too, by the same comma rules; an option without a value holds
// no items.
bool HoldsItems(const QBXopt_node* node) {
    return node && (node->type == qbxopt_list || node->type == qbxopt_string) && node->value;
}

// A new text of value[begin, end) with "\," turned back into ','.
char* Unescaped(const char* value, size_t begin, size_t end) {
    Text text;
    // The result is never longer than its source, so this one reservation covers every Append in
    // the loop, whose results need no check.
    if (!text.Reserve(end - begin + 1)) return nullptr;
    for (size_t i = begin; i < end; ++i) {
        // Only a backslash directly before a comma is dropped; in "c:\dir" it stays.
        if (!(value[i] == '\\' && i + 1 < end && value[i + 1] == ',')) text.Append(value[i]);
    }
    return text.Release();
}

}  // namespace

namespace qbxopt_detail {

bool AppendEscapedItem(Text& text, const char* item) {
    for (; *item; ++item) {
        if (*item == ',' && !text.Append('\\')) return false;
        if (!text.Append(*item)) return false;
    }
    return true;
}

int EachListItem(const char* value, int (*fn)(const char* item, void* context), void* context) {
    size_t length = std::strlen(value);
    // Runs up to and including the terminator, which closes the last item. For "a,b" fn gets "a"
    // at i = 1 and "b" at i = 3; an empty text gives one call with an empty item.
    for (size_t begin = 0, i = 0; i <= length; ++i) {
        if (i < length && !IsSeparator(value, i)) continue;
        char* item = Unescaped(value, begin, i);
        int result = item ? fn(item, context) : 1;
        std::free(item);
        if (result != 0) return result;
        begin = i + 1;
    }
    return 0;
}

}  // namespace qbxopt_detail

extern "C" {

// Gives 0 when the item was added, 3 when validation refused it and 1 for other failures of its
// own; a new list option passes on the result of qbxopt_putnode.
int qbxopt_additem(QBXopt_db* db, const char* key, const char* item) {
    if (!db || !key) return 1;
    QBXopt_node* node = qbxopt_find(db, key);
    Text value;
    // An option of another type takes the same path as an unknown key: it is put as a list holding
    // just this item, which a closed database refuses.
    if (!node || node->type != qbxopt_list) {
        if (db->flags & QBXOPT_CLOSED) return 1;
        if (item && !AppendEscapedItem(value, item)) {
            SetError(db, "error allocating memory in qbxopt_additem: '%s'", ErrnoText());
            return 1;
        }
        // The record only borrows the key and the buffer of value, which frees its buffer on
        // return.
        QBXopt_node record;
        qbxopt_initnode(&record);
        record.key = const_cast<char*>(key);
        record.value = item ? const_cast<char*>(value.Data()) : nullptr;
        record.type = qbxopt_list;
        return qbxopt_putnode(db, &record, 1);
    }
    if (!item) {
        SetError(db, "null item for tag '%s' in qbxopt_additem", key);
        return 1;
    }
    // The item is checked as given, before escaping and apart from the items already stored.
    if (!qbxopt_validate(db, node, item)) return 3;
    const char* old = node->value ? node->value : "";
    // The comma is added only after existing text, so the first item does not leave an empty one
    // before it. Adding "b,c" to "a" stores "a,b\,c".
    bool fits = value.Append(old) && (!*old || value.Append(',')) && AppendEscapedItem(value, item);
    char* stored = fits ? value.Release() : nullptr;
    if (!stored) {
        SetError(db, "error allocating memory in qbxopt_additem: '%s'", ErrnoText());
        return 1;
    }
    // The old text was the source of the copy and is freed only once the new one is complete, so a
    // failure leaves the option as it was.
    std::free(node->value);
    node->value = stored;
    return 0;
}

// Gives -1 when the option is missing or holds no list, and 0 for an empty value; otherwise one
// more than its separators, so "a,b\,c" counts 2.
int qbxopt_listcount(const QBXopt_db* db, const char* key) {
    QBXopt_node* node = qbxopt_find(db, key);
    if (!HoldsItems(node)) return -1;
    if (!*node->value) return 0;
    int count = 1;
    for (size_t i = 0; node->value[i]; ++i) count += IsSeparator(node->value, i);
    return count;
}

// Indexes start at 0, and the caller frees the result. For index 1 of "a,b,c" the loop passes the
// comma at 1 and leaves begin at 2; the item then ends at 3, giving "b".
char* qbxopt_getlistitem(const QBXopt_db* db, const char* key, int index) {
    QBXopt_node* node = qbxopt_find(db, key);
    if (!HoldsItems(node) || index < 0) return nullptr;
    const char* value = node->value;
    size_t length = std::strlen(value);
    size_t begin = 0;
    // A comma that ends the value separates nothing, so no item begins after it.
    for (int skipped = 0; skipped < index; ++begin) {
        if (begin + 1 >= length) return nullptr;
        if (IsSeparator(value, begin)) ++skipped;
    }
    size_t end = begin;
    while (end < length && !IsSeparator(value, end)) ++end;
    return Unescaped(value, begin, end);
}

// Without a separator begin stays 0 and the whole value is the last item; "a,b\,c" gives "b,c".
// The caller frees the result.
char* qbxopt_getlistlast(const QBXopt_db* db, const char* key) {
    QBXopt_node* node = qbxopt_find(db, key);
    if (!HoldsItems(node)) return nullptr;
    const char* value = node->value;
    size_t length = std::strlen(value);
    size_t begin = 0;
    for (size_t i = 0; i < length; ++i) {
        if (IsSeparator(value, i)) begin = i + 1;
    }
    return Unescaped(value, begin, length);
}

}  // extern "C"
