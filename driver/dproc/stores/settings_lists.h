// The registered watermarks and overlay form lists that a settings file carries.
#pragma once
#include "settings/text/settings_sections.h"
#include "win/types.h"

// Fills the work's watermark lists and order and its form list from the printer's stores (the
// limits every reader keeps).
BOOL LoadSettingsLists(HANDLE printer, LPCWSTR printerName, LPCWSTR driverName, SettingsWork* work);
// Stores the lists a settings file gave (a list the file did not carry is left alone); the shared
// watermarks only for a caller who may administer the printer. FALSE when any store failed (inside a
// registry change the caller then drops it); *forms is the number of forms the stored list holds.
BOOL StoreSettingsLists(const SettingsWork* work, LPCWSTR printerName, LPCWSTR driverName, bool admin, DWORD* forms);
// Every list section announces no more items than it holds and no more than a list may have: a file
// whose list was cut (or whose count was raised) is refused before anything of it is stored.
BOOL ListSectionsComplete(const IniDocument* doc);
