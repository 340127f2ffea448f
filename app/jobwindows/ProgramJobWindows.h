#pragma once

// Installs the program's windows behind the calls job processing makes into them (JobWindows):
// the resources' pictures, the localized unit names, window handles, the plug-ins' dialogs and
// the main window that views a ripped raster file.
void InstallProgramJobWindows();
