// The column titles and setting names of the lists that pages and dialogs show, filled from the
// text-only entries of their display-text tables when the model data is loaded: the per-page list's
// columns and settings (with the option list of each setting), the tab-paper preview labels, and the
// column headings of the overlay-form, profile and media-type lists.
#pragma once
#include "win/types.h"

struct ModelData;
struct DispStringEntry;

// A column of the per-page list view: its title, the key of its text and the kind of setting it shows
// (-1 for the page-number column, whose text is the row's own).
struct PerPageColumnRow {
    WCHAR szTitle[48];
    CHAR szKey[32];
    LONG nKind;
};
constexpr int PER_PAGE_COLUMNS = 16;
// The columns (their titles come with the display texts: read at the first call).
PerPageColumnRow (&PerPageColumns())[PER_PAGE_COLUMNS];

// A setting that the per-page editor offers: its key, kind, display name and option list (entries
// whose record size stands in their first word; null when the setting has none).
struct PerPageSettingRow {
    CHAR szKey[32];
    LONG nKind;
    WCHAR szName[48];
    const BYTE* pList;
};
constexpr int PER_PAGE_SETTINGS = 14;
PerPageSettingRow (&PerPageSettings())[PER_PAGE_SETTINGS];

// The row of that kind; null when none.
const PerPageColumnRow* FindPerPageColumn(LONG kind);
const PerPageSettingRow* FindPerPageSetting(LONG kind);

// The heading handed on from a text-only entry of the named table (case-sensitive key); an empty text
// when the table has no such heading or the file gave none.
const WCHAR* ListHeading(LPCSTR table, LPCSTR key);

// Back to the built-in titles, empty headings and the built-in option lists.
void ResetListHeadings();
