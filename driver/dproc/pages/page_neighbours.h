// Services of the pages' neighbours (presets, custom papers, start-up checks, the My Tab hooks, the
// entry-paper and profile combos, the device authentication) that the document pages call. Until
// each arrives, startup/standins.cpp answers for it.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct OEMDEV;
struct DEVOPTION;

void EasySetPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
void MarkEasySetChanged(HWND page, const void* param);
LONG OnPageActivateCustomPaper(HWND page, UINT message, WPARAM wp, LPARAM lp);
void ResetPaperItemLists(HWND page, LPARAM lp);
void FirstPageInitChecks(HWND page, WPARAM wp, LPARAM lp);
void CaptureMyTabPageControls(HWND page, const void* param, int templateId);
void FreeMyTabPageControls(HWND page, const void* param, int templateId);
BOOL OnMyTabPageContextMenu(HWND page, int templateId, HWND control, LPARAM lp);
void RefreshPageSettingsState(HWND page, const void* param, WORD hookId, BOOL constraints, LONG unused,
                              DWORD normalisers);
void SetMyTabComboListTips(HWND page, const void* param);
void NotifyHostChanged(const void* param, LONG reason);
// The entry-paper and paper-profile combos of the paper sources.
void CheckStopEntryPapers(HWND page, const void* param, int id);
void MarkPaperProfileMismatches(HWND page, const void* param, int id);
void InitPaperProfileCombo(HWND page, const void* param, int id);
void InitEntryPaperNameCombo(HWND page, const void* param, int id);
BOOL GetEntryNameForPaper1(HWND page, const void* param, int id);
void EnablePaperTypeControls(HWND page, const void* param);
// The device's user authentication.
void RefreshAuthFromDevice(HWND page, const void* param);
BOOL IsDevUserAuthenticInterSV(const void* param);
LONG ShowMiddleServerAuthentic(HWND page, const void* param);

// Popups of later pages, opened through MyDialogBox with their template ids.
INT_PTR CALLBACK CustomSizeDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserAuthenticDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OffsetSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK EntryNameSelectDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PaperProfileSelectDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PaperSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AutoTrayPaperDlgProc(HWND, UINT, WPARAM, LPARAM);

// My Tab state of the sheet (the answers without a My Tab page: not inside, not enabled).
BOOL IsPageInMyTab(const void* param);
BOOL IsMyTabEnabled(HWND page);
LRESULT NotifySheetChanged(HWND page, const void* param);
void SetDlgMsgResultTrue(HWND page, const void* param);
void FitControlTextsToWidth(HWND page, const int* ids);
