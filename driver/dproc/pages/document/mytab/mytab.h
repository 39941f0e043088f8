// My Tab: the document page whose body the user arranges from the other pages' controls. The page
// (template 800) holds a child window (802) with clones of the chosen controls in two columns; the
// owning pages' procedures run against that child. The arrangement is kept per user or per printer.
#pragma once
#include "settings/text/settings_text.h"
#include "win/types.h"
#include "win/user.h"
#include "win/commctrl.h"

#include "dproc_exports.h"

#include "framework/mytab_state.h"

struct SheetPage;
struct ModelData;
struct DEVOPTION;
struct DispStringEntry;

#define MYTAB_PAGE_ROWS 7
#define MYTAB_ITEM_WORDS 365

// The document pages whose controls My Tab can show, in the order the editor looks texts up.
struct MyTabPageRow {
    LONG templateId;
    DLGPROC proc;       // null while the page is not part of the library
    const char* table;  // the page's display table
};
extern const MyTabPageRow kMyTabPageTable[MYTAB_PAGE_ROWS + 1];
int FindMyTabPageIndex(LONG templateId);
// The page's display table, null when none.
const DispStringEntry* MyTabPageTexts(int row);

// One control of a page, with its rectangle in the page's client coordinates.
struct MyTabCapture {
    LONG id;
    RECT rc;
};

// A control to create on the child: its id, the page row it comes from, its item of that page's
// template (class as an ordinal: 0x80 to 0x85, or 144 up-down, 145 track bar, 146 progress; 0 not
// found), its layout mark and its place in the child (pixels, unscrolled).
#define MYTAB_MARK_KEY 0x01
#define MYTAB_MARK_RIGHT 0x02
struct MyTabItem {
    WORD classOrdinal;
    DWORD style;
    DWORD exStyle;
    SHORT x, y, cx, cy;
};
struct MyTabCreation {
    LONG id;
    LONG row;
    MyTabItem item;
    DWORD mark;
    RECT placed;
};
struct MyTabCreationList {
    LONG capacity;
    MyTabCreation* entries;
};
struct MyTabTemplates {
    LONG count;
    BYTE* copies[MYTAB_PAGE_ROWS];
    DWORD sizes[MYTAB_PAGE_ROWS];
};
// The items of a dialog template (classic or extended layout), each checked against the template's
// end; false for a template that is cut or malformed.
struct MyTabParsedItem {
    LONG id;
    MyTabItem item;
};
bool ParseMyTabTemplate(const BYTE* data, DWORD size, MyTabParsedItem* items, LONG capacity, LONG* count);

// ---- the candidate table and the state's item table ----
const LONG* MyTabCandidateList();
void SplitEntryPaperGroups(const ModelData* model);
// The item table (pages and their groups whose first control is available) and the layout buffer.
void InitMyTabState(SheetPage* session, MyTabState* state);
void FreeMyTabState(MyTabState* state);
// The group key of a control id by the item table (0 when the id is not there); its page row.
LONG FindMyTabGroupKey(const LONG* items, LONG id, LONG* pageId);
// Walks an item table (page id, groups ended by -1, then -2; 0 ends it): visit(pageIndex, pageId,
// groupKey, id) is called for every item in order and stops the walk by returning false.
template <class Visit>
void WalkMyTabItems(const LONG* items, Visit visit) {
    LONG index = -1, page = 0, key = 0;
    bool atPage = true, atGroup = false;
    for (const LONG* p = items; p && *p; ++p) {
        if (atPage) {
            ++index;
            page = *p;
            atPage = false;
            atGroup = true;
        } else if (*p == -2) {
            atPage = true;
        } else if (*p == -1) {
            atGroup = true;
        } else {
            if (atGroup) key = *p;
            atGroup = false;
            if (!visit(index, page, key, *p)) return;
        }
    }
}
LONG MyTabLayoutCapacity(const MyTabState* state);

