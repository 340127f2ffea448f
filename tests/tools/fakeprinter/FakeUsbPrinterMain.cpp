// fake-usb-printer: the tests' printer behind a terminal, on its own for scripts/run-main --usb.
// It prints the terminal's device path on its first line, answers status requests as an eg0
// printer holding the four process cassettes (ids 1 to 4), and when its standard input ends
// writes what it received (without the status requests) to the file given and says so.
//
//   fake-usb-printer RECEIVED-FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"
#include "tests/tools/fakeprinter/FakePtyPrinter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fake-usb-printer RECEIVED-FILE\n";
        return 2;
    }
    tess_test::FakePtyPrinter printer;
    printer.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg0"},
                                                             {"RS_STATUS0", "1"},
                                                             {"RS_COLOR0", "1"},
                                                             {"RS_STATUS1", "1"},
                                                             {"RS_COLOR1", "2"},
                                                             {"RS_STATUS2", "1"},
                                                             {"RS_COLOR2", "3"},
                                                             {"RS_STATUS3", "1"},
                                                             {"RS_COLOR3", "4"}}));
    std::cout << printer.DevicePath() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {}
    const std::string data = printer.ReceivedData();
    std::ofstream(argv[1], std::ios::binary) << data;
    std::cout << "The printer was asked for its status " << printer.Requests() << " times and received " << data.size()
              << " bytes: " << argv[1] << std::endl;
    return 0;
}
