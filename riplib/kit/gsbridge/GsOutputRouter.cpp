/*
 * Sorts a byte stream that arrives in arbitrary pieces by scanning one pending buffer from the
 * front. Write appends to it, and Process passes decided text to Emit, which picks the text sink
 * or, during a capture, the report. Undecided bytes wait for the next Write or for a final pass by
 * Flush or TakeErrorReport. Flags for line start, open request and capture last between calls, so
 * a marker may be split anywhere.
 */
#include "riplib/kit/gsbridge/GsOutputRouter.h"

#include <utility>

#include "riplib/kit/gsbridge/GsRequest.h"

namespace gsbridge {

namespace {

constexpr std::string_view kErrorMarker = "Unrecoverable error: ";
// A request line is short; anything longer is not one of ours and is dropped.
constexpr size_t kMaxRequestLine = 1 << 20;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// More data may still turn text into the marker.
bool MayBecome(std::string_view text, std::string_view marker) {
    return text.size() < marker.size() && StartsWith(marker, text);
}

}  // namespace

GsOutputRouter::GsOutputRouter(TextSink text, RequestSink request)
    : m_text(std::move(text)), m_request(std::move(request)) {}

void GsOutputRouter::Write(std::string_view data) {
    m_pending.append(data);
    Process(false);
}

void GsOutputRouter::Flush() { Process(true); }

std::string GsOutputRouter::TakeErrorReport() {
    // The final pass comes before the capture ends, so a tail still held back joins the report.
    Process(true);
    m_capturing = false;
    return std::exchange(m_errorReport, {});
}

void GsOutputRouter::ReleaseErrorReport() {
    m_capturing = false;
    std::string text = std::exchange(m_errorReport, {});
    if (!text.empty() && m_text) m_text(text);
}

void GsOutputRouter::Emit(std::string_view text) {
    if (text.empty()) return;
    if (m_capturing) {
        m_errorReport.append(text);
    } else if (m_text) {
        m_text(text);
    }
}

void GsOutputRouter::Process(bool final) {
    // Sinks called from this loop get views into m_pending, so they must not call Write or Flush.
    std::string_view buffer = m_pending;
    size_t pos = 0;
    while (pos < buffer.size()) {
        std::string_view rest = buffer.substr(pos);
        if (m_inRequest) {
            size_t end = rest.find('\n');
            if (end == std::string_view::npos) {
                // A stub writes its whole line before the interpreter returns: what is
                // still open then, or grows past any request, is not ours.
                if (final || rest.size() > kMaxRequestLine) {
                    m_inRequest = false;
                    pos = buffer.size();
                }
                break;
            }
            // m_atLineStart stays as it was: a request in mid-line does not make the text after it
            // a line start.
            m_inRequest = false;
            if (m_request) m_request(rest.substr(0, end));
            pos += end + 1;
            continue;
        }
        if (m_atLineStart && !m_capturing) {
            if (StartsWith(rest, kErrorMarker)) {
                // No bytes are consumed here, so the marker itself goes into the report through
                // Emit below.
                m_capturing = true;
            } else if (!final && MayBecome(rest, kErrorMarker)) {
                // "Unrec" at a line start waits here; "Unrex" goes out at once.
                break;
            }
        }
        size_t stop = rest.find_first_of("\n\033");
        if (stop == std::string_view::npos) {
            Emit(rest);
            m_atLineStart = false;
            pos = buffer.size();
            break;
        }
        if (rest[stop] == '\n') {
            Emit(rest.substr(0, stop + 1));
            m_atLineStart = true;
            pos += stop + 1;
            continue;
        }
        if (stop > 0) {
            Emit(rest.substr(0, stop));
            m_atLineStart = false;
            pos += stop;
            rest = buffer.substr(pos);
        }
        if (StartsWith(rest, kRequestMarker)) {
            m_inRequest = true;
            pos += kRequestMarker.size();
            continue;
        }
        if (!final && MayBecome(rest, kRequestMarker)) break;
        // An escape byte that opens no request is plain text; only that byte goes out, and the
        // scan resumes right after it.
        Emit(rest.substr(0, 1));
        m_atLineStart = false;
        pos += 1;
    }
    m_pending.erase(0, pos);
}

}  // namespace gsbridge
