#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "riplib/kit/gsbridge/GsBridge.h"
#include "riplib/kit/gsbridge/GsPdfOriginals.h"
#include "riplib/kit/gsbridge/GsRequest.h"

namespace gsbridge {

class GsProcess;

// The side channel's verbs: what init.ps asks of the kit, answered through the
// host's hooks and from the load's records kept here: the page state, the
// original PDF files, the last page announced, the job's own time limit and
// what the job procedure found at the job's end.
class GsVerbs {
  public:
    using Clock = std::chrono::steady_clock;

    // What the verbs read of the load: its options, its interpreter (a page's
    // file must be one it no longer holds open), and the queue that announced
    // pages wait in until they are rendered.
    struct Load {
        const GsStartOptions* options = nullptr;
        GsProcess* process = nullptr;
        std::deque<kitapi::PageDone>* pending = nullptr;
    };

    GsVerbs(const GsHooks& hooks, std::function<void(std::string_view text)> err, Load load);

    // The verb's answer; undefined for a verb nobody knows.
    GsReply Answer(const GsRequest& request);
    // Whether the request can be answered while a page renders: it calls no hook
    // of the host and depends on none of the host's state, and a page it
    // announces does not go past the pages that may wait ahead.
    bool AnswerableWhileRendering(const GsRequest& request) const;

    const kitapi::PageState& pageState() const { return m_state; }

    // The job's own time limit (JobTimeout, setjobtimeout): its deadline, none
    // when it set none, and its seconds.
    const std::optional<Clock::time_point>& jobDeadline() const { return m_deadline; }
    double jobTimeLimit() const { return m_timeLimit; }

    // The report of the job's error that the job procedure found, empty when none.
    bool jobFailed() const { return !m_jobError.empty(); }
    std::string TakeJobError();
    // A new run begins, or the current one is over: the job's end and its time limit are forgotten.
    void BeginRun() { m_jobError.clear(); }
    void EndJob();

    // The last page announced; the page files of a new interpreter start again at 1.
    int lastPage() const { return m_lastPage; }
    void ForgetPages() { m_lastPage = 0; }

    // The bytes the originals' copies take on disk; the originals closed at the load's end.
    size_t CopyBytes() const { return m_originals.CopyBytes(); }
    void CloseOriginals() { m_originals = GsPdfOriginals(); }

  private:
    using Handler = GsReply (GsVerbs::*)(const std::string& verb, const std::vector<GsToken>& operands);
    struct Verb {
        const char* name;
        Handler handler;
    };
    static const Verb kVerbs[];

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
    GsReply JobTimeout(const std::string& verb, const std::vector<GsToken>& operands);
    GsReply JobEnd(const std::string& verb, const std::vector<GsToken>& operands);

    bool ApplyPageDeviceKey(const std::string& key, const GsToken& value);
    std::vector<std::string> ReadableFolders() const;

    const GsHooks& m_hooks;
    std::function<void(std::string_view text)> m_err;
    Load m_load;
    kitapi::PageState m_state;
    GsPdfOriginals m_originals;
    int m_lastPage = 0;
    std::optional<Clock::time_point> m_deadline;
    double m_timeLimit = 0;
    std::string m_jobError;
};

}  // namespace gsbridge
