// The RIP library's callbacks: text to the job log, status codes and preflight findings to the
// RIP state and the job status, progress to the rows, and pages to the raster sink.
#include <exception>

#include "core/base/StringResource.h"
#include "core/base/VirtualLog.h"
#include "jobs/raster/Raster.h"
#include "jobs/rip/PluginRIP.h"

namespace {

// One row ties a library status code to a preflight type and to the job option that must be on for
// the finding to reject the job. Codes may share a type: 209 and 210 both lead to type 6 and one
// option.
struct PreflightCode {
    int code;
    int type;
    const char* option;
};

// The findings the library and the input analysis report, their types and the job options that
// reject them.
constexpr PreflightCode kPreflightCodes[] = {
    {200, 1, "PFE_MissingFonts"},     {201, 2, "PFE_TrueTypeFonts"}, {202, 3, "PFE_RGBImages"},
    {203, 4, "PFE_RGBColors"},        {204, 8, "PFE_LowResImages"},  {205, 9, "PFE_SpotColors"},
    {206, 10, "PFE_PresepPSFile"},    {207, 11, "PFE_OPIComment"},   {208, 7, "PFE_JPEGCompImages"},
    {209, 6, "PFE_LABColors"},        {210, 6, "PFE_LABColors"},     {211, 12, "PFE_PDFTransparency"},
    {212, 13, "PFE_JBIG2CompImages"},
};

// The text is chosen by preflight type, not by status code, so findings that share a type share a
// message.
struct PreflightText {
    int type;
    unsigned id;  // 0: no string of its own
    const char* fallback;
};

constexpr PreflightText kPreflightTexts[] = {
    {1, 566, "Preflight Error: There is a missing font"},
    {2, 567, "Preflight Error: TrueType font detected"},
    {3, 569, "Preflight Error: RGB image detected"},
    {4, 570, "Preflight Error: RGB colors detected"},
    {6, 571, "Preflight Error: Lab colors detected"},
    {7, 573, "Preflight Error: JPEG compressed image"},
    {8, 574, "Preflight Error: Low resolution image"},
    {9, 575, "Preflight Error: A spot color was detected"},
    {10, 576, "Preflight Error: This file is a preseparated Postscript or PDF"},
    {12, 577, "Preflight Error: PDF Transparency detected"},
    {13, 0, "Preflight Error: JBIG2 compression detected"},
};

// States may share a string: 3 and 4 both show text 284.
struct StateText {
    int state;
    unsigned id;
    const char* fallback;
};

constexpr StateText kStateTexts[] = {
    {1, 282, "Initializing"}, {2, 283, "Idle"},     {3, 284, "Interpreting"}, {4, 284, "Interpreting"},
    {5, 286, "Rendering"},    {6, 285, "Flushing"}, {7, 287, "Ready"},        {8, 288, "Synced"},
    {9, 289, "Error"},        {10, 291, "Halting"}, {11, 292, "Terminated"},
};

// Callbacks without a context argument find their job through the thread they run on. The result
// is null when that thread's plug-in is not a RIP job, so each caller tests it.
PluginRIP* CallingJob() { return dynamic_cast<PluginRIP*>(Plugin::FromCurrentThread()); }

// A fault of the raster sink fails the job and the page.
int SinkFault(PluginRIP* job, const char* operation) {
    // The operation name goes into the log line, so a maintainer can tell which sink call threw.
    const std::string text =
        LoadStringText(738, "An error occurred in the RIP pipeline, therefore no correct output could be generated.") +
        "  (" + operation + ")\n";
    // OnRipStderr both logs the text and calls Fail, so no separate status change is needed here.
    // The -1 goes back to the library as the result of the callback.
    job->OnRipStderr(text.c_str(), int(text.size()));
    return -1;
}

// The common path of the Qv callbacks: context is the PluginRIP pointer, and call receives the job
// and its raster sink. What the sink returns goes back unchanged. Exceptions are caught here
// because they must not unwind through the library's own frames.
template <class F>
int ToSink(void* context, const char* operation, F call) {
    auto* job = static_cast<PluginRIP*>(context);
    // Without a job or a sink the answer is 1, which differs from the -1 of a sink that threw.
    if (!job || !job->GetRaster()) return 1;
    try {
        return call(*job, *job->GetRaster());
    } catch (...) {
        return SinkFault(job, operation);
    }
}

}  // namespace

std::string PluginRIP::PreflightErrorText(int type) {
    // Type 13 has id 0, so its fallback is returned directly and no string resource is asked for.
    for (const PreflightText& t : kPreflightTexts)
        if (t.type == type) return t.id ? LoadStringText(t.id, t.fallback) : t.fallback;
    return LoadStringText(578, "Preflight Error - Unknown type");
}

std::string PluginRIP::StateName(int state) {
    // A state without a row, such as 0, gives the question marks instead of a resource text.
    for (const StateText& t : kStateTexts)
        if (t.state == state) return LoadStringText(t.id, t.fallback);
    return "???";
}

