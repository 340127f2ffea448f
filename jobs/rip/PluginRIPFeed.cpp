// The input file fed to the interpreter: PostScript with its page size, EPS inside a save and
// restore, pre-separated DCS files plate by plate, and PDF page by page through the
// interpreter's PDF procedures. Bytes go in chunks, each counted on progress row 0.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/base/LineText.h"
#include "core/base/RegularFile.h"
#include "core/base/StringResource.h"
#include "jobs/rip/PSText.h"
#include "jobs/rip/PluginRIP.h"

namespace {

// 1 MiB and 4 bytes per input call, between two cancel checks.
constexpr long kChunk = 1048580;

// As the deleter of FilePtr this closes the stream on every return path. Only release gives the
// file away unclosed, as SendInput does for a PDF.
struct FileCloser {
    void operator()(FILE* file) const {
        if (file) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A plate named in the input is read only from the input's own folder.
bool PlainFileName(const std::string& name) {
    // A name such as plate.c passes, while sub/plate.c, a backslash path, an empty name and the
    // two dot names do not.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// The result has no trailing separator, so callers add one: /a/b.eps gives /a and b.eps gives a
// single dot. For /b.eps the root slash is kept, since cutting it would leave an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void PluginRIP::PostRow(int index) {
    // Without a progress object the counts in m_rows are still kept; they are just not shown.
    if (m_progress) m_progress->PostRowUpdate(m_rows[index]);
}

int PluginRIP::SendInput() {
    // The descriptor is checked as a regular file: the name may have changed since the analysis.
    FilePtr file(OpenRegularFileStream(m_input, "rb"));
    int result = 0;
    if (!file) {
        WriteLog(FormatStringText(263, "Error opening '%1' for input.", {LineText(m_input)}).c_str());
        result = -1;
    }
    ColorUsageFile info;
    // The analysis result decides the route: kind and sub-kind choose the sender, and the offsets
    // mark where the PostScript lies in the file.
    m_colorUsage.GetFileInfo(m_input, info);
    if (file) {
        if (info.GetKind() == ColorUsageFile::kKindPostScript) {
            switch (info.GetSubKind()) {
            case ColorUsageFile::kSubPostScript: result = SendPostScript(file.get(), info.GetPSOffset()); break;
            case ColorUsageFile::kSubEps: result = SendEps(file.get(), info.GetPSOffset(), info.GetPSLength()); break;
            case ColorUsageFile::kSubDcs1:
            case ColorUsageFile::kSubDcs2:
            // The three DCS forms share one sender, which itself tells plates inside this file
            // from plates in files of their own.
            case ColorUsageFile::kSubDcs2External: result = SendPlates(file.get(), info); break;
            default: break;
            }
        } else if (info.GetKind() == ColorUsageFile::kKindPdf) {
            // release passes ownership to SendPdf, which closes the file itself; with get the
            // stream would be closed twice.
            result = SendPdf(file.release(), info);
        } else {
            WriteLog(FormatStringText(264, "Error determining input file type\n  for file '%1'.", {LineText(m_input)})
                         .c_str());
            result = -1;
        }
    }
    return result;
}

int PluginRIP::SendFile(FILE* file, long offset, long length) {
    // For -1 the length becomes the size of the whole file, not the rest behind offset, and the
    // end of the file stops the loop. With 100 bytes and offset 30, the loop reads 70 and the next
    // read returns 0.
    if (length == -1) {
        std::fseek(file, 0, SEEK_END);
        length = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
    }
    m_rows[0].total = int(length);
    PostRow(0);
    if (std::fseek(file, offset, SEEK_SET) != 0) return -1;
    if (length <= 0) return 0;
    // The extra byte holds the zero that is put behind a full chunk.
    std::vector<char> buffer(size_t(kChunk) + 1);
    int result = 0;
    long remaining = length;
    m_rows[0].done = 0;
    while (remaining > 0) {
        // For 2500000 bytes the reads are 1048580, 1048580 and 402840.
        const size_t n = std::fread(buffer.data(), 1, size_t(std::min(remaining, kChunk)), file);
        if (n == 0) break;
        buffer[n] = '\0';
        remaining -= long(n);
        m_rows[0].done += int(n);
        PostRow(0);
        // The check lies between reading and sending, so a job that must stop does not feed the
        // chunk it has just read.
        if (m_progress && !CheckContinue()) break;
        // The library may report a status during Input. If that made the state 6, a refused chunk
        // must not turn it into 9.
        if (m_dll->Input(buffer.data(), int(n)) != 0 && m_ripState != kStateFlushing) m_ripState = kStateError;
        result = IsStopped() ? -1 : 0;
        if (result != 0) break;
    }
    return result;
}

int PluginRIP::SendPageSize(int page) {
    double width = 0, height = 0, llx = 0, lly = 0, sx = 1, sy = 1;
    if (ComputePlacement(&width, &height, &llx, &lly, &sx, &sy, page) != 0) {
        WriteLog(FormatStringText(0, "The page box of '%1' has no area.", {LineText(m_input)}).c_str());
        return -1;
    }
    // PostScript applies the later operator to coordinates first, so a point is moved by the box
    // corner and then scaled. With corner (10, 20) and scale 2, the point (15, 20) lands at (10,
    // 0). In the other order the shift would not be scaled.
    return Write(FormatPS("<< /PageSize [%f %f] >> setpagedevice %f %f scale %f %f translate\n", width, height, sx, sy,
                          -llx, -lly));
}

// A document that yields no page is not ripped, whatever its kind.
int PluginRIP::NoPage() {
    WriteLog(FormatStringText(0, "No page was generated from '%1'.", {LineText(m_input)}).c_str());
    return -1;
}

int PluginRIP::SendPostScript(FILE* file, long offset) {
    if (IsStopped()) return -1;
    if (const int r = SendPageSize(0); r != 0) return r;
    if (const int r = SendFile(file, offset, -1); r != 0) return r;
    // OnRipProgress sets the number while the file is interpreted, so a value other than 0 means
    // the input showed a page itself.
    if (m_pageNumber != 0) return 0;
    // Input that never shows its page is given a showpage. It is taken from systemdict so that a
    // redefinition by the input does not matter, and the leading newline keeps it apart from the
    // input's last token.
    if (const int r = Write("\nsystemdict /showpage get exec\n"); r != 0) return r;
    return m_pageNumber == 0 ? NoPage() : 0;
}

int PluginRIP::SendEps(FILE* file, long offset, long length) {
    // Cleared for each EPS, because SendPlates calls this once per plate and an earlier plate's
    // page would otherwise count for this one.
    m_pageNumber = 0;
    if (const int r = Write("save mark\n"); r != 0) return r;
    if (const int r = SendPageSize(0); r != 0) return r;
    if (const int r = SendFile(file, offset, length); r != 0) return r;
    if (m_pageNumber == 0) {
        if (const int r = Write("\nsystemdict /showpage get exec\n"); r != 0) return r;
        if (m_pageNumber == 0) return NoPage();
    }
    // The mark lets cleartomark drop whatever the EPS left on the operand stack, so that the save
    // object lies on top for restore.
    return Write("cleartomark restore\n");
}

int PluginRIP::SendPlates(FILE* file, const ColorUsageFile& info) {
    m_pageNumber = 0;
    int result = 0;
    const std::string plateError = LoadStringText(846, "Error reading DCS-1 or DCS-2 multi-file separation.");
    for (const Colorant& plate : info.GetColorants()) {
        if (result != 0) break;
        // Only kSubDcs2 keeps its plates inside the input; the other forms name a file for each
        // plate. A name that PlainFileName rejects leaves plateFile null and is reported like an
        // unreadable file.
        if (info.GetSubKind() != ColorUsageFile::kSubDcs2) {
            FilePtr plateFile(PlainFileName(plate.plateFile)
                                  ? OpenRegularFileStream(FolderOf(m_input) + "/" + plate.plateFile, "rb")
                                  : nullptr);
            if (!plateFile) {
                WriteLog(plateError.c_str());
                result = -1;
                break;
            }
            // The plate's screens are sent before its data, because they must be in force when the
            // plate is interpreted.
            result = SetupScreening(plate.name.c_str());
            // A plate file of its own named without a place in it is the whole file.
            if (result == 0) result = SendEps(plateFile.get(), std::max(plate.plateOffset, 0L), plate.plateLength);
        } else {
            // In a combined file, -1 would make SendFile read on from this plate into whatever
            // follows it, so a plate without a length is refused.
            if (plate.plateLength == -1) {
                result = -1;
                break;
            }
            result = SetupScreening(plate.name.c_str());
            if (result == 0) result = SendEps(file, plate.plateOffset, plate.plateLength);
        }
    }
    return result;
}

int PluginRIP::SendPdf(FILE* file, const ColorUsageFile& info) {
    {
        // The block ends this owner's life, so the file is closed before the interpreter opens it
        // by name.
        FilePtr owned(file);
        std::fseek(file, 0, SEEK_END);
        // No bytes of a PDF pass through SendFile, so row 0 is set to complete at once.
        m_rows[0].total = m_rows[0].done = int(std::ftell(file));
        PostRow(0);
    }
    // The interpreter opens the document by name, from the file-system root.
    int result = Write(FormatPS("(%%os%%%s) () cvn PDFfile\n", EscapePSString(m_input.c_str()).c_str()));
    // The document object stays on the operand stack during the whole loop; each page works on a
    // copy. The index starts at 0 but the PDF procedures count from 1, so index 0 asks for page 1.
    for (int page = 0; result == 0 && page < info.GetPageCount(); ++page) {
        double width = 0, height = 0, llx = 0, lly = 0, sx = 1, sy = 1;
        if (ComputePlacement(&width, &height, &llx, &lly, &sx, &sy, page) != 0) {
            WriteLog(FormatStringText(0, "The page box of '%1' has no area.", {LineText(m_input)}).c_str());
            result = -1;
            break;
        }
        // The procedure is defined anew for every page with that page's size and box corner as
        // literal numbers, so it must be sent before the text that calls it.
        result = Write(FormatPS(
            "userdict begin /xPDFsetpagesize { 6 dict begin /Width %f def /Height %f def PDFpagerotation neg "
            "/Rotation exch def Rotation 90 div 3 and dup 0 eq { Width Height PDFdosetpagesize } if dup 1 eq { Height "
            "Width PDFdosetpagesize Height 0 translate 90 rotate } if dup 2 eq { Width Height PDFdosetpagesize Width "
            "Height translate 180 rotate } if 3 eq {Height Width PDFdosetpagesize 0 Width translate -90 rotate } if "
            "%f %f translate end } binddef end\n",
            width, height, -llx, -lly));
        if (result == 0)
            result =
                Write(FormatPS("dup mark 1 index gsave dup %d xPDFsetpagesize %f %f scale dup mark exch %d PDFpage  "
                               "cleartomark showpage grestore\n",
                               page + 1, sx, sy, page + 1));
    }
    // The document leaves the stack; after a failed text the state is 9 and nothing more is sent.
    const int popped = Write("pop\n");
    // The missing page is reported only when everything was sent; otherwise the earlier failure is
    // the result.
    if (result == 0 && popped == 0 && m_pageNumber == 0) return NoPage();
    return result != 0 ? result : popped;
}
