/*
 * Tests printing through a CUPS queue from end to end: the connection under test submits documents
 * to a private cupsd, whose raw queue forwards them to a fake network printer on loopback. The
 * fixture starts the device first and then the server with the device's port, and points the CUPS
 * client library at that server until TearDown. Tests then compare three views of one job: what
 * the connection returned, the state the queue gives the job, and the bytes the device received.
 * Killing the server or swapping in one that refuses requests provides the failures. Printing runs
 * behind the caller's back, so results are polled for with a bound.
 */
#include "core/base/ErrStack.h"
#include "printers/connections/VeltoWindowsPrinter.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/TempDir.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

// The address has port 0, so bind lets the kernel choose a port and getsockname reads the choice
// back. The socket is closed before returning, because cupsd has to bind the same port itself;
// nothing reserves it in between.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool CanConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A completed connect shows that something is listening on the port, without sending it a
    // request.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A CUPS server of the test's own, in the foreground, with one raw queue "fake" whose device is
// the fake network printer's data port.
class CupsServer {
  public:
    CupsServer(int devicePort) : m_port(FreeLoopbackPort()) {
        const std::string root = m_dir.path();
        // mkdir creates a single level, so "spool" has to come before "spool/tmp". Its modes are
        // cut down by the umask, which is why chmod sets the final ones afterwards.
        for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd"})
            ::mkdir((root + "/" + sub).c_str(), 0777);
        ::chmod(root.c_str(), 0755);
        ::chmod((root + "/spool").c_str(), 0777);
        ::chmod((root + "/spool/tmp").c_str(), 01777);
        // The streams here are temporaries that close at the end of their statement, so the
        // configuration is completely on disk before the fork below.
        std::ofstream(root + "/cupsd.conf") << "Listen 127.0.0.1:" << m_port << "\n"
                                            << "LogLevel warn\nBrowsing Off\nDefaultAuthType None\n"
                                            << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                            << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                                            << "</Policy>\n";
        std::ofstream(root + "/cups-files.conf")
            << "ServerRoot " << root << "\nRequestRoot " << root << "/spool\nTempDir " << root
            << "/spool/tmp\nCacheDir " << root << "/cache\nStateDir " << root << "/state\nErrorLog " << root
            << "/log/error_log\nAccessLog " << root << "/log/access_log\nPageLog " << root
            << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
            << "FileDevice No\nSandboxing Relaxed\n";
        std::ofstream(root + "/printers.conf") << "<Printer fake>\nDeviceURI socket://127.0.0.1:" << devicePort
                                               << "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n";
        // With -f cupsd stays in the foreground, so m_pid remains the server's own process and can
        // be signalled and waited for. If exec fails, the child leaves by _exit, which runs
        // neither the destructors nor the exit handlers it inherited from the test process.
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string conf = root + "/cupsd.conf", files = root + "/cups-files.conf";
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            ::_exit(127);
        }
        // Waits up to 600 x 50 ms, about 30 s, for the port to answer. A child that has already
        // exited is reaped here and m_pid becomes -1, which ends the loop early and keeps later
        // code from signalling a process id that is no longer ours.
        for (int i = 0; i < 600 && m_pid > 0 && !m_running; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_running = CanConnect(m_port);
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_pid = -1;
        }
    }
    ~CupsServer() {
        // Members are destroyed after this body, so cupsd has ended before m_dir, where its spool
        // and logs lie, goes away.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() const { return m_running; }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // The process is already reaped, so the destructor must not signal or wait for it again.
        m_pid = -1;
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Serves as the failure message of the tests; a log that cannot be opened gives an empty
    // string.
    std::string Log() const {
        std::ifstream in(m_dir.path() + "/log/error_log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    // Declared first, so the directory exists when the constructor writes into it and outlasts the
    // rest of the members.
    tess_test::TempDir m_dir;
    int m_port;
    pid_t m_pid = -1;
    // Records that startup succeeded. Kill leaves it unchanged, so it does not tell whether the
    // server still lives.
    bool m_running = false;
};

// Open refuses an empty lock pointer, so the tests pass a lock object that exists but holds no
// resource.
PluginResources::LockPtr AnyLock() {
    return boost::make_shared<PluginResources::Lock>(nullptr, PluginResources::ResourcePtr());
}

// The jobs of the queue "fake" once none is still pending or printing (title and state, in
// job order); empty when they do not settle within a bound that only a hang reaches.
std::vector<std::pair<std::string, ipp_jstate_t>> SettledJobs() {
    for (int wait = 0; wait < 600; ++wait) {
        cups_job_t* jobs = nullptr;
        // Asks for finished jobs too, since the default selection would leave out exactly those
        // the tests look for. The count is 0 or negative when there are no jobs yet or the request
        // fails, and the loop then tries again.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "fake", 0, CUPS_WHICHJOBS_ALL);
        std::vector<std::pair<int, std::pair<std::string, ipp_jstate_t>>> settled;
        // The job states are ordered numerically: pending, held and processing lie below
        // IPP_JSTATE_STOPPED, while canceled, aborted and completed lie above it. Title and state
        // are copied into the pair before cupsFreeJobs releases the array.
        for (int i = 0; i < count; ++i)
            if (jobs[i].state >= IPP_JSTATE_STOPPED) settled.push_back({jobs[i].id, {jobs[i].title, jobs[i].state}});
        cupsFreeJobs(count, jobs);
        if (count > 0 && int(settled.size()) == count) {
            // The pairs begin with the job id, so sorting them gives the order of submission
            // whatever order the server listed them in.
            std::sort(settled.begin(), settled.end());
            std::vector<std::pair<std::string, ipp_jstate_t>> byId;
            for (const auto& job : settled) byId.push_back(job.second);
            return byId;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// The job of one ink on any model, as the document "job".
void SetUpJob(VeltoEG& model, const std::string& path, ErrStack& errs) {
    EXPECT_TRUE(printers_test::SetUpOneInkJob(model, path, errs)) << errs.Format("|");
    EXPECT_TRUE(model.SetDocumentName("job"));
}

// A queue of a CUPS server of the test's own whose device is a loopback printer; the tests run
// only where cupsd can start.
class WindowsPrinterQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a machine without a usable cupsd
        // reports a skip and not a failure.
        if (!cups.Running()) GTEST_SKIP() << "cupsd could not be started in the foreground";
        cupsSetServer(cups.Address().c_str());
    }
    // The server name is state of the CUPS library that outlives the fixture; null restores the
    // default for whatever runs next.
    void TearDown() override { cupsSetServer(nullptr); }

    // The order of these two members matters: cups reads the port from device in its initializer,
    // and on the way out the server stops before its device does.
    tess_test::FakeNetworkPrinter device;
    CupsServer cups{device.DataPort()};
};

// The tile goes in parentheses after the name, and an empty or null tile adds nothing. Bytes
// outside ASCII become one underscore each, so the two UTF-8 bytes C3 B6 give "__". The literal is
// split because "b" would otherwise be read as a further digit of the hex escape.
TEST(WindowsPrinter, DocumentNamesNameTheTile) {
    EXPECT_EQ(VeltoWindowsPrinter::DocumentName("job", "tile 2"), "job (tile 2)");
    EXPECT_EQ(VeltoWindowsPrinter::DocumentName("job", ""), "job");
    EXPECT_EQ(VeltoWindowsPrinter::DocumentName("j\xc3\xb6"
                                                "b",
                                                nullptr),
              "j__b");
}

TEST_F(WindowsPrinterQueue, ARawQueueDeliversTheBytesToItsDevice) {
    VeltoWindowsPrinter printer("fake");
    ErrStack errs;
    printer.Attach(&errs);
    ASSERT_TRUE(printer.Open(AnyLock())) << errs.Format("|");
    ASSERT_TRUE(printer.BeginDocument("job", "1")) << errs.Format("|");
    std::string bytes(10000, '\0');
    // Steps of 3 run through all 256 byte values, so control characters and zeros are covered; a
    // queue that filtered or converted the data would show up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 3 + 7);
    EXPECT_EQ(printer.WriteAll(bytes.data(), static_cast<int>(bytes.size())), 10000);
    EXPECT_TRUE(printer.EndDocument()) << errs.Format("|");
    printer.Close();
    // EndDocument hands the job to the spooler, which forwards it in its own time, so the test
    // polls the device for up to 30 s.
    for (int i = 0; i < 600 && device.ReceivedData().size() < bytes.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(device.ReceivedData(), bytes) << cups.Log();
    printer.Detach(&errs);
}

TEST_F(WindowsPrinterQueue, AModelsJobArrivesByteForByteAndAFailedDocumentIsCancelled) {
    tess_test::TempDir dir;
    printers_test::RasterFile raster;
    raster.planes = {printers_test::RandomPlane(300, 2000, 5)};
    raster.inkNames = {"Black"};
    // A curve, which the cutter cannot cut: the tile's raster document is printed, its cut
    // document fails after it has begun.
    raster.cutPath = "Cut path (ASCII)\n0 0 300 2000\r\n10 10 m\r\n20 20 30 30 40 40 c\r\n";
    const std::string path = dir.file("job.qpm");
    ASSERT_TRUE(WriteRasterFile(path, raster));

    // The reference run: the same job on a model that records its output instead of sending it. It
    // fails at the curve as well, hence -1, but by then the raster bytes are recorded.
    printers_test::RecordingModel<VeltoEG1> recording;
    ErrStack ignored;
    SetUpJob(recording, path, ignored);
    recording.SetPrinter("fake", "Windows printer");
    EXPECT_EQ(recording.Print(), -1);
    const std::string expected = recording.recorder->written;
    recording.SetErrStack(nullptr);
    // What comes before the first ";: EC1" is taken as the raster document, since the real queue
    // should deliver that part alone.
    const std::string rasterDocument = expected.substr(0, expected.find(";: EC1"));
    ASSERT_FALSE(rasterDocument.empty());

    VeltoEG1 model;
    ErrStack errs;
    model.SetPrinterLock(printers_test::RecordingModel<VeltoEG>::AnyLock());
    SetUpJob(model, path, errs);
    ASSERT_TRUE(model.SetPrinter("fake", "Windows printer"));
    // Print reports failure for the job as a whole although its first document has gone out; the
    // job list below shows the two documents apart.
    EXPECT_EQ(model.Print(), -1);
    model.Reset();
    // errs is declared after model and so is destroyed first; the model must let go of it before
    // that.
    model.SetErrStack(nullptr);
    EXPECT_NE(errs.Format("|").find("Error sending path"), std::string::npos) << errs.Format("|");
    const auto jobs = SettledJobs();
    ASSERT_EQ(jobs.size(), 2u) << cups.Log();
    EXPECT_EQ(jobs[0], std::make_pair(std::string("job (@auto)"), IPP_JSTATE_COMPLETED));
    EXPECT_EQ(jobs[1], std::make_pair(std::string("job (Cut path)"), IPP_JSTATE_CANCELED)) << "never printed";
    // A job can count as completed before the fake device has read everything, so the size is
    // polled for up to 10 s more.
    for (int i = 0; i < 200 && device.ReceivedSize() < rasterDocument.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(device.ReceivedSize(), rasterDocument.size()) << "the raster document, and nothing of the cut one";
    EXPECT_TRUE(device.ReceivedData() == rasterDocument) << "byte for byte";
}

TEST_F(WindowsPrinterQueue, ACancelledDocumentIsCancelledInTheQueueAndNoneOfItIsPrinted) {
    VeltoWindowsPrinter printer("fake");
    ErrStack errs;
    bool cancelled = false;
    // The callback reads the flag by reference, so the test can cancel between two writes.
    printer.Attach(&errs, [&] { return cancelled; });
    ASSERT_TRUE(printer.Open(AnyLock())) << errs.Format("|");
    ASSERT_TRUE(printer.BeginDocument("job", "1")) << errs.Format("|");
    const std::string bytes(2 << 20, 'x');
    // The first 2 MiB are accepted in full before the cancel. That makes the later check strict:
    // even data the queue already took must not reach the device.
    EXPECT_EQ(printer.WriteAll(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    cancelled = true;
    EXPECT_EQ(printer.WriteAll(bytes.data(), static_cast<int>(bytes.size())), -1);
    printer.Close();
    EXPECT_TRUE(errs.IsEmpty()) << "a cancel is no failure of the queue: " << errs.Format("|");
    const auto jobs = SettledJobs();
    ASSERT_EQ(jobs.size(), 1u) << cups.Log();
    EXPECT_EQ(jobs[0].second, IPP_JSTATE_CANCELED);
    // Absence cannot be polled for, so the test allows half a second for stray bytes before it
    // expects none.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(device.ReceivedSize(), 0u) << "no byte of a cancelled job is printed";
    printer.Detach(&errs);
}

// A spooler on loopback that refuses every request it is sent.
class RefusingSpooler {
  public:
    RefusingSpooler() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // On failure the constructor returns with m_port 0 and no thread, which is why the
        // destructor asks joinable before it joins.
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 4) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            // accept returns a negative value once the destructor shuts the listening socket down,
            // and that ends the thread.
            for (int client; (client = ::accept(m_socket, nullptr, nullptr)) >= 0;) {
                std::string request;
                char buffer[4096];
                // Reads up to the blank line that closes the HTTP headers, or until the client
                // hangs up; a request body is not waited for.
                for (ssize_t n; request.find("\r\n\r\n") == std::string::npos &&
                                (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;)
                    request.append(buffer, size_t(n));
                // sizeof counts the terminating zero, so one byte less is sent. MSG_NOSIGNAL turns
                // a client that has already gone into an error result in place of a SIGPIPE that
                // would end the test program.
                const char answer[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)!::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    ~RefusingSpooler() {
        ::shutdown(m_socket, SHUT_RDWR);
        // The thread uses m_socket, so the descriptor is closed only after the join; closing it
        // earlier could let its number be reused under a running accept.
        if (m_thread.joinable()) m_thread.join();
        ::close(m_socket);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

  private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The cassette printers need no spooler: none at all lists no queue and is no failure; a
// spooler that answers with a failure is reported.
TEST_F(WindowsPrinterQueue, TheQueuesAreListedNoSpoolerIsNoErrorAndARefusalIsReported) {
    std::vector<std::string> names;
    ErrStack errs;
    EXPECT_TRUE(ListSystemPrintQueues(names, &errs)) << errs.Format("|");
    EXPECT_EQ(names, std::vector<std::string>{"fake"});
    cups.Kill();
    // Emptied by the test, so that the check below sees what this call adds and not the "fake"
    // found before.
    names.clear();
    EXPECT_TRUE(ListSystemPrintQueues(names, &errs));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(errs.IsEmpty()) << errs.Format("|");

    RefusingSpooler refusing;
    // Replaces the address the fixture set; TearDown puts the default back.
    cupsSetServer(refusing.Address().c_str());
    EXPECT_FALSE(ListSystemPrintQueues(names, &errs));
    EXPECT_TRUE(names.empty());
    ASSERT_EQ(errs.GetCount(), 1);
    // rfind with position 0 can match only at the start, so this checks the fixed prefix and
    // leaves the rest of the text to the CUPS library.
    EXPECT_EQ(std::string(errs.GetEntry(0).GetText()).rfind("Error attempting to enumerate local printers: ", 0), 0u)
        << errs.GetEntry(0).GetText();
}

TEST_F(WindowsPrinterQueue, UnknownQueuesAndWritesOutsideADocumentFail) {
    // The lock is valid here, so the failure comes from the name. Its blanks and semicolon must
    // appear unchanged in the message.
    VeltoWindowsPrinter missing("no such queue; echo");
    ErrStack errs;
    missing.Attach(&errs);
    EXPECT_FALSE(missing.Open(AnyLock()));
    EXPECT_NE(errs.Format("|").find("Problem opening printer 'no such queue; echo': "), std::string::npos);
    missing.Detach(&errs);

    VeltoWindowsPrinter printer("fake");
    ErrStack writes;
    printer.Attach(&writes);
    ASSERT_TRUE(printer.Open(AnyLock())) << writes.Format("|");
    // The queue is open but BeginDocument was not called, so the write must fail with a message of
    // its own.
    EXPECT_EQ(printer.WriteAll("abc", 3), -1);
    EXPECT_STREQ(writes.GetEntry(0).GetText(), "Printer document not started.");
    printer.Close();
    printer.Detach(&writes);
}

TEST_F(WindowsPrinterQueue, AFailedWriteAbortsTheDocument) {
    VeltoWindowsPrinter printer("fake");
    ErrStack errs;
    printer.Attach(&errs);
    ASSERT_TRUE(printer.Open(AnyLock())) << errs.Format("|");
    ASSERT_TRUE(printer.BeginDocument("job", nullptr)) << errs.Format("|");
    cups.Kill();
    // 4 MiB is meant to exceed what buffers on the way can hold, so the dead server is noticed
    // during WriteAll. The next test covers the opposite case, where a short write succeeds and
    // the loss shows only at EndDocument.
    const std::string bytes(4 << 20, 'x');
    EXPECT_EQ(printer.WriteAll(bytes.data(), static_cast<int>(bytes.size())), -1);
    EXPECT_NE(errs.Format("|").find("Problem writing to output: "), std::string::npos) << errs.Format("|");
    EXPECT_FALSE(printer.IsOpen()) << "the queue is closed after the abort";
    printer.Detach(&errs);
}

TEST_F(WindowsPrinterQueue, ADocumentTheSpoolerDidNotTakeEndsWithFalse) {
    VeltoWindowsPrinter printer("fake");
    ErrStack errs;
    printer.Attach(&errs);
    ASSERT_TRUE(printer.Open(AnyLock())) << errs.Format("|");
    ASSERT_TRUE(printer.BeginDocument("job", nullptr)) << errs.Format("|");
    EXPECT_EQ(printer.WriteAll("abc", 3), 3) << "a short write stays in the request's buffer";
    cups.Kill();
    // The last point at which the loss can be reported: the write itself returned 3, so callers
    // have to check this result before they count a document as printed.
    EXPECT_FALSE(printer.EndDocument());
    EXPECT_FALSE(errs.IsEmpty());
    printer.Close();
    printer.Detach(&errs);
}

}  // namespace
