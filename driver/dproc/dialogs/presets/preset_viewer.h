// The settings viewer of the Edit Easy Set popup: a tab control of the seven document tabs and a
// report list of one row per setting (label, check-box picture, up to two values), read from a
// SettingsWork and never writing a setting.
#pragma once
#include "settings/text/settings_sections.h"
#include "win/types.h"

struct SheetPage;

// The row labels ("Easy_ShowSetting" of the model-data file); one table per process.
void LoadShowSettingLabels();
void FreeShowSettingLabels();
// At most 259 characters of the key's text (case ignored) into a 260-character buffer; empty when
// the table has no such key.
void GetShowSettingLabel(LPCSTR key, WCHAR* buffer);

void InitPresetViewTabs(HWND tab);
void InitPresetViewColumns(HWND list);
// Rebuilds the list for the tab whose item parameter is `tab` (1 Basic ... 7 Other).
void FillPresetView(SheetPage* param, HWND list, const SettingsWork* work, LONG tab);
void FillPresetViewBasic(SheetPage* param, HWND list, const SettingsWork* work);
void FillPresetViewLayout(SheetPage* param, HWND list, const SettingsWork* work);
void FillPresetViewFinisher(SheetPage* param, HWND list, const SettingsWork* work);
void FillPresetViewCoverPage(SheetPage* param, HWND list, const SettingsWork* work);
void FillPresetViewWatermarks(SheetPage* param, HWND list, const SettingsWork* work);
void FillPresetViewQuality(SheetPage* param, HWND list, const SettingsWork* work);
void FillPresetViewOther(SheetPage* param, HWND list, const SettingsWork* work);

// check: whether the row has a check-box picture, ticked when value is non-zero.
void InsertPresetViewRow(HWND list, LPCSTR key, LONG indent, BOOL check, LONG value, LONG index);
void InsertPresetViewSeparator(HWND list, LONG index);
void AutoSizePresetViewColumns(HWND list);
void FillPresetViewSeparators(HWND list);
// The Basic tab's paper-size and output-size texts (260 characters each).
void FormatPresetPaperTexts(SheetPage* param, const OEMDEV* settings, WCHAR* paper, WCHAR* output);

// The field of the settings record behind an [OEMDEV] key (element `index` of an array key), widened
// to a signed 32-bit number; 0 for a key the record does not carry.
LONG PresetViewField(const OEMDEV* settings, LPCSTR key, LONG index = 0);
BOOL PresetViewKeyKnown(LPCSTR key);
