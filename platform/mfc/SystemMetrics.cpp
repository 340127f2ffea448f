/*
 * Answers Win32 metric queries from Qt's primary screen and application style, with fixed pixel
 * values for a few. The helpers give 0 or an empty rectangle when Qt has no style or screen. An
 * index the switch does not list gives 0 as well.
 */
#include "platform/mfc/SystemMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>

namespace {

int Style(QStyle::PixelMetric metric) {
    QStyle* style = QApplication::style();
    return style ? style->pixelMetric(metric) : 0;
}

QRect Screen(bool available) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QRect();
    return available ? screen->availableGeometry() : screen->geometry();
}

}  // namespace

int GetSystemMetrics(int index) {
    // The look-ups below need an application object, so a call made before it exists gets 0.
    if (!QCoreApplication::instance()) return 0;
    switch (index) {
    case SM_CXSCREEN: return Screen(false).width();
    case SM_CYSCREEN: return Screen(false).height();
    case SM_CXFULLSCREEN: return Screen(true).width();
    case SM_CYFULLSCREEN: return Screen(true).height();
    // All four share one extent; WindowScrollBars::Taken relies on this when it uses SM_CXVSCROLL
    // for a horizontal bar's height.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return Style(QStyle::PM_ScrollBarExtent);
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return Style(QStyle::PM_ScrollBarSliderMin);
    case SM_CYCAPTION: return Style(QStyle::PM_TitleBarHeight);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return Style(QStyle::PM_DefaultFrameWidth);
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return Style(QStyle::PM_SmallIconSize);
    // With item spacing 4 and a font 16 high, this gives 4 + 16 + 6 = 26.
    case SM_CYMENU: return Style(QStyle::PM_MenuBarItemSpacing) + QFontMetrics(QApplication::font()).height() + 6;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    // Double clicks and drags start beyond the same distance on both axes, as Qt measures it.
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return QApplication::startDragDistance();
    default: return 0;
    }
}
