// The device-font list of ZELTOR_F: its exports (bound by name by the libraries that show fonts) and
// the records the list and its filter keep.
#pragma once
#include "win/types.h"

// An entry of the list: the font number n (its resources are ids 4n-3 .. 4n), the name (8-bit face name
// or UTF-16 family name, zero-padded) and the kind (the font's character set).
struct XLFontEntry {
    WORD wFontNumber;
    BYTE name[64];
    WORD wKind;
};
static_assert(sizeof(XLFontEntry) == 68);

// An item of the model data's "XLUserDeviceFont" section: enable 0 removes the named font.
struct XLFontFilterItem {
    CHAR szName[32];
    DWORD dwEnable;
};
static_assert(sizeof(XLFontFilterItem) == 36);

// Non-zero kind: the list of the type 258 records (8-bit names); 0: of the type 259 records (UTF-16
// family names). 1 when the list was built; the list built before is released.
DRVEXPORT BOOL WINAPI InitXLFontData(DWORD dwKind);
DRVEXPORT WORD WINAPI GetXLFontCount(void);
// For an index below the count: stores what is asked for (the name: the first min(cbName, 64) bytes of
// the entry's name) and returns 1; 0 and nothing stored otherwise.
DRVEXPORT BOOL WINAPI GetXLFontData(WORD wIndex, WORD* pwFontNumber, LPVOID pName, DWORD cbName, WORD* pwKind);
// Frees the list and the filter; the argument is not read.
DRVEXPORT BOOL WINAPI TermXLFontData(DWORD dwUnused);

typedef BOOL(WINAPI* PFN_InitXLFontData)(DWORD);
typedef WORD(WINAPI* PFN_GetXLFontCount)(void);
typedef BOOL(WINAPI* PFN_GetXLFontData)(WORD, WORD*, LPVOID, DWORD, WORD*);
typedef BOOL(WINAPI* PFN_TermXLFontData)(DWORD);

// The filter, read from the model data file beside the library (xlfont_filter.cpp).
// Returns 0 when the file cannot be opened; 1 otherwise, with *loaded telling whether the file has the
// section (items and count are then set; count may be 0).
BOOL XLFontReadFilter(LPCWSTR dataFile, XLFontFilterItem** items, WORD* count, BOOL* loaded);
// 1 when the font stays in the list: no filter, no item of its name, or the first such item enabled.
BOOL XLFontPassesFilter(const XLFontFilterItem* items, WORD count, LPCSTR name);
