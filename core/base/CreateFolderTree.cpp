/*
 * Creates each folder of a path from the top down, so that a parent exists before its child. It
 * stops at the first level that fails, reports it on the optional stack and leaves the folders
 * made so far.
 */
#include "core/base/CreateFolderTree.h"

#include <string>

#include "core/base/ErrStack.h"
#include "core/base/PathSeparator.h"
#include "core/base/StringTokenizer.h"
#include "core/base/Win32ErrorText.h"
#include "platform/win32/win32.h"

int CreateFolderTree(ErrStack* stack, const char* path, const char* prefix) {
    const std::string text = path ? path : "";
    // Joined in a string, not a fixed path buffer: a long path must never be cut and then
    // created somewhere else.
    std::string folder = !text.empty() && IsPathSeparator(text.front()) ? "/" : "";
    StringTokenizer tokens(text.data(), text.data() + text.size(), "/\\");
    while (tokens.HasMore()) {
        // "/a/b" starts as "/", then creates "/a" and "/a/b"; the test avoids a doubled separator
        // after the root.
        if (!folder.empty() && !EndsInPathSeparator(folder)) folder += kPathSeparator;
        folder += tokens.Next();
        if (CreateDirectoryA(folder.c_str(), nullptr)) continue;
        const DWORD error = GetLastError();
        // Levels that are already there are the normal case, not a failure.
        if (error == ERROR_ALREADY_EXISTS) continue;
        if (stack) {
            // The prefix introduces the error message and is no part of the path.
            std::string message = prefix ? prefix : "";
            if (!message.empty() && message.back() != ' ') message += ' ';
            if (const char* reason = GetWin32ErrorText(static_cast<int>(error), nullptr)) message += reason;
            message += ":  '" + folder + "'";
            stack->Push(-1, message.c_str());
        }
        return -1;
    }
    return 0;
}
