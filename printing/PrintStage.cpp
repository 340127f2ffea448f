// The print job on its worker: the RIP stage when the job rips, then the print stage, which
// waits for its printer, sets the printer model up from the job options in a fixed order, prints
// the ripped raster file and reports into the print log, copied into the job log at the end.
#include <strings.h>

#include <cstring>

#include "core/base/LineText.h"
#include "core/base/RegularFile.h"
#include "core/base/SplitString.h"
#include "core/base/StringResource.h"
#include "core/base/VirtualLog.h"
#include "jobs/JobWindows.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"
#include "printers/models/MediaEntry.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginPrint.h"
#include "printing/PrintState.h"

namespace {

Ostrel::Quantity DotsPerMillimetre(int dots) { return Ostrel::Quantity(dots, Ostrel::UnitsDotsPerMillimetre()); }

// The printer as the log names it.
std::string ShownPrinterName(const std::string& name) {
    // The prefix test is anchored at position 0, and dropping the first four characters leaves the
    // bare port: "\\.\LPT1" is shown as "LPT1:". PrintStage looks for that colon at index 4 when
    // it picks the wording for the job log.
    if (name.rfind("\\\\.\\LPT", 0) == 0) return name.substr(4) + ":";
    return name;
}

}  // namespace

// Text gathers in m_printLog until ReportPrintResult copies it to the job log. With withErrors
// set, the collected error stack is appended and then cleared, so a later message does not repeat
// the same errors.
void PluginPrint::PrintLog(const std::string& text, bool withErrors) {
    m_printLog << text;
    if (withErrors) {
        m_printLog << m_printErrors.Format("\n");
        m_printErrors.Clear();
    }
}

// Runs the RIP preparation or the plain one, then settles which stages will run and how many
// progress rows they need. Run and PrintStage rely on the m_flags and m_rowCount left here.
int PluginPrint::Prepare() {
    if (m_model) m_model->Reset();
    int r;
    if (m_flags & kRip) {
        if (m_dll) m_dll->SetQvRasCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, this, m_jobOptions.GetDb());
        r = PluginRIP::Prepare();
    } else {
        r = Plugin::Prepare();
    }
    if (m_progress) {
        // These options can only take the print stage away from a job that rips; a print-only job
        // ignores them. Viewing replaces printing, so kView and kPrint are not both left set by
        // it.
        if (m_flags & kRip) {
            if (m_jobOptions.GetBool("printing_riponly")) m_flags &= ~kPrint;
            if (m_jobOptions.GetBool("printing_ripview")) m_flags = (m_flags & ~kPrint) | kView;
        }
        // Ripping takes two rows and printing one, so a job doing both has three. With neither
        // flag set, m_rowCount keeps its earlier value.
        switch (m_flags & (kRip | kPrint)) {
        case kRip: m_rowCount = 2; break;
        case kPrint: m_rowCount = 1; break;
        case kRip | kPrint: m_rowCount = 3; break;
        default: break;
        }
        m_progress->PostRowCount(m_rowCount);
        // The print row is the last one: index 2 of three when the job also rips, index 0 when it
        // only prints. PrintStage finds its row by the same rule.
        if ((m_flags & kPrint) && m_rowCount > 0) {
            PIProgressRow& last = m_rows[m_rowCount - 1];
            last.done = 0;
            last.text.clear();
            m_progress->PostRowUpdate(last);
        }
    }
    // The input is scanned for colors only if nothing has filled m_colorUsage yet. A failed scan
    // becomes the result of the whole preparation.
    if (r == 0 && (m_flags & kRip) && m_colorUsage.GetFiles().empty()) {
        r = m_colorUsage.AddFile(m_input);
        m_colorUsage.TakeFirstFileInfo();
        if (r != 0) WriteLog(m_colorUsage.GetError().c_str());
    }
    return r;
}

