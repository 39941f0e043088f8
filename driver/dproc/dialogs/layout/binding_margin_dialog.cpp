// The Binding Margin Setting popup (117) of the Layout page: the binding margin of the front and back
// side in whole millimetres or hundredths of an inch (both kept), and whether the page moves as it is
// or is made smaller. Accepted values are written at once; Cancel puts the record back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "base/sheet_layout_rules.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/work_area.h"
#include "dialogs/layout/layout_dialogs.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/user.h"
#include "ids/layout_popups_ids.h"

namespace {

// Keeps the binding margins of a document in step between the edits, the spin controls and the
// record. Each margin is held twice, in millimetres and in hundredths of an inch; ReadSide parses
// the edit in the unit the record names and stores both. Setting an edit's text raises EN_CHANGE,
// so typing, spinning and the dialog's own updates all pass through OnTyping, and two flags keep
// these echoes from running in circles. OnInit saves a copy of the session's settings before the
// popup changes them, and Cancel restores it.
enum : int {
    kModeGroup = IDC_LAYOUT_POPUPS_BIND_SHIFT_MODE,
    kPicture = IDC_LAYOUT_POPUPS_BIND_SHIFT_MODE_PICTURE,
    kParallel = IDC_LAYOUT_POPUPS_BIND_SHIFT_PARALLEL,
    kStretch = IDC_LAYOUT_POPUPS_BIND_SHIFT_AUTO,
    kFrontLabel = IDC_LAYOUT_POPUPS_BIND_SHIFT_FRONT,
    kFront = IDC_LAYOUT_POPUPS_BIND_SHIFT_FRONT_EDIT,
    kFrontSpin = IDC_LAYOUT_POPUPS_BIND_SHIFT_FRONT_SPIN,
    kFrontRange = IDC_LAYOUT_POPUPS_BIND_SHIFT_FRONT_RANGE,
    kBackLabel = IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK,
    kBackIcon = IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_ICON,
    kBack = IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_EDIT,
    kBackSpin = IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_SPIN,
    kBackRange = IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_RANGE,
    kSame = IDC_LAYOUT_POPUPS_BIND_SHIFT_SAME,
    kUnitGroup = IDC_LAYOUT_POPUPS_BIND_SHIFT_UNIT,
    kMm = IDC_LAYOUT_POPUPS_BIND_SHIFT_MM,
    kInch = IDC_LAYOUT_POPUPS_BIND_SHIFT_INCH,
    kStatic = IDC_LAYOUT_POPUPS_SEPARATOR,
    kDefault = IDC_LAYOUT_POPUPS_DEFAULT,
    kHelp = 9,
    kHintIcon = IDC_LAYOUT_POPUPS_HINT_LAMP,
};
constexpr WORD kDialog = 117;

// Shared by the constraint and change calls of this popup. OnInit creates it, and WM_DESTROY
// destroys it and sets it back to null.
HWND g_toolTip = nullptr;

// Enabled only while shown; the control's own style counts, since the popup itself is not yet
// visible while it opens.
void EnableShown(HWND control, bool enable) {
    if (control) EnableWindow(control, enable && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0);
}

// Null when the dialog has no settings. The helpers below use the result unchecked; they rely on
// OnInit and the dialog procedure stopping early in that case.
OEMDEV* Settings(HWND dlg) { return GetDocSettings(PageOf(dlg)); }
const ModelData* Model() { return ProcModel(); }
bool Inch(const OEMDEV* o) { return o->byBindingUnit != 0; }
LONG Rules(HWND dlg, int id) { return DoConstraintsCore(FALSE, dlg, g_toolTip, static_cast<WORD>(id), -1, nullptr, 0); }

// Rounds to the nearest hundredth of an inch for values from 0 up, 127 being half of the divisor.
// 10 mm gives 10127 / 254 = 39, which is 0.39 inch.
LONG MmToInch(LONG n) { return (n * 1000 + 127) / 254; }
// Rounds in two steps, first to tenths of a millimetre and then to whole ones: 39 gives 9956 / 100
// = 99, then 104 / 10 = 10 mm.
LONG InchToMm(LONG i) { return ((i * 254 + 50) / 100 + 5) / 10; }

struct SideLimits {
    LONG mmLo, mmHi, inLo, inHi;
};
// The lower inch limit is rounded up and the upper one down, so the inch range never reaches
// outside the millimetre range. For 0 to 50 mm that gives 0 to 196, since 50000 / 254 is 196.85.
// MmToInch(50) is 197, one above that limit, so a converted value may still need clamping.
SideLimits Limits(int side) {
    LONG lo = 0, hi = 50;
    // Both limits are set again on failure, in case the call has changed one of them.
    if (!GetSettingRange(side == 0 ? "BindShift_Front" : "BindShift_Back", &lo, &hi)) lo = 0, hi = 50;
    return {lo, hi, (lo * 1000 + 253) / 254, hi * 1000 / 254};
}
int Edit(int side) { return side == 0 ? kFront : kBack; }
int Spin(int side) { return side == 0 ? kFrontSpin : kBackSpin; }

std::u16string Widen(const char* s) { return std::u16string(s, s + std::strlen(s)); }
std::u16string Hundredths(LONG i) {
    WCHAR b[32] = {};
    FormatFixed2(i, b, 32);
    return b;
}
std::u16string Whole(LONG n) { return Widen(std::to_string(n).c_str()); }
std::u16string ValueText(LONG v, bool inch) { return inch ? Hundredths(v) : Whole(v); }
std::u16string EditText(HWND dlg, int id) {
    WCHAR t[32] = {};
    GetDlgItemTextW(dlg, id, t, 32);
    return t;
}

void ShowLimits(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    const bool inch = Inch(o);
    for (int side = 0; side < 2; ++side) {
        const SideLimits l = Limits(side);
        const LONG lo = inch ? l.inLo : l.mmLo, hi = inch ? l.inHi : l.mmHi;
        const std::u16string loText = ValueText(lo, inch), hiText = ValueText(hi, inch);
        const std::u16string label = (inch ? u"inch [" : u"mm [") + loText + u"..." + hiText + u"]";
        SetDlgItemTextW(dlg, side == 0 ? kFrontRange : kBackRange, label.c_str());
        // The edit takes as many characters as the longer of the two limit texts; with 0 and 50
        // that is two.
        SendDlgItemMessageW(dlg, Edit(side), EM_LIMITTEXT, std::max(loText.size(), hiText.size()), 0);
        // The low word carries the upper limit and the high word the lower one. The spin control
        // counts in the displayed unit, so an inch position is in hundredths.
        SendDlgItemMessageW(dlg, Spin(side), UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(hi), static_cast<WORD>(lo)));
    }
}

