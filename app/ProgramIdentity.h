#pragma once

// What the platform layer shows and keeps under the program's name: the caption of the message
// boxes that name none, and the registry database's place: $TESSALINE_REGISTRY_DB when it is set,
// else Velto/Tessaline/registry.sqlite in the user's configuration folder.
// The program installs them first thing at start-up.
void InstallProgramIdentity();
