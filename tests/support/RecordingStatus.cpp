/*
 * Turns each viewer notification into one line of text and keeps the lines in order of arrival.
 * Every handler formats its arguments with Line and passes the result to Record, which appends it
 * under the lock. Calls and ClearCalls take the same lock, so a test may read or empty the list
 * while other threads still notify.
 */
#include "tests/support/RecordingStatus.h"

#include <sstream>

#include "core/ui/PResolution.h"

namespace viewer_test {

namespace {

template <class... Args>
std::string Line(const char* name, const Args&... args) {
    // A default stream prints doubles with six significant digits, so 1.0 becomes "1" and
    // 1.23456789 becomes "1.23457"; expected lines must be written that way.
    std::ostringstream line;
    line << name;
    ((line << ' ' << args), ...);
    return line.str();
}

// An address differs from run to run, so only its presence is recorded, which keeps the lines
// comparable.
std::string Pointer(const void* p) { return p ? "set" : "null"; }

}  // namespace

std::vector<std::string> RecordingStatus::Calls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    // Returns a copy made under the lock, so the caller can walk it while new calls are being
    // added.
    return m_calls;
}

void RecordingStatus::ClearCalls() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.clear();
}

void RecordingStatus::Record(std::string call) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
}

void RecordingStatus::OnCursorPos(int x, int y) { Record(Line("OnCursorPos", x, y)); }
void RecordingStatus::OnChannels(const std::vector<ZChannel>* c) { Record(Line("OnChannels", Pointer(c))); }
void RecordingStatus::OnChannelValue(int channel, int value, int shown) {
    Record(Line("OnChannelValue", channel, value, shown));
}
void RecordingStatus::OnImageInfo(const std::vector<ZImageDescription>* d) { Record(Line("OnImageInfo", Pointer(d))); }
void RecordingStatus::OnMode(ZoomerModeType mode) { Record(Line("OnMode", int(mode))); }
void RecordingStatus::OnOrigin(int x, int y) { Record(Line("OnOrigin", x, y)); }
void RecordingStatus::OnOriginScreenPos(int x, int y) { Record(Line("OnOriginScreenPos", x, y)); }
void RecordingStatus::OnPaletteClosed(int kind) { Record(Line("OnPaletteClosed", kind)); }
void RecordingStatus::OnViewRect(int l, int t, int r, int b) { Record(Line("OnViewRect", l, t, r, b)); }
void RecordingStatus::OnCursorImagePos(int x, int y) { Record(Line("OnCursorImagePos", x, y)); }
void RecordingStatus::OnSubImageReady(ZSubImageInfo* tile, ZoomerStatus* requestor) {
    // The requestor is told apart only as this object or not, so a null requestor is also "other".
    Record(Line("OnSubImageReady", Pointer(tile), requestor == this ? "me" : "other"));
}
int RecordingStatus::OnSubImageProgress(ZSubImageInfo* tile, double percent, const char* message,
                                        ZoomerStatus* requestor) {
    // Streaming a null char pointer is undefined, so a missing message is written as "(none)".
    Record(Line("OnSubImageProgress", Pointer(tile), percent, message ? message : "(none)",
                requestor == this ? "me" : "other"));
    return m_progressReply;
}
void RecordingStatus::OnResolution(const PResolution* x, const PResolution* y) {
    // A missing resolution gives -1 for both its unit and its value, so the line has four numbers
    // in either case: with both missing it reads "OnResolution -1 -1 -1 -1".
    Record(Line("OnResolution", x ? x->GetUnit() : -1, x ? x->GetValue() : -1, y ? y->GetUnit() : -1,
                y ? y->GetValue() : -1));
}
void RecordingStatus::OnSelection(double l, double t, double r, double b) { Record(Line("OnSelection", l, t, r, b)); }
void RecordingStatus::OnUnits(int unit) { Record(Line("OnUnits", unit)); }
void RecordingStatus::OnZoom(double zoom) { Record(Line("OnZoom", zoom)); }

}  // namespace viewer_test
