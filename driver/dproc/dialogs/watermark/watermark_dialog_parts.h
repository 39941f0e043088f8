// What the Watermark Setting dialog's files share: the list items, the control ids, the dialog's
// state, the helpers of the list and of the current watermark's controls (watermark_controls.cpp)
// and the edits of the current watermark (watermark_editing.cpp).
#pragma once
#include <cstddef>
#include <cstring>

#include "constraints/constraint_work_area.h"
#include "framework/change_road.h"
#include "oemdev.h"
#include "stores/watermark_store.h"
#include "win/user.h"
#include "ids/watermark_setting_ids.h"

// Joins the list code and the editing code of one dialog through a State that the helpers receive
// as their first argument in most calls. The list rows carry WatermarkListItem copies, while the
// current watermark is the document's WmkInfo, reached through Doc. The control ids, limits and
// permission set stand here so that both sides use the same values. The usual path is to set
// wWmkListPos, call SelectCurrent to load that row, and then RefreshAll to show it.
struct SheetPage;

// A list item: the shared flag, then the watermark's own copy.
struct WatermarkListItem {
    // A four-byte LONG and not a bool, because the record has to begin right behind it at offset
    // 4.
    LONG bShared;
    WatermarkRecord record;
};
// Fixes the layout for code that reaches into an item by the WATERMARK_ITEM_ offsets: 4 bytes of
// flag and 452 of record make 456. A new field or other packing stops the build here instead of
// shifting those reads.
static_assert(sizeof(WatermarkListItem) == 456 && offsetof(WatermarkListItem, record) == WATERMARK_ITEM_SHARED + 4 &&
              offsetof(WatermarkListItem, record) == WATERMARK_ITEM_KEY);