int PluginRIP::OnRipStdout(const char* text, int length) {
    // After a rejection the interpreter's further output is not logged.
    const bool rejected = m_status == kFailed && m_preflightType >= 1 && m_preflightType <= 13;
    // The text comes with a length, so it is copied into a string to give Write the terminating
    // zero it needs. An empty or null text is skipped, but the cancel check below still runs.
    if (text && length > 0 && !rejected && m_jobLog) m_jobLog->Write(std::string(text, size_t(length)).c_str(), false);
    return CheckContinue() ? 0 : 1;
}

// A job the user cancelled stays cancelled whatever the library says while it stops.
void PluginRIP::Fail() {
    // The exchange succeeds only while the status is still kOk, in one atomic step. A cancel set
    // between a separate test and store would be overwritten. When the exchange fails, running
    // receives the actual status, which is not needed.
    int running = kOk;
    m_status.compare_exchange_strong(running, kFailed);
}

int PluginRIP::OnRipStderr(const char* text, int length) {
    // Error text is logged even after a preflight rejection, unlike the text in OnRipStdout.
    if (text && length > 0 && m_jobLog) m_jobLog->Write(std::string(text, size_t(length)).c_str(), false);
    // This stands outside the condition above, so an error call fails the job even when it brings
    // no text.
    Fail();
    return CheckContinue() ? 0 : 1;
}

int PluginRIP::OnRipMessage(const char* text, int length) {
    if (text && length > 0 && m_jobLog) m_jobLog->Write(std::string(text, size_t(length)).c_str(), false);
    return CheckContinue() ? 0 : 1;
}

int PluginRIP::OnRipStatus(int code) {
    // Code 5 moves the RIP to state 6. From then on Write sends no generated text, and SendFile
    // leaves this state in place instead of setting state 9.
    if (code == 5) {
        WriteLog(StateName(kStateFlushing).c_str());
        m_ripState = kStateFlushing;
        Fail();
    } else {
        for (const PreflightCode& p : kPreflightCodes) {
            if (p.code != code) continue;
            // A finding counts only when its option is on; otherwise it leaves no trace. Only the
            // latest type is remembered, so a repeat in direct succession is dropped: after code
            // 209 set type 6, code 210 logs nothing. A different type in between lets the message
            // appear again.
            if (m_jobOptions.GetBool(p.option) && p.type != m_preflightType) {
                WriteLog((PreflightErrorText(p.type) + "\n").c_str(), false);
                // Together with the failed status this value makes OnRipStdout drop the
                // interpreter's further output.
                m_preflightType = p.type;
                Fail();
            }
            // Each code has a single row, so the search ends here whether or not the option was
            // on.
            break;
        }
    }
    return CheckContinue() ? 0 : 1;
}

int PluginRIP::OnRipProgress(const char* name, int page, int percent) {
    // The stored number does more than label row 0: the feed code reads it after sending an input,
    // and 0 there means that no page was reported.
    if (page != m_pageNumber) {
        m_pageNumber = page;
        m_rows[0].text = FormatStringText(208, "Page %1", {page});
        if (m_progress) m_progress->PostRowUpdate(m_rows[0]);
    }
    // A plug-in that returns false here keeps its own text and count in row 1; the row is still
    // posted below.
    if (WantsPlateProgress()) {
        m_rows[1].text = name ? name : "";
        m_rows[1].done = percent;
    }
    if (m_progress) m_progress->PostRowUpdate(m_rows[1]);
    return CheckContinue() ? 0 : 1;
}

// The static entries only find the job and pass the call on. A thread without a RIP job gets -1,
// while the members themselves answer 0 to go on or 1 to stop.
int PluginRIP::RipStdoutProc(const char* text, int length) {
    PluginRIP* job = CallingJob();
    return job ? job->OnRipStdout(text, length) : -1;
}

int PluginRIP::RipStderrProc(const char* text, int length) {
    PluginRIP* job = CallingJob();
    return job ? job->OnRipStderr(text, length) : -1;
}

int PluginRIP::RipStatusProc(int code) {
    PluginRIP* job = CallingJob();
    return job ? job->OnRipStatus(code) : -1;
}

// The library stores this entry and never calls it, so it takes no text.
int PluginRIP::RipMessageProc() {
    // With null and 0 nothing is logged, so this call comes down to the cancel check.
    PluginRIP* job = CallingJob();
    return job ? job->OnRipMessage(nullptr, 0) : -1;
}

int PluginRIP::RipProgressProc(const char* name, int page, int percent) {
    PluginRIP* job = CallingJob();
    return job ? job->OnRipProgress(name, page, percent) : -1;
}

int PluginRIP::RasterCheckProc(void* context, int code, const char* text) {
    // The context is the job that QvBeginPageProc hands to the sink together with this function.
    // It is used without a test, so the two must stay paired. The messages collect in
    // m_rasterErrors, and a null text becomes an empty one.
    static_cast<PluginRIP*>(context)->m_rasterErrors.Push(code, text ? text : "");
    return 0;
}

