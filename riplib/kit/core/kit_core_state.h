#pragma once
// Resets of the kit's process-wide state, one per module; kit_reset calls them all.

void kit_memory_reset();
void kit_objects_reset();
void kit_operators_reset();
void kit_chain_reset();
void kit_gstate_reset();
// Frees every block still handed out (kit_shutdown with release).
void kit_memory_release_all();
