// The makers of the template controls, each in its control's file: each returns the control's
// window object and the widget it wraps.
#pragma once

#include <cstdint>
#include <memory>

class CWnd;
class QWidget;

namespace tess_mfc {

struct Made {
    std::unique_ptr<CWnd> wnd;
    QWidget* widget;
};

Made MakeButton(const char* text, std::uint32_t style);
Made MakeEdit(const char* text, std::uint32_t style);
Made MakeStatic(const char* text, std::uint32_t style);
Made MakeComboBox(const char* text, std::uint32_t style);
Made MakeListBox(const char* text, std::uint32_t style);
Made MakeScrollBar(const char* text, std::uint32_t style);
Made MakeListView(const char* text, std::uint32_t style);
Made MakeTreeView(const char* text, std::uint32_t style);
Made MakeTabControl(const char* text, std::uint32_t style);
Made MakeUpDown(const char* text, std::uint32_t style);
Made MakeSlider(const char* text, std::uint32_t style);
Made MakeProgress(const char* text, std::uint32_t style);
Made MakeIPAddress(const char* text, std::uint32_t style);

}  // namespace tess_mfc
