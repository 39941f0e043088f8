// What the copy-security and copy-protect frames and their tab pages share: the dialog's session,
// text tables, tab switching, the print items that must keep one checked, the date/time and
// distribution-number buttons and the start of a page.
#pragma once
#include <initializer_list>

#include "framework/popup_kit.h"
#include "framework/work_area.h"
#include "oemdev.h"
#include "texts/ui_texts.h"
#include "win/types.h"
#include "win/user.h"
#include "base/disp_strings.h"

struct SheetPage;

#define TAB_PAGE_LEAVE_STORE 33768
#define TAB_PAGE_SHOW 33769
#define TAB_PAGE_MAY_LEAVE 33770

namespace cpdlg {

using popupkit::Model;

// The print items of either page: {check box, setting}; at least one must stay checked.
struct PrintItems {
    int stamp, time, serial, distribution, job;
};

// The two sub-dialog buttons of a print-item page and the texts they refresh.
struct ItemButtons {
    int dateButton, formatText, numberButton, numberText;
};

// A print-item page (213 or 2126): its boxes and buttons, the string list and the labels that
// follow the date/time and distribution-number boxes.
struct PrintItemPage {
    PrintItems items;
    ItemButtons buttons;
    int stringList, formatLabel, numberLabel;
};

LONG DlgType();
OEMDEV* Oem(HWND dlg);
void Keep(HWND dlg, LPARAM lp);
void ApplyTexts(HWND dlg, const char* table);
void Lock(HWND dlg, std::initializer_list<int> ids);
void Hide(HWND dlg, std::initializer_list<int> ids);
void Follow(HWND dlg, std::initializer_list<int> ids, bool on);
bool Mono(SheetPage* session);
bool NoReflect(SheetPage* session);
LONG WholePass(HWND dlg, HWND tip);
void FillAll(HWND dlg, std::initializer_list<int> ids);
void SelectAll(HWND dlg, SheetPage* s, std::initializer_list<int> ids);
FrameworkWorkArea* Area(SheetPage* s);
LONG LastUnchecked(SheetPage* s);
void SetLastUnchecked(SheetPage* s, LONG id);
void Unbracketed(const WCHAR* text, WCHAR* out, int capacity);
void SetFormatText(HWND dlg, int id, const OEMDEV* o);
void SetStartNumberText(HWND dlg, int id, const OEMDEV* o);
LONG Popup(HWND owner, SheetPage* s, WORD id, DLGPROC proc);
void DefaultPrintItem(OEMDEV* o, bool kind);
bool PrintItemCheck(HWND dlg, SheetPage* s, const PrintItems& p, void (*enable)(HWND, SheetPage*));
void OnPrintItemCheck(HWND dlg, SheetPage* s, HWND tip, int id);
void Answer(HWND dlg, LONG_PTR value);
bool DrawOrMeasure(HWND dlg, UINT message, LPARAM lp);
bool Offered(WORD hook, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result);
void DropTip(HWND& tip);
bool OnItemButton(HWND dlg, SheetPage* s, int id, const ItemButtons& b);
bool IsOneOf(int id, std::initializer_list<int> ids);
HWND CurrentPage(HWND dlg, int tab);
bool PageStays(HWND page, UINT leave);
bool OnTabNotify(HWND dlg, int tab, const NMHDR* h, UINT leave, bool focusTab);
void TableText(const char* table, const char* key, LONG firstId, WCHAR (&out)[DISP_STRING_CHARS + 1]);
void InsertTab(HWND tab, int at, WCHAR* title, HWND page);
HWND StartPage(HWND dlg, LPARAM lp, const char* table);
// The print items from the settings: boxes, the chosen string, the format and start-number texts.
void ShowPrintItems(HWND dlg, SheetPage* s, const PrintItemPage& p);
// The string list, the date/time row and the number row enabled with their boxes.
void FollowPrintItems(HWND dlg, const OEMDEV* o, const PrintItemPage& p);
// The print items, their date/time format and distribution number back to the defaults.
void DefaultPrintItems(OEMDEV* o, const OEMDEV* d);
// With automatic acquisition a frame fetches the device's strings silently as it opens.
void FetchIfAutoAcquiring(HWND dlg, SheetPage* s);
// Cancel of a frame: the settings back to the copy taken at its opening, its sub-dialogs' changes too.
void CancelFrame(HWND dlg, SheetPage* s);
void DestroyPages(HWND (&pages)[2]);

}  // namespace cpdlg