// Setting the text runs OnTyping before the call returns, which may store the side again from the
// displayed text. The value for the spin position is therefore read from the record beforehand.
void ShowValue(HWND dlg, int side) {
    const OEMDEV* o = Settings(dlg);
    const bool inch = Inch(o);
    const LONG v =
        inch ? (side == 0 ? o->nBindingUp_Inch : o->nBindingDown_Inch) : (side == 0 ? o->nBindingUp : o->nBindingDown);
    SetDlgItemTextW(dlg, Edit(side), ValueText(v, inch).c_str());
    SendDlgItemMessageW(dlg, Spin(side), UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(v), 0));
}
void ShowValues(HWND dlg) {
    ShowValue(dlg, 0);
    ShowValue(dlg, 1);
}

// Both units are copied, so the back side does not pick up a rounding difference from a new
// conversion.
void CopyFrontToBack(OEMDEV* o) {
    o->nBindingDown = o->nBindingUp;
    o->nBindingDown_Inch = o->nBindingUp_Inch;
}

void Store(OEMDEV* o, int side, LONG mm, LONG inch) {
    if (side == 0)
        o->nBindingUp = static_cast<SHORT>(mm), o->nBindingUp_Inch = static_cast<SHORT>(inch);
    else
        o->nBindingDown = static_cast<SHORT>(mm), o->nBindingDown_Inch = static_cast<SHORT>(inch);
}

