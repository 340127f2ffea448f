#include "riplib/kit/gsbridge/GsBridge.h"

#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "riplib/kit/gsbridge/GsCommentScanner.h"
#include "riplib/kit/gsbridge/GsOutputRouter.h"
#include "riplib/kit/gsbridge/GsPdfOriginals.h"
#include "riplib/kit/gsbridge/GsPrologue.h"
#include "riplib/kit/gsbridge/GsRequest.h"
#include "riplib/kit/gsbridge/GsWriterOptions.h"

namespace gsbridge {

namespace {

const char kPagePattern[] = "/qbxpage%d.pdf";

std::string PageFile(const std::string& folder, int page) {
    char name[64];
    std::snprintf(name, sizeof name, kPagePattern, page);
    return folder + name;
}

// Ghostscript reads '%' in an OutputFile as a page-number format.
std::string OutputFilePattern(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        pattern += c;
        if (c == '%') pattern += '%';
    }
    return pattern;
}

// What the device writes: one file per page (render) or the whole document.
std::string OutputFileArgument(const GsStartOptions& options) {
    return options.kind == GsKind::Render ? OutputFilePattern(options.tempFolder) + kPagePattern
                                          : OutputFilePattern(options.outputFile);
}

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Ghostscript's device and its settings per kind. The page writer keeps colours,
// overprint, halftones, transfer and UCR/BG as the job set them and re-encodes
// no image lossily, so that the kit renders what the job painted.
std::vector<std::string> DeviceArguments(const GsStartOptions& options) {
    std::vector<std::string> args;
    if (options.kind == GsKind::Ps2ps) {
        args = Ps2psArguments(options.writerOptions);
        args.push_back("-sOutputFile=" + OutputFileArgument(options));
        return args;
    }
    args.push_back("-sDEVICE=pdfwrite");
    args.push_back("-sOutputFile=" + OutputFileArgument(options));
    for (const char* setting : {
             "-sColorConversionStrategy=LeaveColorUnchanged",
             "-dPreserveOverprintSettings=true",
             "-dPreserveHalftoneInfo=true",
             "-sTransferFunctionInfo=Preserve",
             "-sUCRandBGInfo=Preserve",
             "-dPreserveSeparation=true",
             "-dPreserveDeviceN=true",
             "-dDownsampleColorImages=false",
             "-dDownsampleGrayImages=false",
             "-dDownsampleMonoImages=false",
             "-dAutoFilterColorImages=false",
             "-dAutoFilterGrayImages=false",
             "-dColorImageFilter=/FlateEncode",
             "-dGrayImageFilter=/FlateEncode",
             "-dEmbedAllFonts=true",
             // The page keeps the orientation the job gave it, however its text runs.
             "-dAutoRotatePages=/None",
         }) {
        args.push_back(setting);
    }
    if (options.kind == GsKind::Render && options.resolution >= 1 && options.resolution <= 10000)
        args.push_back("-r" + std::to_string(int(options.resolution + 0.5)));
    return args;
}

bool IsBoolean(const GsToken& token) { return token.type == GsToken::Type::Boolean; }

std::vector<std::string> Names(const GsToken& token) {
    std::vector<std::string> names;
    for (const GsToken& element : token.elements) names.push_back(element.Text());
    return names;
}

}  // namespace

class GsBridge::Impl {
  public:
    explicit Impl(GsHooks hooks)
        : m_hooks(std::move(hooks)),
          m_router([this](std::string_view text) { Out(text); }, [this](std::string_view line) { OnRequest(line); }) {}

    ~Impl() { Shutdown(); }

    GsResult Start(const GsStartOptions& options);
    GsResult Feed(const char* data, size_t length);
    GsResult EndJob();
    void Shutdown();

    bool running() const { return m_instance != nullptr && !m_panicked; }
    bool flushed() const { return m_flushed; }
    bool panicked() const { return m_panicked; }
    const GsPageState& pageState() const { return m_state; }

  private:
    using Handler = GsReply (Impl::*)(const std::string& verb, const std::vector<GsToken>& operands);
    struct Verb {
        const char* name;
        Handler handler;
    };
    static const Verb kVerbs[];

    static int StdinFn(void* handle, char* buffer, int length);
    static int StdoutFn(void* handle, const char* text, int length);
    static int StderrFn(void* handle, const char* text, int length);

