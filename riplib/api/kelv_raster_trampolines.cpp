/*
 * Carries the output devices' raster calls to the host callbacks kept in kelv_state().qbx. An
 * unset slot gets a fixed answer in place of a call. A NULL from open, or a non-zero result from
 * writeline or writeblock, also raises the job's abort flag, so a refusal outlasts the call that
 * met it.
 */
#include "riplib/api/kelv_raster_trampolines.h"

#include "riplib/api/kelv_state.h"

namespace {
// The flag is only raised here: a later result of 0 does not clear it.
int refused_sets_abort(int result) {
    if (result != 0) kelv_state().abort = true;
    return result;
}
}  // namespace

void* kelv_qbxras_open(const char* name, int format, const char* mode, int fmtoptions) {
    kelv_library_state& s = kelv_state();
    void* handle = s.qbx.open != nullptr ? s.qbx.open(name, format, mode, fmtoptions) : nullptr;
    if (handle == nullptr) s.abort = true;
    return handle;
}

int kelv_qbxras_close(void* handle) {
    kelv_library_state& s = kelv_state();
    return s.qbx.close != nullptr ? s.qbx.close(handle) : 0;
}

int kelv_qbxras_writeline(void* handle, const uint8_t* line, int index, int plate) {
    kelv_library_state& s = kelv_state();
    // An unset slot yields 0, which counts as accepted and leaves abort as it was.
    return refused_sets_abort(s.qbx.writeline != nullptr ? s.qbx.writeline(handle, line, index, plate) : 0);
}

int kelv_qbxras_endplate(void* handle) {
    kelv_library_state& s = kelv_state();
    return s.qbx.endplate != nullptr ? s.qbx.endplate(handle) : -1;
}

int kelv_qbxras_outputname(int format, void* page_record) {
    kelv_library_state& s = kelv_state();
    return s.qbx.outputname != nullptr ? s.qbx.outputname(format, page_record) : 0;
}

int kelv_qbxras_writeblock(void* handle, const uint8_t* data, int stride, int lines) {
    kelv_library_state& s = kelv_state();
    return refused_sets_abort(s.qbx.writeblock != nullptr ? s.qbx.writeblock(handle, data, stride, lines, 0) : 0);
}

bool kelv_qv_enabled() { return kelv_state().qv_enabled; }
