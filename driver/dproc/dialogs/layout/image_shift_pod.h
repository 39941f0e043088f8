// What the image shift dialog (3366) and its two tab pages share: the ranges, both unit copies of
// each value, the stores and the unit-switch markers. One dialog runs at a time.
#pragma once
#include "win/types.h"

struct SheetPage;
struct OEMDEV;

namespace imgshift {

constexpr LONG kCacheEmpty = 99999;

struct Limits {
    LONG lo = 0, hi = 0;
};
// 0.1 mm (the precision intervals 0.01 mm), from the model data or built in.
struct Ranges {
    Limits shift[4] = {{-2500, 2500}, {-2500, 2500}, {-2500, 2500}, {-2500, 2500}};
    Limits interval[2] = {{0, 2500}, {0, 2500}};
    Limits offset[2] = {{0, 500}, {0, 500}};
    Limits precise[2] = {{-25000, 25000}, {-25000, 25000}};
};
Ranges LoadRanges();
Limits InchOf(Limits mm);

enum Field {
    kFrontX,
    kFrontY,
    kBackX,
    kBackY,
    kFrontInterval,
    kBackInterval,
    kFrontOffset,
    kBackOffset,
    kFrontPrecise,
    kBackPrecise
};
LONG Get(const OEMDEV* o, Field f, bool inch);
void Set(OEMDEV* o, Field f, LONG mm, LONG inch);
void CopyValue(OEMDEV* o, Field from, Field to);
Limits RangeOf(const Ranges& r, Field f);
LONG Clamp(LONG v, Limits l);

// The unit-switch markers (set only while a unit radio click is processed).
extern bool g_toMm, g_toInch;
extern LONG g_page1Shown, g_page2Shown;
// The last precise interval in 0.01 mm and 0.0001 inch; kCacheEmpty when none.
extern LONG g_cacheMm, g_cacheInch;
bool Switching();
bool LeavingInch();
bool Inside(LONG v, Limits l);
void ShowRangeText(HWND window, int label, Limits l, bool inch);

// Reads the edit in the stored unit and stores both copies; false when empty or out of range
// without clamping. Under a unit-switch marker only an out-of-range value of the unit being left is
// clamped and stored.
bool StoreLength(HWND window, OEMDEV* o, const Ranges& r, Field f, int edit, bool clamp);
bool StorePrecise(HWND window, OEMDEV* o, const Ranges& r, Field f, int edit, bool clamp);
// 0.1 mm as "%d.%01d" or 0.001 inch as "%d.%03d"; the up-down (when given) at the same number.
void ShowLength(HWND window, int edit, int spin, LONG value, bool inch);
void SetEditRange(HWND window, int edit, int spin, int label, Limits l, bool inch);
LONG TextLength(LONG v, int decimals);
// Caption 1, entry 2 and the entry (mm) or the one after it (inch) with the range; the single
// image shift popup puts a blank line between the two.
void ShowRangeMessage(HWND window, LONG mmEntry, Limits mm, bool inch, bool preciseInch, bool blankLine = false);

}  // namespace imgshift

void SetImageShiftUnitRadio(HWND dlg, SheetPage* session);
