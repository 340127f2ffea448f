// QBXOptsDb: serial numbers and the template of a job's output file names. The RIP library
// fills the placeholders "%03p" (page), "%c" (colour), "%f" (format) and "%k" (short colour)
// of the template for each page and plate; a '%' of the name itself is written "%%".
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/base/PathSeparator.h"
#include "core/base/Utf8Text.h"
#include "core/options/QBXOptsDb.h"
#include "core/options/SerialClock.h"

namespace {

constexpr std::size_t kNameCapacity = 259;     // a 260-character buffer with its NUL
constexpr std::size_t kThumbBaseLength = 249;  // leaves room for "_thumb.%f"

std::time_t SystemClock() { return std::time(nullptr); }

SerialClock g_serialClock = SystemClock;
// The last serial number made, process-wide; -1 when the last name had none.
long g_lastSerial = -1;

long SecondsSinceStartOfYear() {
    const std::time_t now = g_serialClock();
    std::tm start{};
    localtime_r(&now, &start);
    start.tm_mon = 0;
    start.tm_mday = 1;
    start.tm_hour = start.tm_min = start.tm_sec = 0;
    start.tm_isdst = -1;  // the system decides whether daylight saving was in force
    return static_cast<long>(std::difftime(now, std::mktime(&start)));
}

std::string DoublePercents(const char* text) {
    std::string doubled;
    for (const char* c = text ? text : ""; *c; ++c) {
        doubled += *c;
        if (*c == '%') doubled += '%';
    }
    return doubled;
}

void AppendJoined(std::string& name, const char* part) {
    if (name.empty() || name.back() != '_') name += '_';
    name += part;
}

// Length of the escape at text[at] ("%%" or a placeholder such as "%03p"), 0 when text[at] is
// not a '%'.
std::size_t EscapeLength(const std::string& text, std::size_t at) {
    if (text[at] != '%') return 0;
    std::size_t end = at + 1;
    if (end < text.size() && text[end] == '%') return 2;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return std::min(end + 1, text.size()) - at;
}

// text cut to at most limit bytes, never inside an escape or a character.
std::string CutTemplate(const std::string& text, std::size_t limit) {
    std::size_t kept = 0;
    while (kept < text.size()) {
        const std::size_t escape = EscapeLength(text, kept);
        const std::size_t step = escape ? escape : 1;
        if (kept + step > limit) break;
        kept += step;
    }
    return text.substr(0, Utf8CutLength(text.c_str(), kept));
}

// Gives the template the extension ext. Only a dot after from counts as the start of an
// extension, so that the name's own placeholders and serial stay when its base holds a dot.
void ReplaceExtension(std::string& name, std::size_t from, const char* ext) {
    const std::size_t separator = FindLastPathSeparator(name);
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = name.rfind('.');
    // A dot that starts the file name belongs to the name, as in ".profile".
    if (dot != std::string::npos && dot > nameStart && dot >= from) name.erase(dot);
    if (*ext && *ext != '.') name += '.';
    name += ext;
}

void CopyName(char* buffer, const std::string& text) {
    const std::string cut = CutTemplate(text, kNameCapacity);
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

}  // namespace

SerialClock SetSerialClock(SerialClock clock) {
    const SerialClock previous = g_serialClock;
    g_serialClock = clock ? clock : SystemClock;
    return previous;
}

void QBXOptsDb::MakeSerialNum() {
    long seconds = SecondsSinceStartOfYear();
    while (seconds == g_lastSerial) {
        // A second name in the same second waits for the clock to move on.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        seconds = SecondsSinceStartOfYear();
    }
    g_lastSerial = seconds;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr int kBase = 36;
    unsigned long rest = seconds < 0 ? 0 : static_cast<unsigned long>(seconds);
    for (int i = 4; i >= 0; --i) {
        m_serial[i] = kDigits[i == 0 ? std::min<unsigned long>(rest, kBase - 1) : rest % kBase];
        rest /= kBase;
    }
    m_serial[5] = '\0';
}

namespace {

// The longest start of base (never splitting an escape or a character) for which
// prefix + compose(start) fits in limit bytes, so that a long base name loses its own end rather
// than the placeholders behind it: pages and plates must never get the same name. When not even
// an empty base fits, the whole text is cut as it stands.
template <class Compose>
std::string FitBase(const std::string& prefix, const std::string& base, std::size_t limit, Compose compose) {
    std::string text = prefix + compose(base);
    for (std::size_t room = base.size(); text.size() > limit && room > 0;) {
        const std::size_t over = text.size() - limit;
        room = room > over ? room - over : 0;
        const std::string cut = CutTemplate(base, room);
        room = cut.size();
        text = prefix + compose(cut);
    }
    return CutTemplate(text, limit);
}

}  // namespace

void QBXOptsDb::BuildOutputFileName(char* name, char* thumbName, const char* folder, const char* base) {
    std::string prefix = DoublePercents(folder);
    if (!prefix.empty() && !EndsInPathSeparator(prefix)) prefix += kPathSeparator;

    if (GetBool("ofnAppendSerialNum")) {
        MakeSerialNum();
    } else {
        m_serial[0] = '\0';
        g_lastSerial = -1;
    }
    const bool page = GetBool("ofnAppendPageNum");
    const bool colour = GetBool("ofnAppendColor") || GetBool("ofnAppendColorLong");
    // The base with the joined suffixes; suffixesEnd is where an extension may begin.
    auto joined = [&](const std::string& start, std::size_t* suffixesEnd) {
        std::string text = start;
        if (m_serial[0]) AppendJoined(text, m_serial);
        if (page) AppendJoined(text, "%03p");
        if (colour) AppendJoined(text, "%c");
        if (suffixesEnd) *suffixesEnd = text.size() > start.size() ? text.size() : 0;
        return text;
    };
    const std::string doubled = DoublePercents(base);

    if (thumbName) {
        const std::string thumb = FitBase(prefix, doubled, kThumbBaseLength,
                                          [&](const std::string& start) { return joined(start, nullptr); });
        CopyName(thumbName, thumb + "_thumb.%f");
    }
    const bool format = GetBool("ofnAppendFormat");
    const bool colourShort = GetBool("ofnAppendColorShort");
    const bool extension = Exists("ofnExtension");
    const char* ext = GetString("ofnExtension", "");
    CopyName(name, FitBase(prefix, doubled, kNameCapacity, [&](const std::string& start) {
                 std::size_t suffixesEnd = 0;
                 std::string text = joined(start, &suffixesEnd);
                 if (format) text += ".%f";
                 if (colourShort) text += ".%k";
                 if (extension) ReplaceExtension(text, suffixesEnd, ext);
                 return text;
             }));
}

void OutputNameToWildcard(char* name) {
    if (!name) return;
    std::string text = name;
    std::string pattern;
    bool page = false, colour = false, format = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t escape = EscapeLength(text, at);
        const std::string piece = text.substr(at, escape ? escape : 1);
        at += piece.size();
        bool* first = piece == "%03p" ? &page : piece == "%c" ? &colour : piece == "%f" ? &format : nullptr;
        if (first && !*first) {
            *first = true;
            pattern += '*';
        } else if (piece == "%%") {
            pattern += '%';  // the files themselves carry a single '%'
        } else {
            pattern += piece;
        }
    }
    std::memcpy(name, pattern.c_str(), pattern.size() + 1);
}
