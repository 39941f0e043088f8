// The per-user store of a printer's credentials and print-time choices, the middle-server values
// beside them, and the personal-information file of the settings import. Passwords are stored as the
// encoded bytes the settings hold; the store neither encodes nor decodes them.
#pragma once
#include "user_auth_settings.h"
#include "win/registry.h"
#include "win/types.h"

struct OEMDEV;
struct DEVOPTION;

#define MIDDLE_SERVER_INPUT_SIZE 4472

// The groups of the printer's per-user key.
enum UserStoreGroup {
    USG_Authentication,
    USG_AccountTrack,
    USG_SecurePrint,
    USG_OutputMethod,
    USG_BoxFileName,
    USG_BoxNumber,
    USG_PassCopy,
    USG_HDDSave,
    USG_PopupDocNameDlg,
    USG_Count
};

// "Software\<maker>\<driver>\<printer>" (stripped: the printer name's leading backslashes removed).
BOOL BuildPrinterRegPath(HANDLE printer, BOOL stripped, WCHAR* path, DWORD capacity);
// The group's key, created when missing; null when it cannot be had. The caller closes it.
HKEY OpenUserStoreKey(HANDLE printer, UserStoreGroup group);
HKEY OpenAuthenticationKey(HANDLE printer);
HKEY OpenMiddleServerKey(HANDLE printer);
// Opens without creating: null when the key is not there.
HKEY OpenMiddleServerKeyEx(HANDLE printer);

void InitUserAuthSettings(UserAuthSettings* block);
void UserAuthSettingsFromOEMDev(UserAuthSettings* block, const OEMDEV* pOemDev);
void UserAuthSettingsToOEMDev(OEMDEV* pOemDev, const UserAuthSettings* block);

BOOL LoadUserSettingsFromReg(HANDLE printer, OEMDEV* pOemDev, const DEVOPTION* pDevOption);
BOOL SaveUserSettingsToReg(HANDLE printer, const OEMDEV* pOemDev);

BOOL ReadUserTypeValue(HANDLE printer, BYTE* value);
BOOL WriteUserTypeValue(HANDLE printer, BYTE value);
BOOL ReadAuthTypeValue(HANDLE printer, BYTE* value);
BOOL WriteAuthTypeValue(HANDLE printer, BYTE value);
BOOL ReadOutputMethodValue(HANDLE printer, BYTE* value);
BOOL WriteOutputMethodValue(HANDLE printer, BYTE value);
// Exactly MIDDLE_SERVER_INPUT_SIZE bytes or nothing.
BOOL ReadInterimUI(HANDLE printer, BYTE* input);
LONG WriteInterimUI(HANDLE printer, const BYTE* input);
BOOL ReadInterimUITmp(HANDLE printer, BYTE* input);
LONG WriteInterimUITmp(HANDLE printer, const BYTE* input);
// The DWORD values of the middle-server key (deleted, then written again).
LONG WriteUpdateFlag(HANDLE printer, DWORD value);
BOOL ReadUpdateFlag(HANDLE printer, DWORD* value);
BOOL ReadUpdateCount(HANDLE printer, DWORD* value);
LONG WriteUpdateCount(HANDLE printer, DWORD value);
BOOL ReadLastUpdateCount(HANDLE printer, DWORD* value);
LONG WriteLastUpdateCount(HANDLE printer, DWORD value);
// A value of the middle-server key removed; 1 when it is gone.
BOOL DeleteMiddleServerValue(HANDLE printer, LPCWSTR name);

// ---- the personal-information file ----
struct TextLine {
    virtual ~TextLine();
    WCHAR* pszText = nullptr;
};
struct TextLineList {
    virtual ~TextLineList();
    TextLine** ppLines = nullptr;
    DWORD nCount = 0;
};
// The whole file read (code page 1252), split at CR LF pairs.
BOOL ReadPersonalInfoFile(TextLineList* list, LPCWSTR path);
// The value of key "QZUserKey" of section "PersonalInfo" (cut to size - 1 characters): its length.
DWORD GetPersonalInfoUserKey(const TextLineList* list, WCHAR* out, DWORD size);
