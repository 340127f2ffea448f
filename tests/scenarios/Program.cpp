/*
 * Runs the application object inside the test process against a folder tree, environment variables
 * and loopback printers of the test's own. The constructor prepares these and may write settings.
 * Start then builds the application and its dialog script, and Exit takes both down again, so one
 * Program can be started several times over the same folders. HandOver spawns a second process
 * that inherits this environment, while the waiting here keeps the first instance's events going.
 */
#include "tests/scenarios/Program.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "app/CFernhallApp.h"
#include "app/CMainFrame.h"
#include "core/options/QBXOptsDb.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "tests/app/ProgramSettings.h"
#include "tests/scenarios/Operator.h"
#include "tests/support/Corpus.h"

extern char** environ;

namespace scenario {

// The program sends its standard error stream to its log file; the test's comes back after.
class Program::KeptStdErr {
  public:
    KeptStdErr() : m_fd(::dup(2)) {}
    ~KeptStdErr() {
        ::dup2(m_fd, 2);
        ::close(m_fd);
    }

  private:
    // A duplicate of descriptor 2, taken at construction. The destructor puts it back over
    // whatever descriptor 2 has become, then closes the duplicate.
    int m_fd;
};

namespace {

// A printer of the eg0 model with the four process colours' cassettes (ids 1 to 4) in its slots.
std::string FourCassettes() {
    // Slots count from 0 but cassette ids from 1, so slot 0 answers with id 1 and slot 3 with id
    // 4.
    return tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg0"},
                                                  {"RS_STATUS0", "1"},
                                                  {"RS_COLOR0", "1"},
                                                  {"RS_STATUS1", "1"},
                                                  {"RS_COLOR1", "2"},
                                                  {"RS_STATUS2", "1"},
                                                  {"RS_COLOR2", "3"},
                                                  {"RS_STATUS3", "1"},
                                                  {"RS_COLOR3", "4"}});
}

// The connection to a loopback printer goes to its ports; a silent one is given up soon.
void PointAt(const char* address, tess_test::FakeNetworkPrinter& printer) {
    auto* ip = dynamic_cast<VeltoIPPrinter*>(GetPrinter(nullptr, "ethernet", address).get());
    if (!ip) return;
    ip->SetPorts(printer.QueryPort(), printer.DataPort());
    ip->Timeouts().receiveMs = 200;
}

}  // namespace

Program::Program(Settings settings)
    : m_kelv(KELV3NT_PATH, true, KELV3NT_FOLDER),
      m_printer(settings == Settings::kStallingPrinter ? tess_test::FakeNetworkPrinter::Misbehaviour::kStallData
                                                       : tess_test::FakeNetworkPrinter::Misbehaviour::kNone) {
    for (const char* d : {"runtime", "tmp", "out"}) ::mkdir(m_dir.file(d).c_str(), 0700);
    auto env = [&](const char* name, std::string value) {
        // Held in m_env, the variables last as long as the Program, across restarts, and
        // HandOver's child receives them through environ.
        m_env.push_back(std::make_unique<tess_test::ScopedEnv>(name, value));
    };
    env("QPMResDir", m_dir.path());
    env("XDG_RUNTIME_DIR", m_dir.file("runtime"));
    env("TESSALINE_REGISTRY_DB", m_dir.file("registry.sqlite"));
    // No print spooler on this machine.
    env("CUPS_SERVER", m_dir.file("no-cups.sock"));
    env("TMPDIR", TempFolder());
    env("TESSALINE_USB_LIBRARY", TESS_USB_LIBRARY);
    std::filesystem::create_symlink(m_usbPrinter.DevicePath(), m_dir.file("usb0"));
    // With port 0 the pattern gives usb0, the name of the link made above; kUsbPrinter writes that
    // same "0" as its port.
    env("VELTOEG1_DEVICE", m_dir.file("usb%d"));
    m_printer.SetAnswer(FourCassettes());
    m_secondPrinter.SetAnswer(FourCassettes());
    m_usbPrinter.SetAnswer(FourCassettes());
    PointAt("127.0.0.1", m_printer);
    PointAt("127.0.0.2", m_secondPrinter);
    // kStallingPrinter gets the same ethernet settings as kConfigured; only the printer's
    // behaviour, chosen in the initialiser list, differs.
    if (settings != Settings::kNone) {
        const bool usb = settings == Settings::kUsbPrinter;
        EXPECT_EQ(app_test::WriteProgramSettings(m_dir.path(), TempFolder(), OutputFolder(), KELV3NT_FOLDER,
                                                 usb ? "usb" : "ethernet", usb ? "0" : "127.0.0.1"),
                  0);
    }
}

Program::~Program() {
    // Members are destroyed only after this body, so the application still has its printers,
    // folders and environment while it exits.
    if (m_app) Exit();
}

