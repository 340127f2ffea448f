#pragma once
#include <boost/shared_ptr.hpp>

#include <string>

#include "riplib/api/kelv3nt.h"

class ErrStack;
class VersionInfo;
struct DLLInfo;

// The loader of and call gate to the RIP library file. The library is chosen by PostScript
// language level and bound by name; bindings to one file share one record of it through a
// process-wide cache, which holds the record only weakly, so the file is unloaded when the last
// binding goes and the next job loads it afresh. A fault inside a library call becomes an error
// code and a message. One binding serves one job at a time.
//
// Per job: UseLevel(3), BindExports, SetCallbacks, SetRasterCallbacks; on the worker
// SetQvRasCallbacks, Startup, Input..., Finish; then the binding is destroyed.
class KelvDLL {
  public:
    KelvDLL();
    virtual ~KelvDLL();
    KelvDLL(const KelvDLL&) = delete;
    KelvDLL& operator=(const KelvDLL&) = delete;

    // The library file of a level ("3": the level-3 library; anything else the level-2 one).
    static const char* LibraryFileName(const char* level);
    static void LibraryPath(const char* level, std::string& out);
    // The folder of the interpreter's start-up files, under the program's folder.
    static void LibraryFolder(std::string& out);
    // The program's folder, ending in '/': the executable's, unless a host set another.
    static std::string ProgramFolder();
    static void SetProgramFolder(const std::string& folder);

    // 0, or the failure code with the messages on errors. Loads the file once to read its path
    // and version, then frees it again.
    int UseLevel(ErrStack* errors, int level);
    // 0, or -1 with the record's last error set.
    int Load(const char* path);
    // Loads the file for this binding and binds its entry points: 0, 1 when it cannot be loaded,
    // -1 when an entry point is missing (the record's last error says which).
    int BindExports();

    int SetCallbacks(kelv_text_fn out, kelv_text_fn err, kelv_status_fn status, kelv_message_fn message,
                     kelv_progress_fn progress);
    int SetRasterCallbacks(qbxras_open_fn, qbxras_close_fn, qbxras_geometry_fn, qbxras_lwpalette_fn,
                           qbxras_compression_fn, qbxras_writeline_fn, qbxras_endplate_fn, qbxras_outputname_fn,
                           qbxras_names_fn);
    // Does nothing when the library has no QV entry point (versions before 4.5).
    void SetQvRasCallbacks(qvras_beginpage_fn, qvras_newstream_fn, qvras_writeband_fn, qvras_closestream_fn,
                           qvras_writepage_fn, void* context, QBXopt_db* hostOptions);
    // The library's result; 1 when the start-up files are not readable (no library call is made)
    // or the call faulted.
    int Startup(kelv_config* config);
    // The library's result (a refused call or a flushed job is not success); 1 after a fault.
    int Input(const void* data, int length);
    // Ends the library run when it was started, then Release.
    void Finish();
    // Gives up this binding's load and its entry points.
    void Release();

    const std::string& GetLibraryPath() const;
    const std::string& GetLastError() const;
    int GetLevel() const;
    float GetVersionNumber() const;
    VersionInfo* GetVersionInfo() const;
    float GetFileVersion(std::string& text) const;
    bool HasCrashed() const;

    struct Impl;

  private:
    // Called with the fault of a library call: the last error, the error callback, the flag.
    void OnFault();

    kelv_text_fn m_errCallback = nullptr;
    boost::shared_ptr<Impl> m_impl;
};
