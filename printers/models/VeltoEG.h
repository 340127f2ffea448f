#pragma once
#include "core/options/qbxopt.h"
#include "core/units/Dimension.h"
#include "core/units/Quantity.h"
#include "printers/connections/VeltoPrinter.h"
#include "printers/masks/MaskBitmap.h"
#include "printers/models/MediaEntry.h"
#include "printers/models/VeltoCutter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ErrStack;
class PIProgress;
struct PIProgressRow;
class VirtualLog;
struct VeltoEGModelRow;

namespace Ostrel {
class TIFFFile;
}

// The printer's default resolution, 12 x 12 dots per millimetre.
const Ostrel::Dimension& GetDefaultPrinterResolution();

// A model of the Everglaze cassette printers: it knows the model's limits and media, takes a
// job's settings (cassettes, tiling, offsets, gaps, copies, masks), and turns a ripped raster
// file into the printer's command stream, which it writes through a printer connection. One
// object serves one job at a time on the job's thread; Reset readies it for the next.
class VeltoEG {
  public:
    enum InputType { kNoInput = 0, kPrintFile = 1, kRasterFile = 2 };
    static constexpr int kMaxChannels = 15;
    static constexpr int kMaxCassetteId = 239;
    static constexpr int kMaxGapDots = 48000;
    static constexpr int kMaxMaskCassettes = 7;
    static constexpr int kBandRows = 1280;
    static constexpr int kColumnBytes = kBandRows / 8;

    explicit VeltoEG(ErrStack* errs = nullptr);
    virtual ~VeltoEG();
    VeltoEG(const VeltoEG&) = delete;
    VeltoEG& operator=(const VeltoEG&) = delete;

    // Set-up. Each gives false for a value it refuses, keeping the value it had.
    virtual ErrStack* SetErrStack(ErrStack* errs);
    virtual bool SetPrinter(const char* name, const char* type);
    virtual bool OpenInput(const char* path);
    virtual void SetCompression(bool on);
    virtual bool IsValidXResolution(const Ostrel::Quantity& resolution);
    virtual bool SetXResolution(const Ostrel::Quantity& resolution);
    virtual bool IsValidYResolution(const Ostrel::Quantity& resolution);
    virtual bool SetYResolution(const Ostrel::Quantity& resolution);
    virtual bool SetHorizontalOffset(const Ostrel::Quantity& offset);
    virtual void SetProgress(PIProgress* progress, PIProgressRow* row);
    // A cancel of the job alone (the channel's is for every job), asked wherever the channel is:
    // true ends the print. Reset forgets it.
    void SetJobCancelled(std::function<bool()> cancelled);
    virtual void SetLog(VirtualLog* log);
    virtual bool SetJobName(const char* name);
    virtual bool SetDocumentName(const char* name);
    virtual bool SetTiling(const Ostrel::Dimension& tileSize, const Ostrel::Quantity& overlap, int selection,
                           bool weedBox);
    virtual bool SetCopies(int copies);
    virtual bool SetMaskCutout(bool on);
    virtual bool SetMaskHalftone(bool on);
    virtual bool SetSeeThroughMask(const char* source, const char* name, int maskW, int maskH, int shapeW, int shapeH,
                                   bool inverted);
    virtual bool SetMaskInkIds(int count, const int* ids, const int* passes);
    virtual MaskBitmap& GetMask();
    virtual int GetInkCount();
    virtual bool IsPrintFile();
    virtual void SetOffsetCMYK(bool on);
    virtual bool SetTileGap(const Ostrel::Quantity& gap);
    virtual bool SetJobGap(const Ostrel::Quantity& gap);
    // 0 when the job was printed, negative when it failed (the reasons on the error stack).
    virtual int Print();
    virtual void Reset();
    virtual bool FillCassetteOptions(QBXopt_db* db, const char* listKey, const char* idsKey, const char* orderKey,
                                     const char* countKey);
    // Channel i is ink plane i: its cassette id (-1 not printed), handling ("process", "spot",
    // ...), 1-based print order (-1 none) and pass count.
    virtual bool SetCassettes(int count, const int* ids, const char* const* handling, const int* order,
                              const int* passes, bool reverse);
    virtual bool SupportsCutPath();
    virtual int GetMaxCassetteId();
    virtual int GetMaxJobNameLength();
    virtual bool SupportsDoubleResolution();
    virtual void SetDefaults();
    virtual void BuildMediaList();
    virtual void CloseInput();

