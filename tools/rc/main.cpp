// tess_rc SCRIPT OUTPUT FUNCTION [HEADER...]: compiles a resource script into C++ tables.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/rc/RcCompiler.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: tess_rc SCRIPT OUTPUT FUNCTION [HEADER...]\n";
        return 2;
    }
    tess_rc::RcOptions options;
    options.scriptPath = argv[1];
    options.functionName = argv[3];
    for (int i = 4; i < argc; ++i) options.includes.push_back(argv[i]);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    std::ostringstream script;
    script << in.rdbuf();
    try {
        std::string code = tess_rc::CompileResources(script.str(), options);
        // Written beside and renamed, so a failed run leaves no half file for the build.
        std::string temp = std::string(argv[2]) + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << code;
            if (!out) {
                std::cerr << temp << ": cannot write\n";
                return 1;
            }
        }
        if (std::rename(temp.c_str(), argv[2]) != 0) {
            std::cerr << argv[2] << ": cannot write\n";
            return 1;
        }
    } catch (const tess_rc::RcError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
