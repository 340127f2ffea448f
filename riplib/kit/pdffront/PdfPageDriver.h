#pragma once
#include "riplib/kit/api/kit_page_state.h"
#include "riplib/kit/page/kit_band_device.h"

// The page driver: a page that the interpreter finished (its single-page PDF and
// the page state it was painted with) is painted down the current chain into the
// banded device and handed to the device's output.

// The page records the captured state gives: page size, resolution, process
// colour model, colorants in separation order, orientation, mirror, negative and
// overprint rules. `screens` (may be NULL) receives the page's screens.
kit_job_page pdffront_job_page(const kitapi::PageState& state, kit_screen_set* screens);

// Paints the page and outputs it: 0, or the kit error of the device, the chain or
// the band loop; KIT_E_ioerror when the PDF cannot be read. The pages of a load
// share their screens where they are the same, and the outlines of their fonts.
// `next_page_follows` (may be NULL), asked once the page is recorded: whether
// the caller renders the next page at once, so that this one may be left in
// flight (kit_band_page_end): its bands are handed at the render polls while
// the next page is recorded, and it is out when the next page is or at
// pdffront_finish_pages.
int pdffront_render_page(const kitapi::PageDone& page, bool (*next_page_follows)() = nullptr);
// The page in flight is handed out: 0, or the error it ended with.
int pdffront_finish_pages();
// Sets up what every page needs (Poppler's global parameters, with the font
// configuration they read) ahead of the first.
void pdffront_prepare();
// The load ends: what its pages kept goes.
void pdffront_end_load();
