#pragma once

#include <string>

class CWnd;

// The window that asks the operator for a job's input file. The shell installs it at start-up,
// so that job processing does not include the window layer. filter: "Name|*.ps;*.eps|...||";
// initialFolder null: the chooser's own. IDOK with the chosen file in path, else the chooser's
// other answer (IDCANCEL) and path untouched.
using InputFileChooser = int (*)(CWnd* parent, const char* filter, const char* title, const char* initialFolder,
                                 std::string& path);

void SetInputFileChooser(InputFileChooser chooser);
// Null until one is installed: the job then has no way to ask and takes it as a cancel.
InputFileChooser GetInputFileChooser();
