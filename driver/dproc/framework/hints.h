// The hint panel at the bottom of the pages and popups, the stop and info marks beside restricted
// controls with their tool tips, and the tool tips over controls and preview regions. The constraint
// engine fills the hint rows and the slots; the framework shows them.
#pragma once
#include "ui_proc_exports.h"
#include "win/types.h"

struct SheetPage;
struct DRAWITEMSTRUCT;

#define HINT_MAP_ROWS 44
#define HINT_LIST_ENTRIES 100
#define HINT_TEXT_CHARS 2048
#define STOP_ICON_SLOTS 239
#define STOP_ICON_TIP_TEXT_CHARS 4096
#define ID_HINT_LAMP 1015
#define ID_HINT_TEXT 1016
#define ID_PREVIEW 1123
#define BITMAP_HINT_LAMP 410
#define BITMAP_HINT_LAMP_MASK 411
#define BITMAP_STOP_ICON_STRIP 10034  // three 15 x 15 list-row marks stacked
#define BITMAP_STOP_ICON_STRIP_MASK 10035

struct HintPlacement {
    LONG bInitialised;
    RECT rcLamp;
    RECT rcText;
};
static_assert(sizeof(HintPlacement) == 36);

struct HintMapRow {
    LONG nDialogId;
    LONG bHasHints;
    HGLOBAL hList;  // HINT_LIST_ENTRIES unsigned 32-bit HintStr entry numbers
    LONG nCount;
    HGLOBAL hPlacement;  // a HintPlacement
};
static_assert(sizeof(HintMapRow) == (sizeof(void*) == 8 ? 32 : 20));

struct StopIconSlot {
    RECT rc;  // recorded position, client coordinates of its dialog
    LONG nControlId;
    WORD wImage;  // ZELTOR_R bitmap drawn with SRCINVERT
    WORD wMask;   // ZELTOR_R bitmap drawn first with SRCAND
    LONG bShown;
    DWORD dwLeadBits;
    HWND hTip;
    WCHAR szTip[STOP_ICON_TIP_TEXT_CHARS];
};
static_assert(sizeof(StopIconSlot) == (sizeof(void*) == 8 ? 8232 : 8224));

// The process-wide tables: 44 rows and their end row, 239 slots and their end slot.
HintMapRow* HintMap();
StopIconSlot* StopIconSlots();

void ShowHintText(HWND hDlg, SheetPage* session, WORD id, BOOL checkMyTab);
BOOL GetPageHintText(HWND hDlg, SheetPage* session, WORD id, WCHAR* buffer);
void AppendHintLine(WCHAR* buffer, DWORD capacity, const WCHAR* text);
// Takes the zero-filled LocalAlloc buffer over (freed here).
void SetHintControlText(HWND hDlg, int id, const WCHAR* text, WCHAR* buffer);
void ShowHintArea(HWND hDlg, SheetPage* session, WORD id);
void HideHintArea(HWND hDlg, SheetPage* session, WORD id);
void DrawBitmapItem(const DRAWITEMSTRUCT* item);
// A ZELTOR_R mark (image over its mask) centred in the owner-drawn item.
void DrawMarkItem(const DRAWITEMSTRUCT* item, WORD image, WORD mask);
void StoreStopIconRect(HWND hDlg, StopIconSlot* table);
void CreateStopIconToolTips(HWND hDlg);
HWND CreateToolTipWnd(HWND owner);
void ReqDrawStopInfoIcon(HWND hDlg, int id, const DRAWITEMSTRUCT* item, StopIconSlot* table);
BOOL IsStopIconSlotOff(int id);
HWND GetStopIconSlot(HWND hDlg, int id);
BOOL PlaceStopIconControl(HWND hDlg, int id, const DRAWITEMSTRUCT* item, const RECT* rect, BOOL show);
void AddToolTip(HWND owner, HWND tip, WCHAR* text, const RECT* rect);
void AddToolChipTip(HWND owner, HWND tip, LONG entry);
void AddPreviewRegionTip(HWND hDlg, HWND tip, const RECT* rect, const LONG* entries, LONG count, SheetPage* session);
// After a constraint pass: every slot of the dialog placed, shown or hidden, its tip re-added.
void RefreshStopIconTips(HWND hDlg);
// Destroys the tool-tip window of every slot (process detach).
void DestroyStopIconToolTips();
// Plugs the framework's slots, hint rows and message boxes into the constraint engine.
void InstallFrameworkConstraintUi();
// For tests: the image library the marks are loaded from (null: the library's ZELTOR_R).
void SetMarkImageModule(HMODULE module);
// The library whose bitmaps the marks and item pictures draw (ZELTOR_R unless a test set another).
HMODULE MarkImageModule();

// DispHintControl, StoreStopIconRectExp, CreateToolWnd, ReqDrawStopInfoIconExp: ui_proc_exports.h.
