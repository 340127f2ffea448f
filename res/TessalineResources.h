// The program's compiled resources, registered once at start-up.
#pragma once

#include "platform/mfc/ResourceTables.h"
#include "res/resource.h"

const tess_mfc::ResourceTables& TessalineResources();
