#pragma once
#include "riplib/api/kelv3nt.h"

// How the output devices reach the host's raster callbacks. The trampolines
// handle an unset slot and turn a refusal into the job's abort; the other QBX
// slots (geometry, lwpalette, compression, names, palette) are called directly
// from kelv_state().qbx and must be set whenever a device uses them.

void* kelv_qbxras_open(const char* name, int format, const char* mode, int fmtoptions);  // NULL sets abort
int kelv_qbxras_close(void* handle);                                                     // 0 when unset
int kelv_qbxras_writeline(void* handle, const uint8_t* line, int index, int plate);      // non-zero sets abort
int kelv_qbxras_endplate(void* handle);                                                  // -1 when unset
int kelv_qbxras_outputname(int format, void* page_record);                               // 0 when unset
int kelv_qbxras_writeblock(void* handle, const uint8_t* data, int stride, int lines);    // non-zero sets abort

// The devices write through the QV slots when this is true, else through QBX.
bool kelv_qv_enabled();
