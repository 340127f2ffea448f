#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Only a regular file's bytes are read where a user or a peer names a path: opening a pipe or a
// device would wait for a writer that may never come (or act on the device).

// Whether the path names a regular file (links followed).
bool IsRegularFile(const std::string& path);

// The path opened with flags (O_RDONLY, O_RDWR, ...; close-on-exec, blocking reads) when it names
// a regular file: it is looked at before the open, opened without waiting, and its descriptor
// checked again (the name may have changed in between). -1 otherwise, with errno set (EINVAL for
// something other than a regular file) and the reason in *why when given: NotRegularFileText,
// or the path, ": " and the system's text.
int OpenRegularFile(const std::string& path, int flags, std::string* why = nullptr);

// OpenRegularFile as a stream for reading ("r" or "rb"); null with the reason in *why.
std::FILE* OpenRegularFileStream(const std::string& path, const char* mode, std::string* why = nullptr);

// The whole of a regular file of at most limit bytes (through OpenRegularFile); false with the
// reason in *why for anything else, or for a larger file.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::string* why = nullptr);

// The reason given for a path that names something other than a regular file.
std::string NotRegularFileText(const std::string& path);
