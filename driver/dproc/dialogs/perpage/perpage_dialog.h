// The Per Page Setting dialog (2297), its entry editor, its previews and its popups share this state:
// one dialog at a time, so one record for the module. The constraint engine reads the marked members
// while it checks the per-page rules.
#pragma once
#include "win/types.h"
#include "win/user.h"
#include "stores/per_page_entry.h"
#include "base/locale_paper.h"

struct SheetPage;

#define PER_PAGE_TAB_SLOTS 258

struct PerPageEditState {
    LONG nCurList;                                   // (engine) 0..9, CoverMFP.nPerPageList - 1
    PerPageList* pWorkLists[PER_PAGE_LIST_COUNT];    // (engine) the dialog's working copies
    PerPageList* pCancelLists[PER_PAGE_LIST_COUNT];  // second copies for Cancel
    ISPerPage WorkEntry;                             // (engine) the entry being edited
    LONG nCurRow;                                    // (engine) 0 start row, count + 1 end row
    LONG nCurKind;                                   // (engine) kind of the selected setting
    LONG TabNumbers[PER_PAGE_TAB_SLOTS];             // per entry (array position): the tab used
    LONG TabPages[PER_PAGE_TAB_SLOTS];               // ... and the page of each tab entry
    DWORD nSavedListMarks[PER_PAGE_LIST_COUNT];      // marks of the ten list options at the start
    BYTE* pSavedEngineEntries;                       // copy of the engine's per-entry table at start
    BOOL bBusy, bAdding, bInSelChange, bVetoPending, bKeyDown, bEnterToggle;
    void* pSavedOutSizeList;  // the model's output size list while extended
};

// The module's one record (zeroed while no dialog is open).
PerPageEditState* PerPageEdit();

// ---- The dialog and its list view --------------------------------------------------------------
INT_PTR CALLBACK PerPageSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
LRESULT InsertPerPageListItem(HWND listView, LONG row, ISPerPage* entry);
void SetPerPageRowTexts(HWND listView, LONG row, BOOL withItemText);
BOOL GetPerPageColumnText(LONG kind, const ISPerPage* entry, WCHAR* text, size_t chars);
BOOL IsPerPageColumnShown(LONG columnRow);
void FillPerPageListView(HWND dlg, SheetPage* page, BOOL withColumns);
LPARAM GetPerPageRowEntry(HWND listView, LONG row);

// ---- Previews and the computations the list view relies on -------------------------------------
void DrawPerPageSheetPreview(HWND dlg, HDC dc, const RECT* rc, SheetPage* session);
void DrawPerPageTabPreview(HWND dlg, HDC dc, const RECT* rc, SheetPage* session);
void DrawTabCloseUp(HDC dc, SheetPage* session, const PerPageTabText* text, const TabPaper* set, const ISPerPage* entry,
                    RECT* rc, LONG sheetWidth, LONG sheetLength);
void DrawCaptionDetailSummary(SheetPage* session, HDC dc, const DRAWITEMSTRUCT* item);
// What the Index Paper summary shows: four labels, the number of tabs and up to five tab texts.
struct IndexPaperSummaryTexts {
    WCHAR szTopSpace[32];
    WCHAR szBottomSpace[32];
    WCHAR szGap[32];
    WCHAR szTextPosition[32];
    LONG nTabs;
    WCHAR szTabs[5][32];
};
void BuildIndexPaperSummaryTexts(IndexPaperSummaryTexts* texts, SheetPage* session);
void DrawIndexPaperSummary(HDC dc, const RECT* rc, const IndexPaperSummaryTexts* texts);
void NumberTabEntries(HWND dlg, BOOL updateCells);
LONG GetStaplePositionMark(LONG bindingPosition, LPCSTR stapleKey, DWORD* mark);
void BuildPerPageOutputSizeList(HWND dlg, SheetPage* session);

// ---- The popups 2297 opens ---------------------------------------------------------------------
INT_PTR CALLBACK ListNameEditDlgProc(HWND, UINT, WPARAM, LPARAM);   // 138
INT_PTR CALLBACK PunchSettingDlgProc(HWND, UINT, WPARAM, LPARAM);   // 139
INT_PTR CALLBACK StapleSettingDlgProc(HWND, UINT, WPARAM, LPARAM);  // 153
INT_PTR CALLBACK IndexPaperDlgProc(HWND, UINT, WPARAM, LPARAM);     // 140 and 209
INT_PTR CALLBACK CaptionDetailDlgProc(HWND, UINT, WPARAM, LPARAM);  // 141
