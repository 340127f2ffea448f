/*
 * Looks texts up in the program's string table, with a fallback for missing ones.
 */
#include "core/base/StringResource.h"

#include "platform/win32/win32_resources.h"

namespace {

// Size 0 asks for a pointer to the stored text, not a copy, so the pointer's own address is passed
// as the buffer.
bool Find(unsigned id, const char** text) { return LoadStringA(nullptr, id, reinterpret_cast<LPSTR>(text), 0) > 0; }

}  // namespace

std::string LoadStringText(unsigned id, const char* fallback) {
    const char* text = nullptr;
    if (Find(id, &text)) return text;
    return fallback ? fallback : "";
}

bool HasStringText(unsigned id) {
    const char* text = nullptr;
    return Find(id, &text);
}

std::string FormatStringText(unsigned id, const char* fallback, std::initializer_list<MessageInsert> inserts) {
    return FormatInserts(LoadStringText(id, fallback), inserts);
}
