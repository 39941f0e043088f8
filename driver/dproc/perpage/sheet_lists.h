// The sheet's ten per-page lists in its work area, and the user's registry behind them.
#pragma once

void LoadSheetPerPageLists(const void* session);
void StoreSheetPerPageLists(const void* session);
void FreeSheetPerPageLists(const void* session);
