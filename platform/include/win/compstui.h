// The common property sheet UI: a printer driver's sheet callback builds the pages of one property
// sheet (and may add the callbacks of other parts of the driver, each with its own pages); the sheet is
// shown modally and each callback hears how it ended. The same entry is exported by the module
// "compstui.dll", which is how a driver binds it.
#pragma once
#include "win/printui.h"
#include "win/prsht.h"

// What the callback is called for (PROPSHEETUI_INFO::Reason).
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PSUIINFO_UNICODE 0x0001

// The functions a callback reaches through pfnComPropSheet(hComPropSheet, function, lParam1, lParam2).
#define CPSFUNC_ADD_HPROPSHEETPAGE 0    // lParam1 an HPROPSHEETPAGE; answers the page's handle, 0 on failure
#define CPSFUNC_ADD_PROPSHEETPAGEW 1    // lParam1 a PROPSHEETPAGEW; answers the page's handle
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5   // lParam1 a PFNPROPSHEETUI, lParam2 its lParamInit; answers its handle
#define CPSFUNC_DELETE_HCOMPROPSHEET 6  // lParam1 a page or callback handle under hComPropSheet
#define CPSFUNC_SET_HSTARTPAGE 7        // lParam1 the page (or the callback whose first page) to start on
#define CPSFUNC_GET_PAGECOUNT 8         // answers the pages under hComPropSheet
#define CPSFUNC_SET_RESULT 9            // lParam1 a page or callback handle, lParam2 the result

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
typedef PROPSHEETUI_INFO* PPROPSHEETUI_INFO;

// The sheet's header, asked of the first callback (PROPSHEETUI_REASON_GET_INFO_HEADER, lParam).
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_EXACT_PTITLE 0x0020
struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;  // a text, or a string id of hInst (or one of the stock strings below)
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
};
typedef PROPSHEETUI_INFO_HEADER* PPROPSHEETUI_INFO_HEADER;

// What a callback hears at PROPSHEETUI_REASON_SET_RESULT (lParam): who set the result, and the result.
struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};
typedef SETRESULT_INFO* PSETRESULT_INFO;

static_assert(sizeof(void*) != 8 || (sizeof(PROPSHEETUI_INFO) == 48 && sizeof(PROPSHEETUI_INFO_HEADER) == 40 &&
                                     sizeof(SETRESULT_INFO) == 24));
static_assert(sizeof(void*) != 4 || (sizeof(PROPSHEETUI_INFO) == 28 && sizeof(PROPSHEETUI_INFO_HEADER) == 20 &&
                                     sizeof(SETRESULT_INFO) == 12));

// Stock texts a driver may name as its title, and the stock icon of a printer.
#define IDS_CPSUI_PRINTER 64717
#define IDI_CPSUI_PRINTER 64062

// Failures CommonPropertySheetUIW answers (a result of 0 or more is how the sheet ended).
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)

// Calls pfnPropSheetUI with PROPSHEETUI_REASON_INIT (lParam its lParamInit), then for the header, shows
// the pages the callbacks added as one modal sheet owned by hWndOwner, tells each callback how it ended
// (PROPSHEETUI_REASON_SET_RESULT, unless a page already set that result) and ends each with
// PROPSHEETUI_REASON_DESTROY (lParam TRUE when the sheet was shown). Answers CPSUI_OK or CPSUI_CANCEL,
// with *pResult (when given) the first callback's PROPSHEETUI_INFO::Result; ERR_CPSUI_* when the sheet
// could not be shown (a callback that fails its start is not called again).
WINPLAT_API LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                               LPDWORD pResult);
// The same, under the name the "compstui.dll" module forwards to (its own export shadows the one above
// inside it).
WINPLAT_API LONG WINAPI PlatCommonPropertySheetUI(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                                  LPDWORD pResult);

// ---- Option items ----
// A host of the common property sheet shows its settings as option items: each has a type (with its
// parameters, the choices), a selection and, for the standard items of a printer, the DEVMODE field it
// stands for (DMPubID). Driver pages that run in a context a host built from its items report their
// choices to those items (below).

