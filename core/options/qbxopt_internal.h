// Helpers shared by the qbxopt sources; not part of the library's interface.
#pragma once

#include "core/options/qbxopt.h"

#include <cstdarg>
#include <cstddef>

namespace qbxopt_detail {

// Option flag set while an alias applies its command string, so that an alias
// reaching itself again (directly or through other aliases) is refused.
constexpr uint32_t kApplyingAlias = 0x80000000u;

// Writes a message into the database's error text, cut to fit.
void SetError(QBXopt_db* db, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The run-time library's text for the current error number.
const char* ErrnoText();

// A malloc'ed copy; null for a null text (and on allocation failure).
char* CopyText(const char* text);
char* CopyText(const char* text, size_t length);

bool IsPointer(const QBXopt_node* node);
// Options that the option file and the command string carry: not hidden, no
// alias, and with QBXOPT_STORED_ONLY only stored ones.
bool IsWrittenAsText(const QBXopt_node* node, uint32_t style);
// A zero-filled database keeping comments when asked; on failure the run-time
// library's error text goes to the standard error stream after the caller's name.
QBXopt_db* NewDatabase(uint32_t flags, const char* caller);
bool IsBlank(char c);  // blank or tab
// True when an option file gives the key back as it stands: not empty, no line end, '=' or
// ':', no '#' first and no blank or tab at either end. Other keys would inject or hide lines
// (" -job\nunits mm" read from a command string would become a real key "units").
bool IsReadableKey(const char* key);
// Puts the refusal of such a key into the database's error text, naming the caller.
void SetKeyError(QBXopt_db* db, const char* key, const char* caller);

// A text that grows as it is written; every append reports whether it fit.
class Text {
  public:
    Text() = default;
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    bool Reserve(size_t capacity);
    bool Append(const char* text, size_t length);
    bool Append(const char* text);
    bool Append(char c) { return Append(&c, 1); }
    bool Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* Data() const { return m_data ? m_data : ""; }
    size_t Size() const { return m_size; }
    void Clear() {
        m_size = 0;
        if (m_data) m_data[0] = '\0';
    }
    // Hands the malloc'ed text to the caller (an empty text when nothing was written).
    char* Release();

  private:
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Numbers as validation reads them: decimal, or hexadecimal once reading stops
// at 'x' or 'X'; only white space may follow (an empty text reads as 0).
bool ReadInteger(const char* text, long long* number);
bool ReadDouble(const char* text, double* number);

// A list item as stored in a list value: its commas escaped as "\,".
bool AppendEscapedItem(Text& text, const char* item);
// Calls fn for every item of a list text (split at commas not preceded by a
// backslash, "\," turned back into ','); stops at and gives the first non-zero result.
int EachListItem(const char* value, int (*fn)(const char* item, void* context), void* context);

// Calls visit for every option in ascending key order until it returns non-zero;
// gives that result, or 0.
using NodeVisitor = int (*)(QBXopt_node* node, void* context);
int EachInOrder(QBXopt_tree* root, NodeVisitor visit, void* context);

}  // namespace qbxopt_detail
