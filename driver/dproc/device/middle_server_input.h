// The values of the middle-server login form (MiddleServerInput): the record a new setting of the
// device starts with, every value encoded.
#pragma once
#include "win/types.h"

struct SheetPage;

// The input a setting's defaults give: key and kind of each of its first ten fields and the field's
// default value, clamped to its rules. input: MIDDLE_SERVER_INPUT_SIZE bytes.
void BuildDefaultMiddleServerInput(HANDLE printer, const BYTE* setting, BYTE* input);

struct OEMDEV;
struct DEVOPTION;
struct QrvxComBlock;
// The middle-server login form (the dialog of dialogs/device) run over the fields the device described.
// session: the sheet's page parameter, or null at print time with workArea given. 1 confirmed, else 2.
LONG ShowMiddleServerAuthentic(SheetPage* session, HWND owner, OEMDEV* pOemDev, DEVOPTION* pDevOption, HANDLE printer,
                               QrvxComBlock* block, BYTE* workArea);
