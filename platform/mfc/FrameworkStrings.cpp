/*
 * Finds a prompt by its id, asking the program's string table before the short built-in one, so a
 * program replaces a prompt by defining the same id.
 */
#include "platform/mfc/FrameworkStrings.h"

#include "platform/mfc/ResourceTables.h"

namespace tess_mfc {
namespace {
// The %1 and %2 marks are handed out as they stand; the caller fills them in.
const ResString kPrompts[] = {
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_PARSE_REAL, "Please enter a number."},
    {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
    {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
};
}  // namespace

const char* FrameworkPrompt(UINT id) {
    if (const char* text = FindString(id)) return text;
    for (const ResString& prompt : kPrompts)
        if (prompt.id == id) return prompt.text;
    return nullptr;
}

}  // namespace tess_mfc
