/*
 * Answers the requests that reach the kit over the side channel. Answer finds the verb in a table
 * and calls its handler, which checks the operands before using them and replies with results or a
 * PostScript error name. Some handlers pass the request to a host hook, others record it in the
 * page state. That state builds up over several requests until PageDone copies it, with the page's
 * open file, into the queue of pages to render. While a page renders, AnswerableWhileRendering
 * tells which requests need not wait.
 */
#include "riplib/kit/gsbridge/GsVerbs.h"

#include <sys/stat.h>

#include <map>

#include "riplib/kit/gsbridge/GsHeldFile.h"
#include "riplib/kit/gsbridge/GsLauncher.h"
#include "riplib/kit/gsbridge/GsProcess.h"

namespace gsbridge {

namespace {

// Pages the interpreter may announce ahead of the one the host renders: each
// holds its file open until it is rendered.
constexpr size_t kPagesAhead = 4;

// What the bridge answers while a page renders: requests that neither call
// the host's hooks nor depend on the host's state (GsBridge::Serve). The others
// (the added operators, the device, the resolution the device is offered,
// halftones, original PDF files) wait until the page is out.
const char* const kVerbsWhileRendering[] = {"pagedone",  "userparam",  "PDFpagerotation", "PDFpage",
                                            "substfont", "jobtimeout", "jobend"};

// The page-device key the host's device is offered before the page state keeps it.
const char kResolutionKey[] = "HWResolution";

bool IsBoolean(const GsToken& token) { return token.type == GsToken::Type::Boolean; }

// An element that is neither a name nor a string becomes an empty string, so the others keep their
// positions.
std::vector<std::string> Names(const GsToken& token) {
    std::vector<std::string> names;
    for (const GsToken& element : token.elements) names.push_back(element.Text());
    return names;
}

}  // namespace

// Names are matched exactly and case counts. The verbs mapped to Operator share one handler, which
// is why handlers are given the verb's name as well.
const GsVerbs::Verb GsVerbs::kVerbs[] = {
    {"qbxdevice", &GsVerbs::Operator},
    {"qbxcolorspace", &GsVerbs::Operator},
    {"qbxseparations", &GsVerbs::Operator},
    {"qbxnegativeprint", &GsVerbs::Operator},
    {"qbxhalftonetype", &GsVerbs::Operator},
    {"qbxcomment", &GsVerbs::Operator},
    {"PDFregister", &GsVerbs::Operator},
    {"OutputDevice", &GsVerbs::OutputDevice},
    {"pagedevice", &GsVerbs::PageDevice},
    {"userparam", &GsVerbs::UserParam},
    {"halftone", &GsVerbs::Halftone},
    {"PDFfile", &GsVerbs::PdfFile},
    {"PDFpagerotation", &GsVerbs::PdfPageRotation},
    {"PDFpage", &GsVerbs::PdfPage},
    {"pagedone", &GsVerbs::PageDone},
    {"substfont", &GsVerbs::SubstFont},
    {"jobtimeout", &GsVerbs::JobTimeout},
    {"jobend", &GsVerbs::JobEnd},
};

// The hooks are kept by reference and the load as plain pointers, so all of them must outlive this
// object, and the load's pointers must be set before a handler uses them.
GsVerbs::GsVerbs(const GsHooks& hooks, std::function<void(std::string_view text)> err, Load load)
    : m_hooks(hooks), m_err(std::move(err)), m_load(load) {}

GsReply GsVerbs::Answer(const GsRequest& request) {
    for (const Verb& verb : kVerbs) {
        if (request.verb == verb.name) return (this->*verb.handler)(request.verb, request.operands);
    }
    return GsReply::Error("undefined");
}

bool GsVerbs::AnswerableWhileRendering(const GsRequest& request) const {
    // With four pages queued a further announcement has to wait, which limits how many page files
    // are held open.
    if (request.verb == "pagedone" && m_load.pending->size() >= kPagesAhead) return false;
    // Of the page-device keys only the resolution goes to the host: a PDF job
    // sets each page's size, which would otherwise wait for the page before.
    if (request.verb == "pagedevice")
        return request.operands.size() == 2 && request.operands[0].Text() != kResolutionKey;
    for (const char* verb : kVerbsWhileRendering) {
        if (request.verb == verb) return true;
    }
    return false;
}

std::string GsVerbs::TakeJobError() {
    std::string report = std::move(m_jobError);
    // A moved-from string has no promised content; clearing it makes jobFailed report false from
    // here on.
    m_jobError.clear();
    return report;
}

// The page state and the last page number stay as they are; page numbering restarts through
// ForgetPages.
void GsVerbs::EndJob() {
    m_jobError.clear();
    m_deadline.reset();
    m_timeLimit = 0;
}

std::vector<std::string> GsVerbs::ReadableFolders() const {
    std::vector<std::string> folders = m_load.options->inputFolders;
    for (const auto& root : m_load.options->roots) {
        // Trailing slashes are taken off, so "/a/b//" becomes "/a/b"; the root folder "/" keeps
        // its one slash.
        std::string folder = root.second;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folders.push_back(folder);
    }
    folders.push_back(m_load.options->tempFolder);
    return folders;
}

GsReply GsVerbs::Operator(const std::string& verb, const std::vector<GsToken>& operands) {
    // Without the hook these verbs get the same answer as a verb that is not in the table.
    if (!m_hooks.operatorRequest) return GsReply::Error("undefined");
    return m_hooks.operatorRequest(verb, operands);
}

GsReply GsVerbs::OutputDevice(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || !m_hooks.deviceOpen) return GsReply::Error("configurationerror");
    // The hook reports success with 0; any other result becomes a configurationerror.
    return m_hooks.deviceOpen(operands[0].Text()) == 0 ? GsReply() : GsReply::Error("configurationerror");
}