    // The print loop's steps.
    // Places rows of 1-bit source rows into the band buffer as head columns; -1 for no rows.
    virtual int ArrangeBand(const uint8_t* source, int bitOffset, int firstRow, int width, int rows, int stride,
                            bool reverse);
    // PackBits of the band buffer's first length bytes into the packed buffer; the packed
    // length, or -1 when packing does not pay (or fails).
    virtual int CompressBand(int length);
    // Queues the bytes, or with flush sends the queue and then them; the count, or <= 0.
    virtual int Write(const void* data, int length, bool flush);
    virtual int PrintRaster();
    virtual int PrintFile();
    virtual void Fail(const char* message, bool close);
    virtual void Warn(const char* message);
    virtual int GetCassetteId(const char* colourName);
    virtual int GetProcessPrintOrder(const char* colourName);
    virtual bool BeginTile(int index, int tiles, int x, int y, int width, int height, bool reverse);
    virtual bool EndTile(int number, int tiles);
    // The band of the mask cassettes for raster rows first .. first + rows - 1 of the tile's
    // dots x .. x + width - 1.
    virtual bool PrintMaskBand(int x, int firstRow, int rows, int width, bool reverse);
    virtual bool WriteJobHeader(int width, int height, const char* name);
    virtual bool WriteJobEnd();

    // Media and limits.
    bool SetMedia(const MediaEntry* entry);
    const std::vector<MediaEntry>& GetMediaList();
    const MediaEntry& GetDefaultMedia();
    const MediaEntry& GetCurrentMedia();
    Ostrel::Quantity GetMaxTileWidth();
    Ostrel::Quantity GetMaxTileHeight();
    const Ostrel::Quantity& GetMaxPrintWidth() const { return m_maxSize.GetWidth(); }
    const Ostrel::Quantity& GetMaxPrintLength() const { return m_maxSize.GetHeight(); }
    int GetMaxWidthDots() const;
    int GetMaxLengthDots() const;
    const Ostrel::Dimension& GetResolution() const { return m_resolution; }
    const Ostrel::Quantity& GetXResolution() const { return m_resolution.GetWidth(); }
    const Ostrel::Quantity& GetYResolution() const { return m_resolution.GetHeight(); }
    void ComputeTiling(const Ostrel::Dimension& tileSize, const Ostrel::Quantity& overlap, int width, int height,
                       Ostrel::Dimension& actualTile, int& across, int& down) const;
    const std::string& GetName() const { return m_name; }

    // The printer lock the job holds; the connection is opened with it.
    void SetPrinterLock(const VeltoPrinter::LockPtr& lock) { m_printerLock = lock; }
    // Asks the progress channel whether the job goes on (waiting while it is paused).
    bool IsNotCancelled();
    // The pages of one job go through one opening of the connection: while more pages follow,
    // the end of a page leaves it open (a print file would start over at the next opening).
    // Reset closes it whatever this says.
    void SetMorePagesFollow(bool more) { m_morePages = more; }

  protected:
    struct Channel {
        int cassetteId = -1;
        std::string handling;
        int order = -1;
        int passes = 1;
        int slot = -1;  // entry of the cassette table in the stream, -1 when not in it
    };

    // The name, maximum size and default tile of one model of the table.
    void ApplyModel(const VeltoEGModelRow& row);
    // False after reporting: the job's settings that no single setter can check.
    bool CheckJobSetup();
    // Whether the job prints with any cassette: a channel with one, or mask cassettes with a
    // mask band to print. Only such a job has a stream of its own (header, table, bands, end).
    bool PrintsCassettes() const {
        return m_cassetteChannels > 0 ||
               (m_maskCount > 0 && (m_seeThroughMask.GetBits() || m_maskCutout || m_maskHalftone));
    }
    // The cassette table entry (1-based, for ESC '2') of a pass of the cassette at a slot. Only
    // two-pass tables list each cassette twice; otherwise every pass selects its one entry.
    int SelectEntry(int slot, int pass) const { return m_twoPass ? slot * 2 + pass : slot + 1; }
    // Reports a failure of the connection, closing: "Cancelled" when the job's cancel ended the
    // connection's wait, else message (none when null).
    void FailUnlessCancelled(const char* message);
    bool IsFileTemplate() const;
    void AttachPrinter(const VeltoPrinterPtr& printer);
    void DetachPrinter();
    void ClosePrinter();
    bool WriteCassetteTable();
    bool WriteGaps(bool lastTile);
    bool SendChannelBand(const Channel& channel, int width);
    bool SendData(const uint8_t* data, int length);
    // Rows of one ink plane into the band buffer, in chunks of at most m_rowsPerRead.
    bool ReadRows(int plane, int firstRow, int rows, int x, int width, bool reverse, int bandRows);
    int BandLoop(int x, int y, int width, int height, bool reverse, int& rowsDone);
    // The band's colour and cut-out masks, over the bytes from the one holding dot x.
    bool BuildBandMasks(int x, int firstRow, int rows, int width);
    // Removes ink outside the cut-out and the see-through masks from rows read for a band.
    bool MaskRows(uint8_t* rows, int stride, int x, int width, int count, int bandRow, int rasterRow);
    bool ReadPlaneRow(int plane, int row, std::vector<uint8_t>& line);
    void ProgressSteps(int steps);
    void FreeBuffers();
    std::string TileName(int index, int tiles) const;
    // A name into a fixed field of the job header: cut to the field, padded with 0.
    static void PutName(uint8_t* field, const char* name, size_t size);
    const char* DestinationName() const;

