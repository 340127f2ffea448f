// The RIP log window headless: line ends and trimming of appended texts, the whole log saved,
// the printout's pages (no line lost between them) and the window's remembered placement.
#include "app/riplog/CChildFrame.h"
#include "app/riplog/CRipLogDoc.h"
#include "app/riplog/CRipLogView.h"
#include "app/riplog/RipLogText.h"
#include "core/options/QBXOptsDb.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/ToolTips.h"
#include "platform/mfc/ViewPrinting.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "viewer/window/ZoomerFrameHost.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>

#include <algorithm>
#include <functional>

namespace {

TEST(RipLogText, ShortTextsGetTheControlsLineEndsLongOnesStayAsTheyAre) {
    struct Case {
        size_t length;
        bool converted;
    };
    // The cases sit on both sides of the bound: 899 characters are still converted, 900 are not.
    for (const Case c : {Case{2, true}, Case{899, true}, Case{900, false}, Case{950, false}}) {
        SCOPED_TRACE(c.length);
        std::string text = "a\nb";
        // Whatever the length, the text has exactly one line end, at index 1. Conversion therefore
        // adds one character: 899 become 900, while 900 stay 900.
        text.resize(c.length, 'x');
        text[0] = 'a', text[1] = '\n';
        std::string log;
        RipLogText::Append(log, text, RipLogText::kMaxLimit);
        EXPECT_EQ(log.size(), c.length + (c.converted ? 1 : 0));
        EXPECT_EQ(log.find("\r\n") != std::string::npos, c.converted);
    }
}

TEST(RipLogText, APassedLimitKeepsTheNewerHalfFromALineStart) {
    const std::string line = std::string(99, 'x') + "\n";  // 101 characters once converted
    std::string log;
    size_t appended = 0;
    // The cut is expected once the log passes two thirds of the limit handed to Append. The loop
    // ends at the first append that leaves the log shorter than before, so the checks see it
    // straight after that cut.
    while (log.size() <= RipLogText::kMaxLimit * 2 / 3) {
        const std::string before = log;
        RipLogText::Append(log, std::to_string(appended++) + line, RipLogText::kMaxLimit);
        if (log.size() < before.size()) break;
    }
    // Cut once, near its middle: an empty first line, then whole lines of the newer half.
    EXPECT_LT(log.size(), RipLogText::kMaxLimit * 2 / 3 / 2 + 200);
    EXPECT_GT(log.size(), RipLogText::kMaxLimit * 2 / 3 / 2 - 200);
    ASSERT_EQ(log.substr(0, 2), "\r\n");
    // stoul stops at the first x and yields the number of the first line kept. That line must then
    // still have all of its 99 x.
    const size_t firstNumber = std::stoul(log.substr(2));
    EXPECT_EQ(log.substr(2, std::to_string(firstNumber).size() + 99),
              std::to_string(firstNumber) + std::string(99, 'x'));
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    // The log ends with a line end, after which Lines reports one more, empty line.
    EXPECT_EQ(RipLogText::Lines(log).back(), "");
}

class RipLogWindow : public ::testing::Test {
  protected:
    // An ordinary Qt application is enough here, with no X server asked for. The empty Main.prf is
    // saved before any log window opens, so a test starts without a remembered placement.
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TessalineResources());
        ASSERT_TRUE(main.LoadFrame(IDR_MAINFRAME));
        main.ShowWindow(SW_SHOW);
        app.m_pMainWnd = &main;
        QBXOptsDb prefs;
        prefs.Create();
        ASSERT_EQ(prefs.SaveRes("Main.prf"), 0);
    }
    void TearDown() override {
        // The log windows are children of the main window, so their documents close before it is
        // destroyed. The template is a member and goes later, with the fixture.
        logs.CloseAllDocuments(FALSE);
        main.DestroyWindow();
        tess_test::RunEventsUntil([] { return false; }, 20);
    }
    CRipLogDoc* Open() {
        auto* doc = dynamic_cast<CRipLogDoc*>(logs.OpenDocumentFile(nullptr));
        // The name is a title and not a file that exists; FALSE keeps it out of the list of recent
        // files. The result is null if no log document could be opened, which the callers check.
        if (doc) doc->SetPathName("Log.txt", FALSE);
        return doc;
    }
    static CRipLogView& ViewOf(CRipLogDoc* doc) { return *doc->GetLogView(); }
    // Reads what the Qt control displays, where lines end in "\n", while the view's GetText
    // returns "\r\n". A test can compare the two.
    static std::string Shown(CRipLogDoc* doc) {
        auto* edit = qobject_cast<QPlainTextEdit*>(ViewOf(doc).GetEditCtrl().GetWidget());
        return edit ? edit->toPlainText().toStdString() : "";
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    CWinApp app{"RipLogTest"};
    CMDIFrameWnd main;
    CMultiDocTemplate logs{IDR_RIPLOG, RUNTIME_CLASS(CRipLogDoc), RUNTIME_CLASS(CChildFrame),
                           RUNTIME_CLASS(CRipLogView)};
};

