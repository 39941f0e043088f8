// The single-page Color Adjustment popup (197) of the models whose colour-adjustment kind is not 3:
// density, brightness and contrast, each a slider, an edit box and an up-down control; the kind
// chooses which of the three groups show, and the dialog shrinks to them.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/color_adjust_ids.h"
#include "texts/message_ids.h"

namespace {

// Runs a modal popup that edits three signed values of the document settings, each through a
// slider, an up-down control and an edit box kept in step. The edit box is the hub: slider moves
// write text into it, and its change notification parses the text, stores a valid number in the
// live settings and moves the slider. Because edits land in the live settings at once, opening
// copies them to the saved block and Cancel copies that block back. The group table drives layout,
// ranges, validation and defaults alike, so its order matters throughout.
constexpr WORD kDialog = 197;
constexpr int kDivider = IDC_COLOR_ADJUST_DENSITY_SEPARATOR, kDefault = IDC_COLOR_ADJUST_DEFAULT, kHelp = 9;

// A group's controls in the order the layout pairs them: label, slider, minimum, maximum, zero,
// edit, up-down, percent sign.
struct Group {
    // Indexed by the enum that follows, so a new control needs a place in both, and the loops in
    // LayOut that run to 8 must follow.
    int ids[8];
    LONG message;  // the OK check's message after entry 2
};
enum { kLabel, kSlider, kMin, kMax, kZero, kEdit, kSpin, kPercent };
// Rows stand in the order of kDensity, kBrightness and kContrast. LayOut also relies on it: it
// moves each row onto the one before it and takes the contrast row as the lowest.
const Group kGroups[3] = {
    {{IDC_COLOR_ADJUST_DNST_DENSITY, IDC_COLOR_ADJUST_DNST_DENSITY_SLIDER, IDC_COLOR_ADJUST_DNST_DENSITY_SCALE_MIN,
      IDC_COLOR_ADJUST_DNST_DENSITY_SCALE_MAX, IDC_COLOR_ADJUST_N0, IDC_COLOR_ADJUST_DNST_DENSITY_EDIT,
      IDC_COLOR_ADJUST_DNST_DENSITY_SPIN, IDC_COLOR_ADJUST_DNST_DENSITY_PERCENT},
     79},  // density
    {{IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS, IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_SLIDER, IDC_COLOR_ADJUST_N15,
      IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_SCALE_MAX, IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_SCALE_MID,
      IDC_COLOR_ADJUST_N0_EDIT, IDC_COLOR_ADJUST_N0_SPIN, IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_PERCENT},
     80},  // brightness
    {{IDC_COLOR_ADJUST_COL_ADJ_CONTRAST, IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SLIDER,
      IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SCALE_MIN, IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SCALE_MAX,
      IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SCALE_MID, IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_EDIT,
      IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SPIN, IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_PERCENT},
     81},  // contrast
};
enum { kDensity, kBrightness, kContrast };

// The pair of zeros ends the table; new entries go before it.
const HelpPair kHelpTable[] = {{IDC_COLOR_ADJUST_DNST_DENSITY, 6201},
                               {IDC_COLOR_ADJUST_DNST_DENSITY_SLIDER, 6201},
                               {IDC_COLOR_ADJUST_DNST_DENSITY_SCALE_MIN, 6201},
                               {IDC_COLOR_ADJUST_DNST_DENSITY_SCALE_MAX, 6201},
                               {IDC_COLOR_ADJUST_N0, 6201},
                               {IDC_COLOR_ADJUST_DNST_DENSITY_EDIT, 6201},
                               {IDC_COLOR_ADJUST_DNST_DENSITY_SPIN, 6201},
                               {IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS, 6200},
                               {IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_SLIDER, 6200},
                               {IDC_COLOR_ADJUST_N15, 6200},
                               {IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_SCALE_MAX, 6200},
                               {IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_SCALE_MID, 6200},
                               {IDC_COLOR_ADJUST_N0_EDIT, 6200},
                               {IDC_COLOR_ADJUST_N0_SPIN, 6200},
                               {IDC_COLOR_ADJUST_COL_ADJ_BRIGHTNESS_PERCENT, 6200},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST, 6210},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SLIDER, 6210},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SCALE_MIN, 6210},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SCALE_MAX, 6210},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SCALE_MID, 6210},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_EDIT, 6210},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_SPIN, 6210},
                               {IDC_COLOR_ADJUST_COL_ADJ_CONTRAST_PERCENT, 6210},
                               {IDC_COLOR_ADJUST_DEFAULT, 9510},
                               {0, 0}};

