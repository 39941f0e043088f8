// The Watermark Setting dialog: the printer's shared and the user's private watermarks in the user's
// order, each list item holding its own copy, and the editor of the current watermark, which is the
// document's WmkInfo. The sheet's lists change only at OK; Cancel puts back the document's settings.
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_internal.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "pages/document/stamp_lists.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "framework/font_names.h"
#include "dialogs/watermark/watermark_sample.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/watermark_setting_ids.h"

using namespace stampkit;

// A list item: the shared flag, then the watermark's own copy.
struct WatermarkListItem {
    LONG bShared;
    WatermarkRecord record;
};
static_assert(sizeof(WatermarkListItem) == 456 && offsetof(WatermarkListItem, record) == WATERMARK_ITEM_SHARED + 4 &&
              offsetof(WatermarkListItem, record) == WATERMARK_ITEM_KEY);

namespace {

constexpr WORD kDialog = 111;
constexpr UINT kSwitchMessage = WM_USER + 512;
enum : int {
    kListGroup = 1450, kList = 1681, kUp = 1679, kDown = 1680, kNameLabel = 1682, kName = 1677, kTextLabel = 1683,
    kText = 1678, kAdd = 1602, kDelete = 1684, kSample = 1693, kYBar = 1696, kXBar = 1697, kPositionGroup = 1441,
    kXEdit = 1443, kXSpin = 1444, kYEdit = 1447, kYSpin = 1448, kCenter = 1342, kAngleEdit = 1344, kAngleSpin = 1346,
    kFontLabel = 1685, kFont = 1350, kStyle = 1352, kColourLabel = 1687, kColour = 1351, kSizeEdit = 1689,
    kSizeSpin = 1349, kFrame = 1692, kDensityLabel = 1385, kSwatch = 1451, kDensityBar = 1675, kDensityEdit = 3500,
    kDensitySpin = 3499, kTransparent = 1056, kFirstPage = 1054, kRepeat = 1234, kShared = 1581, kYInfo = 1439,
    kXInfo = 1440, kSeparator = 1069, kDefault = 1032, kHelp = 9
};
constexpr LONG kSharedMax = 30, kPrivateMax = 20;
constexpr DWORD kPickedColour = 0x1000000;  // colours at or above: picked in the colour chooser

const int kPermissionSet[] = {IDC_WATERMARK_SETTING_WM_CURRENT, IDC_WATERMARK_SETTING_WM_CURRENT_LIST, IDC_WATERMARK_SETTING_WM_UP, IDC_WATERMARK_SETTING_WM_DOWN, IDC_WATERMARK_SETTING_WM_NAME, IDC_WATERMARK_SETTING_WM_NAME_EDIT, IDC_WATERMARK_SETTING_WM_STRING, IDC_WATERMARK_SETTING_WM_STRING_EDIT, IDC_WATERMARK_SETTING_WM_ADD, IDC_WATERMARK_SETTING_WM_DELETE, IDC_WATERMARK_SETTING_WM_FONT, IDC_WATERMARK_SETTING_WM_FONT_LIST, IDC_WATERMARK_SETTING_WM_STYLE, IDC_WATERMARK_SETTING_WM_STYLE_LIST,
                              IDC_WATERMARK_SETTING_WM_COLOR, IDC_WATERMARK_SETTING_WM_COLOR_LIST, IDC_WATERMARK_SETTING_CONTROL_1675, IDC_WATERMARK_SETTING_WM_SIZE, IDC_WATERMARK_SETTING_WM_SIZE_EDIT, IDC_WATERMARK_SETTING_WM_SIZE_SPIN, IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE, IDC_WATERMARK_SETTING_WM_ANGLE, IDC_WATERMARK_SETTING_WM_ANGLE_EDIT, IDC_WATERMARK_SETTING_WM_ANGLE_SPIN, IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE, IDC_WATERMARK_SETTING_WM_BOX, IDC_WATERMARK_SETTING_WM_BOX_LIST, IDC_WATERMARK_SETTING_CONTROL_1696,
                              IDC_WATERMARK_SETTING_N100, IDC_WATERMARK_SETTING_N100_1699, IDC_WATERMARK_SETTING_CONTROL_1697, IDC_WATERMARK_SETTING_N100_1700, IDC_WATERMARK_SETTING_N100_1701, IDC_WATERMARK_SETTING_WM_POSITION, IDC_WATERMARK_SETTING_WM_POS_X, IDC_WATERMARK_SETTING_WM_POS_X_EDIT, IDC_WATERMARK_SETTING_WM_POS_X_SPIN, IDC_WATERMARK_SETTING_LABEL_1445, IDC_WATERMARK_SETTING_WM_POS_Y, IDC_WATERMARK_SETTING_WM_POS_Y_EDIT, IDC_WATERMARK_SETTING_WM_POS_Y_SPIN, IDC_WATERMARK_SETTING_LABEL_1449,
                              IDC_WATERMARK_SETTING_WM_POS_CENTER, IDC_WATERMARK_SETTING_WM_TEXT_DENSITY, IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT, IDC_WATERMARK_SETTING_WM_DENSITY_THICK, IDC_WATERMARK_SETTING_WM_DENSITY_THICK_EDIT, IDC_WATERMARK_SETTING_WM_DENSITY_THICK_SPIN, IDC_WATERMARK_SETTING_WM_SHARING, IDC_WATERMARK_SETTING_WM_TRANSPARENT, IDC_WATERMARK_SETTING_WM_FIRST_PAGE, IDC_WATERMARK_SETTING_WM_REPEAT, IDC_WATERMARK_SETTING_DEFAULT, 0};
const int kEditorSet[] = {IDC_WATERMARK_SETTING_WM_NAME, IDC_WATERMARK_SETTING_WM_NAME_EDIT, IDC_WATERMARK_SETTING_WM_STRING, IDC_WATERMARK_SETTING_WM_STRING_EDIT, IDC_WATERMARK_SETTING_WM_DELETE, IDC_WATERMARK_SETTING_WM_FONT, IDC_WATERMARK_SETTING_WM_FONT_LIST, IDC_WATERMARK_SETTING_WM_STYLE, IDC_WATERMARK_SETTING_WM_STYLE_LIST, IDC_WATERMARK_SETTING_WM_COLOR, IDC_WATERMARK_SETTING_WM_COLOR_LIST, IDC_WATERMARK_SETTING_WM_TEXT_DENSITY, IDC_WATERMARK_SETTING_BUTTON_1451, IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT,
                          IDC_WATERMARK_SETTING_CONTROL_1675, IDC_WATERMARK_SETTING_WM_DENSITY_THICK, IDC_WATERMARK_SETTING_WM_DENSITY_THICK_EDIT, IDC_WATERMARK_SETTING_WM_DENSITY_THICK_SPIN, IDC_WATERMARK_SETTING_WM_SIZE, IDC_WATERMARK_SETTING_WM_SIZE_EDIT, IDC_WATERMARK_SETTING_WM_SIZE_SPIN, IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE, IDC_WATERMARK_SETTING_WM_BOX, IDC_WATERMARK_SETTING_WM_BOX_LIST, IDC_WATERMARK_SETTING_WM_SHARING, IDC_WATERMARK_SETTING_WM_TRANSPARENT, IDC_WATERMARK_SETTING_WM_FIRST_PAGE, IDC_WATERMARK_SETTING_WM_REPEAT,
                          IDC_WATERMARK_SETTING_CONTROL_1696, IDC_WATERMARK_SETTING_N100, IDC_WATERMARK_SETTING_N100_1699, IDC_WATERMARK_SETTING_CONTROL_1697, IDC_WATERMARK_SETTING_N100_1700, IDC_WATERMARK_SETTING_N100_1701, IDC_WATERMARK_SETTING_WM_POSITION, IDC_WATERMARK_SETTING_WM_POS_X, IDC_WATERMARK_SETTING_WM_POS_X_EDIT, IDC_WATERMARK_SETTING_WM_POS_X_SPIN, IDC_WATERMARK_SETTING_LABEL_1445, IDC_WATERMARK_SETTING_WM_POS_Y, IDC_WATERMARK_SETTING_WM_POS_Y_EDIT, IDC_WATERMARK_SETTING_WM_POS_Y_SPIN,
                          IDC_WATERMARK_SETTING_LABEL_1449, IDC_WATERMARK_SETTING_WM_POS_CENTER, IDC_WATERMARK_SETTING_WM_ANGLE, IDC_WATERMARK_SETTING_WM_ANGLE_EDIT, IDC_WATERMARK_SETTING_WM_ANGLE_SPIN, IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE, IDC_WATERMARK_SETTING_DEFAULT, 0};
const HelpPair kHelpTable[] = {
    {IDC_WATERMARK_SETTING_WM_CURRENT_LIST, 5250}, {IDC_WATERMARK_SETTING_WM_CURRENT, 5250}, {IDC_WATERMARK_SETTING_WM_UP, 5250}, {IDC_WATERMARK_SETTING_WM_DOWN, 5250}, {IDC_WATERMARK_SETTING_WM_NAME, 5110}, {IDC_WATERMARK_SETTING_WM_NAME_EDIT, 5110}, {IDC_WATERMARK_SETTING_WM_STRING, 5120}, {IDC_WATERMARK_SETTING_WM_STRING_EDIT, 5120},
    {IDC_WATERMARK_SETTING_WM_ADD, 5260}, {IDC_WATERMARK_SETTING_WM_DELETE, 5270}, {IDC_WATERMARK_SETTING_CONTROL_1696, 5190}, {IDC_WATERMARK_SETTING_CONTROL_1697, 5190}, {IDC_WATERMARK_SETTING_N100, 5190}, {IDC_WATERMARK_SETTING_N100_1699, 5190}, {IDC_WATERMARK_SETTING_N100_1700, 5190}, {IDC_WATERMARK_SETTING_N100_1701, 5190},
    {IDC_WATERMARK_SETTING_BUTTON_1439, 5190}, {IDC_WATERMARK_SETTING_BUTTON_1440, 5190}, {IDC_WATERMARK_SETTING_WM_POSITION, 5200}, {IDC_WATERMARK_SETTING_WM_POS_X, 5210}, {IDC_WATERMARK_SETTING_WM_POS_X_EDIT, 5210}, {IDC_WATERMARK_SETTING_WM_POS_X_SPIN, 5210}, {IDC_WATERMARK_SETTING_LABEL_1445, 5210}, {IDC_WATERMARK_SETTING_WM_POS_Y, 5220},
    {IDC_WATERMARK_SETTING_WM_POS_Y_EDIT, 5220}, {IDC_WATERMARK_SETTING_WM_POS_Y_SPIN, 5220}, {IDC_WATERMARK_SETTING_LABEL_1449, 5220}, {IDC_WATERMARK_SETTING_WM_POS_CENTER, 5230}, {IDC_WATERMARK_SETTING_WM_ANGLE, 5160}, {IDC_WATERMARK_SETTING_WM_ANGLE_EDIT, 5160}, {IDC_WATERMARK_SETTING_WM_ANGLE_SPIN, 5160}, {IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE, 5160},
    {IDC_WATERMARK_SETTING_WM_FONT, 5130}, {IDC_WATERMARK_SETTING_WM_FONT_LIST, 5130}, {IDC_WATERMARK_SETTING_WM_STYLE, 5150}, {IDC_WATERMARK_SETTING_WM_STYLE_LIST, 5150}, {IDC_WATERMARK_SETTING_WM_COLOR, 5170}, {IDC_WATERMARK_SETTING_WM_COLOR_LIST, 5170}, {IDC_WATERMARK_SETTING_WM_SIZE, 5140}, {IDC_WATERMARK_SETTING_WM_SIZE_EDIT, 5140},
    {IDC_WATERMARK_SETTING_WM_SIZE_SPIN, 5140}, {IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE, 5140}, {IDC_WATERMARK_SETTING_WM_BOX, 5180}, {IDC_WATERMARK_SETTING_WM_BOX_LIST, 5180}, {IDC_WATERMARK_SETTING_WM_TEXT_DENSITY, 5280}, {IDC_WATERMARK_SETTING_BUTTON_1451, 5280}, {IDC_WATERMARK_SETTING_CONTROL_1675, 5280}, {IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT, 5280},
    {IDC_WATERMARK_SETTING_WM_DENSITY_THICK, 5280}, {IDC_WATERMARK_SETTING_WM_DENSITY_THICK_EDIT, 5280}, {IDC_WATERMARK_SETTING_WM_DENSITY_THICK_SPIN, 5280}, {IDC_WATERMARK_SETTING_WM_SHARING, 5240}, {IDC_WATERMARK_SETTING_WM_TRANSPARENT, 5030}, {IDC_WATERMARK_SETTING_WM_FIRST_PAGE, 5040}, {IDC_WATERMARK_SETTING_WM_REPEAT, 5050}, {IDC_WATERMARK_SETTING_DEFAULT, 9510},
    {IDC_WATERMARK_SETTING_BUTTON_1693, DWORD(-1)}, {IDC_WATERMARK_SETTING_PICTURE_1069, DWORD(-1)}, {0, 0}};

// On while Add makes its item, so that selecting it takes the new item's record.
bool g_adding = false;

struct State {
    const void* session = nullptr;
    HWND dlg = nullptr;
    HWND stopTip = nullptr, yTip = nullptr, xTip = nullptr;
    DWORD sharedBits = 0;  // 1 the current watermark is shared, 2 private
    bool grey = false;     // the model's watermarks are grey
    bool coreSheet = true;
    bool mayShare = false;  // the user may write the shared list
    int filling = 0;        // controls being set from the watermark: their notifications store nothing
};

OEMDEV* Doc(const State& s) { return GetDocSettings(s.session); }
HWND Item(const State& s, int id) { return GetDlgItem(s.dlg, id); }
HWND List(const State& s) { return Item(s, kList); }
LONG Count(const State& s) {
    const LRESULT n = SendMessageW(List(s), LB_GETCOUNT, 0, 0);
    return n > 0 ? static_cast<LONG>(n) : 0;
}
WatermarkListItem* ItemAt(const State& s, LONG i) {
    if (i < 0 || i >= Count(s)) return nullptr;
    const LRESULT data = SendMessageW(List(s), LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    return data == LB_ERR || !data ? nullptr : reinterpret_cast<WatermarkListItem*>(data);
}
LONG Selection(const State& s) { return static_cast<LONG>(SendMessageW(List(s), LB_GETCURSEL, 0, 0)); }
// The text of list item i (the watermark's name as the list shows it); empty when it does not fit.
void ListText(HWND list, LONG i, WCHAR (&out)[62]) {
    out[0] = 0;
    if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < 62)
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(out));
}
bool Refused(LONG answer) { return answer == 100 || answer == 101; }
LONG Constraints(const State& s, WORD control) {
    return DoConstraintsCore(FALSE, s.dlg, s.stopTip, control, -1, nullptr, 0);
}
void Hint(const State& s) { ShowHintText(s.dlg, s.session, kDialog, FALSE); }
bool Checked(const State& s, int id) { return IsDlgButtonChecked(s.dlg, id) == BST_CHECKED; }
void Warn(const State& s, LONG text, LONG second, LONG low, LONG high) {
    MsgBoxById(s.dlg, 1, text, second, MB_OK | MB_ICONWARNING, low, high);
}

