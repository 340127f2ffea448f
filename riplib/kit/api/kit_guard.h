#pragma once
// No exception may leave a place that C code, Poppler's interpreter or the host
// calls: the interpreter and the host are not built to unwind, and an exception
// through them ends the process. Such places run their work through
// kit_guarded, which turns whatever was thrown into the kit's error for it.
#include <new>
#include <stdexcept>

#include "riplib/kit/api/kit_errors.h"

// The kit's error for the exception being handled (call only inside a catch):
// no memory is VMerror, a size no container can hold is limitcheck, anything
// else unregistered.
inline int kit_error_of_exception() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    } catch (const std::length_error&) {
        return KIT_E_limitcheck;
    } catch (...) {
        return KIT_E_unregistered;
    }
}

// work() returns 0 or a kit error; a throw becomes the kit's error for it.
template <class F>
int kit_guarded(F&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return kit_error_of_exception();
    }
}
