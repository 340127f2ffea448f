// The cutting models' own steps: double resolution across, the 25-byte job header, the cut
// path check and the end text of each tile.
#include "core/tiff/TIFFFile.h"
#include "jobs/raster/RasterEverglaze.h"
#include "printers/models/VeltoEG.h"

#include <cstring>

namespace {

// Extends the base print run with a cut that follows each tile's raster. Print opens the input
// early only to check its cut path tag, then hands over to the base run, which opens the file
// again. BeginTile gives the cutter the tile's place, and EndTile sends the path as a second
// document once the base has closed the first. SendsCutDocument decides where the end text goes:
// into the raster document by WriteJobEnd, or after the cut commands by SendCutDocument.
constexpr uint8_t ESC = 0x1B;
constexpr int kHeaderCode12 = 1;
constexpr int kHeaderCode24 = 254;

Ostrel::Quantity DotsPerMillimetre(double value) { return Ostrel::Quantity(value, Ostrel::UnitsDotsPerMillimetre()); }

}  // namespace

bool VeltoEG1::IsValidXResolution(const Ostrel::Quantity& resolution) {
    return resolution == DotsPerMillimetre(12) || resolution == DotsPerMillimetre(24);
}

bool VeltoEG1::SetXResolution(const Ostrel::Quantity& resolution) {
    // The base decides first, so a refused resolution leaves the header code and the cutter as
    // they were.
    if (!VeltoEG::SetXResolution(resolution)) return false;
    m_resolutionCode = resolution == DotsPerMillimetre(24) ? kHeaderCode24 : kHeaderCode12;
    m_cutter.SetXResolution(resolution);
    return true;
}

ErrStack* VeltoEG1::SetErrStack(ErrStack* errs) {
    m_cutter.SetErrStack(errs);
    return VeltoEG::SetErrStack(errs);
}

bool VeltoEG1::SetHorizontalOffset(const Ostrel::Quantity& offset) {
    if (!VeltoEG::SetHorizontalOffset(offset)) return false;
    return m_cutter.SetOffset(offset);
}

void VeltoEG1::Reset() {
    m_cutter.EndPath();
    VeltoEG::Reset();
}

bool VeltoEG1::BeginTile(int index, int tiles, int x, int y, int width, int height, bool reverse) {
    if (!VeltoEG::BeginTile(index, tiles, x, y, width, height, reverse)) return false;
    m_cutter.SetTile(x, y, width, height, m_weedBox, reverse);
    // The base BeginTile may have switched m_printer to this tile's own file, so the cutter gets
    // the pointer only now.
    m_cutter.SetPrinter(m_printer);
    return true;
}

bool VeltoEG1::EndTile(int number, int tiles) {
    if (!VeltoEG::EndTile(number, tiles)) return false;
    if (!SendsCutDocument() || !m_printer || !m_printer->IsOpen()) return true;
    // A cancelled tile is not cut; the printer's job still gets its end.
    if (m_cancelled) {
        // The base EndTile leaves a cancelled tile's document open, so this text still lands in
        // it.
        WriteEndText();
        return true;
    }
    return SendCutDocument();
}

