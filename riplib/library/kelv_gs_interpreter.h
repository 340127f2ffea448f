#pragma once
#include "riplib/kit/api/kit_interpreter.h"

// The kit's interpreter operations on the Ghostscript bridge.
const kit_interpreter* kelv_gs_interpreter();
