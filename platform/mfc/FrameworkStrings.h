// The framework's own prompts (the data-exchange checks use them); a string table of the
// program may give them other words under the same ids.
#pragma once

#include "platform/win32/win32_types.h"

#define AFX_IDS_IDLEMESSAGE 0xE001u
#define AFX_IDP_PARSE_INT 0xF110u
#define AFX_IDP_PARSE_INT_RANGE 0xF111u
#define AFX_IDP_PARSE_REAL 0xF113u
#define AFX_IDP_PARSE_REAL_RANGE 0xF114u
#define AFX_IDP_PARSE_STRING_SIZE 0xF115u

namespace tess_mfc {
// The program's text when its table has one, else the built-in English text, else null.
const char* FrameworkPrompt(UINT id);
}  // namespace tess_mfc