    // Model.
    std::string m_name;
    Ostrel::Dimension m_maxSize;
    Ostrel::Dimension m_resolution;
    std::vector<MediaEntry> m_media;
    int m_defaultMedia = 0;
    const MediaEntry* m_currentMedia = nullptr;

    // Input.
    int m_inputType = kNoInput;
    std::string m_inputPath;
    int m_inkCount = 0;
    int m_rasterWidth = 0;
    int m_rasterHeight = 0;
    bool m_hasShapeMask = false;
    std::unique_ptr<Ostrel::TIFFFile> m_input;

    // Output.
    std::string m_printerName;
    std::string m_printerType;
    VeltoPrinterPtr m_printer;
    VeltoPrinter::LockPtr m_printerLock;
    ErrStack* m_errStack = nullptr;
    PIProgress* m_progress = nullptr;
    PIProgressRow* m_progressRow = nullptr;
    // Asked by the connection too, from whichever thread uses it.
    std::mutex m_jobCancelledLock;
    std::function<bool()> m_jobCancelled;
    VirtualLog* m_log = nullptr;

    // Job settings.
    std::string m_jobName;
    std::string m_documentName;
    int m_copies = 1;
    bool m_compression = true;
    Ostrel::Quantity m_horizontalOffset;
    Ostrel::Dimension m_tileSize;
    Ostrel::Quantity m_tileOverlap;
    int m_tileSelection = 0;
    bool m_weedBox = false;
    Ostrel::Quantity m_tileGap;
    int m_tileGapDots = 0;
    int m_jobGapDots = 0;
    bool m_offsetCMYK = false;

    // Channels.
    Channel m_channels[kMaxChannels];
    int m_printSequence[kMaxChannels];
    int m_channelCount = 0;
    int m_cassetteChannels = 0;
    bool m_reverse = false;
    bool m_twoPass = false;
    int m_jobFlags = 0;
    bool m_tableForm = true;

    // Masks.
    bool m_maskCutout = false;
    bool m_maskHalftone = false;
    MaskBitmap m_seeThroughMask;
    bool m_seeThroughInverted = false;
    MaskBitmap m_cutoutMask;
    MaskBitmap m_colourMask;
    int m_maskIds[kMaxMaskCassettes] = {};
    int m_maskPasses[kMaxMaskCassettes] = {};
    int m_maskCount = 0;

    // Work buffers of the print loop.
    std::vector<uint8_t> m_queue;
    std::vector<uint8_t> m_readBuffer;
    std::vector<uint8_t> m_bandBuffer;
    std::vector<uint8_t> m_packedBuffer;
    std::vector<uint8_t> m_maskBuffer;
    int m_rowsPerRead = 0;
    int m_scanlineSize = 0;
    int m_offsetDots = 0;
    bool m_cancelled = false;
    bool m_morePages = false;
};

// The models that cut: 16-character job names, 12 or 24 dots per millimetre across, the
// 25-byte job header and the end text after each tile.
class VeltoEG1 : public VeltoEG {
  public:
    explicit VeltoEG1(ErrStack* errs = nullptr);

    ErrStack* SetErrStack(ErrStack* errs) override;
    bool IsValidXResolution(const Ostrel::Quantity& resolution) override;
    bool SetXResolution(const Ostrel::Quantity& resolution) override;
    bool SetHorizontalOffset(const Ostrel::Quantity& offset) override;
    int Print() override;
    void Reset() override;
    bool BeginTile(int index, int tiles, int x, int y, int width, int height, bool reverse) override;
    bool EndTile(int number, int tiles) override;
    bool SupportsCutPath() override { return true; }
    int GetMaxJobNameLength() override { return 16; }
    bool SupportsDoubleResolution() override { return true; }
    void BuildMediaList() override;
    bool WriteJobHeader(int width, int height, const char* name) override;
    bool WriteJobEnd() override;

  protected:
    // The cut path tag of the open input: false (after reporting) when it is there but unusable.
    bool ReadCutPath();
    // Whether a cut document follows each tile's raster document and carries the end text.
    virtual bool SendsCutDocument();
    // The second document of a tile: the cutter's commands for its part of the cut path.
    bool SendCutDocument();
    // The text after the job's last document: the recut count for further copies.
    bool WriteEndText();

    int m_resolutionCode = 1;
    bool m_hasCutPath = false;
    VeltoCutter m_cutter;
};

class VeltoEG2 : public VeltoEG1 {
  public:
    explicit VeltoEG2(ErrStack* errs = nullptr);
    void BuildMediaList() override;
};

class VeltoEG2SX : public VeltoEG1 {
  public:
    explicit VeltoEG2SX(ErrStack* errs = nullptr);
    void BuildMediaList() override;
};

class VeltoEG3 : public VeltoEG2 {
  public:
    explicit VeltoEG3(ErrStack* errs = nullptr);
    void BuildMediaList() override;
};

class VeltoEG3sx : public VeltoEG2 {
  public:
    explicit VeltoEG3sx(ErrStack* errs = nullptr);
    void BuildMediaList() override;
};
