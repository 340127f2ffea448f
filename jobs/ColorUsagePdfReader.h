#pragma once

// Creates the PDF reader's global parameters once for the process; they live until it ends.
void ColorUsagePdfReaderInit();
