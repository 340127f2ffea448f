#pragma once

// The unit codes and names are the program's (core/ui): the RIP defaults take them from there.
#include "core/ui/PUnit.h"
