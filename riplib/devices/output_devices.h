#pragma once

// Puts the output devices of this folder (qbxaa, qbxband, qbxpage) into the kit's
// device table.
void kelv_register_output_devices();