// Reads a side from its edit; both fields are stored when the value is accepted.
bool ReadSide(HWND dlg, int side, bool clamp) {
    const std::u16string text = EditText(dlg, Edit(side));
    if (text.empty()) return false;
    OEMDEV* o = Settings(dlg);
    const SideLimits l = Limits(side);
    if (Inch(o)) {
        LONG i = ParseHundredths(text.c_str());
        if (i < l.inLo || i > l.inHi) {
            if (!clamp) return false;
            i = i < l.inLo ? l.inLo : l.inHi;
        }
        // The typed unit is stored exactly and the other one is derived from it.
        Store(o, side, InchToMm(i), i);
        return true;
    }
    BOOL ok = FALSE;
    LONG n = static_cast<LONG>(GetDlgItemInt(dlg, Edit(side), &ok, TRUE));
    if (n < l.mmLo || n > l.mmHi) {
        if (!clamp) return false;
        n = n < l.mmLo ? l.mmLo : l.mmHi;
    }
    Store(o, side, n, MmToInch(n));
    return true;
}

// A duplex value of 1 means one-sided printing, where the back side has no margin of its own.
// Otherwise the back controls are usable only while "same" is off. The permission check comes
// last, so that it overrides the enabling done above it.
void UpdateEnabled(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    const bool twoSided = o->nDuplex != 1;
    EnableShown(GetDlgItem(dlg, kSame), twoSided);
    for (int id : {kBackLabel, kBack, kBackSpin, kBackRange})
        EnableShown(GetDlgItem(dlg, id), twoSided && o->bBindingSame == 0);
    if (!HasChangePermission(PageOf(dlg)))
        for (int id : {kModeGroup, kParallel, kStretch, kFrontLabel, kFront, kFrontSpin, kFrontRange, kBackLabel, kBack,
                       kBackSpin, kBackRange, kSame, kUnitGroup, kMm, kInch, kDefault})
            EnableWindow(GetDlgItem(dlg, id), FALSE);
}

void ShowChoices(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    CheckRadioButton(dlg, kMm, kInch, Inch(o) ? kInch : kMm);
    CheckDlgButton(dlg, kSame, o->bBindingSame ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dlg, kParallel, kStretch, o->nBindingMode ? kStretch : kParallel);
}

// Keeps digits (and the point for inch); the dialog's own rewrite raises no second reading.
bool g_filtering = false;
// For example, "1a2" becomes "12". An edit that is already fine is left alone, because a rewrite
// puts the caret at the end and would disturb typing in the middle.
void FilterEdit(HWND dlg, int id, bool point) {
    const std::u16string t = EditText(dlg, id);
    std::u16string kept;
    for (char16_t c : t)
        if ((c >= u'0' && c <= u'9') || (point && c == u'.')) kept += c;
    if (kept == t) return;
    // SetDlgItemTextW raises EN_CHANGE before it returns; with the flag set, that nested OnTyping
    // returns at once.
    g_filtering = true;
    SetDlgItemTextW(dlg, id, kept.c_str());
    SendDlgItemMessageW(dlg, id, EM_SETSEL, kept.size(), static_cast<LPARAM>(kept.size()));
    g_filtering = false;
}

// Tells whether the current EN_CHANGE comes from OnSpin, and clears the mark so that it counts for
// one change only.
bool TakeSpinEcho(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    if (!w || !(w->dwFlags & FRAMEWORK_FLAG_SPIN_EDIT)) return false;
    w->dwFlags &= ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
    return true;
}

