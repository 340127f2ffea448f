#pragma once
#include <string>
#include <vector>

// One page box in points; an empty box is not valid and all zero.
struct PageBox {
    bool valid = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // The corners of a valid box; an invalid one leaves the outputs as they were.
    bool Get(double& llx, double& lly, double& urx, double& ury) const {
        if (!valid) return false;
        llx = x1;
        lly = y1;
        urx = x2;
        ury = y2;
        return true;
    }
};

// The page boxes in this order (the index every accessor takes), and the rotation.
enum PageBoxIndex { kMediaBox = 0, kCropBox, kTrimBox, kBleedBox, kArtBox, kPageBoxCount };

struct PageInfo {
    PageBox boxes[kPageBoxCount];
    int rotation = 0;  // degrees
};

struct Colorant {
    std::string name;
    std::string writtenName;  // as written in the file (a list's name with its parentheses and escapes)
    double cyan = -1, magenta = -1, yellow = -1, black = -1;  // -1 when unknown, else 0 to 1
    bool spot = false;
    // DCS: the file or reference that holds the plate, and where it lies in that file.
    std::string plateFile;
    long plateOffset = 0;
    long plateLength = -1;

    bool ValuesUnknown() const { return cyan == -1 && magenta == -1 && yellow == -1 && black == -1; }
};

// What the colour analysis learns of one input file without interpreting it.
class ColorUsageFile {
  public:
    enum Kind { kKindUnknown = 0, kKindPostScript = 1, kKindPdf = 2 };
    enum SubKind {
        kSubUnknown = 0,
        kSubPostScript = 1,
        kSubEps = 2,
        kSubDcs1 = 3,          // one EPS with the plate comments
        kSubDcs2 = 4,          // plates in the same file
        kSubDcs2External = 5,  // plates in separate files
        kSubPdf = 6
    };
    // Colour kinds that the colour-usage device reports.
    enum DeviceKind { kDeviceGray = 1, kDeviceRGB = 3, kDeviceCMYK = 4 };

    bool Analyze(const std::string& path);

    // Null past the last page.
    const PageBox* GetPageBox(size_t page, size_t box) const;
    int GetPageRotation(size_t page) const;
    // The pages described one by one; later pages look like the last of them.
    size_t GetPageInfoCount() const { return m_pages.size(); }

    size_t GetColorantCount() const { return m_colorants.size(); }
    const Colorant& GetColorant(size_t index) const { return m_colorants[index]; }
    const std::vector<Colorant>& GetColorants() const { return m_colorants; }
    int CountFlagged() const;
    bool AddColorant(const Colorant& colorant);
    void OrderProcessFirst();

    void OnDeviceColor(int kind, const double* cmyk);
    static void DeviceColorProc(void* file, int kind, const double* cmyk);

    int GetKind() const { return m_kind; }
    int GetSubKind() const { return m_subKind; }
    int GetPageCount() const { return m_pageCount; }
    // The page that holds the plate of page index `index` (index + 1 unless the file says).
    int GetPlatePage(size_t index) const;
    long GetPSOffset() const { return m_psOffset; }
    long GetPSLength() const { return m_psLength; }
    bool IsPreseparated() const { return m_preseparated; }
    bool HasJPEG() const { return m_jpeg; }
    bool HasJBIG2() const { return m_jbig2; }
    bool HasJPEG2000() const { return m_jpeg2000; }
    bool HasCalibratedColor() const { return m_calibrated; }
    bool HasTransparency() const { return m_transparency; }
    bool IsLandscape() const { return m_landscape; }
    bool IsPrintable() const { return m_printable; }
    bool CustomColorsAtEnd() const { return m_customColorsAtEnd; }
    // Why the last analysis failed, when it says more than that it failed.
    const std::string& GetError() const { return m_error; }

  private:
    friend class ColorUsageDsc;
    friend class ColorUsagePdf;

    bool AnalyzePostScript(const std::string& path, int subKind, struct DscScanner* header);
    // The document-structure scan of the file (the header only or all of it), read through a
    // descriptor checked as a regular file; dscscan's result, 0 when it read the file or could not
    // open it, -1 with the reason when the path names no regular file.
    int ScanStructure(struct DscScanner* scanner, const std::string& path, bool headerOnly);
    bool AnalyzePdf(const std::string& path);
    const PageInfo* PageOf(size_t page) const;
    void AddProcessColorants();
    void AddProcessColorant(int channel);

    std::vector<PageInfo> m_pages;
    std::vector<Colorant> m_colorants;
    std::vector<int> m_platePages;
    int m_kind = kKindUnknown;
    int m_subKind = kSubUnknown;
    bool m_preseparated = false;
    bool m_jpeg = false;
    bool m_jbig2 = false;
    bool m_jpeg2000 = false;
    bool m_calibrated = false;
    bool m_transparency = false;
    bool m_landscape = false;
    bool m_printable = true;
    long m_psOffset = 0;
    long m_psLength = -1;
    int m_pageCount = 0;
    bool m_customColorsAtEnd = false;
    std::string m_error;
};

// The four process colorants, each with 1.0 in its own channel.
extern const char* const kProcessColorNames[4];
Colorant ProcessColorant(int channel);
// The channel (0 cyan to 3 black) of an exact process colour name, -1 for another name.
int ProcessChannel(const std::string& name);
