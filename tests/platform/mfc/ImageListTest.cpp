// Image lists: a strip cut into images of the list's size, masked by colour or by a mask bitmap,
// drawn by index, and handed to a tab strip.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstring>
#include <vector>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/Controls.h"
#include "tests/support/QtTestApp.h"

namespace {

// A strip of two 4 by 4 images: the first red with a magenta pixel at its top left, the second blue.
void MakeStrip(CBitmap& strip) {
    std::vector<uint32_t> bits(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) bits[static_cast<size_t>(y * 8 + x)] = x < 4 ? 0xFF0000u : 0x0000FFu;
    bits[0] = 0xFF00FFu;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, 8, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* target = nullptr;
    ASSERT_TRUE(strip.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &target, nullptr, 0)));
    std::memcpy(target, bits.data(), bits.size() * sizeof bits[0]);
}

TEST(ImageList, CutsTheStripMasksByColourAndBoundsItsIndices) {
    tess_test::EnsureQtApp();
    CBitmap strip;
    MakeStrip(strip);
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 0));
    EXPECT_EQ(list.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(CImageList::FromHandle(list.GetSafeHandle()), &list);

    const QImage first = tess_mfc::ImageListImage(list, 0), second = tess_mfc::ImageListImage(list, 1);
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);  // the mask colour is transparent
    EXPECT_EQ(first.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(second.pixel(0, 0), qRgb(0, 0, 255));
    for (int outside : {-1, 2}) {
        EXPECT_TRUE(tess_mfc::ImageListImage(list, outside).isNull()) << outside;
        IMAGEINFO info;
        EXPECT_FALSE(list.GetImageInfo(outside, &info)) << outside;
    }
    IMAGEINFO info;
    ASSERT_TRUE(list.GetImageInfo(1, &info));
    EXPECT_EQ(info.rcImage.left, 4);
    EXPECT_EQ(info.rcImage.right, 8);

    // Drawn, the masked pixel leaves what was there.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap target;
    ASSERT_TRUE(target.CreateBitmap(10, 10, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&target);
    dc.FillSolidRect(0, 0, 10, 10, RGB(0, 255, 0));
    EXPECT_TRUE(list.Draw(&dc, 0, POINT{2, 2}, ILD_TRANSPARENT));
    EXPECT_FALSE(list.Draw(&dc, 5, POINT{2, 2}, ILD_TRANSPARENT));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(3, 2), RGB(255, 0, 0));
    dc.SelectObject(old);

    // A mask bitmap: its set pixels are transparent.
    CImageList masked;
    ASSERT_TRUE(masked.Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 0));
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(8, 4, 1, 32, nullptr));
    CDC maskDc;
    ASSERT_TRUE(maskDc.CreateCompatibleDC(nullptr));
    old = maskDc.SelectObject(&mask);
    maskDc.FillSolidRect(0, 0, 8, 4, RGB(0, 0, 0));
    maskDc.FillSolidRect(5, 0, 1, 1, RGB(255, 255, 255));
    maskDc.SelectObject(old);
    EXPECT_EQ(masked.Add(&strip, &mask), 0);
    EXPECT_EQ(qAlpha(tess_mfc::ImageListImage(masked, 1).pixel(1, 0)), 0);
    EXPECT_EQ(tess_mfc::ImageListImage(masked, 0).pixel(0, 0), qRgb(255, 0, 255));

    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
}

TEST(ImageList, ATabStripKeepsTheCallersList) {
    tess_test::EnsureQtApp();
    CWnd parent;
    parent.AttachWidget(new QWidget, nullptr, 0);
    CTabCtrl tabs;
    ASSERT_TRUE(
        CreateControlWindow(tabs, "SysTabControl32", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 80}, &parent, 3));
    CImageList first, second;
    ASSERT_TRUE(first.Create(4, 4, ILC_COLOR32, 1, 0));
    ASSERT_TRUE(second.Create(4, 4, ILC_COLOR32, 1, 0));
    EXPECT_EQ(tabs.SetImageList(&first), nullptr);
    EXPECT_EQ(tabs.GetImageList(), &first);
    EXPECT_EQ(tabs.SetImageList(&second), &first);  // the one it replaced
    EXPECT_EQ(tabs.GetImageList(), &second);
    tabs.SetImageList(nullptr);
    EXPECT_EQ(tabs.GetImageList(), nullptr);
}

}  // namespace
