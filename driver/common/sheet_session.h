// The property-sheet session SheetSession: made and owned by the user-interface core for each open
// sheet and handed to every page as the lParam of its property-sheet page record. The user-interface
// procedure library reads and fills it at fixed places, so both libraries of one build share this
// layout. Only the fields those places use are declared; the bytes between them belong to the core
// and to the pages and are carried as they are. Offsets differ between the 64-bit and the 32-bit build.
#pragma once
#include "win/types.h"
#include "win/compstui.h"
#include "oemdev.h"
#include "devoption.h"

struct DriverDevMode;

#if UINTPTR_MAX > 0xFFFFFFFFu
#define SHEET_SESSION_SIZE 438464
#define SHEET_SESSION_PRINTER 3152
#define SHEET_SESSION_PERMISSION 5760
#define SHEET_SESSION_DEFAULT_OEMDEV 60224
#define SHEET_SESSION_SAVED_OEMDEV 71560
#define SHEET_SESSION_CHANGE_WORD 82904
#define SHEET_SESSION_PAGE_CONTEXT 83086
#define SHEET_SESSION_DEFAULT_DEVOPTION 430628
#else
#define SHEET_SESSION_SIZE 435632
#define SHEET_SESSION_PRINTER 2896
#define SHEET_SESSION_PERMISSION 5500
#define SHEET_SESSION_DEFAULT_OEMDEV 58144
#define SHEET_SESSION_SAVED_OEMDEV 69480
#define SHEET_SESSION_CHANGE_WORD 80816
#define SHEET_SESSION_PAGE_CONTEXT 80998
#define SHEET_SESSION_DEFAULT_DEVOPTION 427800
#endif
// The page work area PageContext, from SHEET_SESSION_PAGE_CONTEXT; its fields belong to the pages.
#define PAGE_CONTEXT_SIZE 339770
// Fields of the page context that the core fills at fixed places; the pages' own records keep clear
// of them.
#define PAGE_CONTEXT_EXCEL_JOB_CTRL 3271
#define PAGE_CONTEXT_MYTAB_SHOWN 6224
#define PAGE_CONTEXT_MYTAB_ONLY 6228
#define PAGE_CONTEXT_HEADER_FOOTER_SIZE 10712   // the device's header/footer list buffer: size ...
#define PAGE_CONTEXT_HEADER_FOOTER 10716        // ... and pointer
#define PAGE_CONTEXT_HEADER_FOOTER_VALID 10724  // 32-bit: the device filled the buffer
#define PAGE_CONTEXT_OVERLAY_SIZE 10728
#define PAGE_CONTEXT_OVERLAY 10732
#define PAGE_CONTEXT_HEADER_FOOTER_EMPTY 10740  // 32-bit: the device reported no header/footer setting
#define PAGE_CONTEXT_FIXED_HEAD_END 10744       // the fixed fields above end here ...
#define PAGE_CONTEXT_COM_BLOCK 267308           // ... and these begin here
#define PAGE_CONTEXT_USER_PASS 267672
#define PAGE_CONTEXT_USER_PASS_TEXT 267752
#define PAGE_CONTEXT_DEVCOM 268000  // the device communication's fields (dproc device/devcom_area.h)

// The lParam of a property-sheet page record (PROPSHEETPAGEW): the page parameter points at the record.
#define PROPSHEETPAGE_LPARAM_OFFSET (8 + 5 * static_cast<int>(sizeof(void*)))

// Sheet modes.
#define SHEET_MODE_DOCUMENT 0
#define SHEET_MODE_ADVANCED_DOCUMENT 1
#define SHEET_MODE_USER_DEFAULT 2
#define SHEET_MODE_DEVICE 3

#pragma pack(push, 1)

