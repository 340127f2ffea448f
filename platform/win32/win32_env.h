/* Environment variables, clocks, time zone and locale information. */
#ifndef TESS_WIN32_ENV_H
#define TESS_WIN32_ENV_H

#include "platform/win32/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007F
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SGROUPING 0x00000010
#define LOCALE_IDIGITS 0x00000011
#define LOCALE_ILZERO 0x00000012
#define LOCALE_SNEGATIVESIGN 0x00000051
#define LOCALE_SNAME 0x0000005C

/* Returns the length without the terminating zero, or the size needed (with it) when the
 * buffer is too small; 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not set. */
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
/* lpValue NULL removes the variable. */
BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);

/* Milliseconds of a monotonic clock; wraps after 49.7 days like the original. */
DWORD WINAPI GetTickCount(void);
void WINAPI Sleep(DWORD dwMilliseconds);
/* There is no debugger to take the text: it goes to the standard error stream. */
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
/* A debugger traces the process. */
BOOL WINAPI IsDebuggerPresent(void);
/* Stops in the debugger (SIGTRAP); without one the signal ends the process. */
void WINAPI DebugBreak(void);
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
/* From the TZ rules: TIME_ZONE_ID_UNKNOWN for a zone without daylight saving, else whether
 * standard or daylight time is in force now. */
DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

/* The user's locale comes from LC_ALL, then LC_NUMERIC (LC_MEASUREMENT for LOCALE_IMEASURE),
 * then LANG; only a small table of locales is known, the rest read as the invariant locale. */
LCID WINAPI GetThreadLocale(void);
/* Returns the characters written with the terminating zero; cchData 0 asks for the size. */
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

/* The values of one locale, as GetLocaleInfoA returns them. */
typedef struct Win32LocaleInfo {
    LCID lcid;
    const char* name; /* "de-DE" */
    const char* decimal;
    const char* thousand;
    const char* measure; /* "0" metric, "1" U.S. */
    const char* list;
    const char* digits;
    const char* leadingZero;
    const char* grouping;
    const char* negativeSign;
} Win32LocaleInfo;

/* The table's locale for a POSIX locale name ("de_DE.UTF-8", "fr"), NULL when unknown. */
const Win32LocaleInfo* Win32FindLocale(const char* posixName);

/* Makes every locale call answer with this locale, whatever the environment says; NULL goes
 * back to the environment. The record must outlive its use. Returns the previous override.
 * Only C locales exist on the build machine, so tests inject their locale here. */
const Win32LocaleInfo* Win32SetLocaleOverride(const Win32LocaleInfo* locale);

#ifdef __cplusplus
}
#endif

#endif
