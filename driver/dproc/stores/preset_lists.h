// The lists a preset carries besides its settings: the ten per-page lists, the overlay forms, the
// watermarks with their order and the printer-resident profile names. A preset takes them from the
// sheet when it is built and gives them back to the sheet when it is applied; the sheet stores them
// when its settings are stored.
#pragma once
#include "settings/text/settings_sections.h"
#include "win/types.h"

struct SheetPage;
struct ColorProfileRecord;

// The sheet's lists into a new preset's work; without a sheet (param null) the built-in watermarks
// and ten fresh per-page lists. FALSE when a list could not be allocated.
BOOL FillPresetWorkLists(SheetPage* param, SettingsWork* work);
// After a preset was read over the sheet's settings: each list the preset carried (by its group
// flags) replaces the sheet's.
void ApplyPresetWorkLists(SheetPage* param, const SettingsWork* work);
// At the sheet's apply: the lists a preset replaced are stored.
BOOL StorePresetWorkLists(SheetPage* param);
// The sheet is gone: what was waiting to be stored is dropped.
void FreePresetWorkLists(SheetPage* param);
// The names of the three profile-record lists (RGB source, simulation, destination) into the work.
BOOL FillProfileNames(SettingsWork* work, const ColorProfileRecord* const records[3], const LONG counts[3]);
// The same from the printer's per-user lists.
BOOL FillProfileNamesFromPrinter(HANDLE printer, SettingsWork* work);
// The sheet's per-page list `number` (1 to 10) as it stands: replaced by a preset, else the user's
// stored one; a list without a name gets its defaults. Free it with FreeInterSheetList.
PerPageList* SheetPerPageList(SheetPage* param, LONG number);
