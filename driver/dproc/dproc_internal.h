// Services of the user-interface procedure library shared between its files: paper codes and sizes,
// the offered paper list, the sheet rules, the normalisers, the DEVMODE helpers, the per-user lists and
// the session accessors. Functions that need the model data take it as their first argument (null:
// none); the exports pass the library's own (ProcModel).
#pragma once
#include "win/types.h"
#include "win/devmode.h"
#include "oemdev.h"
#include "devoption.h"
#include "settings_records.h"
#include "per_page_records.h"

struct SheetPage;
struct ModelData;
struct PaperSizeRecord;
struct SheetSession;
struct DeviceOptionRow;

// ---- paper codes ----
#define PAPER_CODE_USER 256
#define PAPER_CODE_CUSTOM_FIRST 512
#define PAPER_CODE_CUSTOM_LAST 541
#define PAPER_CODE_DEVICE_FIRST 521
#define PAPER_CODE_FORM_BIT 0x1000
#define PAPER_CODE_OUT_SAME 356
#define PAPER_CODE_OUT_SAME_NOZOOM 357
#define PAPER_CODE_OUT_LINKED 358
#define PAPER_CODE_OUT_PROFILE 359

inline bool IsCustomOrFormCode(LONG code) {
    return (code & PAPER_CODE_FORM_BIT) != 0 || (code >= PAPER_CODE_CUSTOM_FIRST && code <= PAPER_CODE_CUSTOM_LAST);
}

#pragma pack(push, 1)
// What GetPaperEntrySize gives for an imposed page: 172 bytes.
struct ImposedPageInfo {
    LONG nWidth;
    LONG nLength;
    LONG Margins[4];                 // left, top, right, bottom
    BYTE Block[120];                 // the paper row's block, passed on unread
    LONG Words[7];                   // the paper row's seven words, passed on unread
};
#pragma pack(pop)
static_assert(sizeof(ImposedPageInfo) == 172);

const PaperSizeRecord* FindPaperEntry(const ModelData* model, LONG code);
LONG FindLinkedPaperCode(const ModelData* model, LONG code);
LONG ResolveOutputPaperCode(const ModelData* model, LONG docCode, LONG outCode, LONG profileIndex, LONG profilePaper);
BOOL GetOutputPaperSize(const ModelData* model, const OEMDEV* pOemDev, LONG* pWidth, LONG* pLength);
BOOL GetPaperEntrySize(const ModelData* model, LONG code, BOOL outputSide, const OEMDEV* pOemDev,
                       ImposedPageInfo* pInfo);
// Whether the settings impose pages on a larger sheet.
BOOL ImposesPages(const ModelData* model, const OEMDEV* pOemDev);
BOOL GetBookletPaperSize(const ModelData* model, const OEMDEV* pOemDev, ImposedPageInfo* pInfo);
BOOL GetPaperSizeAndArea(const ModelData* model, const DEVMODEW* pDevMode, const OEMDEV* pOemDev,
                         LONG code, BOOL outputSide, LONG* pWidth, LONG* pLength, LONG margins[4]);
// The custom papers of one side of a sheet's work area: entries of 164 bytes.
#define SESSION_CUSTOM_PAPER_SIZE 164
struct SessionCustomPapers {
    const BYTE* pEntries;
    DWORD nCount;
};
BOOL GetSessionPaperArea(const ModelData* model, const SessionCustomPapers sides[2], const OEMDEV* pOemDev, LONG code,
                         BOOL outputSide, LONG* pWidthUm, LONG* pLengthUm);
LONG GetPrintableArea(const ModelData* model, const DEVMODEW* pDevMode, const OEMDEV* pOemDev, BOOL flag);

// ---- the custom-paper block and spooler forms ----
#define CUSTOM_PAPER_BLOCK_SIZE 2904
#define CUSTOM_PAPER_ENTRY_SIZE 100
#define CUSTOM_PAPER_ENTRIES ((CUSTOM_PAPER_BLOCK_SIZE - 4) / CUSTOM_PAPER_ENTRY_SIZE)
struct FORM_INFO_1W;
BOOL ReadCustomPaperBlock(HANDLE hPrinter, BYTE* pBlock);
BOOL MatchFormToCustomPaper(const ModelData* model, const BYTE* pBlock, const FORM_INFO_1W* pForm, LONG* pStandard);

