// The sheet's side of the preset store: the list one property sheet works on, the "Default" entry,
// building a preset from the sheet's settings, telling whether the settings still equal a preset and
// applying one. Everything runs on the sheet's UI thread; `param` is the page parameter.
#pragma once
#include "stores/preset_store.h"
#include "win/types.h"

struct SheetPage;

// The names of the sheet's printer that the stores are kept under.
struct PresetNames {
    WCHAR printer[260];
    WCHAR driver[260];
    WCHAR vendor[260];
};
BOOL GetPresetNames(SheetPage* param, PresetNames* names);

// The sheet's preset list: null before LoadSessionPresets built it (or when no "Default" entry could
// be made).
PresetList* SessionPresetList(SheetPage* param);
// Once per sheet: the list with its "Default" entry, both stores and the order, current entry chosen.
PresetList* LoadSessionPresets(SheetPage* param);
// The list freed and forgotten (the page that is destroyed first).
void FreeSessionPresets(SheetPage* param);
// Hands the sheet's preset records to the constraint engine (its Save popup rule counts them).
void LinkEnginePresets(SheetPage* param);
// The page that writes the stores at apply: the first that asks becomes it.
BOOL IsPresetWriterPage(SheetPage* param, HWND page);
// Whether the user may administer the sheet's printer.
BOOL SessionIsPrinterAdmin(SheetPage* param);

PresetRecord* LoadDefaultEasySet(HANDLE hPrinter);
// A new preset of the settings with the given header fields; null on failure.
// With a sheet (param) the preset carries its lists, without one the built-in ones.
PresetRecord* BuildPresetRecord(const WCHAR* name, const WCHAR* comment, const BYTE* groupFlags, WORD fixed,
                                WORD iconShown, WORD icon, HANDLE hPrinter, const OEMDEV* settings,
                                SheetPage* param = nullptr);
// A new record whose text carries the record's header fields (name, comment, flags, icon); the old
// record is freed on success.
PresetRecord* WritePresetHeader(PresetRecord* record);
PresetRecord* DuplicatePresetRecord(const PresetRecord* record);

// Sets the list's current entry from the settings' kind and name; with `check`, an entry that still
// equals the settings is applied again, one that does not leaves no current entry.
void SelectCurrentPreset(SheetPage* param, PresetList* list, BOOL check);
BOOL PresetMatchesSettings(SheetPage* param, const PresetRecord* record);
// Applies the preset to the sheet's settings (by its group flags) and links them to it.
void ApplyPresetToSession(const PresetRecord* record, SheetPage* param);
// Counts the sheet's forms and watermarks and clamps the settings' selections of them.
void ClampSessionSelections(SheetPage* param, OEMDEV* settings);
// The settings' kind and name follow the list's current entry; TRUE when they changed.
BOOL SyncPresetKind(const PresetList* list, OEMDEV* settings);