// Takes the job through ripping, removal of the source, printing or viewing. The outcome is
// carried in two values: r, the returned error code, and m_status, which also tells a cancel from
// a failure. Each later step checks both.
int PluginPrint::Run() {
    m_printLog.str("");
    int r = 0;
    if (m_flags & kRip) {
        m_stage = kStageRip;
        m_jobOptions.SetBool("PFE_MissingFonts", true);
        r = PluginRIP::Run();
        // A RIP stage that stopped short failed, whether or not a callback said so: its report
        // must not call it a success.
        if (r != 0 && m_status == kOk) m_status = kFailed;
        // The status is saved before the RIP stage is finished and restored from m_ripStatus
        // below, so the print stage starts from the RIP's own outcome whatever Finish does to
        // m_status.
        m_ripStatus = m_status;
        PluginRIP::Finish();
        if (r == 0 && m_ripStatus == kOk && m_outputFiles) RecordLastRippedFile(m_outputFiles->GetPath().c_str());
    } else {
        // A print-only job has no RIP verdict, so neutral values are set to let it pass the checks
        // below.
        m_preflightType = 0;
        m_ripStatus = kOk;
    }
    m_status = m_ripStatus;
    // A nonzero preflight type stops deletion, printing and viewing even when r is 0, and further
    // down it turns kOk into kFailed.
    const bool rejected = m_preflightType != 0;
    // The source goes only after a RIP that succeeded and was not rejected. Printing does not need
    // it any more, since that stage reads the ripped files.
    if (r == 0 && !rejected && m_status == kOk && (m_flags & kRip) && m_jobOptions.GetBool("printing_deletepsfile")) {
        // A group was ripped as one input: all its files go.
        std::vector<std::string> inputs;
        // GetInputPath ends the loop with its first null. Without a group the path is null at
        // once, the list stays empty and m_input is used instead.
        for (int i = 0; const char* path = m_group ? GetInputPath(i) : nullptr; ++i) inputs.push_back(path);
        if (inputs.empty()) inputs.push_back(m_input);
        for (const std::string& input : inputs)
            if (!DeleteFileA(input.c_str()))
                PrintLog("Error deleting file \"" + LineText(input) + "\": " + SystemErrorText(GetLastError()) + "\n");
    }

    // Set even when nothing will be printed, because ReportResult chooses the report by this
    // stage.
    m_stage = kStagePrint;
    if (r == 0 && !rejected && (m_flags & kPrint) && m_status == kOk) {
        // Every ripped page is printed, in the order the pages were ripped.
        std::vector<std::string> files;
        if (m_flags & kRip) {
            for (PIFile* f = m_outputFiles; f; f = static_cast<PIFile*>(f->GetNext())) files.push_back(f->GetPath());
        } else {
            // Without a RIP stage the input itself is taken as the ripped raster file.
            files.push_back(m_input);
        }
        r = PrintStage(files);
    }
    // Only kOk is changed, so a cancel keeps its own status and is reported as one.
    if (m_status == kOk && (r != 0 || rejected)) m_status = kFailed;
    // A cancel is no printing error: the report says it once, as a cancel.
    if (r != 0 && m_jobLog && m_status != kCancelled) {
        PrintLog(LoadStringText(852, "Error printing.") + "\n", true);
    } else if (r == 0 && !rejected && m_status == kOk && (m_flags & kView) && m_outputFiles) {
        ViewJobFile(m_outputFiles->GetPath());
    }
    // PrintStage has error returns that skip its own reset of the model; this one covers them.
    if (m_model) m_model->Reset();
    return r;
}

// Needs m_model to be set, which PrintStage checks before its first call. On failure the reason is
// already in the print log, so callers only pass the error on.
bool PluginPrint::OpenToPrint(const std::string& file) {
    // A pipe or a device would hold the job until a writer came, and no cancel reaches it there.
    if (!IsRegularFile(file)) {
        PrintLog("Error opening file \"" + LineText(file) + "\" to print: it is not a regular file.\n");
        return false;
    }
    if (m_model->OpenInput(file.c_str())) return true;
    PrintLog("Error opening file \"" + LineText(file) + "\" to print.\n", true);
    return false;
}

