#pragma once

// Makes the plug-ins offer the program's preference pages (the RIP, print and reprint pages);
// the program calls it once at start-up, before the preferences dialog first opens.
void InstallPrefsPages();
