// The cutting models' own steps: double resolution across, the 25-byte job header, the cut
// path check and the end text of each tile.
#include "core/tiff/TIFFFile.h"
#include "jobs/raster/RasterEverglaze.h"
#include "printers/VeltoEG.h"

#include <cstring>

namespace {

constexpr uint8_t ESC = 0x1B;
// Sent as byte 7 of the job header: 1 for 12 dots per millimetre, 254 for 24.
constexpr int kHeaderCode12 = 1;
constexpr int kHeaderCode24 = 254;

Ostrel::Quantity DotsPerMillimetre(double value) { return Ostrel::Quantity(value, Ostrel::UnitsDotsPerMillimetre()); }

}  // namespace

bool VeltoEG1::IsValidXResolution(const Ostrel::Quantity& resolution) {
    return resolution == DotsPerMillimetre(12) || resolution == DotsPerMillimetre(24);
}

bool VeltoEG1::SetXResolution(const Ostrel::Quantity& resolution) {
    // The base class decides first, so a refused resolution leaves the old code in place.
    if (!VeltoEG::SetXResolution(resolution)) return false;
    m_resolutionCode = resolution == DotsPerMillimetre(24) ? kHeaderCode24 : kHeaderCode12;
    return true;
}

int VeltoEG1::Print() {
    if (m_inputType != kRasterFile) return VeltoEG::Print();
    m_hasCutPath = false;
    // libtiff runs tag extenders while it opens a file, so this has to come before Open.
    RasterEverglaze::InstallTagExtender();
    m_input = std::make_unique<Ostrel::TIFFFile>();
    if (!m_input->Open(m_inputPath, "r")) {
        Fail(("Problem opening input file '" + m_inputPath + "'").c_str(), true);
        return -1;
    }
    // The cut path is checked before the base class prints, so a bad one stops the job with -2,
    // while a file that cannot be opened gives -1.
    if (!ReadCutPath()) return -2;
    const int result = VeltoEG::Print();
    if (result == 0) ClosePrinter();
    return result;
}

bool VeltoEG1::ReadCutPath() {
    uint32_t count = 0;
    const char* text = nullptr;
    // A file without the tag is valid: m_hasCutPath stays false and printing goes on.
    if (!TIFFGetField(m_input->GetTIFF().get(), RasterEverglaze::kTagCutPath, &count, &text)) return true;
    const size_t header = std::strlen(RasterEverglaze::kCutPathHeader);
    if (count == 0 || !text || count < header || std::memcmp(text, RasterEverglaze::kCutPathHeader, header) != 0) {
        Fail("Error getting cut path", true);
        return false;
    }
    m_hasCutPath = true;
    return true;
}

// Numbers go high byte first. A width of 300 with an offset of 20 is 320, sent as 01 40; a height
// of 70000 takes three bytes, 01 11 70. The name fills bytes 9 to 24.
bool VeltoEG1::WriteJobHeader(int width, int height, const char* name) {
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
    if (SendsCutDocument()) return true;
    std::string end = "\x1B;@:";
    // m_copies includes the first cut, so 3 copies give "RECUT = 2"; fewer than 2 give the plain
    // end text.
    end += m_copies < 2 ? " END." : "\nRECUT = " + std::to_string(m_copies - 1) + ".\nEND.";
    return m_printer->WriteAll(end.data(), static_cast<int>(end.size())) > 0;
}

// False lets WriteJobEnd send the end text; true makes it stop after the base class's part.
bool VeltoEG1::SendsCutDocument() { return false; }
