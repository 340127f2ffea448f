/*
 * Gives window tests an X display and compares their screenshots with stored images. EnsureXApp
 * makes sure of a display before it creates the Qt application, while ManagedDisplay runs a second
 * server with a window manager for as long as the object lives. Both get their server from
 * StartServer. Shoot takes a picture of a widget once it is on screen, and CompareWithReference
 * measures how far it is from the reference and saves images for inspection.
 */
#include "tests/support/XDisplay.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/QtTestApp.h"

extern char** environ;

namespace tess_test {
namespace {

// Starts Xvfb on a free display from first on: its name, and its process in *server; empty
// when none started. With terminate it ends by itself once its last client has gone.
std::string StartServer(int first, bool terminate, pid_t* server) {
    for (int n = first, tries = 0; tries < 20; ++n, ++tries) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        // An existing socket means that the number is taken, or was left behind, so the next one
        // is tried.
        if (access(socket.c_str(), F_OK) == 0) continue;
        std::string display = ":" + std::to_string(n);
        std::vector<char*> argv = {const_cast<char*>("Xvfb"),        display.data(),
                                   const_cast<char*>("-screen"),     const_cast<char*>("0"),
                                   const_cast<char*>("1024x768x24"), const_cast<char*>("-nolisten"),
                                   const_cast<char*>("tcp")};
        if (terminate) argv.push_back(const_cast<char*>("-terminate"));
        argv.push_back(nullptr);
        pid_t pid;
        // If the program cannot be started at all, another display number would not help.
        if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) return {};
        // Waits up to 100 times 50 ms, about 5 seconds, for the server to create its socket.
        for (int wait = 0; wait < 100 && access(socket.c_str(), F_OK) != 0; ++wait) usleep(50000);
        if (access(socket.c_str(), F_OK) == 0) {
            *server = pid;
            return display;
        }
        // No socket appeared, so this server is ended and reaped before the next number is tried.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return {};
}

// Without a display (as under CTest), a private X server of our own; it ends by itself once
// its last client, this process, has gone.
void EnsureDisplay() {
    if (std::getenv("DISPLAY")) return;
    static bool started = false;
    if (started) return;
    // Set before the attempt, so a failed start is not repeated at each call.
    started = true;
    pid_t server = -1;
    // The first number depends on the process, so that tests running side by side seldom begin at
    // the same one: process 12345 starts at 100 + 345 = 445.
    const std::string display = StartServer(100 + getpid() % 400, true, &server);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
}

// Ends a process of ours and reaps it.
void End(pid_t pid) {
    // kill with 0 or -1 would signal a whole group of processes, so an unset pid must stop here.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

ManagedDisplay::ManagedDisplay() {
    pid_t server = -1;
    const std::string display = StartServer(500 + getpid() % 400, false, &server);
    if (display.empty()) return;
    m_server = server;
    std::vector<std::string> env;
    // The child gets its own copy of the environment with DISPLAY replaced; this process keeps its
    // own value.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, as a growing vector may move its strings.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
    pid_t manager = -1;
    if (posix_spawnp(&manager, "openbox", nullptr, nullptr, argv, envp.data()) != 0) return;
    m_manager = manager;
    usleep(500000);  // the manager takes over the screen before the first window maps
    int status = 0;
    // The manager has already exited and this call has reaped it. Its pid may be used again, so it
    // is forgotten and the destructor does not signal it.
    if (waitpid(manager, &status, WNOHANG) == manager) {
        m_manager = -1;
        return;
    }
    // Assigned last, so the name is set only when both server and manager are running.
    m_name = display;
}

ManagedDisplay::~ManagedDisplay() {
    // The manager goes first, as it is a client of the server.
    End(m_manager);
    End(m_server);
}

bool EnsureXApp() {
    EnsureDisplay();
    if (!std::getenv("DISPLAY")) return false;
    // Qt picks its platform when the application is created, so this must come before EnsureQtApp.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    EnsureQtApp();
    return true;
}

QImage Shoot(QWidget* widget) {
    RunEventsUntil(
        [&] { return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed(); });
    // The condition is never true, so this runs events up to its limit and lets late repaints
    // arrive.
    RunEventsUntil([] { return false; }, 200);
    return widget->grab().toImage();
}

std::string ArtefactPath(const std::string& name) {
    std::string folder = TESS_ARTEFACT_DIR;
    mkdir(folder.c_str(), 0755);
    return folder + "/" + name + ".png";
}

ImageComparison CompareWithReference(const QImage& shot, const std::string& referencePath, const std::string& name,
                                     int channelTolerance) {
    ImageComparison result;
    QImage actual = shot.convertToFormat(QImage::Format_RGB32);
    // Saved before any comparison, so the shot can be looked at even when the reference is missing
    // or has another size.
    actual.save(QString::fromStdString(ArtefactPath(name)));
    const char* update = std::getenv("TESS_UPDATE_REFERENCES");
    // In update mode the shot becomes the reference and is then read back and compared like any
    // other.
    if (update && std::strcmp(update, "1") == 0) actual.save(QString::fromStdString(referencePath));
    QImage reference(QString::fromStdString(referencePath));
    if (reference.isNull()) {
        result.message = "no reference image at " + referencePath;
        return result;
    }
    reference = reference.convertToFormat(QImage::Format_RGB32);
    if (reference.size() != actual.size()) {
        result.message = "the shot is " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) +
                         ", the reference " + std::to_string(reference.width()) + "x" +
                         std::to_string(reference.height());
        return result;
    }
    result.sameSize = true;
    QImage difference(actual.size(), QImage::Format_RGB32);
    difference.fill(Qt::white);
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            QRgb a = actual.pixel(x, y), b = reference.pixel(x, y);
            // The largest difference of the three channels counts: (10, 20, 30) against (12, 29,
            // 30) gives 9, which differs at a tolerance of 8 but not at 9.
            int delta =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (delta > channelTolerance) {
                ++differing;
                difference.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    // A share between 0 and 1: 12 differing pixels in a 400 by 300 shot give 0.0001.
    result.differingFraction = static_cast<double>(differing) / (static_cast<double>(actual.width()) * actual.height());
    if (differing) difference.save(QString::fromStdString(ArtefactPath(name + "-difference")));
    result.message = std::to_string(differing) + " pixels differ from " + referencePath;
    return result;
}

}  // namespace tess_test