// Stores one key in the page state. False means an unknown key as well as a value of the wrong
// type or range, and the state is then unchanged; both callers turn it into a typecheck.
bool GsVerbs::ApplyPageDeviceKey(const std::string& key, const GsToken& value) {
    bool isNumberPair = value.type == GsToken::Type::Array && value.elements.size() == 2 &&
                        value.elements[0].IsNumber() && value.elements[1].IsNumber();
    if (key == "PageSize" || key == "HWResolution") {
        if (!isNumberPair) return false;
        // Both keys are pairs of numbers and differ only in the fields they fill: PageSize [595
        // 842] sets pageWidth to 595 and pageHeight to 842.
        double* target = key == "PageSize" ? &m_state.pageWidth : &m_state.xResolution;
        target[0] = value.elements[0].Number();
        (key == "PageSize" ? m_state.pageHeight : m_state.yResolution) = value.elements[1].Number();
        return true;
    }
    if (key == "SeparationOrder" || key == "SeparationColorNames") {
        if (value.type != GsToken::Type::Array) return false;
        (key == "SeparationOrder" ? m_state.separationOrder : m_state.separationColorNames) = Names(value);
        return true;
    }
    if (key == "Orientation") {
        if (value.type != GsToken::Type::Integer || value.integer < 0 || value.integer > 3) return false;
        m_state.orientation = int(value.integer);
        return true;
    }
    if (key == "ProcessColorModel") {
        if (value.type != GsToken::Type::Name && value.type != GsToken::Type::String) return false;
        m_state.processColorModel = value.text;
        return true;
    }
    struct Flag {
        const char* key;
        bool kitapi::PageState::*field;
    };
    // The boolean keys differ only in the field they set, so each is paired with a pointer to its
    // member of the page state.
    static const Flag kFlags[] = {
        {"MirrorPrint", &kitapi::PageState::mirrorPrint},     {"NegativePrint", &kitapi::PageState::negativePrint},
        {"Separations", &kitapi::PageState::separations},     {"UseCIEColor", &kitapi::PageState::useCIEColor},
        {"LockScreens", &kitapi::PageState::lockScreens},     {"BlackOverprint", &kitapi::PageState::blackOverprint},
        {"CMYKOverprint", &kitapi::PageState::cmykOverprint},
    };
    for (const Flag& flag : kFlags) {
        if (key != flag.key) continue;
        if (!IsBoolean(value)) return false;
        m_state.*flag.field = value.boolean;
        return true;
    }
    return false;
}

GsReply GsVerbs::PageDevice(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    const std::string& key = operands[0].Text();
    GsToken value = operands[1];
    // The host sees the resolution first. It can refuse it with an error, take it, in which case
    // the page state keeps its old resolution, or leave it to be stored like the other keys.
    if (key == kResolutionKey && m_hooks.resolutionKey) {
        GsKeyReply answer = m_hooks.resolutionKey(value);
        if (!answer.error.empty()) return GsReply::Error(answer.error);
        if (answer.taken) return {};
    }
    return ApplyPageDeviceKey(key, value) ? GsReply() : GsReply::Error("typecheck");
}

