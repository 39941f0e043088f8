// The Watermark Setting dialog's list and the controls of its current watermark: the small helpers
// on the list items and records, the enabling rules, the controls shown from the current watermark
// and the list filled, freed and selected.
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "base/watermark_order.h"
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
#include "dialogs/watermark/watermark_dialog_parts.h"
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
#include "texts/message_ids.h"

using namespace stampkit;

namespace {

// Keeps three things in step: the rows of the watermark list box, the current record WmkInfo in
// the document settings, and the dialog's controls. FillList hangs a heap copy of a record on each
// row, SelectCurrent loads the row at wWmkListPos into WmkInfo and sets sharedBits, and RefreshAll
// shows WmkInfo in the controls and applies the enabling rules. Code that sets controls raises
// filling around its messages, so that the notifications they cause are not stored as edits.
// FreeItems finds the copies through the rows, so it has to run while the list box still has them.
const int kEditorSet[] = {IDC_WATERMARK_SETTING_WM_NAME,
                          IDC_WATERMARK_SETTING_WM_NAME_EDIT,
                          IDC_WATERMARK_SETTING_WM_STRING,
                          IDC_WATERMARK_SETTING_WM_STRING_EDIT,
                          IDC_WATERMARK_SETTING_WM_DELETE,
                          IDC_WATERMARK_SETTING_WM_FONT,
                          IDC_WATERMARK_SETTING_WM_FONT_LIST,
                          IDC_WATERMARK_SETTING_WM_STYLE,
                          IDC_WATERMARK_SETTING_WM_STYLE_LIST,
                          IDC_WATERMARK_SETTING_WM_COLOR,
                          IDC_WATERMARK_SETTING_WM_COLOR_LIST,
                          IDC_WATERMARK_SETTING_WM_TEXT_DENSITY,
                          IDC_WATERMARK_SETTING_WM_TEXT_DENSITY_ICON,
                          IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT,
                          IDC_WATERMARK_SETTING_WM_TEXT_DENSITY_SLIDER,
                          IDC_WATERMARK_SETTING_WM_DENSITY_THICK,
                          IDC_WATERMARK_SETTING_WM_DENSITY_THICK_EDIT,
                          IDC_WATERMARK_SETTING_WM_DENSITY_THICK_SPIN,
                          IDC_WATERMARK_SETTING_WM_SIZE,
                          IDC_WATERMARK_SETTING_WM_SIZE_EDIT,
                          IDC_WATERMARK_SETTING_WM_SIZE_SPIN,
                          IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE,
                          IDC_WATERMARK_SETTING_WM_BOX,
                          IDC_WATERMARK_SETTING_WM_BOX_LIST,
                          IDC_WATERMARK_SETTING_WM_SHARING,
                          IDC_WATERMARK_SETTING_WM_TRANSPARENT,
                          IDC_WATERMARK_SETTING_WM_FIRST_PAGE,
                          IDC_WATERMARK_SETTING_WM_REPEAT,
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
                          IDC_WATERMARK_SETTING_WM_ANGLE,
                          IDC_WATERMARK_SETTING_WM_ANGLE_EDIT,
                          IDC_WATERMARK_SETTING_WM_ANGLE_SPIN,
                          IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE,
                          IDC_WATERMARK_SETTING_DEFAULT,
                          0};

}  // namespace

