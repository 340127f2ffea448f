#include "app/ProgramIdentity.h"

#include "platform/mfc/MessageBoxes.h"
#include "platform/win32/win32_registry.h"

void InstallProgramIdentity() {
    AfxSetMessageBoxCaption("Tessaline");
    Win32SetRegistryLocation("Velto/Tessaline/registry.sqlite");
}