int PluginRIP::QvBeginPageProc(int value, void* context) {
    return ToSink(context, "BeginPage", [value](PluginRIP& job, Raster& sink) {
        // The lambda captures nothing; the row it reports to comes in through c, which is the
        // context of row 0 or row 1 passed below.
        auto progress = [](void* c, int row, int v, const char* text) {
            return Plugin::OnRowProgress(static_cast<PIProgressContext*>(c), row, v, text);
        };
        return sink.BeginPage(value, RasterCheckProc, &job, progress, job.GetRowContext(0), progress,
                              job.GetRowContext(1));
    });
}

int PluginRIP::QvNewStreamProc(QBXopt_db* attributes, void* context) {
    return ToSink(context, "NewStream", [attributes](PluginRIP& job, Raster& sink) {
        // Recording on both sides of NewStream enters a name the sink already holds before the
        // call as well as the one it holds afterwards.
        job.RecordOutputFile();
        const int r = sink.NewStream(attributes);
        job.RecordOutputFile();
        return r;
    });
}

int PluginRIP::QvWriteBandProc(uint8_t** planes, int planeCount, int firstLine, int lines, int zero, void* context) {
    return ToSink(context, "WriteBand",
                  [&](PluginRIP&, Raster& sink) { return sink.WriteBand(planes, planeCount, firstLine, lines, zero); });
}

int PluginRIP::QvCloseStreamProc(void* context) {
    return ToSink(context, "CloseStream", [](PluginRIP& job, Raster& sink) {
        // The first stream note is entered as an output file before the sink closes the stream.
        // The test for empty is needed because front has no defined result on an empty container.
        if (!sink.GetStreamNotes().empty()) job.AddOutputFile(sink.GetStreamNotes().front().c_str());
        const int r = sink.CloseStream();
        // The library goes on after a page it could not close; the job does not count it done.
        job.RecordOutputFile();
        if (r != 0) job.Fail();
        return r;
    });
}

int PluginRIP::QvWritePageProc(void* context) {
    return ToSink(context, "WritePage", [](PluginRIP&, Raster& sink) { return sink.WritePage(nullptr); });
}

namespace {

// The QBX procedures reach the sink of the job whose worker calls; without one they give the
// answers that make the library give up: no handle for an open, 1 for the others.
template <class F>
int ToQbxSink(F call) {
    // These procedures get no job context, only the sink's handle, so the job is looked up anew at
    // every call.
    PluginRIP* job = CallingJob();
    if (!job || !job->GetRaster()) return 1;
    return call(*job, *job->GetRaster());
}

// A line or a name taken while the job must stop still stops it.
int GoOn(PluginRIP& job, int result) { return result == 0 && !job.CheckContinue() ? 1 : result; }

}  // namespace

void* PluginRIP::RasOpenProc(const char* name, int format, const char* mode, int options) {
    PluginRIP* job = CallingJob();
    if (!job || !job->GetRaster()) return nullptr;
    // The name enters the output list before the sink opens it, so it is listed even when the open
    // gives no handle.
    if (name) job->AddOutputFile(name);
    return job->GetRaster()->RasOpen(name, format, mode, options);
}

int PluginRIP::RasCloseProc(void* handle) {
    return ToQbxSink([&](PluginRIP&, Raster& sink) { return sink.RasClose(handle); });
}

int PluginRIP::RasGeometryProc(void* handle, int width, int height, double widthIn, double heightIn, int bits,
                               int samples, int kind, int unit) {
    return ToQbxSink([&](PluginRIP&, Raster& sink) {
        return sink.RasGeometry(handle, width, height, widthIn, heightIn, bits, samples, kind, unit);
    });
}

int PluginRIP::RasLwPaletteProc(void* handle, int count, const void* palette, int flag) {
    return ToQbxSink([&](PluginRIP&, Raster& sink) { return sink.RasLwPalette(handle, count, palette, flag); });
}

int PluginRIP::RasCompressionProc(void* handle, int compression, int quality) {
    return ToQbxSink([&](PluginRIP&, Raster& sink) { return sink.RasCompression(handle, compression, quality); });
}

int PluginRIP::RasWriteLineProc(void* handle, const uint8_t* line, int index, int plate) {
    // GoOn changes only a success: a line the sink took with 0 becomes 1 when the job must stop,
    // while a sink error such as 5 goes back as 5.
    return ToQbxSink(
        [&](PluginRIP& job, Raster& sink) { return GoOn(job, sink.RasWriteLine(handle, line, index, plate)); });
}

int PluginRIP::RasEndPlateProc(void* handle) {
    return ToQbxSink([&](PluginRIP&, Raster& sink) { return sink.RasEndPlate(handle); });
}

// The page record carries the page's file name after its first 32-bit field.
int PluginRIP::RasOutputNameProc(int format, void* pageRecord) {
    return ToQbxSink([&](PluginRIP& job, Raster& sink) {
        // The name starts 4 bytes into the record and is read as zero-terminated text. It is
        // entered before the sink receives the same record.
        if (pageRecord) job.AddOutputFile(static_cast<const char*>(pageRecord) + sizeof(int32_t));
        return GoOn(job, sink.RasOutputName(format, pageRecord));
    });
}

int PluginRIP::RasNamesProc(void* handle, const char* names, const void* values) {
    return ToQbxSink([&](PluginRIP&, Raster& sink) { return sink.RasNames(handle, names, values); });
}
