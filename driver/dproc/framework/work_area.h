// What the dialog framework keeps in a sheet's page work area (PageContext): it sits after the fields
// the core fills at fixed places (the constraint engine's fields sit at the area's end). Only sessions
// of the user-interface core (first byte 0) have one.
#pragma once
#include "win/types.h"
#include "oemdev.h"
#include "devoption.h"
#include "framework/preview/preview_pane_state.h"

struct SheetPage;

// Flag word bits.
#define FRAMEWORK_FLAG_SPIN_EDIT 0x01
#define FRAMEWORK_FLAG_POPUP_MODE 0x06
#define FRAMEWORK_FLAG_USER_SETTING_OUTPUT3 0x08  // User Setting opened for output method 3 or at start-up
#define FRAMEWORK_FLAG_USER_SETTING_OTHER 0x10    // ... for another output method

#define FRAMEWORK_WORK_AREA_OFFSET 10752   // past PAGE_CONTEXT_FIXED_HEAD_END
#define FRAMEWORK_CUSTOM_PAPER_BLOCK 2904  // as CUSTOM_PAPER_BLOCK_SIZE
#define CUSTOM_PAPER_LOCAL_MAX 9           // the user's own custom papers
#define COMBO_TIP_TEXT_CHARS_AREA 256      // as COMBO_TIP_TEXT_CHARS

// Packed: the work area lies at an odd offset of the session.
#pragma pack(push, 1)
// The media-type dialogs' copy of the trays the device last reported, in DEVOPTION's row layout.
struct MediaWorkArea {
    LONG bAcquired;  // set: the rows stand for the device's current trays
    BYTE Reserved[260];
    DevOptionTrayInfo TrayRows[DEVOPTION_TRAY_COUNT];
};
static_assert(sizeof(MediaWorkArea) == 4 + 260 + 12 * 564);

struct FrameworkWorkArea {
    DWORD dwFlags;
    LONG bMyTabPresent;
    LONG bMyTabOnly;
    LONG FullBleedPostcardOk;
    WORD FullBleedPostcardReason;  // ToolChipStr entry; 0 when possible
    WORD wReserved;
    LONG PostcardUnitEnabled;
    LONG nConnectionKind;  // 1 for a USB printer
    void* pUsbStatus;      // the device-dependent library's status list
    CHAR szDeviceAddress[64];
    LONG nComboTips;
    HGLOBAL hComboTipTable;
    HWND hComboTip;
    LONG bPopupPreviewMode;
    OEMDEV PreviewSnapshot;
    PreviewPaneState Preview;
    // The printer's "CustomPaperData" as the custom-paper reload copies it: 16-bit counts of the
    // user's and the device's papers, then their 100-byte entries.
    BYTE CustomPaperBlock[FRAMEWORK_CUSTOM_PAPER_BLOCK];
    // The three values the colour-profile dialog keeps for its lists (any non-zero: changes pending).
    LONG ProfileListValues[3];
    // The printer-resident colour configurations of the Color Adjustment dialog, as it loaded them.
    LONG bColorConfigLoaded;
    WCHAR szColorConfig[COMBO_TIP_TEXT_CHARS_AREA];
    MediaWorkArea Media;
    // The line of custom paper list 1547 last selected, plus one: a fresh work area notes none.
    LONG nRememberedListLine;
    // My Tab: the candidate controls each document page captured, the help pairs of the child
    // window, the guide's rectangle, the open wait box and whether the default source was automatic.
    struct MyTabCapture* pMyTabCaptured[7];
    DWORD* pMyTabChildHelp;
    RECT rcMyTabGuide;
    HWND hMyTabWaitBox;
    LONG bMyTabAutoSource;
    // The date/time record the date and time dialog edits (1: copy protect; else the date stamp).
    BYTE bCPDateTimeEdit;
    // The Per Page Setting dialog's hand-over to its popups: its working copies of the ten lists, the
    // list being edited and the current entry row (1 while a fixed row is selected).
    struct PerPageList* pPerPageWorkLists[10];
    LONG nPerPageCurList;
    LONG nPerPageCurRow;
    // What the index paper and caption popups put back on Cancel: both tab sets of the working list
    // and the caption fields (szText to TextColor) of the edited entry.
    BYTE TabSetBackup[2][36];
    BYTE CaptionBackup[698];
    class FontNameList* pCaptionFonts;  // the caption popup's font names while it is open
    // The copy-protect dialog shown by the page's password request (the caret starts in the password),
    // and the print-item check box unchecked last (-1: the last change checked one).
    LONG bPasswordRequest;
    LONG nLastUncheckedItem;
};
#pragma pack(pop)

// The framework's fields of the session's work area; null for no session or a host-built one.
FrameworkWorkArea* FrameworkArea(SheetPage* session);
