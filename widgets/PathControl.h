#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "core/icc/ICCProfileLib.h"
#include "core/options/qbxopt.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/DataExchange.h"
#include "widgets/PickerButton.h"

namespace Ostrel {

// The maker's general picker: a mixin that gives an edit or combo box a browse button beside it,
// opening the folder chooser or a file dialog, registered by the window it took over.
class PathControl {
  public:
    // Options: bit 0 browses for a folder, bit 1 asks with a save dialog.
    static constexpr std::uint32_t kFolder = 1, kSave = 2;
    // The browse button's id: this one, or the first free one above it.
    static constexpr int kFirstButtonId = 2000;

    class BrowseButton : public CPickerButton {
      public:
        explicit BrowseButton(PathControl* owner) : m_owner(owner) {}

      protected:
        void OnBrowse() override;

      private:
        PathControl* m_owner;
    };

    PathControl() = default;
    PathControl(std::uint32_t fileFlags, std::uint32_t options, const char* title, const char* caption,
                const char* toolTip, const char* filter, const char* initialFolder);
    virtual ~PathControl();

    virtual void SetPath(const char* path) = 0;
    virtual CString GetPath() = 0;
    // Takes over the window of handle as control, registers it and adds the button.
    virtual bool SubclassControl(CWnd& control, HWND handle);
    virtual bool SubclassControl(HWND handle) = 0;
    virtual void Browse(CWnd& control);
    virtual void Browse() = 0;
    virtual void HideBrowseButton(CWnd& control, bool hide);
    virtual bool AddBrowseButton(CWnd& control);

    // The first id from 2000 upward that no child of dialog uses.
    static int FreeButtonId(const CWnd& dialog);
    // The path control registered for the window, or null.
    static PathControl* FromHandle(HWND handle);

    void SetOptions(std::uint32_t fileFlags, std::uint32_t options, const char* title, const char* toolTip,
                    const char* filter, const char* initialFolder);
    void SetCaption(const char* caption) { m_caption = caption ? caption : ""; }
    std::uint32_t GetFileFlags() const { return m_fileFlags; }
    std::uint32_t GetOptions() const { return m_options; }
    const CString& GetTitle() const { return m_title; }
    CPickerButton* GetButton() const { return m_button.get(); }

  protected:
    std::uint32_t m_fileFlags = 0;
    std::uint32_t m_options = 0;
    CString m_title;
    CString m_caption;
    CString m_toolTip;
    CString m_filter;
    CString m_initialFolder;
    std::shared_ptr<BrowseButton> m_button;
    bool m_buttonHidden = false;
    HWND m_controlWindow = nullptr;
};

// A combo box with a browse button: a path not in the list is added and selected; the button
// follows the box's enabling.
class PathComboBox : public CComboBox, public PathControl {
  public:
    using PathControl::PathControl;
    void SetPath(const char* path) override;
    CString GetPath() override { return GetWindowText(); }
    bool SubclassControl(HWND handle) override { return PathControl::SubclassControl(*this, handle); }
    void Browse() override { PathControl::Browse(*this); }

  protected:
    void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

// A path combo box listing the ICC profiles of the library that its filter accepts; it fills
// itself again when dropped down after the library changed, keeping its selection.
class ICCProfileControl : public PathComboBox {
  public:
    using Filter = std::function<bool(const ICCProfileInfo&)>;

    explicit ICCProfileControl(Filter filter, std::shared_ptr<ICCProfileLib> library = ICCProfileLib::Instance());

    virtual bool Fill();
    void SetPath(const char* path) override;
    CString GetPath() override;
    // The list's drop-down (CBN_DROPDOWN).
    void OnDropDown();
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  private:
    Filter m_filter;
    std::shared_ptr<ICCProfileLib> m_library;
    int m_listedRevision = -1;
};

// What an option exchange of path controls reads and writes: an option database and the names
// of its options by number.
class PathOptionBinding {
  public:
    virtual ~PathOptionBinding() = default;
    // Null: there is nothing to exchange.
    virtual QBXopt_db* GetOptionDb() = 0;
    // Null for a number that names no option.
    virtual const char* GetOptionName(int option) = 0;
};

}  // namespace Ostrel

// Binds the control to the dialog's control of id at the first loading exchange (the exchange
// fails when it cannot); later exchanges change nothing.
void DDX_PathControl(CDataExchange* dx, int id, Ostrel::PathControl& control, std::uint32_t fileFlags,
                     std::uint32_t options, const char* title, const char* caption, const char* toolTip,
                     const char* filter, const char* initialFolder);
void DDX_PathControlText(CDataExchange* dx, Ostrel::PathControl& control, CString& path);
// The path of the path control registered for the dialog's control of id and the string option
// of that number: saving stores the path (empty for a combo box with nothing chosen), loading
// shows the option's value (empty when missing).
void DDX_PathControlOption(CDataExchange* dx, Ostrel::PathOptionBinding& binding, int id, int option);
