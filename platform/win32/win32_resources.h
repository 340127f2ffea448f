/* String resources. The program's string table is compiled from res/ into the binary, as the
 * resource section of a Windows program is: the build's resource step defines the table below. */
#ifndef TESS_WIN32_RESOURCES_H
#define TESS_WIN32_RESOURCES_H

#include "platform/win32/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _WIN32_STRING_RESOURCE {
    UINT id;
    const char* text; /* UTF-8 */
} WIN32_STRING_RESOURCE;

/* Defined by the build's resource step (res/), in any order, ids unique. */
extern const WIN32_STRING_RESOURCE tess_string_table[];
extern const size_t tess_string_table_size;

/* The text of string uID from the program's table (hInstance: NULL or the program's module; the
 * program is the only module with resources). Copies at most cchBufferMax - 1 bytes and a NUL and
 * returns the bytes copied; with cchBufferMax 0, stores a read-only pointer to the whole text in
 * *(const char**)lpBuffer and returns its length. 0 with ERROR_RESOURCE_NAME_NOT_FOUND when the
 * table has no such string (an empty buffer gets an empty text). */
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

/* A language library's string table, whose texts stand in for the program's own (the table's
 * owner keeps it alive until it is replaced); NULL goes back to the program's texts alone. */
void SetLanguageStringTable(const WIN32_STRING_RESOURCE* table, size_t count);

#ifdef __cplusplus
}
#endif

#endif
