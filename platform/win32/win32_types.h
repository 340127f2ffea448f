/* Basic Win32 types, handles and records, as the code written for Windows names them. */
#ifndef TESS_WIN32_TYPES_H
#define TESS_WIN32_TYPES_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV

/* Fixed at 32 bits, because unsigned long is 64 bits wide on 64-bit Linux and would change record
   layouts and wrap-around. */
typedef uint32_t DWORD;
/* An int-sized value, not a C++ bool: nonzero counts as true, so test it against FALSE rather than
   for equality with TRUE. */
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef int32_t LONG; /* 32-bit, as on Win32, not the platform's long */
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
/* wchar_t has 4 bytes on Linux and 2 on Windows, so buffer sizes in bytes and records with WCHAR
   arrays differ from their Windows layout. */
typedef wchar_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
/* As wide as a pointer, so a handle or pointer survives the round trip through it; LONG would cut
   it to 32 bits. */
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef UINT* PUINT;
typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWSTR;

typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef WORD LANGID;
typedef LONG HRESULT;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

/* Kernel objects (files, events, threads ...) are handles of the layer's handle table. */
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
typedef HANDLE HLOCAL;
typedef HANDLE HGLOBAL;

/* Distinct pointer types, so that one kind of handle cannot be passed for another. */
#define TESS_DECLARE_HANDLE(name) typedef struct name##__* name
TESS_DECLARE_HANDLE(HWND);
TESS_DECLARE_HANDLE(HKEY);
TESS_DECLARE_HANDLE(HINSTANCE);
TESS_DECLARE_HANDLE(HMENU);
TESS_DECLARE_HANDLE(HICON);
TESS_DECLARE_HANDLE(HDC);
TESS_DECLARE_HANDLE(HBITMAP);
/* The same type as HINSTANCE, so the two convert freely, unlike the other declared handles. */
typedef HINSTANCE HMODULE;
typedef HKEY* PHKEY;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Counts the terminating NUL, which leaves 259 characters for the path. */
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
/* Differs from a null handle: CreateFileA reports failure with this value, CreateThread with null,
   so each result needs its own test. */
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
/* MAKELONG(0x5678, 0x1234) gives 0x12345678. The high word becomes a DWORD before the shift, so
   that 0x8000 and above do not overflow a signed int. */
#define MAKELONG(a, b) \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))

/* Months run from 1 to 12 and weekdays from 0 for Sunday, whereas struct tm counts its months from
   0. */
typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

/* 100-nanosecond intervals since 1 January 1601 (UTC). */
typedef struct _FILETIME {
    /* The low half of a 64-bit count: high 1 and low 0 mean 4294967296 intervals, about 429.5
       seconds. */
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    /* The size is high * 4294967296 + low, so a file of 5 GiB has 1 here and 1073741824 in
       nFileSizeLow. */
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

/* The bias of a season is Bias plus that season's own bias. For a zone one hour ahead of UTC with
   one hour of daylight saving, GetTimeZoneInformation stores -60 in Bias and in DaylightBias, -120
   together in summer. */
typedef struct _TIME_ZONE_INFORMATION {
    LONG Bias; /* minutes: UTC = local time + Bias */
    WCHAR StandardName[32];
    /* Stays all zero when the zone has no daylight saving. */
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

/* Accepted and ignored: objects get the ordinary POSIX permissions of the user. */
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    WORD Control;
    PVOID Owner;
    PVOID Group;
    PVOID Sacl;
    PVOID Dacl;
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;
typedef PVOID PSECURITY_DESCRIPTOR;

typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

/* A recursive mutex that lives in the caller's record, as on Windows. */
typedef struct _RTL_CRITICAL_SECTION {
    /* Must be initialised before the first enter, and the record must not be copied or moved while
       in use, since a copied pthread mutex is not usable. */
    pthread_mutex_t mutex;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#ifdef __cplusplus
}
#endif

#endif