// Without model data the popup behaves as kind 1, which shows brightness and contrast.
LONG Kind() {
    const ModelData* m = ProcModel();
    return m ? m->Dlg_ColorAdjustType : 1;
}

// Kind 1 drops density, kind 2 keeps density alone, and any other kind shows all three groups.
bool Shown(LONG kind, int group) {
    if (kind == 1) return group != kDensity;
    if (kind == 2) return group == kDensity;
    return true;
}

// The limits come from the model, with -15 to 15 standing in when there is no model data. The
// values are stored as int8_t, so model limits have to fit in -128 to 127 or StoreEdit would cut
// them.
void Range(int group, LONG* lo, LONG* hi) {
    const ModelData* m = ProcModel();
    *lo = -15, *hi = 15;
    if (!m) return;
    if (group == kDensity)
        *lo = m->Dnst_Density_Min, *hi = m->Dnst_Density_Max;
    else if (group == kBrightness)
        *lo = m->ColAdj_Brightness_Min, *hi = m->ColAdj_Brightness_Max;
    else
        *lo = m->ColAdj_Contrast_Min, *hi = m->ColAdj_Contrast_Max;
}

// Gives a pointer into the settings, so callers both read and write through it; it is null only
// when the settings are.
int8_t* Field(OEMDEV* o, int group) {
    if (!o) return nullptr;
    return group == kDensity ? &o->nMonoDensity : group == kBrightness ? &o->nMonoBrightness : &o->nMonoContrast;
}

// A whole number of the text: an optional minus and at least one digit, nothing else.
bool ParseWhole(const WCHAR* text, LONG* out) {
    int i = 0;
    bool negative = false;
    // A minus counts only in first place: "-7" gives -7, while "-" alone, "1-2" and the empty text
    // are refused.
    if (text[0] == u'-') negative = true, i = 1;
    if (!text[i]) return false;
    LONG v = 0;
    for (; text[i]; ++i) {
        // The size test comes before the multiplication, so the largest v that goes on is 100000,
        // giving at most 1000009; a long row of digits is refused before LONG can overflow.
        if (text[i] < u'0' || text[i] > u'9' || v > 100000) return false;
        v = v * 10 + (text[i] - u'0');
    }
    *out = negative ? -v : v;
    return true;
}

