// The paper sources of a sheet: the device's entry paper names and paper profiles with their per-user
// caches, the custom-paper block and the session paper lists that the document pages hang into the
// constraint engine. The lists live in the sheet's page work area; every count read from a cache, a
// block or the device is checked against what holds it before it is used.
#pragma once
#include <cstddef>

#include "device/devconfig.h"
#include "texts/ui_texts.h"
#include "oemdev.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;
struct ModelData;
struct FORM_INFO_1W;
struct DRAWITEMSTRUCT;
struct EntryPaperItem;
struct PaperProfileItem;
struct CustomPaperData;
struct InputTrayStatus;
class WaitDialog;

#define ENTRY_PAPER_DEVICE_MAX 256
#define ENTRY_PAPER_SLOTS (ENTRY_PAPER_DEVICE_MAX + 1)
#define ENTRY_PAPER_TRAYS 13  // tray codes, ended by the first 0
#define ENTRY_PAPER_LIST_BYTES (ENTRY_PAPER_SLOTS * 372)
#define ENTRY_PAPER_CACHE_BYTES (ENTRY_PAPER_LIST_BYTES + 4)
#define PAPER_PROFILE_DEVICE_MAX 500
#define PAPER_PROFILE_SLOTS (PAPER_PROFILE_DEVICE_MAX + 1)
#define PAPER_PROFILE_LIST_BYTES (PAPER_PROFILE_SLOTS * 200)
#define PAPER_PROFILE_CACHE_BYTES (PAPER_PROFILE_LIST_BYTES + 4)
#define STOP_MARK_ICON 32515           // the system warning icon
#define PROFILE_NUMBER_COVER_SIZE 510  // the model's perfect-binding cover sizes in combo 3324
#define IN_TRAY_AUTO 7

#pragma pack(push, 1)
// One entry of the session's entry-paper list and of its cache.
struct EntryPaperName {
    BYTE Reserved[40];
    DWORD dwStop;  // 1 paper source, 2 front cover, 4 back cover, 8 perfect-binding cover
    WORD wIcon;
    WORD wReserved;
    WCHAR szName[128];
    WORD wId;  // 1 to 256; 0 the none entry
    WCHAR szNumber[16];
    WORD wMediaType;
    WORD wWeight;
    WORD wColor;
    BYTE byPunch;
    BYTE byReserved;
    WORD Trays[ENTRY_PAPER_TRAYS];
};
static_assert(sizeof(EntryPaperName) == 372 && offsetof(EntryPaperName, wId) == 304 &&
              offsetof(EntryPaperName, wMediaType) == 338 && offsetof(EntryPaperName, Trays) == 346);

struct EntryPaperList {
    LONG nCount;  // device entries; 0 or -1: no list
    EntryPaperName Entries[ENTRY_PAPER_SLOTS];
};
static_assert(sizeof(EntryPaperList) == ENTRY_PAPER_CACHE_BYTES);

// One entry of the session's paper-profile list and of its cache.
struct PaperProfileEntry {
    BYTE Reserved[40];
    DWORD dwStop;  // 1: the profile does not fit the output paper
    WORD wIcon;
    WORD wReserved;
    OemPaperProfile Value;
    BYTE byReserved;
};
static_assert(sizeof(PaperProfileEntry) == 200 && offsetof(PaperProfileEntry, Value) == 48);

struct PaperProfileList {
    LONG nCount;
    PaperProfileEntry Entries[PAPER_PROFILE_SLOTS];
};
static_assert(sizeof(PaperProfileList) == PAPER_PROFILE_CACHE_BYTES);

// One custom paper of the printer's "CustomPaperData" block (sizes and image area in micrometres).
struct CustomPaperEntry {
    WCHAR szName[36];
    LONG nWidth;
    LONG nLength;
    LONG nImageLeft;
    LONG nImageTop;
    LONG nImageRight;
    LONG nImageBottom;
    WORD wPaper;
    WORD wUnit;  // 0 mm, 1 inch
};
#define CUSTOM_PAPER_BLOCK_SLOTS 29
struct CustomPaperBlock {
    SHORT nLocal;
    SHORT nDevice;
    CustomPaperEntry Entries[CUSTOM_PAPER_BLOCK_SLOTS];
};
static_assert(sizeof(CustomPaperEntry) == 100 && sizeof(CustomPaperBlock) == 2904);

// One option of the session's paper lists: the head of a model option item, so that the constraint
// engine steps through it by the size its first field gives.
struct SessionPaperItem {
    DWORD dwSize;  // 164
    CHAR szKey[32];
    LONG nValue;
    BYTE Header40[4];
    WORD wMarker;
    BYTE Header46[2];
    WCHAR szName[36];
    LONG nCode;
    LONG nWidth;  // 0.1 mm
    LONG nLength;
    LONG nExactWidth;  // micrometres
    LONG nExactLength;
    LONG Margins[4];  // 0.1 mm: left, top, right, bottom
    WORD wUnit;
    WORD wReserved;
    LONG bStandard;  // spooler forms of the standard or long-length range
};
static_assert(sizeof(SessionPaperItem) == 164 && offsetof(SessionPaperItem, nCode) == 120 &&
              offsetof(SessionPaperItem, Margins) == 140);

// What the paper sources keep in the page work area.
struct PaperSourceArea {
    EntryPaperList EntryPapers;
    PaperProfileList Profiles;
    SessionPaperItem* pPaperList;
    LONG nPaperItems;
    SessionPaperItem* pOutPaperList;
    LONG nOutPaperItems;
};
#pragma pack(pop)

// The fields in the session's page work area; null without a session of the user-interface core.
PaperSourceArea* PaperSources(SheetPage* session);
CustomPaperBlock* SessionCustomPaperBlock(SheetPage* session);

