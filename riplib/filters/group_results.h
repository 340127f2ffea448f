#pragma once
#include "riplib/kit/api/kit_band_canvas.h"

// How the result of an isolated Gray or RGB transparency group converts into a
// CMYK page without colour management: as Ghostscript's own rendering takes it
// (with its fast colour too), through its default Gray or RGB profile to its
// default CMYK profile, relative colorimetric with black point compensation.
// The colours painted into the group keep the plain conversion. Without those
// profiles the page model's own conversion stays, and the job's log says so
// once. Under colour management the colour filter gives groups their
// conversions and nothing is made here.

// Where Ghostscript's data files put its profiles (Debian's libgs-common).
extern const char kGhostscriptProfileFolder[];
// The folder the profiles are read from: kGhostscriptProfileFolder; tests
// point it elsewhere before a job.
extern const char* group_results_folder;

// For kit_set_group_conversions: the transforms are made for a job's first
// page that needs them and go with its end.
extern const kit_group_conversions group_results_conversions;
