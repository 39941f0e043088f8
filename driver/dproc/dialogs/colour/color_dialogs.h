// The colour popups of the Quality page and the pages and detail dialog they open.
#pragma once
#include "startup/standins.h"
#include "win/types.h"

struct SheetPage;

INT_PTR CALLBACK ColorAdjustDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorAdjustTabDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColAdjTab1Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColAdjTab2Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorConfDetailDlgProc(HWND, UINT, WPARAM, LPARAM);
// Fills the list view of the device's colour-management defaults.
struct SheetSession;
void ColorConfDetailFill(SheetPage* session, HWND list);

// An item of the colour lists over the resident records: its icon when the record is marked, its text
// (two bytes further in a choice list's record: entry), the focus.
struct DRAWITEMSTRUCT;
void DrawColorListItem(const DRAWITEMSTRUCT* item, bool entry);

// The colour adjust dialog (146) and its panels.
INT_PTR CALLBACK ColorAdjustObjectsDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorAdjustPanelProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorBalancePanelProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK GrayScreenPanelProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorMatchPanelProc(HWND, UINT, WPARAM, LPARAM);
void ShowColorMatchScopeRadio(HWND dialog, SheetPage* session);
void SelectColorMatchObjectItem(HWND dialog, SheetPage* session);
BOOL IsColorPanelTabShown(SheetPage* session);
void UpdateColorPanels(HWND window, SheetPage* session);
void EnableColorAdjustPanel(HWND panel, SheetPage* session, LONG state);
void EnableGrayScreenPanel(HWND panel, SheetPage* session, LONG state);
void EnableColorMatchPanel(HWND panel, SheetPage* session, LONG state);

// The ICC profile panel (189) and what the frame shares with it: a panel's start (its window kept by
// the frame, stop icons, constraints), its end, and the object chosen in the frame's list (-1: none).
INT_PTR CALLBACK ProfilePanelProc(HWND, UINT, WPARAM, LPARAM);
void RegisterColorPanel(HWND panel, LPARAM lp, WORD templateId);
void ForgetColorPanel(WORD templateId);
LONG ColorListedObject(HWND dialog);
struct OEMDEV;
struct ColorProfileRecord;
void InitProfilePanel(HWND panel, SheetPage* session);
void FillRGBSourceCombo(HWND panel, SheetPage* session);
void FillDestinationCombo(HWND panel, SheetPage* session);
void FillSimulationCombo(HWND panel, SheetPage* session);
void SetRGBSourceProfile(HWND window, SheetPage* session, LONG object, LONG number);
void SetDestinationProfile(HWND window, SheetPage* session, LONG object, LONG number);
void SetSimulationProfile(HWND window, SheetPage* session, LONG number);
BOOL FormatResidentProfileName(const ColorProfileRecord* record, WCHAR* out);
BOOL ResetProfileValues(HWND window, SheetPage* session, OEMDEV* settings, const OEMDEV* defaults);
void EnableProfilePanel(HWND panel, SheetPage* session, LONG state);
// Manage Profiles: the printer's resident profiles asked of the device into the user's lists.
BOOL FetchResidentColorProfiles(HWND window, SheetPage* session);