// Standard items (OPTITEM::DMPubID).
#define DMPUB_NONE 0
#define DMPUB_ORIENTATION 1
#define DMPUB_SCALE 2
#define DMPUB_COPIES_COLLATE 3
#define DMPUB_DEFSOURCE 4
#define DMPUB_PRINTQUALITY 5
#define DMPUB_COLOR 6
#define DMPUB_DUPLEX 7
#define DMPUB_TTOPTION 8
#define DMPUB_FORMNAME 9
#define DMPUB_ICMMETHOD 10
#define DMPUB_ICMINTENT 11
#define DMPUB_MEDIATYPE 12
#define DMPUB_NUP 16

// Stock texts of the standard items' parameters.
#define IDS_CPSUI_PORTRAIT 64753
#define IDS_CPSUI_LANDSCAPE 64754
#define IDS_CPSUI_NUP_NORMAL 64865  // one page per sheet; 64866 to 64870 are 2, 4, 6, 9 and 16

// OPTTYPE::Type.
#define TVOT_2STATES 0
#define TVOT_3STATES 1
#define TVOT_UDARROW 2
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6
#define TVOT_EDITBOX 7
#define TVOT_CHKBOX 9

// OPTITEM::Flags.
#define OPTIF_HIDE 0x0002
#define OPTIF_CALLBACK 0x0004
#define OPTIF_CHANGED 0x0008
#define OPTIF_CHANGEONCE 0x0010
#define OPTIF_DISABLED 0x0020
#define OPTIF_ECB_CHECKED 0x0040  // the item's extended check box (collate on the copies item) is checked

// One choice of an item: its text (a text, or a string id below 0x10000), its icon.
struct OPTPARAM {
    WORD cbSize;
    BYTE Flags;
    BYTE Style;
    LPWSTR pData;
    ULONG_PTR IconID;
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
};
typedef OPTPARAM* POPTPARAM;

// The kind of an item and its choices (for TVOT_UDARROW the parameters give the unit text and range).
struct OPTTYPE {
    WORD cbSize;
    BYTE Type;
    BYTE Flags;
    WORD Count;
    WORD BegCtrlID;
    POPTPARAM pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
};
typedef OPTTYPE* POPTTYPE;

struct OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;  // OPTIF_*
    ULONG_PTR UserData;
    LPWSTR pName;  // a text, or a string id below 0x10000
    union {
        LONG Sel;  // the chosen parameter (for TVOT_UDARROW the number itself)
        LPWSTR pSel;
    };
    void* pExtChkBox;
    POPTTYPE pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;  // DMPUB_*
    BYTE UserItemID;
    WORD wReserved;
    void* pOIExt;
    ULONG_PTR dwReserved[3];
};
typedef OPTITEM* POPTITEM;

// What the host's callback hears (CPSUICBPARAM::Reason).
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_APPLYNOW 6

