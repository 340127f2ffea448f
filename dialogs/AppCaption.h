#pragma once

// The program's name, the caption of the pages' own messages.
const char* AppCaption();
