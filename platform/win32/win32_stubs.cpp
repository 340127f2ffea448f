// Placeholders that fail until the real implementations land.
#include "platform/win32/win32.h"

extern "C" {
// Gives the Win32 calls fixed answers that use no argument and keep no state. Failure is told in
// the form each call has for it: FALSE, a null or invalid handle, a zero length, a reserved value
// or an error code. Out parameters are left as the caller had them and the last error is not set,
// so a caller can go by the returned value alone. A few calls answer with a success value instead,
// among them the message box and the security descriptor.
HANDLE WINAPI CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) { return INVALID_HANDLE_VALUE; }
// The byte count is not written, so a caller has to test the result before it reads the count.
BOOL WINAPI ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
BOOL WINAPI WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
DWORD WINAPI SetFilePointer(HANDLE, LONG, PLONG, DWORD) { return INVALID_SET_FILE_POINTER; }
DWORD WINAPI GetFileSize(HANDLE, LPDWORD) { return INVALID_FILE_SIZE; }
BOOL WINAPI FlushFileBuffers(HANDLE) { return FALSE; }
BOOL WINAPI CloseHandle(HANDLE) { return FALSE; }
BOOL WINAPI DeleteFileA(LPCSTR) { return FALSE; }
BOOL WINAPI MoveFileA(LPCSTR, LPCSTR) { return FALSE; }
BOOL WINAPI MoveFileExA(LPCSTR, LPCSTR, DWORD) { return FALSE; }
BOOL WINAPI CopyFileA(LPCSTR, LPCSTR, BOOL) { return FALSE; }
BOOL WINAPI CreateDirectoryA(LPCSTR, LPSECURITY_ATTRIBUTES) { return FALSE; }
BOOL WINAPI RemoveDirectoryA(LPCSTR) { return FALSE; }
DWORD WINAPI GetFileAttributesA(LPCSTR) { return INVALID_FILE_ATTRIBUTES; }
// Searches fail with INVALID_HANDLE_VALUE as CreateFileA does, while the calls that create
// mutexes, events, semaphores and threads fail with null; a test for the wrong one takes the
// failure for a handle.
HANDLE WINAPI FindFirstFileA(LPCSTR, LPWIN32_FIND_DATAA) { return INVALID_HANDLE_VALUE; }
BOOL WINAPI FindNextFileA(HANDLE, LPWIN32_FIND_DATAA) { return FALSE; }
BOOL WINAPI FindClose(HANDLE) { return FALSE; }
BOOL Win32WildcardMatch(const char*, const char*) { return FALSE; }
// Zero is the failure value of these length-returning calls; the buffer does not even get a NUL.
DWORD WINAPI GetTempPathA(DWORD, LPSTR) { return 0; }
UINT WINAPI GetTempFileNameA(LPCSTR, LPCSTR, UINT, LPSTR) { return 0; }
DWORD WINAPI GetFullPathNameA(LPCSTR, DWORD, LPSTR, LPSTR*) { return 0; }
DWORD WINAPI GetLongPathNameA(LPCSTR, LPSTR, DWORD) { return 0; }
DWORD WINAPI GetShortPathNameA(LPCSTR, LPSTR, DWORD) { return 0; }
DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR, DWORD) { return 0; }

DWORD WINAPI GetEnvironmentVariableA(LPCSTR, LPSTR, DWORD) { return 0; }
BOOL WINAPI SetEnvironmentVariableA(LPCSTR, LPCSTR) { return FALSE; }
// The clock stands still: the difference between two calls is 0, so a loop that waits for ticks to
// pass does not end by it.
DWORD WINAPI GetTickCount(void) { return 0; }
// Returns at once, so a loop that polls with Sleep runs without a pause.
void WINAPI Sleep(DWORD) {}
void WINAPI GetLocalTime(LPSYSTEMTIME) {}
void WINAPI GetSystemTime(LPSYSTEMTIME) {}
DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION) { return TIME_ZONE_ID_INVALID; }
LCID WINAPI GetThreadLocale(void) { return LOCALE_INVARIANT; }
int WINAPI GetLocaleInfoA(LCID, LCTYPE, LPSTR, int) { return 0; }
const Win32LocaleInfo* Win32FindLocale(const char*) { return nullptr; }
const Win32LocaleInfo* Win32SetLocaleOverride(const Win32LocaleInfo*) { return nullptr; }

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION) {}
// Entering returns at once and keeps no other thread out.
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION) {}
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION) {}
// Unlike EnterCriticalSection this reports that the section was not entered, so a caller that
// retries until TRUE keeps retrying.
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION) { return FALSE; }
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION) {}
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR) { return nullptr; }
BOOL WINAPI ReleaseMutex(HANDLE) { return FALSE; }
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR) { return nullptr; }
BOOL WINAPI SetEvent(HANDLE) { return FALSE; }
BOOL WINAPI ResetEvent(HANDLE) { return FALSE; }
HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCSTR) { return nullptr; }
BOOL WINAPI ReleaseSemaphore(HANDLE, LONG, LPLONG) { return FALSE; }
// Returns at once, even for an INFINITE wait, and with WAIT_FAILED, which callers must tell apart
// from WAIT_TIMEOUT.
DWORD WINAPI WaitForSingleObject(HANDLE, DWORD) { return WAIT_FAILED; }
DWORD WINAPI WaitForMultipleObjects(DWORD, const HANDLE*, BOOL, DWORD) { return WAIT_FAILED; }
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD) { return nullptr; }
// This is the constant pseudo handle that Windows itself returns for the calling thread.
HANDLE WINAPI GetCurrentThread(void) { return (HANDLE)(LONG_PTR)-2; }
// Every thread gets the same id, so ids cannot tell threads apart here.
DWORD WINAPI GetCurrentThreadId(void) { return 0; }
BOOL WINAPI SetThreadPriority(HANDLE, int) { return FALSE; }

HMODULE WINAPI LoadLibraryA(LPCSTR) { return nullptr; }
FARPROC WINAPI GetProcAddress(HMODULE, LPCSTR) { return nullptr; }
BOOL WINAPI FreeLibrary(HMODULE) { return FALSE; }

// The answer is IDOK whatever buttons were asked for, so a yes/no question gets neither IDYES nor
// IDNO.
int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
int Win32MessageBoxDefaultAnswer(UINT) { return IDOK; }

// Registry calls return the error code itself, so failure must be nonzero here; FALSE would read
// as ERROR_SUCCESS.
LONG WINAPI RegCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegSetValueExA(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegEnumValueA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegEnumKeyExA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, PFILETIME) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegDeleteValueA(HKEY, LPCSTR) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegDeleteKeyA(HKEY, LPCSTR) { return ERROR_CALL_NOT_IMPLEMENTED; }
LONG WINAPI RegCloseKey(HKEY) { return ERROR_CALL_NOT_IMPLEMENTED; }
BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR, DWORD) { return TRUE; }
}

MessageBoxSink Win32SetMessageBoxSink(MessageBoxSink) { return {}; }
std::string Win32RegistryDatabasePath() { return {}; }
