// The dialog framework of the user-interface procedure library: numbers and units, page ranges, the
// edit-box input rules, the dialog launcher and message boxes, page helpers, the hint panel, stop
// icons and tool tips, combo behaviour, the small services and the full-bleed postcard check.
// Everything runs on the UI thread of the dialog that calls it.
#pragma once
#include "ui_proc_exports.h"
#include "win/types.h"
#include "base/disp_strings.h"

struct SheetPage;
struct ZpdFile;
struct ModelData;
struct OEMDEV;
struct DEVOPTION;
struct WatermarkRecord;
struct WatermarkOrderEntry;

// ---- numbers, units and text ----
// Scaled integers as decimal texts: at most `capacity` characters with the terminator; the result is
// the length written.
int FormatFixed1(LONG value, WCHAR* buffer, int capacity);
int FormatFixed2(LONG value, WCHAR* buffer, int capacity);
int FormatFixed3(LONG value, WCHAR* buffer, int capacity);
int FormatFixed4(LONG value, WCHAR* buffer, int capacity);
// Two (four) implied decimals shown with one (three): the last decimal is dropped, not rounded.
int FormatHundredthsAsFixed1(LONG value, WCHAR* buffer, int capacity);
int FormatTenThousandthsAsFixed3(LONG value, WCHAR* buffer, int capacity);
// Decimal texts to scaled integers with 2, 3 or 4 implied decimals; never fail (see units.cpp).
LONG ParseHundredths(const WCHAR* text);
LONG ParseThousandths(const WCHAR* text);
LONG ParseTenThousandths(const WCHAR* text);
// 0.001 inch to 0.1 mm, rounded half away from zero; 1.
BOOL InchMilToTenthMm(LONG value, LONG* pOut);
// The length of the longer "%ld" text of the two.
LONG GetMaxDigitCountL(LONG a, LONG b);
// Cuts the text at its first character that is not a digit (nor '-' / '.' when allowed), sets it as
// the control's text and puts the caret at its end.
void TrimNumericEditText(HWND hDlg, int id, WCHAR* text, BOOL signAllowed, BOOL pointAllowed);
// Whether the name is a short (8.3) file name in the ANSI code page.
BOOL IsDosFileName(const WCHAR* name);
// New local allocations (LocalFree): a copy; the two texts joined (the first is always freed).
WCHAR* DupString(const WCHAR* text);
WCHAR* ConcatString(WCHAR* first, const WCHAR* second);
// Text before the first comma into first (260), after it into second (96).
void SplitAtComma(const WCHAR* text, WCHAR* first, WCHAR* second);
void MakeWatermarkOrderEntry(WatermarkOrderEntry* pEntry, const WatermarkRecord* pRecord, LONG shared);
// The model's language tag ("EN-US"; "%04X" for an unknown id); a process-wide buffer.
const WCHAR* GetLanguageTag();
// The printer's driver name; a process-wide buffer, empty when it cannot be had.
const WCHAR* GetPrinterDriverName(HANDLE hPrinter);
BOOL IsPrinterAdmin(LPCWSTR printerName);

// Exports bound by name by the other libraries.
DRVEXPORT void WINAPI GetCompanyName(WCHAR* buffer, DWORD capacity);
// Prc_GetDefaultInPaperKey: ui_proc_exports.h.

