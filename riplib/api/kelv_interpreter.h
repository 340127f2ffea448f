#pragma once
#include "riplib/kit/api/kit_interpreter.h"

// The interpreter that start-up hands to the kit when none is installed yet.
// The library's start-up registers the one it is built with; the tests of this
// library install the scripted fake kit instead. Without either, start-up fails
// as with missing library files.
void kelv_register_interpreter(const kit_interpreter* interpreter);
const kit_interpreter* kelv_registered_interpreter();
