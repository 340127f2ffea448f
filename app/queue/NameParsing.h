#pragma once
#include "jobs/NameGrouperName.h"

class NGroup;

// The steps that take a file name apart; each moves text from the base name into a part.
namespace name_parsing {

// A last "." part of at most 5 characters (dot included) becomes the extension.
void CutExtension(NameGrouperName& name);
// The digits at the end become the number.
void CutTrailingNumber(NameGrouperName& name);
// The digits at the start become the number.
void CutLeadingNumber(NameGrouperName& name);
// The digits at the end, after a non-digit that is not the first character, become the
// inner number.
void CutInnerNumber(NameGrouperName& name);
// "(name)" at the end, or a last letter of "cCmMyYkK", becomes the separation; the upper-case
// letters C M Y K R G B are spelt out.
void ParseSeparation(NameGrouperName& name);
// Trailing characters other than letters and digits go, then a last short "." part.
void StripTrailingPunctuation(NameGrouperName& name);

// Number, inner number, base name, extension, byte for byte.
int CompareNames(const NameGrouperName& a, const NameGrouperName& b);
// Whether the candidate joins the group whose first member is first.
bool SameGroup(const NameGrouperName& first, const NameGrouperName& candidate);
// Empties the parsed parts and sets those a listing shows.
void PrepareNames(NGroup& group);

}  // namespace name_parsing
