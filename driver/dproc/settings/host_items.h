// The host's own option items of a sheet a host built: reset, selected and checked from the settings.
#pragma once
#include "win/types.h"

struct CPSUIHOSTITEMS;
struct SheetPage;

// The host's option items of a context a host built (kinds 1 and 2, win/compstui.h). On a sheet of the
// user-interface core (kind 0) there are none, and the reports below do nothing and answer FALSE.
// The host's own pages-per-sheet and two-sided spool items put back to one page and one-sided (the
// driver does both), in the record the context's second byte names; TRUE when one changed.
BOOL ResetSessionLayout(SheetPage* pageParam);
BOOL ResetSessionDuplex(SheetPage* pageParam);
BOOL ResetSpoolLayoutSetting(CPSUIHOSTITEMS* host);
BOOL ResetSpoolDuplexSetting(CPSUIHOSTITEMS* host);
CPSUIHOSTITEMS* HostItemsOf(SheetPage* pageParam);
BOOL IsHostBuiltContext(SheetPage* pageParam);
// Chooses the parameter of the host's standard item (DMPUB_*) whose text equals the value (a text, or
// a string id below 0x10000) and reports it; FALSE when the host has no such item or parameter.
BOOL SelectHostItemParam(SheetPage* pageParam, DWORD item, LPCWSTR value);
// The last parameter of the host's form item (the user-defined size).
BOOL SelectLastFormItem(SheetPage* pageParam);
// The selection of a standard item (5 print quality, 3 copies: the number), of the item named by
// string id 464, and the collate check of the copies item (3).
BOOL SetHostItemSel(SheetPage* pageParam, DWORD item, LONG sel);
BOOL SetHostItem464Sel(SheetPage* pageParam, LONG sel);
BOOL SetCollateCheck(SheetPage* pageParam, DWORD item, BOOL on);