struct CPSUICBPARAM {
    WORD cbSize;
    WORD Reason;
    HANDLE hDlg;
    POPTITEM pOptItem;  // all the host's items
    WORD cOptItem;
    WORD Flags;
    POPTITEM pCurItem;  // the item the call is about (the first item for CPSUICB_REASON_APPLYNOW)
    union {
        LONG OldSel;
        LPWSTR pOldSel;
    };
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
typedef CPSUICBPARAM* PCPSUICBPARAM;
typedef LONG(CALLBACK* _CPSUICALLBACK)(PCPSUICBPARAM pCPSUICBParam);

static_assert(sizeof(void*) != 8 || (sizeof(OPTPARAM) == 48 && sizeof(OPTTYPE) == 48 && sizeof(OPTITEM) == 88 &&
                                     sizeof(CPSUICBPARAM) == 64 && offsetof(OPTITEM, DMPubID) == 52));
static_assert(sizeof(void*) != 4 || (sizeof(OPTPARAM) == 24 && sizeof(OPTTYPE) == 32 && sizeof(OPTITEM) == 52 &&
                                     sizeof(CPSUICBPARAM) == 32 && offsetof(OPTITEM, DMPubID) == 32));

// ---- Host-built sheet contexts ----
// A host that shows a driver's pages beside its own option items hands the pages a context of its
// making: the driver's sheet context whose first byte is the context's kind (1 or 2; 0 is a sheet the
// driver's own user-interface core made) and whose next pointer names the host's items. The pages read
// the rest of the context as they read a sheet of their own core; they report what they choose to the
// items through PlatReportHostItem and the apply through PlatReportHostApply.
#define CPSUI_HOST_CONTEXT_KIND_1 1
#define CPSUI_HOST_CONTEXT_KIND_2 2
#define CPSUI_HOST_CHANGED 0x0001  // CPSUIHOSTITEMS::dwFlags: a page reported a change

struct CPSUIHOSTITEMS {
    WORD cbSize;
    WORD cOptItem;
    DWORD dwFlags;  // CPSUI_HOST_*
    POPTITEM pOptItem;
    _CPSUICALLBACK pfnCallBack;  // may be null
    ULONG_PTR UserData;
    HWND hDlg;  // handed to the callback
    // What the host's spooler itself does to the pages beside the driver: its pages per sheet (selection
    // 0: one page) and its two-sided printing (selection 0: one-sided); null when the host has none.
    // A driver that lays out and prints both sides itself puts them back to 0.
    POPTITEM pSpoolLayout;
    POPTITEM pSpoolDuplex;
    CPSUIHOSTITEMS* pLinked;  // the record holding the spool items of a context that links to them
};
typedef CPSUIHOSTITEMS* PCPSUIHOSTITEMS;

// Where a host-built context's spool items are (the context's second byte): in the host's record the
// context names, or in the record that one links to (pLinked). 0: the host has no spool items.
#define CPSUI_HOST_SPOOL_OWN 1
#define CPSUI_HOST_SPOOL_LINKED 2

// The head of a host-built context.
struct CPSUIHOSTCONTEXTHEAD {
    DWORD dwKind;  // its first byte is the kind
#if UINTPTR_MAX > 0xFFFFFFFFu
    DWORD dwPad;
#endif
    PCPSUIHOSTITEMS pHostItems;
};
#define CPSUI_HOST_ITEMS_OFFSET (sizeof(void*))
static_assert(offsetof(CPSUIHOSTCONTEXTHEAD, pHostItems) == CPSUI_HOST_ITEMS_OFFSET);

// Makes the head of a host-built context in pContext (cbContext bytes, at least the head): the kind (1
// or 2) in its first byte and the host's items. FALSE (nothing written) for another kind, a context too
// small, or items that are not whole (cbSize, a count without items).
WINPLAT_API BOOL WINAPI PlatInitHostSheetContext(void* pContext, SIZE_T cbContext, BYTE kind, PCPSUIHOSTITEMS pHost);
// Sets where the spool items of a host-built context are (CPSUI_HOST_SPOOL_*); FALSE for another
// context or place.
WINPLAT_API BOOL WINAPI PlatSetHostSpoolPlace(void* pContext, BYTE place);
// The record that holds a host-built context's spool items, by its second byte; null for a context of
// another kind, without a place, or whose linked record is missing or not whole.
WINPLAT_API PCPSUIHOSTITEMS WINAPI PlatHostSpoolItems(const void* pContext);
// The kind of a context (its first byte); 0 without one.
WINPLAT_API BYTE WINAPI PlatHostContextKind(const void* pContext);
// The host's items of a host-built context (kind 1 or 2); null for any other context.
WINPLAT_API PCPSUIHOSTITEMS WINAPI PlatHostContextItems(const void* pContext);
// The host's standard item of that DMPubID, or the item whose name is that string id (byNameId TRUE);
// null when the host has none.
WINPLAT_API POPTITEM WINAPI PlatFindHostItem(PCPSUIHOSTITEMS pHost, WORD id, BOOL byNameId);
// The parameter of an item whose text equals the value (a text, compared without case, or a string id
// below 0x10000, equal to the parameter's own id); -1 when none.
WINPLAT_API LONG WINAPI PlatFindHostItemParam(const OPTITEM* pItem, LPCWSTR value);
// Reports a page's change of an item: marks it and the host changed and tells the host's callback
// (CPSUICB_REASON_SEL_CHANGED, or CPSUICB_REASON_ECB_CHANGED for the check box) with the old selection.
WINPLAT_API LONG WINAPI PlatReportHostItem(PCPSUIHOSTITEMS pHost, POPTITEM pItem, LONG oldSel, WORD reason);
// Reports an apply (CPSUICB_REASON_APPLYNOW, or the reason given) to the host's callback and marks the
// host changed; the callback's answer (0 without one).
WINPLAT_API LONG WINAPI PlatReportHostApply(PCPSUIHOSTITEMS pHost, WORD reason);
