// Controls ask their parent for their colours as they paint: a label on the colour the parent
// answers, an edit field on its own colours unless the parent answers for it too; a disabled
// edit asks as a label. Each control answers its class name.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <vector>

#include "platform/mfc/CDC.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/OwnerDraw.h"
#include "platform/mfc/WindowClassNames.h"
#include "tests/support/QtTestApp.h"

namespace {

// Paints labels (and whatever asks as one) in dark blue with yellow text; leaves edits alone.
class ColouringParent : public CWnd {
  public:
    ColouringParent() { brush.CreateSolidBrush(RGB(0, 0, 128)); }
    std::vector<UINT> kinds;
    CBrush brush;

  protected:
    HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT kind) {
        kinds.push_back(kind);
        if (kind != CTLCOLOR_STATIC) return nullptr;
        dc->SetTextColor(RGB(255, 255, 0));
        return static_cast<HBRUSH>(brush.GetSafeHandle());
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColouringParent, CWnd)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

QImage Shot(CWnd& wnd) { return wnd.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(ControlColours, LabelsTakeTheParentsAnswerAndEditsKeepTheirOwn) {
    tess_test::EnsureQtApp();
    ColouringParent parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    parent.GetWidget()->resize(200, 100);
    CStatic label;
    ASSERT_TRUE(CreateControlWindow(label, "Static", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 20}, &parent, 1));
    CEdit edit, disabled;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 60, 50}, &parent, 2));
    ASSERT_TRUE(disabled.Create(WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{0, 60, 60, 80}, &parent, 3));

    EXPECT_EQ(Shot(label).pixelColor(30, 10), QColor(0, 0, 128));
    EXPECT_EQ(label.GetWidget()->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 255, 0));
    const QColor editBack = Shot(edit).pixelColor(30, 10);
    EXPECT_NE(editBack, QColor(0, 0, 128));
    EXPECT_EQ(parent.kinds.back(), UINT(CTLCOLOR_EDIT));
    EXPECT_EQ(Shot(disabled).pixelColor(30, 10), QColor(0, 0, 128));
    EXPECT_EQ(parent.kinds.back(), UINT(CTLCOLOR_STATIC));

    // When the answer goes, the control's own look comes back.
    disabled.EnableWindow(TRUE);
    EXPECT_EQ(Shot(disabled).pixelColor(30, 10), editBack);
    EXPECT_EQ(parent.kinds.back(), UINT(CTLCOLOR_EDIT));

    char name[16];
    EXPECT_EQ(GetClassNameA(label.GetSafeHwnd(), name, sizeof name), 6);
    EXPECT_STREQ(name, "Static");
    EXPECT_EQ(GetClassNameA(edit.GetSafeHwnd(), name, 3), 2);  // cut to size
    EXPECT_STREQ(name, "Ed");
    EXPECT_EQ(GetClassNameA(parent.GetSafeHwnd(), name, sizeof name), 0);  // made without a class
}

}  // namespace
