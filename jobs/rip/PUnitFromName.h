#pragma once

// The unit codes and names are the viewer's: the RIP defaults take them from there.
#include "viewer/PUnit.h"
