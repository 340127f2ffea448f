#pragma once

// Whether the application's shut-down ran: cleared as the first instance starts, set as it shuts
// down.
void SetOrderlyExit(bool orderly);
bool IsOrderlyExit();

// An exit handler (atexit): a process that ends before the application's shut-down ran (someone
// called exit()) says so in an error box.
void CheckOrderlyExit();