// Texts of a record, copied out (the records stand at any address).
template <size_t N>
void ReadField(const WatermarkRecord& r, size_t offset, WCHAR (&out)[N]) {
    std::memcpy(out, reinterpret_cast<const BYTE*>(&r) + offset, (N - 1) * sizeof(WCHAR));
    out[N - 1] = 0;
}
void WriteField(WatermarkRecord& r, size_t offset, size_t chars, const WCHAR* text) {
    BYTE* at = reinterpret_cast<BYTE*>(&r) + offset;
    std::memset(at, 0, (chars + 1) * sizeof(WCHAR));
    const size_t n = static_cast<size_t>(lstrlenW(text));
    std::memcpy(at, text, (n < chars ? n : chars) * sizeof(WCHAR));
}
void TitleOf(const WatermarkRecord& r, WCHAR (&out)[32]) { ReadField(r, offsetof(WatermarkRecord, szWmkTitle), out); }
bool SameRecord(const WatermarkRecord& a, const WatermarkRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

LONG CountShared(const State& s, bool shared) {
    LONG n = 0;
    for (LONG i = 0, count = Count(s); i < count; ++i)
        if (const WatermarkListItem* item = ItemAt(s, i)) n += (item->bShared != 0) == shared ? 1 : 0;
    return n;
}

void Sample(const State& s) {
    if (const OEMDEV* o = Doc(s)) SetupTextFont(WatermarkSampleBlock(), &o->WmkInfo);
    InvalidateRect(Item(s, kSample), nullptr, FALSE);
}
void RedrawSwatch(const State& s) {
    if (s.grey) InvalidateRect(Item(s, kSwatch), nullptr, FALSE);
}

// The page the dialog belongs to hears of a change, and so does the Easy Set choice.
void TellChanged(const State& s) {
    HWND page = GetParent(s.dlg);
    if (!page) return;
    if (HWND sheet = GetParent(page)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    MarkEasySetChanged(page, s.session);
}

void ShareBitsToEngine(const State& s) {
    if (ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session))) area->bWatermarkSharing = s.sharedBits == 1;
}