// ---- the offered paper list ----
LONG CountOfferedPapers(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter);
LONG GetOfferedPaperCode(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                         LONG index);
BOOL GetOfferedPaperName(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                         LONG index, WCHAR* pBuffer, LONG cchBuffer);
BOOL GetOfferedPaperSize(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                         LONG index, LONG* pWidth, LONG* pLength);
LONG FindOfferedPaperIndex(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                           LONG code);
// Rows of the model's paper table before its end row.
LONG PaperTableRowCount(const ModelData* model);

// ---- device capabilities ----
LONG DeviceCapabilities(const ModelData* model, const DEVMODEW* pDevMode, const OEMDEV* pOemDev,
                        const DEVMODEEXT* pExt, BOOL formNameFlag, WORD capability, void* pOutput, HANDLE hPrinter);
void GetPrintRate(const ModelData* model, const DEVMODEEXT* pExt, LONG* pRate, LONG* pUnit);
LONG GetPrintRatePPM(const ModelData* model, const DEVMODEEXT* pExt);

// ---- sheet rules (kinds, feed direction) ----
LONG NupValue(const OEMDEV* pOemDev);  // nNup when bNup is set, 7 to 9 as 0; else 0
LONG GetPreviewSheetKind(const ModelData* model, LONG orientation, const OEMDEV* pOemDev);
LONG ResolveFeedDirection(const ModelData* model, LONG code, LONG sheetKind, const OEMDEV* pOemDev);
LONG GetFeedDirection(const ModelData* model, LONG orientation, const OEMDEV* pOemDev);
BOOL IsFeedAlongSheet(const ModelData* model, LONG orientation, const OEMDEV* pOemDev);
LONG GetLayoutDirectionKind(const OEMDEV* pOemDev);
LONG GetLayoutSideKind(const OEMDEV* pOemDev);
BOOL BookletOrBindingInForce(const ModelData* model, const OEMDEV* pOemDev);
BOOL IsExcelProcess();
BOOL IsExcelModule(LPCWSTR path);
BOOL ReadDefaultOEMDev(HANDLE hPrinter, OEMDEV* pOemDev);