// Handles one change of an edit: filter the text, move the spin position to match, then store the
// value if it is in range. A value out of range, perhaps half typed, leaves the record at the last
// accepted one.
void OnTyping(HWND dlg, int side) {
    if (g_filtering) return;
    OEMDEV* o = Settings(dlg);
    const bool inch = Inch(o);
    FilterEdit(dlg, Edit(side), inch);
    if (!TakeSpinEcho(PageOf(dlg))) {
        const std::u16string t = EditText(dlg, Edit(side));
        // In millimetres the text is still parsed as hundredths and then rounded to a whole
        // number: "12" gives 1200, then 120, then 125 / 10 = 12.
        const LONG pos = inch ? ParseHundredths(t.c_str()) : (ParseHundredths(t.c_str()) / 10 + 5) / 10;
        SendDlgItemMessageW(dlg, Spin(side), UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
    }
    ReadSide(dlg, side, false);
    // Writing the back edit raises its own EN_CHANGE, and that nested call stores the back side
    // and moves its spin position.
    if (side == 0 && o->bBindingSame == 1) SetDlgItemTextW(dlg, kBack, EditText(dlg, kFront).c_str());
}

void OnSpin(HWND dlg, const NMUPDOWN* d) {
    const int side = static_cast<int>(d->hdr.idFrom) == kFrontSpin ? 0 : 1;
    const LRESULT range = SendDlgItemMessageW(dlg, Spin(side), UDM_GETRANGE, 0, 0);
    // The casts to SHORT restore the sign that LOWORD and HIWORD drop.
    const LONG hi = static_cast<SHORT>(LOWORD(range)), lo = static_cast<SHORT>(HIWORD(range));
    // The notification arrives before the control moves, so the new position is worked out here
    // and held within the range: 50 plus 1 stays 50 when 50 is the upper limit.
    const LONG pos = std::clamp<LONG>(d->iPos + d->iDelta, std::min(lo, hi), std::max(lo, hi));
    // Has to be set before the text below. Otherwise OnTyping would set the spin position while
    // the control has yet to apply its own step.
    if (FrameworkWorkArea* w = FrameworkArea(PageOf(dlg))) w->dwFlags |= FRAMEWORK_FLAG_SPIN_EDIT;
    SetDlgItemTextW(dlg, Edit(side), ValueText(pos, Inch(Settings(dlg))).c_str());
}

void OnSame(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_toolTip, kSame, kDialog), OEM_MEMBER(o, bBindingSame),
                IsDlgButtonChecked(dlg, kSame) == BST_CHECKED ? 1 : 0,
                [o](HWND d, SheetPage*) { CheckDlgButton(d, kSame, o->bBindingSame ? BST_CHECKED : BST_UNCHECKED); });
    // The record is asked, not the check box, so the front side is copied only if the change
    // really went in. Switching the box off leaves the back side at its last values.
    if (o->bBindingSame == 1) CopyFrontToBack(o);
    ShowValue(dlg, 1);
    UpdateEnabled(dlg);
}

// Converts through the record in a fixed order. The edits are first read in the old unit, then the
// unit changes, and limits and values are shown in the new one. The second reading clamps to the
// new limits: 50 mm appears as 197 hundredths, is cut to 196, and is stored with InchToMm(196) =
// 50. The last ShowValues displays the clamped result.
void OnUnit(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    ReadSide(dlg, 0, true);
    ReadSide(dlg, 1, true);
    const bool inch = IsDlgButtonChecked(dlg, kMm) != BST_CHECKED;
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_toolTip, inch ? kInch : kMm, kDialog), OEM_MEMBER(o, byBindingUnit),
                inch ? 1 : 0,
                [o](HWND d, SheetPage*) { CheckRadioButton(d, kMm, kInch, o->byBindingUnit ? kInch : kMm); });
    ShowLimits(dlg);
    ShowValues(dlg);
    ReadSide(dlg, 0, true);
    ReadSide(dlg, 1, true);
    ShowValues(dlg);
    UpdateEnabled(dlg);
}

void OnMode(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    const bool stretch = IsDlgButtonChecked(dlg, kParallel) != BST_CHECKED;
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_toolTip, stretch ? kStretch : kParallel, kDialog),
                OEM_MEMBER(o, nBindingMode), stretch ? 1 : 0, [o](HWND d, SheetPage*) {
                    CheckRadioButton(d, kParallel, kStretch, o->nBindingMode ? kStretch : kParallel);
                });
    UpdateEnabled(dlg);
    // The picture depends on the mode, and PictureIds is consulted again only when the control
    // repaints.
    if (HWND picture = GetDlgItem(dlg, kPicture)) InvalidateRect(picture, nullptr, TRUE);
}

