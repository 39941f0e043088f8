// The colour resources the printer keeps (colour configurations, tone curves, RGB source,
// destination and device-link profiles, its colour-management defaults and screens): the cache in
// the sheet's page work area, its fetch from the device, its per-user registry copy, and the three
// per-user lists of profile records under the same key.
#pragma once
#include "win/types.h"
#include "oemdev.h"
#include "resident_profiles.h"

struct SheetPage;

#define RESIDENT_LIST_ENTRIES 51
#define RESIDENT_LIST_ENTRY_BYTES 146
#define RESIDENT_LIST_BYTES (RESIDENT_LIST_ENTRIES * RESIDENT_LIST_ENTRY_BYTES)  // 7,446: the stored value
#define RESIDENT_NAME_CHARS 48
#define RESIDENT_ID_BUILT_IN 101  // ids from here on name built-in or model entries
#define RESIDENT_ICON_WARNING 32515
#define PRINTER_RESIDENT_CACHE_BYTES 60288
#define PROFILE_RECORD_LIST_ENTRIES 12

#pragma pack(push, 1)
struct ResidentListEntry {
    BYTE byReserved[40];
    DWORD dwMark;  // non-zero: the owner-drawn lists show the icon before the name
    WORD wIcon;
    WORD wReserved;
    SHORT nId;  // what a document stores as nIndex of its choice
    WCHAR szName[RESIDENT_NAME_CHARS];
};
struct ResidentList {
    SHORT nLastIndex;  // entries 0..nLastIndex are valid; below 0: none
    ResidentListEntry Entries[RESIDENT_LIST_ENTRIES];
};
struct PrinterResidentCache {
    LONG valid;
    SHORT ESAvlImgDot2, ESAvlImgLine1, ESAvlImgLine2, ESAvlImgStochastic;
    SHORT ESAvlTxtGraphDot2, ESAvlTxtGraphLine1, ESAvlTxtGraphLine2, ESAvlTxtGraphStochastic;
    ResidentList ColorConfigs;  // list 1
    WCHAR ColorConfigDefaultFileName[RESIDENT_NAME_CHARS];
    ResidentList ToneCurves;  // list 2
    WCHAR ToneCurvesDefaultFileName[RESIDENT_NAME_CHARS];
    SHORT CPRGBDefaultProfileColorConv;
    ResidentList RGBSourceProfiles;  // list 3
    WCHAR CPRGBDefaultProfileName[RESIDENT_NAME_CHARS];
    SHORT CPRGBDefaultProfileImage, CPRGBDefaultProfileGraphics, CPRGBDefaultProfileText;
    SHORT CPDefaultDestProfileMethod;
    ResidentList DestinationProfiles;  // list 4
    WCHAR CPDefaultDestProfileFileName[RESIDENT_NAME_CHARS];
    ResidentList DevLinkImage;     // list 5
    ResidentList DevLinkGraphics;  // list 6, derived from list 5
    ResidentList DevLinkText;      // list 7, derived from list 5
    WCHAR CPDefaultDevLinkNameImage[RESIDENT_NAME_CHARS];
    WCHAR CPDefaultDevLinkNameGraphics[RESIDENT_NAME_CHARS];
    WCHAR CPDefaultDevLinkNameText[RESIDENT_NAME_CHARS];
    ResidentList CMToneCurves;  // list 8, derived from list 2
    SHORT CCDefaultReplaceColorMode;
};
#pragma pack(pop)
static_assert(sizeof(ResidentListEntry) == RESIDENT_LIST_ENTRY_BYTES && offsetof(ResidentListEntry, dwMark) == 40 &&
              offsetof(ResidentListEntry, nId) == 48 && offsetof(ResidentListEntry, szName) == 50);
static_assert(sizeof(ResidentList) == 7448);
static_assert(sizeof(PrinterResidentCache) == PRINTER_RESIDENT_CACHE_BYTES);

// The cache of the session's page work area; null without one.
PrinterResidentCache* GetPrinterResidentCache(SheetPage* session);
// Lists 1..8 of the cache (null for another number).
ResidentList* ResidentListOf(PrinterResidentCache* cache, int list);
// The number of valid entries of a list, never more than it holds.
LONG ResidentEntryCount(const ResidentList* list);
// Zeroes the cache (valid 0) and tells the constraint engine that no screens are known.
void ClearPrinterResidentCache(SheetPage* session);

BOOL FetchPrinterResidentProfiles(HWND dialog, SheetPage* session, LONG report);
BOOL LoadPrinterResidentProfiles(SheetPage* session);
BOOL SavePrinterResidentProfiles(SheetPage* session);
BOOL LoadColorConfigList(SheetPage* session);
BOOL SaveColorConfigList(SheetPage* session);
BOOL LoadRGBSourceList(SheetPage* session);
BOOL SaveRGBSourceList(SheetPage* session);
BOOL LoadDestinationList(SheetPage* session);
BOOL SaveDestinationList(SheetPage* session);
BOOL LoadDeviceLinkList(SheetPage* session);
BOOL SaveDeviceLinkList(SheetPage* session);
BOOL LoadToneCurveList(SheetPage* session);
BOOL SaveToneCurveList(SheetPage* session);
BOOL LoadResidentDefaults(SheetPage* session);
BOOL SaveResidentDefaults(SheetPage* session);
BOOL LoadEngineScreens(SheetPage* session);
BOOL SaveEngineScreens(SheetPage* session);
void CompleteResidentLists(SheetPage* session);
void ValidateResidentSelections(SheetPage* session);

// The first entry of the list whose id is the index, or null.
const ResidentListEntry* FindResidentEntryById(const ResidentList* list, SHORT id);
// The first entry of the list whose name is the text (case counting), or null.
const ResidentListEntry* FindResidentEntryByName(const ResidentList* list, const WCHAR* name);
// Equal up to the terminator, case counting (at most 48 characters).
bool SameResidentName(const WCHAR* a, const WCHAR* b);
// Writes an entry's id and its name (at most 47 characters) into a document's choice.
void StoreResidentChoice(OemIndexedName* choice, const ResidentListEntry* entry);

// The per-user profile-record lists: a zero-filled block of 12 records (LocalFree) and its count.
LONG ReadRGBSourceProfileList(HANDLE printer, ColorProfileRecord** records, LONG* count);
LONG ReadSimulationProfileList(HANDLE printer, ColorProfileRecord** records, LONG* count);
LONG ReadDestinationProfileList(HANDLE printer, ColorProfileRecord** records, LONG* count);
LONG WriteRGBSourceProfileList(HANDLE printer, const ColorProfileRecord* records, LONG count);
LONG WriteSimulationProfileList(HANDLE printer, const ColorProfileRecord* records, LONG count);
LONG WriteDestinationProfileList(HANDLE printer, const ColorProfileRecord* records, LONG count);
