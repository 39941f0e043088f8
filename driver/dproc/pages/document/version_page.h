// The version page and popup.
#pragma once
#include "win/types.h"

struct DispStringEntry;

// The version table of the texts: one line per label of the table found ("Version_Core",
// "Version_Sub", "Version_ZPD"), each label, TAB, ": " and the value, lines joined by CR LF; returns
// the length of the longest label (the tab stop follows it).
int BuildVersionTable(const DispStringEntry* table, WCHAR* out, int capacity);
INT_PTR CALLBACK VersionDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp);
DRVEXPORT INT_PTR WINAPI Prc_DocVersionProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
