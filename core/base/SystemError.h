#pragma once
#include <string>

// The system's text of a Win32 error code, untrimmed, or empty when it has none; returns true.
bool GetSystemErrorMessage(std::string& text, unsigned code);
// Shows that text in a warning box, or "Couldn't load error message" when there is none.
void ShowSystemError(unsigned code);