// ---- Enabling ----

void Enable(const State& s, int id, bool on) {
    HWND c = Item(s, id);
    if (!c) return;
    // Enabled only while shown (its own style: the dialog is not visible yet while it starts).
    const bool shown = (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) != 0;
    if (!(on && shown) && GetFocus() == c) SendMessageW(s.dlg, WM_NEXTDLGCTL, id == kDown ? 1 : 0, FALSE);
    EnableWindow(c, on && shown);
}

void EnableRules(State& s) {
    const OEMDEV* o = Doc(s);
    if (!o) return;
    const LONG S = CountShared(s, true), P = CountShared(s, false), total = S + P;
    const bool W = s.mayShare, C = s.sharedBits == 1, K = o->WmkInfo.szKey[0] != 0;
    const bool editor = (C ? W : true) && total > 0;
    if (editor)
        for (const int* id = kEditorSet; *id; ++id) Enable(s, *id, true);
    Enable(s, kShared, W && (C ? P < kPrivateMax && !K : S < kSharedMax) && total > 0);
    Enable(s, kAdd, W ? (S < kSharedMax || P < kPrivateMax) : P < kPrivateMax);
    Enable(s, kDelete, (C ? W && !K : true) && total > 0);
    Enable(s, kUp, o->wWmkListPos > 0 && total > 0);
    Enable(s, kDown, o->wWmkListPos + 1 < total);
    for (int id : {kTransparent, kFirstPage, kRepeat, kDefault}) Enable(s, id, total > 0);
    if (!editor)
        for (const int* id = kEditorSet; *id; ++id) Enable(s, *id, false);
    if (!HasChangePermission(s.session))
        for (const int* id = kPermissionSet; *id; ++id) Enable(s, *id, false);
}

// ---- Controls from the current watermark ----

void SetSpin(const State& s, int spin, LONG value) { SendMessageW(Item(s, spin), UDM_SETPOS32, 0, value); }

void ShowEdits(State& s) {
    const OEMDEV* o = Doc(s);
    if (!o) return;
    ++s.filling;
    WCHAR title[32], text[129];
    TitleOf(o->WmkInfo, title);
    ReadField(o->WmkInfo, offsetof(WatermarkRecord, szWmkStr), text);
    SetDlgItemTextW(s.dlg, kName, title);
    SetDlgItemTextW(s.dlg, kText, text);
    --s.filling;
}

