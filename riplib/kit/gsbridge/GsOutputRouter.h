#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace gsbridge {

// Splits the interpreter's standard output into plain text, side-channel request
// lines and the error report that Ghostscript prints when a job fails. Text goes
// on as it comes; only a tail that may begin a marker is held back until it is
// decided.
class GsOutputRouter {
  public:
    using TextSink = std::function<void(std::string_view text)>;
    using RequestSink = std::function<void(std::string_view line)>;  // the text after the marker

    GsOutputRouter(TextSink text, RequestSink request);

    void Write(std::string_view data);
    // Lets out whatever text is held back (the interpreter has finished a call).
    void Flush();

    // The report of a failed job: everything from a line that begins with
    // "Unrecoverable error: " on. Taking it ends the capture.
    std::string TakeErrorReport();
    // The call did not fail after all (the job printed the words itself): the
    // captured text is ordinary output.
    void ReleaseErrorReport();

  private:
    void Process(bool final);
    void Emit(std::string_view text);

    TextSink m_text;
    RequestSink m_request;
    std::string m_pending;
    std::string m_errorReport;
    bool m_atLineStart = true;
    bool m_inRequest = false;
    bool m_capturing = false;
};

}  // namespace gsbridge
