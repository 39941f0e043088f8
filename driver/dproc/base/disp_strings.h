// Display-text tables of the dialogs, the range texts of their items and the warning box.
// Defined in settings/session_access.cpp.
#pragma once
#include "win/types.h"

// Display texts: a table of 220-byte entries, each with up to 15 control ids (0 ends them, -1 shows
// nothing), the text and its key; the table ends at the first entry whose first id is 0.
#define DISP_STRING_IDS 15
#define DISP_STRING_CHARS 64
struct DispStringEntry {
    LONG nIds[DISP_STRING_IDS];
    WCHAR szText[DISP_STRING_CHARS];
    CHAR szKey[32];
};
static_assert(sizeof(DispStringEntry) == 220);
BOOL ApplyCmnItemDispStrings(HWND hDlg, const DispStringEntry* pTable);
void FormatDlgItemRange(HWND hDlg, int id, DWORD first, DWORD second);
BOOL ShowWarningBox(HWND hOwner, DWORD captionEntry, DWORD textEntry);
