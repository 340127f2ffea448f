// The makers of the template controls that live in files of their own: each returns the
// control's window object and the widget it wraps.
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

Made MakeTabControl(const char* text, std::uint32_t style);
Made MakeUpDown(const char* text, std::uint32_t style);
Made MakeIPAddress(const char* text, std::uint32_t style);

}  // namespace tess_mfc
