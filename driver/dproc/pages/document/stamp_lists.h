// The lists of the Stamp/Composition page: the watermark list 1280 with the chosen watermark's copy
// in OEMDEV, the overlay form list 1326 with its information text 3106, and the table of the
// device's own overlays.
#pragma once
#include <vector>

#include "device/header_footer.h"
#include "model_data.h"
#include "oemdev.h"
#include "stores/sheet_lists.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

void FillWatermarkList(HWND page, SheetPage* param);
BOOL FindWatermarkRecord(HWND page, SheetPage* param, LONG index, WatermarkRecord* out);
BOOL StoreWatermarkChoice(HWND page, SheetPage* param);
void ReconcileWatermarkChoice(HWND page, SheetPage* param);
// Restore defaults: shared entries that name a built-in watermark get the built-in definition back.
void ResetBuiltInWatermarks(HWND page, SheetPage* param);
void DrawWatermarkItem(HWND page, const DRAWITEMSTRUCT* item);
// A list entry with the 16-pixel icon of a shared (upper cell) or private (lower cell) entry, then its text.
void DrawSharedIconItem(const DRAWITEMSTRUCT* item, const WCHAR* text, bool icon, bool shared);
// The watermark size fitting (nothing in a sheet of the user-interface core): for every resolution
// row the largest size up to the watermark's at which its text can be set, into `fitted` when given;
// a smaller size at the chosen resolution is noted for the constraint engine's watermark message.
void FitWatermarkSizes(SheetPage* param, std::vector<WORD>* fitted);
void FitWatermarkSize(SheetPage* param);

// ---- Overlay forms ----
void FillOverlayList(HWND page, SheetPage* param);
void SelectOverlayListEntry(HWND page, SheetPage* param);
BOOL StoreOverlaySelection(HWND page, SheetPage* param);
void SetOverlayInfoText(HWND page, SheetPage* param);
void DrawOverlayFormItem(HWND page, const DRAWITEMSTRUCT* item);
void OpenOverlayInformation(HWND page, SheetPage* param);
void CheckChosenOverlayForms(HWND page, SheetPage* param);
// What the overlay information dialog shares with the page: the sheet's lists read again from the
// stores after an import or a deletion (the entries' addresses change), an entry's list text, the
// labels of the information and the owner drawing of a form item (the shared/registered icon).
void ReloadSheetOverlayForms(HWND page, SheetPage* param);
void OverlayFormText(const OverlayForm& form, WCHAR* out, size_t cap);
void DeviceFormText(const DeviceForm& form, WCHAR* out, size_t cap);
const WCHAR* OverlayInfoLabel(const char* key, const WCHAR* fallback);
void DrawFormListItem(const DRAWITEMSTRUCT* item, bool icon, bool shared);

// ---- Header/footer settings ----
// One of the twenty header/footer settings, laid out as the rows of the model's list: an option row
// and a flag set when the device named the setting.
#pragma pack(push, 1)
struct HeaderFooterItem {
    OptionItem row;
    BYTE bDevice;
};
#pragma pack(pop)
static_assert(sizeof(HeaderFooterItem) == 145);
// The item's text copied out of the packed record (items stand at odd addresses).
void HeaderFooterText(const HeaderFooterItem& item, WCHAR (&text)[48]);
// The sheet's items, from the model's texts until the device names its settings.
std::vector<HeaderFooterItem>& SheetHeaderFooterItems(SheetPage* param);
// The device's permanent settings name the items that are on; at most once per sheet (a failed
// fetch is tried again at the next switch-on).
void FetchDeviceHeaderFooter(HWND page, SheetPage* param);
// The names of the device's list the sheet holds (fetched at the sheet's start or by the page), through
// the selection table ConvertHeaderFooterSetting fills, on the sheet's items; nothing without a list.
void ShowDeviceHeaderFooter(HWND page, SheetPage* param);
// The items from a header/footer selection table (HF_SELECTION_ROWS rows; null: the model's texts only).
void ApplyHeaderFooterSelection(std::vector<HeaderFooterItem>& items, const HeaderFooterSelectionRow* selection);
// An item of a combo whose item data is a header/footer item: "*" before a name the device gave.
void DrawHeaderFooterItem(HWND window, const DRAWITEMSTRUCT* item);

// ---- The device's overlays ----
#pragma pack(push, 1)
struct DevOverlayEntry {
    LONG bPresent;
    WCHAR szName[48];
    WCHAR szPaper[48];
    WCHAR szOrientation[48];
    WCHAR szColor[48];
    WCHAR szInfo[48];
    WCHAR szResolution[48];
};
#pragma pack(pop)
static_assert(sizeof(DevOverlayEntry) == 580);
#define DEV_OVERLAY_ENTRIES 100
#define DEV_OVERLAY_LIST_BYTES 18404
DevOverlayEntry* SheetDevOverlayTable(SheetPage* param);
void ResetDevOverlayTable(HWND page, SheetPage* param);
void FormatDevOverlayInfo(HWND page, SheetPage* param);
// Resets, fetches (variant 0 or 1) and fills the table; 0 without a buffer or when the fetch fails.
BOOL RefreshDevOverlayInfo(HWND page, SheetPage* param, LONG variant);
// The table filled from a device overlay list buffer (QRVX_Sizeof_OverlayList bytes).
void FillDevOverlayTable(DevOverlayEntry* table, const BYTE* list, DWORD size);
// The display key of a device report value of a field (0 paper, 1 orientation, 2 colour, 3 resolution).
const char* DevOverlayValueKey(int field, const char* value);