namespace wmkdlg {

// On while Add makes its item, so that selecting it takes the new item's record.
bool g_adding = false;

// Null when the session has no settings; the functions here test for that before they use the
// result.
OEMDEV* Doc(const State& s) { return GetDocSettings(s.session); }
HWND Item(const State& s, int id) { return GetDlgItem(s.dlg, id); }
HWND List(const State& s) { return Item(s, kList); }
// An error answer is negative and becomes 0, so loops over the rows simply do not run.
LONG Count(const State& s) {
    const LRESULT n = SendMessageW(List(s), LB_GETCOUNT, 0, 0);
    return n > 0 ? static_cast<LONG>(n) : 0;
}
// Gives null for an index outside the list, for a failed query and for a row whose data is 0, as
// FreeItems leaves it. The item still belongs to its row.
WatermarkListItem* ItemAt(const State& s, LONG i) {
    if (i < 0 || i >= Count(s)) return nullptr;
    const LRESULT data = SendMessageW(List(s), LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    return data == LB_ERR || !data ? nullptr : reinterpret_cast<WatermarkListItem*>(data);
}
// Without a selection this is LB_ERR, which is -1; ItemAt turns that into null.
LONG Selection(const State& s) { return static_cast<LONG>(SendMessageW(List(s), LB_GETCURSEL, 0, 0)); }
// The text of list item i (the watermark's name as the list shows it); empty when it does not fit.
void ListText(HWND list, LONG i, WCHAR (&out)[62]) {
    out[0] = 0;
    // The longest text that fits has 61 characters, as the terminator needs the last place.
    if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < 62)
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(out));
}
// Two answers count as a refusal; every other value, 0 included, does not.
bool Refused(LONG answer) { return answer == 100 || answer == 101; }
LONG Constraints(const State& s, WORD control) {
    return DoConstraintsCore(FALSE, s.dlg, s.stopTip, control, -1, nullptr, 0);
}
void Hint(const State& s) { ShowHintText(s.dlg, s.session, kDialog, FALSE); }
ChangeRoad Road(const State& s, WORD control) { return PopupRoad(s.dlg, s.session, s.stopTip, control, kDialog); }
bool Checked(const State& s, int id) { return IsDlgButtonChecked(s.dlg, id) == BST_CHECKED; }
void Warn(const State& s, LONG text, LONG second, LONG low, LONG high) {
    MsgBoxById(s.dlg, MSG_SETTING_ERROR, text, second, MB_OK | MB_ICONWARNING, low, high);
}

// Clears chars + 1 characters and copies at most chars, so the field always ends in a zero and
// must have room for that extra one. Clearing the whole field also removes the tail of a longer
// old text, which SameRecord would otherwise see as a difference. The work is done in bytes
// because a record may stand at any address.
void WriteField(WatermarkRecord& r, size_t offset, size_t chars, const WCHAR* text) {
    BYTE* at = reinterpret_cast<BYTE*>(&r) + offset;
    std::memset(at, 0, (chars + 1) * sizeof(WCHAR));
    const size_t n = static_cast<size_t>(lstrlenW(text));
    std::memcpy(at, text, (n < chars ? n : chars) * sizeof(WCHAR));
}
void TitleOf(const WatermarkRecord& r, WCHAR (&out)[32]) { ReadField(r, offsetof(WatermarkRecord, szWmkTitle), out); }
// Compares raw bytes, so characters left behind a text's terminator count as a difference too.
bool SameRecord(const WatermarkRecord& a, const WatermarkRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Rows without an item count neither as shared nor as private.
LONG CountShared(const State& s, bool shared) {
    LONG n = 0;
    for (LONG i = 0, count = Count(s); i < count; ++i)
        if (const WatermarkListItem* item = ItemAt(s, i)) n += (item->bShared != 0) == shared ? 1 : 0;
    return n;
}

void Sample(const State& s) {
    // The sample block gets the current record first, so that the repaint asked for next draws the
    // new values.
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
    // The sheet needs the page's handle to know which page has changes to apply; the dialog itself
    // is not a page of the sheet.
    if (HWND sheet = GetParent(page)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    MarkEasySetChanged(page, s.session);
}

void ShareBitsToEngine(const State& s) {
    // Only 1 sets the engine's flag; both 2 and the starting 0 clear it. Call this after each
    // change of sharedBits, or the engine judges by the previous watermark.
    if (ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session)))
        area->bWatermarkSharing = s.sharedBits == 1;
}

// ---- Enabling ----

void Enable(const State& s, int id, bool on) {
    HWND c = Item(s, id);
    if (!c) return;
    // Enabled only while shown (its own style: the dialog is not visible yet while it starts).
    const bool shown = (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) != 0;
    // Focus has to leave before the control is disabled, otherwise the keyboard would stay with a
    // control that takes no input. The Down button passes it to the previous control, the others
    // to the next.
    if (!(on && shown) && GetFocus() == c) SendMessageW(s.dlg, WM_NEXTDLGCTL, id == kDown ? 1 : 0, FALSE);
    EnableWindow(c, on && shown);
}