void ShowRangeMessage(HWND dlg, bool inch) {
    const SideLimits l = Limits(0);  // one message serves both sides, with the front side's limits
    WCHAR head[2 * MESSAGE_POOL_CHARS + 1] = {}, entry[MESSAGE_POOL_CHARS + 1] = {},
                                        caption[MESSAGE_POOL_CHARS + 1] = {};
    GetMessageStr(2, head, MESSAGE_POOL_CHARS);
    GetMessageStr(inch ? 41 : 40, entry, MESSAGE_POOL_CHARS);
    GetMessageStr(1, caption, MESSAGE_POOL_CHARS);
    AppendMessagePart(head, 2 * MESSAGE_POOL_CHARS + 1, entry, kMessageBlankLine);
    const std::u16string format = head;
    // The texts are the model's own; only the %d conversions (with a zero-padded width) are filled in.
    const LONG values[4] = {inch ? l.inLo / 100 : l.mmLo, inch ? l.inLo % 100 : l.mmHi, l.inHi / 100, l.inHi % 100};
    std::u16string wide;
    int used = 0;
    for (size_t k = 0; k < format.size(); ++k) {
        if (format[k] == u'%' && k + 1 < format.size()) {
            size_t e = k + 1;
            const bool zero = format[e] == u'0';
            int width = 0;
            while (e < format.size() && format[e] >= u'0' && format[e] <= u'9')
                width = width * 10 + (format[e++] - u'0');
            // Only %d with an optional width below 10 is replaced, and no more often than there
            // are values; any other percent sign is copied as text. A zero-padded width of 2 turns
            // 5 into "05", which hundredths need.
            if (e < format.size() && format[e] == u'd' && used < (inch ? 4 : 2) && width < 10) {
                std::u16string digits = Whole(values[used++]);
                while (static_cast<int>(digits.size()) < width) digits.insert(0, 1, zero ? u'0' : u' ');
                wide += digits;
                // Leaves k on the "d", and the loop's own step then moves past it.
                k = e;
                continue;
            }
        }
        wide += format[k];
    }
    MessageBoxW(dlg, wide.c_str(), caption, MB_ICONWARNING | MB_OK);
}

void OnOk(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    // The unit and the "same" choice go into the record first, because ReadSide and the branch
    // below depend on them.
    o->byBindingUnit = IsDlgButtonChecked(dlg, kInch) == BST_CHECKED ? 1 : 0;
    o->bBindingSame = IsDlgButtonChecked(dlg, kSame) == BST_CHECKED ? 1 : 0;
    if (!ReadSide(dlg, 0, false)) {
        ShowRangeMessage(dlg, Inch(o));
        FocusDlgItem(dlg, kFront);
        // The popup stays open after a bad value. What has been written so far stays in the
        // record, and Cancel can still take it back.
        return;
    }
    if (o->bBindingSame == 1) {
        CopyFrontToBack(o);
    } else if (!ReadSide(dlg, 1, false)) {
        ShowRangeMessage(dlg, Inch(o));
        FocusDlgItem(dlg, kBack);
        return;
    }
    o->nBindingMode = IsDlgButtonChecked(dlg, kStretch) == BST_CHECKED ? 1 : 0;
    EndDialog(dlg, IDOK);
}

// The inch margins are derived from the default millimetres. The controls are then filled from the
// record, which also happens when no defaults are available.
void OnDefault(HWND dlg) {
    FocusDlgItem(dlg, kDefault);
    OEMDEV* o = Settings(dlg);
    if (const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg))) {
        o->nBindingMode = d->nBindingMode;
        o->bBindingSame = d->bBindingSame;
        o->nBindingUp = d->nBindingUp;
        o->nBindingDown = d->nBindingDown;
        o->byBindingUnit = d->byBindingUnit;
        o->nBindingUp_Inch = static_cast<SHORT>(MmToInch(o->nBindingUp));
        o->nBindingDown_Inch = static_cast<SHORT>(MmToInch(o->nBindingDown));
        if (o->bBindingSame == 1) CopyFrontToBack(o);
    }
    ShowChoices(dlg);
    ShowLimits(dlg);
    ShowValues(dlg);
    Rules(dlg, 0);
    ShowHintText(dlg, PageOf(dlg), kDialog, FALSE);
    UpdateEnabled(dlg);
}

