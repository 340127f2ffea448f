/*
 * Plays the bridge's host in tests: the hooks store what the bridge hands them in the host's
 * fields and answer from fields a test sets beforehand. Start builds the options for one kind of
 * job and starts the bridge, Feed then passes it input, and finished pages come back through the
 * pageDone hook, whose stored bytes KeptPage can write to a file. A static initializer installs
 * the plain-copy handler before any of this runs.
 */
#include "tests/riplib/kit/gsbridge/GsTestHost.h"

#include <unistd.h>

#include "riplib/kit/gsbridge/GsPlainCopy.h"
#include "riplib/pdfsecurity/pdf_plain_copy.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"

namespace gsbridge_test {

using gsbridge::GsReply;
using gsbridge::GsToken;

namespace {
// The security handlers, installed as the library installs them.
int PlainCopyWithCredentials(int fd, int copyFd, bool* encrypted, std::string* reason) {
    return pdf_plain_copy(fd, copyFd, pdf_credentials_get(), encrypted, reason);
}
// The comma expression makes the call during static initialization; the true only gives the
// constant a value, which nothing reads.
[[maybe_unused]] const bool kHandlersInstalled = (gsbridge::SetPlainCopy(&PlainCopyWithCredentials), true);
}  // namespace

std::string LibraryFolder() { return std::string(TESS_RIPLIB_DIR) + "/lib"; }

// For Render the command begins "{(%lib%init.ps) run} stopped". An error in the file leaves true,
// so handleerror runs with errordict on the dictionary stack, and errorbackstop runs only if
// handleerror fails too.
std::string StartCommand(gsbridge::GsKind kind) {
    const char* file = kind == gsbridge::GsKind::Distill ? "%distlib%distinit.ps"
                       : kind == gsbridge::GsKind::Ps2ps ? "%xlatlib%xlatinit.ps"
                                                         : "%lib%init.ps";
    return std::string("{(") + file +
           ") run} stopped { errordict begin {handleerror} stopped {errorbackstop} if end } if";
}

// The lambdas hold this, so the host must not move or be copied. The bridge is the last member:
// the fields used here are built before it and destroyed after it.
gsbridge::GsHooks GsTestHost::Hooks() {
    gsbridge::GsHooks hooks;
    hooks.out = [this](std::string_view text) { out += text; };
    hooks.err = [this](std::string_view text) { err += text; };
    hooks.status = [this](int code) {
        statuses.push_back(code);
        return 0;
    };
    hooks.poll = [this]() {
        ++polls;
        // With pollAfter 3, polls 1 to 3 answer 0 and the fourth answers pollAnswer; at -1 the
        // first already does.
        return pollAfter < 0 || polls > pollAfter ? pollAnswer : 0;
    };
    hooks.operatorRequest = [this](const std::string& name, const std::vector<GsToken>& operands) -> GsReply {
        operatorCalls.push_back(name);
        if (name == "qbxdevice") return {"", {GsToken::String(deviceString)}};
        if (name == "qbxcolorspace") return {"", {GsToken::Name(colorSpace)}};
        if (name == "qbxseparations") return {"", {GsToken::Boolean(separations)}};
        if (name == "qbxnegativeprint") return {"", {GsToken::Boolean(negativePrint)}};
        if (name == "qbxhalftonetype") return {"", {GsToken::Integer(halftoneType)}};
        if (name == "qbxcomment") {
            comments.push_back(operands.at(0).text);
            return {};
        }
        if (name == "PDFregister") return {};
        return GsReply::Error("undefined");
    };
    hooks.deviceOpen = [this](const std::string& device) {
        openedDevices.push_back(device);
        return deviceOpenResult;
    };
    hooks.halftone = [this](const std::string& colorant, const kitapi::PageScreen& screen) {
        lastScreens[colorant] = screen;
    };
    hooks.comment = [this](std::string_view text) {
        comments.emplace_back(text);
        if (onComment) onComment(text);
    };
    hooks.resolutionKey = [this](GsToken& value) { return keyAnswer ? keyAnswer(value) : gsbridge::GsKeyReply(); };
    hooks.pageDone = [this](const kitapi::PageDone& page) {
        pages.push_back(page);
        std::string bytes;
        char buffer[65536];
        ssize_t got;
        // Reading at an explicit offset leaves the descriptor's own position alone. A negative
        // descriptor gives empty bytes, still pushed so that pageBytes and pages share indexes.
        while (page.pdfFile >= 0 && (got = ::pread(page.pdfFile, buffer, sizeof buffer, off_t(bytes.size()))) > 0)
            bytes.append(buffer, size_t(got));
        pageBytes.push_back(std::move(bytes));
        if (onPage) return onPage(page);
        return pageError;
    };
    return hooks;
}

gsbridge::GsStartOptions GsTestHost::Options() const {
    gsbridge::GsStartOptions options;
    for (const char* root : {"lib", "distlib", "xlatlib"})
        options.roots["%" + std::string(root) + "%"] = std::string(TESS_RIPLIB_DIR) + "/" + root + "/";
    options.startCommand = StartCommand(options.kind);
    options.tempFolder = temp.path();
    options.interpreter = TESS_GS_INTERPRETER;
    options.inputFolders = {tess_test::CorpusDir()};
    return options;
}

gsbridge::GsResult GsTestHost::Start(gsbridge::GsKind kind) {
    gsbridge::GsStartOptions options = Options();
    options.kind = kind;
    // Options() built the command for the default kind, so it is made again for this one.
    options.startCommand = StartCommand(kind);
    if (kind != gsbridge::GsKind::Render) {
        options.outputFile = temp.file(kind == gsbridge::GsKind::Distill ? "out.pdf" : "out.ps");
    }
    return bridge.Start(options);
}

gsbridge::GsResult GsTestHost::Feed(const std::string& text) { return bridge.Feed(text.data(), text.size()); }

std::string GsTestHost::KeptPage(size_t index) {
    // Index 0 gives page1.pdf; an index past the last page throws from at().
    const std::string path = kept.file("page" + std::to_string(index + 1) + ".pdf");
    tess_test::WriteFileBytes(path, pageBytes.at(index));
    return path;
}

}  // namespace gsbridge_test
