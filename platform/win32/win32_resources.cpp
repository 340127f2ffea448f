// The program's string table, looked up by id.
#include "platform/win32/win32_resources.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/win32/win32_errors.h"

namespace {

using StringMap = std::unordered_map<UINT, const char*>;

// Resolves string ids to text through two hash maps: the program's own table, built once on first
// use, and a replaceable language table that is asked first. LoadStringA finds the text and copies
// as much of it as fits. SetLanguageStringTable builds its new map before it takes the lock, so
// lookups are held up only for the swap. The maps store pointers to the tables' texts and no
// copies, so a table must outlive its use here.
StringMap MakeMap(const WIN32_STRING_RESOURCE* table, size_t count) {
    StringMap map;
    // A null table gives an empty map; for a repeated id, emplace keeps the first text.
    for (size_t i = 0; table && i < count; ++i) map.emplace(table[i].id, table[i].text);
    return map;
}

const StringMap& Strings() {
    static const auto* strings = new StringMap(MakeMap(tess_string_table, tess_string_table_size));
    return *strings;
}

struct Language {
    std::shared_mutex lock;
    StringMap strings;
};

Language& TheLanguage() {
    static auto* language = new Language;
    return *language;
}

// The language library's text when it has one, else the program's; null when neither has it.
const char* FindText(UINT id) {
    {
        Language& language = TheLanguage();
        std::shared_lock guard(language.lock);
        if (auto it = language.strings.find(id); it != language.strings.end()) return it->second;
    }
    auto it = Strings().find(id);
    return it == Strings().end() ? nullptr : it->second;
}

}  // namespace

void SetLanguageStringTable(const WIN32_STRING_RESOURCE* table, size_t count) {
    StringMap strings = MakeMap(table, count);
    Language& language = TheLanguage();
    std::unique_lock guard(language.lock);
    language.strings.swap(strings);
}

extern "C" int WINAPI LoadStringA(HINSTANCE, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = FindText(uID);
    if (!text) {
        if (cchBufferMax > 0) *lpBuffer = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const size_t length = std::strlen(text);
    if (cchBufferMax == 0) {
        *reinterpret_cast<const char**>(lpBuffer) = text;
        return static_cast<int>(length);
    }
    // Five bytes of text in a buffer of 4 give 3, which leaves room for the NUL; if text[3] is a
    // continuation byte, the step back below drops that whole character.
    size_t copied = length < size_t(cchBufferMax) ? length : size_t(cchBufferMax) - 1;
    // Never end the copy inside a UTF-8 sequence.
    if (copied < length)
        while (copied > 0 && (static_cast<unsigned char>(text[copied]) & 0xC0) == 0x80) --copied;
    std::memcpy(lpBuffer, text, copied);
    lpBuffer[copied] = '\0';
    return static_cast<int>(copied);
}
