// tessaline: the print application.
#include "app/CFernhallApp.h"

int main(int argc, char** argv) {
    CFernhallApp app;
    return AfxWinMain(argc, argv);
}