bool Program::Start(const std::function<void(QWidget*)>& atStart) {
    if (m_app) return false;
    // Each start gets a new script, so the count of boxes already seen goes back to 0 with it.
    m_script = std::make_unique<tess_mfc::DialogScript>();
    m_boxesSeen = 0;
    // Must come before InitInstance, or the duplicate could be of the log file instead of the
    // test's stream.
    m_stdErr = std::make_unique<KeptStdErr>();
    m_app = std::make_unique<CFernhallApp>();
    bool started = false;
    auto start = [&] { started = m_app->InitInstance(); };
    if (atStart) {
        WithModal(start, atStart);
    } else {
        // A dialog nobody expected at this start is a failure, and is closed.
        QTimer watch;
        // InitInstance does not return while a modal dialog runs, so the check relies on the timer
        // firing inside that dialog's own event loop.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                ADD_FAILURE() << "the start opened " << Describe(modal) << " \"" << modal->windowTitle().toStdString()
                              << "\"";
                Shoot(modal, "unexpected-at-start");
                modal->close();
            }
        });
        watch.start(100);
        start();
    }
    if (!started || !Frame()) {
        ADD_FAILURE() << "the program did not start";
        // The script is kept here, unlike in Exit, so boxes from a failed start can still be read.
        m_app->ExitInstance();
        m_app.reset();
        m_stdErr.reset();
        return false;
    }
    WaitFor([&] { return Window()->isVisible(); }, 10000);
    Settle(100);
    return true;
}

bool Program::Exit() {
    if (!m_app) return false;
    bool closed = true;
    if (QWidget* window = Window(); window && window->isVisible()) {
        // Becomes null if closing deletes the window, which counts as closed below; a plain
        // pointer would dangle.
        QPointer<QWidget> main = window;
        if (ChooseMenu(main, {"File", "Exit"})) {
            // The main loop ends with the main window, as the program's own does; its end also
            // lets the next start's dialogs run their loops again.
            QTimer bound;
            // Ends the loop after 20 seconds if the window stays; the exit code is ignored, as the
            // window's visibility decides the result.
            bound.setSingleShot(true);
            QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            bound.start(20000);
            QApplication::exec();
        }
        closed = !main || !main->isVisible();
        if (!closed) ADD_FAILURE() << "File > Exit left the main window open";
    }
    m_app->ExitInstance();
    Settle(20);
    m_app.reset();
    m_stdErr.reset();
    // Goes last, so the script exists throughout the shutdown. Afterwards Script() has nothing to
    // refer to and ExpectNoBoxes returns at once, so boxes must be checked before Exit.
    m_script.reset();
    return closed;
}

CMainFrame* Program::Frame() const { return m_app ? m_app->GetMainFrame() : nullptr; }

QWidget* Program::Window() const {
    CMainFrame* frame = Frame();
    return frame && frame->GetSafeHwnd() ? frame->GetWidget() : nullptr;
}

CQueueDoc* Program::Queue() const { return m_app ? m_app->GetQueueDocument(false) : nullptr; }

int Program::HandOver(const std::string& file) {
    // Local copies, because argv needs writable characters.
    std::string program = TESS_PROGRAM, argument = file;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The second instance needs no window: it hands over and ends.
    tess_test::ScopedEnv offscreen{"QT_QPA_PLATFORM", std::string("offscreen")};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "could not start " << program;
        return -1;
    }
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so WaitFor can keep polling. A blocking
    // wait would stop this instance from handling the file, and any sheet it opens, while the
    // child is still running.
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 120000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the second instance did not end";
        return -1;
    }
    // A child ended by a signal gives -1, the same value as a failed spawn or a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Program::ExpectNoBoxes(const char* when, const char* awaited) {
    if (!m_script) return;
    const auto& boxes = m_script->Boxes();
    // Starts after the boxes earlier calls covered: if one call saw a single box, the next begins
    // at index 1. An awaited caption excuses only its own boxes; others in the range still fail.
    for (size_t i = m_boxesSeen; i < boxes.size(); ++i)
        if (!awaited || boxes[i].caption != awaited)
            ADD_FAILURE() << when << ": a box \"" << boxes[i].caption << "\": " << boxes[i].text;
    m_boxesSeen = boxes.size();
}

std::string Program::CopyIn(const std::string& file) const {
    namespace fs = std::filesystem;
    fs::create_directories(m_dir.file("in"));
    const fs::path copy = fs::path(m_dir.file("in")) / fs::path(file).filename();
    // Overwriting lets a scenario call this again for the same file and get the same path back,
    // even after a job deleted or kept the earlier copy.
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return copy.string();
}

std::string Program::Option(const std::string& file, const char* key) const {
    // Loaded anew from disk on each call, so the answer is what was saved, not what the running
    // program holds in memory.
    QBXOptsDb db;
    if (db.Load((Resources() + file).c_str()) != 0) return "";
    return db.GetString(key, "");
}

std::string CorpusInput(const char* name) {
    const std::string path = tess_test::CorpusFile(name);
    // Opening the file is the test, so one that exists but cannot be read also gives "".
    return std::ifstream(path) ? path : std::string();
}

}  // namespace scenario
