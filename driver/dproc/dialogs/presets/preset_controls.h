// The preset row of every document page (label 1131, owner-drawn combo 1132, Save 1133, Edit 1134),
// the preset icons and marks they draw, and the popups the buttons open.
#pragma once
#include "stores/preset_store.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

#define PRESET_ICON_IMAGE 480
#define PRESET_ICON_MASK 481
#define PRESET_MARK_IMAGE 482
#define PRESET_MARK_MASK 483
// The icon a new preset takes when the strip has it.
#define PRESET_ICON_DEFAULT 56

void EasySetPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
void MarkEasySetChanged(HWND window, SheetPage* param);
void MarkEasySetChanged(SheetPage* param);

LONG GetPresetIconCount();
BOOL IsPresetIconOffered(LONG icon);
LONG PresetIconComboIndex(LONG icon);
void FillPresetIconCombo(HWND window, int id);
// The front of an item of the Edit popup's list: what the list draws and the constraint engine reads.
struct PresetItemHead {
    DWORD dwDefaultEntry;
    DWORD dwPrivate;
    SettingsFileHeader header;
};
// mode 1: combo 1132 (item data is the record); mode 0: the Edit popup's list (item data points at a
// PresetItemHead).
void DrawPresetItem(HWND window, const DRAWITEMSTRUCT* item, int mode);
void DrawPresetIconItem(HWND window, const DRAWITEMSTRUCT* item);
// The page's combo refilled from the list, its current entry selected and the buttons set.
void RefillPresetCombo(HWND page, SheetPage* param);
// The settings' kind and name follow the current entry; the sheet is told when they changed.
void SyncEasySetKind(HWND page, PresetList* list, OEMDEV* settings);

// The comment tips of the dropped combo.
void HandleComboTooltip(PresetTipList* tips, HWND page, WPARAM wp);
void UpdatePresetTip(PresetTipList* tips, HWND page, UINT_PTR timer);
void FreeTooltipList(PresetTipList* tips);

// The popups (templates 167/220, 168, 170); their parameter is the page parameter (Option: below).
INT_PTR CALLBACK SaveEasySetDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK EditEasySetDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK EasySetOptionDlgProc(HWND, UINT, WPARAM, LPARAM);
struct EasySetOptionParam {
    SheetPage* param;
    BYTE* groupFlags;  // the eight group flags of the entry being edited
};
// The Save popup's template for the model (220 for the second form).
WORD SaveEasySetTemplate();
