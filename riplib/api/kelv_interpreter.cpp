#include "riplib/api/kelv_interpreter.h"

// The Ghostscript bridge plugs in here: an adapter from kit_interpreter to
// gsbridge::GsBridge (start, feed, end of job, shutdown) and its hooks.
const kit_interpreter* kelv_default_interpreter() { return nullptr; }