namespace wmkdlg {

constexpr WORD kDialog = 111;
// Lies in the range from WM_USER up that a window class may use for itself: 1024 + 512 = 1536.
constexpr UINT kSwitchMessage = WM_USER + 512;
// The int base lets the ids go straight to Item, Enable and SetSpin. The values have to equal the
// ids in the dialog template, since GetDlgItem finds nothing otherwise.
enum : int {
    kListGroup = 1450,
    kList = 1681,
    kUp = 1679,
    kDown = 1680,
    kNameLabel = 1682,
    kName = 1677,
    kTextLabel = 1683,
    kText = 1678,
    kAdd = 1602,
    kDelete = 1684,
    kSample = 1693,
    kYBar = 1696,
    kXBar = 1697,
    kPositionGroup = 1441,
    kXEdit = 1443,
    kXSpin = 1444,
    kYEdit = 1447,
    kYSpin = 1448,
    kCenter = 1342,
    kAngleEdit = 1344,
    kAngleSpin = 1346,
    kFontLabel = 1685,
    kFont = 1350,
    kStyle = 1352,
    kColourLabel = 1687,
    kColour = 1351,
    kSizeEdit = 1689,
    kSizeSpin = 1349,
    kFrame = 1692,
    kDensityLabel = 1385,
    kSwatch = 1451,
    kDensityBar = 1675,
    kDensityEdit = 3500,
    kDensitySpin = 3499,
    kTransparent = 1056,
    kFirstPage = 1054,
    kRepeat = 1234,
    kShared = 1581,
    kYInfo = 1439,
    kXInfo = 1440,
    kSeparator = 1069,
    kDefault = 1032,
    kHelp = 9
};
// EnableRules checks these before it offers Add or the sharing box. For a user who may share, Add
// goes off only when both are reached, 30 shared and 20 private.
constexpr LONG kSharedMax = 30, kPrivateMax = 20;
// A plain RGB value ends at 0xFFFFFF, so this bound separates the two kinds: 0x00FF0000 is below
// it, 0x01FF0000 is not.
constexpr DWORD kPickedColour = 0x1000000;  // colours at or above: picked in the colour chooser

// Switched off as the last step of EnableRules when the user has no change permission. The loop
// stops at the 0, so that must stay the last entry and new ids go before it.
const int kPermissionSet[] = {IDC_WATERMARK_SETTING_WM_CURRENT,
                              IDC_WATERMARK_SETTING_WM_CURRENT_LIST,
                              IDC_WATERMARK_SETTING_WM_UP,
                              IDC_WATERMARK_SETTING_WM_DOWN,
                              IDC_WATERMARK_SETTING_WM_NAME,
                              IDC_WATERMARK_SETTING_WM_NAME_EDIT,
                              IDC_WATERMARK_SETTING_WM_STRING,
                              IDC_WATERMARK_SETTING_WM_STRING_EDIT,
                              IDC_WATERMARK_SETTING_WM_ADD,
                              IDC_WATERMARK_SETTING_WM_DELETE,
                              IDC_WATERMARK_SETTING_WM_FONT,
                              IDC_WATERMARK_SETTING_WM_FONT_LIST,
                              IDC_WATERMARK_SETTING_WM_STYLE,
                              IDC_WATERMARK_SETTING_WM_STYLE_LIST,
                              IDC_WATERMARK_SETTING_WM_COLOR,
                              IDC_WATERMARK_SETTING_WM_COLOR_LIST,
                              IDC_WATERMARK_SETTING_WM_TEXT_DENSITY_SLIDER,
                              IDC_WATERMARK_SETTING_WM_SIZE,
                              IDC_WATERMARK_SETTING_WM_SIZE_EDIT,
                              IDC_WATERMARK_SETTING_WM_SIZE_SPIN,
                              IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE,
                              IDC_WATERMARK_SETTING_WM_ANGLE,
                              IDC_WATERMARK_SETTING_WM_ANGLE_EDIT,
                              IDC_WATERMARK_SETTING_WM_ANGLE_SPIN,
                              IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE,
                              IDC_WATERMARK_SETTING_WM_BOX,
                              IDC_WATERMARK_SETTING_WM_BOX_LIST,
                              IDC_WATERMARK_SETTING_WM_POS_Y_SLIDER,
                              IDC_WATERMARK_SETTING_N100,
                              IDC_WATERMARK_SETTING_WM_POS_Y_SCALE_MIN,
                              IDC_WATERMARK_SETTING_WM_POS_X_SLIDER,
                              IDC_WATERMARK_SETTING_WM_POS_X_SCALE_MIN,
                              IDC_WATERMARK_SETTING_WM_POS_X_SCALE_MAX,
                              IDC_WATERMARK_SETTING_WM_POSITION,
                              IDC_WATERMARK_SETTING_WM_POS_X,
                              IDC_WATERMARK_SETTING_WM_POS_X_EDIT,
                              IDC_WATERMARK_SETTING_WM_POS_X_SPIN,
                              IDC_WATERMARK_SETTING_WM_POS_X_PERCENT,
                              IDC_WATERMARK_SETTING_WM_POS_Y,
                              IDC_WATERMARK_SETTING_WM_POS_Y_EDIT,
                              IDC_WATERMARK_SETTING_WM_POS_Y_SPIN,
                              IDC_WATERMARK_SETTING_WM_POS_Y_PERCENT,
                              IDC_WATERMARK_SETTING_WM_POS_CENTER,
                              IDC_WATERMARK_SETTING_WM_TEXT_DENSITY,
                              IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT,
                              IDC_WATERMARK_SETTING_WM_DENSITY_THICK,
                              IDC_WATERMARK_SETTING_WM_DENSITY_THICK_EDIT,
                              IDC_WATERMARK_SETTING_WM_DENSITY_THICK_SPIN,
                              IDC_WATERMARK_SETTING_WM_SHARING,
                              IDC_WATERMARK_SETTING_WM_TRANSPARENT,
                              IDC_WATERMARK_SETTING_WM_FIRST_PAGE,
                              IDC_WATERMARK_SETTING_WM_REPEAT,
                              IDC_WATERMARK_SETTING_DEFAULT,
                              0};

// The working state of one dialog. The watermark's values are not kept here; the helpers fetch the
// document's record through Doc each time.
struct State {
    SheetPage* session = nullptr;
    HWND dlg = nullptr;
    HWND stopTip = nullptr, yTip = nullptr, xTip = nullptr;
    // The starting 0 means that no item has been selected yet. The tests ask for 1, so 0 is
    // handled like a private watermark.
    DWORD sharedBits = 0;  // 1 the current watermark is shared, 2 private
    // Chooses what ShowControls sets for the colour: the density controls when on, the colour list
    // when off.
    bool grey = false;     // the model's watermarks are grey
    bool coreSheet = true;
    // When off, a current shared watermark can be neither edited nor deleted, while private ones
    // stay open to both.
    bool mayShare = false;  // the user may write the shared list
    // A count, so that raised sections may nest. Each raise needs its own lowering on every way
    // out, or later input by the user would be ignored.
    int filling = 0;        // controls being set from the watermark: their notifications store nothing
};

// On while Add makes its item, so that selecting it takes the new item's record.
extern bool g_adding;

// Texts of a record, copied out (the records stand at any address).
template <size_t N>
void ReadField(const WatermarkRecord& r, size_t offset, WCHAR (&out)[N]) {
    // Copies N - 1 characters whatever the text's length, so N must not exceed the field: an array
    // of 32 reads 31 characters and sets the last to zero.
    std::memcpy(out, reinterpret_cast<const BYTE*>(&r) + offset, (N - 1) * sizeof(WCHAR));
    out[N - 1] = 0;
}

// ---- the list and the controls of the current watermark (watermark_controls.cpp) ----
OEMDEV* Doc(const State& s);
HWND Item(const State& s, int id);
HWND List(const State& s);
LONG Count(const State& s);
// The pointer stays the row's property; whoever frees it must clear the row's data first, as
// FreeItems does.
WatermarkListItem* ItemAt(const State& s, LONG i);
LONG Selection(const State& s);
void ListText(HWND list, LONG i, WCHAR (&out)[62]);
bool Refused(LONG answer);
LONG Constraints(const State& s, WORD control);
void Hint(const State& s);
// The change road of the dialog's control, with the dialog's hint.
ChangeRoad Road(const State& s, WORD control);
bool Checked(const State& s, int id);
void Warn(const State& s, LONG text, LONG second, LONG low, LONG high);
// The offset counts bytes, but chars counts characters without the terminator: a field of 32
// characters takes chars = 31.
void WriteField(WatermarkRecord& r, size_t offset, size_t chars, const WCHAR* text);
void TitleOf(const WatermarkRecord& r, WCHAR (&out)[32]);
bool SameRecord(const WatermarkRecord& a, const WatermarkRecord& b);
LONG CountShared(const State& s, bool shared);
void Sample(const State& s);
void RedrawSwatch(const State& s);
void TellChanged(const State& s);
void ShareBitsToEngine(const State& s);
void Enable(const State& s, int id, bool on);
// Call it again after a change to the rows, the position, sharedBits or the record's key, as all
// of these feed the rules.
void EnableRules(State& s);
void SetSpin(const State& s, int spin, LONG value);
void ShowEdits(State& s);
void SelectColour(State& s);
void ShowDensity(State& s, LONG density);
void ShowControls(State& s);
void RefreshAll(State& s);
void FillList(State& s);
// Has to come before the list box is emptied or destroyed, since the items are found through its
// rows.
void FreeItems(State& s);
// Loads the row but does not show its values; RefreshAll does that.
void SelectCurrent(State& s);
void Reselect(State& s);

// ---- the checks and edits of the current watermark (watermark_editing.cpp) ----
bool CommitAndSwitch(State& s, bool take);
void SwitchToSelected(State& s);
void OnCheckBox(State& s, int id);
void OnColour(State& s);
void OnOption(State& s, int id);
void OnFont(State& s);
void OnShared(State& s);
void OnNumber(State& s, int id);
void OnName(State& s);
LONG TextLimit(const State& s);
void OnText(State& s);
void OnTrack(State& s, HWND bar);

}  // namespace wmkdlg
