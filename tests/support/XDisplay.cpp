#include "tests/support/XDisplay.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include "tests/support/QtTestApp.h"

extern char** environ;

namespace tess_test {
namespace {

// Without a display (as under CTest), a private X server of our own; it ends by itself once
// its last client, this process, has gone.
void EnsureDisplay() {
    if (std::getenv("DISPLAY")) return;
    static bool started = false;
    if (started) return;
    started = true;
    for (int n = 100 + getpid() % 400, tries = 0; tries < 20; ++n, ++tries) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(socket.c_str(), F_OK) == 0) continue;
        std::string display = ":" + std::to_string(n);
        char* argv[] = {const_cast<char*>("Xvfb"),
                        display.data(),
                        const_cast<char*>("-screen"),
                        const_cast<char*>("0"),
                        const_cast<char*>("1024x768x24"),
                        const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"),
                        const_cast<char*>("-terminate"),
                        nullptr};
        pid_t pid;
        if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv, environ) != 0) return;
        for (int wait = 0; wait < 100 && access(socket.c_str(), F_OK) != 0; ++wait) usleep(50000);
        if (access(socket.c_str(), F_OK) == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            return;
        }
    }
}

}  // namespace

bool EnsureXApp() {
    EnsureDisplay();
    if (!std::getenv("DISPLAY")) return false;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    EnsureQtApp();
    return true;
}

QImage Shoot(QWidget* widget) {
    RunEventsUntil(
        [&] { return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed(); });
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
    actual.save(QString::fromStdString(ArtefactPath(name)));
    const char* update = std::getenv("TESS_UPDATE_REFERENCES");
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
            int delta =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (delta > channelTolerance) {
                ++differing;
                difference.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    result.differingFraction = static_cast<double>(differing) / (static_cast<double>(actual.width()) * actual.height());
    if (differing) difference.save(QString::fromStdString(ArtefactPath(name + "-difference")));
    result.message = std::to_string(differing) + " pixels differ from " + referencePath;
    return result;
}

}  // namespace tess_test