// Takes the same keys as PageDevice but asks no hook, even for the resolution, so it can be
// answered while a page renders.
GsReply GsVerbs::UserParam(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    return ApplyPageDeviceKey(operands[0].Text(), operands[1]) ? GsReply() : GsReply::Error("typecheck");
}

GsReply GsVerbs::Halftone(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || operands[0].type != GsToken::Type::Array) return GsReply::Error("syntaxerror");
    // Locked screens stay as they are: the entries are not even checked, and the reply is true. A
    // set that was taken over is answered with false.
    if (m_state.lockScreens) return {"", {GsToken::Boolean(true)}};
    // The new set is built aside, so a bad entry further on leaves the current screens untouched.
    // Where a colorant appears twice, the later entry wins.
    std::map<std::string, kitapi::PageScreen> screens;
    for (const GsToken& entry : operands[0].elements) {
        const std::vector<GsToken>& e = entry.elements;
        if (entry.type != GsToken::Type::Array || e.size() != 4 || !e[1].IsNumber() || !e[2].IsNumber())
            return GsReply::Error("typecheck");
        kitapi::PageScreen screen;
        screen.frequency = e[1].Number();
        screen.angle = e[2].Number();
        if (e[3].type == GsToken::Type::Array) {
            for (const GsToken& sample : e[3].elements) screen.sampledSpot.push_back(sample.Number());
            int size = 0;
            while (size_t((size + 1) * (size + 1)) <= screen.sampledSpot.size()) ++size;
            // Samples must form a square. Nine of them stop the loop at 3, and 3 * 3 matches; ten
            // also stop at 3, but 9 is not 10, so the size is 0.
            screen.sampledSize = size_t(size * size) == screen.sampledSpot.size() ? size : 0;
        } else {
            screen.spotFunction = e[3].Text();
        }
        screens[e[0].Text()] = std::move(screen);
    }
    // The new set replaces the old one whole: colorants it does not name lose their screens. The
    // hook then runs once per colorant, in the map's sorted order.
    m_state.screens = std::move(screens);
    if (m_hooks.halftone) {
        for (const auto& [colorant, screen] : m_state.screens) m_hooks.halftone(colorant, screen);
    }
    return {"", {GsToken::Boolean(false)}};
}

// The job may place its own input and what lies in the library's folders and
// its private folder; nothing else, whatever the path names.
GsReply GsVerbs::PdfFile(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[0].type != GsToken::Type::String) return GsReply::Error("typecheck");
    std::string path = operands[0].text;
    static const std::string kOsRoot = "%os%";
    // The prefix is removed before the path is checked against the folders: "%os%/a/b.pdf" is
    // looked up as "/a/b.pdf".
    if (path.compare(0, kOsRoot.size(), kOsRoot) == 0) path.erase(0, kOsRoot.size());
    std::string error, reason;
    int handle = m_originals.Open(path, ReadableFolders(), m_load.options->inputFiles, m_load.options->tempFolder,
                                  error, reason);
    // Handle 0 stands for failure. The error name goes back to the job, while the reason, if there
    // is one, is written to the error output.
    if (handle == 0) {
        if (!reason.empty()) m_err("The PDF file cannot be opened: " + reason + "\n");
        return GsReply::Error(error);
    }
    GsToken document;
    document.type = GsToken::Type::PdfDocument;
    // The handle travels in the integer field, where PdfPageRotation and PdfPage read it to find
    // the document again.
    document.integer = handle;
    return {"", {document}};
}

GsReply GsVerbs::PdfPageRotation(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[1].type != GsToken::Type::Integer) return GsReply::Error("typecheck");
    const GsPdfOriginals::Document* document = m_originals.Find(int(operands[0].integer));
    if (document == nullptr) return GsReply::Error("typecheck");
    long long page = operands[1].integer;
    // Pages count from 1 and rotations holds one entry per page, so its size is the page count.
    // The lower bound is tested first, because a negative number would turn huge in the cast.
    if (page < 1 || size_t(page) > document->rotations.size()) return GsReply::Error("rangecheck");
    return {"", {GsToken::Integer(document->rotations[size_t(page - 1)])}};
}