// ---- page ranges ----
#define PAGE_RANGE_OK 0
#define PAGE_RANGE_MISSING 2  // a missing argument, or an entry whose text gives no range
#define PAGE_RANGE_FORMAT_FAILED 3
#define PAGE_RANGE_NO_MEMORY 4
#define PAGE_RANGE_CONFLICT 5  // pages claimed twice; the conflict text lists them
#define PAGE_RANGE_ABOVE_MAXIMUM 6
#define PAGE_RANGE_ZERO 7  // 0, or a number that starts with the digit 0
#define PAGE_RANGE_EMPTY_NUMBER 8
#define PAGE_RANGE_BAD_CHAR 9
#define PAGE_RANGE_EMPTY_ELEMENT 10
#define PAGE_RANGE_SECOND_DASH 11
#define PAGE_RANGE_TOO_MANY 12
#define PAGE_RANGE_TAB_PAPER 13  // ',' or '-' in the text of an entry on tab paper
#define PAGE_RANGE_TEXT_CHARS 512
#define PER_PAGE_ENTRY_BYTES 1236
struct PageRange {
    LONG nFirst;
    LONG nLast;
    LONG nPrintKind;
    LONG nPaperSource;
    LONG bTabPaper;
};
static_assert(sizeof(PageRange) == 20);
// The maximum page number and the maximum total of pages (9999 each until set).
void SetPageRangeLimits(LONG maxPage, LONG maxTotal);
LONG ParsePageRanges(const WCHAR* text, LONG kind, LONG source, LONG tab, PageRange* out, LONG capacity, LONG* pCount);
LONG FormatPageRanges(const PageRange* ranges, LONG count, WCHAR* text, LONG capacity);
// One text of 512 characters, rewritten sorted and merged when valid; a conflict text is the
// caller's to LocalFree.
LONG NormalizePageRangeText(WCHAR* text, WCHAR** pConflict);
// The page texts of a per-page list (entries of 1,236 bytes) together.
LONG ValidatePerPageRanges(BYTE* entries, LONG count, WCHAR** pConflict);

// ---- clipped-text diagnostic ----
LONG IsClipTestMode(HWND hDlg, HANDLE hPrinter);
void ClipTest_Trace(const WCHAR* dialogName, BOOL start);
void ClipTest_CheckItem(HWND hDlg, int id, LONG type, LONG mode);
void ClipTest_CheckComboItems(HWND hDlg, int id, const WCHAR* name, LONG extraMargin, LONG mode);
void ClipTest_CheckListItems(HWND hDlg, int id, const WCHAR* name, LONG extraMargin, LONG mode);
void ClipTest_Report(LONG type, const WCHAR* name, LONG controlWidth, LONG textWidth, LONG margin, LONG extraMargin,
                     const WCHAR* text, LONG mode);
// Every visible text of the dialog's own controls measured by its kind (push button, check box, radio
// button, group box, one-line label; every item of a combo or list box), traced under the name: the
// check of a page or popup that keeps no list of its own. Exported for the hosts that run it on a
// popup whose help asks for no check.
DRVEXPORT void WINAPI ClipTest_CheckDialog(HWND hDlg, const WCHAR* dialogName, LONG mode);
// Help asked in the diagnostic mode: the whole window checked in place of help. False outside the mode.
BOOL ClipTestOnHelp(HWND hDlg, HANDLE hPrinter);
// Whether the item text fits the dropped list of the combo (the list tips show only cut texts).
BOOL ComboItemTextFits(HWND hCombo, HWND hList, const WCHAR* text);

// ---- download manager ----
void GetDLManagerPath(WCHAR (&path)[520]);
// IsInstalledDLManager: ui_proc_exports.h.
BOOL RunDLManager();

// ---- wait cursor ----
class WaitCursor {
public:
    WaitCursor();
    virtual ~WaitCursor();
    void Begin();
    void End();

private:
    LONG nNesting_;
    HCURSOR hSaved_;
    HCURSOR hWait_;
};

// ---- the dialog launcher and the message tables ----
// The dialog's end code, -1 when it cannot be created. Runs the template adapted to the system
// (classic templates lose the caption's help button on NT 6 and later; other systems get the stock
// GUI font) and pauses the sheet's My Tab state meanwhile.
// MyDialogBox (ui_proc_exports.h).
// The page whose popup is open innermost (null when none is, or its page is unknown).
SheetPage* OpenPopupPage();
// The template a popup that MyDialogBox runs was made from (0 for any other window): the rules know
// a popup by it, as they know a page by its window id.
WORD RunningPopupTemplate(HWND dlg);
DRVEXPORT LONG WINAPI FaxCoverSheet_PopupDialog();
// Twice the template's size (the room a converted copy needs), 0 without the template; with a
// buffer of that room, the copy with the stock GUI font.
DWORD LoadDialogTemplate(HMODULE module, WORD id, BYTE* buffer, DWORD bufferSize);
BOOL IsEnterKeyFree(HWND hDlg, SheetPage* session);
void GetMessageStr(LONG number, WCHAR* buffer, DWORD capacity);
BOOL MessageTakesNumber(LONG number);
BOOL HasMessageStr96();
// Caption and texts from the message table, the values put in for the text's conversions; IDCANCEL
// without a box when memory runs out.
int MsgBoxById(HWND owner, LONG captionNumber, LONG textNumber, LONG secondNumber, UINT style, LONG value1,
               LONG value2);
