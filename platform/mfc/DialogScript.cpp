/*
 * Stacks answer scripts: the newest live one, kept in g_current, answers message boxes through the
 * Win32 sink and is what Current returns. The outermost script installs the sink and puts the
 * former one back, so scripts must be destroyed in reverse order of creation.
 */
#include "platform/mfc/DialogScript.h"

#include "platform/win32/win32_messagebox.h"

namespace tess_mfc {
namespace {
DialogScript* g_current = nullptr;
MessageBoxSink g_previousSink;
}  // namespace

DialogScript::DialogScript() : m_previous(g_current) {
    g_current = this;
    if (!m_previous)
        g_previousSink = Win32SetMessageBoxSink([](HWND, const char* text, const char* caption, unsigned type) {
            // Reads g_current at call time, so the one installed sink serves inner scripts too.
            return g_current->TakeBoxAnswer({text, caption, type});
        });
}

DialogScript::~DialogScript() {
    g_current = m_previous;
    if (!m_previous) Win32SetMessageBoxSink(std::move(g_previousSink));
}

DialogScript* DialogScript::Current() { return g_current; }

int DialogScript::TakeBoxAnswer(const Box& box) {
    m_boxes.push_back(box);
    if (m_boxAnswers.empty()) return Win32MessageBoxDefaultAnswer(box.type);
    int answer = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return answer;
}

std::optional<std::vector<std::string>> DialogScript::TakeChooserAnswer(const std::string& title) {
    unsigned unused = 0;
    auto answer = TakeChooserAnswer(title, unused);
    // The overload pushes an entry even when no answers are left, so there is one to drop.
    m_chooserFilters.pop_back();  // a folder chooser has no filters
    return answer;
}

std::optional<std::vector<std::string>> DialogScript::TakeChooserAnswer(const std::string& title,
                                                                        unsigned& filterIndex) {
    m_choosers.push_back(title);
    m_chooserFilters.push_back(filterIndex);
    if (m_chooserAnswers.empty()) return std::nullopt;
    std::vector<std::string> answer = std::move(m_chooserAnswers.front());
    unsigned filter = m_chooserFilterAnswers.front();
    // AnswerChooser fills both queues together, so they are popped together, for a cancel too;
    // otherwise later filters would go with the wrong paths.
    m_chooserAnswers.pop_front();
    m_chooserFilterAnswers.pop_front();
    if (answer.empty()) return std::nullopt;
    if (filter) filterIndex = filter;
    return answer;
}

}  // namespace tess_mfc
