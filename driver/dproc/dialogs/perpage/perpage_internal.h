// What the three parts of the Per Page Setting dialog share: the dialog and its list view, the
// entry editor of its "Add / Edit" group, and its pictures.
#pragma once
#include "dialogs/perpage/perpage_dialog.h"

struct SheetPage;
struct OEMDEV;
struct ModelData;
struct OptionItem;
struct TabPaper;

// The per-page paper profile combo of the paper services (device/papers/).
void InitProfileComboPerPage(HWND dlg, SheetPage* session);

namespace perpage {

constexpr int kListView = 1539, kListCombo = 1092, kSettingList = 1609, kValueCombo = 1610, kPageEdit = 1614,
              kCaptionEdit = 1146, kTabCombo = 1676, kInsertEdit = 2300, kInsertSpin = 2301, kInsertRange = 2302,
              kSummary = 1235;
constexpr WORD kDialog = 2297;

OEMDEV* Settings(HWND dlg);
const ModelData* Model();

// The working copy of the list being edited; null when there is none.
PerPageList* CurList();
LONG EntryCount(const PerPageList* l);
// The entry at an array position of the current list (null outside it).
ISPerPage* EntryAt(LONG position);
// Rows of the list view: 0 the start row, count + 1 the end row.
LONG ViewRows(HWND dlg);
bool IsEntryRow(HWND dlg, LONG row);
// The entry of row nCurRow when it is an entry row.
ISPerPage* CurrentRowEntry(HWND dlg);
// The most entries a list may hold, and the highest page number.
LONG EntryLimit();
LONG HighestPage();
LONG TabSetCount();  // "PPS_TabPaperSetting" when 1 or 2, else 0
// The tab set an entry uses (set 1 when it uses none).
TabPaper TabSetOf(const PerPageList* l, const ISPerPage& e);
bool IsPostInserterEntry(const ISPerPage& e);

// The engine's view of the dialog: working lists, current list, the edited entry and its row.
void PublishState(HWND dlg);
LONG RunEngine(HWND dlg, int id);
inline bool Refused(LONG a) { return a == 100 || a == 101; }

// The option list of a setting kind, and the text of an option value in it.
const OptionItem* SettingList(LONG kind);
const WCHAR* OptionText(const OptionItem* list, LONG value);
const OptionItem* FindOption(const OptionItem* list, LONG value);
// The entry's value for a kind (kinds with a plain option value).
LONG EntryValue(const ISPerPage& e, LONG kind);
void SetEntryValue(ISPerPage& e, LONG kind, LONG value);
// "none" texts of entry paper names and paper profiles.
void NoneEntryName(WCHAR* text, size_t chars);
void NoneProfileName(WCHAR* text, size_t chars);

// The dialog (perpage_dialog.cpp).
void SetEnableStates(HWND dlg);
void RefreshPreview(HWND dlg);
void ReinsertRow(HWND dlg, LONG row);
void SelectRow(HWND dlg, LONG row);
void Renumber(HWND dlg);

// The entry editor (perpage_editor.cpp).
void FillPerPageSettingList(HWND dlg, bool keepSelection);
void FillPerPageValueCombo(HWND dlg);
void SelectPerPageValue(HWND dlg);
void StorePerPageValue(HWND dlg);
void FillTabPositionCombo(HWND dlg);
void SelectTabPosition(HWND dlg);
void ShowInsertPageRange(HWND dlg);
void ShowInsertPageNum(HWND dlg);
bool StoreWorkEntryToRow(HWND dlg, bool force);
void ApplyPerPageDialogMarks(HWND dlg);
bool CheckPerPageEntry(HWND dlg);
bool CheckPerPageList(HWND dlg);
void SetPageEditText(HWND dlg, const WCHAR* text);
// WM_COMMAND and the up-down of the group; true when handled.
bool EditorCommand(HWND dlg, int id, int code);
bool EditorSpin(HWND dlg, const NMHDR* hdr);
// The owner-drawn items of combos 1610 and 1676; true when drawn.
bool DrawEditorItem(HWND dlg, const DRAWITEMSTRUCT* item);
void GetInsertLimits(LONG* lower, LONG* upper);

// The pictures (perpage_preview.cpp): the extended output size list goes at the dialog's end.
void FreePerPageOutputSizeList();

}  // namespace perpage