int MsgBoxByIdEx(HWND owner, LONG captionNumber, LONG textNumber, LONG secondNumber, UINT style, const WCHAR* string1,
                 const WCHAR* string2);
BOOL FindDispStringByKey(const DispStringEntry* table, LPCSTR key, WCHAR* buffer, DWORD capacity);
BOOL LoadMessageTexts(ZpdFile* file);
void FreeMessageTexts();
// The loaded text of a row of the authentication result table (22 rows); null when none.
const WCHAR* AuthResultMessageText(int row);
// The message for a web-service result: the first row of the table that matches the code (or the
// detail text, case-blind); message 424 when that row has no text. Null when neither has one.
const WCHAR* GetAuthErrorMessage(LONG code, const char* detail);
// The text of the first row with that message number, or null.
const WCHAR* GetMessageById(LONG number);
// For tests: the framework's zero-filled allocations (LocalFree frees them); null restores LocalAlloc.
void SetFrameworkAllocator(void* (*alloc)(SIZE_T));

// ---- page helpers ----
// Control id and help topic; -1 marks a control without help, {0, 0} ends the table.
struct HelpPair {
    DWORD control;
    DWORD topic;
};
// Enables a control only while it is shown (its own visibility: a page being activated is not shown yet).
void EnableIfVisible(HWND page, int id, BOOL on);
// The page parameter a document page stored at its initialisation, null before.
struct DRAWITEMSTRUCT;
void FocusDlgItem(HWND hDlg, int id);
BOOL IsVistaOrLater();
// Shown and enabled together, or hidden and disabled; 0 for a missing control.
BOOL ShowDlgItem(HWND hDlg, int id, BOOL show);
BOOL ShowWindowEnabled(HWND window, BOOL show);
// Enabled only while visible; a hidden window stays hidden and is disabled.
void EnableVisibleWindow(HWND window, BOOL enable);
void DrawItemFocus(const DRAWITEMSTRUCT* item);
void DrawItemBackground(const DRAWITEMSTRUCT* item);
OEMDEV* GetPreviewSnapshot(SheetPage* session);
void SetPopupPreviewMode(SheetPage* session, BOOL on);
BOOL IsPopupPreviewMode(SheetPage* session);
void JoinPath(WCHAR* result, const WCHAR* folder, const WCHAR* name);
BOOL FolderExists(const WCHAR* folder);
BOOL IsFolderWritable(const WCHAR* folder);
void FormatPageNumberText(const OEMDEV* o, WCHAR* buffer);
void CenterWindow(HWND window);

// Help from ZELTOR__.HLP (before NT 6, when it is there; not for a click on the caption) or a
// context topic of ZELTOR__.CHM.
BOOL ShowDriverHelp(HWND window, UINT command, ULONG_PTR data);
// Item painters of owner-drawn lists and combos (icons are system icons, pictures image strips of
// ZELTOR_R). DrawIconTextItem2 answers the text call's result (1 without text).
#define NO_ICON_COLUMN 0xFFFF
void DrawIconTextItem(const DRAWITEMSTRUCT* item, WORD icon, const WCHAR* text);
BOOL DrawIconTextItem2(const DRAWITEMSTRUCT* item, WORD icon, const WCHAR* text);
void DrawIconText(const DRAWITEMSTRUCT* item, HMODULE module, WORD icon, const WCHAR* text);
void DrawListItem(const DRAWITEMSTRUCT* item, WORD icon, int iconSize, WORD image, WORD mask, int index, int size,
                  int sourceWidth, const WCHAR* text);
void DrawListItemText(const DRAWITEMSTRUCT* item, WORD image, WORD mask, int index, const WCHAR* text);
void DrawBitmapListItem(const DRAWITEMSTRUCT* item, WORD image, WORD mask, int index, WORD overlayImage,
                        WORD overlayMask, const WCHAR* text);
