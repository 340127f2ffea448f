#pragma once
#include <string>
#include <vector>

namespace gsbridge {

// Ghostscript's PostScript writer set up from the options of the "xlat" device
// string ("xlat;level2;prefspace=DeviceCMYK;binary;...;eps"): the device
// (eps2write for ";eps", else ps2write) and its settings. Options Ghostscript has
// no control for (";pagebbox", ";preservebbox", ";multiple") and options the
// writer does not know are passed over; the whole job always goes into the one
// output file.
std::vector<std::string> Ps2psArguments(const std::string& deviceString);

}  // namespace gsbridge
