// Answers for the boxes and choosers that would wait for a user: while a script lives, message
// boxes, file choosers and folder choosers take its answers in order and record what they
// asked, so tests run the window code headless. Without a script they show real dialogs.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tess_mfc {

class DialogScript {
  public:
    struct Box {
        std::string text, caption;
        unsigned type;
    };

    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // The next box answers this button; with no answer queued a box answers its default.
    void AnswerBox(int button) { m_boxAnswers.push_back(button); }
    // The next chooser answers these paths (OK), or is cancelled when paths is empty. A file
    // chooser's filter: filterIndex (1 the first), or with 0 the one it opened with.
    void AnswerChooser(std::vector<std::string> paths, unsigned filterIndex = 0) {
        m_chooserAnswers.push_back(std::move(paths));
        m_chooserFilterAnswers.push_back(filterIndex);
    }

    const std::vector<Box>& Boxes() const { return m_boxes; }
    // The titles of the choosers shown, in order.
    const std::vector<std::string>& Choosers() const { return m_choosers; }
    // The filter each file chooser opened with (1 the first), in order.
    const std::vector<unsigned>& ChooserFilters() const { return m_chooserFilters; }
    // The folder each folder chooser opened at, in order.
    const std::vector<std::string>& ChooserStarts() const { return m_chooserStarts; }
    void NoteChooserStart(std::string folder) { m_chooserStarts.push_back(std::move(folder)); }

    // The running script, or null.
    static DialogScript* Current();
    int TakeBoxAnswer(const Box& box);
    // Null when the script has no answer left (the chooser is cancelled).
    std::optional<std::vector<std::string>> TakeChooserAnswer(const std::string& title);
    // A file chooser's: it opened with filter filterIndex, which the answer may change.
    std::optional<std::vector<std::string>> TakeChooserAnswer(const std::string& title, unsigned& filterIndex);

  private:
    std::deque<int> m_boxAnswers;
    std::deque<std::vector<std::string>> m_chooserAnswers;
    std::deque<unsigned> m_chooserFilterAnswers;
    std::vector<unsigned> m_chooserFilters;
    std::vector<Box> m_boxes;
    std::vector<std::string> m_choosers;
    std::vector<std::string> m_chooserStarts;
    DialogScript* m_previous;
};

}  // namespace tess_mfc
