#pragma once
#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "printers/models/VeltoEG.h"

namespace printers_test {

// A connection that keeps what it is sent, document by document, and fails where a test says.
class RecordingPrinter : public VeltoPrinter {
  public:
    RecordingPrinter() : VeltoPrinter("recording") {}
    bool Read(std::string&, const char*) override { return false; }
    bool IsOpen() override { return open; }
    bool CanQueryStatus() override { return false; }
    bool HasFlowControl() override { return false; }
    bool DoOpen(const LockPtr&) override { return open = true; }
    bool ListChannels(PrinterStatus&) override { return true; }
    int DoWrite(const char* bytes, int length) override {
        if (failAfter >= 0 && static_cast<int>(written.size()) + length > failAfter) return -1;
        written.append(bytes, static_cast<size_t>(length));
        writes.push_back(length);
        return length;
    }
    void DoClose() override { open = false; }
    bool BeginDocument(const char* document, const char* tile) override {
        documents.push_back(std::string(document) + "|" + tile);
        return true;
    }
    bool EndDocument() override {
        ++ends;
        return !failEndDocument;
    }

    bool open = false;
    int failAfter = -1;  // bytes taken before every write fails; -1 never
    bool failEndDocument = false;
    std::string written;
    std::vector<int> writes;  // the length of every write taken
    std::vector<std::string> documents;
    int ends = 0;
};

// A printer model whose connection is a recording one, whatever the printer's name.
template <class Model>
class RecordingModel : public Model {
  public:
    boost::shared_ptr<RecordingPrinter> recorder = boost::make_shared<RecordingPrinter>();

    RecordingModel() { this->SetPrinterLock(AnyLock()); }
    bool SetPrinter(const char* name, const char* type) override {
        this->m_printer = recorder;
        this->AttachPrinter(this->m_printer);
        this->m_printerName = name;
        this->m_printerType = type;
        return true;
    }
    static VeltoPrinter::LockPtr AnyLock() {
        return boost::make_shared<PluginResources::Lock>(nullptr, PluginResources::ResourcePtr());
    }
};

// Sets the model up for a job of the raster file at path whose one ink prints on cassette 4;
// false when the file is refused or the channel table is.
inline bool SetUpOneInkJob(VeltoEG& model, const std::string& path, ErrStack& errs) {
    model.SetErrStack(&errs);
    const int id = 4, order = 1, passes = 1;
    const char* handling = "process";
    return model.OpenInput(path.c_str()) && model.SetCassettes(1, &id, &handling, &order, &passes, false);
}

// A printer model printing through a connection of the test's own, whatever the printer's name.
template <class Model>
class ModelOn : public Model {
  public:
    explicit ModelOn(VeltoPrinterPtr connection) : m_connection(std::move(connection)) {
        this->SetPrinterLock(RecordingModel<Model>::AnyLock());
    }
    bool SetPrinter(const char* name, const char* type) override {
        this->m_printer = m_connection;
        this->AttachPrinter(this->m_printer);
        this->m_printerName = name;
        this->m_printerType = type;
        return true;
    }

  private:
    VeltoPrinterPtr m_connection;
};

}  // namespace printers_test
