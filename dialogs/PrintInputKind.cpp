/*
 * Judges the job by one file's kind from its colour analysis; a null analysis, an empty file list
 * or a failed lookup answers false.
 */
#include "dialogs/PrintInputKind.h"

#include "jobs/ColorUsageScanner.h"

bool IsPageDescriptionInput(const ColorUsageScanner* analysis) {
    ColorUsageFile first;
    if (!analysis || analysis->GetFiles().empty() || !analysis->GetFileInfo("", first)) return false;
    return first.GetKind() == ColorUsageFile::kKindPostScript || first.GetKind() == ColorUsageFile::kKindPdf;
}
