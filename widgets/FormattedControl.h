#pragma once
#include "platform/mfc/CString.h"
#include "widgets/FormattedText.h"

// A control whose dialog text is a template with the inserts %1 to %5: the template is kept
// when the control takes its dialog item over, and every SetFormatted fills it anew.
template <class Base>
class FormattedControl : public Base {
  public:
    // Null arguments insert nothing.
    virtual void SetFormatted(const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
                              const char* a4 = nullptr, const char* a5 = nullptr) {
        this->SetWindowText(FormattedText::Format(m_template.str(), {a1, a2, a3, a4, a5}).c_str());
    }

    const CString& GetTemplate() const { return m_template; }
    int GetInsertCount() const { return m_insertCount; }

  protected:
    void PreSubclassWindow() override {
        m_template = this->GetWindowText();
        m_insertCount = FormattedText::CountInserts(m_template.str());
        Base::PreSubclassWindow();
    }

  private:
    int m_insertCount = 0;
    CString m_template;
};