// ---- normalisers ----
BOOL NormalizeBinding(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizePageLayout(OEMDEV* pOemDev);
BOOL NormalizeStaplePosition(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizePunchPosition(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizeEdgeByOrientation(OEMDEV* pOemDev);
BOOL NormalizeSheetKindSetting(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizeSessionBinding(const ModelData* model, SheetPage* pageParam);
// The host's option items of a context a host built (kinds 1 and 2, win/compstui.h). On a sheet of the
// user-interface core (kind 0) there are none, and the reports below do nothing and answer FALSE.
struct CPSUIHOSTITEMS;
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
BOOL NormalizeDocSettings(const ModelData* model, SheetPage* pageParam, OEMDEV* pBuffer);
// Values the model does not offer (paper source, paper type, N-up, ...) back to its defaults; 1 when
// something changed.
BOOL BringToModelValues(const ModelData* model, OEMDEV* pOemDev);

// ---- the watermark of the settings ----
// A watermark's place in the user's order list: its key, whether it is in the shared list (1) or the
// private one (0), and its display name.
#pragma pack(push, 1)
struct WatermarkOrderEntry {
    CHAR szKey[32];
    LONG bPublic;
    WCHAR szName[32];
};
#pragma pack(pop)
static_assert(sizeof(WatermarkOrderEntry) == 100 && offsetof(WatermarkOrderEntry, szName) == 36);
// A sheet's watermark lists: the order list and the shared and private watermarks. The pages own them;
// a list that is missing has a null pointer.
struct WatermarkLists {
    const WatermarkOrderEntry* pOrder;
    DWORD nOrder;
    const WatermarkRecord* pShared;
    DWORD nShared;
    const WatermarkRecord* pPrivate;
    DWORD nPrivate;
};
struct LOGFONTW;
// The logical font of the face (up to 32 characters) on the device context: TrueType faces of the
// asked slant first, then TrueType faces of any slant, then any face; the result carries width 0,
// weight 0 and the asked italic byte. 0, the record unchanged, when no family has that name.
BOOL FindFontByFaceName(HDC hdc, const WCHAR* faceName, BYTE italic, LOGFONTW* pFont);
BOOL IsSameWatermarkName(const WatermarkOrderEntry* pEntry, const WatermarkRecord* pRecord);
// A face the display does not have becomes "Arial".
void ValidateWatermarkFont(WatermarkRecord* pRecord);
// Points wWmkListPos at the order entry of the settings' watermark, or takes the registered watermark
// at that position (or the first) into the settings.
void SelectCurrentWatermark(const WatermarkLists* pLists, OEMDEV* pOemDev);

// ---- DEVMODE services ----
BOOL IsMonoDriver(HANDLE hPrinter, LPCWSTR printerName);
BOOL SetMonoDefaults(OEMDEV* pOemDev);
BOOL SetStandardDuplex(const ModelData* model, DEVMODEW* pDevMode, const OEMDEV* pOemDev);
BOOL UpdateStandardDuplex(const ModelData* model, DEVMODEW* pDevMode, const OEMDEV* pOemDev, BOOL excel);
BOOL MergeBindingByOrientation(OEMDEV* pOemDev, LONG orientation);
BOOL AlignBindingToOrientation(OEMDEV* pOemDev);
BOOL MergeBindingByDuplex(const ModelData* model, OEMDEV* pOemDev, LONG orientation, LONG duplex);
BOOL MergeBindingByDuplex4(OEMDEV* pOemDev, LONG duplex);
void UpdateCmnDModeArea(const ModelData* model, DEVMODEW* pDevMode, OEMDEV* pOemDev, const DEVMODEEXT* pExt,
                        BOOL formNameFlag, LPCWSTR printerName);
void MergeDMode(const ModelData* model, DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag,
                const DEVMODEW* pIn, LPCWSTR printerName, const DEVOPTION* pDevOption);
// The standard part of an application's DEVMODE as far as its dmSize reaches, zero behind it, with
// every dmFields flag whose field lies beyond dmSize cleared; 0 (and nothing read past dmSize) when
// the DEVMODE is too short to carry dmFields.
BOOL ReadIncomingDevMode(const DEVMODEW* pIn, DEVMODEW* pOut);
void ResetDocDMode(const ModelData* model, DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag,
                   LPCWSTR printerName);
DWORD GetMessageTextLength(const WCHAR* pool, DWORD n);
LONG GetMaxDigitCount(LONG a, LONG b);
// Width (low 32 bits) and height (high 32 bits) of a bitmap; 0 when its BITMAP cannot be had.
ULONGLONG GetBitmapSize(HBITMAP hBitmap);

// Per-page work banks: 10 banks of 256 entries of 32 bytes, one bank every 8,192 bytes.
#define WORK_BANK_COUNT 10
#define WORK_BANK_SLOTS 256
#define WORK_BANK_ENTRY_SIZE 32
#define WORK_BANK_SIZE (WORK_BANK_SLOTS * WORK_BANK_ENTRY_SIZE)
#define WORK_BANK_BLOCK_SIZE 1236
struct FeatureWorkEntry {
    LONG nCounter;
    HGLOBAL hPerPage;                // a zero-filled movable 1,236-byte block
    LONG* pRelationValues;           // one zero-filled value per relation record
    LONG nCounter2;
#if UINTPTR_MAX == 0xFFFFFFFFu
    BYTE byReserved[16];
#endif
};
static_assert(sizeof(FeatureWorkEntry) == WORK_BANK_ENTRY_SIZE);
// The banks; their entries beyond the model's per-page maximum stay zero.
FeatureWorkEntry* FeatureWorkBanks();
BOOL AllocFeatureWorkBuffers(const ModelData* model, DWORD relationCount);
void FreeFeatureWorkBuffers();
// At the attach: the banks are allocated for the process's model at their first use, since only the
// per-page settings and their constraints read them. Forgotten (and freed) at the detach.
void DeferFeatureWorkBuffers(DWORD relationCount);
void ForgetDeferredWorkBuffers();

// ---- text helpers ----
// A character as the case-blind comparisons compare it: ASCII letters folded.
inline int FoldAsciiChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + 32 : u;
}
// Case-blind (ASCII) equality over the whole of both texts. Inline: the start-up's table builds try many
// names against one, and most differ at the first character.
inline bool SameTextNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (;; ++a, ++b) {
        if (FoldAsciiChar(*a) != FoldAsciiChar(*b)) return false;
        if (!*a) return true;
    }
}
bool StartsWithNoCase(const char* text, const char* prefix);
bool SameWideNoCase(const WCHAR* a, const WCHAR* b);
// Copies at most cch - 1 units and a NUL; the rest of dst up to cch is zeroed.
void CopyWide(WCHAR* dst, const WCHAR* src, size_t cch);

// ---- session accessors ----
const SheetSession* SessionOf(const SheetPage* pageParam);
SheetSession* SessionOf(SheetPage* pageParam);
OEMDEV* GetDocSettings(SheetPage* pageParam);
HANDLE GetSessionPrinter(const SheetPage* pageParam);
DWORD GetSessionFlags(const SheetPage* pageParam);
LONG HasChangePermission(const SheetPage* pageParam);
LONG IsSessionFlag1Clear(const SheetPage* pageParam);
DriverDevMode* GetSessionPageData(SheetPage* pageParam);
DWORD IsSessionTracking(const SheetPage* pageParam);
BYTE* GetSessionWorkArea(SheetPage* pageParam);
OEMDEV* GetSavedDocSettings(SheetPage* pageParam);
DEVOPTION* GetDevOption(SheetPage* pageParam);
BOOL IsDocumentSheet(const SheetPage* pageParam);
OEMDEV* GetDefaultSettings(const ModelData* model, SheetPage* pageParam);
DEVOPTION* ReadDefaultDevOption(SheetPage* pageParam);

// Locale paper: they work on the record given (the shared built-in defaults are never changed).
LONG GetUserCountryCode();
struct ZpdFile;
LONG GetDataFileDefaultPaperCode(ZpdFile* file);
BOOL GetLocaleDefaultPaperName(const ModelData* model, ZpdFile* file, CHAR (&name)[32]);
// A tab-paper set: the sheet (0.1 mm) with its tab strip, the number of tabs and the spaces (mm).
struct TabPaper {
    LONG nPaperSize;
    SIZE sizPaper;
    LONG ofsHorzTab;                 // the sheet's width without the tab strip
    LONG nNumberOfTab;
    LONG nSpaceAbove;
    LONG nSpaceBelow;
    LONG nGap;
    LONG nTextPosition;
};
static_assert(sizeof(TabPaper) == 36);
// The compiled start of the built-in tab-paper default: A4 tab stock.
extern const TabPaper kBuiltInTabPaper;
// Also gives the tab-paper default pTabDefault (when given) the resulting paper code.
LONG SetLocaleDefaultPaper(const ModelData* model, OEMDEV* pOemDev, ZpdFile* file, TabPaper* pTabDefault = nullptr);
// Opens the model-data file of the library's folder and applies SetLocaleDefaultPaper to the record.
void ApplyLocaleDefaultPaper(const ModelData* model, OEMDEV* pOemDev);
// The tab-paper default from the model's tab-paper size list: the entry of the default's paper code
// gives its sheet and tab offset, with 5 tabs and the spaces of Letter (code 1) or of other papers.
// Without such an entry the default is the compiled one.
void SetTabPaperDefault(const ModelData* model, TabPaper* pTab);
// The built-in tab-paper default of a process: the compiled default with the locale paper of the
// built-in settings, completed from the model's list.
TabPaper BuildTabPaperDefault(const ModelData* model, const OEMDEV* pBuiltIn, ZpdFile* file);

// Display texts: a table of 220-byte entries, each with up to 15 control ids (0 ends them, -1 shows
// nothing), the text and its key; the table ends at the first entry whose first id is 0.
#define DISP_STRING_IDS 15
#define DISP_STRING_CHARS 64
struct DispStringEntry {
    LONG nIds[DISP_STRING_IDS];
    WCHAR szText[DISP_STRING_CHARS];
    CHAR szKey[32];
};
static_assert(sizeof(DispStringEntry) == 220);
BOOL ApplyCmnItemDispStrings(HWND hDlg, const DispStringEntry* pTable);
void FormatDlgItemRange(HWND hDlg, int id, DWORD first, DWORD second);
BOOL ShowWarningBox(HWND hOwner, DWORD captionEntry, DWORD textEntry);

// Printer and system helpers.
BOOL GetPrinterName(HANDLE hPrinter, WCHAR* pBuffer, DWORD cchBuffer);
BOOL GetDriverName(HANDLE hPrinter, WCHAR (&buffer)[MAX_PATH]);
BOOL IsPrinterConnection(HANDLE hPrinter);
BOOL IsRawOnlyPrinter(HANDLE hPrinter);
LONG ReadExcelJobCtrl(const ModelData* model, HANDLE hPrinter);
BOOL WriteExcelJobCtrl(HANDLE hPrinter, DWORD value);
// The sheet's spreadsheet job control, where the user-interface core put it in the page work area.
LONG GetSheetExcelJobCtrl(const BYTE* workArea);
void SetSheetExcelJobCtrl(BYTE* workArea, LONG value);
LONG GetOSVersionKind();

// ---- feature lookups, per-user key and lists, custom papers ----
// The value row selected in DEVOPTION for the device option named option (case-blind or exact); null
// when the table has no such option or the selected index lies outside its value list.
struct OptionItem;
const OptionItem* SelectedDeviceOptionValue(const DeviceOptionRow* table, const DEVOPTION* pDevOption, LPCSTR option,
                                            bool ignoreCase);
BOOL IsDevOptionValue(const DEVOPTION* pDevOption, const DeviceOptionRow* table, LPCSTR option, LPCSTR value);

LONG OpenUserRegistryKey(LPCWSTR subKey, HKEY* phKey);
LONG GetTokenUserSidText(HANDLE hToken, WCHAR* pBuffer, DWORD* pcchBuffer);
// The standard text form of a SID, built without the system's converter.
LONG FormatSidText(const void* pSid, WCHAR* pBuffer, DWORD* pcchBuffer);
LONG NormalizePrinterKeyName(LPCWSTR printerName, WCHAR (&out)[MAX_PATH]);
HKEY OpenInterSheetListKey(LPCWSTR printerName, LPCWSTR driverName, LONG list);

PerPageList* ReadInterSheetList(LPCWSTR printerName, LPCWSTR driverName, LONG list);
BOOL WriteInterSheetList(LPCWSTR printerName, LPCWSTR driverName, LONG list, const PerPageList* pList);
PerPageList* CopyInterSheetList(const PerPageList* pList);
void FreeInterSheetList(PerPageList* pList);
void DeleteInterSheetEntry(PerPageList* pList, DWORD index);
BOOL InterSheetListUsesTabPaper(const PerPageList* pList);
// Whether the list holds an entry; every stored entry is an active one.
BOOL HasInterSheetEntries(const PerPageList* pList);

// The custom paper table of the device's papers ("M-CustomPaperData").
#define CUSTOM_PAPER_DATA_SIZE 2252
#define CUSTOM_PAPER_DATA_ENTRIES 20
#define CUSTOM_PAPER_DATA_ENTRY_SIZE 112
#define DEVICE_CUSTOM_PAPER_ITEM_SIZE 140
#pragma pack(push, 1)
struct CustomPaperDataEntry {
    DWORD dwInUse;
    CHAR szName[52];
    LONG nSecond;
    LONG nFirst;
    DWORD dwForms[10];
    WORD wCode;
    BYTE byZero[6];
};
struct CustomPaperData {
    DWORD dwZero;
    DWORD dwCount;
    DWORD dwCount2;
    CustomPaperDataEntry Entries[CUSTOM_PAPER_DATA_ENTRIES];
};
struct DeviceCustomPaperItem {
    CHAR szName[128];
    LONG nFirst;
    LONG nSecond;
    LONG nOrder;
};
#pragma pack(pop)
static_assert(sizeof(CustomPaperDataEntry) == CUSTOM_PAPER_DATA_ENTRY_SIZE &&
              offsetof(CustomPaperDataEntry, wCode) == 104);
static_assert(sizeof(CustomPaperData) == CUSTOM_PAPER_DATA_SIZE);
static_assert(sizeof(DeviceCustomPaperItem) == DEVICE_CUSTOM_PAPER_ITEM_SIZE);
// The process-wide table (the device configuration page's sequence: build, link, save).
const CustomPaperData* CustomPaperTable();
// The table as read from the printer (or as kept for a Cancel).
void SetCustomPaperTable(const CustomPaperData* table);
void BuildCustomPaperData(const DeviceCustomPaperItem* pItems);
BOOL LinkCustomPaperName(DWORD form, LPCSTR name);
BOOL SaveCustomPaperData(HANDLE hPrinter);
LONG ReadCustomPaperData(HANDLE hPrinter, BYTE* pBuffer);

// ---- built-in option lists ----
// The N-up list: entries of 146 bytes (the option-item head, a text of 48 characters, the host id),
// ended by an entry with an empty name.
#define NUP_LIST_ENTRIES 8
#pragma pack(push, 1)
struct NupOptionItem {
    DWORD dwSize;
    CHAR szName[32];
    LONG nValue;
    LONG nValueHigh;
    WORD wMarker;
    WORD wReserved;
    WCHAR szText[48];
    WORD wHostId;  // the host's pages-per-sheet parameter (string id), 0 for the posters
};
#pragma pack(pop)
static_assert(sizeof(NupOptionItem) == 146 && offsetof(NupOptionItem, szText) == 48);
typedef NupOptionItem NupOptionList[NUP_LIST_ENTRIES + 1];
// The host's pages-per-sheet parameter (string id) of an N-up value; 0 for the posters.
WORD NupHostId(LONG nup);
// The compiled list, with its English texts.
void CopyBuiltInNupList(NupOptionList& list);
// The texts of a key's items into the list entries of the same names (ignoring case); names, values and
// order stay. 0 when the key is absent.
BOOL LoadOptionTexts(ZpdFile* file, LPCSTR key, void* list, DWORD entrySize);
// The N-up list of the process (its texts from the model-data file); none without a page parameter.
const NupOptionItem* SelectTextTable(SheetPage* pageParam);
struct BITMAPINFOHEADER;
// A logical palette from the colour table of a 1-, 4- or 8-bit DIB (none without a header).
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* pHeader);

const void* CheckPPOPRecord(const void* p);
void GetPaperSizeLimits(const ModelData* model, LONG* pMinWidth, LONG* pMinLength, LONG* pMaxWidth,
                        LONG* pMaxLength);
void GetPaperSizeLimits2(const ModelData* model, LONG* pMin, LONG* pMax);  // two values each: width, length
LONG ClassifyCustomPaperSize(const ModelData* model, LONG width, LONG length);
SheetPage* GetPageContext(HWND hDlg);
BOOL ConvertAnsiToUtf8(DWORD sourceLength, CHAR* pOutput, DWORD cbOutput, const CHAR* pSource);
BOOL ShellOpen(HWND hWnd, LPCWSTR file);
void ApplyDeviceOptionInfo(SheetPage* pageParam, DEVOPTION* pDevOption);
void SaveFreeMemory(SheetPage* pageParam);
