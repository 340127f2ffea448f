#pragma once

class ColorUsageScanner;

// Whether the job's input is a page description the RIP interprets (PostScript or PDF), as the
// colour analysis found its first file; a ripped raster file or an unknown file is not.
bool IsPageDescriptionInput(const ColorUsageScanner* analysis);
