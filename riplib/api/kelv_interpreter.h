#pragma once
#include "riplib/kit/api/kit_interpreter.h"

// The interpreter the library starts when none is installed yet (tests install
// the scripted fake kit before start-up). This is the one place where the
// library chooses its interpreter; NULL means none is built in, and start-up then
// fails as with missing library files.
const kit_interpreter* kelv_default_interpreter();
