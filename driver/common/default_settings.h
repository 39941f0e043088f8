// The built-in default of the document settings: the compiled OEMDEV image completed from the
// model data, with the small tables that belong with it (the default per-page entry, the option
// lists of the cover modes and the paper-arrangement default), and the readers of the model-data
// defaults that build it.
//
// The builders write only into the destination they are given. The library's own built-in copy is
// built once at start-up (builtin_settings.h) and only read afterwards; whoever needs to change a
// default works on a copy of it.
#pragma once
#include "win/types.h"
#include "oemdev.h"

struct ZpdFile;
struct ModelData;
struct OptionItem;

#define FONT_LIBRARY_FILE_NAME u"ZELTOR_F.DLL"

// Lengths of the texts a default copies out of an option list (characters before the NUL).
#define DEFAULT_OPTION_TEXT_MAX 40

// The values of the default per-page entry, the one the per-page dialogs start a new line from.
// The per-page dialogs own the entry's stored layout; these are the values the model data gives.
struct DefaultPerPageEntry {
    LONG nPrintType;         // "PerPageListPrintType"
    LONG nPaperSource;       // "PerPageListPaperSrc", a paper-source code
    LONG nFeedDirection;     // "PerPageListFeedDirection"
    LONG nOutPaperSize;      // "PerPageListOutPaperSize"
    LONG nStaple;            // "PerPageListStaple"
    LONG nStapleWidth;       // "PerPageListStapleWidth"
    LONG nInsertPage;        // "PPSInsertPage"
    LONG nPIInsert;          // "PerPageListPIInsert", inserts from the post inserter
    LONG nGlossyMode;        // "PerPageListGlossyMode"
    LONG nCaptionSize;       // "PerPageListCaptionSize"
    BYTE byUserPaperUnit;    // 1 when the custom size is shown in inches
    LONG nUserPaperWidthMM;  // custom size, 0.1 mm
    LONG nUserPaperLengthMM;
    LONG nUserPaperWidthIN;  // the same in the model's inch unit
    LONG nUserPaperLengthIN;
};

// Everything BuildDefaultSettings completes.
struct BuiltInDefaults {
    OEMDEV OemDev;  // checksum stored
    DefaultPerPageEntry PerPage;
    const OptionItem* pFrontCoverModes;  // the option list of "FrontCover_op"
    const OptionItem* pBackCoverModes;   // the option list of "BackCover_op"
    LONG nPaperArrangement;              // the library's current paper-arrangement default
};

// The compiled images: the OEMDEV of the field table (with its checksum), an empty per-page entry,
// the compiled cover-mode lists and no paper-arrangement default.
void FillCompiledDefaults(BuiltInDefaults* pDefaults);

// Completes *pDefaults, which starts from the compiled images, from the model-data file and the
// model data built from it. full: the full option lists apply (the user-interface library passes 1).
// pszLocalePaper: the paper name of the user's locale, null for the file's default paper.
// hModule and pszFontLibrary name the font-resource library, looked for in hModule's folder; null
// for pszFontLibrary keeps the built-in substitution rows. Without a file or model the compiled
// images stand.
void BuildDefaultSettings(BuiltInDefaults* pDefaults, ZpdFile* file, const ModelData* model, BOOL full,
                          LPCSTR pszLocalePaper, HMODULE hModule, LPCWSTR pszFontLibrary);

// ---- readers of the model-data defaults ----

// The item of key "PaperSize" named pszPaper (whole name, case-blind), else the key's default item:
// its paper code (the 32-bit word at +16) and, when pItem is given, the whole 1,136-byte item.
// 0 when the key or the item is missing.
#define PAPER_SIZE_ITEM_SIZE 1136
BOOL ReadPaperSizeItem(ZpdFile* file, const ModelData* model, LPCSTR pszPaper, LONG* pCode, BYTE* pItem);
// The default of the key's range record; 0 and *pValue untouched when the key has none.
BOOL ReadRangeDefault(ZpdFile* file, LPCSTR key, LONG* pValue);
// The 32-bit value at +12 of the key's default item; 0 when the key or its default is missing.
BOOL ReadDefaultItemValue(ZpdFile* file, LPCSTR key, LONG* pValue);
// The paper-source code of the key's default option, through the paper-source table column that
// belongs to the tray list key. pList is not read.
BOOL ReadDefaultSourceCode(ZpdFile* file, LPCSTR key, const void* pList, SHORT* pCode);
// The row of the option list (rows of cbRow bytes, each beginning with the option head, ended by an
// empty name) named by the key's default: its value, as a byte or a 16-bit word, and for the word
// form its display text (at most 40 characters) when pszText (41 characters) is given. 0, outputs
// untouched, when the key has no default or no row has its name.
BOOL ReadDefaultOptionByte(ZpdFile* file, LPCSTR key, const void* pRows, DWORD cbRow, BYTE* pValue);
BOOL ReadDefaultOptionWord(ZpdFile* file, LPCSTR key, const void* pRows, DWORD cbRow, SHORT* pValue, WCHAR* pszText);
template <class Row>
inline BOOL ReadDefaultOptionByte(ZpdFile* file, LPCSTR key, const Row* pRows, BYTE* pValue) {
    return ReadDefaultOptionByte(file, key, pRows, sizeof(Row), pValue);
}
template <class Row>
inline BOOL ReadDefaultOptionWord(ZpdFile* file, LPCSTR key, const Row* pRows, SHORT* pValue,
                                  WCHAR* pszText = nullptr) {
    return ReadDefaultOptionWord(file, key, pRows, sizeof(Row), pValue, pszText);
}
// The value of the row of a location list (272-byte rows) named by the key's default: for
// "OvlForm_Location" into dwOvlSrcType, for "Prof_Location" into the five profiles' dwSrcType.
// 1 when a row matched.
BOOL ReadDefaultLocation(ZpdFile* file, LPCSTR key, const void* pRows272, OEMDEV* pOemDev);
// The paper source whose perfect-binding cover-tray name is pszName (case-blind): its tray number
// and its 128-byte parameter text. 0, outputs untouched, when no row has the name.
BOOL FindPaperSourceByCoverName(LPCSTR pszName, LONG* pTray, CHAR* pParam128);

// ---- steps of the builder ----

// PTInfoEach[i] from the i-th paper source of the model that is not the automatic one.
void FillPaperTypePerSource(const ModelData* model, OEMDEV* pOemDev);
// The cover modes and the option lists of "FrontCover_op" and "BackCover_op" by whether the driver
// prints the covers.
void SetCoverModeLists(const ModelData* model, BuiltInDefaults* pDefaults);
// The default of "PaperArrangement" into *pArrangement, on models that offer it; 1 when stored.
BOOL ApplyPaperArrangementDefault(ZpdFile* file, const ModelData* model, LONG* pArrangement);
// The substitution table from the model's "XLFontSubList" and the fonts of the font-resource library
// in hModule's folder; without the library (or one of its four exports) the table stays as it is.
// 1 when the library was used.
BOOL XLFontSubstitution(HMODULE hModule, ZpdFile* file, LPCWSTR pszFontLibrary, OEMDEV* pOemDev);