TEST_F(RipLogWindow, AppendedTextsShowAsLinesAndTheWholeLogIsSaved) {
    CRipLogDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(ViewOf(doc).GetEditCtrl().GetWidget()->property("readOnly").toBool());
    doc->AppendText("first\nsecond");
    EXPECT_EQ(ViewOf(doc).GetText(), "first\r\nsecond");
    EXPECT_EQ(Shown(doc), "first\nsecond");

    // Far more than an old 64 KiB buffer took.
    std::string big;
    for (int i = 0; big.size() < 100000; ++i) big += "line " + std::to_string(i) + " of the interpreter's text\n";
    doc->AppendText(big);
    const std::string path = dir.file("saved.txt");
    {
        // The script answers the file chooser with the path while it lives. The command is handled
        // within SendMessage, so the block covers the whole save.
        tess_mfc::DialogScript script;
        script.AnswerChooser({path});
        main.SendMessage(WM_COMMAND, ID_FILE_SAVE);
    }
    // The first text was short and got its "\r\n"; the second is far above the 900 characters and
    // was appended with its bare line ends. The file must hold both just as the log does, down to
    // the last line.
    EXPECT_EQ(tess_test::ReadFileBytes(path), "first\r\nsecond" + big);
    // Saving writes a copy: the document isn't renamed after the chosen file.
    EXPECT_EQ(doc->GetPathName(), "Log.txt");

    doc->ClearLog();
    EXPECT_EQ(ViewOf(doc).GetText(), "");
    EXPECT_EQ(Shown(doc), "");
    // No script is active to answer a question, so the cleared log must let itself be closed
    // without one.
    EXPECT_TRUE(doc->SaveModified());
}

// Pages drawn one after the other hold every line once: the ink bands of all pages are the lines.
TEST_F(RipLogWindow, ThePrintoutContinuesEachPageWhereTheLastStopped) {
    CRipLogDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    const int lines = 90;
    std::string text;
    for (int i = 0; i < lines; ++i) text += "Line " + std::to_string(i) + "\n";
    // The last line has no line end, so the printout has 90 + 1 = 91 lines, the number of bands
    // expected below.
    text += "the end";
    doc->AppendText(text);
    CRipLogView& view = ViewOf(doc);

    const int width = 600, height = 500;
    CDC dc;
    // A bitmap in memory serves as the sheet of paper, so that the drawn page can be read back
    // pixel by pixel.
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, width, height));
    CBitmap* old = dc.SelectObject(&bitmap);
    CPrintInfo info;
    view.OnBeginPrinting(&dc, &info);
    int bands = 0, pages = 0;
    // The view decides where the printout ends; the bound of 100 merely keeps a view that never
    // stops from looping for ever.
    for (info.m_nCurPage = 1; info.m_nCurPage < 100; ++info.m_nCurPage) {
        info.m_rectDraw = CRect(0, 0, width, height);
        // Preset to true for the first page alone. From page 2 on the view has to set it in
        // OnPrepareDC if there is more to print, otherwise the loop ends before drawing.
        info.m_bContinuePrinting = info.m_nCurPage == 1;
        view.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) break;
        // The same bitmap serves each page, so it is painted white first, or the ink of the page
        // before would be counted again.
        dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
        view.OnDraw(&dc);
        ++pages;
        bool inked = false;
        for (int y = 0; y < height; ++y) {
            bool row = false;
            for (int x = 0; x < width && !row; ++x) row = dc.GetPixel(x, y) != RGB(255, 255, 255);
            // A band begins where an inked row follows a blank one. The L of the numbered lines
            // and the h of the last one span the gap under the dot of an i, so a line stays one
            // band.
            if (row && !inked) ++bands;
            inked = row;
            // Ink in the lowest row of pixels means that a line runs over the edge. As inked
            // starts afresh on each page, a line split between two pages would also count twice.
            if (y == height - 1) {
                EXPECT_FALSE(row) << "a line cut at the foot of page " << pages;
            }
        }
    }
    // The old bitmap goes back into the device context before the test's own bitmap is destroyed.
    dc.SelectObject(old);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(bands, lines + 1);

    // The same pages through the desktop's printing, into a PDF.
    const std::string pdf = dir.file("log.pdf");
    // The redirection to a file holds for this one printout and is taken back directly after it.
    tess_mfc::SetPrintToFile(pdf);
    const int printed = tess_mfc::PrintView(view, tess_mfc::PrintMode::kDialog);
    tess_mfc::SetPrintToFile("");
    EXPECT_GT(printed, 0);
    const std::string bytes = tess_test::ReadFileBytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    size_t pdfPages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pdfPages += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pdfPages, size_t(printed));
}

