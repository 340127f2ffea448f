#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"
#include "widgets/CFormattedStatic.h"
#include "widgets/CPNGButton.h"

class PluginManager;

// An owner-drawn static that shows one image, centred.
class CImageStatic : public CStatic {
  public:
    // Takes the image over, sizes the control to it and repaints.
    void SetImage(std::unique_ptr<QImage> image);
    const QImage* GetImage() const { return m_image.get(); }
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

  private:
    std::unique_ptr<QImage> m_image;
};

// The about box: the program's picture, its texts from the version block, the RIP library's
// version and the plug-ins (a double click shows a plug-in's own about box).
class CAboutDlg : public CDialog {
  public:
    static constexpr UINT kImage = 867;

    CAboutDlg(std::string name, std::string text, PluginManager* plugins, CWnd* parent = nullptr);

    // The RIP library's "FileVersion", or "unknown" when the library is missing or gives none.
    static std::string RipVersionText();
    CListBox& GetPluginList() { return m_plugins; }
    CFormattedStatic& GetVersionLine() { return m_version; }
    const CRect& GetTextRect() const { return m_textRect; }

  protected:
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnPluginDoubleClick();
    DECLARE_MESSAGE_MAP()

  private:
    void Layout();

    CImageStatic m_image;
    CListBox m_plugins;
    CFormattedStatic m_version;
    CPNGButton m_ok;
    std::string m_name, m_text;
    CRect m_textRect;
    PluginManager* m_pluginManager;
};
