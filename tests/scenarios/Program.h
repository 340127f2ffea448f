// The program under test, as an operator has it on a machine of its own: the real application
// object started in this process (its own start-up, main frame, menus and accelerators) with
// settings, registry, runtime and temporary folders of the test's own, the real libkelv3nt.so,
// no print spooler, and loopback printers: a network printer at 127.0.0.1 (the configured one)
// and one at 127.0.0.2 that the operator may add, and a USB printer on a pseudo-terminal. The
// folders outlive a restart, so that what one run wrote the next one finds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/DialogScript.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"
#include "tests/tools/fakeprinter/FakePtyPrinter.h"

class CFernhallApp;
class CMainFrame;
class CQueueDoc;
class QWidget;

namespace scenario {

class Program {
  public:
    enum class Settings {
        kNone,        // a fresh machine: no settings at all
        kConfigured,  // Main.prf and print.prf with the network printer at 127.0.0.1
        kUsbPrinter,  // the same with the USB printer on port 0
        // The network printer answers its status but takes no data until StopStalling.
        kStallingPrinter,
    };
    explicit Program(Settings settings = Settings::kConfigured);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the program; a dialog that the start-up opens (the first start's preferences) is
    // answered by atStart. False when the start failed.
    bool Start(const std::function<void(QWidget* dialog)>& atStart = nullptr);
    // File > Exit, as the operator leaves; then the application's exit. False when the main
    // window did not close.
    bool Exit();
    bool Running() const { return m_app != nullptr; }

    CFernhallApp& App() { return *m_app; }
    CMainFrame* Frame() const;
    QWidget* Window() const;
    // The queue's document once a job or the Queue Window made it, else null.
    CQueueDoc* Queue() const;

    // A second start of the real program with this file on its command line, which hands the
    // file to this one; the events of this instance run meanwhile. Its exit code.
    int HandOver(const std::string& file);

    // The boxes shown so far (the script answers them with their default button).
    tess_mfc::DialogScript& Script() { return *m_script; }
    // Fails the test for every box shown since the last call, and forgets them; a box captioned
    // awaited is a known fault whose mend a disabled test waits for, and passes here.
    void ExpectNoBoxes(const char* when, const char* awaited = nullptr);

    const std::string& Folder() const { return m_dir.path(); }
    std::string Resources() const { return m_dir.path() + "/Resources/"; }
    std::string OutputFolder() const { return m_dir.file("out"); }
    std::string TempFolder() const { return m_dir.file("tmp"); }
    // A copy of the file in the folder "in" of the program's own, for jobs that may delete it.
    std::string CopyIn(const std::string& file) const;
    // An option of an option file of the resource folder ("" when missing).
    std::string Option(const std::string& file, const char* key) const;

    tess_test::FakeNetworkPrinter& Printer() { return m_printer; }
    tess_test::FakeNetworkPrinter& SecondPrinter() { return m_secondPrinter; }
    tess_test::FakePtyPrinter& UsbPrinter() { return m_usbPrinter; }

  private:
    class KeptStdErr;

    tess_test::TempDir m_dir;
    std::vector<std::unique_ptr<tess_test::ScopedEnv>> m_env;
    jobs_test::KelvFolder m_kelv;
    tess_test::FakeNetworkPrinter m_printer;
    tess_test::FakeNetworkPrinter m_secondPrinter{tess_test::FakeNetworkPrinter::Misbehaviour::kNone, 0, "127.0.0.2"};
    tess_test::FakePtyPrinter m_usbPrinter;
    std::unique_ptr<tess_mfc::DialogScript> m_script;
    std::unique_ptr<KeptStdErr> m_stdErr;
    std::unique_ptr<CFernhallApp> m_app;
    size_t m_boxesSeen = 0;
};

// The box that the printer lists show on a machine without a print spooler: a known fault whose
// mend the disabled scenarios wait for.
inline constexpr char kNoSpoolerBox[] = "Error getting printer names";

// The corpus file's path, or "" (the scenario skips) when the corpus lacks it.
std::string CorpusInput(const char* name);

}  // namespace scenario