// Prints the files in order as one job and returns 0, -1 or the code from the model's Print. The
// printer is held from Acquire until Release, across all pages, so pages of another job cannot
// come between them.
int PluginPrint::PrintStage(const std::vector<std::string>& files) {
    if (files.empty() || files.front().empty()) {
        PrintLog("There is no ripped raster file to print.\n");
        return -1;
    }
    if (!m_model) {
        PrintLog("No printer model.\n");
        return -1;
    }
    const std::string& first = files.front();
    m_model->SetErrStack(&m_printErrors);
    // The first file is opened before waiting for a printer, so an unreadable file fails at once
    // instead of after the queue. The page loop therefore skips opening page 0.
    if (!OpenToPrint(first)) return -1;
    const char* type = m_jobOptions.GetString("printing_printer_type", nullptr);
    if (!type) {
        PrintLog("Error getting printer type from registry.\n");
        return -1;
    }
    PIProgressRow& last = m_rows[m_rowCount > 0 ? m_rowCount - 1 : 0];
    // A result of 2 means the printer is held. Otherwise the job waits and asks again after each
    // resume, since being resumed does not by itself grant the printer.
    while (Acquire(typeid(PrinterResource)) != 2) {
        // Nobody would ever give a printer that is not configured back.
        if (!IsAnyRegistered(typeid(PrinterResource))) {
            PrintLog("The printer \"" + LineText(ShownPrinterName(m_jobOptions.GetString("printing_printer", ""))) +
                     "\" (" + LineText(type) + ") is not one of the configured printers.\n");
            return -1;
        }
        last.caption = "Waiting for printer...";
        if (!WaitForResume(last) || m_status == kCancelled) return -1;
    }
    if (m_status == kCancelled) return -1;
    m_model->SetPrinterLock(FindHeld(typeid(PrinterResource)));
    const int r = SetUpModel(first);
    // The printer must be given back here, because the Release after the page loop is not reached.
    if (r != 0) {
        Release(typeid(PrinterResource));
        return r;
    }

    m_model->SetProgress(m_progress, &last);
    // A cancel of this job alone ends its print as the channel's cancel of every job does.
    m_model->SetJobCancelled([this] { return m_status == kCancelled; });
    const std::string name = m_jobOptions.GetString("printing_printer", "");
    if (m_jobLog) m_model->SetLog(m_jobLog);
    int printed = 0;
    // The first page with a nonzero result ends the loop, and the remaining pages are not printed.
    for (size_t page = 0; page < files.size() && printed == 0; ++page) {
        const std::string& file = files[page];
        if (page > 0 && !OpenToPrint(file)) {
            printed = -1;
            break;
        }
        if (m_jobLog) {
            const std::string shown = ShownPrinterName(name);
            std::string kind = "Velto EG1/EG2/EG3";
            // A type of "file" replaces the printer wording unless the target is a parallel port.
            // With type "file", "LPT1:" has its colon at index 4 and is still logged as the
            // printer, while "/tmp/out.prn" is logged as "file".
            if (strcasecmp(type, "file") == 0 && !(shown.rfind("LPT", 0) == 0 && shown.size() > 4 && shown[4] == ':'))
                kind = type;
            WriteLog(
                FormatStringText(850, "\nPrinting file \"%1\"\n   to %2 (%3)", {LineText(file), kind, LineText(shown)})
                    .c_str());
        }
        last.caption = LoadStringText(851, "Printing");
        if (m_progress) m_progress->PostRowUpdate(last);
        m_model->SetErrStack(&m_printErrors);
        // True for every page but the last: three files give true, true, false.
        m_model->SetMorePagesFollow(page + 1 < files.size());
        printed = m_model->Print();
    }
    // Released before the files are deleted, so a waiting job need not wait for the cleanup.
    Release(typeid(PrinterResource));
    m_model->Reset();
    // Only files this job ripped are deleted, and only once every page has printed; a print-only
    // job keeps its input. A failed deletion is logged but leaves the result unchanged.
    if (printed == 0 && (m_flags & kRip) && m_jobOptions.GetBool("printing_deleteprintfile"))
        for (const std::string& file : files)
            if (!DeleteFileA(file.c_str()))
                PrintLog(FormatStringText(853, "Error deleting RIP'ed file \"%1\":  %2",
                                          {LineText(file), SystemErrorText(GetLastError())}) +
                         "\n");
    return printed;
}

