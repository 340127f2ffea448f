#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/api/kit_page_state.h"
#include "riplib/kit/gsbridge/GsToken.h"

namespace gsbridge {

// What the interpreter writes: the kit's pages (render), or one document through
// Ghostscript's own PDF or PostScript writer (distill, ps2ps).
enum class GsKind { Render, Distill, Ps2ps };

struct GsStartOptions {
    GsKind kind = GsKind::Render;
    // The kit's start-up command (it runs the init file of the kind) and the
    // file-system roots it may name ("%lib%" -> "/usr/lib/kelv3/lib/"); every
    // root folder is readable.
    std::string startCommand;
    std::map<std::string, std::string> roots;
    // The load's private folder (GsJobFolder): the process's working folder and
    // TMPDIR, the job's pages; the only folder the interpreter may write in.
    // Empty: the bridge makes it under tempBase (the configured temporary folder;
    // empty: $TMPDIR, else /tmp) and removes it at its end; a render load takes
    // the folder of an interpreter made ahead for a load like it, where there is one.
    std::string tempFolder;
    std::string tempBase;
    std::vector<std::string> inputFolders;  // readable (the job's input, original PDFs)
    std::vector<std::string> inputFiles;    // readable as original PDFs, these files alone
    // distill and ps2ps: the document written. The writer writes it in the private
    // folder; the bridge moves it here when the interpreter has finished it.
    std::string outputFile;
    // What the interpreter may keep in the private folder (bytes; 0: no limit): a
    // job past it ends with an error, and no file it writes grows beyond it.
    size_t diskBudget = 0;
    std::string writerOptions;  // ps2ps: the "xlat" device string of the job
    // render: the resolution the job is ripped at, which the job sees as its
    // device's (HWResolution, the default matrix); 0: Ghostscript's default.
    double resolution = 0;
    std::string interpreter;       // the interpreter process's program (kelv3nt-gs)
    size_t interpreterMemory = 0;  // bytes Ghostscript may allocate (VMerror past it); 0: no limit
    size_t processMemory = 0;      // the process's address space; 0: no limit
    // Seconds each job of the load may take from its start, its pages' rendering included;
    // a job's own time limit (setjobtimeout) may be shorter, never longer. 0: none.
    double timeLimit = 0;
};

// The answer of the C side of an added operator: results pushed in order, or the
// name of the PostScript error to raise (the operands then stay on the stack).
struct GsReply {
    std::string error;
    std::vector<GsToken> results;

    static GsReply Error(std::string name) { return {std::move(name), {}}; }
};

// The answer to a page-device key: an error to raise, or whether the device took
// the key (the page state then keeps its value).
struct GsKeyReply {
    std::string error;
    bool taken = false;
};

// Everything the bridge reports. Every hook may be left empty.
struct GsHooks {
    std::function<void(std::string_view text)> out;    // interpreter text and warnings
    std::function<void(std::string_view text)> err;    // errors the kit detected
    std::function<int()> poll;                         // non-zero stops the job
    std::function<int(int code)> status;               // 5: the job was flushed
    std::function<void(std::string_view text)> panic;  // the interpreter cannot go on
    // One of the seven added operators (qbxdevice ... PDFregister) with its operands.
    std::function<GsReply(const std::string& name, const std::vector<GsToken>& operands)> operatorRequest;
    // The page device's OutputDevice string: 0 = opened; anything else is a
    // configurationerror in the job.
    std::function<int(const std::string& deviceString)> deviceOpen;
    // HWResolution of setpagedevice before the kit keeps it, offered to the
    // device's resolution procedure: the hook may change the value or take it.
    // The other kit keys go to the page state alone, so that a page size set
    // while a page renders need not wait for it.
    std::function<GsKeyReply(GsToken& value)> resolutionKey;
    // A screen the job set while screens were not locked.
    std::function<void(const std::string& colorant, const kitapi::PageScreen& screen)> halftone;
    // A comment line of the input ("PlateColor: Cyan"), in document order.
    std::function<void(std::string_view text)> comment;
    // A finished page: empty when it was rendered, else the name of the PostScript
    // error that fails the job (the page's error becomes the job's).
    std::function<std::string(const kitapi::PageDone& page)> pageDone;
    // The host's own set-up for rendering pages, run once a load's first job
    // runs, while the interpreter works on its first page.
    std::function<void()> ahead;
};

enum class GsResult {
    Ok,
    Flushed,     // a PostScript error (or an interrupt) ended the job; input is ignored until EndJob
    Panicked,    // the interpreter died; only Shutdown is left
    Failed,      // the interpreter could not be created or set up
    NotRunning,  // called before Start or after Shutdown
};

// The interpreter of one load: a Ghostscript instance (always SAFER, file access
// limited to the permitted folders) in a process of its own (GsProcess), fed in
// chunks, with the side channel through which init.ps reaches the kit. What the
// process sends is checked like any outside input; a process that is stopped,
// dies or breaks the channel ends its job, and the next job gets a new one.
class GsBridge {
  public:
    // The largest piece handed to the interpreter at once; the poll hook runs between pieces.
    static constexpr size_t kSubChunk = 64 * 1024;

    explicit GsBridge(GsHooks hooks);
    ~GsBridge();
    GsBridge(const GsBridge&) = delete;
    GsBridge& operator=(const GsBridge&) = delete;

    // Creates the instance and runs the init file of the kind; Flushed when it failed.
    GsResult Start(const GsStartOptions& options);
    // Interprets the bytes as the next part of the current job (opening one if needed).
    GsResult Feed(const char* data, size_t length);
    // Ends the current job: the last page is reported, a flushed job is forgotten.
    GsResult EndJob();
    // Ends the interpreter; safe to call more than once.
    void Shutdown();
    // Called while a page renders (from the render's polls): the interpreter,
    // which goes on with the job meanwhile, is answered what the bridge can
    // answer without the host (the next pages' announcements, a few ahead, and
    // the next pieces of the input call) and sent the rest of what it reads. A
    // request the host answers waits until the page is out. Nothing is rendered
    // here, and no hook is called but the poll.
    void Serve();

    bool running() const;
    bool flushed() const;
    bool panicked() const;
    // The job's time limit (JobTimeout, setjobtimeout, or the host's) has passed: whoever works
    // for the job (rendering its page) stops.
    bool pastTimeLimit() const;
    // The page state as the job has set it so far.
    const kitapi::PageState& pageState() const;
    // Another announced page waits: the pageDone hook is called for it as soon
    // as the page rendering now is out.
    bool pagePending() const;

    class Impl;

  private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace gsbridge
