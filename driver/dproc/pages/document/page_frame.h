// The frame every document page procedure runs: the order in which a message meets the shared
// services, the common cases of the page's switch, and the road a control change takes.
#pragma once
#include "win/types.h"
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "framework/change_road.h"
#include "framework/framework.h"
#include "win/user.h"

struct SheetPage;
struct OEMDEV;
struct DispStringEntry;

// What one page adds to the frame. A null handler skips its case.
struct DocPage {
    WORD templateId;
    WORD hookId;
    WORD logoKind;
    DWORD helpContext;
    const HelpPair* help;
    bool presets;          // the preset step
    bool paperAndPreview;  // the custom-paper and preview steps
    bool combos;           // the combo-box step
    HWND* toolTip;         // the page kind's tool-tip window
    INT_PTR (*init)(HWND page, SheetPage* param);
    INT_PTR (*command)(HWND page, SheetPage* param, WPARAM wp);
    INT_PTR (*setActive)(HWND page, SheetPage* param);
    // TRUE keeps the sheet on the page; the frame then sets the dialog result.
    BOOL (*killActive)(HWND page, SheetPage* param);
    void (*apply)(HWND page, SheetPage* param);
    INT_PTR (*drawItem)(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item);
    // The item height of an owner-drawn combo, 0 for other controls.
    UINT (*itemHeight)(UINT control);
    void (*destroy)(HWND page, SheetPage* param);
    void (*rearmTips)(HWND page, SheetPage* param);
    // Asked first on PSN_HELP: TRUE when the page ran its clipped-text diagnostic instead of help.
    BOOL (*helpDiagnostic)(HWND page, SheetPage* param);
    // The page skips the start-up checks that the first page of a sheet runs.
    bool noStartupChecks = false;
};

INT_PTR RunDocPage(const DocPage& page, HWND hwnd, UINT message, WPARAM wp, LPARAM lp);

// Common initialisation steps 1 to 6: the parameter stored, the display tables applied (the page's
// own table by name), the tool-tip window made outside My Tab and the stop-icon places kept (or the
// listed buttons fitted inside My Tab), the hint shown. `captureEarly` captures the page's controls
// for My Tab right after the tables.
void InitDocPage(const DocPage& page, HWND hwnd, SheetPage* param, const char* table, const int* fitButtons,
                 bool captureEarly);
// The page's own display table (entry 0 is the caption).
const DispStringEntry* PageDispTable(const char* table);
// Activation's first step: the keyboard focus on the sheet's tab row.
void FocusSheetTabs(HWND page);
// Activation's settings state of a page whose hint comes first and whose pass runs again: with My Tab
// the page refresher (hint first, run again, layout and duplex resets); without it the constraint pass and the hint,
// the session's layout and duplex resets (each change marks the sheet and the preset changed), then the pass and the
// hint once more.
void RefreshActivatedPage(HWND page, SheetPage* param, HWND toolTip, WORD hook);
// After a settings normaliser: when it changed something, the sheet learns of it and, when asked,
// the preset is marked changed.
void NoteNormalised(HWND page, SheetPage* param, BOOL changed, bool preset = true);
// Disables the listed controls (ended by 0) when the user may not change settings.
void DisableWithoutPermission(HWND page, SheetPage* param, const int* ids);

// Check boxes, radio buttons and numbers of a page; each skips a control absent from the window.
BOOL IsChecked(HWND page, int id);
void SetCheck(HWND page, int id, BOOL on);
bool HasControl(HWND page, int id);

// Owner-drawn pictures of the image library: centred at the top of the item, the mask with AND and
// the picture with XOR.
void DrawPagePicture(const DRAWITEMSTRUCT* item, WORD image, WORD mask);
// A combo item of the page's lists: its text, and the warning icon when its mark is set.
struct PageItem {
    LONG code;
    LONG width;
    LONG length;
    LONG mark;
    WCHAR text[64];
};
void DrawPageItem(const DRAWITEMSTRUCT* item, WORD ownIcon = 0);
// Fills a combo with the items (item data: the item), selecting none.
void FillCombo(HWND page, int id, const std::vector<PageItem>& items);
// Selects the first item with the code; false (nothing selected) when none has it.
bool SelectByCode(HWND page, int id, LONG code);
// The selected item, null without a selection.
const PageItem* SelectedItem(HWND page, int id);
