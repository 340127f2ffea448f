// Every dialog template of the program as the window layer lays it out, on the screen with a
// window manager: each control inside its dialog, no two controls over each other, each text
// within its control (the control's font measured against its rectangle, a wrapping label's
// lines against its height), and each dialog, framed, within the screen. CTest runs it at scale
// 1 and again at QT_SCALE_FACTOR 1.5.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dialogs/CDlgPrefs.h"
#include "dialogs/CPagePrefsApp.h"
#include "dialogs/CPagePrefsPrint.h"
#include "dialogs/CPagePrefsProcess.h"
#include "dialogs/CPagePrefsRIP.h"
#include "dialogs/CPagePrefsReprint.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/WindowStyles.h"
#include "res/TessalineResources.h"
#include "tests/scenarios/Desktop.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/TextFit.h"

namespace scenario {
namespace {

std::string Name(const tess_mfc::ResDialog& tpl) {
    return std::to_string(tpl.id) + (tpl.caption && *tpl.caption ? std::string(" \"") + tpl.caption + "\"" : "");
}

// The height of a check box's or radio button's box as the style draws it; 0 for the others.
int BoxHeight(QWidget* control) {
    if (qobject_cast<QCheckBox*>(control))
        return control->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, control);
    if (qobject_cast<QRadioButton*>(control))
        return control->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, control);
    return 0;
}

// The faults of one dialog as laid out: controls outside, over each other, texts cut.
std::vector<std::string> LayoutFaults(CDialog& dialog) {
    std::vector<std::string> faults;
    QWidget* window = dialog.GetWidget();
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const CWnd* wnd = CWnd::FromWidget(w);
        if (!wnd || w->isHidden()) continue;
        controls.push_back(w);
        if (!window->rect().contains(w->geometry()))
            faults.push_back(Describe(w) + " lies outside its dialog's " + std::to_string(window->width()) + "x" +
                             std::to_string(window->height()));
    }
    for (std::string& fault : CutTexts(window)) faults.push_back(std::move(fault));
    for (QWidget* w : controls)
        if (const int box = BoxHeight(w); box > w->height())
            faults.push_back(Describe(w) + ": its box needs " + std::to_string(box) + " pixels of " +
                             std::to_string(w->height()));
    // Frames, group boxes and tab controls hold other controls; everything else keeps to its
    // own place.
    auto holds = [](QWidget* w) {
        const CWnd* wnd = CWnd::FromWidget(w);
        const DWORD style = wnd ? wnd->GetStyle() : 0;
        return qobject_cast<QGroupBox*>(w) || dynamic_cast<const CTabCtrl*>(wnd) ||
               (qobject_cast<QLabel*>(w) && (style & SS_TYPEMASK) >= SS_BLACKRECT);
    };
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (holds(controls[i]) || holds(controls[j])) continue;
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                faults.push_back(Describe(controls[i]) + " lies over " + Describe(controls[j]));
        }
    return faults;
}

bool InPreferences(UINT id) {
    for (UINT page : {CPagePrefsApp::kTemplate, CPagePrefsProcess::kTemplate, CPagePrefsRIP::kTemplate,
                      CPagePrefsPrint::kTemplate, CPagePrefsReprint::kTemplate})
        if (id == page) return true;
    return false;
}

// Each template made and shown by the layer; check answers its faults.
void ForEveryDialog(const std::function<std::vector<std::string>(CDialog&, const tess_mfc::ResDialog&)>& check) {
    tess_mfc::RegisterResources(&TessalineResources());
    const tess_mfc::ResourceTables& tables = TessalineResources();
    ASSERT_GT(tables.dialogCount, 10);
    for (int i = 0; i < tables.dialogCount; ++i) {
        const tess_mfc::ResDialog& tpl = tables.dialogs[i];
        SCOPED_TRACE("dialog " + Name(tpl));
        // Pages are laid over a host window, as their sheets do; the preferences' pages into
        // the preferences dialog, whose font they take (smaller where it would not fit the
        // screen).
        const bool page = tpl.style & WS_CHILD;
        const bool preferences = page && InPreferences(tpl.id);
        CDialog host(CDlgPrefs::kTemplate);
        QWidget hostWindow;
        if (preferences && host.CreateFromTemplate(CDlgPrefs::kTemplate, nullptr, nullptr)) {
            host.GetWidget()->show();
        } else if (page) {
            hostWindow.resize(900, 700);
            hostWindow.show();
        }
        CDialog dialog(tpl.id);
        if (!dialog.CreateFromTemplate(tpl.id, preferences ? &host : nullptr,
                                       page && !preferences ? &hostWindow : nullptr)) {
            ADD_FAILURE() << "the layer could not make dialog " << Name(tpl);
            continue;
        }
        if (CWnd* frame = preferences ? host.GetDlgItem(CDlgPrefs::kPageFrame) : nullptr)
            dialog.GetWidget()->move(frame->GetWidget()->pos());
        QWidget* window = dialog.GetWidget();
        window->show();
        WaitFor([&] { return window->isVisible(); }, 5000);
        Settle(page ? 20 : 150);
        for (const std::string& fault : check(dialog, tpl)) ADD_FAILURE() << Name(tpl) << ": " << fault;
        Shoot(window->window(), "layout-" + std::to_string(tpl.id) + (std::getenv("QT_SCALE_FACTOR") ? "-scaled" : ""));
        dialog.DestroyWindow();
        host.DestroyWindow();
    }
    tess_mfc::UnregisterResources(&TessalineResources());
}