// ---- shared text helpers ----
// The value of the first item of a model option list whose key equals the name, ignoring case.
LONG MediaValueByName(const BYTE* list, DWORD entrySize, LPCSTR name);
// The display text of the item with the value; empty when none bears it.
void MediaTextByValue(const BYTE* list, DWORD entrySize, DWORD textOffset, DWORD textChars, LONG value, WCHAR* buffer,
                      DWORD chars);
// The weight text of a weight value (in the unit when the model gives one per unit).
void WeightTextByValue(const ModelData* model, LONG value, LONG unit, WCHAR* buffer, DWORD chars);

// ---- entry paper names ----
void ConvertEntryPaperItems(const EntryPaperItem* items, EntryPaperList* list, LONG count);
BOOL EntryListsDiffer(const EntryPaperList* fresh, const EntryPaperList* old, LONG freshCount, LONG oldCount);
BOOL LoadEntryPaperNames(SheetPage* session);
BOOL SaveEntryPaperNames(SheetPage* session);
BOOL FetchEntryPaperNames(HWND window, SheetPage* session);
BOOL FetchEntryPaperNamesWithWait(HWND window, SheetPage* session);
BOOL AttachEntryTrays(EntryPaperList* list, const void* trayItems, LONG trayCount);
BOOL DeletePrinterRegValue(HANDLE printer, LPCWSTR name);
const EntryPaperName* FindEntryPaperById(const EntryPaperList* list, LONG id);
LONG TestBitInSet(const BYTE* set, LONG k);
BOOL SetAllBitsInSet(BYTE* set, LONG n);
BOOL ClearEntryNameRecord(OemTrayEntryName* record);
BOOL IsEntryNameRecordCurrent(const EntryPaperList* list, const OemTrayEntryName* record);
void ValidateEntryPaperSelections(SheetPage* session);
void FormatEntryPaperFields(SheetPage* session, const EntryPaperName* entry, WCHAR (*texts)[48]);
void FormatEntryTrayText(const EntryPaperList* list, const EntryPaperName* entry, WCHAR* buffer, DWORD chars);
// Stop marks of every entry for the control (3014, 3017, 3020, 3023).
void MarkEntryPaperStops(EntryPaperList* list, LONG tray, LONG controlId, LONG perfectBinding, LONG outputMethod,
                         const void* devOption);
BOOL GetEntryNameCombo(HWND dlg, int id, OemTrayEntryName* record);
BOOL SelectComboByEntryId(HWND dlg, int id, const OemTrayEntryName* record);
// Keeps the constraint engine's view of the session's entry papers in step with the list.
void PublishEntryPapers(SheetPage* session);

// ---- paper profiles ----
void ConvertPaperProfileItems(const PaperProfileItem* items, PaperProfileList* list, LONG count);
BOOL LoadPaperProfiles(SheetPage* session);
BOOL SavePaperProfiles(SheetPage* session);
BOOL FetchPaperProfiles(HWND window, SheetPage* session, BOOL show);
void FormatPaperProfileFields(SheetPage* session, const PaperProfileEntry* entry, WCHAR (*texts)[48]);
void FormatCustomSizeText(const PaperProfileEntry* entry, WCHAR* buffer, DWORD chars);
BOOL IsPaperProfileMismatch(const OEMDEV* settings, const OemPaperProfile* profile);
BOOL IsCustomPaperProfileUsed(const OEMDEV* settings);
BOOL EqualProfileRefs(const OemPaperProfile* a, const OemPaperProfile* b);
BOOL ClearPaperProfileRef(OemPaperProfile* ref);
BOOL SetProfileRefCombo(HWND dlg, int id, const OemPaperProfile* ref);
BOOL GetProfileRefCombo(HWND dlg, int id, OemPaperProfile* ref);
// Selects in 3339 the item equal to the in-tray profile, else the first.
void SetPaperProfileCombo(HWND dlg, SheetPage* session);
void DrawPaperProfileItem(const DRAWITEMSTRUCT* item);
// The perfect-binding cover sizes (combo 3324): the model's sizes, then the device's profiles.
void FillPBCoverSizeCombo(HWND dlg, SheetPage* session);
void SelectPBCoverSizeCombo(HWND dlg, SheetPage* session);

// ---- custom papers and the session paper lists ----
// True when both sides (micrometres) lie within what the Custom Paper dialog accepts for them.
BOOL CustomPaperSidesAllowed(LONG widthUm, LONG lengthUm);
void MergeDeviceCustomPapers(CustomPaperBlock* block, const CustomPaperData* table);
LONG BuildSessionPaperList(LPCWSTR printerName, const CustomPaperBlock* block, BOOL useForms, SessionPaperItem** out);
LONG BuildSessionOutPaperList(const CustomPaperBlock* block, const SessionPaperItem* paperList, LONG paperItems,
                              SessionPaperItem** out);
LONG AppendDeviceCustomPapers(LONG* count, SessionPaperItem* list, LPCSTR key, const CustomPaperData* table);
void MakeFormPaperItem(SessionPaperItem* item, const FORM_INFO_1W* form, LONG position, LPCSTR key, LONG standard);

// ---- the device's own custom papers ----
// The custom paper dialog's Refresh: asks the device (with the wait dialog) for its papers and the
// trays that hold them into the device table; a failure is told to the person.
BOOL RefreshDeviceCustomPaperTable(HWND window, SheetPage* session);
// The import of the device's custom-size paper profiles as device custom papers (template 3002; the
// custom paper dialog's Refresh on profile-paper models). The session's block takes the chosen ones.
INT_PTR CALLBACK PaperProfileManageDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp);
