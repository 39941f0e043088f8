// The per-user settings of the UI core: credentials, secure-print and box values, the middle-server
// values and the per-page lists, kept in the printing user's part of the registry (reached through the
// user's SID while the spooler impersonates the user). Passwords stay encoded in every record here;
// UduDecryptString decodes one in place where a rule needs its value.
#pragma once
#include <cstddef>

#include "oemdev.h"
#include "per_page_records.h"
#include "win/registry.h"
#include "win/types.h"

struct DEVOPTION;
struct ModelData;

#include "user_auth_settings.h"

#define UDU_MIDDLE_SERVER_SIZE 4472

// The nine credential subkeys of key A.
enum UduUserSubkey {
    kUduAuthentication,
    kUduAccountTrack,
    kUduSecurePrint,
    kUduOutputMethod,
    kUduBoxFileName,
    kUduBoxNumber,
    kUduPassCopy,
    kUduHDDSave,
    kUduPopupDocNameDlg,
    kUduUserSubkeyCount
};

// The user root ("<SID>\path" under HKEY_USERS on a thread with a token, else HKEY_CURRENT_USER) and
// the key below it, created (create 1) or opened: 0 or the registry error; 87 without an out key.
LONG UduOpenUserKey(BOOL create, LPCWSTR path, HKEY* key);
// The token user's SID as text; *size in characters in and out (0, 122 with the needed size, or an error).
LONG UduGetTokenUserSid(HANDLE token, LPWSTR out, DWORD* size);
// The SID text of the system's converter, else the standard form built here.
LONG UduSidToString(PVOID sid, LPWSTR out, DWORD* size);

// Key paths "Software\vendor\driver\printer" (capacity in characters): key A keeps the printer name as
// the spooler gives it, key B drops its leading backslashes. FALSE when the spooler has no answer.
BOOL UduOpenUserSettingKey(HANDLE printer, LPCWSTR vendor, LPWSTR path, DWORD capacity);
BOOL UduUserJobKeyPath(HANDLE printer, LPCWSTR vendor, LPWSTR path, DWORD capacity);
BOOL UduUserSettingKeyPath(HANDLE printer, LPCWSTR vendor, UduUserSubkey which, LPWSTR path, DWORD capacity);
// The credential subkey, created when missing; 0 or the registry error.
LONG UduOpenUserSettingSubkey(HANDLE printer, LPCWSTR vendor, UduUserSubkey which, HKEY* key);

// Readers: 1 when every value read was there; the fields of missing values stay as they were.
BOOL UduReadAuthenticationValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block);
BOOL UduReadAccountTrackValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block);
BOOL UduReadSecurePrintValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block);
BOOL UduReadBoxValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block);
// The box values, then output method 3 where the printer forces secure print.
BOOL UduReadOutputValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block, const DEVOPTION* devOption);
BOOL UduReadPassCopyValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block);
BOOL UduReadHDDSave(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block);
BOOL UduReadPopupDocNameDlg(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block);
BOOL UduReadAuthType(HANDLE printer, LPCWSTR vendor, BYTE* kind);
BOOL UduWriteAuthType(HANDLE printer, LPCWSTR vendor, DWORD kind);
BOOL UduWriteUserType(HANDLE printer, LPCWSTR vendor, DWORD type);

// The middle-server values of key B ("\Middle Server Setting", created when missing).
LONG UduOpenMiddleServerKey(HANDLE printer, LPCWSTR vendor, HKEY* key);
BOOL UduReadInterimUI(HANDLE printer, LPCWSTR vendor, BYTE (&input)[UDU_MIDDLE_SERVER_SIZE]);
BOOL UduReadInterimUITmp(HANDLE printer, LPCWSTR vendor, BYTE (&input)[UDU_MIDDLE_SERVER_SIZE]);
BOOL UduWriteInterimUITmp(HANDLE printer, LPCWSTR vendor, const BYTE (&input)[UDU_MIDDLE_SERVER_SIZE]);
BOOL UduReadUpdateCount(HANDLE printer, LPCWSTR vendor, DWORD* count);
BOOL UduReadLastUpdateCount(HANDLE printer, LPCWSTR vendor, DWORD* count);
BOOL UduWriteLastUpdateCount(HANDLE printer, LPCWSTR vendor, DWORD count);
BOOL UduWriteEntryPaperNameUpdateFlag(HANDLE printer, LPCWSTR vendor, DWORD flag);

void UduInitUserAuthSettings(UserAuthSettings* block);
// The mirrored fields in one direction (output method, box file name and box number excepted).
void UduUserAuthSettingsFromOEMDev(UserAuthSettings* block, const OEMDEV* oemDev);
void UduUserAuthSettingsToOEMDev(OEMDEV* oemDev, const UserAuthSettings* block);
// The per-user values into the OEMDEV of a printer being initialised: 1 when every value was there.
BOOL UduReadUserSettings(HANDLE printer, LPCWSTR vendor, OEMDEV* oemDev, const ModelData* model,
                         const DEVOPTION* devOption);

// Decodes length encoded bytes of text (capacity bytes) in place: the decoded length.
DWORD UduDecryptString(HANDLE printer, BYTE* text, DWORD length, DWORD capacity);

// ---- per-page lists ----
#define UDU_PER_PAGE_ENTRY_SIZE PER_PAGE_ENTRY_SIZE
#define UDU_PER_PAGE_MARK_OFFSET offsetof(ISPerPage, fgConflict)
// List "InterSheetList<number>" of key B; filter 1 passes over entries the constraint engine refused.
// Null only without memory.
PerPageList* UduReadInterSheetList(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName, DWORD number, BOOL filter);
void UduFreeInterSheetList(PerPageList* list);
// The first entry from index first on whose page ranges cover page; FALSE when none (or a bad range).
BOOL UduFindPerPageEntry(const PerPageList* list, DWORD first, LONG page, DWORD* index);
