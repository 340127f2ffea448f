#pragma once
#include <string>

class ErrStack;

// A job's log, kept in a temporary file of its own while the job exists: the job's parts
// append to it, the application reads it back line by line or whole, and the file goes when
// the log is discarded or destroyed. Lines end in CR LF in the file. One thread at a time.
class VirtualLog {
  public:
    // What Close does with the file's name, and whether it reads the text back first. Named,
    // so that the two cannot be swapped at a call site.
    enum class Name : bool { Keep = false, Forget = true };
    enum class ReadBack : bool { No = false, Yes = true };

    VirtualLog();
    // Deletes the file the log still names.
    virtual ~VirtualLog();
    VirtualLog(const VirtualLog&) = delete;
    VirtualLog& operator=(const VirtualLog&) = delete;

    // A new, empty "VLG<hex>.tmp" in folder, made only for this log (mode 0600), the folder
    // tree made first when it is missing. A file the log still names is deleted first, as the
    // destructor would: a log closed with Name::Forget has handed its file on and keeps it.
    // 0, or -1 after pushing the reason onto stack.
    int Create(ErrStack* stack, const char* folder);
    // Lets go of any file as Create does (unless path is that file) and opens the existing
    // file path. 0, or -1 after pushing the reason onto stack.
    int Open(ErrStack* stack, const char* path);
    // Appends text, every line feed as CR LF, and CR LF more with lineEnd (not after an
    // empty text). Write failures are not reported: logging must never fail a job.
    int Write(const char* text, bool lineEnd);
    // Appends the entries of errors as ErrStack::Print writes them; nothing for a null stack.
    int WriteErrors(const ErrStack* errors, bool lineEnd);
    // The next line with its line feed and without carriage returns, at most size - 1
    // characters (a longer line comes in pieces), NUL-terminated. False when nothing was read.
    bool ReadLine(char* buffer, int size, bool fromStart);
    // Closes the file, with ReadBack::Yes reading the whole text into GetReadBackText first;
    // with Name::Forget the file stays on disk for whoever took its name.
    void Close(ReadBack readBack, Name name);
    // Closes as Close(readBack, Name::Keep), then deletes the file.
    int Discard(ReadBack readBack);
    // The whole file from its start into text, cut at its first NUL. False, text unchanged,
    // for an empty file; false with text emptied when the read fails.
    static bool ReadAll(std::string& text, int file);

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetReadBackText() const { return m_readBackText; }
    bool IsReadBack() const { return m_readBack; }
    bool IsOpen() const { return m_file >= 0; }
    // True when the file position is known to be at the end of the file.
    bool IsAtEnd() const { return m_atEnd; }

  private:
    int CreateTempFile(const char* folder);
    // Closes without reading back and deletes the file the log still names.
    void DeleteOwnFile();
    void SeekEnd();

    std::string m_fileName;
    int m_file = -1;
    bool m_atEnd = false;
    std::string m_readBackText;
    bool m_readBack = false;
};
