// The middle-server control information: the device's description of its login form
// (MiddleServerSetting, as the client returns it) kept per user as the "QZCI" record, its two state
// values, and the writers of the in-memory dialog items the login form is built from.
#pragma once
#include <cstddef>

#include "win/types.h"

#define CONTROL_INFO_SIZE 54752
#define CONTROL_INFO_VERSION 50.07
#define CONTROL_INFO_FIELDS 10
#define CONTROL_INFO_FIELD_SIZE 5464
#define MS_SETTING_SIZE 903772
#define MS_SETTING_FIELD_SIZE 9028
#define MS_SETTING_FIELDS_AT 36
#define MS_SETTING_STAMP_AT 902836

BOOL SaveControlInfo(HANDLE printer, LONG settingNumber, const BYTE* setting);
// 1 when a valid record was found (decoded into setting when given: MS_SETTING_SIZE bytes).
BOOL LoadControlInfo(HANDLE printer, BYTE* setting);
void WriteResetFlag(HANDLE printer, DWORD value);
BOOL ReadResetFlag(HANDLE printer, DWORD* value);
void WriteRenewalFlag(HANDLE printer, DWORD value);
BOOL ReadRenewalFlag(HANDLE printer, DWORD* value);

// Dialog items of an in-memory template: each returns the position of the next item (4-byte aligned).
BYTE* WriteDialogItem(BYTE* at, const void* title, WORD id, const void* className, DWORD style, SHORT x, SHORT y,
                      SHORT cx, SHORT cy);
BYTE* WriteEditItem(BYTE* at, WORD id, SHORT x, SHORT y, SHORT cx);
BYTE* WriteStaticItem(BYTE* at, const WCHAR* title, WORD id, SHORT x, SHORT y, SHORT cx, DWORD style);
BYTE* WriteAnsiLabelItem(BYTE* at, const CHAR* title, WORD id, SHORT y);
BYTE* WriteAnsiStaticItem(BYTE* at, const CHAR* title, WORD id, SHORT x, SHORT y);
