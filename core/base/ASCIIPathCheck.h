#pragma once
#include "core/base/ASCIIPath.h"

// The path check as callers write it, ASCIIPathCheck(label, path, show, 0): an ASCIIPath
// whose copy is null when the path was refused.
class ASCIIPathCheck : public ASCIIPath {
  public:
    ASCIIPathCheck(const char* label, const char* path, bool show, HWND owner = nullptr)
        : ASCIIPath(label, path, show, owner) {}
    ASCIIPathCheck(const char* label, const std::string& path, bool show, HWND owner = nullptr)
        : ASCIIPath(label, path, show, owner) {}
};
