// Device configuration: how the printer is reached (port, address, queue state), the request that
// reads the installed options and tray media from the device into DEVOPTION, the acquisition the
// Configure page and its popups run, and the page's own state in the sheet's work area.
#pragma once
#include <cstddef>

#include "framework/page_neighbours.h"
#include "device_query_records.h"
#include "usb_status_block.h"
#include "devoption.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;
struct ModelData;
struct DeviceOptionRow;
struct MediaTypeLists;

// ---- address and connection probes ----
#define ADDRESS_OK 0
#define ADDRESS_MISSING_ARGUMENT 1
#define ADDRESS_NO_EXPORT 2
#define ADDRESS_CANNOT_OPEN 3
#define ADDRESS_NOT_FOUND 4
#define ADDRESS_USB_NO_BIDI 5
#define ADDRESS_USB_OFFLINE 6
#define ADDRESS_USB_PAUSED 7
#define ADDRESS_USB_JOBS_WAITING 8

#define OPTION_REQUEST_OK 0
#define OPTION_REQUEST_MISSING_ARGUMENT 1
#define OPTION_REQUEST_NO_EXPORT 2
#define OPTION_REQUEST_CANNOT_OPEN 3
#define OPTION_REQUEST_UNSUPPORTED 9
#define OPTION_REQUEST_NO_LIBRARY 10
#define OPTION_REQUEST_NO_ANSWER 11
#define OPTION_REQUEST_NO_MEMORY 12
#define OPTION_REQUEST_USB_OPTIONS 13
#define OPTION_REQUEST_USB_TRAYS 14

BOOL IsUsbPrinterPort(LPCWSTR portName);
BOOL IsUsbPrinter(HANDLE hPrinter);
BOOL GetPrinterQueueState(HANDLE hPrinter, DWORD* pStatus, DWORD* pAttributes, DWORD* pJobsPending);
// A chained name/value list: 32-bit entry length, name[32], 32-bit code; an empty name ends it.
BOOL FindNamedValue(const BYTE* list, LPCSTR name, LONG* pCode);
// The media one device tray reported into a paper-source row, each name by its media-type list (a
// size also by the output sizes); names no list bears leave the row's value.
// The device request's way: 1 when a value was stored.
BOOL StoreRequestedTrayMedia(const ModelData* model, const MediaTypeLists* lists, DevOptionTrayInfo* row,
                             const InputTrayStatus* tray);
// The Configure page's way: an empty name takes the list's unknown item (else the built-in row's
// value); weight, colour and hole only as far as the model's media dialog shows them. 1 when the row
// changed.
BOOL TakeAcquiredTrayMedia(const ModelData* model, const MediaTypeLists* lists, const DevOptionTrayInfo* builtIn,
                           DevOptionTrayInfo* row, const InputTrayStatus* tray);
LONG DeviceOptionRequest(DWORD requestMask, DWORD familyOverride, LONG usb, LPCSTR address, HMODULE ddproc,
                         LPCWSTR printerName, BOOL readOptions, BOOL readTrays, LONG, LONG, LONG, DEVOPTION* pDevOption,
                         LONG* pOptionsChanged, LONG* pTraysChanged, LONG, LPCSTR community, DeviceQueryWaitInfo* wait);
// The USB road of a device query: the status job's answer, the model check, then the options and
// trays asked (none asked: not read). The status query is left in *block, for the caller to release
// through the device-dependent library. An OPTION_REQUEST_ code.
LONG QueryUsbDeviceStatus(HMODULE ddproc, HANDLE printer, UsbStatusBlock** block, LONG optionCount,
                          MibOptionItem* options, LONG trayCount, InputTrayStatus* trays);
// Releases the USB status query the page context holds, if any.
void ReleaseUsbStatus(SheetPage* session);
DRVEXPORT BOOL WINAPI GetPortDeviceAddress(LPCWSTR printerName, LPSTR address, DWORD* pNeeded, HANDLE* phPrinter);

// ---- the acquisition record ----
struct DeviceOptionQuery {
    DWORD nOptionCount;
    MibOptionItem* pOptions;
    DWORD nTrayCount;
    InputTrayStatus* pTrays;
    LONG bAuthReported;
    LONG bKeyObtained;
    BYTE* pEncryption;  // 64 bytes: key kind text, key text from byte 32
};
BOOL AllocDevOptionNames(DeviceOptionQuery* q, DEVOPTION* pDevOption);
void FreeDevOptionNames(DeviceOptionQuery* q);

// ---- the page's state in the sheet's work area ----
#define DEVCONFIG_COMMUNITY_CHARS 65
#define DEVCONFIG_PASSWORD_CHARS 73
#pragma pack(push, 1)
struct DeviceConfigArea {
    LONG bAuthReported;
    LONG bAddressResolved;
    LONG bDeviceAnswered;
    LONG bKeyFromDevice;
    LONG bUsb;
    SHORT nDeviceKeyKind;
    CHAR szDeviceKey[21];
    CHAR szActivationKey[21];
    WCHAR szCommunity[DEVCONFIG_COMMUNITY_CHARS];
    WCHAR szCommunitySaved[DEVCONFIG_COMMUNITY_CHARS];
    WCHAR szPasswordSaved[DEVCONFIG_PASSWORD_CHARS];
    LONG bPasswordSupported;
    LONG bPapersLoaded;
    LONG bDevicePapersPending;
    LONG nLastAcquireResult;  // what the last acquisition ended with (0 done)
};
#pragma pack(pop)
// The area of a session of the user-interface core; null for any other.
DeviceConfigArea* DeviceConfig(SheetPage* session);
// The plain device information password of the work area (73 units), as the core read it.
WCHAR* DevicePasswordText(SheetPage* session);
// The device address the framework keeps for the pages.
CHAR* SessionDeviceAddress(SheetPage* session);