// The rules run from general to strict and the last call for a control wins: first the editor
// controls are switched on, then the single rules apply, then a locked editor and a missing
// permission switch controls off. Changing this order would let a weaker rule turn a forbidden
// control back on.
void EnableRules(State& s) {
    const OEMDEV* o = Doc(s);
    if (!o) return;
    const LONG S = CountShared(s, true), P = CountShared(s, false), total = S + P;
    const bool W = s.mayShare, C = s.sharedBits == 1, K = o->WmkInfo.szKey[0] != 0;
    // A private watermark can be edited by anyone, a shared one only by a user who may write the
    // shared list. An empty list leaves nothing to edit.
    const bool editor = (C ? W : true) && total > 0;
    if (editor)
        for (const int* id = kEditorSet; *id; ++id) Enable(s, *id, true);
    // Toggling the box moves the watermark to the other kind, so the other kind must have room,
    // and a shared one with a key cannot become private. With 30 shared and 19 private, a shared
    // one without a key can still be made private, but a private one cannot be shared.
    Enable(s, kShared, W && (C ? P < kPrivateMax && !K : S < kSharedMax) && total > 0);
    // With 20 private and 5 shared, a user who may share can still add, while any other user
    // cannot.
    Enable(s, kAdd, W ? (S < kSharedMax || P < kPrivateMax) : P < kPrivateMax);
    // A private watermark can be deleted whenever the list has one; a shared one needs the right
    // to share and an empty key.
    Enable(s, kDelete, (C ? W && !K : true) && total > 0);
    Enable(s, kUp, o->wWmkListPos > 0 && total > 0);
    // The position counts from 0: with 3 rows, position 1 gives 2 < 3 and Down is on, position 2
    // gives 3 < 3 and it is off.
    Enable(s, kDown, o->wWmkListPos + 1 < total);
    for (int id : {kTransparent, kFirstPage, kRepeat, kDefault}) Enable(s, id, total > 0);
    // This pass follows the single rules, so a control named in the set ends disabled whatever
    // they decided.
    if (!editor)
        for (const int* id = kEditorSet; *id; ++id) Enable(s, *id, false);
    // Comes last so that nothing above can enable a control for a user without change permission.
    if (!HasChangePermission(s.session))
        for (const int* id = kPermissionSet; *id; ++id) Enable(s, *id, false);
}

// ---- Controls from the current watermark ----

void SetSpin(const State& s, int spin, LONG value) { SendMessageW(Item(s, spin), UDM_SETPOS32, 0, value); }

