#pragma once
#include "core/units/Dimension.h"
#include "core/units/Quantity.h"
#include "printers/connections/VeltoPrinter.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

class ErrStack;

// Turns the cut path stored with a ripped raster file (PostScript-like path text in dots) into
// the cutter's text commands for one tile, in 1/1000 inch, mirrored and shifted to the tile as
// the tile is printed, and writes them through the model's printer connection.
class VeltoCutter {
  public:
    enum State { kIdle = 0, kRunning = 1, kError = 2 };
    enum InputType { kNoInput = 0, kPathText = 1, kCutterCommands = 2 };
    // Waiting text goes out once it reaches this many characters.
    static constexpr size_t kFlushSize = 25;

    VeltoCutter(VeltoPrinterPtr printer, ErrStack* errs);
    virtual ~VeltoCutter();
    VeltoCutter(const VeltoCutter&) = delete;
    VeltoCutter& operator=(const VeltoCutter&) = delete;

    void SetPrinter(VeltoPrinterPtr printer) { m_printer = std::move(printer); }
    void SetErrStack(ErrStack* errs) { m_errStack = errs; }
    bool SetTile(int x, int y, int w, int h, bool weedBox, bool reverse);
    bool SetOffset(const Ostrel::Quantity& offset);
    // The printer's resolution across; the resolution down stays the default.
    void SetXResolution(const Ostrel::Quantity& resolution);
    bool SetInputType(int type);

    // The cut commands of one tile; text null for the weed box only. False on failure.
    bool InputPath(const char* text, size_t length);
    // Reads path text; false when an error was reported.
    bool InputPSPath(const char* text, size_t length);
    // Sends the waiting text (unforced: only once kFlushSize characters wait); false when the
    // write failed.
    bool Flush(bool force);
    // Ends the document's commands and readies the cutter for the next tile; false when the
    // last text could not be sent.
    bool EndPath();
    // Draws every point waiting on the operand stack as a line and empties the stack.
    void Replay();
    void Error(const char* message);

    int GetState() const { return m_state; }
    const std::string& GetOutput() const { return m_output; }

  private:
    struct Point {
        double x = 0;
        double y = 0;
        bool operator!=(const Point& other) const { return x != other.x || y != other.y; }
    };

    void EmitPoint(double x, double y);
    void MoveTo(const Point& p);
    void LineTo(const Point& p);
    void Write(const std::string& text) { m_output += text; }
    void WriteNumber(long value) { m_output += std::to_string(value); }
    void EndNumber();
    // The colour line starting at text[i]: false (after reporting) when it is none.
    bool ReadColourLine(const char* text, size_t length, size_t& i);
    // Reads the four numbers before the path; false (after reporting) when they are unusable.
    bool ReadHeader(const char* text, size_t length, size_t& i, double& height);
    void UpdateScales();

    VeltoPrinterPtr m_printer;
    ErrStack* m_errStack = nullptr;

    int m_state = kIdle;
    int m_inputType = kNoInput;
    std::string m_output;
    bool m_penDown = false;
    std::vector<Point> m_operands;
    Point m_subpathStart;
    Point m_current;

    std::string m_number;
    bool m_inNumber = false;
    bool m_hasPendingX = false;
    double m_pendingX = 0;

    double m_scaleAcross = 0;
    double m_scaleDown = 0;
    double m_originAcross = 0;
    double m_originDown = 0;
    double m_offset = 0;

    int m_tileX = 0;
    int m_tileY = 0;
    int m_tileW = 0;
    int m_tileH = 0;
    double m_scaledX = 0;
    double m_scaledY = 0;
    double m_scaledW = 0;
    double m_scaledH = 0;
    bool m_weedBox = false;
    bool m_reverse = false;

    Ostrel::Dimension m_resolution;
    Ostrel::Dimension m_cutterUnits;

    std::string m_colour;
    std::string m_selectedColour;
    bool m_colourSelected = true;
    std::set<std::string> m_colours;
    bool m_collecting = false;
};