// In clip test mode the button passes the popup's controls to ClipTest_CheckItem, between a
// starting and an ending trace, and opens no help.
void OnHelpButton(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(u"Binding Margin Settings Dialog", TRUE);
        for (int id : {int(kModeGroup), int(kUnitGroup)}) ClipTest_CheckItem(dlg, id, 5, 0);
        for (int id : {int(kParallel), int(kStretch), int(kMm), int(kInch)}) ClipTest_CheckItem(dlg, id, 4, 0);
        for (int id : {int(kFrontLabel), int(kFrontRange), int(kBackLabel), int(kBackRange)})
            ClipTest_CheckItem(dlg, id, 2, 0);
        ClipTest_CheckItem(dlg, kSame, 3, 0);
        for (int id : {int(IDOK), int(IDCANCEL), int(kDefault), int(kHelp)}) ClipTest_CheckItem(dlg, id, 1, 0);
        ClipTest_Trace(u"Binding Margin Settings Dialog", FALSE);
        return;
    }
    ShowDriverHelp(dlg, HELP_CONTEXT, 2290);
}

// The picture of the mode for the sheet kind and binding edge: image and mask.
std::pair<WORD, WORD> PictureIds(const OEMDEV* o) {
    const LONG kind = GetPreviewSheetKind(Model(), o->nOrientation, o);
    const LONG edge = GetBindingEdge(Model(), o->nOrientation, o);
    const bool stretch = o->nBindingMode != 0;
    const WORD base = stretch ? 6 : 0;  // the stretch pictures follow the parallel ones by 6
    if (kind == 2) {
        if (edge == 2 || edge == 17) return {WORD(1029 + base), WORD(1041 + base)};
        if (edge == 3) return stretch ? std::pair<WORD, WORD>{1080, 1081} : std::pair<WORD, WORD>{1076, 1077};
        if (edge == 5 || edge == 16) return {WORD(1028 + base), WORD(1040 + base)};
        return {WORD(1027 + base), WORD(1039 + base)};
    }
    if (edge == 1 || edge == 16) return {WORD(1025 + base), WORD(1037 + base)};
    if (edge == 6 || edge == 17) return {WORD(1026 + base), WORD(1038 + base)};
    if (edge == 7) return stretch ? std::pair<WORD, WORD>{1078, 1079} : std::pair<WORD, WORD>{1074, 1075};
    return {WORD(1024 + base), WORD(1036 + base)};
}

void DrawPicture(HWND dlg, const DRAWITEMSTRUCT* item) {
    const auto [image, mask] = PictureIds(Settings(dlg));
    HMODULE module = ProcImageResourceModule();
    HBITMAP pic = module ? LoadBitmapW(module, MAKEINTRESOURCEW(image)) : nullptr;
    HBITMAP and_ = module ? LoadBitmapW(module, MAKEINTRESOURCEW(mask)) : nullptr;
    // Both bitmaps are needed: the mask with SRCAND blacks out the shape on the background, and
    // SRCINVERT then puts the image into it. One without the other would leave a damaged picture,
    // so nothing is drawn.
    if (pic && and_) {
        BITMAP info = {};
        GetObjectW(pic, sizeof info, &info);
        HDC mem = CreateCompatibleDC(item->hDC);
        if (mem) {
            HGDIOBJ old = SelectObject(mem, and_);
            BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, info.bmWidth, info.bmHeight, mem, 0, 0, SRCAND);
            SelectObject(mem, pic);
            BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, info.bmWidth, info.bmHeight, mem, 0, 0, SRCINVERT);
            // A bitmap cannot be deleted while it is selected into a device context, so the old
            // one is selected back before the clean-up.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
    }
    if (pic) DeleteObject(pic);
    if (and_) DeleteObject(and_);
}

