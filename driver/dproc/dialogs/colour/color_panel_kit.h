// What the colour adjust dialog (146) and its panels share: the frame's windows, the option rows
// of their combo boxes, the settings group the scope and object address, and the slider rows.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "win/user.h"

struct SheetPage;

namespace colpanel {

constexpr UINT kStore = 33770, kRefresh = 33771;
constexpr int kAll = 1740, kEach = 1741, kObjects = 1739, kManage = 1528, kDownload = 1393, kTab = 1877, kArea = 1878,
              kBlank = 1890, kHelp = 9, kDefault = 1032;
constexpr LONG kShown = 5, kHidden = 0;

// The panel table: template and procedure, in the order the panel choice names them.
enum { P147, P189, P148, P149, P162, kPanels };
const WORD kPanelIds[kPanels] = {147, 189, 148, 149, 162};

// One dialog at a time: its window and the panels' windows.
struct FrameState {
    HWND dialog = nullptr;
    LONG tab = 0;
    HWND panels[kPanels] = {};
};
extern FrameState g_frame;

// ---- option rows ----

struct RowSpec {
    const char* name;
    LONG value;
    const char16_t* text;
};

struct OptionRows {
    const char* key;
    OptionItem rows[8];
};

extern OptionRows g_objects, g_types, g_pureBlack, g_screens, g_smoothing, g_matchBalance, g_screenSmooth;

// ---- the model and the session ----

bool Type2();
bool Icc();
bool IsCore(SheetPage* session);
const DispStringEntry* Table(int occurrence);

// The groups the scope and object address; all null when they address none.
struct Edited {
    OemColorMatch* match = nullptr;
    OemColorBalance* balance = nullptr;
    OemColorOthers* others = nullptr;
};

Edited GroupFor(OEMDEV* o, LONG scope, LONG object);
Edited EditedGroup(SheetPage* session);
LONG Scope(SheetPage* session);
// The object chosen in the dialog's list (its row's value); -1 with no selection.
LONG ListedObject(HWND dialog);

// Enabled only when shown; the control's own visibility, not its parents' (a panel may be hidden).
void EnableIfShown(HWND w, BOOL on);
void EnableIds(HWND w, std::initializer_list<int> ids, BOOL on);
void ShowIds(HWND w, std::initializer_list<int> ids, BOOL on);
// Fills a combo box with its rows and selects the one of the value; none when no row has it.
void FillCombo(HWND w, int id, const OptionRows& list, LONG value, bool select = true);
// The option value of the selected item; false with no selection.
bool ComboValue(HWND w, int id, LONG* value);
void DrawComboItem(const DRAWITEMSTRUCT* item);
void Changed(HWND panel, SheetPage* session);
// The control-change protocol of a combo box editing one byte.
void OnComboChange(HWND panel, int id, int8_t* field, WORD hint, HWND constraintOn);

// ---- the slider rows of panels 147 and 148 ----

struct SliderRow {
    int label, slider, edit, spin, low, high, stop, button;
    LONG picture, mask, message;
};

int8_t* RowField(const Edited& e, bool balance, int row);
void SetUpRow(HWND w, const SliderRow& r);
void ShowRowValue(HWND w, const SliderRow& r, const int8_t* field);
// A signed whole number of -9..9 of the edit box; the text is first cut at its first character
// that is neither a digit nor a minus when filter is set.
bool RowValue(HWND w, const SliderRow& r, LONG* out, bool filter);
// Stores a valid edit value into the edited group and moves the slider; nothing otherwise.
bool StoreRow(HWND w, const SliderRow& r, int8_t* field, bool filter);
// The store check of a panel's rows, in order; the first invalid one is reported.
bool CheckRows(HWND w, const SliderRow* rows, int count, bool balance);
int RowOf(const SliderRow* rows, int count, int id, bool slider);
void OnSlider(HWND w, const SliderRow* rows, int count, bool balance, HWND from);

// ---- the frame's shared functions ----

void CommonInit(HWND panel, LPARAM lp, int index);
void ApplyTexts(HWND panel, int occurrence);
// Steps 3 to 5 of a panel's Default once its fields are copied.
void AfterDefault(HWND panel, SheetPage* session, bool changed, WORD hint, bool refreshDialog);
// The defaults' group of the object chosen in the dialog (per-object scope) or of all objects.
bool DefaultGroups(HWND panel, Edited* now, Edited* def);

template <typename T>
bool CopyFrom(T* to, const T* from) {
    if (std::memcmp(to, from, sizeof(T)) == 0) return false;
    std::memcpy(to, from, sizeof(T));
    return true;
}

// A panel's Default for the group it edits: the defaults of the object chosen in the dialog (or of
// all objects) copied into it, then the steps after it with the panel's hint.
template <typename T>
void DefaultGroup(HWND panel, T* Edited::*group, WORD hint) {
    FocusDlgItem(panel, kDefault);
    Edited now, def;
    bool changed = false;
    if (DefaultGroups(panel, &now, &def)) changed = CopyFrom(now.*group, def.*group);
    AfterDefault(panel, PageOf(panel), changed, hint, true);
}

// Panel 148's enabling (color_balance_panel.cpp).
void EnableBalancePanel(HWND panel, SheetPage* session, LONG state);

}  // namespace colpanel
