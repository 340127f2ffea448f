#pragma once
#include <string>
#include <vector>

#include "core/options/QBXOptsDb.h"
#include "riplib/api/kelv3nt.h"

class PluginRIP;

// The RIP library's start-up configuration for one job, made from the job options and the RIP
// preferences, and the host option store that the library merges into the attributes of every
// page. Every bad or missing setting becomes an error of its own, so one run reports them all.
// The texts the record points to belong to this object and stay valid until the next Populate or
// its destruction, which must come after the library's finish call.
class KelvCfg {
  public:
    // One problem found while populating; the list is newest first.
    class OptError {
      public:
        OptError(std::string text, OptError* next) : m_next(next), m_text(std::move(text)) {}
        virtual ~OptError() = default;
        OptError(const OptError&) = delete;
        OptError& operator=(const OptError&) = delete;

        // Formats the message (cut to 1,000 characters) and pushes it onto config's list.
        static void Format(KelvCfg& config, const char* format, ...) __attribute__((format(printf, 2, 3)));

        OptError* GetNext() const { return m_next; }
        const std::string& GetText() const { return m_text; }

      private:
        friend class KelvCfg;
        OptError* m_next;
        std::string m_text;
    };

    KelvCfg();
    virtual ~KelvCfg();
    KelvCfg(const KelvCfg&) = delete;
    KelvCfg& operator=(const KelvCfg&) = delete;

    // Clear, then every step of DoPopulate: 0 when no error was collected, else -1.
    int Populate(QBXOptsDb& job, QBXOptsDb& prefs, const char* libraryPath, int level, PluginRIP* plugin);
    // Frees the owned texts, starts the option store afresh and forgets the errors. The record's
    // other fields keep their values until the next Populate.
    void Clear();
    void SetInputFile(const char* path) { m_inputFile = path ? path : ""; }
    QBXOptsDb& GetOptDb() { return m_store; }
    kelv_config& GetRecord() { return m_record; }
    const kelv_config& GetRecord() const { return m_record; }
    OptError* GetErrors() const { return m_errors; }
    // The collected messages in the order they were found.
    std::vector<std::string> GetMessages() const;

    // "compression" and, for JPEG, "jpegquality" from their names: 0, or -1 with an error.
    int Compression(const char* name, const char* quality);
    // "ProductName" and "FileVersion" of the library file's version block (empty without one).
    void SetProductStrings(const char* libraryPath);
    // Every field of the record on the standard error stream.
    void Dump() const;
    static const char* JpegQuality(const char* name);

  protected:
    virtual void DoPopulate(QBXOptsDb& job, QBXOptsDb& prefs, const char* libraryPath, PluginRIP* plugin);

  private:
    void InitStore();
    // Points field at a copy of text that this object keeps; an empty text leaves it null when
    // nullIfEmpty is set.
    const char* Keep(std::string& owner, const std::string& text, bool nullIfEmpty = false);
    void TemporaryFile(const std::string& folder);
    void OutputFormat(QBXOptsDb& job, bool& separated);
    void Resolution(QBXOptsDb& job, int factor);
    void ChannelNames(QBXOptsDb& job, bool spotHandling, bool preseparated);
    void FrameOrBand(QBXOptsDb& job, QBXOptsDb& prefs, PluginRIP* plugin, int factor, bool preseparated);

    kelv_config m_record{};
    QBXOptsDb m_store;
    OptError* m_errors = nullptr;
    std::string m_inputFile;
    // The texts the record points to.
    std::string m_version, m_product, m_libdir, m_tmpdir, m_ofn, m_tempfn, m_extractFn, m_psfile;
    std::string m_iccOut, m_iccVecIn, m_iccRasIn;
};