// Steps 8 to 18: the model takes the job's settings in the order the printer expects them.
int PluginPrint::SetUpModel(const std::string& file) {
    // Returns 0 once the settings are taken. The first refusal ends the setup with -1, and
    // PrintStage then releases the printer.
    VeltoEG& model = *m_model;
    const char* type = m_jobOptions.GetString("printing_printer_type", "");
    const char* name = m_jobOptions.GetString("printing_printer", nullptr);
    if (!name) {
        PrintLog("Error getting printer name from registry.\n");
        return -1;
    }
    if (!model.SetPrinter(name, type)) {
        PrintLog("Error setting printer to \"" + std::string(name) + "\".\n", true);
        return -1;
    }
    if (m_status == kCancelled) return -1;
    // This option is required. Only "RLE", in upper or lower case, turns compression on; another
    // value turns it off without an error.
    const char* compression = m_jobOptions.GetString("everglaze_compression", nullptr);
    if (!compression) {
        PrintLog("Error getting Velto EG1/EG2/EG2sx/EG3 compression flag from registry.\n");
        return -1;
    }
    model.SetCompression(strcasecmp(compression, "RLE") == 0);
    if (const char* job = m_jobOptions.GetString("everglaze_jobname", nullptr); job && !model.SetJobName(job)) {
        PrintLog("Error setting Velto EG1/EG2/EG2sx/EG3 job name.\n");
        return -1;
    }
    // The name comes from the job's input rather than the ripped file, which serves only when the
    // input is empty. For "/jobs/in/poster.ps" the last slash is at 8, so the name starts at 9:
    // "poster.ps". A name without a slash is used whole.
    const std::string document = m_input.empty() ? file : m_input;
    const size_t slash = document.find_last_of('/');
    if (!model.SetDocumentName(document.c_str() + (slash == std::string::npos ? 0 : slash + 1))) {
        PrintLog("Error setting Velto EG1/EG2/EG2sx/EG3 document name.\n");
        return -1;
    }
    // A missing, zero or negative count is no error and leaves the model's own number of copies in
    // place.
    if (const int copies = m_jobOptions.GetInt("printing_number_copies", 0); copies > 0 && !model.SetCopies(copies)) {
        PrintLog("Error setting Velto EG1/EG2/EG2sx/EG3 number of copies.\n");
        return -1;
    }
    // Printing to a print file skips the cassettes and keeps one pass. Otherwise SetupCassettes
    // may change the value, which SetUpMasks later applies to each mask ink.
    int lastPasses = 1;
    if (!model.IsPrintFile() && SetupCassettes(&lastPasses) != 0) return -1;
    const char* offsetText = "Error setting Velto EG1/EG2/EG3 horizontal offset:\n\t";
    if (!model.SetXResolution(DotsPerMillimetre(m_jobOptions.GetBool("everglaze_double_hres") ? 24 : 12))) {
        PrintLog(offsetText, true);
        return -1;
    }
    if (!SetUpMedia()) return -1;
    // A job whose layout names no tile size prints in the largest tiles, as with automatic tiling.
    const bool autotile = m_jobOptions.GetBool("printing_tiling_autotile") ||
                          !m_jobOptions.Exists("printing_tiling_width") ||
                          !m_jobOptions.Exists("printing_tiling_height");
    // The largest tile is asked of the model here, after the resolution and media are set; keep it
    // behind them.
    const Ostrel::Dimension tile = autotile ? Ostrel::Dimension(model.GetMaxTileWidth(), model.GetMaxTileHeight())
                                            : Ostrel::Dimension(m_jobOptions.GetQuantity("printing_tiling_width"),
                                                                m_jobOptions.GetQuantity("printing_tiling_height"));
    if (!model.SetTiling(tile, m_jobOptions.GetQuantity("printing_tiling_overlap"),
                         m_jobOptions.GetInt("printing_tiling_tilelist", 0),
                         m_jobOptions.GetBool("printing_tiling_weedbox"))) {
        PrintLog("Error setting tiling.\n");
        return -1;
    }
    // Presence is tested rather than value, so an offset of zero is still sent to the model, while
    // a missing one leaves the model as it is.
    if (m_jobOptions.Exists("everglaze_hoffset") &&
        !model.SetHorizontalOffset(m_jobOptions.GetQuantity("everglaze_hoffset"))) {
        PrintLog(offsetText, true);
        return -1;
    }
    // Unlike the offset and the job gap, an option that is present but empty counts as unset here.
    if (*m_jobOptions.GetString("printing_tiling_gap", "") &&
        !model.SetTileGap(m_jobOptions.GetQuantity("printing_tiling_gap"))) {
        PrintLog("Error setting Velto EG1/EG2/EG3 tile gap:\n\t", true);
        return -1;
    }
    if (m_jobOptions.Exists("everglaze_jobgap") && !model.SetJobGap(m_jobOptions.GetQuantity("everglaze_jobgap"))) {
        PrintLog("Error setting Velto EG1/EG2/EG3 job gap:\n\t", true);
        return -1;
    }
    model.SetOffsetCMYK(m_jobOptions.GetBool("printing_offset_CMYK"));
    return SetUpMasks(lastPasses) ? 0 : -1;
}

