// The cutter's text commands from the path text of a ripped raster file.
#include "printers/models/VeltoCutter.h"

#include "core/base/ErrStack.h"
#include "printers/models/VeltoEG.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char kContour[] = "Contour";
const char kTrimweave[] = "Trimweave";
constexpr double kCutterUnitsPerInch = 1000;

bool IsSeparator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ','; }
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The cutter's rounding: half up, then the fraction dropped toward zero.
long Round(double value) { return static_cast<long>(value + 0.5); }

// The cutter reads its numbers as 32-bit integers; a value past them (or no number at all) is
// no point it can cut.
bool FitsCutter(double value) { return std::isfinite(value) && value >= -2147483648.0 && value <= 2147483647.0; }

double ParseNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

VeltoCutter::VeltoCutter(VeltoPrinterPtr printer, ErrStack* errs)
    : m_printer(std::move(printer)),
      m_errStack(errs),
      m_resolution(GetDefaultPrinterResolution()),
      m_cutterUnits(kCutterUnitsPerInch, Ostrel::UnitsDotsPerInch()) {
    UpdateScales();
}

VeltoCutter::~VeltoCutter() { EndPath(); }

// Gives positive cutter units per dot: 1000 / 500 = 2 at 500 dots per inch. InputPath may turn the
// signs for a tile, and a call during a running path would lose them while the origins stay.
void VeltoCutter::UpdateScales() {
    m_scaleAcross = kCutterUnitsPerInch / m_resolution.GetWidth().ValueIn(Ostrel::UnitsDotsPerInch());
    m_scaleDown = kCutterUnitsPerInch / m_resolution.GetHeight().ValueIn(Ostrel::UnitsDotsPerInch());
}

void VeltoCutter::SetXResolution(const Ostrel::Quantity& resolution) {
    m_resolution.SetWidth(resolution);
    UpdateScales();
}

bool VeltoCutter::SetTile(int x, int y, int w, int h, bool weedBox, bool reverse) {
    m_tileX = x;
    m_tileY = y;
    m_tileW = w;
    m_tileH = h;
    // Uses the scales in force now, so the resolution has to be set first. An earlier forward tile
    // may have left them negative, hence fabs.
    m_scaledX = x * std::fabs(m_scaleAcross);
    m_scaledY = y * std::fabs(m_scaleDown);
    m_scaledW = w * std::fabs(m_scaleAcross);
    m_scaledH = h * std::fabs(m_scaleDown);
    m_weedBox = weedBox;
    m_reverse = reverse;
    return true;
}

bool VeltoCutter::SetOffset(const Ostrel::Quantity& offset) {
    m_offset = offset.ValueIn(Ostrel::Unit_Inch, Ostrel::Unit_None) * kCutterUnitsPerInch;
    return true;
}

// Allowed only between paths. A call during one does more than return false: Error stops the
// running path until EndPath resets it.
bool VeltoCutter::SetInputType(int type) {
    if (m_state != kIdle) {
        Error("[VeltoCutter::SetInputType] bad input type");
        return false;
    }
    m_inputType = type;
    return true;
}

// The error state holds until EndPath: InputPath refuses more text and Flush sends nothing.
void VeltoCutter::Error(const char* message) {
    if (m_errStack) m_errStack->Push(-1, message);
    m_state = kError;
}

void VeltoCutter::EmitPoint(double x, double y) {
    const double across = m_scaleAcross * x + m_originAcross + m_offset;
    const double down = m_scaleDown * y + m_originDown;
    // Both coordinates are tested before either is written. The error state ends the loop in
    // InputPSPath and holds back the output already gathered.
    if (!FitsCutter(across) || !FitsCutter(down)) {
        Error("[VeltoCutter::InputPSPath] point outside the cutter's range");
        return;
    }
    WriteNumber(Round(across));
    Write(",");
    WriteNumber(Round(down));
    Write(" ");
}

// Writes U only when the pen is down, as LineTo writes D only when it is up. At scale 2 with zero
// origins and offset, 10 10 m 20 10 l 20 20 l becomes 20,20 D 40,20 40,40.
void VeltoCutter::MoveTo(const Point& p) {
    if (m_penDown) {
        Write("U ");
        m_penDown = false;
    }
    m_current = p;
    m_subpathStart = p;
    EmitPoint(p.x, p.y);
}

void VeltoCutter::LineTo(const Point& p) {
    if (!m_penDown) {
        Write("D ");
        m_penDown = true;
    }
    m_current = p;
    EmitPoint(p.x, p.y);
}

void VeltoCutter::Replay() {
    for (const Point& p : m_operands) LineTo(p);
    m_operands.clear();
}