// A dialog of its own, framed, within the screen it opens on.
std::vector<std::string> ScreenFaults(CDialog& dialog, const tess_mfc::ResDialog& tpl) {
    std::vector<std::string> faults;
    QWidget* window = dialog.GetWidget();
    if (tpl.style & WS_CHILD) return faults;
    const QRect screen = window->screen()->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    if (frame.width() > screen.width() || frame.height() > screen.height())
        faults.push_back("its frame " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                         " exceeds the screen's " + std::to_string(screen.width()) + "x" +
                         std::to_string(screen.height()));
    return faults;
}

bool Scaled() { return std::getenv("QT_SCALE_FACTOR") && std::atof(std::getenv("QT_SCALE_FACTOR")) != 1.0; }

TEST(DialogLayout, EveryControlLiesInItsDialogApartFromTheOthersWithItsTextWithinIt) {
    ASSERT_TRUE(WithWindowManager()) << "the window manager did not start on the private X server";
    ForEveryDialog([](CDialog& dialog, const tess_mfc::ResDialog& tpl) {
        std::vector<std::string> faults = LayoutFaults(dialog);
        // Scaled, the screen check waits for its mend (below).
        if (!Scaled())
            for (std::string& fault : ScreenFaults(dialog, tpl)) faults.push_back(std::move(fault));
        return faults;
    });
}

// The dialogs fit the screen at QT_SCALE_FACTOR 1.5 too (the preferences and the progress box
// are larger than the 1024 by 768 screen there with their template's font).
TEST(DialogLayout, EveryDialogFitsTheScreenScaled) {
    if (!Scaled()) GTEST_SKIP() << "unscaled, the check above looks at the screen";
    ASSERT_TRUE(WithWindowManager()) << "the window manager did not start on the private X server";
    ForEveryDialog(ScreenFaults);
}

// The width of the ink a label shows, in its own pixels: the columns of its picture that hold a
// pixel of another colour than the most common one (its background).
double InkWidth(QLabel* label) {
    const QImage image = label->grab().toImage();
    std::map<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++colours[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (const auto& [colour, count] : colours)
        if (count > most) most = count, ground = colour;
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != ground) {
                left = std::min(left, x);
                right = std::max(right, x);
                break;
            }
    return right < left ? 0 : (right - left + 1) / image.devicePixelRatio();
}

// A static text's mnemonic mark shows as the underlined letter, not as an "&": the text's ink is
// as wide as the text without its marks, not as wide as with them.
TEST(DialogLayout, NoTextShowsItsMnemonicMark) {
    ASSERT_TRUE(WithWindowManager()) << "the window manager did not start on the private X server";
    ForEveryDialog([](CDialog& dialog, const tess_mfc::ResDialog&) {
        std::vector<std::string> faults;
        for (QLabel* label : dialog.GetWidget()->findChildren<QLabel*>()) {
            const CWnd* wnd = CWnd::FromWidget(label);
            const QString text = label->text();
            const int mark = text.indexOf('&');
            if (!wnd || (wnd->GetStyle() & SS_NOPREFIX) || !label->isVisible() || mark < 0 || mark + 1 >= text.size() ||
                text[mark + 1] == '&')
                continue;
            const QFontMetrics metrics(label->font());
            const int withMarks = metrics.horizontalAdvance(QString(text).replace("&&", "&"));
            const int without = metrics.horizontalAdvance(QString(text).remove(mark, 1).replace("&&", "&"));
            // A text on one line either way (a wrapping one's lines would hide the difference).
            if (withMarks <= label->contentsRect().width() && InkWidth(label) > (withMarks + without) / 2.0)
                faults.push_back(Describe(label) + " shows its mark");
        }
        return faults;
    });
}

}  // namespace
}  // namespace scenario
