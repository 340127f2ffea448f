// Documents, views and templates in MDI frames: the command route through the active child,
// activation, the child's menu, updates, closing, painting and a subclassed MDI client.
#include <gtest/gtest.h>

#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/CDocument.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CView.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/ResourceTables.h"
#include "tests/platform/mfc/TestDialogs.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"

const tess_mfc::ResourceTables& TestDialogResources();

namespace {

// The classes below append to this one log, so its order shows which object acted first. SetUp
// clears it before each test, and a test clears it again to drop the entries that opening
// documents left.
std::vector<std::string> g_log;

class NotesDoc : public CDocument {
    DECLARE_DYNCREATE(NotesDoc)

  public:
    // The entry is the tests' proof that a document really went away. The title can still be read
    // here because the CDocument part is destroyed only after this body.
    ~NotesDoc() override { g_log.push_back("deleted " + std::string(GetTitle())); }
    std::string m_text = "hello";

  protected:
    void OnBeta() { g_log.push_back("beta in " + std::string(GetTitle())); }
    // Writes the bare characters without a length or terminator, so the saved file holds exactly
    // the five bytes of "hello". Loading leaves m_text as it was.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar.Write(m_text.data(), static_cast<UINT>(m_text.size()));
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(NotesDoc, CDocument)
BEGIN_MESSAGE_MAP(NotesDoc, CDocument)
ON_COMMAND(ID_TEST_BETA, OnBeta)
END_MESSAGE_MAP()

// Paints its client area in one colour.
class NotesView : public CView {
    DECLARE_DYNCREATE(NotesView)

  public:
    void OnInitialUpdate() override { g_log.push_back("initial update"); }
    void OnUpdate(CView*, LPARAM hint, CObject*) override { g_log.push_back("update " + std::to_string(hint)); }
    // Fills the whole client area, so a pixel from the middle of the view is enough to show that
    // drawing reached the widget.
    void OnDraw(CDC* dc) override {
        RECT r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, RGB(200, 30, 40));
    }
};

IMPLEMENT_DYNCREATE(NotesView, CView)

// A form of the exchange dialog's controls.
class CopiesForm : public CFormView {
    DECLARE_DYNCREATE(CopiesForm)

  public:
    CopiesForm() : CFormView(IDD_TEST_EXCHANGE) {}
    // One line serves both directions: the exchange object decides whether m_copies goes to the
    // control or comes back from it. Text that is not a number makes the exchange fail and leaves
    // m_copies unchanged.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_TEST_COPIES, m_copies); }
    int m_copies = 3;
};

IMPLEMENT_DYNCREATE(CopiesForm, CFormView)

class NotesFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(NotesFrame)

