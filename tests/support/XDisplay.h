// GUI tests on a real X server: a private Xvfb when the environment has no display, the Qt
// application on it, screenshots of windows, and their comparison with kept reference images.
// Screenshots and differences go to the build tree's test-artefacts folder.
#pragma once

#include <QImage>
#include <string>

class QWidget;

namespace tess_test {

// Starts Xvfb (1024x768x24) for this process unless DISPLAY is set; then the Qt application on
// the xcb platform. False when no X server could be had.
bool EnsureXApp();

// A private X server of its own (1024x768x24) with a window manager (openbox) on it, for
// programs started by the test where placement matters: the display's name for their
// DISPLAY, empty when either could not be started. Both end with the object.
class ManagedDisplay {
  public:
    ManagedDisplay();
    ~ManagedDisplay();
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;
    const std::string& Name() const { return m_name; }

  private:
    std::string m_name;
    int m_server = -1, m_manager = -1;
};

// The window once it is shown and exposed, as its pixels.
QImage Shoot(QWidget* widget);

// ${build}/test-artefacts/<name>.png, the folder made when needed.
std::string ArtefactPath(const std::string& name);

struct ImageComparison {
    bool sameSize = false;
    double differingFraction = 1.0;  // pixels whose channels differ by more than the tolerance
    std::string message;
};

// Compares shot with the reference image at referencePath: pixels count as equal when no
// channel differs by more than channelTolerance. Writes the shot, and a difference image when
// they differ, as artefacts under name. With TESS_UPDATE_REFERENCES=1 in the environment the
// shot becomes the reference.
ImageComparison CompareWithReference(const QImage& shot, const std::string& referencePath, const std::string& name,
                                     int channelTolerance = 24);

}  // namespace tess_test
