#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/options/QBXOptsDb.h"
#include "core/options/qbxopt.h"

// A raster sink: where the RIP plug-in routes the pages that the RIP library hands back plane by
// plane, band by band. Per page: BeginPage, NewStream, WriteBand for each band in line order,
// CloseStream; results 0 success, 1 a failure of the file, -1 a caught exception. Every failure
// is reported through the message callback with code -1.
class Raster {
  public:
    // (context, code, text)
    using MessageFn = int (*)(void* context, int code, const char* text);
    // (context, row, value, text): non-zero when the job must stop.
    using ProgressFn = int (*)(void* context, int row, int value, const char* text);

    Raster() = default;
    virtual ~Raster() = default;
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    virtual int BeginPage(int value, MessageFn message, void* messageContext, ProgressFn progress1, void* context1,
                          ProgressFn progress2, void* context2);
    virtual int NewStream(QBXopt_db* attributes);
    virtual int WriteBand(uint8_t** planes, int planeCount, int firstLine, int lineCount, int unused);
    virtual int WriteLine(const uint8_t* line, int index);
    virtual int CloseStream();
    virtual int WritePage(void* unused);
    virtual int Probe();
    // The QBX raster interface; the RIP library does not call it once QV output is registered.
    virtual int RasClose(void* handle);
    virtual void* RasOpen(const char* name, int format, const char* mode, int fmtoptions);
    virtual int RasGeometry(void* handle, int width, int height, double widthIn, double heightIn, int bits, int samples,
                            int kind, int unit);
    virtual int RasCompression(void* handle, int compression, int quality);
    virtual int RasLwPalette(void* handle, int count, const void* palette, int flag);
    virtual int RasNames(void* handle, const char* names, const void* values);
    virtual int RasEndPlate(void* handle);
    virtual int RasOutputName(int format, void* pageRecord);
    virtual int RasWriteLine(void* handle, const uint8_t* line, int index, int plate);
    // Ends the run.
    virtual int Flush();

    // The page attributes in use (null before the first page).
    QBXopt_db* GetAttributes() const { return m_attributes.get(); }
    const std::vector<std::string>& GetStreamNotes() const { return m_streamNotes; }

  protected:
    // Reports a message through the message callback (code -1 for the sink's own).
    void Report(const char* text, int code = -1);
    // Holds a copy of the attributes unless they are the ones held (null keeps them).
    void HoldAttributes(QBXopt_db* attributes);

    QBXOptsDb m_options;
    std::vector<std::string> m_streamNotes;
    std::unique_ptr<QBXopt_db, int (*)(QBXopt_db*)> m_attributes{nullptr, qbxopt_free};
    MessageFn m_message = nullptr;
    void* m_messageContext = nullptr;
    ProgressFn m_progress1 = nullptr;
    void* m_progressContext1 = nullptr;
    ProgressFn m_progress2 = nullptr;
    void* m_progressContext2 = nullptr;
};
