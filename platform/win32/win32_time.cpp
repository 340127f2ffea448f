// Clocks and the time zone.
#include <time.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win32/win32_env.h"
#include "platform/win32/win32_errors.h"

namespace {

SYSTEMTIME SystemTimeFrom(const struct tm& tm, long milliseconds) {
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(milliseconds);
    return st;
}

void Now(LPSYSTEMTIME out, struct tm* (*convert)(const time_t*, struct tm*)) {
    if (!out) return;
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    convert(&ts.tv_sec, &tm);
    *out = SystemTimeFrom(tm, ts.tv_nsec / 1000000);
}

void CopyZoneName(WCHAR (&target)[32], const char* name) {
    size_t i = 0;
    for (; name && name[i] && i + 1 < 32; ++i) target[i] = static_cast<unsigned char>(name[i]);
    target[i] = 0;
}

struct LocalOffset {
    long gmtoff;
    bool dst;
};

LocalOffset OffsetAt(time_t when) {
    struct tm tm;
    ::localtime_r(&when, &tm);
    return {tm.tm_gmtoff, tm.tm_isdst > 0};
}

// The first moment after `from` (within `span` seconds) at which daylight saving starts (or
// ends); its local time is the transition date. Returns false when there is none.
bool FindTransition(time_t from, time_t span, bool toDaylight, SYSTEMTIME* date) {
    const time_t day = 86400;
    bool before = OffsetAt(from).dst;
    for (time_t t = from + day; t <= from + span; t += day) {
        bool now = OffsetAt(t).dst;
        if (now != before && now == toDaylight) {
            time_t low = t - day, high = t;  // dst changes between low and high
            while (high - low > 1) {
                time_t mid = low + (high - low) / 2;
                (OffsetAt(mid).dst == now ? high : low) = mid;
            }
            struct tm tm;
            // Windows gives the transition in the local time that was in force before it.
            time_t local = high + OffsetAt(low).gmtoff;
            ::gmtime_r(&local, &tm);
            *date = SystemTimeFrom(tm, 0);
            return true;
        }
        before = now;
    }
    return false;
}

}  // namespace

extern "C" {

DWORD WINAPI GetTickCount(void) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    ::tzset();
    Now(lpSystemTime, ::localtime_r);
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) { Now(lpSystemTime, ::gmtime_r); }

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
    if (!lpTimeZoneInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    ::tzset();  // follow a TZ that changed since the last call
    TIME_ZONE_INFORMATION& info = *lpTimeZoneInformation;
    std::memset(&info, 0, sizeof info);
    time_t now = ::time(nullptr);
    struct tm tm;
    ::localtime_r(&now, &tm);
    // Look one year around now for both kinds of offset: a zone has daylight rules when it
    // has two.
    const time_t year = 366 * 86400;
    time_t start = now - year / 2;
    LocalOffset current = OffsetAt(now);
    long standardOffset = current.gmtoff, daylightOffset = current.gmtoff;
    bool hasDaylight = false;
    for (time_t t = start; t <= start + year; t += 7 * 86400) {
        LocalOffset offset = OffsetAt(t);
        if (offset.dst) {
            daylightOffset = offset.gmtoff;
            hasDaylight = true;
        } else {
            standardOffset = offset.gmtoff;
        }
    }
    info.Bias = static_cast<LONG>(-standardOffset / 60);
    CopyZoneName(info.StandardName, tzname[0]);
    CopyZoneName(info.DaylightName, hasDaylight ? tzname[1] : tzname[0]);
    if (!hasDaylight) return TIME_ZONE_ID_UNKNOWN;
    info.DaylightBias = static_cast<LONG>(-(daylightOffset - standardOffset) / 60);
    time_t yearStart = now - (tm.tm_yday * 86400L);
    FindTransition(yearStart, year, true, &info.DaylightDate);
    FindTransition(yearStart, year, false, &info.StandardDate);
    return current.dst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

}  // extern "C"
