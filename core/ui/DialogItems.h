#pragma once

class CWnd;

// Hides a dialog's item; nothing happens when the dialog or the item does not exist.
void HideDlgItem(CWnd* dialog, int id);