struct SheetSession {
    DWORD dwKind;  // first byte 0: a session of the user-interface core; 1 or 2: a
                   // context a host built (win/compstui.h), its items' pointer next
    BYTE byCore4[SHEET_SESSION_PRINTER - 4];
    HANDLE hPrinter;  // the sheet's printer
    BYTE byCorePrinterTail[SHEET_SESSION_PERMISSION - SHEET_SESSION_PRINTER - sizeof(HANDLE)];
    LONG nPermission;  // non-zero: the user may change the settings
    DWORD fMode;       // of the document-properties call
    LONG nSheetMode;   // SHEET_MODE_*
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byCoreModeTail[4];
#endif
    DriverDevMode* pDevMode;  // the DEVMODE being edited (the work record's DriverDevMode)
    BYTE byCoreWork[SHEET_SESSION_DEFAULT_OEMDEV - SHEET_SESSION_PERMISSION - 12 - sizeof(void*) - (sizeof(void*) - 4)];
    OEMDEV DefaultOemDev;  // the session's default settings, filled by GetDefaultSettings
    OEMDEV SavedOemDev;    // copy of the OEMDEV being edited, restored on Cancel
    BYTE byCoreScratchTail[SHEET_SESSION_CHANGE_WORD - SHEET_SESSION_SAVED_OEMDEV - OEMDEV_SIZE];
    DWORD dwChangeReport;  // change-reporting word, written by the core
    BYTE byCoreWords[SHEET_SESSION_PAGE_CONTEXT - SHEET_SESSION_CHANGE_WORD - 4];
    BYTE PageContext[PAGE_CONTEXT_SIZE];
    BYTE byCoreAcquisition[SHEET_SESSION_DEFAULT_DEVOPTION - SHEET_SESSION_PAGE_CONTEXT - PAGE_CONTEXT_SIZE];
    DEVOPTION DefaultDevOption;  // the default device options, filled by ReadDefaultDevOption
    BYTE byCoreTail[SHEET_SESSION_SIZE - SHEET_SESSION_DEFAULT_DEVOPTION - DEVOPTION_SIZE];
};

#pragma pack(pop)

static_assert(offsetof(SheetSession, hPrinter) == SHEET_SESSION_PRINTER);
static_assert(offsetof(SheetSession, nPermission) == SHEET_SESSION_PERMISSION);
static_assert(offsetof(SheetSession, nSheetMode) == (sizeof(void*) == 8 ? 5768 : 5508));
static_assert(offsetof(SheetSession, pDevMode) == (sizeof(void*) == 8 ? 5776 : 5512));
static_assert(offsetof(SheetSession, DefaultOemDev) == SHEET_SESSION_DEFAULT_OEMDEV);
static_assert(offsetof(SheetSession, SavedOemDev) == SHEET_SESSION_SAVED_OEMDEV);
static_assert(offsetof(SheetSession, dwChangeReport) == SHEET_SESSION_CHANGE_WORD);
static_assert(offsetof(SheetSession, PageContext) == SHEET_SESSION_PAGE_CONTEXT);
static_assert(offsetof(SheetSession, DefaultDevOption) == SHEET_SESSION_DEFAULT_DEVOPTION);
static_assert(sizeof(SheetSession) == SHEET_SESSION_SIZE);
// A host-built context names the host's items inside the head the core leaves to itself.
static_assert(CPSUI_HOST_ITEMS_OFFSET + sizeof(void*) <= SHEET_SESSION_PRINTER);

#pragma pack(push, 1)

// The page parameter: the property-sheet page record (PROPSHEETPAGEW) a page is created from, read up
// to its lParam, which points at the sheet's session (or a context a host built; its first byte says
// which). Packed: a page parameter may be a copy of the record at any address.
struct SheetPage {
    BYTE byPageHead[PROPSHEETPAGE_LPARAM_OFFSET];
    SheetSession* pSession;  // the page record's lParam
};

#pragma pack(pop)

static_assert(offsetof(SheetPage, pSession) == PROPSHEETPAGE_LPARAM_OFFSET);
static_assert(offsetof(PROPSHEETPAGEW, lParam) == PROPSHEETPAGE_LPARAM_OFFSET &&
              sizeof(LPARAM) == sizeof(SheetSession*));
static_assert(sizeof(SheetPage) <= sizeof(PROPSHEETPAGEW));
