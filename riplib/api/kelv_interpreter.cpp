/*
 * Stores a borrowed interpreter pointer, null until registered; a later registration replaces it.
 */
#include "riplib/api/kelv_interpreter.h"

namespace {
const kit_interpreter* g_interpreter = nullptr;
}

void kelv_register_interpreter(const kit_interpreter* interpreter) { g_interpreter = interpreter; }
const kit_interpreter* kelv_registered_interpreter() { return g_interpreter; }