  protected:
    // Runs in the frame that loses the activation as well as in the one that gains it. The title
    // is read when the message arrives, so the log shows the window text of that moment and not
    // the document's title.
    void OnMDIActivate(BOOL active, CWnd*, CWnd*) {
        CString title = GetWindowText();
        g_log.push_back((active ? "activate " : "deactivate ") + std::string(title));
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(NotesFrame, CMDIChildWnd)
BEGIN_MESSAGE_MAP(NotesFrame, CMDIChildWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

class MainFrame : public CMDIFrameWnd {
  protected:
    void OnAlpha() { g_log.push_back("alpha in main"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
ON_COMMAND(ID_TEST_ALPHA, OnAlpha)
END_MESSAGE_MAP()

// The MDI client taken over by the program: it paints the background and leaves the MDI
// messages to the client it took over.
class Background : public CWnd {
  protected:
    // Returning TRUE reports the background as erased, so that no default erasing follows over
    // this colour.
    BOOL OnEraseBkgnd(CDC* dc) {
        RECT r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, RGB(10, 200, 90));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Background, CWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class DocView : public testing::Test {
  protected:
    // The order matters: the Qt application must exist before any widget, and the resources must
    // be registered before LoadFrame looks up its id. Clearing the log keeps entries of an earlier
    // test out of this one.
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TestDialogResources());
        g_log.clear();
        ASSERT_TRUE(main.LoadFrame(IDR_TEST_FRAME));
        main.ShowWindow(SW_SHOW);
        app.m_pMainWnd = &main;  // templates put their frames into the main window
        notes = new CMultiDocTemplate(IDR_TEST_NOTES, RUNTIME_CLASS(NotesDoc), RUNTIME_CLASS(NotesFrame),
                                      RUNTIME_CLASS(NotesView));
    }
    // The documents close while their template still exists, and the child frames go before the
    // main window that holds them. The condition given to the event loop is never true, so it runs
    // for its full time limit.
    void TearDown() override {
        notes->CloseAllDocuments(FALSE);
        delete notes;
        main.DestroyWindow();
        tess_test::RunEventsUntil([] { return false; }, 20);  // frames delete themselves
    }
    QStringList MenuTitles() const {
        QStringList titles;
        for (QAction* a : qobject_cast<QMainWindow*>(main.GetWidget())->menuBar()->actions()) titles << a->text();
        return titles;
    }
    // Takes the document's first view, so the document must have at least one. GetNextView also
    // moves pos on, which is of no use here because pos is local.
    CFrameWnd* FrameOf(CDocument* doc) const {
        POSITION pos = doc->GetFirstViewPosition();
        return doc->GetNextView(pos)->GetParentFrame();
    }

    CWinApp app{"DocViewTest"};
    MainFrame main;
    CMultiDocTemplate* notes = nullptr;
};

TEST_F(DocView, NewDocumentsOpenInChildFramesAndTheActiveOneTakesCommandsFirst) {
    CDocument* first = notes->OpenDocumentFile(nullptr);
    ASSERT_NE(first, nullptr);
    first->SetTitle("one");
    CFrameWnd* firstFrame = FrameOf(first);
    // Only this frame is renamed. The second keeps the template's "Note" even after its document
    // is called "two", which lets the activation entries below tell the frames apart.
    firstFrame->SetWindowText("one");
    CDocument* second = notes->OpenDocumentFile(nullptr);
    ASSERT_NE(second, nullptr);
    second->SetTitle("two");
    EXPECT_EQ(second->GetTitle(), "two");
    EXPECT_EQ(dynamic_cast<CMDIChildWnd*>(FrameOf(second))->GetMDIFrame(), &main);
    EXPECT_EQ(main.MDIGetActive(), FrameOf(second));
    EXPECT_EQ(main.GetActiveDocument(), second);

    // The active child's document answers commands before the main frame; others reach it.
    g_log.clear();
    // ID_TEST_BETA is mapped only in NotesDoc and ID_TEST_ALPHA only in MainFrame. With "two"
    // active, the first command ends in that document, while the second finds no handler there and
    // goes on to the main frame.
    main.SendMessage(WM_COMMAND, ID_TEST_BETA);
    main.SendMessage(WM_COMMAND, ID_TEST_ALPHA);
    // Switching sends two activation messages, first to the frame that is left and then to the new
    // one. The same command afterwards lands in document "one".
    main.MDIActivate(firstFrame);
    main.SendMessage(WM_COMMAND, ID_TEST_BETA);
    EXPECT_EQ(g_log, (std::vector<std::string>{"beta in two", "alpha in main", "deactivate Note", "activate one",
                                               "beta in one"}));
    EXPECT_EQ(notes->GetFirstDocPosition() != nullptr, true);
}

TEST_F(DocView, TheActiveChildsMenuStandsWhileItIsActive) {
    EXPECT_EQ(MenuTitles(), QStringList{"&File"});
    CDocument* doc = notes->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(MenuTitles(), QStringList{"&Notes"});
    // The menu is checked straight after this call, with no event loop between, so the main menu
    // has to be back by the time the close message returns.
    FrameOf(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(MenuTitles(), QStringList{"&File"});
}

TEST_F(DocView, ViewsHearUpdatesAndClosingTheLastFrameClosesTheDocument) {
    CDocument* doc = notes->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(g_log.front(), "initial update");
    // Drops the entries from opening, so that the comparison below proves that the view heard one
    // update and nothing else.
    g_log.clear();
    doc->UpdateAllViews(nullptr, 7);
    EXPECT_EQ(g_log, std::vector<std::string>{"update 7"});
    // This is the document's only frame, so closing it must empty the template's list and delete
    // the document. The deletion has to be the last entry, after the frame's own messages.
    FrameOf(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(notes->GetFirstDocPosition(), nullptr);
    EXPECT_EQ(g_log.back(), "deleted Note");
}

TEST_F(DocView, ChildrenCascadeTileAndMaximize) {
    CDocument* a = notes->OpenDocumentFile(nullptr);
    CDocument* b = notes->OpenDocumentFile(nullptr);
    ASSERT_TRUE(a && b);
    QWidget* wa = FrameOf(a)->GetWidget();
    QWidget* wb = FrameOf(b)->GetWidget();
    main.MDITile();
    // Tiled frames may not overlap. Cascaded ones must overlap but start at different points, so
    // the two layouts cannot be mistaken for each other.
    EXPECT_FALSE(wa->geometry().intersects(wb->geometry()));
    main.MDICascade();
    EXPECT_TRUE(wa->geometry().intersects(wb->geometry()));
    EXPECT_NE(wa->pos(), wb->pos());
    // Filled by MDIGetActive through its optional argument. It is read once after maximizing and
    // once after restoring, so that both values are seen.
    BOOL maximized = FALSE;
    main.MDIMaximize(FrameOf(b));
    EXPECT_EQ(main.MDIGetActive(&maximized), FrameOf(b));
    EXPECT_TRUE(maximized);
    main.MDIRestore(FrameOf(b));
    main.MDIGetActive(&maximized);
    EXPECT_FALSE(maximized);
}

TEST_F(DocView, AViewPaintsThroughItsDeviceContext) {
    CDocument* doc = notes->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    QWidget* view = doc->GetNextView(pos)->GetWidget();
    // The view gets its size from the frame's layout, which may need events to run. Grabbing
    // earlier could give an empty or tiny picture.
    tess_test::RunEventsUntil([&] { return view->width() > 10; });
    QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull()) << view->width() << "x" << view->height() << " " << view->isVisible();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(200, 30, 40));
}

TEST_F(DocView, ASubclassedMdiClientPaintsAndStillAnswersTheMdiMessages) {
    // A local object takes over a window that outlives it, so it must let go with UnsubclassWindow
    // before the test ends. TearDown destroys the main window only later.
    Background background;
    ASSERT_TRUE(background.SubclassWindow(main.m_hWndMDIClient));
    EXPECT_EQ(CWnd::FromHandle(main.m_hWndMDIClient), &background);
    CDocument* doc = notes->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(main.MDIGetActive(), FrameOf(doc));  // WM_MDIGETACTIVE reached the client taken over
    QWidget* viewport = main.GetMdiArea()->viewport();
    QImage shot = viewport->grab().toImage();
    // A point near the bottom left corner, where the new child frame is not expected to cover the
    // background.
    EXPECT_EQ(shot.pixelColor(2, shot.height() - 3), QColor(10, 200, 90));
    background.UnsubclassWindow();
    EXPECT_NE(CWnd::FromHandle(main.m_hWndMDIClient), &background);
}

TEST_F(DocView, SavingSerializesAndAFailedSaveSaysSo) {
    tess_test::TempDir dir;
    auto* doc = static_cast<NotesDoc*>(notes->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    std::string path = dir.path() + "/notes.txt";
    EXPECT_TRUE(doc->OnSaveDocument(path.c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "hello");
    // Has to exist before the failing save, because it records the message box which that save
    // raises.
    tess_mfc::DialogScript script;
    // The directory "missing" was not created, so the file cannot be opened for writing. The save
    // must then return FALSE and name the path in a single box.
    EXPECT_FALSE(doc->OnSaveDocument((dir.path() + "/missing/notes.txt").c_str()));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_NE(script.Boxes()[0].text.find("missing/notes.txt"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DocView, AFormViewShowsItsTemplatesControlsAndExchangesItsMembers) {
    // This template is local and separate from the fixture's, and TearDown closes only the
    // documents of notes. The test therefore closes its own at the end, before forms goes out of
    // scope.
    CMultiDocTemplate forms(IDR_TEST_NOTES, RUNTIME_CLASS(NotesDoc), RUNTIME_CLASS(NotesFrame),
                            RUNTIME_CLASS(CopiesForm));
    CDocument* doc = forms.OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    auto* form = dynamic_cast<CopiesForm*>(doc->GetNextView(pos));
    ASSERT_NE(form, nullptr);
    CWnd* copies = form->GetDlgItem(IDC_TEST_COPIES);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->GetWindowText(), "3");  // the initial update filled the controls
    copies->SetWindowText("5");
    EXPECT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ(form->m_copies, 5);
    tess_mfc::DialogScript script;
    // Not a number, so the exchange fails: UpdateData returns FALSE, one message box is recorded
    // and the 5 read before stays in the member.
    copies->SetWindowText("five");
    EXPECT_FALSE(form->UpdateData(TRUE));
    EXPECT_EQ(form->m_copies, 5);
    EXPECT_EQ(script.Boxes().size(), 1u);
    forms.CloseAllDocuments(FALSE);
}

}  // namespace
