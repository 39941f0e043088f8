// What the device overlay dialog and its file table share: a number's display record, the user's
// order of the numbers and the owner-drawn rows of both tables.
#pragma once
#include "pages/document/stamp_lists.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

namespace devovl {

constexpr LONG kNumbers = DEV_OVERLAY_ENTRIES;
constexpr LONG kDensityLow = 20, kDensityHigh = 100;

// The number handed to the file table and, after its OK, the number chosen there.
extern LONG g_chosenNo;

// The six texts of a number's display record, copied out of the packed record.
enum Field { kName, kPaper, kOrientation, kColor, kResolution, kDate, kFields };
void RecordText(const DevOverlayEntry* table, LONG number, Field f, WCHAR (&out)[48]);
const WCHAR* DialogText(const char* table, const char* key);
void DefaultOrder(LONG (&order)[100]);
bool StoreNamesOf(SheetPage* session, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]);

void ReadOrder(SheetPage* session, LONG (&order)[100]);
void DrawRowTexts(const DRAWITEMSTRUCT* item, int columns);
int InsertColumn(HWND list, int at, const WCHAR* title, int width, int format);
void SetCell(HWND list, int row, int column, const WCHAR* text);
int InsertRow(HWND list, int row, const WCHAR* text, LPARAM param);

}  // namespace devovl