// ---- the layout store ----
BOOL BuildMyTabRegPath(HANDLE printer, WCHAR (&path)[1024]);
BYTE* ReadMyTabRegValue(HANDLE printer, DWORD* size, int which);
BOOL WriteMyTabRegValue(HANDLE printer, const void* data, DWORD size, int which);
void ReadMyTabInfo(SheetPage* session, BYTE (&info)[4]);
BYTE* ReadMyTabData(HANDLE printer, DWORD* size);
BOOL WriteMyTabData(SheetPage* session, HANDLE printer, const void* data, DWORD size);
void LoadMyTabDefaultLayout(SheetPage* session, MyTabState* state);
LONG* ReadMyTabDefaultLayout(DWORD* size);
void LoadMyTabLayout(SheetPage* session);
void SaveMyTabLayout(SheetPage* session);
// The model's open and edit modes per access context (0 administrator, 1 user, 2 connection), each
// 0 off, 1 "on", 2 "only", after the printer's My Tab management has been applied to them. Worked
// out per call: the model data stays as loaded, so printers with different settings never mix.
struct MyTabModes {
    BYTE open[3];
    BYTE edit[3];
};
MyTabModes ApplyMyTabManagement(const ModelData* model, const DEVOPTION* options);
// The access context of the sheet's printer: 0, 1 or 2 as above.
LONG MyTabAccessContext(HANDLE printer);
BOOL MyTabOpensForAdministration(HANDLE printer);
BYTE* LoadSessionMyTab(SheetPage* session, BOOL apply, DWORD* size = nullptr);
void SaveMyTabSettings(SheetPage* session, BOOL apply);
// Copies a stored layout into the buffer: only whole words, up to its 0 or the buffer's room, with
// -1 kept at most once; the buffer always ends with 0. The number of ids copied.
LONG CopyStoredLayout(LONG* to, LONG capacity, const BYTE* from, DWORD size);
INT_PTR CALLBACK MyTabSettingDlgProc(HWND, UINT, WPARAM, LPARAM);

// ---- the hooks of the pages ----
BOOL ShowMyTabContextMenu(HWND window, HWND control, LPARAM lp);
BOOL ReadMyTabPrinterFlags(SheetPage* session);
BOOL IsMyTabAdminOverride(SheetPage* session);
// The edit permission of the context menu (without the override).
BOOL MyTabEditAllowed(const MyTabState* state);
// Edits the layout by a menu command (902 to 906); TRUE when it changed.
BOOL EditMyTabLayout(LONG* layout, LONG capacity, LONG key, UINT command);

// ---- the page, its child and the editor ----
void RebuildMyTabControls(HWND page, SheetPage* session, BOOL rebuild, BOOL create);
void ScrollMyTabChild(HWND page, HWND scrollBar, MyTabState* state, LONG position);
void SetMyTabScrollRange(HWND page, MyTabState* state);
INT_PTR CALLBACK MyTabEditDlgProc(HWND, UINT, WPARAM, LPARAM);
void LoadPageTemplatesForMyTab(HWND child, SheetPage* session);
void CloneDialogTemplateControls(HWND child, SheetPage* session);
LRESULT MyTabChildDispatch(HWND child, UINT message, WPARAM wp, LPARAM lp, SheetPage* session);
void DrawIconButton(HWND dlg, int id, const DRAWITEMSTRUCT* item, WORD icon);
void DrawMyTabButton(const NMCUSTOMDRAW* draw, LONG x, WORD icon);
// Exchanges each cloned control's window procedure with the one kept for it.
void SwapMyTabControlProcs(MyTabState* state);
// The My Tab page of the window the page procedures run against (the child's parent).
HWND MyTabPageOf(const MyTabState* state);

DRVEXPORT INT_PTR WINAPI Prc_DocMyTabProc(HWND, UINT, WPARAM, LPARAM);
DRVEXPORT INT_PTR WINAPI Prc_DocMyTabChildProc(HWND, UINT, WPARAM, LPARAM);
DRVEXPORT INT_PTR WINAPI Prc_DocMyTabWaitingProc(HWND, UINT, WPARAM, LPARAM);
