/* The headers must stay usable from C. */
#include "platform/win32/win32.h"

int tess_win32_headers_compile_as_c(void) { return MAX_PATH + (int)sizeof(WIN32_FIND_DATAA); }