bool VeltoEG1::SendCutDocument() {
    uint32_t count = 0;
    const char* tag = nullptr;
    const char* text = nullptr;
    size_t length = 0;
    // A missing tag is no error here: with only a weed box, InputPath gets a null text of length
    // 0.
    if (m_input && TIFFGetField(m_input->GetTIFF().get(), RasterEverglaze::kTagCutPath, &count, &tag)) {
        const size_t header = std::strlen(RasterEverglaze::kCutPathHeader);
        // The length is compared before memcmp, so the comparison stays inside the tag's data.
        if (count == 0 || !tag || count < header || std::memcmp(tag, RasterEverglaze::kCutPathHeader, header) != 0) {
            Fail("Error getting cut path", true);
            return false;
        }
        text = tag + header;
        length = count - header;
    }
    if (!m_printer->BeginDocument(m_documentName.c_str(), "Cut path")) {
        FailUnlessCancelled(nullptr);
        return false;
    }
    m_cutter.SetPrinter(m_printer);
    // The commands, their last waiting text and their end must all reach the cutter, or the
    // tile's cut is incomplete.
    const bool sent = m_cutter.InputPath(text, length) && m_cutter.Flush(true) && m_cutter.EndPath();
    if (!sent) {
        // The chain above stops at its first failure, possibly before EndPath ran, so the path is
        // ended here too.
        m_cutter.EndPath();
        FailUnlessCancelled("Error sending path");
        return false;
    }
    if (!WriteEndText()) {
        FailUnlessCancelled(nullptr);
        return false;
    }
    if (!m_printer->EndDocument()) {
        Fail(nullptr, true);
        return false;
    }
    return true;
}

int VeltoEG1::Print() {
    if (m_inputType != kRasterFile) return VeltoEG::Print();
    m_hasCutPath = false;
    // The tag must be known to libtiff before the file is opened, or TIFFGetField cannot return
    // it.
    RasterEverglaze::InstallTagExtender();
    m_input = std::make_unique<Ostrel::TIFFFile>();
    if (!m_input->Open(m_inputPath, "r")) {
        Fail(("Problem opening input file '" + m_inputPath + "'").c_str(), true);
        return -1;
    }
    if (!ReadCutPath()) return -2;
    const int result = VeltoEG::Print();
    if (result == 0 && !m_morePages) ClosePrinter();
    return result;
}

bool VeltoEG1::ReadCutPath() {
    uint32_t count = 0;
    const char* text = nullptr;
    if (!TIFFGetField(m_input->GetTIFF().get(), RasterEverglaze::kTagCutPath, &count, &text)) return true;
    const size_t header = std::strlen(RasterEverglaze::kCutPathHeader);
    if (count == 0 || !text || count < header || std::memcmp(text, RasterEverglaze::kCutPathHeader, header) != 0) {
        Fail("Error getting cut path", true);
        return false;
    }
    m_hasCutPath = true;
    return true;
}

bool VeltoEG1::WriteJobHeader(int width, int height, const char* name) {
    // The 25 bytes are 2 of command, 2 of width, 3 of height, 1 resolution code, 1 cassette count
    // and 16 of name, high bytes first. A height of 70000 goes out as 1, 17, 112.
    uint8_t header[25] = {ESC, 'G'};
    const int printWidth = width + m_offsetDots;
    header[2] = static_cast<uint8_t>(printWidth >> 8);
    header[3] = static_cast<uint8_t>(printWidth);
    header[4] = static_cast<uint8_t>(height >> 16);
    header[5] = static_cast<uint8_t>(height >> 8);
    header[6] = static_cast<uint8_t>(height);
    header[7] = static_cast<uint8_t>(m_resolutionCode);
    header[8] = static_cast<uint8_t>(m_maskCount + m_cassetteChannels);
    PutName(header + 9, name, 16);
    Write(header, sizeof header, false);
    return true;
}

bool VeltoEG1::WriteJobEnd() {
    if (!VeltoEG::WriteJobEnd()) return false;
    // With a cut document to come, the end text waits for SendCutDocument or for EndTile's
    // cancelled branch.
    if (SendsCutDocument()) return true;
    return WriteEndText();
}

bool VeltoEG1::WriteEndText() {
    std::string end = "\x1B;@:";
    // Three copies give "RECUT = 2.", the cuts after the first. The text goes past m_queue
    // straight to the printer, so queued bytes must be flushed before it.
    end += m_copies < 2 ? " END." : "\nRECUT = " + std::to_string(m_copies - 1) + ".\nEND.";
    return m_printer && m_printer->WriteAll(end.data(), static_cast<int>(end.size())) > 0;
}

bool VeltoEG1::SendsCutDocument() { return m_hasCutPath || m_weedBox; }