// The edit's value when it is a whole number in range; the text is first cut at the first
// character that is neither a digit nor a minus.
bool EditValue(HWND dlg, int group, LONG* out, bool filter) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, kGroups[group].ids[kEdit], text, 64);
    if (filter) {
        // n stops at the first foreign character: for "12a" it is 2 and the edit is trimmed, for
        // "12" it reaches the end and the edit is left alone. A misplaced minus passes here and is
        // refused by ParseWhole.
        int n = 0;
        while (text[n] && ((text[n] >= u'0' && text[n] <= u'9') || text[n] == u'-')) ++n;
        if (text[n]) TrimNumericEditText(dlg, kGroups[group].ids[kEdit], text, TRUE, FALSE);
    }
    LONG lo, hi, v = 0;
    Range(group, &lo, &hi);
    // On failure the caller's value stays untouched, so half-typed text such as "-" never reaches
    // the settings.
    if (!ParseWhole(text, &v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Stores the edit's value when it is valid and moves the slider to it.
bool StoreEdit(HWND dlg, int group, bool filter) {
    // Text that fails leaves both the stored value and the slider at the last valid number. With
    // no settings the slider still moves and the result is true.
    LONG v = 0;
    if (!EditValue(dlg, group, &v, filter)) return false;
    if (int8_t* f = Field(GetDocSettings(PageOf(dlg)), group)) *f = static_cast<int8_t>(v);
    // TBM_SETPOS sends no scroll message back, so moving the slider from here does not start the
    // WM_HSCROLL path again.
    SendDlgItemMessageW(dlg, kGroups[group].ids[kSlider], TBM_SETPOS, TRUE, v);
    return true;
}

// Writes settings to controls for all three groups, hidden ones included. The slider is not set
// here: SetDlgItemInt raises EN_CHANGE, whose handler calls StoreEdit and moves it. The ranges
// must already be set, or the controls would clamp the positions to their old limits.
void ShowValues(HWND dlg) {
    OEMDEV* o = GetDocSettings(PageOf(dlg));
    if (!o) return;
    for (int g = 0; g < 3; ++g) {
        const LONG v = *Field(o, g);
        SendDlgItemMessageW(dlg, kGroups[g].ids[kSpin], UDM_SETPOS32, 0, v);
        SetDlgItemInt(dlg, kGroups[g].ids[kEdit], static_cast<UINT>(v), TRUE);
    }
}

// Child windows are placed in client coordinates while GetWindowRect answers in screen ones, hence
// the conversion before the point goes to MoveTo.
POINT ClientTopLeft(HWND dlg, int id) {
    RECT r = {};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    POINT p = {r.left, r.top};
    ScreenToClient(dlg, &p);
    return p;
}
LONG ScreenBottom(HWND dlg, int id) {
    RECT r = {};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    return r.bottom;
}

void MoveTo(HWND dlg, int id, int x, int y) {
    if (HWND w = GetDlgItem(dlg, id)) SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Kind 1 moves contrast onto brightness and brightness onto density; the groups not shown go and
// the divider and the buttons close up under the last one shown.
void LayOut(HWND dlg, LONG kind) {
    RECT dr = {};
    GetWindowRect(dlg, &dr);
    // This margin and the gap below are measured before anything moves, because they describe the
    // template's spacing that the shrunken dialog has to keep.
    const LONG below = dr.bottom - ScreenBottom(dlg, IDOK);
    RECT div = {};
    GetWindowRect(GetDlgItem(dlg, kDivider), &div);
    const LONG gap = div.top - ScreenBottom(dlg, kGroups[kContrast].ids[kZero]);
    if (kind == 1) {
        // Contrast must move first, while brightness still stands at its own place. The other way
        // round, brightness would already sit on density and contrast would land there too.
        for (int to = kBrightness; to >= kDensity; --to) {
            const Group& from = kGroups[to + 1];
            for (int i = 0; i < 8; ++i) {
                const POINT target = ClientTopLeft(dlg, kGroups[to].ids[i]);
                const POINT own = ClientTopLeft(dlg, from.ids[i]);
                // The zero mark keeps its own x and takes only the new row's height; the other
                // controls take both coordinates of their counterpart.
                MoveTo(dlg, from.ids[i], i == kZero ? own.x : target.x, target.y);
            }
        }
    }
    const int last = Shown(kind, kContrast) ? kContrast : Shown(kind, kBrightness) ? kBrightness : kDensity;
    const int lastRow = kind == 1 && last == kContrast ? kGroups[kContrast].ids[kZero] : kGroups[last].ids[kZero];
    // The distance the lower controls rise. With the divider at 310, the contrast zero mark ending
    // at 300 and the density one at 140, the gap is 10 and kind 2 gives 310 - 10 - 140 = 160. When
    // all groups show, it is 0.
    LONG shift = div.top - gap - ScreenBottom(dlg, lastRow);
    if (shift < 0) shift = 0;
    for (int id : {kDivider, IDOK, IDCANCEL, kHelp, kDefault}) {
        const POINT p = ClientTopLeft(dlg, id);
        MoveTo(dlg, id, p.x, p.y - shift);
    }
    GetWindowRect(dlg, &dr);
    // OK has moved up by now, so its new bottom plus the old margin gives the new lower edge; the
    // width and the top left corner stay.
    const LONG bottom = ScreenBottom(dlg, IDOK) + below;
    SetWindowPos(dlg, nullptr, 0, 0, dr.right - dr.left, bottom - dr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int g = 0; g < 3; ++g)
        if (!Shown(kind, g))
            for (int id : kGroups[g].ids) ShowDlgItem(dlg, id, FALSE);
}

// Prepares hidden groups as well, since ShowValues and OnDefault write to all three.
void SetUpGroups(HWND dlg) {
    for (int g = 0; g < 3; ++g) {
        const int* ids = kGroups[g].ids;
        LONG lo, hi;
        Range(g, &lo, &hi);
        SendDlgItemMessageW(dlg, ids[kEdit], EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCountL(lo, hi)), 0);
        SendDlgItemMessageW(dlg, ids[kSpin], UDM_SETRANGE32, static_cast<WPARAM>(lo), hi);
        HWND slider = GetDlgItem(dlg, ids[kSlider]);
        // The minimum is set without a redraw and the maximum with one, so the slider is painted
        // once with both limits in place.
        SendMessageW(slider, TBM_SETRANGEMIN, FALSE, lo);
        SendMessageW(slider, TBM_SETRANGEMAX, TRUE, hi);
        SendMessageW(slider, TBM_SETTICFREQ, 1, 0);
        // Page and line steps are both 1, so a click beside the thumb moves by a single unit, as
        // an arrow key does.
        SendMessageW(slider, TBM_SETPAGESIZE, 0, 1);
        SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
        WCHAR text[16];
        wnsprintfW(text, 16, u"%d", static_cast<int>(lo));
        SetDlgItemTextW(dlg, ids[kMin], text);
        // The maximum gets an explicit plus, 15 reading "+15", while a negative minimum brings its
        // own sign.
        wnsprintfW(text, 16, u"+%d", static_cast<int>(hi));
        SetDlgItemTextW(dlg, ids[kMax], text);
        // A single entry from second 0 with step 1 replaces the control's default acceleration, so
        // holding an arrow never skips values.
        UDACCEL accel = {0, 1};
        SendDlgItemMessageW(dlg, ids[kSpin], UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    }
}

// The density group never shows its percent sign (hidden and disabled, so that nothing reaches it);
// without change permission no group can be edited.
void FinalRule(HWND dlg) {
    HWND percent = GetDlgItem(dlg, kGroups[kDensity].ids[kPercent]);
    ShowWindow(percent, SW_HIDE);
    EnableWindow(percent, FALSE);
    // Only the group controls are disabled below; OK, Cancel, Help and Default are not touched.
    // Both callers run this after the constraint pass, so these states are the last ones set.
    if (HasChangePermission(PageOf(dlg))) return;
    for (const Group& g : kGroups)
        for (int id : g.ids) EnableWindow(GetDlgItem(dlg, id), FALSE);
}

void Open(HWND dlg, LPARAM lp) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SheetPage* session = PageOf(dlg);
    OEMDEV* o = GetDocSettings(session);
    // The snapshot has to be taken before any control is filled, since ShowValues already writes
    // back through EN_CHANGE.
    if (OEMDEV* saved = GetSavedDocSettings(session); saved && o) std::memcpy(saved, o, sizeof(OEMDEV));
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_ColorAdjust_T1"));
    ShowHintText(dlg, session, kDialog, TRUE);
    // Ranges come before values, and values before the constraints; the permission rule closes the
    // sequence.
    LayOut(dlg, Kind());
    SetUpGroups(dlg);
    ShowValues(dlg);
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
    FinalRule(dlg);
}

// Checks the text without trimming, so whatever is still invalid is reported with the permitted
// limits and the focus goes to that edit. Valid text is stored once more.
bool CheckGroup(HWND dlg, int group) {
    if (StoreEdit(dlg, group, false)) return true;
    LONG lo, hi;
    Range(group, &lo, &hi);
    MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, kGroups[group].message, MB_OK | MB_ICONWARNING, lo, hi);
    FocusDlgItem(dlg, kGroups[group].ids[kEdit]);
    return false;
}

void OnOk(HWND dlg) {
    if (Kind() == 2) {
        if (!CheckGroup(dlg, kDensity)) return;
    } else if (!CheckGroup(dlg, kBrightness) || !CheckGroup(dlg, kContrast)) {
        return;
    }
    EndDialog(dlg, IDOK);
}

void OnDefault(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    FocusDlgItem(dlg, kDefault);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (!o || !d) return;
    bool changed = false;
    // Hidden groups are reset too. Only a real difference counts as a change, so constraints and
    // hint are not run again for nothing.
    for (int g = 0; g < 3; ++g) {
        int8_t* f = Field(o, g);
        const int8_t v = *Field(const_cast<OEMDEV*>(d), g);
        if (*f != v) *f = v, changed = true;
    }
    // Runs even when nothing changed: if the edit holds a refused "99" while the stored value
    // already equals the default, the text is still put right.
    ShowValues(dlg);
    if (changed) {
        DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
        ShowHintText(dlg, session, kDialog, TRUE);
    }
    FinalRule(dlg);
}

// Finds the group whose control in the given role has this id. The role matters: a spin id asked
// for as kSlider gives -1.
int GroupOfControl(int id, int part) {
    for (int g = 0; g < 3; ++g)
        if (kGroups[g].ids[part] == id) return g;
    return -1;
}

}  // namespace

