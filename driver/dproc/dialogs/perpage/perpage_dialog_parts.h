// What the Per Page Setting dialog's own files share: its list view (perpage_list_view.cpp), the
// commands on its lists (perpage_list_commands.cpp) and the dialog procedure (perpage_dialog.cpp).
#pragma once
#include <memory>

#include "dialogs/perpage/perpage_internal.h"
#include "win/commctrl.h"

struct ConstraintWorkArea;

namespace perpage {

// ---- The list view (perpage_list_view.cpp) ----
extern WNDPROC g_viewProc;
extern HIMAGELIST g_images;
HWND View(HWND dlg);
void DrawRow(HWND dlg, const DRAWITEMSTRUCT* item);
LRESULT CALLBACK PerPageListViewProc(HWND view, UINT message, WPARAM wp, LPARAM lp);

// ---- The dialog (perpage_dialog.cpp) ----
// The settings record as the dialog found it, for Cancel.
extern std::unique_ptr<OEMDEV> g_savedSettings;
OptionItem* ListOption(LONG number);
void Focus(HWND dlg, int id);
void ResetWorkEntry();
// The page text of an entry as a terminated string.
void PageText(const ISPerPage& e, WCHAR (&text)[34]);

// ---- The copies of the lists, the rows, the popups and the commands (perpage_list_commands.cpp) ----
ConstraintWorkArea* Engine(HWND dlg);
void PrepareWorkEntries(HWND dlg, PerPageList* l);
void FreeCopies();
size_t EngineTableBytes();
void LoadRowIntoEditor(HWND dlg, LONG row);
void RefreshEditor(HWND dlg);
LONG OpenPopup(HWND dlg, WORD id, DLGPROC proc);
void AfterFinishingPopup(HWND dlg);
void OnIndexPaper(HWND dlg);
void OnListChanged(HWND dlg);
void OnAdd(HWND dlg);
void OnDelete(HWND dlg);
void OnMove(HWND dlg, bool up);
bool OnOk(HWND dlg);
void OnCancel(HWND dlg);

}  // namespace perpage