// Closed maximized it opens maximized; closed minimized it opens in its normal place.
TEST_F(RipLogWindow, TheWindowOpensWhereItWasClosed) {
    // For each case: how the window is brought into its state, the show state then expected in
    // Main.prf, and the one it must have when opened again.
    struct Case {
        const char* what;
        std::function<void(CMDIChildWnd&)> state;
        int stored, reopened;
    };
    const std::vector<Case> cases = {
        {"maximized", [](CMDIChildWnd& f) { f.MDIMaximize(); }, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
        {"normal", [](CMDIChildWnd& f) { f.MDIRestore(); }, SW_SHOWNORMAL, SW_SHOWNORMAL},
        {"minimized", [](CMDIChildWnd& f) { f.ShowWindow(SW_SHOWMINIMIZED); }, SW_SHOWNORMAL, SW_SHOWNORMAL},
    };
    // The cases build on one another. The first ends with a maximized window, so the second opens
    // maximized and its MDIRestore really has something to undo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRipLogDoc* doc = Open();
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        auto* frame = dynamic_cast<CMDIChildWnd*>(doc->GetNextView(pos)->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        tess_test::RunEventsUntil([] { return false; }, 50);  // the last case's placement applies
        c.state(*frame);
        tess_test::RunEventsUntil([] { return false; }, 20);
        frame->SendMessage(WM_CLOSE);
        QBXOptsDb prefs;
        ASSERT_EQ(prefs.LoadRes("Main.prf"), 0);
        const std::string stored = prefs.GetString("logWindowState", "");
        // The show state is the part before the first comma; the numbers of the rectangle behind
        // it aren't checked here.
        EXPECT_EQ(stored.substr(0, stored.find(',')), std::to_string(c.stored)) << stored;

        doc = Open();
        ASSERT_NE(doc, nullptr);
        pos = doc->GetFirstViewPosition();
        frame = dynamic_cast<CMDIChildWnd*>(doc->GetNextView(pos)->GetParentFrame());
        tess_test::RunEventsUntil([] { return false; }, 50);
        BOOL maximized = FALSE;
        // MDIGetActive reports through its argument whether the active child is maximized. The
        // window just opened is the active one.
        main.MDIGetActive(&maximized);
        EXPECT_EQ(maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL, c.reopened);
        frame->SendMessage(WM_CLOSE);
    }
}

// A main window that answers the tool tip of one process command.
class TipMain : public CMDIFrameWnd, public ZoomerFrameHost {
  public:
    std::string& ViewerPlacement() override { return placement; }
    bool IsLogFrame(CMDIChildWnd*) override { return false; }
    void ShowInfoPalettes(bool) override {}
    void ShowViewerToolBar(CControlBar*, bool) override {}
    // Returning true claims the tip, false leaves the header untouched for the usual handling. The
    // text is a literal, so the pointer stays valid after the return; the cast just fits the
    // field's type, and nobody may write through it.
    bool GetPluginToolTip(UINT id, NMHDR* header, LRESULT*) override {
        if (id != 32785) return false;
        reinterpret_cast<TOOLTIPTEXTA*>(header)->lpszText = const_cast<char*>("RIP and print");
        return true;
    }
    std::string placement;
};

TEST(RipLogFrame, AProcessCommandsToolTipIsTheMainWindows) {
    tess_test::EnsureQtApp();
    tess_mfc::RegisterResources(&TessalineResources());
    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    CWinApp app{"RipLogTipTest"};
    TipMain main;
    ASSERT_TRUE(main.LoadFrame(IDR_MAINFRAME));
    app.m_pMainWnd = &main;
    CChildFrame* frame = nullptr;
    {
        CMultiDocTemplate logs{IDR_RIPLOG, RUNTIME_CLASS(CRipLogDoc), RUNTIME_CLASS(CChildFrame),
                               RUNTIME_CLASS(CRipLogView)};
        CDocument* doc = logs.OpenDocumentFile(nullptr);
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        frame = dynamic_cast<CChildFrame*>(doc->GetNextView(pos)->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        // One command that the main window answers and one that it declines.
        const struct {
            UINT id;
            const char* tip;
        } cases[] = {{32785, "RIP and print"}, {ID_FILE_OPEN, nullptr}};
        for (const auto& c : cases) {
            // Cleared for each case, so a tip left over from the command before can't pass for an
            // answer.
            TOOLTIPTEXTA tip = {};
            tip.hdr.code = TTN_NEEDTEXTA;
            tip.hdr.idFrom = c.id;
            // The notification goes to the log's frame, which has to ask the main window. hdr is
            // the first member of the structure, which is why the receiver can cast its address
            // back to the whole.
            frame->SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&tip.hdr));
            if (c.tip) EXPECT_STREQ(tip.lpszText, c.tip);
            // Any other command keeps the tip of its own string.
            else EXPECT_TRUE(!tip.lpszText || std::string(tip.lpszText) != "RIP and print");
        }
        logs.CloseAllDocuments(FALSE);
    }
    // The application object was made before the main window and outlives it, so its pointer is
    // cleared before the window is destroyed.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

}  // namespace