const HelpPair kHelpMap[] = {{kModeGroup, 2340},  {kPicture, 2340},     {kParallel, 2340},  {kStretch, 2340},
                             {kFrontLabel, 2300}, {kFront, 2300},       {kFrontSpin, 2300}, {kFrontRange, 2300},
                             {kBackLabel, 2310},  {kBackIcon, 2310},    {kBack, 2310},      {kBackSpin, 2310},
                             {kBackRange, 2310},  {kSame, 2320},        {kUnitGroup, 2330}, {kMm, 2330},
                             {kInch, 2330},       {kStatic, DWORD(-1)}, {kDefault, 9510},   {0, 0}};

void OnInit(HWND dlg, LPARAM lp) {
    // Comes first because Settings finds the record through the session kept here.
    popupkit::KeepSession(dlg, lp);
    popupkit::ApplyTexts(dlg, "Dlg_SetBindShift");
    CreateStopIconToolTips(dlg);
    g_toolTip = CreateToolTipWnd(dlg);
    StoreStopIconRectExp(dlg);
    OEMDEV* o = Settings(dlg);
    if (!o) return;
    Rules(dlg, 0);
    ShowHintText(dlg, PageOf(dlg), kDialog, FALSE);
    // Taken after the constraint pass and before the one-sided case below, so Cancel also undoes
    // the forced "same" setting.
    popupkit::TakeSessionCopy(PageOf(dlg));
    if (o->nDuplex == 1) {
        o->bBindingSame = 1;
        CopyFrontToBack(o);
    }
    // A mark left from earlier use would make OnTyping take the first change of an edit for a spin
    // step.
    if (FrameworkWorkArea* w = FrameworkArea(PageOf(dlg))) w->dwFlags &= ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
    for (int side = 0; side < 2; ++side) {
        SendDlgItemMessageW(dlg, Spin(side), UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dlg, Edit(side))), 0);
        if (SendDlgItemMessageW(dlg, Spin(side), UDM_GETBASE, 0, 0) != 10)
            SendDlgItemMessageW(dlg, Spin(side), UDM_SETBASE, 10, 0);
    }
    // The range must be set before the values, because a spin control moves a position outside its
    // range to the nearest limit.
    ShowLimits(dlg);
    ShowValues(dlg);
    ShowChoices(dlg);
    UpdateEnabled(dlg);
}

}  // namespace

INT_PTR CALLBACK BindingMarginDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    if (message == WM_INITDIALOG) {
        OnInit(dlg, lp);
        return TRUE;
    }
    // Messages can arrive before WM_INITDIALOG has kept the session, and the handlers below use
    // the settings without checking them.
    if (!Settings(dlg)) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            // Tested before the click filter, which would drop EN_CHANGE.
            if ((id == kFront || id == kBack) && code == EN_CHANGE) {
                OnTyping(dlg, id == kFront ? 0 : 1);
                return TRUE;
            }
            if (code != BN_CLICKED) return FALSE;
            switch (id) {
                case IDOK: OnOk(dlg); return TRUE;
                case IDCANCEL:
                    popupkit::RestoreSessionCopy(PageOf(dlg));
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp: OnHelpButton(dlg); return TRUE;
                case kDefault: OnDefault(dlg); return TRUE;
                case kMm:
                case kInch: OnUnit(dlg); return TRUE;
                case kParallel:
                case kStretch: OnMode(dlg); return TRUE;
                case kSame: OnSame(dlg); return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS)) return FALSE;
            if (static_cast<int>(h->idFrom) != kFrontSpin && static_cast<int>(h->idFrom) != kBackSpin) return FALSE;
            OnSpin(dlg, reinterpret_cast<const NMUPDOWN*>(lp));
            // A result of 0 lets the spin control carry out its step; anything else would cancel
            // it. A dialog procedure has to hand this value over through DWLP_MSGRESULT.
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID == kBackIcon)
                ReqDrawStopInfoIconExp(dlg, kBackIcon, item);
            else if (item->CtlID == kPicture)
                DrawPicture(dlg, item);
            else if (item->CtlID == kHintIcon)
                DrawBitmapItem(item);
            else
                return FALSE;
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpMap) ? TRUE : FALSE;
        case WM_DESTROY:
            if (g_toolTip) DestroyWindow(g_toolTip);
            g_toolTip = nullptr;
            return FALSE;
    }
    return FALSE;
}