bool VeltoCutter::Flush(bool force) {
    // After an error nothing more goes to the cutter: the tile's cut document fails whole.
    if (m_state == kError) return false;
    if (m_output.empty() || (!force && m_output.size() < kFlushSize)) return true;
    const int sent = m_printer ? m_printer->WriteAll(m_output.data(), static_cast<int>(m_output.size())) : -1;
    m_output.clear();
    if (sent > 0) return true;
    m_state = kError;
    return false;
}

// Closes the document and makes the object ready for the next one, even after an error. Only a
// running path is given an ending and sent; in any other state the gathered output is dropped and
// the result is true.
bool VeltoCutter::EndPath() {
    bool sent = true;
    if (m_state == kRunning) {
        Write("U e");
        sent = Flush(true);
    }
    m_output.clear();
    m_state = kIdle;
    m_inputType = kNoInput;
    m_operands.clear();
    m_penDown = false;
    return sent;
}

bool VeltoCutter::ReadHeader(const char* text, size_t length, size_t& i, double& height) {
    // The four numbers are 0, 0, a third that is read but not used, and the path height, from
    // which the tile's origin down is worked out. On success i is left at the first token after
    // them.
    double numbers[4];
    for (double& number : numbers) {
        while (i < length && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
        std::string digits;
        while (i < length && IsNumberChar(text[i])) digits += text[i++];
        if (digits.empty()) {
            Error("[VeltoCutter::InputPSPath] the path does not start with four numbers");
            return false;
        }
        number = ParseNumber(digits);
    }
    if (numbers[0] != 0 || numbers[1] != 0) {
        Error("[VeltoCutter::InputPSPath] origin must be (0, 0)");
        return false;
    }
    height = numbers[3];
    if (!FitsCutter(height * std::fabs(m_scaleDown))) {
        Error("[VeltoCutter::InputPSPath] path height outside the cutter's range");
        return false;
    }
    while (i < length && IsSeparator(text[i])) ++i;
    return true;
}

// A call in the idle state opens the document: preamble, header, origins, window and optional weed
// box. Later calls go on with path text and no header. In the opening call the text is read for
// Contour and, if that pass finds Trimweave, again for Trimweave.
bool VeltoCutter::InputPath(const char* text, size_t length) {
    if (m_state == kError) return false;
    if (!text) length = 0;
    if (m_state == kIdle) {
        Write(";: EC1 A U ");
        m_penDown = false;
        m_state = kRunning;
        m_selectedColour = kContour;
        m_colours.clear();
        m_collecting = true;
        size_t start = 0;
        if (text && length >= 2 && text[0] == ';' && text[1] == ':') {
            m_inputType = kCutterCommands;
        } else {
            m_inputType = kPathText;
            if (text) {
                double height = 0;
                if (!ReadHeader(text, length, start, height)) return false;
                text += start;
                length -= start;
                m_scaleAcross = std::fabs(m_scaleAcross);
                m_scaleDown = std::fabs(m_scaleDown);
                if (m_reverse) {
                    // The reversed tile is sent turned by 180 degrees: measured from its own
                    // left edge and, down, from its bottom edge in the path's upward y.
                    m_originAcross = -m_tileX * m_scaleAcross;
                    // With height 1000, m_tileY 200 and m_tileH 300 the tile's bottom edge lies at
                    // y = 500, so at scale 2 a point at y = 750 comes out at 500.
                    m_originDown = -(height - m_tileY - m_tileH) * m_scaleDown;
                } else {
                    // The raster's rows run from the top, and a forward tile's head columns
                    // from its right edge: turned upside down and mirrored across.
                    m_scaleDown = -m_scaleDown;
                    // The scale is negative by now, and the minus gives back its size. With height
                    // 1000, m_tileY 200 and scale 2 the origin is 1600, and y = 750 gives 1600 -
                    // 1500 = 100.
                    m_originDown = (height - m_tileY) * -m_scaleDown;
                    m_scaleAcross = -m_scaleAcross;
                    m_originAcross = (m_tileX + m_tileW) * -m_scaleAcross;
                }
            }
            // A tile of 100 by 300 dots at scale 2 with no offset gives the corners 0,0 and
            // 200,600.
            const long x0 = Round(m_offset);
            const long x1 = Round(m_offset + m_tileW * std::fabs(m_scaleAcross));
            const long h1 = Round(m_tileH * std::fabs(m_scaleDown));
            const std::string a = std::to_string(x0), b = std::to_string(x1), h = std::to_string(h1);
            Write("W " + a + ",0," + b + "," + h + "," + a + ",0," + b + "," + h + " ");
            if (m_weedBox) Write(a + ",0 D " + b + ",0 " + b + "," + h + " " + a + "," + h + " " + a + ",0");
        }
        // The weed box leaves the pen down without setting m_penDown; this U makes the two agree,
        // so the first LineTo writes its D.
        Write("U ");
        if (!Flush(false)) return false;
    }
    if (!text) return true;

    bool ok = true;
    for (;;) {
        if (m_selectedColour == kTrimweave) Write("P6 ");
        if (m_inputType == kPathText) {
            ok = InputPSPath(text, length);
        } else if (m_inputType == kCutterCommands) {
            ok = false;  // ready cutter commands are not passed on
        } else {
            Error("[VeltoCutter::InputPath] bad input type");
            ok = false;
        }
        // Colours are gathered in the first pass only. Gathering again would put Contour back into
        // m_colours and end in the bad color name error.
        m_collecting = false;
        if (!ok) break;
        m_colours.erase(m_selectedColour);
        if (!m_colours.empty()) {
            m_selectedColour = *m_colours.begin();
            if (m_selectedColour != kTrimweave) {
                Error("[VeltoCutter::InputPath] bad color name");
                ok = false;
            }
        }
        if (!ok || m_colours.empty()) break;
    }
    return ok;
}

// Pairs numbers up: the first waits in m_pendingX, the second completes a point in m_operands. It
// runs before a character outside a number is handled, so 10 20m works without a space before m.
void VeltoCutter::EndNumber() {
    if (!m_inNumber) return;
    const double value = ParseNumber(m_number);
    m_number.clear();
    m_inNumber = false;
    if (m_hasPendingX) {
        m_operands.push_back({m_pendingX, value});
        m_hasPendingX = false;
    } else {
        m_pendingX = value;
        m_hasPendingX = true;
    }
}

// Takes the rest of the line from i as a name followed by cs: (Trimweave) cs gives Trimweave.
// m_colourSelected then tells whether the operators that follow are drawn in this pass.
bool VeltoCutter::ReadColourLine(const char* text, size_t length, size_t& i) {
    char bad[64];
    std::snprintf(bad, sizeof bad, "[VeltoCutter::InputPSPath] Bad token \"%c\"", text[i]);
    // The line must end within the text, by LF or CR LF.
    const void* found = std::memchr(text + i, '\n', length - i);
    if (!found) {
        Error(bad);
        return false;
    }
    const size_t lineEnd = static_cast<const char*>(found) - text;
    size_t end = lineEnd;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\r' || text[end - 1] == '\t')) --end;
    const bool colourLine = end - i >= 4 && text[end - 1] == 'c' && text[end - 2] == 's' && text[end - 3] == ' ';
    std::string name;
    if (colourLine) {
        name.assign(text + i, end - 3 - i);
        // At least two characters are needed, so that size() - 2 below cannot wrap.
        if (name.size() < 2) {
            Error(bad);
            return false;
        }
        if (name[0] == '(') name = name.substr(1, name.size() - 2);
        m_colour = name;
    }
    if (m_collecting) m_colours.insert(m_colour);
    if (!colourLine) {
        Error(bad);
        return false;
    }
    m_colourSelected = m_colour == m_selectedColour;
    i = lineEnd + 1;
    return true;
}

// Starts with no number or point held over, so a number or a pair must not be split between two
// calls.
bool VeltoCutter::InputPSPath(const char* text, size_t length) {
    if (m_state == kError) return false;
    m_operands.clear();
    m_number.clear();
    m_inNumber = false;
    m_hasPendingX = false;
    m_colour = kContour;
    m_colourSelected = true;
    size_t i = 0;
    while (i < length && text[i] != '\0' && m_state != kError) {
        const char c = text[i];
        if (IsNumberChar(c)) {
            m_number += c;
            m_inNumber = true;
            ++i;
            continue;
        }
        EndNumber();
        if (IsSeparator(c)) {
            ++i;
        } else if (c == 'm' || c == 'l') {
            if (m_operands.empty()) {
                Error("[VeltoCutter::InputPSPath] missing arguments for path construction");
                break;
            }
            const Point p = m_operands.back();
            // Taken off even when the colour is not being cut, so that it cannot serve a later
            // operator.
            m_operands.pop_back();
            if (m_colourSelected) {
                if (c == 'm') {
                    MoveTo(p);
                    if (!Flush(false)) break;
                } else {
                    LineTo(p);
                }
            }
            ++i;
        } else if (c == 'h' || c == 'f') {
            if (m_colourSelected) {
                // LineTo makes the start the current point, so an f right after an h draws no
                // second closing line.
                if (m_current != m_subpathStart) LineTo(m_subpathStart);
                if (!Flush(false)) break;
            }
            ++i;
        } else if (c == 's') {
            if (m_colourSelected && !Flush(false)) break;
            ++i;
        } else if (!ReadColourLine(text, length, i)) {
            break;
        }
    }
    if (m_state != kError) EndNumber();
    return m_state != kError;
}
