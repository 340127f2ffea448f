#pragma once
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "printing/PluginPrint.h"
#include "printing/PrintOptionSheet.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

namespace print_test {

// A sandbox for print jobs: the resource folder, the registry and the print queues of the test's
// own, so that nothing leaves the machine.
struct PrintSandbox {
    tess_test::TempDir temp;
    tess_test::ScopedEnv resources{"QPMResDir", temp.path()};
    tess_test::ScopedRegistry registry{temp.file("registry.sqlite")};
    // No spooler: a socket that does not exist.
    tess_test::ScopedEnv cups{"CUPS_SERVER", temp.file("no-cups.sock")};
    std::string folder = temp.path() + "/Resources/";

    PrintSandbox() { ::mkdir(folder.c_str(), 0700); }
    void WriteResource(const std::string& name, const std::string& text) const { std::ofstream(folder + name) << text; }
};

// The sheet of the options dialog as a test plays it: it keeps what it was shown and answers as
// told, after an optional change of the options.
struct RecordingSheet : PrintOptionSheet {
    int answer = 0;
    std::vector<PrintOptionSheet::Setup> shown;
    std::function<void(QBXOptsDb&)> edit;
    int Run(const Setup& setup) override {
        shown.push_back(setup);
        if (edit && setup.jobOptions) edit(*setup.jobOptions);
        return answer;
    }
};

// A printer model that records the calls of the print stage in order; its connection records the
// stream (or, with toFile, the model writes the print file itself).
template <class Model>
class CallRecordingModel : public printers_test::RecordingModel<Model> {
    using Base = printers_test::RecordingModel<Model>;

  public:
    std::vector<std::string> calls;
    bool realPrinter = false;  // SetPrinter opens the named destination
    std::function<int()> print;

    ErrStack* SetErrStack(ErrStack* e) override { return Note("SetErrStack"), Model::SetErrStack(e); }
    bool OpenInput(const char* p) override { return Note("OpenInput"), Model::OpenInput(p); }
    bool SetPrinter(const char* name, const char* type) override {
        Note("SetPrinter");
        return realPrinter ? Model::SetPrinter(name, type) : Base::SetPrinter(name, type);
    }
    void SetCompression(bool on) override { Note("SetCompression"), Model::SetCompression(on); }
    bool SetJobName(const char* n) override { return Note("SetJobName"), Model::SetJobName(n); }
    bool SetDocumentName(const char* n) override { return Note("SetDocumentName"), Model::SetDocumentName(n); }
    bool SetCopies(int c) override { return Note("SetCopies " + std::to_string(c)), Model::SetCopies(c); }
    bool IsPrintFile() override { return Note("IsPrintFile"), Model::IsPrintFile(); }
    bool SetCassettes(int count, const int* ids, const char* const* handling, const int* order, const int* passes,
                      bool reverse) override {
        std::string text = "SetCassettes";
        for (int i = 0; i < count; ++i)
            text += " " + std::to_string(ids[i]) + ":" + handling[i] + ":" + std::to_string(order[i]) + ":" +
                    std::to_string(passes[i]);
        Note(text);
        return Model::SetCassettes(count, ids, handling, order, passes, reverse);
    }
    bool SetXResolution(const Ostrel::Quantity& r) override { return Note("SetXResolution"), Model::SetXResolution(r); }
    void BuildMediaList() override { Note("BuildMediaList"), Model::BuildMediaList(); }
    bool SetTiling(const Ostrel::Dimension& t, const Ostrel::Quantity& o, int s, bool w) override {
        return Note("SetTiling"), Model::SetTiling(t, o, s, w);
    }
    bool SetHorizontalOffset(const Ostrel::Quantity& o) override {
        return Note("SetHorizontalOffset"), Model::SetHorizontalOffset(o);
    }
    bool SetTileGap(const Ostrel::Quantity& g) override { return Note("SetTileGap"), Model::SetTileGap(g); }
    bool SetJobGap(const Ostrel::Quantity& g) override { return Note("SetJobGap"), Model::SetJobGap(g); }
    void SetOffsetCMYK(bool on) override { Note("SetOffsetCMYK"), Model::SetOffsetCMYK(on); }
    void SetProgress(PIProgress* p, PIProgressRow* r) override { Note("SetProgress"), Model::SetProgress(p, r); }
    void SetLog(VirtualLog* l) override { Note("SetLog"), Model::SetLog(l); }
    int Print() override {
        Note("Print");
        return print ? print() : Model::Print();
    }
    void Reset() override { Note("Reset"), Model::Reset(); }

  private:
    void Note(const std::string& call) { calls.push_back(call); }
};

}  // namespace print_test
