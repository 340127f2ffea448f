#pragma once
#include <cstddef>
#include <cstdint>

// Output file names: the record's name template expanded with '%' escapes for
// base name, page, plate colour, raster kind, size and resolution, and an
// extension chosen by output format and raster kind.

enum { FNSUB_MAX_NAME = 255, FNSUB_BUFFER = 290 };

// A new zeroed FNSUB_BUFFER-byte string in kit memory (kit_free) holding at most
// FNSUB_MAX_NAME characters; NULL for a format outside 0 to 18, a kind outside
// 100 to 114 (199, a combined dual-resolution file, counts as 103 once the
// extension is chosen), or an unknown escape. NULL base name: "output"; NULL
// colour name: the kind's default; NULL job name: "job".
char* fnsub_make_filename(const char* name_template, int bits, int kind, int copy, int format, const char* job,
                          int page, const char* base, const char* colour, int width, int height, float resolution);

// Copies at most max_length characters of text (upper-cased when asked), then pads
// with blanks to min_width; -1 for either means the text's length. Returns the
// number of characters written; 0 for a NULL text.
int fnsub_pad_field(int min_width, const char* text, char* destination, int upper, int max_length);

// Reverses the bit order of every byte in place (bit 0 becomes bit 7).
void fnsub_reverse_bits(uint8_t* bytes, size_t count);
