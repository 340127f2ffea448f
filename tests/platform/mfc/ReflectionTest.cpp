// A control's notifications and drawing requests reach the control's own class first (reflected
// entries), and the parent only what the control leaves.
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>
#include <vector>

#include "platform/mfc/Controls.h"
#include "tests/support/QtTestApp.h"

namespace {

constexpr UINT ID_SELF = 10, ID_PLAIN = 11;
// One list for control and parent, so the order between them shows; it is global and has to be
// cleared before use.
std::vector<std::string> g_calls;

// Handles its own clicks and custom-draw requests.
class SelfButton : public CButton {
  protected:
    void OnClicked() { g_calls.push_back("self clicked"); }
    // The header is the first member of NMCUSTOMDRAW, so its address is also that of the whole
    // structure. What is put in *result becomes the return value of WM_NOTIFY.
    void OnCustomDraw(NMHDR* header, LRESULT* result) {
        g_calls.push_back("self drawn " + std::to_string(reinterpret_cast<NMCUSTOMDRAW*>(header)->dwDrawStage));
        *result = CDRF_SKIPDEFAULT;
    }
    DECLARE_MESSAGE_MAP()
};

// Reflected entries carry no control id, as the control is handling its own message.
BEGIN_MESSAGE_MAP(SelfButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

class Parent : public CWnd {
  protected:
    void OnSelf() { g_calls.push_back("parent heard self"); }
    void OnPlain() { g_calls.push_back("parent heard plain"); }
    void OnDraw(NMHDR*, LRESULT* result) {
        g_calls.push_back("parent drew");
        *result = CDRF_NOTIFYITEMDRAW;
    }
    // The value returned is no real brush, only a number the test can recognise when SendMessage
    // hands it back.
    HBRUSH OnCtlColor(CDC*, CWnd* control, UINT kind) {
        g_calls.push_back("colour " + std::to_string(control->GetDlgCtrlID()) + " kind " + std::to_string(kind));
        return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(0x51));
    }
    DECLARE_MESSAGE_MAP()
};

// The parent has entries for ID_SELF as well, so a notification that got past the control would
// show up as "parent heard self" or "parent drew".
BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_BN_CLICKED(ID_SELF, OnSelf)
ON_BN_CLICKED(ID_PLAIN, OnPlain)
ON_NOTIFY(NM_CUSTOMDRAW, ID_SELF, OnDraw)
ON_NOTIFY(NM_CUSTOMDRAW, ID_PLAIN, OnDraw)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(Reflection, AControlHandlesWhatItReflectsAndTheParentTheRest) {
    tess_test::EnsureQtApp();
    g_calls.clear();
    Parent parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    SelfButton self;
    self.AttachWidget(new QPushButton("self", parent.GetWidget()), &parent, ID_SELF);
    CButton plain;
    plain.AttachWidget(new QPushButton("plain", parent.GetWidget()), &parent, ID_PLAIN);

    self.NotifyParent(BN_CLICKED);
    plain.NotifyParent(BN_CLICKED);
    NMCUSTOMDRAW draw{};
    draw.hdr.code = NM_CUSTOMDRAW;
    draw.dwDrawStage = CDDS_PREPAINT;
    // Each drawing request goes out twice, once through NotifyParent and once as WM_NOTIFY sent to
    // the parent, where the answer can be checked. That is why every drawing entry is expected in
    // pairs.
    self.NotifyParent(draw.hdr);
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, ID_SELF, reinterpret_cast<LPARAM>(&draw)), CDRF_SKIPDEFAULT);
    plain.NotifyParent(draw.hdr);
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, ID_PLAIN, reinterpret_cast<LPARAM>(&draw)), CDRF_NOTIFYITEMDRAW);
    // All the colour messages meet in one handler, told apart by their kind.
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(plain.GetSafeHwnd())), 0x51);
    parent.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(self.GetSafeHwnd()));

    // The kind comes from the message and the id from the handle in its LPARAM: both controls are
    // buttons, yet WM_CTLCOLORSTATIC gives kind 6 for control 11 and WM_CTLCOLOREDIT kind 1 for
    // control 10.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"self clicked", "parent heard plain", "self drawn 1", "self drawn 1",
                                        "parent drew", "parent drew", "colour 11 kind 6", "colour 10 kind 1"}));
}

}  // namespace