    void Out(std::string_view text) {
        if (m_hooks.out) m_hooks.out(text);
    }
    void Err(std::string_view text) {
        if (m_hooks.err) m_hooks.err(text);
    }
    int Poll() { return m_hooks.poll ? m_hooks.poll() : 0; }

    std::vector<std::string> ResourceFolders();
    bool AddControlPaths();
    GsResult BeginJob();
    GsResult Interpret(const char* data, size_t length);
    GsResult AfterCall(int code);
    GsResult Flush(std::string report);
    void EndRun();
    void Interrupt();

    void OnRequest(std::string_view line);
    GsReply Dispatch(const GsRequest& request);
    GsReply Operator(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply OutputDevice(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PageDevice(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply UserParam(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply Halftone(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PdfFile(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PdfPageRotation(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PdfPage(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply PageDone(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply SubstFont(const std::string& verb, const std::vector<GsToken>& operands);

    bool ApplyPageDeviceKey(const std::string& key, const GsToken& value);
    std::vector<std::string> ReadableFolders() const;

    GsHooks m_hooks;
    GsStartOptions m_options;
    void* m_instance = nullptr;
    std::string m_token;
    GsOutputRouter m_router;
    GsCommentScanner m_comments;
    GsPdfOriginals m_originals;
    GsPageState m_state;
    std::optional<std::string> m_probe;  // set: standard output is a query's answer
    std::string m_reply;                 // the answer the waiting stub reads from standard input
    int m_lastPage = 0;
    bool m_jobOpen = false;
    bool m_flushed = false;
    bool m_panicked = false;
};

const GsBridge::Impl::Verb GsBridge::Impl::kVerbs[] = {
    {"qbxdevice", &Impl::Operator},
    {"qbxcolorspace", &Impl::Operator},
    {"qbxseparations", &Impl::Operator},
    {"qbxnegativeprint", &Impl::Operator},
    {"qbxhalftonetype", &Impl::Operator},
    {"qbxcomment", &Impl::Operator},
    {"PDFregister", &Impl::Operator},
    {"OutputDevice", &Impl::OutputDevice},
    {"pagedevice", &Impl::PageDevice},
    {"userparam", &Impl::UserParam},
    {"halftone", &Impl::Halftone},
    {"PDFfile", &Impl::PdfFile},
    {"PDFpagerotation", &Impl::PdfPageRotation},
    {"PDFpage", &Impl::PdfPage},
    {"pagedone", &Impl::PageDone},
    {"substfont", &Impl::SubstFont},
};

// ---- Ghostscript's standard streams --------------------------------------------------

int GsBridge::Impl::StdinFn(void* handle, char* buffer, int length) {
    auto* self = static_cast<Impl*>(handle);
    size_t n = std::min(self->m_reply.size(), size_t(std::max(length, 0)));
    std::memcpy(buffer, self->m_reply.data(), n);
    self->m_reply.erase(0, n);
    return int(n);  // 0: end of file for anyone who reads without a request
}

int GsBridge::Impl::StdoutFn(void* handle, const char* text, int length) {
    auto* self = static_cast<Impl*>(handle);
    if (self->m_probe) {
        self->m_probe->append(text, size_t(length));
        return length;
    }
    self->m_router.Write(std::string_view(text, size_t(length)));
    return length;
}

int GsBridge::Impl::StderrFn(void* handle, const char* text, int length) {
    static_cast<Impl*>(handle)->Out(std::string_view(text, size_t(length)));
    return length;
}

// ---- Lifecycle -----------------------------------------------------------------------

std::vector<std::string> GsBridge::Impl::ReadableFolders() const {
    std::vector<std::string> folders = m_options.inputFolders;
    for (const auto& root : m_options.roots) {
        std::string folder = root.second;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        folders.push_back(folder);
    }
    folders.push_back(m_options.tempFolder);
    return folders;
}

// Ghostscript's own resource folders: its search path (init files, fonts) and
// its colour profiles, as the interpreter reports them.
std::vector<std::string> GsBridge::Impl::ResourceFolders() {
    m_probe = std::string();
    int exitCode = 0;
    static const char kQuery[] = "LIBPATH { = } forall currentuserparams /ICCProfilesDir .knownget { = } if flush";
    gsapi_run_string(m_instance, kQuery, 0, &exitCode);
    std::vector<std::string> folders;
    size_t start = 0;
    while (start < m_probe->size()) {
        size_t end = m_probe->find('\n', start);
        if (end == std::string::npos) end = m_probe->size();
        std::string folder = m_probe->substr(start, end - start);
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        if (!folder.empty()) folders.push_back(folder);
        start = end + 1;
    }
    m_probe.reset();
    return folders;
}

// Only the job's folders and Ghostscript's resources: Ghostscript's other
// defaults (the system's temporary folder among them) are dropped. A folder is
// permitted with everything below it.
bool GsBridge::Impl::AddControlPaths() {
    std::vector<std::string> resources = ResourceFolders();
    if (resources.empty()) return false;
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        gsapi_purge_control_paths(m_instance, type);
    auto permit = [this](int type, const std::string& folder) {
        return folder.empty() || gsapi_add_control_path(m_instance, type, (folder + "/*").c_str()) >= 0;
    };
    bool ok = true;
    for (const std::string& folder : resources) ok = ok && permit(GS_PERMIT_FILE_READING, folder);
    for (const std::string& folder : ReadableFolders()) ok = ok && permit(GS_PERMIT_FILE_READING, folder);
    std::vector<std::string> writable = m_options.outputFolders;
    writable.push_back(m_options.tempFolder);
    for (const std::string& folder : writable) {
        ok = ok && permit(GS_PERMIT_FILE_READING, folder) && permit(GS_PERMIT_FILE_WRITING, folder) &&
             permit(GS_PERMIT_FILE_CONTROL, folder);
    }
    // The device's OutputFile as Ghostscript itself permits it: a restore that
    // reinstalls the page device checks it again.
    ok = ok && gsapi_add_control_path(m_instance, GS_PERMIT_FILE_WRITING, OutputFileArgument(m_options).c_str()) >= 0;
    return ok;
}

GsResult GsBridge::Impl::Start(const GsStartOptions& options) {
    if (m_instance != nullptr || m_panicked) return GsResult::Failed;
    m_options = options;
    m_token = NewLoadToken();
    if (m_token.empty() || options.tempFolder.empty() || options.startCommand.empty()) return GsResult::Failed;
    if (gsapi_new_instance(&m_instance, this) < 0) {
        m_instance = nullptr;  // another instance lives in this process
        return GsResult::Failed;
    }
    gsapi_set_stdio_with_handle(m_instance, StdinFn, StdoutFn, StderrFn, this);
    gsapi_set_arg_encoding(m_instance, GS_ARG_ENCODING_UTF8);

    std::vector<std::string> args = {"kelv3nt", "-q", "-dSAFER", "-dNOPAUSE"};
    for (std::string& arg : DeviceArguments(options)) args.push_back(std::move(arg));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    int code = gsapi_init_with_args(m_instance, int(argv.size()), argv.data());
    m_router.Flush();
    if (code < 0 || !AddControlPaths()) {
        Shutdown();
        return GsResult::Failed;
    }

    std::string init = Prologue(m_token, options.startCommand, options.roots);
    GsResult result = BeginJob();
    if (result == GsResult::Ok) result = Interpret(init.data(), init.size());
    GsResult ended = EndJob();
    return result == GsResult::Ok ? ended : result;
}

void GsBridge::Impl::Shutdown() {
    if (m_instance == nullptr) return;
    if (m_jobOpen && !m_panicked) EndRun();
    gsapi_exit(m_instance);
    m_router.Flush();
    gsapi_delete_instance(m_instance);
    m_instance = nullptr;
    // The page files were the kit's to render during the load; the temporary
    // folder is the host's and keeps nothing of them.
    if (m_options.kind == GsKind::Render) {
        for (int page = 1; page <= m_lastPage + 1; ++page) std::remove(PageFile(m_options.tempFolder, page).c_str());
    }
}

// ---- Jobs ------------------------------------------------------------------------------

GsResult GsBridge::Impl::BeginJob() {
    int exitCode = 0;
    int code = gsapi_run_string_begin(m_instance, 0, &exitCode);
    if (code < 0 && code != gs_error_NeedInput) return AfterCall(code);
    m_jobOpen = true;
    // Whatever an earlier job left on the stacks is not this job's.
    static const char kFreshStacks[] = "clear cleardictstack\n";
    return Interpret(kFreshStacks, sizeof kFreshStacks - 1);
}

GsResult GsBridge::Impl::Interpret(const char* data, size_t length) {
    int exitCode = 0;
    int code = gsapi_run_string_continue(m_instance, data, unsigned(length), 0, &exitCode);
    return AfterCall(code);
}

GsResult GsBridge::Impl::AfterCall(int code) {
    m_router.Flush();
    if (code >= 0 || code == gs_error_NeedInput) {
        m_router.ReleaseErrorReport();
        return GsResult::Ok;
    }
    std::string report = m_router.TakeErrorReport();
    if (code <= gs_error_Fatal) {
        // Fatal, or the job ran quit: the instance cannot take another job.
        m_panicked = true;
        m_jobOpen = false;
        if (report.empty())
            report = code == gs_error_Quit ? "The job ended the interpreter.\n" : "Fatal interpreter error.\n";
        if (m_hooks.panic) m_hooks.panic(report);
        return GsResult::Panicked;
    }
    return Flush(std::move(report));
}

GsResult GsBridge::Impl::Flush(std::string report) {
    if (report.empty()) report = "Unrecoverable error in the job.\n";
    m_flushed = true;
    Err(report);
    if (m_hooks.status) m_hooks.status(5);
    // The failed run is ended at once: Ghostscript takes the next job only after that.
    EndRun();
    return GsResult::Flushed;
}

void GsBridge::Impl::EndRun() {
    if (!m_jobOpen) return;
    m_jobOpen = false;
    int exitCode = 0;
    int code = gsapi_run_string_end(m_instance, 0, &exitCode);
    m_router.Flush();
    if (m_flushed) {
        m_router.TakeErrorReport();  // the rest of a flushed job says nothing new
        if (code <= gs_error_Fatal) m_panicked = true;
        return;
    }
    AfterCall(code);
}

// A stopped job: the rest of its input is not interpreted. The interrupt error is
// reported like any error of the job.
void GsBridge::Impl::Interrupt() { Flush("Unrecoverable error: interrupt\n"); }

GsResult GsBridge::Impl::Feed(const char* data, size_t length) {
    if (m_panicked) return GsResult::Panicked;
    if (m_instance == nullptr) return GsResult::NotRunning;
    if (m_flushed) return GsResult::Flushed;
    if (!m_jobOpen) {
        GsResult begun = BeginJob();
        if (begun != GsResult::Ok) return begun;
    }
    std::vector<GsCommentScanner::Comment> comments = m_comments.Scan(std::string_view(data, length));
    size_t next = 0;
    size_t pos = 0;
    // Ghostscript never calls its own poll callback here, so the poll hook runs
    // between pieces of at most kSubChunk bytes (and at every side-channel
    // request). A PostScript loop that does no I/O therefore cannot be stopped.
    while (pos < length) {
        size_t end = std::min(length, pos + kSubChunk);
        if (next < comments.size() && comments[next].end <= end) end = comments[next].end;
        GsResult result = Interpret(data + pos, end - pos);
        if (result != GsResult::Ok) return result;
        pos = end;
        // A comment reaches the kit after everything before it was interpreted.
        if (next < comments.size() && comments[next].end == pos) {
            if (m_hooks.comment) m_hooks.comment(comments[next].text);
            ++next;
        }
        if (Poll() != 0) {
            Interrupt();
            return GsResult::Flushed;
        }
    }
    return GsResult::Ok;
}

GsResult GsBridge::Impl::EndJob() {
    if (m_panicked) return GsResult::Panicked;
    if (m_instance == nullptr) return GsResult::NotRunning;
    GsResult result = GsResult::Ok;
    if (m_jobOpen) {
        // Text the job printed without flushing is still in Ghostscript's buffer.
        static const char kFlush[] = "\nflush\n";
        result = Interpret(kFlush, sizeof kFlush - 1);
        if (m_jobOpen) EndRun();
        if (m_panicked) result = GsResult::Panicked;
        else if (m_flushed) result = GsResult::Flushed;
    }
    // Every page reached its BeginPage (pdfwrite starts the next page at each
    // showpage), so the last page was announced inside the call that ended it.
    m_flushed = false;
    m_comments = GsCommentScanner();
    return result;
}

// ---- The side channel --------------------------------------------------------------------

void GsBridge::Impl::OnRequest(std::string_view line) {
    GsRequest request;
    GsRequestParse parse = ParseRequest(line, m_token, request);
    if (parse == GsRequestParse::Foreign) return;
    GsReply reply;
    if (Poll() != 0) {
        reply = GsReply::Error("interrupt");
    } else if (parse == GsRequestParse::Malformed) {
        reply = GsReply::Error("syntaxerror");
    } else {
        reply = Dispatch(request);
    }
    m_reply = FormatReply(reply);
}

GsReply GsBridge::Impl::Dispatch(const GsRequest& request) {
    for (const Verb& verb : kVerbs) {
        if (request.verb == verb.name) return (this->*verb.handler)(request.verb, request.operands);
    }
    return GsReply::Error("undefined");
}

GsReply GsBridge::Impl::Operator(const std::string& verb, const std::vector<GsToken>& operands) {
    if (!m_hooks.operatorRequest) return GsReply::Error("undefined");
    return m_hooks.operatorRequest(verb, operands);
}

GsReply GsBridge::Impl::OutputDevice(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || !m_hooks.deviceOpen) return GsReply::Error("configurationerror");
    return m_hooks.deviceOpen(operands[0].Text()) == 0 ? GsReply() : GsReply::Error("configurationerror");
}

bool GsBridge::Impl::ApplyPageDeviceKey(const std::string& key, const GsToken& value) {
    bool isNumberPair = value.type == GsToken::Type::Array && value.elements.size() == 2 &&
                        value.elements[0].IsNumber() && value.elements[1].IsNumber();
    if (key == "PageSize" || key == "HWResolution") {
        if (!isNumberPair) return false;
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
        bool GsPageState::*field;
    };
    static const Flag kFlags[] = {
        {"MirrorPrint", &GsPageState::mirrorPrint},     {"NegativePrint", &GsPageState::negativePrint},
        {"Separations", &GsPageState::separations},     {"UseCIEColor", &GsPageState::useCIEColor},
        {"LockScreens", &GsPageState::lockScreens},     {"BlackOverprint", &GsPageState::blackOverprint},
        {"CMYKOverprint", &GsPageState::cmykOverprint},
    };
    for (const Flag& flag : kFlags) {
        if (key != flag.key) continue;
        if (!IsBoolean(value)) return false;
        m_state.*flag.field = value.boolean;
        return true;
    }
    return false;
}

GsReply GsBridge::Impl::PageDevice(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    const std::string& key = operands[0].Text();
    GsToken value = operands[1];
    if (m_hooks.pageDeviceKey) {
        GsKeyReply answer = m_hooks.pageDeviceKey(key, value);
        if (!answer.error.empty()) return GsReply::Error(answer.error);
        if (answer.taken) return {};
    }
    return ApplyPageDeviceKey(key, value) ? GsReply() : GsReply::Error("typecheck");
}

GsReply GsBridge::Impl::UserParam(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2) return GsReply::Error("syntaxerror");
    return ApplyPageDeviceKey(operands[0].Text(), operands[1]) ? GsReply() : GsReply::Error("typecheck");
}

GsReply GsBridge::Impl::Halftone(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 1 || operands[0].type != GsToken::Type::Array) return GsReply::Error("syntaxerror");
    if (m_state.lockScreens) return {"", {GsToken::Boolean(true)}};
    std::map<std::string, GsScreen> screens;
    for (const GsToken& entry : operands[0].elements) {
        const std::vector<GsToken>& e = entry.elements;
        if (entry.type != GsToken::Type::Array || e.size() != 4 || !e[1].IsNumber() || !e[2].IsNumber())
            return GsReply::Error("typecheck");
        GsScreen screen;
        screen.frequency = e[1].Number();
        screen.angle = e[2].Number();
        if (e[3].type == GsToken::Type::Array) {
            for (const GsToken& sample : e[3].elements) screen.sampledSpot.push_back(sample.Number());
            int size = 0;
            while (size_t((size + 1) * (size + 1)) <= screen.sampledSpot.size()) ++size;
            screen.sampledSize = size_t(size * size) == screen.sampledSpot.size() ? size : 0;
        } else {
            screen.spotFunction = e[3].Text();
        }
        screens[e[0].Text()] = std::move(screen);
    }
    m_state.screens = std::move(screens);
    if (m_hooks.halftone) {
        for (const auto& [colorant, screen] : m_state.screens) m_hooks.halftone(colorant, screen);
    }
    return {"", {GsToken::Boolean(false)}};
}

GsReply GsBridge::Impl::PdfFile(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[0].type != GsToken::Type::String) return GsReply::Error("typecheck");
    std::string path = operands[0].text;
    static const std::string kOsRoot = "%os%";
    if (path.compare(0, kOsRoot.size(), kOsRoot) == 0) path.erase(0, kOsRoot.size());
    std::string error;
    int handle = m_originals.Open(path, ReadableFolders(), m_options.inputFiles, error);
    if (handle == 0) return GsReply::Error(error);
    GsToken document;
    document.type = GsToken::Type::PdfDocument;
    document.integer = handle;
    return {"", {document}};
}

GsReply GsBridge::Impl::PdfPageRotation(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[1].type != GsToken::Type::Integer) return GsReply::Error("typecheck");
    const GsPdfOriginals::Document* document = m_originals.Find(int(operands[0].integer));
    if (document == nullptr) return GsReply::Error("typecheck");
    long long page = operands[1].integer;
    if (page < 1 || size_t(page) > document->rotations.size()) return GsReply::Error("rangecheck");
    return {"", {GsToken::Integer(document->rotations[size_t(page - 1)])}};
}

GsReply GsBridge::Impl::PdfPage(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 3 || operands[1].type != GsToken::Type::Integer ||
        operands[2].type != GsToken::Type::Array || operands[2].elements.size() != 6)
        return GsReply::Error("typecheck");
    const GsPdfOriginals::Document* document = m_originals.Find(int(operands[0].integer));
    if (document == nullptr) return GsReply::Error("typecheck");
    long long page = operands[1].integer;
    if (page < 1 || size_t(page) > document->rotations.size()) return GsReply::Error("rangecheck");
    GsPlacedPdfPage placed;
    placed.index = int(m_state.pdfPages.size());
    placed.pdfPath = document->path;
    placed.pageNumber = int(page);
    for (size_t i = 0; i < 6; ++i) placed.matrix[i] = operands[2].elements[i].Number();
    m_state.pdfPages.push_back(placed);
    return {"", {GsToken::Integer(placed.index)}};
}

GsReply GsBridge::Impl::SubstFont(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 2 || operands[0].Text().empty() || operands[1].Text().empty())
        return GsReply::Error("typecheck");
    m_state.substitutedFonts[operands[0].Text()] = operands[1].Text();
    return {};
}

GsReply GsBridge::Impl::PageDone(const std::string&, const std::vector<GsToken>& operands) {
    if (operands.size() != 3 || operands[0].type != GsToken::Type::Integer || !operands[1].IsNumber() ||
        !operands[2].IsNumber())
        return GsReply::Error("syntaxerror");
    int count = int(operands[0].integer);
    if (m_options.kind != GsKind::Render || count <= m_lastPage) return {};
    // BeginPage runs after pdfwrite closed the page: its file is complete.
    for (int page = m_lastPage + 1; page <= count; ++page) {
        GsPageDone done;
        done.pageNumber = page;
        done.pdfPath = PageFile(m_options.tempFolder, page);
        done.state = m_state;
        done.state.pageWidth = operands[1].Number();
        done.state.pageHeight = operands[2].Number();
        std::string error = FileExists(done.pdfPath) && m_hooks.pageDone ? m_hooks.pageDone(done) : std::string();
        m_state.pdfPages.clear();
        if (!error.empty()) {
            // The failed page is the last this job renders: the error ends it.
            m_lastPage = count;
            return GsReply::Error(std::move(error));
        }
    }
    m_lastPage = count;
    return {};
}

// ---- GsBridge ------------------------------------------------------------------------------

GsBridge::GsBridge(GsHooks hooks) : m_impl(std::make_unique<Impl>(std::move(hooks))) {}
GsBridge::~GsBridge() = default;

GsResult GsBridge::Start(const GsStartOptions& options) { return m_impl->Start(options); }
GsResult GsBridge::Feed(const char* data, size_t length) { return m_impl->Feed(data, length); }
GsResult GsBridge::EndJob() { return m_impl->EndJob(); }
void GsBridge::Shutdown() { m_impl->Shutdown(); }
bool GsBridge::running() const { return m_impl->running(); }
bool GsBridge::flushed() const { return m_impl->flushed(); }
bool GsBridge::panicked() const { return m_impl->panicked(); }
const GsPageState& GsBridge::pageState() const { return m_impl->pageState(); }

}  // namespace gsbridge
