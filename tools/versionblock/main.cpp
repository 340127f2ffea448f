// versionblock OUTPUT.c TABLE Name=Value...
// Writes the C source that embeds a version block with the given values into a binary.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "tools/versionblock/VersionBlockWriter.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: versionblock OUTPUT.c TABLE Name=Value...\n";
        return 2;
    }
    try {
        std::vector<versionblock::VersionValue> values;
        for (int i = 3; i < argc; ++i) values.push_back(versionblock::ParseVersionValue(argv[i]));
        const std::string source = versionblock::VersionBlockSource(versionblock::EncodeVersionBlock(argv[2], values));
        // Written beside the target and renamed, so an interrupted build never leaves half a file.
        const std::string output = argv[1];
        const std::string partial = output + ".part";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << source;
            if (!out.flush()) throw std::runtime_error("cannot write " + partial);
        }
        if (std::rename(partial.c_str(), output.c_str()) != 0)
            throw std::runtime_error("cannot rename " + partial + " to " + output);
    } catch (const std::exception& error) {
        std::cerr << "versionblock: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