void SelectColour(State& s) {
    const OEMDEV* o = Doc(s);
    HWND combo = Item(s, kColour);
    if (!o || !combo) return;
    const DWORD colour = static_cast<DWORD>(o->WmkInfo.crColor);
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1, picker = -1;
    for (LRESULT i = 0; i < n; ++i) {
        const DWORD data = static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (data == colour && chosen < 0) chosen = i;
        if (data >= kPickedColour) picker = i;
    }
    if (chosen < 0 && picker >= 0) {
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(picker), static_cast<LPARAM>(colour));
        chosen = picker;
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void ShowDensity(State& s, LONG density) {
    ++s.filling;
    SendMessageW(Item(s, kDensityBar), TBM_SETPOS, TRUE, density);
    SetSpin(s, kDensitySpin, density);
    SetNumber(s.dlg, kDensityEdit, density);
    --s.filling;
}

void ShowControls(State& s) {
    const OEMDEV* o = Doc(s);
    if (!o) return;
    const WatermarkRecord w = o->WmkInfo;
    ++s.filling;
    WCHAR face[32];
    ReadField(w, offsetof(WatermarkRecord, szFontName), face);
    HWND font = Item(s, kFont);
    LRESULT pick = -1;
    for (LRESULT i = 0, n = SendMessageW(font, CB_GETCOUNT, 0, 0); i < n && pick < 0; ++i) {
        WCHAR item[LF_FACESIZE + 1] = {};
        if (SendMessageW(font, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) <= LF_FACESIZE)
            SendMessageW(font, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        if (lstrcmpW(item, face) == 0) pick = i;
    }
    SendMessageW(font, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
    SetSpin(s, kSizeSpin, w.wSize);
    SetNumber(s.dlg, kSizeEdit, w.wSize);
    Select(s.dlg, kStyle, w.nStyle);
    SetSpin(s, kAngleSpin, w.nAngle);
    SetNumber(s.dlg, kAngleEdit, w.nAngle);
    --s.filling;
    if (s.grey) ShowDensity(s, 255 - (w.crColor & 0xFF));
    else SelectColour(s);
    ++s.filling;
    Select(s.dlg, kFrame, w.wFrame);
    SetSpin(s, kXSpin, w.ptWmkPos.x);
    SendMessageW(Item(s, kXBar), TBM_SETPOS, TRUE, w.ptWmkPos.x);
    SetNumber(s.dlg, kXEdit, w.ptWmkPos.x);
    SetSpin(s, kYSpin, w.ptWmkPos.y);
    SetNumber(s.dlg, kYEdit, w.ptWmkPos.y);
    SendMessageW(Item(s, kYBar), TBM_SETPOS, TRUE, -w.ptWmkPos.y);
    CheckDlgButton(s.dlg, kShared, s.sharedBits == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dlg, kTransparent, w.bBkGrnd ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dlg, kFirstPage, w.bFstPg ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dlg, kRepeat, w.bMultiStamp ? BST_CHECKED : BST_UNCHECKED);
    --s.filling;
}

void RefreshAll(State& s) {
    Sample(s);
    ShowEdits(s);
    ShowControls(s);
    EnableRules(s);
    RedrawSwatch(s);
}

// ---- The list ----

void FillList(State& s) {
    HWND list = List(s);
    const SheetWatermarkLists* lists = SheetWatermarks(s.session);
    if (!list || !lists) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const WatermarkOrderEntry& e : lists->order) {
        auto* item = static_cast<WatermarkListItem*>(LocalAlloc(LPTR, sizeof(WatermarkListItem)));
        if (!item) break;
        item->bShared = e.bPublic ? 1 : 0;
        for (const WatermarkRecord& r : e.bPublic ? lists->shared : lists->own)
            if (IsSameWatermarkName(&e, &r)) {
                item->record = r;
                break;
            }
        WCHAR name[32] = {};
        std::memcpy(name, e.szName, sizeof name);
        name[31] = 0;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (at < 0) {
            LocalFree(item);
            break;
        }
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void FreeItems(State& s) {
    for (LONG i = 0, n = Count(s); i < n; ++i)
        if (WatermarkListItem* item = ItemAt(s, i)) {
            SendMessageW(List(s), LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
            LocalFree(item);
        }
}

// The item at wWmkListPos becomes the current one.
void SelectCurrent(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    const LONG n = Count(s);
    if (n > 0 && o->wWmkListPos >= n) {
        o->wWmkListPos = 0;
        TellChanged(s);
    }
    if (WatermarkListItem* item = ItemAt(s, o->wWmkListPos)) {
        const WatermarkRecord r = item->record;
        WCHAR title[32];
        TitleOf(r, title);
        if (!SameRecord(r, o->WmkInfo) && (g_adding || title[0])) o->WmkInfo = r;
        s.sharedBits = item->bShared ? 1 : 2;
        ShareBitsToEngine(s);
        SendMessageW(List(s), LB_SETCURSEL, o->wWmkListPos, 0);
    }
    EnableRules(s);
}

void Reselect(State& s) {
    if (const OEMDEV* o = Doc(s)) SendMessageW(List(s), LB_SETCURSEL, o->wWmkListPos, 0);
}

// ---- Checks ----

void SetSharedBits(State& s, DWORD bits) {
    s.sharedBits = bits;
    ShareBitsToEngine(s);
    if (const OEMDEV* o = Doc(s))
        if (WatermarkListItem* item = ItemAt(s, o->wWmkListPos)) item->bShared = bits == 1;
}


bool CheckName(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return false;
    WCHAR name[62] = {};
    GetDlgItemTextW(s.dlg, kName, name, 62);
    if (!name[0]) {
        Warn(s, 3, 140, 0, 0);
        return false;
    }
    for (LONG i = 0, n = Count(s); i < n; ++i) {
        const WatermarkListItem* item = ItemAt(s, i);
        if (i == o->wWmkListPos || !item) continue;
        WCHAR other[32];
        TitleOf(item->record, other);
        if (lstrcmpW(other, name) == 0) {
            MsgBoxByIdEx(s.dlg, 1, 4, 180, MB_OK | MB_ICONWARNING, name, nullptr);
            return false;
        }
    }
    WatermarkRecord w = o->WmkInfo;
    WriteField(w, offsetof(WatermarkRecord, szWmkTitle), 31, name);
    o->WmkInfo = w;
    return true;
}

// A whole number of the edit within the limits, or the warning with the focus on the edit.
bool CheckedNumber(State& s, int id, LONG low, LONG high, LONG message, LONG* value) {
    if (ReadNumber(s.dlg, id, value) && *value >= low && *value <= high) return true;
    Warn(s, 2, message, low, high);
    FocusDlgItem(s.dlg, id);
    return false;
}

// Every control read into the current watermark, in order; the first failure keeps the focus there.
bool ValidateAll(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return false;
    if (!CheckName(s)) {
        FocusDlgItem(s.dlg, kName);
        return false;
    }
    WatermarkRecord w = o->WmkInfo;
    WCHAR text[130] = {};
    GetDlgItemTextW(s.dlg, kText, text, 130);
    if (!text[0]) {
        Warn(s, 3, 141, 0, 0);
        FocusDlgItem(s.dlg, kText);
        return false;
    }
    WriteField(w, offsetof(WatermarkRecord, szWmkStr), 128, text);
    HWND font = Item(s, kFont);
    const LRESULT face = SendMessageW(font, CB_GETCURSEL, 0, 0);
    if (face >= 0 && SendMessageW(font, CB_GETLBTEXTLEN, static_cast<WPARAM>(face), 0) <= LF_FACESIZE) {
        WCHAR name[LF_FACESIZE + 1] = {};
        SendMessageW(font, CB_GETLBTEXT, static_cast<WPARAM>(face), reinterpret_cast<LPARAM>(name));
        WriteField(w, offsetof(WatermarkRecord, szFontName), 31, name);
    }
    LONG v = 0;
    if (!CheckedNumber(s, kSizeEdit, 7, 600, 70, &v)) return false;
    w.wSize = static_cast<WORD>(v);
    if (const OptionItem* style = Selected(s.dlg, kStyle)) w.nStyle = static_cast<SHORT>(style->nValue);
    if (!CheckedNumber(s, kAngleEdit, -180, 180, 71, &v)) return false;
    w.nAngle = static_cast<SHORT>(v);
    if (s.grey) {
        if (!CheckedNumber(s, kDensityEdit, 0, 255, 74, &v)) return false;
        const LONG g = 255 - v;
        w.crColor = static_cast<LONG>(RGB(g, g, g));
    } else if (HWND colour = Item(s, kColour); colour) {
        const LRESULT at = SendMessageW(colour, CB_GETCURSEL, 0, 0);
        if (at >= 0) w.crColor = static_cast<LONG>(SendMessageW(colour, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    }
    if (const OptionItem* frame = Selected(s.dlg, kFrame)) w.wFrame = static_cast<WORD>(frame->nValue);
    if (!CheckedNumber(s, kXEdit, -100, 100, 72, &v)) return false;
    w.ptWmkPos.x = v;
    if (!CheckedNumber(s, kYEdit, -100, 100, 72, &v)) return false;
    w.ptWmkPos.y = v;
    SetSharedBits(s, Checked(s, kShared) ? 1 : 2);
    w.bBkGrnd = Checked(s, kTransparent);
    w.bFstPg = Checked(s, kFirstPage);
    w.bMultiStamp = Checked(s, kRepeat);
    o->WmkInfo = w;
    return true;
}

// The current watermark checked and kept in its item; with `take`, the selected item becomes current.
bool CommitAndSwitch(State& s, bool take) {
    OEMDEV* o = Doc(s);
    if (!o) return false;
    if (Count(s) == 0) return true;
    const LONG sel = Selection(s);
    if (sel < 0) return false;
    if (!ValidateAll(s)) return false;
    if (WatermarkListItem* item = ItemAt(s, o->wWmkListPos)) {
        item->record = o->WmkInfo;
        item->bShared = s.sharedBits == 1;
    }
    if (take)
        if (WatermarkListItem* item = ItemAt(s, sel)) {
            o->WmkInfo = item->record;
            o->wWmkListPos = static_cast<WORD>(sel);
            s.sharedBits = item->bShared ? 1 : 2;
            ShareBitsToEngine(s);
        }
    return true;
}

void SwitchToSelected(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    const WORD keep = o->wWmkListPos;
    if (!CommitAndSwitch(s, true)) {
        Reselect(s);
        return;
    }
    if (Refused(Constraints(s, kList))) {
        // The watermark that was current stays so, with its own values.
        o->wWmkListPos = keep;
        if (const WatermarkListItem* item = ItemAt(s, keep)) {
            o->WmkInfo = item->record;
            s.sharedBits = item->bShared ? 1 : 2;
            ShareBitsToEngine(s);
        }
        Reselect(s);
    }
    Hint(s);
    RefreshAll(s);
}

// ---- Editing ----

// A control's change stored, checked by the constraint engine and put back when refused.
template <class Store>
void Attribute(State& s, int id, Store store, bool sample) {
    OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    const WatermarkRecord old = o->WmkInfo;
    WatermarkRecord w = old;
    if (!store(w)) return;
    o->WmkInfo = w;
    if (Refused(Constraints(s, static_cast<WORD>(id)))) {
        o->WmkInfo = old;
        ShowControls(s);
    }
    if (sample) Sample(s);
    Hint(s);
    EnableRules(s);
}

void OnCheckBox(State& s, int id) {
    OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    const WatermarkRecord before = o->WmkInfo;
    const BYTE on = Checked(s, id) ? 1 : 0;
    Attribute(s, id, [&](WatermarkRecord& w) {
        if (id == kTransparent) w.bBkGrnd = on;
        else if (id == kFirstPage) w.bFstPg = on;
        else w.bMultiStamp = on;
        return true;
    }, false);
    if (!SameRecord(before, o->WmkInfo)) {
        TellChanged(s);
        if (id != kFirstPage) Sample(s);
    }
}

void OnColour(State& s) {
    HWND combo = Item(s, kColour);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    OEMDEV* o = Doc(s);
    if (at < 0 || !o) return;
    DWORD colour = static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    if (colour >= kPickedColour) {
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = s.dlg;
        cc.rgbResult = static_cast<COLORREF>(o->WmkInfo.crColor) & 0xFFFFFF;
        cc.lpCustColors = WatermarkCustomColours();
        cc.Flags = CC_RGBINIT;
        if (!ChooseColorW(&cc)) {
            SelectColour(s);
            return;
        }
        colour = (cc.rgbResult & 0xFFFFFF) | 0xFF000000u;
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(colour));
        InvalidateRect(combo, nullptr, TRUE);
    }
    Attribute(s, kColour, [&](WatermarkRecord& w) {
        w.crColor = static_cast<LONG>(colour);
        return true;
    }, true);
}

void OnOption(State& s, int id) {
    const OptionItem* row = Selected(s.dlg, id);
    if (!row) return;
    const LONG value = row->nValue;
    Attribute(s, id, [&](WatermarkRecord& w) {
        if (id == kStyle) w.nStyle = static_cast<SHORT>(value);
        else w.wFrame = static_cast<WORD>(value);
        return true;
    }, true);
}

void OnFont(State& s) {
    HWND font = Item(s, kFont);
    const LRESULT at = SendMessageW(font, CB_GETCURSEL, 0, 0);
    if (at < 0 || SendMessageW(font, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) > LF_FACESIZE) return;
    WCHAR face[LF_FACESIZE + 1] = {};
    SendMessageW(font, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
    Attribute(s, kFont, [&](WatermarkRecord& w) {
        WriteField(w, offsetof(WatermarkRecord, szFontName), 31, face);
        return true;
    }, true);
}

void OnShared(State& s) {
    if (s.filling) return;
    const DWORD old = s.sharedBits;
    SetSharedBits(s, Checked(s, kShared) ? 1 : 2);
    if (Refused(Constraints(s, kShared))) {
        SetSharedBits(s, old);
        CheckDlgButton(s.dlg, kShared, old == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    InvalidateRect(List(s), nullptr, TRUE);
    Hint(s);
    EnableRules(s);
}

// The edit's text cut at its first character that is no digit (nor minus, when signed), read when whole.
bool TrimmedNumber(State& s, int id, bool sign, LONG* value) {
    WCHAR text[16] = {};
    GetDlgItemTextW(s.dlg, id, text, 16);
    size_t i = 0;
    while (text[i] && ((text[i] >= u'0' && text[i] <= u'9') || (sign && text[i] == u'-'))) ++i;
    if (text[i]) {
        ++s.filling;
        TrimNumericEditText(s.dlg, id, text, sign, FALSE);
        --s.filling;
    }
    return ReadNumber(s.dlg, id, value);
}

void OnNumber(State& s, int id) {
    OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    LONG v = 0;
    const bool sign = id != kSizeEdit && id != kDensityEdit;
    if (!TrimmedNumber(s, id, sign, &v)) return;
    WatermarkRecord w = o->WmkInfo;
    switch (id) {
        case kSizeEdit:
            if (v < 7 || v > 600) return;
            w.wSize = static_cast<WORD>(v);
            break;
        case kAngleEdit:
            if (v < -180 || v > 180) return;
            w.nAngle = static_cast<SHORT>(v);
            break;
        case kXEdit:
            if (v < -100 || v > 100) return;
            w.ptWmkPos.x = v;
            SendMessageW(Item(s, kXBar), TBM_SETPOS, TRUE, v);
            break;
        case kYEdit:
            if (v < -100 || v > 100) return;
            w.ptWmkPos.y = v;
            SendMessageW(Item(s, kYBar), TBM_SETPOS, TRUE, -v);
            break;
        case kDensityEdit: {
            if (v < 0 || v > 255) return;
            const LONG g = 255 - v;
            w.crColor = static_cast<LONG>(RGB(g, g, g));
            SendMessageW(Item(s, kDensityBar), TBM_SETPOS, TRUE, v);
            RedrawSwatch(s);
            break;
        }
        default: return;
    }
    o->WmkInfo = w;
    Sample(s);
}

void OnName(State& s) {
    const OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    HWND list = List(s);
    const LONG pos = o->wWmkListPos;
    WatermarkListItem* item = ItemAt(s, pos);
    if (!item) return;
    WCHAR name[62] = {}, shown[62];
    GetDlgItemTextW(s.dlg, kName, name, 62);
    ListText(list, pos, shown);
    if (lstrcmpW(name, shown) == 0) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(pos), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(name));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(pos), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

LONG TextLimit(const State& s) { return IsSessionTracking(s.session) ? 256 : 128; }

void OnText(State& s) {
    OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    CheckTextBoxChars(s.dlg, s.session, kText, TextLimit(s));
    WCHAR text[130] = {};
    GetDlgItemTextW(s.dlg, kText, text, 130);
    WatermarkRecord w = o->WmkInfo;
    WriteField(w, offsetof(WatermarkRecord, szWmkStr), 128, text);
    o->WmkInfo = w;
    Sample(s);
}

// A track bar moved: its up-down and edit follow, and the value is stored.
void OnTrack(State& s, HWND bar) {
    const LONG pos = static_cast<LONG>(SendMessageW(bar, TBM_GETPOS, 0, 0));
    if (bar == Item(s, kXBar)) {
        SetSpin(s, kXSpin, pos);
        SetNumber(s.dlg, kXEdit, pos);
    } else if (bar == Item(s, kYBar)) {
        SetSpin(s, kYSpin, -pos);
        SetNumber(s.dlg, kYEdit, -pos);
    } else if (bar == Item(s, kDensityBar)) {
        SetSpin(s, kDensitySpin, pos);
        SetNumber(s.dlg, kDensityEdit, pos);
    }
}

// ---- The list buttons ----

bool UserMayShare(const void* session) {
    HANDLE printer = GetSessionPrinter(session);
    WCHAR name[MAX_PATH] = {};
    if (!printer || !GetPrinterName(printer, name, MAX_PATH) || !IsPrinterAdmin(name)) return false;
    const SheetSession* sheet = SessionOf(session);
    const bool defaults = sheet && sheet->nSheetMode == SHEET_MODE_USER_DEFAULT;
    return !(defaults && IsPrinterConnection(printer));
}

void OnAdd(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    if (Count(s) > 0) {
        if (!CommitAndSwitch(s, false)) {
            Reselect(s);
            return;
        }
        const WORD keep = o->wWmkListPos;
        if (Refused(Constraints(s, kList))) o->wWmkListPos = keep;
        Hint(s);
    }
    auto* item = static_cast<WatermarkListItem*>(LocalAlloc(LPTR, sizeof(WatermarkListItem)));
    if (!item) return;
    if (const WatermarkRecord* t = NewWatermarkTemplate()) item->record = *t;
    item->bShared = s.mayShare && CountShared(s, true) < kSharedMax ? 1 : 0;
    const LRESULT at = SendMessageW(List(s), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (at < 0) {
        LocalFree(item);
        return;
    }
    SendMessageW(List(s), LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
    o->wWmkListPos = static_cast<WORD>(at);
    g_adding = true;
    SelectCurrent(s);
    RefreshAll(s);
    PostMessageW(s.dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(s, kName)), TRUE);
    Constraints(s, kList);
    g_adding = false;
}

void OnDelete(State& s) {
    OEMDEV* o = Doc(s);
    const LONG at = Selection(s);
    WatermarkListItem* item = ItemAt(s, at);
    if (!o || !item) return;
    // The name the list shows: the item's own copy takes a new or renamed watermark's name only at the
    // next commit.
    WCHAR name[62];
    ListText(List(s), at, name);
    if (MsgBoxByIdEx(s.dlg, 5, 6, 320, MB_YESNO | MB_ICONQUESTION, name, nullptr) != IDYES) return;
    SendMessageW(List(s), LB_SETITEMDATA, static_cast<WPARAM>(at), 0);
    LocalFree(item);
    SendMessageW(List(s), LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    const LONG n = Count(s);
    if (n == 0) {
        o->wWmkListPos = 0;
        if (const WatermarkRecord* t = NewWatermarkTemplate()) o->WmkInfo = *t;
    } else {
        const LONG next = at < n ? at : n - 1;
        SendMessageW(List(s), LB_SETCURSEL, static_cast<WPARAM>(next), 0);
        o->wWmkListPos = static_cast<WORD>(next);
        if (const WatermarkListItem* current = ItemAt(s, next)) {
            o->WmkInfo = current->record;
            s.sharedBits = current->bShared ? 1 : 2;
            ShareBitsToEngine(s);
        }
    }
    RefreshAll(s);
    DoConstraintsCore(FALSE, s.dlg, s.stopTip, 0, -1, nullptr, 0);
    Hint(s);
    EnableRules(s);
    Constraints(s, kList);
    HWND focus = GetFocus();
    if (!focus || !IsWindowEnabled(focus) || GetParent(focus) != s.dlg) FocusDlgItem(s.dlg, kList);
}

void OnMove(State& s, int direction) {
    OEMDEV* o = Doc(s);
    const LONG at = Selection(s), to = at + direction, n = Count(s);
    if (!o || at < 0 || to < 0 || to >= n) return;
    HWND list = List(s);
    WatermarkListItem* item = ItemAt(s, at);
    WCHAR text[62];
    ListText(list, at, text);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    o->wWmkListPos = static_cast<WORD>(to);
    EnableRules(s);
}

void OnDefault(State& s) {
    OEMDEV* o = Doc(s);
    FocusDlgItem(s.dlg, kDefault);
    const WatermarkRecord* t = NewWatermarkTemplate();
    if (!o || !t) return;
    WatermarkRecord w = *t;
    WCHAR name[62] = {}, text[130] = {};
    GetDlgItemTextW(s.dlg, kName, name, 62);
    GetDlgItemTextW(s.dlg, kText, text, 130);
    WriteField(w, offsetof(WatermarkRecord, szWmkTitle), 31, name);
    WriteField(w, offsetof(WatermarkRecord, szWmkStr), 128, text);
    const WatermarkRecord current = o->WmkInfo;
    if (s.sharedBits == 1 && current.szKey[0]) {
        CHAR key[33] = {};
        std::memcpy(key, current.szKey, 32);
        for (const WatermarkRecord* b = BuiltInWatermarkList(); b && b->szWmkTitle[0]; ++b) {
            CHAR builtIn[33] = {};
            std::memcpy(builtIn, b->szKey, 32);
            if (SameTextNoCase(builtIn, key)) {
                w = *b;
                break;
            }
        }
    }
    o->WmkInfo = w;
    DoConstraintsCore(FALSE, s.dlg, s.stopTip, 0, -1, nullptr, 0);
    Hint(s);
    RefreshAll(s);
}

// The font size at the document's resolution, for the hosts that set one (none in a sheet).
bool FontSizeFits(State& s) {
    if (s.coreSheet || !GetMessageById(251)) return true;
    FitWatermarkSize(s.session);
    const ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session));
    if (!area || area->nWatermarkFontSize < 1) return true;
    MsgBoxById(s.dlg, 7, 251, 0, MB_OK | MB_ICONWARNING, area->nWatermarkFontResolution, area->nWatermarkFontSize);
    FocusDlgItem(s.dlg, kSizeEdit);
    return false;
}

void OnOk(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    if (!ValidateTextBox(s.dlg, s.session, kText, FALSE, 0, 0, TextLimit(s))) return;
    if (!FontSizeFits(s)) return;
    if (!CommitAndSwitch(s, true)) return;
    const WORD keep = o->wWmkListPos;
    if (Refused(Constraints(s, kList))) {
        o->wWmkListPos = keep;
        Reselect(s);
    }
    Hint(s);
    if (SheetWatermarkLists* lists = SheetWatermarks(s.session)) {
        lists->shared.clear();
        lists->own.clear();
        lists->order.clear();
        for (LONG i = 0, n = Count(s); i < n; ++i) {
            const WatermarkListItem* item = ItemAt(s, i);
            if (!item) continue;
            const WatermarkRecord r = item->record;
            (item->bShared ? lists->shared : lists->own).push_back(r);
            WatermarkOrderEntry e{};
            MakeWatermarkOrderEntry(&e, &r, item->bShared ? 1 : 0);
            lists->order.push_back(e);
        }
        lists->changed = true;
    }
    if (ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session))) {
        area->nPublicWatermarks = CountShared(s, true);
        area->nPrivateWatermarks = CountShared(s, false);
    }
    EndDialog(s.dlg, IDOK);
    if (ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session)))
        area->nWatermarkFontResolution = area->nWatermarkFontSize = 0;
}

// ---- Initialisation ----

void FillFonts(State& s) {
    HWND combo = Item(s, kFont);
    const std::vector<std::u16string>* fonts = SheetTrueTypeFonts();
    std::vector<std::u16string> own;
    if (!fonts) {
        FontNameList faces;
        if (HDC dc = GetDC(s.dlg)) {
            LOGFONTW want{};
            want.lfCharSet = DEFAULT_CHARSET;
            EnumFontFamiliesExW(dc, &want, EnumTrueTypeFaceProc, reinterpret_cast<LPARAM>(&faces), 0);
            ReleaseDC(s.dlg, dc);
        }
        for (const FontNameNode* n = faces.First(); n; n = n->pNext) own.emplace_back(n->font.lfFaceName);
        fonts = &own;
    }
    for (const std::u16string& face : *fonts) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
}

void FillColours(State& s) {
    HWND combo = Item(s, kColour);
    const OEMDEV* o = Doc(s);
    const DWORD current = o ? static_cast<DWORD>(o->WmkInfo.crColor) : 0;
    for (const OptionItem* row : ListRows("WM_Color")) {
        DWORD value = static_cast<DWORD>(row->nValue);
        if (value >= kPickedColour && current >= kPickedColour) value = current;
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->szText));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
    }
}

void SetupTrack(const State& s, int id, LONG low, LONG high, LONG page) {
    HWND bar = Item(s, id);
    SendMessageW(bar, TBM_SETRANGEMIN, FALSE, low);
    SendMessageW(bar, TBM_SETRANGEMAX, TRUE, high);
    SendMessageW(bar, TBM_SETPAGESIZE, 0, page);
    SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
}

void AddInfoTip(HWND dlg, HWND* tip, int id, LONG entry) {
    HWND icon = GetDlgItem(dlg, id);
    *tip = icon ? CreateToolTipWnd(dlg) : nullptr;
    if (*tip) AddToolChipTip(icon, *tip, entry);
}

void Init(State& s) {
    const ModelData* m = ProcModel();
    const SheetSession* session = SessionOf(s.session);
    s.coreSheet = !session || (session->dwKind & 0xFF) == 0;
    s.grey = m && m->WatermarkColor == 2;
    s.mayShare = UserMayShare(s.session);
    const DispStringEntry* table = FindDispTable("Dlg_Watermark");
    ApplyCmnItemDispStrings(s.dlg, table);
    if (table) ReplaceDlgDispString(s.dlg, table);
    CreateStopIconToolTips(s.dlg);
    s.stopTip = CreateToolTipWnd(s.dlg);
    AddInfoTip(s.dlg, &s.yTip, kYInfo, 180);
    AddInfoTip(s.dlg, &s.xTip, kXInfo, 181);
    StoreStopIconRect(s.dlg, StopIconSlots());
    Constraints(s, 0);
    Hint(s);
    OEMDEV* o = Doc(s);
    if (!o) return;
    if (OEMDEV* saved = GetSavedDocSettings(s.session)) *saved = *o;
    if (COLORREF* custom = WatermarkCustomColours()) {
        const COLORREF colour = static_cast<COLORREF>(o->WmkInfo.crColor) & 0xFFFFFF;
        bool known = false;
        for (int i = 0; i < 16; ++i) known = known || custom[i] == colour;
        if (!known) custom[0] = colour;
    }
    const SheetWatermarkLists* lists = SheetWatermarks(s.session);
    if ((!lists || lists->order.empty()) && NewWatermarkTemplate()) o->WmkInfo = *NewWatermarkTemplate();
    SetupTextFont(WatermarkSampleBlock(), &o->WmkInfo);
    if (s.grey) {
        ShowDlgItem(s.dlg, kColourLabel, FALSE);
        ShowDlgItem(s.dlg, kColour, FALSE);
    } else {
        for (int id : {int(kDensityLabel), int(kSwatch), IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT, IDC_WATERMARK_SETTING_WM_DENSITY_THICK, int(kDensityBar), int(kDensityEdit), int(kDensitySpin)}) ShowDlgItem(s.dlg, id, FALSE);
    }
    SendMessageW(Item(s, kName), EM_SETLIMITTEXT, IsSessionTracking(s.session) ? 60 : 30, 0);
    LimitTextBox(s.dlg, s.session, kText, TextLimit(s));
    FillList(s);
    FillFonts(s);
    SetupSpin(s.dlg, kSizeEdit, kSizeSpin, 7, 600);
    SendMessageW(Item(s, kSizeEdit), EM_SETLIMITTEXT, 3, 0);
    Fill(s.dlg, kStyle, ListRows("WM_Style"));
    SetupSpin(s.dlg, kAngleEdit, kAngleSpin, -180, 180);
    SendMessageW(Item(s, kAngleEdit), EM_SETLIMITTEXT, 4, 0);
    if (s.grey) {
        SetupTrack(s, kDensityBar, 0, 255, 32);
        SendMessageW(Item(s, kDensityBar), TBM_SETTICFREQ, 32, 0);
        SetupSpin(s.dlg, kDensityEdit, kDensitySpin, 0, 255);
    } else {
        FillColours(s);
    }
    Fill(s.dlg, kFrame, ListRows("WM_Box"));
    SetupSpin(s.dlg, kXEdit, kXSpin, -100, 100);
    SetupSpin(s.dlg, kYEdit, kYSpin, -100, 100);
    SendMessageW(Item(s, kXEdit), EM_SETLIMITTEXT, 4, 0);
    SendMessageW(Item(s, kYEdit), EM_SETLIMITTEXT, 4, 0);
    SetupTrack(s, kXBar, -100, 100, 10);
    SetupTrack(s, kYBar, -100, 100, 10);
    SelectCurrent(s);
    ShowEdits(s);
    ShowControls(s);
    if (!HasChangePermission(s.session))
        for (const int* id = kPermissionSet; *id; ++id) Enable(s, *id, false);
    SwitchToSelected(s);
    Constraints(s, kList);
    ResetComboTipState(s.session);
    if (BeginComboListTips(s.session, s.dlg, 1)) AddComboListTip(s.session, s.dlg, kFont);
}

// ---- Drawing ----

void DrawColourItem(const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    if (item->itemID != static_cast<UINT>(-1)) {
        const DWORD value = static_cast<DWORD>(item->itemData);
        const OptionItem* shown = nullptr;
        for (const OptionItem* row : ListRows("WM_Color")) {
            const DWORD rowValue = static_cast<DWORD>(row->nValue);
            if (rowValue == value || (rowValue >= kPickedColour && value >= kPickedColour)) shown = row;
        }
        RECT swatch{item->rcItem.left + 2, item->rcItem.top + 2, item->rcItem.left + 14, item->rcItem.bottom - 2};
        HBRUSH fill = CreateSolidBrush(value & 0xFFFFFF);
        FillRect(item->hDC, &swatch, fill);
        DeleteObject(fill);
        FrameRect(item->hDC, &swatch, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        DRAWITEMSTRUCT text = *item;
        text.rcItem.left += 16;
        if (shown) DrawIconTextItem(&text, 0, shown->szText);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

void DrawGreySwatch(const State& s, const DRAWITEMSTRUCT* item) {
    const LONG g = 255 - static_cast<LONG>(SendMessageW(Item(s, kDensityBar), TBM_GETPOS, 0, 0));
    HBRUSH fill = CreateSolidBrush(RGB(g, g, g));
    FillRect(item->hDC, &item->rcItem, fill);
    DeleteObject(fill);
    FrameRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void DrawListEntry(const DRAWITEMSTRUCT* item) {
    const auto* data = item->itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<const WatermarkListItem*>(item->itemData);
    if (!data || item->itemData == static_cast<ULONG_PTR>(LB_ERR)) {
        DrawItemFocus(item);
        return;
    }
    WCHAR text[62];
    ListText(item->hwndItem, static_cast<LONG>(item->itemID), text);
    DrawSharedIconItem(item, text, true, data->bShared != 0);
}

bool Draw(State& s, const DRAWITEMSTRUCT* item) {
    switch (item->CtlID) {
        case kList: DrawListEntry(item); return true;
        case kColour: DrawColourItem(item); return true;
        case kStyle:
        case kFrame: DrawOption(item); return true;
        case kYInfo: DrawMarkItem(item, 405, 406); return true;
        case kXInfo: DrawMarkItem(item, 200, 201); return true;
        case kSwatch: DrawGreySwatch(s, item); return true;
        case kSample:
            if (OEMDEV* o = Doc(s)) DrawWatermarkSample(WatermarkSampleBlock(), s.dlg, o);
            return true;
        case IDC_WATERMARK_SETTING_BUTTON_2217: case IDC_WATERMARK_SETTING_BUTTON_2218: case IDC_WATERMARK_SETTING_BUTTON_2219: case IDC_WATERMARK_SETTING_BUTTON_2368: case IDC_WATERMARK_SETTING_BUTTON_2547:
            ReqDrawStopInfoIcon(s.dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return true;
    }
    return false;
}

// The clipped-text diagnostic of the dialog's texts, run instead of help in the diagnostic mode.
bool ClipTest(const State& s) {
    const LONG mode = IsClipTestMode(s.dlg, GetSessionPrinter(s.session));
    if (!mode) return false;
    const LONG half = LOWORD(GetDialogBaseUnits()) / 2;
    ClipTest_Trace(u"Edit Watermark Tab", TRUE);
    ClipTest_CheckListItems(s.dlg, kList, u"Watermark List", half * 2 + 16, mode);
    ClipTest_CheckComboItems(s.dlg, kFont, u"WM_Font Combo", 0, mode);
    ClipTest_CheckComboItems(s.dlg, kStyle, u"WM_Style Combo", 20, mode);
    ClipTest_CheckComboItems(s.dlg, kColour, u"WM_Color Combo", 20, mode);
    ClipTest_CheckComboItems(s.dlg, kFrame, u"WM_Box Combo", 20, mode);
    for (int id : {IDC_WATERMARK_SETTING_WM_NAME, IDC_WATERMARK_SETTING_WM_STRING, IDC_WATERMARK_SETTING_WM_FONT, IDC_WATERMARK_SETTING_WM_STYLE, IDC_WATERMARK_SETTING_WM_COLOR, IDC_WATERMARK_SETTING_WM_SIZE, IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE, IDC_WATERMARK_SETTING_WM_ANGLE, IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE, IDC_WATERMARK_SETTING_WM_BOX, IDC_WATERMARK_SETTING_WM_TEXT_DENSITY, IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT, IDC_WATERMARK_SETTING_WM_DENSITY_THICK, IDC_WATERMARK_SETTING_WM_POS_X, IDC_WATERMARK_SETTING_WM_POS_Y, IDC_WATERMARK_SETTING_LABEL_1445, IDC_WATERMARK_SETTING_LABEL_1449,
                   IDC_WATERMARK_SETTING_N100, IDC_WATERMARK_SETTING_N100_1699, IDC_WATERMARK_SETTING_N100_1700, IDC_WATERMARK_SETTING_N100_1701})
        ClipTest_CheckItem(s.dlg, id, 2, 0, mode);
    for (int id : {IDC_WATERMARK_SETTING_WM_UP, IDC_WATERMARK_SETTING_WM_DOWN, IDC_WATERMARK_SETTING_WM_ADD, IDC_WATERMARK_SETTING_WM_DELETE, IDC_WATERMARK_SETTING_WM_POS_CENTER, 1, 2, IDC_WATERMARK_SETTING_DEFAULT, 9}) ClipTest_CheckItem(s.dlg, id, 1, 0, mode);
    for (int id : {IDC_WATERMARK_SETTING_WM_TRANSPARENT, IDC_WATERMARK_SETTING_WM_FIRST_PAGE, IDC_WATERMARK_SETTING_WM_REPEAT, IDC_WATERMARK_SETTING_WM_SHARING}) ClipTest_CheckItem(s.dlg, id, 3, 0, mode);
    for (int id : {IDC_WATERMARK_SETTING_WM_CURRENT, IDC_WATERMARK_SETTING_WM_POSITION}) ClipTest_CheckItem(s.dlg, id, 4, 0, mode);
    ClipTest_Trace(u"Edit Watermark Tab", FALSE);
    return true;
}

INT_PTR OnCommand(State& s, WPARAM wp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    switch (id) {
        case IDOK: OnOk(s); return TRUE;
        case IDCANCEL:
            if (OEMDEV* o = Doc(s))
                if (const OEMDEV* saved = GetSavedDocSettings(s.session)) *o = *saved;
            EndDialog(s.dlg, IDCANCEL);
            return TRUE;
        case kHelp:
            if (!ClipTest(s)) ShowDriverHelp(s.dlg, HELP_CONTEXT, 5000);
            return TRUE;
        case kList:
            if (code == LBN_SELCHANGE) PostMessageW(s.dlg, kSwitchMessage, 0, 0);
            return TRUE;
        case kAdd: if (code == BN_CLICKED) OnAdd(s); return TRUE;
        case kDelete: if (code == BN_CLICKED) OnDelete(s); return TRUE;
        case kUp: if (code == BN_CLICKED) OnMove(s, -1); return TRUE;
        case kDown: if (code == BN_CLICKED) OnMove(s, 1); return TRUE;
        case kDefault: if (code == BN_CLICKED) OnDefault(s); return TRUE;
        case kCenter:
            if (code == BN_CLICKED) {
                SetDlgItemTextW(s.dlg, kXEdit, u"0");
                SetDlgItemTextW(s.dlg, kYEdit, u"0");
            }
            return TRUE;
        case kTransparent:
        case kFirstPage:
        case kRepeat: if (code == BN_CLICKED) OnCheckBox(s, id); return TRUE;
        case kShared: if (code == BN_CLICKED) OnShared(s); return TRUE;
        case kName: if (code == EN_CHANGE) OnName(s); return TRUE;
        case kText: if (code == EN_CHANGE) OnText(s); return TRUE;
        case kSizeEdit:
        case kAngleEdit:
        case kXEdit:
        case kYEdit:
        case kDensityEdit: if (code == EN_CHANGE) OnNumber(s, id); return TRUE;
        case kFont:
            if (code == CBN_SELENDOK && !s.filling) OnFont(s);
            else if (code == CBN_CLOSEUP) DestroyComboTip(s.session);
            return TRUE;
        case kStyle:
        case kFrame: if (code == CBN_SELENDOK && !s.filling) OnOption(s, id); return TRUE;
        case kColour: if (code == CBN_SELENDOK && !s.filling) OnColour(s); return TRUE;
    }
    return FALSE;
}

}  // namespace

LONG CountPublicWatermarks(HWND dlg) {
    State s;
    s.dlg = dlg;
    return CountShared(s, true);
}

LONG CountPrivateWatermarks(HWND dlg) {
    State s;
    s.dlg = dlg;
    return CountShared(s, false);
}

INT_PTR CALLBACK WatermarkSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<State>(dlg);
    switch (message) {
        case WM_INITDIALOG:
            s = Adopt<State>(dlg, lp);
            s->dlg = dlg;
            Init(*s);
            return FALSE;
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi || (mi->CtlID != static_cast<UINT>(kColour) && mi->CtlID != static_cast<UINT>(kStyle) &&
                        mi->CtlID != static_cast<UINT>(kFrame)))
                return FALSE;
            mi->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            return s && item && item->hDC && Draw(*s, item) ? TRUE : FALSE;
        }
        case WM_COMMAND: return s ? OnCommand(*s, wp) : FALSE;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (!s || !hdr || hdr->code != static_cast<UINT>(UDN_DELTAPOS)) return FALSE;
            const auto* delta = reinterpret_cast<const NMUPDOWN*>(lp);
            LONG pos = delta->iPos + delta->iDelta;
            pos = pos < -100 ? -100 : pos > 100 ? 100 : pos;
            if (hdr->idFrom == static_cast<UINT_PTR>(kXSpin)) SendMessageW(GetDlgItem(dlg, kXBar), TBM_SETPOS, TRUE, pos);
            else if (hdr->idFrom == static_cast<UINT_PTR>(kYSpin)) SendMessageW(GetDlgItem(dlg, kYBar), TBM_SETPOS, TRUE, -pos);
            else return FALSE;
            return TRUE;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (s && lp) OnTrack(*s, reinterpret_cast<HWND>(lp));
            return TRUE;
        case kSwitchMessage:
            if (s) SwitchToSelected(*s);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpTable) ? TRUE : FALSE;
        case WM_DESTROY:
            if (s) {
                FreeItems(*s);
                ClearControlTips(FrameworkArea(s->session), dlg);
                for (HWND tip : {s->stopTip, s->yTip, s->xTip})
                    if (tip) DestroyWindow(tip);
                Release<State>(dlg);
            }
            return FALSE;
    }
    return FALSE;
}
