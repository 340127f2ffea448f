// tessaline: the print application.
#include "app/CFernhallApp.h"
#include "app/RunOnce.h"

int main(int argc, char** argv) {
    CFernhallApp app;
    app.SetRunOnce(RunOnce::TakeSwitch(argc, argv));
    return AfxWinMain(argc, argv);
}

// In the sanitizer builds: the X platform's D-Bus and fontconfig caches live until the process
// ends, which the leak checker would report as ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