// Clears a buffer that held a secret (the write is not optimised away).
void WipeSecret(void* p, size_t n);

// ---- acquisition ----
// Asks the device for its options and trays into the session's DEVOPTION through a query; shows the
// reason of a failure to the person (owner window); 1 when the device answered.
BOOL AcquireDeviceInfo(HWND owner, SheetPage* session, DeviceOptionQuery* q);
// The refresh button's acquisition: when the device is another machine than the one chosen (and
// acquisition is manual) the person is asked; No sets *cancelled, Yes resets the device options first
// and sets *reset. *authChanged: the device's authentication types changed the options.
BOOL AcquireDeviceInfoEx(HWND owner, SheetPage* session, DeviceOptionQuery* q, LONG* cancelled, LONG* reset,
                         LONG* authChanged);
// The web-service step once the device answered: its authentication types and encryption setting into
// the query. 1 when the acquired machine speaks the web service.
LONG AcquireFromWebService(HWND owner, SheetPage* session, DeviceOptionQuery* q, LPCSTR address, LONG* authChanged);
// 0 when the device reported another "OpMachine" than the one selected, else 1.
BOOL IsAcquiredMachineSelected(const DEVOPTION* pDevOption, const DeviceOptionQuery* q);
// The address only (the Acquisition Setting popup and activation without acquisition).
void ResolveDeviceAddressOnly(HWND page, SheetPage* session);
// The page takes over what the device reported: options (control states refreshed by the page).
BOOL ApplyAcquiredOptions(HWND page, SheetPage* session, const DeviceOptionQuery* q);
// The trays' media; with fetchCustomPapers (on models with device papers) the device's custom papers
// too, stored at once unless the page waits for Apply.
BOOL ApplyAcquiredTrayMedia(HWND page, SheetPage* session, const DeviceOptionQuery* q, BOOL fetchCustomPapers);
// The message a failed acquisition shows, by the request's result code.
LONG AcquireFailureMessage(LONG result);
// The community of the page in the system code page (the page's own, else the stored one).
void SessionCommunity(SheetPage* session, CHAR* out, DWORD capacity);

// The printer's per-user key of a group ("Software\\<maker>\\<driver>\\<printer>\\<group>"), made when missing.
BOOL OpenPrinterUserKey(SheetPage* session, LPCWSTR group, HKEY* key);

// ---- page procedures and popups ----
extern "C" {
DRVEXPORT INT_PTR WINAPI Prc_PrnDeviceOptionProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);
DRVEXPORT INT_PTR WINAPI Prc_PrnSettingsProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);
}
INT_PTR CALLBACK AcquisitionSettingDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK ConsumablesDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp);

// ---- what the device pages share ----
// The page's lamp, preview pane and stop icons; 0 for any other item.
BOOL DrawDevicePageItem(HWND hDlg, LONG page, SheetPage* session, const DRAWITEMSTRUCT* item, const int* stopIcons,
                        size_t stopIconCount);
// Takes the check box's state into a device option and runs the constraints, undoing what they
// refuse; answers the value before.
SHORT CheckUnderConstraints(HWND hDlg, int id, DEVOPTION* d, SHORT DEVOPTION::*value);
// The start of a device page: its preview pane, its texts from the display table, its stop icons
// and hint; answers the page's tool tip window.
HWND PrepareDevicePage(HWND hDlg, LONG page, SheetPage* session, LPCSTR textTable);
// WM_INITDIALOG of a device page or popup: keeps the page's parameter for the later messages and
// runs init over it; 0 for any other message.
BOOL InitDeviceDialog(HWND hDlg, UINT msg, LPARAM lp, void (*init)(HWND, SheetPage*));
// The device's custom-paper table read from the printer once per session (models with device papers).
void LoadDevicePapersOnce(SheetPage* session);
// The custom papers of the device are read again when a page next opens.
void ForgetDevicePapers(SheetPage* session);

// The device hook of ZELTOR_D for a page or popup: 1 when it handled the message (result in *out).
BOOL OfferToDeviceHook(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp, LONG hookId, INT_PTR* out);

#define IDD_DEVICE_CONFIGURE 156
#define IDD_DEVICE_SETTINGS 157

// ---- What the device queries of the paper sources need (defined with the paper sources) ----
struct InputTrayStatus;
class WaitDialog;
// The printer's network address for a device query; false for USB printers and unresolved ports.
bool ResolveDeviceNetworkAddress(HWND window, SheetPage* session, CHAR (&address)[64]);
// The device's MIB probe before one of its lists is read (with the model's resend wait, shown in
// `wait`): 0 when it answered, else the message to show (153 no answer, 154 failure).
LONG ProbeDeviceMib(LPCSTR address, LPCSTR community, WaitDialog* wait);
// Reads the device's papers into the device custom-paper table; 0 when the device did not answer
// (the table then stays as it was).
BOOL FetchDeviceCustomPapers(LPCSTR address, LPCSTR community);
// Links each tray (form number from 1) to the device paper its status names.
void LinkTrayCustomPapers(const InputTrayStatus* trays, DWORD count);
// Stores the device table and the printer's custom-paper block with the device papers merged in.
BOOL StoreDeviceCustomPapers(SheetPage* session);
