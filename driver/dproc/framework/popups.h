// The small launchers of the User Setting and Default Paper Setting popups. The popups' dialog
// procedures belong to the pages that own those dialogs.
#pragma once
#include "win/types.h"

struct SheetPage;

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The User Setting popup (template 3356 when the model saves to the hard disk or asks for the
// document name, else 132) with the caller's parameter; the dialog's end code, -1 when it cannot run.
LONG MyDialogBoxUserSetting(HWND owner, LPARAM param);
// The Default Paper Setting popup (template 3151 for the TYPE1 media dialog, else 3302) over the
// sheet session; the settings' default source is kept whatever the popup did. -1 without a session.
LONG Popup_DefaultPaperDlg(HWND owner, SheetPage* session);
// For tests: the module the launchers take their templates from (null: the template library).
void SetPopupTemplateModule(HMODULE module);

INT_PTR CALLBACK UserSettingBoxDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK DefaultPaperDlgProc(HWND, UINT, WPARAM, LPARAM);

struct HelpPair;
// The message offered to the device-dependent library's hook first; true when it took it (*result
// then holds its answer).
bool OfferPopupToHook(WORD dialog, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result);
// WM_HELP and WM_CONTEXTMENU answered from the popup's help table; false for other messages.
bool AnswerHelpMessage(UINT message, WPARAM wp, LPARAM lp, const HelpPair* table);
