#include "riplib/api/kelv_interpreter.h"

// Without a built-in interpreter (the static library as the tests link it) there
// is none; the shared library links the Ghostscript bridge, whose definition in
// kelv_gs_interpreter.cpp takes the place of this one.
__attribute__((weak)) const kit_interpreter* kelv_default_interpreter() { return nullptr; }