// Sets the default media first, then replaces it with the size the layout asks for. The page size
// is used unless layScale is "percentage", so a missing layScale also means the page size. With
// "percentage" the tile media size is used if given, else the default stays.
bool PluginPrint::SetUpMedia() {
    VeltoEG& model = *m_model;
    if (model.GetMediaList().empty()) model.BuildMediaList();
    if (!model.SetMedia(&model.GetDefaultMedia())) return false;
    // Freed only after the model has moved to the default entry, so it is not left pointing at a
    // custom entry from an earlier setup.
    m_customMedia.reset();
    const bool fromPage = strcmp(m_jobOptions.GetString("layScale", ""), "percentage") != 0;
    const bool fromTile = m_jobOptions.Exists("layTileMediaWidth");
    if (!fromPage && !fromTile) return true;
    const Ostrel::Dimension wanted = fromPage ? Ostrel::Dimension(m_jobOptions.GetQuantity("layPgSzWidth"),
                                                                  m_jobOptions.GetQuantity("layPgSzHeight"))
                                              : Ostrel::Dimension(m_jobOptions.GetQuantity("layTileMediaWidth"),
                                                                  m_jobOptions.GetQuantity("layTileMediaHeight"));
    const MediaEntry* chosen = nullptr;
    // Width and height must both be equal, with no tolerance and no swapping of the two; the first
    // match wins.
    for (const MediaEntry& entry : model.GetMediaList())
        if (entry.size.GetWidth() == wanted.GetWidth() && entry.size.GetHeight() == wanted.GetHeight()) {
            chosen = &entry;
            break;
        }
    if (!chosen) {
        // The model is handed a plain pointer, so the entry is owned by a member and outlives this
        // call.
        m_customMedia = std::make_unique<MediaEntry>(-1, wanted, false);
        chosen = m_customMedia.get();
    }
    if (!model.SetMedia(chosen)) {
        PrintLog("Error setting media.\n");
        return false;
    }
    return true;
}

