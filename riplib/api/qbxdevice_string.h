#pragma once
#include <cstddef>

#include "riplib/api/kelv3nt.h"

// The device string of `qbxdevice`: the output device's name and its options,
// each ';' + key [+ '=' + value], built from the live configuration record.

enum { QBXDEVICE_STRING_SIZE = 4088 };

// Builds the string into buffer (size bytes, NUL included) and stores the
// record's adjustments (frame below 50 dpi becomes band, a GIF palette of 254,
// dualres format and colour) into the record. Returns 0; limitcheck when the
// string does not fit; rangecheck (after a message through the out callback)
// when a file name, temporary name, extraction name or profile list holds ';'.
int qbxdevice_string(kelv_config* config, char* buffer, size_t size);

// The name qbxdevice gives a device kind ("qbxband"), or "" for an unknown kind.
const char* qbxdevice_name(int device);
