// What the tray-media dialogs of the document pages share (Paper Setting 130 and 164, Default Paper
// Setting 3151 and 3302): the device's media type list 1844, the per-tray list 1848, the media combo
// boxes and the state the constraint engine reads while one of them is open.
#pragma once
#include <initializer_list>
#include <span>
#include <vector>

#include "oemdev.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;
struct InTrayItem;
struct DRAWITEMSTRUCT;

// Control ids of the media dialogs.
enum : int {
    kMediaDeviceList = 1844,
    kMediaInfoGroup = 1845,
    kMediaSettingsGroup = 1846,
    kMediaTrayList = 1848,
    kMediaTypeLabel = 1005,
    kMediaTypeCombo = 1003,
    kMediaWeightLabel = 1084,
    kMediaWeightCombo = 1086,
    kMediaColorLabel = 1089,
    kMediaColorCombo = 1091,
    kMediaHoleLabel = 1097,
    kMediaHoleCombo = 1094,
    kMediaCopyStatus = 1899,
    kMediaDefault = 1032,
    kMediaUnitLabel = 3252,
    kMediaUnitCombo = 3253,
    kMediaUnitText = 3254,
    kMediaWeightGroup = 3305,
};

// The model's input trays without the automatic one, at most 11: position n is PTInfoEach[n].
std::vector<const InTrayItem*> ListedTrays();
// The code of the automatic tray.
LONG AutoTrayCode();
// The position of the listed tray with that code, -1 when none.
LONG ListedTrayOf(LONG code);

// 1 when the model shows the column of the media type list (keys "MediaTypeList_Type" ...).
BOOL IsMediaTypeListColumnShown(LPCSTR key);
// The device list 1844: its columns and images, its rows (in the weight unit given); the number
// of columns; and its owner drawing.
void InitMediaTypeListColumns(HWND dlg);
void InitMediaTypeListImages(HWND dlg);
LONG FillMediaTypeList(HWND dlg, SheetPage* session, int control, LONG unit);
void DrawMediaTypeListItem(HWND dlg, const DRAWITEMSTRUCT* item, LONG columns);
// The list of trays 1848: columns of the shown media (the Hole column only withHole), one row per
// listed tray.
void InitTrayMediaList(HWND dlg, SheetPage* session, LONG (*unitOf)(SheetPage*, LONG row), bool withHole);
void RefreshTrayMediaRow(HWND dlg, SheetPage* session, LONG row, LONG unit);
void DrawTrayMediaRow(HWND dlg, const DRAWITEMSTRUCT* item);
// Selects (and focuses) a row of list 1848, scrolled into view.
void SelectTrayMediaRow(HWND dlg, LONG row);
LONG SelectedTrayMediaRow(HWND dlg);

// The media combo boxes: filled from the model's lists (weights in the unit), selected from a row.
void FillMediaCombos(HWND dlg, LONG unit);
void FillWeightCombo(HWND dlg, LONG unit);
void SelectMediaCombos(HWND dlg, const OemPaperTypeInfo& row);
BOOL SelectComboByValue(HWND dlg, int id, LONG value);
// The chosen item's value of a media combo box; FALSE without a selection.
BOOL ComboValue(HWND dlg, int id, LONG* value);
// WM_DRAWITEM and WM_MEASUREITEM of the media combo boxes (weights in the unit).
BOOL DrawMediaCombo(const DRAWITEMSTRUCT* item, LONG unit);
BOOL MeasureMediaCombo(LPARAM lp);
// PTInfoEach[row] of the document; null for a row it does not have.
OemPaperTypeInfo* DocumentTrayRow(SheetPage* session, LONG row);
// A media combo box's choice stored into the row (a paper type also into the document's type when
// documentType), checked by the constraint engine, and put back with the combo boxes reselected when
// the engine refuses it; true when it stays.
bool ChangeMediaValue(HWND dlg, SheetPage* session, int id, OemPaperTypeInfo* row, bool documentType);
// The weight text of a weight value in a unit.
void MediaWeightText(LONG value, LONG unit, WCHAR* buffer, DWORD chars);

// The acquired tray rows of the session's media work area over DEVOPTION, when it holds any.
void CopyAcquiredTrayRows(SheetPage* session);
// DevStatus Copy: the device's media of every listed tray into PTInfoEach (for the shown columns);
// withUnit also takes the tray's weight unit with its weight.
void CopyDeviceStatusToTrays(SheetPage* session, BOOL withUnit);

// The tray-media mode the constraint engine binds the media controls by: 0 none, 1 the automatic
// tray selection, 2 the selected tray's row; and the media of the document's source when a media
// dialog opened.
void SetTrayMediaMode(SheetPage* session, LONG mode);
struct MediaSelectionState {
    LONG nActivePage;
    LONG nSourceAtOpening;
    LONG nRefMediaType;
    LONG nRefWeight;
    LONG nRefPrePunched;
};
MediaSelectionState& MediaSelection();

// The list subclass of both lists: a repaint covers the whole client width.
LRESULT CALLBACK MediaListSubclassProc(HWND list, UINT message, WPARAM wp, LPARAM lp);
void SubclassMediaList(HWND dlg, int id);
void UnsubclassMediaList(HWND dlg, int id);

// ---- The steps the media dialogs and their pages share ----

// The device-dependent hook first (true when it took the message), then the combo behaviour.
bool OfferMediaPopup(WORD hook, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result);
// The document's weight unit.
LONG DocumentWeightUnit(SheetPage* session);
// A media combo box with its label and the list column whose presence shows them.
struct MediaControl {
    int label, combo;
    const char* column;
};
// Shows the media controls the model has, disabled while locked; lockedIds are disabled when the
// session may not change settings.
void ShowMediaControls(HWND dlg, std::span<const MediaControl> controls, bool locked,
                       std::initializer_list<int> lockedIds);
// WM_DRAWITEM of a media dialog: the device list (with its columns), the tray list and the combo
// boxes (weights in the unit).
BOOL DrawMediaDialogItem(HWND dlg, const DRAWITEMSTRUCT* item, LONG deviceColumns, LONG unit);
// The device's media list 1844 of a dialog: the acquired tray rows taken, its columns and its rows (in
// the document's weight unit); the number of its columns back.
LONG ShowDeviceMediaList(HWND dlg, SheetPage* session);
// Cancel: the settings back to the copy taken at the opening, the dialog closed with that result.
void CancelMediaDialog(HWND dlg, SheetPage* session, INT_PTR result);

// Paper Setting (130) and Paper Settings - auto tray (164) of the Basics page; Default Paper
// Setting (3151, 3302) with its two pages.
INT_PTR CALLBACK PaperSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AutoTrayPaperDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK DefaultPaperDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MediaTypeTabProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MediaTypeAutoTabProc(HWND, UINT, WPARAM, LPARAM);
