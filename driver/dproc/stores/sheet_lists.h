// The sheet's ten per-page lists in its work area, and the user's registry behind them.
#pragma once
#include "win/types.h"

void LoadSheetPerPageLists(const void* session);
void StoreSheetPerPageLists(const void* session);
void FreeSheetPerPageLists(const void* session);
struct PerPageList;
// The sheet's list `number` (1 to 10) while the sheet holds it, else null.
const PerPageList* SheetPerPageListAt(const void* session, LONG number);
// The sheet's list `number` becomes `list` (taken over; the one it held is freed). FALSE, with `list`
// freed, when the sheet has no work area.
BOOL ReplaceSheetPerPageList(const void* session, LONG number, PerPageList* list);
