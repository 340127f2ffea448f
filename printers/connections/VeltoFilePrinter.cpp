/*
 * Writes print data to a file and decides on close whether the file stays. OpenHandle clears three
 * flags, BeginDocument, EndDocument and WriteHandle update them as the job goes on, and
 * CloseHandle judges by them.
 */
#include "printers/connections/VeltoFilePrinter.h"

#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "platform/win32/win32.h"

#include <sys/stat.h>

namespace {

HANDLE CreatePrintFile(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The folder part of a path ('/' or '\' separated); empty when it has none.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool VeltoFilePrinter::OpenHandle(const std::string& path) {
    m_documentOpen = m_documentEnded = m_written = false;
    m_handle = CreatePrintFile(path);
    // For "out/a/b.prn" the folder part is "out/a"; a bare file name or one directly under the
    // root has none, so no second attempt is made.
    if (m_handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND && !FolderOf(path).empty()) {
        ErrStack folders;
        if (CreateFolderTree(&folders, FolderOf(path).c_str(), "") != 0)
            for (int i = 0; i < folders.GetCount(); ++i)
                Error(folders.GetEntry(i).GetText(), folders.GetEntry(i).GetCode());
        // Tried again even when making the folders failed, so the error reported below is that of
        // this attempt.
        m_handle = CreatePrintFile(path);
    }
    if (m_handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        Error(("Problem opening File '" + path + "':  " + SystemText(error)).c_str(), static_cast<int>(error));
    }
    return true;
}

bool VeltoFilePrinter::BeginDocument(const char*, const char*) {
    m_documentOpen = true;
    return true;
}

bool VeltoFilePrinter::EndDocument() {
    if (m_documentOpen) m_documentEnded = true;
    m_documentOpen = false;
    return true;
}

int VeltoFilePrinter::WriteHandle(const char* bytes, int length) {
    const int written = VeltoHandlePrinter::WriteHandle(bytes, length);
    if (written > 0) m_written = true;
    return written;
}

bool VeltoFilePrinter::CloseHandle() {
    const bool open = m_handle != INVALID_HANDLE_VALUE;
    VeltoHandlePrinter::CloseHandle();
    // Only a plain file is removed: a print file named after a device or a link is left alone.
    struct stat st;
    // A document begun but not ended removes the file even after writes. With no document open,
    // written bytes keep it, and so does a document that was ended without any.
    if (open && (m_documentOpen || (!m_documentEnded && !m_written)) && ::lstat(m_name.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
        DeleteFileA(m_name.c_str());
    m_documentOpen = false;
    return true;
}