INT_PTR CALLBACK ColorAdjustDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook sees each message first, WM_INITDIALOG included; when it takes one, its answer is
    // returned and nothing below runs.
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    switch (message) {
        case WM_INITDIALOG: Open(dlg, lp); return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && item->CtlID == ID_HINT_LAMP) DrawBitmapItem(item);
            return TRUE;
        }
        case WM_HSCROLL: {
            const int g = GroupOfControl(GetDlgCtrlID(reinterpret_cast<HWND>(lp)), kSlider);
            if (g < 0) return FALSE;
            // The position is asked of the slider because the message's high word carries it only
            // for thumb movements, not for keys or channel clicks.
            const LRESULT pos = SendDlgItemMessageW(dlg, kGroups[g].ids[kSlider], TBM_GETPOS, 0, 0);
            SendDlgItemMessageW(dlg, kGroups[g].ids[kSpin], UDM_SETPOS32, 0, pos);
            SetDlgItemInt(dlg, kGroups[g].ids[kEdit], static_cast<UINT>(static_cast<int>(pos)), TRUE);
            StoreEdit(dlg, g, false);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == EN_CHANGE) {
                const int g = GroupOfControl(id, kEdit);
                // The edits can report changes before Open has attached the session, so such early
                // notifications are dropped.
                if (g >= 0 && PageOf(dlg)) StoreEdit(dlg, g, true);
                return TRUE;
            }
            switch (id) {
                case IDOK: OnOk(dlg); return TRUE;
                case IDCANCEL:
                    // Copies the whole settings block back, which also undoes whatever else
                    // changed in it while the popup was open.
                    if (OEMDEV* o = GetDocSettings(PageOf(dlg)))
                        if (const OEMDEV* saved = GetSavedDocSettings(PageOf(dlg)))
                            std::memcpy(o, saved, sizeof(OEMDEV));
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 6152); return TRUE;
                case kDefault: OnDefault(dlg); return TRUE;
                default: return FALSE;
            }
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpTable) ? TRUE : FALSE;
        default: return FALSE;
    }
}
