// What the start-up and the model loader hand to the dialog framework and the per-page dialogs, and
// what the pages call of the parts beside them; each is defined where its part lives.
#pragma once
#include "win/types.h"

struct SheetPage;
struct ZpdFile;
struct ModelData;
struct DispStringEntry;

// The texts of the tab tool tips, the input rules of the text boxes and the numbered message texts,
// read from the open model-data file; their release at detach.
void LoadTabTooltipTexts(ZpdFile* file);
void LoadTextBoxRules(ZpdFile* file, const ModelData* model);
void FreeTextBoxRules();
BOOL LoadMessageTexts(ZpdFile* file);
void FreeMessageTexts();
// Destroys the tool-tip window of every stop-icon slot that holds one.
void DestroyStopIconToolTips();
// The entries of a table that no control shows, handed on by key to the headings of the lists that
// the page or dialog shows (the per-page list, the tab-paper preview, the overlay forms, the
// profiles, the media types): texts/list_headings.cpp.
void HandOnTextOnlyEntries(LPCSTR table, const DispStringEntry* entries);
// The model's option lists for the columns of the per-page list.
void AssignPerPageColumnLists(const ModelData* model);
// Whether the control may show on the page (the My Tab availability rule).
BOOL IsMyTabItemAvailable(int id, SheetPage* pageParam);
// While a page runs inside My Tab: the rectangle (the clone's template position and size, less the
// My Tab page's scroll offset) of the clone of control id in the dialog; 0 when the dialog hosts no
// clone of it.
BOOL GetMyTabClonePlacement(HWND hDlg, int id, RECT* placed);
// The descriptions the paper-source dialogs give of an item of their combos (entry papers in five
// lines, paper profiles in eight, a per-page list's profile); 0 when there is no text.
BOOL FormatEntryPaperTip(HWND hDlg, int id, LONG index, WCHAR* buffer, LONG capacity);
BOOL FormatPaperProfileTip(HWND hDlg, int id, LONG index, WCHAR* buffer, SheetPage* session);
BOOL FormatPaperProfileTip2(HWND hDlg, int id, LONG index, WCHAR* buffer);
// The printer-wide dialogs the Settings page opens (My Tab Setting, Custom Paper Setting, Overlay
// Shared Folder).
INT_PTR CALLBACK MyTabSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CustomPaperDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CustomPaperDlgProc2(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OverlaySharedFolderDlgProc(HWND, UINT, WPARAM, LPARAM);
// The settings changed for the presets.
void MarkEasySetChanged(SheetPage* session);
// The page-start refresh of the device's entry paper names (from the cache unless refresh, else
// from the device) and paper profiles.
void RefreshEntryPaperNamesAtPageStart(HWND page, SheetPage* session, BOOL refresh);
void RefreshPaperProfilesAtPageStart(HWND page, SheetPage* session);
// The texts of the colour panels' option rows from the model data.
void LoadColorAdjustOptionTexts(ZpdFile* file);
// The binding-edge feature of the constraint engine chosen for the settings (the model loader asks).
struct OEMDEV;
BOOL SelectBindingEdgeFeature(const OEMDEV* settings);