// A job without mask inks succeeds with nothing set. Otherwise the first refusal skips the
// remaining steps and ends at the single error message below.
bool PluginPrint::SetUpMasks(int lastPasses) {
    const int count = m_jobOptions.GetInt("printing_mask_id_count", 0);
    if (count <= 0) return true;
    VeltoEG& model = *m_model;
    bool ok = true;
    if (m_jobOptions.GetBool("printing_mask_seethrough"))
        ok = model.SetSeeThroughMask(
            m_jobOptions.GetString("printing_mask_source", ""), m_jobOptions.GetString("printing_mask_name", ""),
            m_jobOptions.GetInt("printing_mask_wpix", 0), m_jobOptions.GetInt("printing_mask_hpix", 0),
            m_jobOptions.GetInt("printing_mask_shape_wpix", 0), m_jobOptions.GetInt("printing_mask_shape_hpix", 0),
            m_jobOptions.GetBool("printing_mask_inverted"));
    if (ok && m_jobOptions.GetBool("printing_mask_cutout")) ok = model.SetMaskCutout(true);
    if (ok && m_jobOptions.GetBool("printing_mask_halftone")) ok = model.SetMaskHalftone(true);
    std::vector<std::string> items;
    SplitString(m_jobOptions.GetString("printing_mask_ink_ids", ""), items, "|");
    // The count must fit the fixed arrays and the list must hold at least that many ids; extra ids
    // are ignored. A count of 2 with "5|7|9" gives 5 and 7, each with lastPasses passes.
    if (ok && count <= VeltoEG::kMaxMaskCassettes && int(items.size()) >= count) {
        int ids[VeltoEG::kMaxMaskCassettes], passes[VeltoEG::kMaxMaskCassettes];
        for (int i = 0; i < count; ++i) ids[i] = std::atoi(items[size_t(i)].c_str()), passes[i] = lastPasses;
        ok = model.SetMaskInkIds(count, ids, passes);
    } else {
        ok = false;
    }
    if (!ok) PrintLog("Error setting masking for Velto EG1/EG2/EG3:\n\t", true);
    return ok;
}

void PluginPrint::Finish() {
    // Kept before the base class finishes, because ReportPrintResult words its closing line from
    // this copy.
    m_finalStatus = m_status;
    // The cut-path file made for this job goes with it, whether or not the sink took it.
    if (const char* cutFile = m_jobOptions.GetString("qpmextractfn", ""); cutFile && *cutFile) DeleteFileA(cutFile);
    // A job whose preparation failed still holds its RIP library: the RIP stage's finish lets it
    // go and reports the RIP stage.
    if (m_dll) {
        // Stage and status are set before the call so that the report is made as the RIP's, with
        // the status the job has now. The return keeps the ordinary finish from running as well.
        m_stage = kStageRip;
        m_ripStatus = m_status;
        PluginRIP::Finish();
        return;
    }
    Plugin::Finish();
    ReportResult();
}

// Chooses the report by the stage the job reached. A job that got past ripping but has no print
// flag writes nothing here.
void PluginPrint::ReportResult() {
    if (m_stage == kStageRip) {
        const int status = m_status;
        // The RIP report runs with the RIP's status in m_status, and the job's current one is put
        // back afterwards.
        m_status = m_ripStatus;
        PluginRIP::ReportResult();
        m_status = status;
    } else if (m_stage == kStagePrint && (m_flags & kPrint)) {
        ReportPrintResult();
    }
}

// Moves the gathered print text into the job log, then adds one closing line for the final status.
// The buffer is emptied so that a second call does not repeat the text.
void PluginPrint::ReportPrintResult() {
    if (!m_jobLog) return;
    const std::string text = m_printLog.str();
    if (!text.empty()) WriteLog(text.c_str(), false);
    m_printLog.str("");
    switch (m_finalStatus) {
    case kOk: WriteLog(LoadStringText(854, "Printing completed successfully.").c_str()); break;
    case kCancelled:
        // A cancel while ripping was reported by the RIP stage already.
        if (!((m_flags & kRip) && m_ripStatus == kCancelled))
            WriteLog(LoadStringText(855, "Process aborted by user.").c_str());
        break;
    case kFailed: WriteLog(LoadStringText(856, "Printing failed.").c_str()); break;
    default: WriteLog(""); break;
    }
}
