#pragma once
#include <cstddef>
#include <string>

// Narrow text is UTF-8 throughout the program. These helpers keep fixed buffers from
// ending in half a character and tell whether a byte string is proper UTF-8.

// The largest length m <= n such that text[0, m) does not end inside a multi-byte
// sequence: what is left when text is cut to at most n bytes.
std::size_t Utf8CutLength(const char* text, std::size_t n);

// Copies text into buffer (capacity size bytes, size > 0), cut on a character boundary
// to at most size - 1 bytes, and NUL-terminates it. Returns the number of bytes copied.
std::size_t Utf8CopyCut(char* buffer, std::size_t size, const char* text, std::size_t length);

// True when text (NUL-terminated) is well-formed UTF-8: no stray continuation bytes,
// no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* text);

// text with every byte that is not part of a well-formed sequence replaced, so that it
// can be shown or logged.
std::string Utf8Printable(const char* text, char replacement = '?');

// Appends the UTF-8 form of a wide (UTF-32) text to out. Returns false, leaving out
// partly written, when the text holds a surrogate or a value above U+10FFFF.
bool AppendWideAsUtf8(std::string& out, const wchar_t* text);