void ShowEdits(State& s) {
    const OEMDEV* o = Doc(s);
    if (!o) return;
    // SetDlgItemTextW makes an edit send EN_CHANGE just as typing does; the raised count marks it
    // as the dialog's own doing.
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
        // The first row with the colour wins, while the picker row is the last one whose data
        // reaches kPickedColour.
        if (data == colour && chosen < 0) chosen = i;
        if (data >= kPickedColour) picker = i;
    }
    // A colour that no row holds is stored in the picker row, which is then selected. Without such
    // a row chosen stays -1, and the combo box shows no selection.
    if (chosen < 0 && picker >= 0) {
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(picker), static_cast<LPARAM>(colour));
        chosen = picker;
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// The bar, the spin and the edit show one value, so all three are set together under one raised
// count.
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
    // Works on a copy, so all controls show the same state even if a message sent below leads to a
    // change of the document.
    const WatermarkRecord w = o->WmkInfo;
    ++s.filling;
    WCHAR face[32];
    ReadField(w, offsetof(WatermarkRecord, szFontName), face);
    HWND font = Item(s, kFont);
    LRESULT pick = -1;
    for (LRESULT i = 0, n = SendMessageW(font, CB_GETCOUNT, 0, 0); i < n && pick < 0; ++i) {
        WCHAR item[LF_FACESIZE + 1] = {};
        // The buffer holds LF_FACESIZE characters and a terminator; a longer entry is not fetched
        // and compares as an empty text.
        if (SendMessageW(font, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) <= LF_FACESIZE)
            SendMessageW(font, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        if (lstrcmpW(item, face) == 0) pick = i;
    }
    // When the record's font is not in the list, pick is still -1 and this clears the selection.
    SendMessageW(font, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
    SetSpin(s, kSizeSpin, w.wSize);
    SetNumber(s.dlg, kSizeEdit, w.wSize);
    Select(s.dlg, kStyle, w.nStyle);
    SetSpin(s, kAngleSpin, w.nAngle);
    SetNumber(s.dlg, kAngleEdit, w.nAngle);
    --s.filling;
    // Grey models show the colour as a density, the reverse of its low byte: 0x404040 has 64 there
    // and gives 191, black gives 255 and white 0. ShowDensity raises filling itself, and
    // CB_SETCURSEL in SelectColour sends no change notification.
    if (s.grey)
        ShowDensity(s, 255 - (w.crColor & 0xFF));
    else
        SelectColour(s);
    ++s.filling;
    Select(s.dlg, kFrame, w.wFrame);
    SetSpin(s, kXSpin, w.ptWmkPos.x);
    SendMessageW(Item(s, kXBar), TBM_SETPOS, TRUE, w.ptWmkPos.x);
    SetNumber(s.dlg, kXEdit, w.ptWmkPos.x);
    SetSpin(s, kYSpin, w.ptWmkPos.y);
    SetNumber(s.dlg, kYEdit, w.ptWmkPos.y);
    // A vertical track bar has its minimum at the top, so the sign is turned to place a greater y
    // higher: y = 30 sets the bar to -30.
    SendMessageW(Item(s, kYBar), TBM_SETPOS, TRUE, -w.ptWmkPos.y);
    CheckDlgButton(s.dlg, kShared, s.sharedBits == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dlg, kTransparent, w.bBkGrnd ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dlg, kFirstPage, w.bFstPg ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dlg, kRepeat, w.bMultiStamp ? BST_CHECKED : BST_UNCHECKED);
    --s.filling;
}

// Only shows what is already set: WmkInfo, sharedBits and wWmkListPos must be right before the
// call, as SelectCurrent leaves them.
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
    // Drawing stays off while rows are added and must come back on after the loop; the failure
    // paths use break, not return, for that reason.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const WatermarkOrderEntry& e : lists->order) {
        auto* item = static_cast<WatermarkListItem*>(LocalAlloc(LPTR, sizeof(WatermarkListItem)));
        if (!item) break;
        item->bShared = e.bPublic ? 1 : 0;
        // The entry's kind decides which list is searched, so a shared and a private watermark of
        // the same name stay apart. If no record matches, the item keeps the zeros from LPTR.
        for (const WatermarkRecord& r : e.bPublic ? lists->shared : lists->own)
            if (IsSameWatermarkName(&e, &r)) {
                item->record = r;
                break;
            }
        WCHAR name[32] = {};
        std::memcpy(name, e.szName, sizeof name);
        // Ends the name even when all 32 characters are in use, which cuts it to 31.
        name[31] = 0;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (at < 0) {
            // No row has taken the item yet, so it is freed here; the rows added before stay in
            // the list.
            LocalFree(item);
            break;
        }
        // From here on the row holds the item, and FreeItems releases it. The index comes from
        // LB_ADDSTRING, so the item meets its own text wherever the list box put it.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void FreeItems(State& s) {
    for (LONG i = 0, n = Count(s); i < n; ++i)
        if (WatermarkListItem* item = ItemAt(s, i)) {
            // The row's data is cleared before the memory goes, so ItemAt cannot return a freed
            // item and a second call frees nothing twice.
            SendMessageW(List(s), LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
            LocalFree(item);
        }
}

// The item at wWmkListPos becomes the current one.
void SelectCurrent(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    const LONG n = Count(s);
    // A position behind the last row, such as 5 in a list of 5, falls back to 0. That changes the
    // document, so the page is told.
    if (n > 0 && o->wWmkListPos >= n) {
        o->wWmkListPos = 0;
        TellChanged(s);
    }
    if (WatermarkListItem* item = ItemAt(s, o->wWmkListPos)) {
        const WatermarkRecord r = item->record;
        WCHAR title[32];
        TitleOf(r, title);
        // A record without a title is not taken over, except while Add is making its item. An
        // equal record is not written again.
        if (!SameRecord(r, o->WmkInfo) && (g_adding || title[0])) o->WmkInfo = r;
        s.sharedBits = item->bShared ? 1 : 2;
        // Reads the sharedBits set just above, so it cannot come earlier.
        ShareBitsToEngine(s);
        SendMessageW(List(s), LB_SETCURSEL, o->wWmkListPos, 0);
    }
    // Runs even when no item was found, so an emptied list still gets its controls disabled.
    EnableRules(s);
}

// Moves only the highlight back to the document's position; WmkInfo and sharedBits stay as they
// are.
void Reselect(State& s) {
    if (const OEMDEV* o = Doc(s)) SendMessageW(List(s), LB_SETCURSEL, o->wWmkListPos, 0);
}

}  // namespace wmkdlg
