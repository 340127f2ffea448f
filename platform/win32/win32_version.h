#pragma once
// Version resources: the version block that the build embeds into each binary
// (platform/win32/win32_versionblock.h), read back from the file.
#include "platform/win32/win32.h"

#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Size of the file's version block; 0 with the last error set when the file cannot be read
// (ERROR_FILE_NOT_FOUND, ...) or carries no block (ERROR_RESOURCE_TYPE_NOT_FOUND) or a damaged
// one (ERROR_INVALID_DATA). *handle, when given, is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);

// Copies the whole block into data; FALSE with the last error set as above, or with
// ERROR_INSUFFICIENT_BUFFER when len is smaller than the block.
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD len, LPVOID data);

// Looks a query path such as "\StringFileInfo\040904E4\FileVersion" up in a block read by
// GetFileVersionInfoA (letter case does not count). On success *buffer points at the value's
// NUL-terminated text inside the block and *len holds its length with the NUL (0 for an empty
// value); FALSE when the path is not in the block.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT len);

#ifdef __cplusplus
}
#endif