// The device address of the work area: from the printer's port (kind 0) or as entered (kind 2).
void UpdateDeviceAddress(HWND hDlg, SheetPage* session);
// The SNMP read community: printer data "SNMPReadCommunityName" decoded (at most 64 bytes), else the
// driver's default read community of the model data. The buffer is the caller's, zero-filled; it
// holds a secret: callers wipe it after use and never show or log it.
#define SNMP_COMMUNITY_STORED_BYTES 82
#define SNMP_COMMUNITY_CHARS 64
BOOL ReadSNMPCommunityName(HANDLE printer, BYTE* buffer, DWORD* pLength);
void GetSnmpCommunity(HANDLE printer, CHAR* buffer, DWORD capacity);
// Whether the device option chosen in list 1078 is user authentication or account track.
BOOL IsAuthOptionSelected(HWND hDlg);
// Whether per-page settings are on and the chosen per-page list of the work area has an entry.
BOOL HasPerPageEntries(SheetPage* session);
// The session's media work area; null without a session of the user-interface core.
struct MediaWorkArea;
MediaWorkArea* GetSessionMediaArea(SheetPage* session);
// The custom paper dialogs note the line of list 1547 at each selection change (-1: none); the item
// data of that line of the dialog's list, 0 when there is no list, no line or no data.
void NoteRememberedListLine(SheetPage* session, LONG line);
LONG_PTR GetRememberedListData(HWND hDlg);
// The shared overlay folder's state in DEVOPTION: writable, only there, or neither.
#define SHARED_FOLDER_WRITABLE 17
#define SHARED_FOLDER_READ_ONLY 1
void CheckSharedFolder(DEVOPTION* pDevOption);
// The chosen machine's "PrintableWidth" (machine information) replaces the model's printable width.
void ReadMachineWidth(const DEVOPTION* pDevOption);
// The page-number stamp's sample text (at most 259 characters) and a control set to it.
void FormatNumberingText(const OEMDEV* o, WCHAR* buffer);
void SetNumberingDlgText(HWND hDlg, SheetPage* session, int id);
// A slider's end label: the text of the first table entry whose key starts with the key, as a format
// for the number ("%d", or "+%d" when plain is 0, for an empty text).
void SetDlgTextFromTable(HWND hDlg, SheetPage* session, LPCSTR key, int keyLength, const DispStringEntry* table,
                         LONG number, int id, BOOL plain);
// Moves the track bar to 0 and centres the label under its thumb.
void AlignLabelToTrackbarZero(HWND hDlg, SheetPage* session, int trackbarId, int labelId);
// Whether the message's window is one of the listed controls (ids ended by 0 or less), or, for the
// dialog itself, whether the point lies on one of them.
BOOL IsPointOnListedControl(HWND hDlg, HWND window, POINT screen, const int* ids);
// The button of context help under the point when the message came to the dialog itself.
HWND GetContextHelpControl(HWND hDlg, HWND window, POINT screen, SheetPage* page);
// The tiling walk of the watermark sample: 1 when every tile's text can be measured.
BOOL LayoutSampleText(HDC dc, LONG spacingX, LONG spacingY, LONG textHeight, LONG textWidth, const WCHAR* text,
                      LONG angle, LONG kind, LONG extra, LONG offsetX, LONG offsetY, LONG areaWidth, LONG areaHeight);
BOOL MeasureSampleText(HDC dc, LONG x, LONG y, const WCHAR* text);
BOOL CanMeasureText(HDC dc, const WCHAR* text);

// Whether section MyTab_Management of the settings file gives the key a value.
BOOL HasMyTabIniKey(LPCWSTR key, LPCWSTR file);
// The three 15 x 15 marks of list rows (ZELTOR_R strip 10034 and its mask 10035: none, an empty
// check box, a ticked one) as an image list; empty without the bitmaps; null only when no list can
// be made.
struct HIMAGELIST__;
HIMAGELIST__* LoadStopIconImageList();
// The weight-unit text of the media-weight item under the dropped list's cursor (0 when the model
// shows no units that way or the item has no row); 1 with or without a text.
BOOL GetWeightUnitTipText(HWND hDlg, int id, WCHAR* buffer);

