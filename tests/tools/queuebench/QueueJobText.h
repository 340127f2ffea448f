#pragma once
// What the program sends into the library for a job of one file: the plates in
// their order and its default overprint rules, then the file in its wrapper. A
// PostScript file goes on US Letter, an EPS file on its bounding box, a PDF file
// by name, each page at its media box.
#include <string>

namespace queue_bench {

struct JobText {
    std::string before;  // the set-up and the wrapper's start (a PDF's whole feed)
    std::string file;    // the bytes of a PostScript or EPS file; empty for a PDF
    std::string after;   // the wrapper's end
    bool pdf = false;    // the host names a PDF job's input in its record
};

// False with the reason in `error` when the file cannot be read.
bool MakeJobText(const std::string& path, JobText* job, std::string* error);

}  // namespace queue_bench
