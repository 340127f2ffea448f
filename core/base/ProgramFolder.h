#pragma once
#include <string>

// The folder of the running program with a closing '/' ("./" when it cannot be told): the
// libraries the program loads at run time lie beside it.
std::string ProgramFolder();
// The file named by the environment variable variable when it is set and not empty, else the
// file name beside the program.
std::string LibraryBesideProgram(const char* variable, const char* name);
