// What the Per Page Setting dialog hands its popups through the session's work area: the working list
// being edited and the entry of the current row.
#pragma once
#include "win/types.h"
#include "stores/per_page_entry.h"
#include "base/locale_paper.h"

struct SheetPage;

// The working copy of the list being edited; null without a hand-over.
PerPageList* HandOverList(SheetPage* session);
// The entry whose place is the hand-over row, else the list's first entry; null without entries.
ISPerPage* GetCaptionEntry(SheetPage* session);
// A tab set of a list head (0 or 1) as a record, and back.
TabPaper ReadTabSet(const PerPageList* list, LONG set);
void WriteTabSet(PerPageList* list, LONG set, const TabPaper& tab);
// The set the Index Paper Setting popup edits (0 or 1); the summary picture draws that one.
LONG IndexPaperEditedSet();
// The up-down handler of the tab popups: the new number into the buddy edit with the spin flag set,
// the up-down at that number; 1 (the notification is answered).
struct NMUPDOWN;
LONG OnTabPopupSpin(HWND dlg, SheetPage* session, const NMUPDOWN* notify);
