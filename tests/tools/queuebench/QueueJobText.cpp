/*
 * Builds the PostScript text around one input file, in pieces that go out as before, file, after.
 * MakeJobText first writes the process plates and overprint rules, then chooses by the file: a
 * path ending in .pdf gets its page feed from PdfFeed, while other files are read whole and get
 * either a Letter prolog or an EPS wrapper cut in two.
 */
#include "tests/tools/queuebench/QueueJobText.h"

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/support/FileBytes.h"

namespace queue_bench {

namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The first %%BoundingBox: comment's numbers; US Letter without one.
void BoundingBox(const std::string& text, double box[4]) {
    box[0] = box[1] = 0;
    box[2] = 612;
    box[3] = 792;
    const size_t at = text.find("%%BoundingBox:");
    // The offset 14 is the length of the comment's keyword. A value that sscanf cannot read keeps
    // its default, so "(atend)" leaves US Letter.
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at + 14, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]);
}

bool PdfFeed(const std::string& path, std::string* feed, std::string* error) {
    // Poppler reads its process-wide settings through this pointer, so it has to exist before a
    // document is opened; later calls reuse it.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    PDFDoc document(std::make_unique<GooString>(path.c_str()));
    if (!document.isOk()) {
        *error = path + " is not a readable PDF file";
        return false;
    }
    *feed += gsbridge_test::PdfFileText(path);
    for (int page = 1; page <= document.getNumPages(); ++page) {
        const Page* p = document.getCatalog()->getPage(page);
        if (p == nullptr) {
            *error = path + ": page " + std::to_string(page) + " cannot be read";
            return false;
        }
        // A media box of 10 10 210 310 is passed on as width 200, height 300 and origin 10, 10.
        const PDFRectangle* box = p->getMediaBox();
        *feed += gsbridge_test::PdfPageText(page - 1, {box->x2 - box->x1, box->y2 - box->y1, box->x1, box->y1, 1, 1});
    }
    *feed += "pop\n";
    return true;
}

}  // namespace

bool MakeJobText(const std::string& path, JobText* job, std::string* error) {
    std::vector<gsbridge_test::Channel> channels;
    for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"}) channels.push_back({process, process});
    *job = JobText{};
    job->before =
        gsbridge_test::ChannelsText(channels, false) + "\n" + gsbridge_test::OverprintText(false, true, false);
    if (EndsWith(path, ".pdf")) {
        job->pdf = true;
        return PdfFeed(path, &job->before, error);
    }
    try {
        job->file = tess_test::ReadFileBytes(path);
    } catch (const std::exception&) {
        job->file.clear();
    }
    // A failed read and an empty file both end here with the same message.
    if (job->file.empty()) {
        *error = path + " cannot be read";
        return false;
    }
    // Only the first line decides; a file without a newline is searched whole.
    if (job->file.substr(0, job->file.find('\n')).find("EPSF") == std::string::npos) {
        job->before += gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0);
        job->after = "\n";
        return true;
    }
    // The wrapper, split where the file goes; the page is shown when the file
    // made none of its own.
    double box[4];
    BoundingBox(job->file, box);
    // The control bytes keep this marker from matching the wrapper's own text when it is looked up
    // below.
    const std::string place = "\1the file\1";
    const std::string wrapped = gsbridge_test::EpsText(place, box[2] - box[0], box[3] - box[1], box[0], box[1], false);
    // The page count is saved before the file runs: 0 then and 0 afterwards runs showpage, 1
    // afterwards does not.
    job->before +=
        "userdict /queue_pages currentpagedevice /PageCount get put\n" + wrapped.substr(0, wrapped.find(place));
    job->after =
        "\ncurrentpagedevice /PageCount get userdict /queue_pages get eq { systemdict /showpage get exec } if\n" +
        wrapped.substr(wrapped.find(place) + place.size()) + "\n";
    return true;
}

}  // namespace queue_bench
