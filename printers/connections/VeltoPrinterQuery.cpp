// The status query that every connection able to query runs: one request, a text answer whose
// items fill a fresh status record.
#include "printers/connections/PrinterStatusItems.h"
#include "printers/connections/VeltoPrinter.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char kRequest[] = "\x1b;@:INFO_MENU.END.";
constexpr int kRequestLength = 18;
static_assert(sizeof kRequest - 1 == kRequestLength);
const char kTerminator[] = "\r\n>";
// An answer is a few kilobytes; anything far beyond is no answer of a printer.
constexpr size_t kMaxAnswer = 1 << 20;
constexpr long kMaxItems = 100000;
constexpr int kExtraReads = 9;

std::string Strip(const std::string& text, size_t from, size_t to) {
    const char* space = " \t\r\n\v\f";
    std::string part = text.substr(from, to - from);
    const size_t first = part.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return part.substr(first, part.find_last_not_of(space) - first + 1);
}

}  // namespace

void VeltoPrinter::QueryStatus(const LockPtr& lock) {
    if (m_name.empty()) return;
    std::lock_guard<std::recursive_mutex> query(m_queryMutex);
    const bool wasInQuery = m_inQuery;
    const int64_t outerDeadline = m_queryDeadlineMs;
    m_inQuery = true;
    // However the printer answers, the query ends in its time.
    if (outerDeadline == 0) m_queryDeadlineMs = Clock().NowMs() + m_timeouts.queryMs;
    PrinterStatus cache;
    {
        std::shared_lock<std::shared_mutex> status(m_statusMutex);
        cache = m_status;
    }
    RunQuery(lock, cache);
    {
        std::unique_lock<std::shared_mutex> status(m_statusMutex);
        m_status = cache;
        // Its messages went to the connection's user; GetStatus keeps its own queries' ones.
        m_queryErrors.Clear();
    }
    m_queryDeadlineMs = outerDeadline;
    m_inQuery = wasInQuery;
}

void VeltoPrinter::RunQuery(const LockPtr& lock, PrinterStatus& cache) {
    cache.queryTime = Clock().Now();
    if (!CanQueryStatus()) {
        cache.code = PrinterStatus::kUnknown;
        return;
    }
    if (!lock) return;
    bool opened = false;
    if (!IsOpen()) {
        m_queryState = 0;
        if (!Open(lock)) return;
        opened = true;
    }
    auto finish = [&] {
        cache.queryTime = Clock().Now();
        if (opened) Close();
    };
    auto storeOffline = [&](const PrinterStatus& record) {
        cache.code = record.code;
        cache.channels = record.channels;
        cache.queryChannel = record.queryChannel;
    };

    // A cancel ends the query at once; a query out of time says so once.
    bool reported = false;
    auto stopped = [&] {
        if (IsCancelled()) return true;
        if (!QueryTimedOut()) return false;
        if (!reported) Error("Timed out reading the printer's status", -1);
        reported = true;
        return true;
    };
    auto readMore = [&](std::string& into, const char* until) {
        return into.size() < kMaxAnswer && !stopped() && Read(into, until);
    };

    PrinterStatus record(GetBufferSpace() >= 0 ? PrinterStatus::kOnline : PrinterStatus::kOffline);
    ListChannels(record);
    std::string buffer;
    if (m_queryState != 1) {
        if (record.code == PrinterStatus::kOffline) {
            storeOffline(record);
            return finish();
        }
        if (ShouldDrainBeforeQuery()) {
            // Output nobody read stays in front of the answer; a printer never heard from may
            // send anything, one that answered before sends whole answers.
            const char* until = cache.code == PrinterStatus::kUnknown ? nullptr : kTerminator;
            m_draining = true;
            while (readMore(buffer, until)) {}
            m_draining = false;
        }
        if (stopped() || !SendQuery(kRequest, kRequestLength)) return finish();
        m_queryState = 1;
    }
    if (record.code == PrinterStatus::kOffline) {
        storeOffline(record);
        return finish();
    }

    size_t items = buffer.find("INFO_ITEMS");
    for (size_t searched = buffer.size(); items == std::string::npos && readMore(buffer, kTerminator);) {
        items = buffer.find("INFO_ITEMS", searched >= 10 ? searched - 10 : 0);
        searched = buffer.size();
    }

    long count = 0;
    if (items != std::string::npos) {
        size_t digits = items;
        while (digits > 0 && std::isspace(static_cast<unsigned char>(buffer[digits - 1]))) --digits;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(buffer[digits - 1]))) --digits;
        // A negative count counts as none, a huge one is cut.
        count = std::strtol(buffer.c_str() + digits, nullptr, 10);
        if (digits > 0 && buffer[digits - 1] == '-') count = 0;
        if (count > kMaxItems) count = kMaxItems;
        const size_t lineEnd = buffer.find("\r\n", digits);
        buffer.erase(0, lineEnd == std::string::npos ? buffer.size() : lineEnd + 2);
        for (int i = 0; buffer.find(kTerminator) == std::string::npos; ++i) {
            if (i == kExtraReads || buffer.size() >= kMaxAnswer || stopped()) return finish();
            if (!Read(buffer, kTerminator) && !Pause(100)) return finish();
        }
    }
    if (count <= 0) {
        m_queryState = 0;
        return finish();
    }

    m_queryState = 2;
    size_t at = 0;
    for (long item = 0; item < count; ++item) {
        size_t colon = buffer.find(':', at);
        for (int i = 0; colon == std::string::npos && i < kExtraReads && buffer.size() < kMaxAnswer; ++i) {
            if (stopped()) return finish();
            if (!Read(buffer, nullptr) && !Pause(100)) return finish();
            colon = buffer.find(':', at);
        }
        const size_t lineEnd = colon == std::string::npos ? colon : buffer.find("\r\n", colon);
        if (lineEnd == std::string::npos || stopped()) return finish();
        const size_t equals = buffer.find('=', colon);
        if (equals < lineEnd) ApplyStatusItem(record, Strip(buffer, at, colon), Strip(buffer, equals + 1, lineEnd));
        at = lineEnd;
    }
    cache = record;
    finish();
}
