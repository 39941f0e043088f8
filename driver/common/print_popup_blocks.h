// The argument blocks of the print-time popups that ZELTOR_U exports and the user-interface core
// (ZELTOR_C) fills when a job starts or ends: one record per popup, read and written through this
// one declaration on both sides.
#pragma once
#include <cstddef>

#include "win/types.h"

struct OEMDEV;
struct DEVOPTION;
struct QrvxComBlock;

// Popup_UserAuthenticDlg and Popup_MiddleServerAuthenticDlg: the four pointers and the zero word
// that ends them.
struct AuthPopupBlock {
    OEMDEV* oem;
    DEVOPTION* devOption;
    HANDLE* printer;
    QrvxComBlock* webBlock;
    ULONG_PTR end;
};
static_assert(sizeof(AuthPopupBlock) == 5 * sizeof(void*) && offsetof(AuthPopupBlock, webBlock) == 3 * sizeof(void*));

// Popup_UserSettingDlgT2 and Popup_UserSettingSecurityDlg.
struct UserSettingPopupBlock {
    OEMDEV* oem;
    DEVOPTION* devOption;
    HANDLE* printer;
};
static_assert(sizeof(UserSettingPopupBlock) == 3 * sizeof(void*));

// Popup_FileNameSettingDlg: the job file name is edited in the settings record.
struct FileNamePopupBlock {
    OEMDEV* oem;
    HANDLE* printer;
};
static_assert(sizeof(FileNamePopupBlock) == 2 * sizeof(void*));

// Popup_ChkBlankRatioDlg: the job's settings (its threshold), the printer (its name in the caption)
// and the document's name (UTF-16, zero-terminated) shown in the question.
struct BlankPagePopupBlock {
    OEMDEV* oem;
    HANDLE* printer;
    const WCHAR* documentName;
};
static_assert(sizeof(BlankPagePopupBlock) == 3 * sizeof(void*) &&
              offsetof(BlankPagePopupBlock, documentName) == 2 * sizeof(void*));

typedef LONG(WINAPI* AuthPopupProc)(AuthPopupBlock* block);
typedef LONG(WINAPI* UserSettingPopupProc)(UserSettingPopupBlock* block);
typedef LONG(WINAPI* FileNamePopupProc)(FileNamePopupBlock* block);
typedef LONG(WINAPI* BlankPagePopupProc)(BlankPagePopupBlock* block);