// ---- tab tips, stubs and small services ----
const WCHAR* TabTooltipText(int row);
const WCHAR* TabTooltipTitle(int row);
// The sheet's tab tool tips (set up once per sheet); the tab control's tool-tip window.
HWND SetPropertyTabTooltips(HWND page);
void FillTabTooltips(HWND tab);
DRVEXPORT LONG WINAPI Popup_FaxSendToDlg();
extern "C" INT_PTR WINAPI SetChildInfo(HWND, UINT, WPARAM, LPARAM);
extern "C" INT_PTR WINAPI Prc_DocFaxProc(HWND, UINT, WPARAM, LPARAM);
// A signed value of a constraint text; a text with a point is read in tenths. The text is changed.
LONG ParseSignedDecimalText(WCHAR* text);
void ReadCstMessageText(LONG number, WCHAR* buffer, DWORD capacity);
int MsgBoxLeadText(WCHAR* out, DWORD capacity, LONG number, const WCHAR* argument);

// ---- full-bleed postcard ----
struct FrameworkWorkArea;
// A sheet's custom paper list: records of 41 words (code at word 30, width and length at 31 and 32).
struct PostcardPapers {
    const LONG* pRecords;
    LONG nCount;
};
// A row of the device's status list (USB).
struct PostcardStatusRow {
    CHAR szName[256];
    CHAR szValue[256];
};
static_assert(sizeof(PostcardStatusRow) == 512);
// The device's answer: the last POSTCARDUNIT row decides; anything but ENABLE refuses with 345.
void ReadPostcardUnitStatus(FrameworkWorkArea* w, OEMDEV* o, const PostcardStatusRow* rows, LONG count);
// The paper check against the stored answer (reasons 341 to 347, bFullBleed_PostCard off on failure).
void CheckFullBleedPostcard(FrameworkWorkArea* w, OEMDEV* o, const PostcardPapers& inPapers,
                            const PostcardPapers& outPapers);
void GetPostcardOutputSize(const OEMDEV* o, const PostcardPapers& outPapers, LONG code, LONG* pWidth, LONG* pLength);

// ---- combo behaviour ----
// Every message of a page or popup after the device hook; WM_INITDIALOG turns on the extended
// interface of its drop-down combos, WM_COMMAND keeps a dropped list's selection and its item tip.
void ComboBehaviourProc(HWND hDlg, UINT message, WPARAM wp, LPARAM lp);
void TrackComboSelection(HWND hDlg, WPARAM wp, LPARAM lp);
void SnapCursorToComboItem(HWND hDlg, int id);
// The tracking tip of the dropped list; null when none is shown.
HWND ComboItemTipWindow();
// The index of the item the dropped list's tip follows; -1 when none.
LONG ComboTipHoveredIndex();
// The dropped list's 100 ms tick: the hovered item's tip (the constraint engine's explanation, or
// the description of an entry paper, paper profile, media weight or colour configuration).
#define COMBO_TIP_TEXT_CHARS 256
void CALLBACK ComboItemTipTimerProc(HWND hDlg, UINT message, UINT_PTR id, DWORD time);
// Opt-in list tips of chosen combos (a table of n entries in the work area; a full table refuses).
// The private message that asks a page to re-arm its combo-list tips.
#define WM_REARM_COMBO_TIPS (WM_USER + 101)
BOOL BeginComboListTips(SheetPage* session, HWND hDlg, LONG n);
BOOL AllocComboTipTable(FrameworkWorkArea* w, HWND hDlg, LONG n);
BOOL AddComboListTip(SheetPage* session, HWND hDlg, int id);
BOOL SubclassComboForTip(FrameworkWorkArea* w, HWND hDlg, int id, int kind);
void ClearControlTips(FrameworkWorkArea* w, HWND hDlg);
void DestroyComboTip(SheetPage* session);
void ResetComboTipState(SheetPage* session);
// Takes the control's rectangle out of the dialog's update region (the root window's while the page
// sits inside My Tab).
void ValidateCtrlRect(SheetPage* session, HWND hDlg, int id);
// Whether the name typed for the selected form (profile) entry is not another entry's already.
BOOL IsFormListEntryUnique(HWND hDlg);
BOOL IsProfileListEntryUnique(HWND hDlg);
