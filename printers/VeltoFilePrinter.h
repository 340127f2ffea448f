#pragma once
#include "printers/VeltoHandlePrinter.h"

// A print file: each open creates (or truncates) the file, making its missing folders.
class VeltoFilePrinter : public VeltoHandlePrinter {
  public:
    using VeltoHandlePrinter::VeltoHandlePrinter;
    int GetType() override { return kFile; }
    bool OpenHandle(const std::string& path) override;
};
