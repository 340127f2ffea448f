#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/gsbridge/GsBridge.h"
#include "tests/support/TempDir.h"

namespace gsbridge_test {

// A stand-in for the RIP library: drives one GsBridge and records every hook.
// Its added operators answer from a small test record.
struct GsTestHost {
    // The record the operators read; a test may change it between jobs.
    std::string deviceString = "qbxband;separations=1;dpi=300.00;color=CMYK";
    std::string colorSpace = "DeviceCMYK";
    bool separations = true;
    bool negativePrint = false;
    int halftoneType = 0;
    int deviceOpenResult = 0;
    int pollAnswer = 0;
    int pollAfter = -1;     // >= 0: polls answer pollAnswer only after this many calls
    std::string pageError;  // the answer to every finished page (empty: rendered)
    // The kit's answer to HWResolution (the device's resolution procedure); empty: accepted.
    std::function<gsbridge::GsKeyReply(gsbridge::GsToken& value)> keyAnswer;
    // Run inside the hooks, while the page's PDF still exists or the comment is read; may be empty.
    // onPage's result is the page's (in place of pageError).
    std::function<std::string(const kitapi::PageDone& page)> onPage;
    std::function<void(std::string_view text)> onComment;

    std::string out, err;
    std::vector<int> statuses;
    std::vector<std::string> comments;  // qbxcomment and input comments, in order
    std::vector<std::string> openedDevices;
    std::vector<std::string> operatorCalls;
    std::vector<kitapi::PageDone> pages;
    // Each page's file as the kit read it, through the descriptor the bridge
    // held: the file itself goes once its page is out.
    std::vector<std::string> pageBytes;
    std::map<std::string, kitapi::PageScreen> lastScreens;
    int polls = 0;

    tess_test::TempDir temp;
    tess_test::TempDir kept;  // KeptPage's files, outside the interpreter's folder
    gsbridge::GsBridge bridge{Hooks()};

    gsbridge::GsHooks Hooks();
    gsbridge::GsStartOptions Options() const;
    // Starts with Options() (and the kind), expecting success.
    gsbridge::GsResult Start(gsbridge::GsKind kind = gsbridge::GsKind::Render);
    // Feeds the text as one input call.
    gsbridge::GsResult Feed(const std::string& text);
    // The bytes of page `index` (from 0) in a file of their own.
    std::string KeptPage(size_t index);
};

// The folder with init.ps that the build names.
std::string LibraryFolder();
// The kit's command that runs the start-up file of the kind.
std::string StartCommand(gsbridge::GsKind kind);

}  // namespace gsbridge_test
