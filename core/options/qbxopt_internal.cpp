// Helpers shared by the qbxopt sources.
#include "core/options/qbxopt_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qbxopt_detail {

// Without a database the message is dropped, so callers may report before they have checked db. No
// argument may point into errtext itself, because vsnprintf must not read from the buffer it
// writes.
void SetError(QBXopt_db* db, const char* format, ...) {
    if (!db) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(db->errtext, sizeof db->errtext, format, args);
    va_end(args);
}

const char* ErrnoText() { return std::strerror(errno); }

// Copies exactly length bytes without looking for a terminator, so part of a longer text can be
// taken; that many bytes must be readable.
char* CopyText(const char* text, size_t length) {
    if (!text) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

char* CopyText(const char* text) { return text ? CopyText(text, std::strlen(text)) : nullptr; }

bool IsPointer(const QBXopt_node* node) { return node->type == qbxopt_pointer; }

bool IsWrittenAsText(const QBXopt_node* node, uint32_t style) {
    if ((node->flags & QBXOPT_HIDDEN) || node->type == qbxopt_alias) return false;
    return !(style & QBXOPT_STORED_ONLY) || (node->flags & QBXOPT_STORED);
}

QBXopt_db* NewDatabase(uint32_t flags, const char* caller) {
    auto* db = static_cast<QBXopt_db*>(std::calloc(1, sizeof(QBXopt_db)));
    if (!db) {
        // There is no database yet to hold an error text, hence the standard error stream.
        std::perror(caller);
        return nullptr;
    }
    // Only the comment flag is taken over; other bits passed by the caller are dropped here.
    db->flags = flags & QBXOPT_KEEP_COMMENTS;
    return db;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsReadableKey(const char* key) {
    // The test for an empty key must come before the one for the last character, which would
    // otherwise index before the start.
    if (!key || !*key || *key == '#' || IsBlank(*key) || IsBlank(key[std::strlen(key) - 1])) return false;
    return !std::strpbrk(key, "\r\n=:");
}

void SetKeyError(QBXopt_db* db, const char* key, const char* caller) {
    // The key itself may hold line ends; the message shows them escaped.
    std::string shown;
    for (const char* p = key; *p; ++p) {
        if (*p == '\n') shown += "\\n";
        else if (*p == '\r') shown += "\\r";
        else shown += *p;
    }
    SetError(db,
             "invalid key '%s' in %s: a key may not be empty, hold a line end, '=' or ':', begin with '#' "
             "or begin or end with a blank",
             shown.c_str(), caller);
}

Text::~Text() { std::free(m_data); }

bool Text::Reserve(size_t capacity) {
    if (capacity <= m_capacity) return true;
    // Doubles from 64, so a request for 200 goes 64, 128, 256 and a run of short appends seldom
    // reallocates.
    size_t grown = m_capacity ? m_capacity : 64;
    while (grown < capacity) grown *= 2;
    auto* data = static_cast<char*>(std::realloc(m_data, grown));
    // A failed realloc leaves the old block valid and still owned here, so what was written so far
    // is kept.
    if (!data) return false;
    m_data = data;
    m_capacity = grown;
    return true;
}

// The text must not lie in this object's own buffer, since Reserve may move it before the copy.
bool Text::Append(const char* text, size_t length) {
    if (!Reserve(m_size + length + 1)) return false;
    std::memcpy(m_data + m_size, text, length);
    m_size += length;
    m_data[m_size] = '\0';
    return true;
}

bool Text::Append(const char* text) { return Append(text, std::strlen(text)); }

bool Text::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the writing call needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The sign is tested before the cast, as a formatting error gives -1. "-n - Count" measures 10
    // and reserves 11 more bytes, one of them for the terminator.
    bool fits = length >= 0 && Reserve(m_size + size_t(length) + 1);
    if (fits) {
        std::vsnprintf(m_data + m_size, size_t(length) + 1, format, again);
        m_size += size_t(length);
    }
    va_end(again);
    return fits;
}

char* Text::Release() {
    // Allocates even for an empty text, so null from here means only that memory ran out.
    if (!m_data && !Reserve(1)) return nullptr;
    // Reserve alone leaves the buffer unwritten, so the terminator is set here.
    if (m_size == 0) m_data[0] = '\0';
    char* data = m_data;
    m_data = nullptr;
    m_size = m_capacity = 0;
    return data;
}

int EachInOrder(QBXopt_tree* root, NodeVisitor visit, void* context) {
    // Iterative, since a tree filled in key order (or against it) is one long chain.
    std::vector<QBXopt_tree*> pending;
    for (QBXopt_tree* cell = root; cell || !pending.empty();) {
        if (cell) {
            // The stack holds the cells whose left subtree is still being visited; popping one
            // means that everything below its key is done.
            pending.push_back(cell);
            cell = cell->left;
            continue;
        }
        cell = pending.back();
        pending.pop_back();
        if (int result = visit(cell->node, context)) return result;
        // The right link is read after the visit, so visit must not free the cell or rearrange the
        // tree.
        cell = cell->right;
    }
    return 0;
}

}  // namespace qbxopt_detail
