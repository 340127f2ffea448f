#pragma once

#include <string>

class CWnd;

// The file dialog that picks an existing file to open, in the form job processing asks for its
// input (InputFileChooser): IDOK with the chosen file in path, else the dialog's answer.
int ChooseFileToOpen(CWnd* parent, const char* filter, const char* title, const char* initialFolder, std::string& path);