GsReply GsVerbs::PdfPage(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 3 || operands[1].type != GsToken::Type::Integer ||
        operands[2].type != GsToken::Type::Array || operands[2].elements.size() != 6)
        return GsReply::Error("typecheck");
    const GsPdfOriginals::Document* document = m_originals.Find(int(operands[0].integer));
    if (document == nullptr) return GsReply::Error("typecheck");
    long long page = operands[1].integer;
    if (page < 1 || size_t(page) > document->rotations.size()) return GsReply::Error("rangecheck");
    kitapi::PlacedPdfPage placed;
    // The index is the entry's place in the current page's list. PageDone empties that list, so
    // the numbering starts again at 0 on the next page.
    placed.index = int(m_state.pdfPages.size());
    // The descriptor still belongs to the document, so the originals must stay open until the
    // pages that place them are rendered.
    placed.pdfFile = document->file.fd();
    placed.pageNumber = int(page);
    for (size_t i = 0; i < 6; ++i) placed.matrix[i] = operands[2].elements[i].Number();
    m_state.pdfPages.push_back(placed);
    return {"", {GsToken::Integer(placed.index)}};
}

GsReply GsVerbs::SubstFont(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[0].Text().empty() || operands[1].Text().empty())
        return GsReply::Error("typecheck");
    // A later substitution for the same font replaces the earlier one. PageDone does not clear the
    // map, so following pages carry it too.
    m_state.substitutedFonts[operands[0].Text()] = operands[1].Text();
    return {};
}

// The job's time limit in seconds, counted from now; 0 lifts it.
GsReply GsVerbs::JobTimeout(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || !operands[0].IsNumber()) return GsReply::Error("typecheck");
    const double seconds = operands[0].Number();
    // Written as a negation so that NaN is refused as well. The upper bound keeps the conversion
    // below in range: 1e9 seconds are 1e18 nanoseconds, which fit in 64 bits.
    if (!(seconds >= 0) || seconds > 1e9) return GsReply::Error("rangecheck");
    m_timeLimit = seconds;
    if (seconds == 0) m_deadline.reset();
    else
        m_deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds));
    return {};
}

// The job procedure's end: [ error-name command ]; the error (null: none) fails the job.
GsReply GsVerbs::JobEnd(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    // The first error reported is kept and later ones are ignored until the text is taken or
    // cleared. "typecheck" with "show" gives "Unrecoverable error: typecheck in show".
    if (operands[0].type != GsToken::Type::Null && m_jobError.empty()) {
        const std::string command = operands[1].Text().empty() ? "--nostringval--" : operands[1].Text();
        m_jobError = "Unrecoverable error: " + operands[0].Text() + " in " + command + "\n";
    }
    return {};
}

// Queues the pages up to the announced count, each with its file held open and a copy of the page
// state.
GsReply GsVerbs::PageDone(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 3 || operands[0].type != GsToken::Type::Integer || !operands[1].IsNumber() ||
        !operands[2].IsNumber())
        return GsReply::Error("syntaxerror");
    int count = int(operands[0].integer);
    // An announcement that brings nothing new is answered as a success, so repeating one queues no
    // page twice. Loads of another kind than Render queue none.
    if (m_load.options->kind != GsKind::Render || count <= m_lastPage) return {};
    // BeginPage runs after pdfwrite closed the page: its file is complete. The
    // request itself may be forged by the job, so the file must show it: a plain
    // file in the job's folder that the interpreter no longer holds open. It is
    // kept open as it was checked: the interpreter goes on with the next page
    // while this one renders (RenderPending), and the job could put a link to
    // another file under its name meanwhile.
    for (int page = m_lastPage + 1; page <= count; ++page) {
        kitapi::PageDone done;
        done.pageNumber = page;
        done.pdfPath = PageFile(m_load.options->tempFolder, page);
        // The page gets its own copy, so requests answered while it waits cannot change it. The
        // size comes from the announcement and replaces the one in the copy.
        done.state = m_state;
        done.state.pageWidth = operands[1].Number();
        done.state.pageHeight = operands[2].Number();
        GsHeldFile file = GsHeldFile::OpenPlain(done.pdfPath);
        struct stat info;
        // The file is compared by device and inode, which identify the opened file itself whatever
        // its name points to by now.
        if (!file.ok() || ::fstat(file.fd(), &info) != 0 || m_load.process->HoldsOpen(info.st_dev, info.st_ino)) {
            // A page that fails the check ends the load's interpreter, not just this request;
            // m_lastPage is then not advanced.
            m_load.process->Abandon("it announced page " + std::to_string(page) + " before the page was written");
            return GsReply::Error("ioerror");
        }
        // The queue entry takes over the descriptor, which would otherwise be closed when file
        // goes out of scope.
        done.pdfFile = file.release();
        m_load.pending->push_back(std::move(done));
        // Placed PDF pages belong to one page. When a count moves from 2 to 4, page 3 carries
        // those collected so far and page 4 has none.
        m_state.pdfPages.clear();
    }
    m_lastPage = count;
    return {};
}

}  // namespace gsbridge
