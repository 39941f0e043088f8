// What the Color Setting dialogs share: the RGB source lists by session, the printer-resident
// profiles of the session (listing, drawing, storing) and the owner drawing of their combo boxes.
#pragma once
#include "model_data.h"
#include "resident_profiles.h"
#include "win/types.h"

struct DRAWITEMSTRUCT;

// The RGB source list of an object: the short one (two entries) in a sheet of the user-interface
// core, else the full one.
const OptionItem* GetImgRgbProfileList(const void* page);
const OptionItem* GetTextRgbProfileList(const void* page);
const OptionItem* GetGraphRgbProfileList(const void* page);

// "download (profile) location" into out (at least 260 characters); 1, or 0 without a record.
BOOL FormatColorProfileName(const ColorProfileRecord* record, WCHAR* out);
// The session's resident lists of the dialog's page (null without a work area).
const ResidentProfileList* ResidentRgbProfiles(const void* page);
const ResidentProfileList* ResidentSimulationProfiles(const void* page);
const ResidentProfileList* ResidentDestinationProfiles(const void* page);
// Record i of a list, null when out of range.
const ColorProfileRecord* ResidentProfile(const ResidentProfileList* list, LONG i);

// Appends the resident RGB source profiles (item data 256 + i) to a combo box, outside core sheets.
void AddResidentRgbProfiles(HWND dialog, int comboId);

// WM_DRAWITEM of the owner-drawn combo boxes.
void DrawOptionItem(HWND dialog, const DRAWITEMSTRUCT* item, const OptionItem* list);
void DrawRgbProfileItem(HWND dialog, const DRAWITEMSTRUCT* item, const OptionItem* list);
void DrawSimulationItem(HWND dialog, const DRAWITEMSTRUCT* item);
void DrawDestinationItem(HWND dialog, const DRAWITEMSTRUCT* item, const OptionItem* list);

// Stores the selection of the simulation combo box 1524 into nSimProfileMode and SimProfile.
void StoreSimulationProfile(HWND dialog);

// The item of a list (ended by an empty name) whose value is value, null when none.
const OptionItem* FindOptionByValue(const OptionItem* list, LONG value);
