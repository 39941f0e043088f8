// The smaller copy-protect popups: the driver-drawn protection (3270), the simple pattern (198), the
// colour and density popups (2090, 2103, 216) and the distribution number (183), with the string and
// pattern combos they share with the larger copy-protect dialogs.
#pragma once
#include "model_data.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

INT_PTR CALLBACK CopyProtectDrvEditDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectPatternDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectColorDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK StampColorDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyColorAdjustDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ShareNumberDlgProc(HWND, UINT, WPARAM, LPARAM);

// The two tab pages of the copy-protect edit dialog; the driver dialog hands them its messages.
INT_PTR CALLBACK CopyProtectItemTabProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectMethodTabProc(HWND, UINT, WPARAM, LPARAM);

// The string combo 2129 (kind rule: a device string sets nRecordStamp, any other nFixedStamp) and the
// pattern combo 2155 (device patterns only): fill, select from the settings, store the selection
// (0 and nothing changed without one).
void InitCopyProtectTypeCombo(HWND dlg, SheetPage* session);
void SetCopyProtectTypeCombo(HWND dlg, SheetPage* session);
BOOL GetCopyProtectTypeCombo(HWND dlg, SheetPage* session);
void InitCopyProtectPatternCombo(HWND dlg, SheetPage* session);
void SetCopyProtectPatternCombo(HWND dlg, SheetPage* session);
BOOL GetCopyProtectPatternCombo(HWND dlg, SheetPage* session);

// A row of the string and pattern lists (146 bytes): whether it stands for a string or pattern kept
// in the device, and whether the device reported a name for it.
bool IsMachineItem(const OptionItem* item);
bool IsPresentItem(const OptionItem* item);

// The colour item of 2090 and 216: the wide swatch, the warning icon in front when restricted.
void DrawCopyColorItem(const DRAWITEMSTRUCT* item);
// The bitmap of a background pattern value in the device-dependent library (1021 to 1028).
WORD PatternBitmapId(LONG value);
// The distribution number as the preview shows it: eight digits with leading zeros, or as needed.
void FormatDistributionNumber(LONG number, LONG digitsAsNeeded, WCHAR (&out)[16]);
