// The user defined cover paper of perfect binding (226): width and length in mm or inch. How sizes
// are shown follows the model's paper-size figure type (precise: 0.1 mm and 0.001 inch; other: whole
// mm and 0.01 inch). OK starts again from the copy taken at opening and stores only the unit, the
// width and the length.
#include <cstring>

#include "base/session_accessors.h"
#include "framework/framework.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;

namespace {

// Edits one paper size that is stored twice, in 0.1 mm and in inch. ReadSide is the centre: it
// parses an edit box in the stored unit, checks the range and writes both copies through SetBoth.
// OnEdit calls it while the user types, OnUnit around a change of unit, and OnOK after putting the
// start-up copy back. The flags g_toMm, g_toInch and g_editedSinceInch tell it which of these
// situations it is in, so their order of setting and clearing matters.
constexpr WORD kDialog = 226;
constexpr int kMm = IDC_LAYOUT_POPUPS2_USER_PAPER_MM, kInch = IDC_LAYOUT_POPUPS2_USER_PAPER_INCH;
const HelpPair kHelp[] = {{IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH, 40013},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_EDIT, 40013},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_SPIN, 40013},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_RANGE, 40013},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH, 40014},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_EDIT, 40014},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_SPIN, 40014},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_RANGE, 40014},
                          {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_UNIT, 40015},
                          {IDC_LAYOUT_POPUPS2_USER_PAPER_MM, 40015},
                          {IDC_LAYOUT_POPUPS2_USER_PAPER_INCH, 40015},
                          {IDC_LAYOUT_POPUPS2_SEPARATOR, DWORD(-1)},
                          {IDC_LAYOUT_POPUPS2_DEFAULT, 9510},
                          {0, 0}};

// Process-wide: one instance at a time.
OEMDEV g_startCopy;
// Set only while OnUnit runs. They turn ReadSide from storing what it reads into repairing values
// of the old unit.
bool g_toMm = false, g_toInch = false;
// One flag for each side, cleared at opening and on a click on inch, and set when ReadSide stores
// an inch value outside the OK pass. While it is false, OK can keep the remembered size instead of
// the rounded text.
bool g_editedSinceInch[2] = {false, false};

// The controls of one side. mmEntry is the message entry for mm; the entry for inch is the next
// number.
struct Side {
    int edit, spin, range;
    LONG mmEntry;
};
const Side kSides[2] = {{IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_EDIT, IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_SPIN,
                         IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_RANGE, 12},
                        {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_EDIT, IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_SPIN,
                         IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_RANGE, 14}};

struct Limits {
    LONG lo = 0, hi = 0;
};

// Without model data the coarse display is used.
bool PreciseFigure() {
    const ModelData* m = Model();
    return m && m->FigureType == 1;
}
// Stored inch units in one inch. As one inch is 254 tenths of a millimetre, the conversions below
// multiply by this scale and divide by 254, or the reverse.
LONG InchScale() { return PreciseFigure() ? 1000 : 100; }

// In 0.1 mm for both figure types. Without a model both limits are 0.
Limits MmLimits(int side) {
    const ModelData* m = Model();
    if (!m) return {};
    return side == 0 ? Limits{m->PB_UserPaper_Width_Min, m->PB_UserPaper_Width_Max}
                     : Limits{m->PB_UserPaper_Length_Min, m->PB_UserPaper_Length_Max};
}

// Rounds the lower limit up and the upper one down, so that no inch value in the range lies
// outside the mm range. With scale 100, limits of 1000 and 3000 (100.0 and 300.0 mm) give 394 and
// 1181, that is 3.94 and 11.81 inch.
Limits InchLimits(int side) {
    const Limits mm = MmLimits(side);
    const LONG k = InchScale();
    return {(mm.lo * k + 253) / 254, mm.hi * k / 254};
}

LONG GetMm(const OEMDEV* o, int side) { return side == 0 ? o->sizPB_UserPaperMM.cx : o->sizPB_UserPaperMM.cy; }
LONG GetIn(const OEMDEV* o, int side) { return side == 0 ? o->sizPB_UserPaperIN.cx : o->sizPB_UserPaperIN.cy; }
// Writes both unit copies together so that they describe the same size. The mm copy is a SHORT,
// which ends at 3276.7 mm.
void SetBoth(OEMDEV* o, int side, LONG mm, LONG inch) {
    if (side == 0) {
        o->sizPB_UserPaperMM.cx = static_cast<SHORT>(mm);
        o->sizPB_UserPaperIN.cx = inch;
    } else {
        o->sizPB_UserPaperMM.cy = static_cast<SHORT>(mm);
        o->sizPB_UserPaperIN.cy = inch;
    }
}

// The unit in the settings, which can differ from the radio button for a moment: during OnUnit the
// button has changed already while the old unit is still stored.
bool StoredInch(HWND dlg) { return Settings(dlg)->byPB_UserPaperUnit != 0; }

// The number as the edit shows it in the stored unit.
void FormatShown(LONG v, bool inch, WCHAR* out, int capacity) {
    // In whole mm, halves go up: 2104 shows as 210 and 2105 as 211.
    if (inch)
        FormatScaled(v, PreciseFigure() ? 3 : 2, out, capacity);
    else if (PreciseFigure())
        FormatFixed1(v, out, capacity);
    else
        wnsprintfW(out, capacity, u"%d", static_cast<int>((v + 5) / 10));
}

// The spin counts in steps of the last shown digit, so only the coarse mm display needs rounding.
LONG SpinNumber(LONG v, bool inch) { return inch || PreciseFigure() ? v : (v + 5) / 10; }

// Shows one side in the stored unit. Setting the text raises EN_UPDATE, which leads back to
// OnEdit, so the value is read before that.
void ShowSide(HWND dlg, int side) {
    const OEMDEV* o = Settings(dlg);
    const bool inch = StoredInch(dlg);
    const LONG v = inch ? GetIn(o, side) : GetMm(o, side);
    WCHAR text[24] = {};
    FormatShown(v, inch, text, 24);
    SetDlgItemTextW(dlg, kSides[side].edit, text);
    SetSpinPos(dlg, kSides[side].spin, SpinNumber(v, inch));
}

// "%d.%d" of a 0.1 mm value: the whole part with its sign, then the tenths digit.
void Tenths(LONG v, WCHAR* out, int capacity) {
    // The sign is written separately because the whole part can be 0: -5 becomes -0.5.
    wnsprintfW(out, capacity, u"%s%d.%d", v < 0 ? u"-" : u"", static_cast<int>((v < 0 ? -v : v) / 10),
               static_cast<int>((v < 0 ? -v : v) % 10));
}

void InchText(LONG v, WCHAR* out, int capacity) {
    const LONG k = InchScale();
    // The fraction is padded with zeros: at scale 100, 1105 becomes 11.05 and not 11.5.
    wnsprintfW(out, capacity, k == 1000 ? u"%d.%03d" : u"%d.%02d", static_cast<int>(v / k),
               static_cast<int>((v < 0 ? -v : v) % k));
}

// Sets the range text, the spin range and the length limit of both edit boxes for the stored unit.
// Callers run it before ShowSide, since the spin keeps its position within its range.
void ShowRanges(HWND dlg) {
    const bool inch = StoredInch(dlg), precise = PreciseFigure();
    for (int side = 0; side < 2; ++side) {
        const Side& s = kSides[side];
        WCHAR lo[24] = {}, hi[24] = {}, text[64] = {};
        Limits spin;
        if (inch) {
            spin = InchLimits(side);
            InchText(spin.lo, lo, 24);
            InchText(spin.hi, hi, 24);
            wnsprintfW(text, 64, u"inch [%s...%s]", lo, hi);
        } else if (precise) {
            spin = MmLimits(side);
            Tenths(spin.lo, lo, 24);
            Tenths(spin.hi, hi, 24);
            wnsprintfW(text, 64, u"mm [%s...%s]", lo, hi);
        } else {
            const Limits mm = MmLimits(side);
            spin = {(mm.lo + 5) / 10, (mm.hi + 5) / 10};
            wnsprintfW(lo, 24, u"%d", static_cast<int>(spin.lo));
            wnsprintfW(hi, 24, u"%d", static_cast<int>(spin.hi));
            wnsprintfW(text, 64, u"mm [%s...%s]", lo, hi);
        }
        SetDlgItemTextW(dlg, s.range, text);
        SetSpinRange(dlg, s.spin, spin.lo, spin.hi);
        const LONG a = lstrlenW(lo), b = lstrlenW(hi);
        // The longer limit text decides how much can be typed: limits shown as 100.0 and 300.0
        // allow five characters.
        LimitEdit(dlg, s.edit, a > b ? a : b);
    }
}

void ShowRadios(HWND dlg) {
    Check(dlg, kMm, !StoredInch(dlg));
    Check(dlg, kInch, StoredInch(dlg));
}

// Stores the width (side 0) or length (1); true when stored. okPass: the OK pass, with the values
// remembered before the start-up copy came back.
bool ReadSide(HWND dlg, int side, bool clamp, bool okPass, LONG rememberedMm, LONG rememberedIn) {
    OEMDEV* o = Settings(dlg);
    const bool inch = StoredInch(dlg), precise = PreciseFigure();
    const LONG k = InchScale();
    const Limits mm = MmLimits(side), in = InchLimits(side);
    WCHAR text[64] = {};
    EditText(dlg, kSides[side].edit, text, 64);
    if (!text[0]) return false;
    if (g_toMm || g_toInch) {
        // Only a value of the old unit outside its range is repaired.
        if (inch != g_toMm) return true;
        const LONG v = inch ? (precise ? ParseThousandths(text) : ParseHundredths(text))
                            : (precise ? ParseHundredths(text) / 10 : ParseHundredths(text) / 100 * 10);
        const Limits l = inch ? in : mm;
        const Limits ml = mm;
        // Takes the mm limit and its inch value rounded inward, as in InchLimits. A limit of 0 is
        // not applied.
        if (v < l.lo && l.lo > 0)
            SetBoth(o, side, ml.lo, (ml.lo * k + 253) / 254);
        else if (v > l.hi && l.hi > 0)
            SetBoth(o, side, ml.hi, ml.hi * k / 254);
        return true;
    }
    if (inch) {
        LONG v = 0, m = 0;
        // Text in 0.01 inch is too coarse to get the mm value back. 210.0 mm shows as 8.27 inch,
        // and 827 converts to 2101, or 210.1 mm. When no inch value has been stored since the
        // change of unit, OK therefore keeps the pair it remembered.
        if (!precise && okPass && !g_editedSinceInch[side]) {
            v = rememberedIn;
            m = rememberedMm;
        } else {
            v = precise ? ParseThousandths(text) : ParseHundredths(text);
            m = precise ? (v * 254 + 500) / 1000 : (v * 254 + 50) / 100;
        }
        // A value out of range is reported as false, and the stored size stays as it was.
        if (v < in.lo || v > in.hi) {
            if (!clamp) return false;
            v = v < in.lo ? in.lo : in.hi;
            m = precise ? (v * 254 + 500) / 1000 : (v * 254 + 50) / 100;
        }
        SetBoth(o, side, m, v);
        if (!okPass) g_editedSinceInch[side] = true;
        return true;
    }
    LONG v = 0;
    if (precise) {
        v = ParseHundredths(text) / 10;
    } else {
        const LONG whole = ParseHundredths(text) / 100;
        v = whole * 10;
        // A number equal to a limit rounded to whole mm stands for that exact limit.
        if (v < mm.lo && whole == (mm.lo + 5) / 10) v = mm.lo;
        // With an upper limit of 3048 the range shows 305. Typing 305 gives 3050, which is over
        // the limit but matches its rounded form, so 3048 is stored.
        if (v > mm.hi && whole == (mm.hi + 5) / 10) v = mm.hi;
    }
    // Adding 127, half of 254, rounds to the nearest inch unit.
    LONG i = precise ? (v * 1000 + 127) / 254 : (v * 100 + 127) / 254;
    // Rounding to nearest can leave the inch range although the mm value is allowed. At scale 1000
    // a lower limit of 1000 converts to 3937, while InchLimits starts at 3938, so the value is
    // raised.
    if (in.lo > 0 && mm.lo > 0 && i < in.lo) i = in.lo;
    if (in.hi > 0 && mm.hi > 0 && i > in.hi) i = in.hi;
    if (v < mm.lo || v > mm.hi) {
        if (!clamp) return false;
        v = v < mm.lo ? mm.lo : mm.hi;
        i = (v * k + 127) / 254;
    }
    SetBoth(o, side, v, i);
    return true;
}

// Runs on each update of an edit box: filters the text, moves the spin along and stores the
// number. A decimal point is passed as allowed except for whole mm. The result of ReadSide is
// ignored, so unfinished input brings no message and leaves the last good size stored.
void OnEdit(HWND dlg, int side) {
    const bool inch = Checked(dlg, kInch), precise = PreciseFigure();
    WCHAR text[260] = {};
    FilterEdit(dlg, kSides[side].edit, text, 260, false, inch || precise);
    LONG pos = 0;
    if (!inch) {
        pos = ParseHundredths(text) / 10;
        if (!precise) pos = (pos + 5) / 10;
    } else {
        pos = precise ? ParseThousandths(text) : ParseHundredths(text);
    }
    if (!TakeSpinMarker(dlg)) SetSpinPos(dlg, kSides[side].spin, pos);
    ReadSide(dlg, side, false, false, 0, 0);
}

void OnSpin(HWND dlg, const NMUPDOWN* ud) {
    for (int side = 0; side < 2; ++side) {
        if (static_cast<int>(ud->hdr.idFrom) != kSides[side].spin) continue;
        // The same number of decimals as FormatShown writes, so stepping does not change the form
        // of the text.
        const int decimals = StoredInch(dlg) ? (PreciseFigure() ? 3 : 2) : (PreciseFigure() ? 1 : 0);
        SpinIntoEdit(dlg, ud, kSides[side].spin, kSides[side].edit, decimals);
    }
}

// Changes the unit in a fixed order: repair both sides in the old unit, store the new unit, then
// show ranges and sizes in it. The size itself is carried over by the two stored copies and not by
// converting the text.
void OnUnit(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    (id == kMm ? g_toMm : g_toInch) = true;
    if (id == kInch) g_editedSinceInch[0] = g_editedSinceInch[1] = false;
    // The stored unit is still the old one here, so the text in the boxes is parsed correctly.
    ReadSide(dlg, 0, false, false, 0, 0);
    ReadSide(dlg, 1, false, false, 0, 0);
    ChangeValue(PopupRoad(dlg, PageOf(dlg), nullptr, static_cast<WORD>(id)), OEM_MEMBER(o, byPB_UserPaperUnit),
                Checked(dlg, kMm) ? 0 : 1, [](HWND d, SheetPage*) { ShowRadios(d); });
    ShowRanges(dlg);
    ShowSide(dlg, 0);
    ShowSide(dlg, 1);
    ReadSide(dlg, 0, false, false, 0, 0);
    ReadSide(dlg, 1, false, false, 0, 0);
    ShowSide(dlg, 0);
    ShowSide(dlg, 1);
    // Cleared only after the last text has been set, because those texts come back through OnEdit
    // and must not be stored.
    g_toMm = g_toInch = false;
}

// The limits of a range message: inch as shown, mm precise with tenths, mm other in whole mm with
// the exact value after it when the rounded number lies outside the range.
void LimitText(LONG v, bool lower, bool inch, WCHAR* out, int capacity) {
    if (inch) {
        InchText(v, out, capacity);
    } else if (PreciseFigure()) {
        Tenths(v, out, capacity);
    } else {
        // An upper limit of 3048 gives 305(304.8), since 305 mm is over it; a lower limit of 1006
        // gives just 101, which lies inside.
        const LONG whole = (v + 5) / 10;
        const bool outside = lower ? whole * 10 < v : whole * 10 > v;
        WCHAR exact[24] = {};
        Tenths(v, exact, 24);
        if (outside)
            wnsprintfW(out, capacity, u"%d(%s)", static_cast<int>(whole), exact);
        else
            wnsprintfW(out, capacity, u"%d", static_cast<int>(whole));
    }
}

// Names the allowed range in the stored unit and returns the focus to the side at fault. The
// limits are passed unrounded, as LimitText does the rounding.
void SideMessage(HWND dlg, int side) {
    const bool inch = StoredInch(dlg);
    const Limits l = inch ? InchLimits(side) : MmLimits(side);
    WCHAR lo[32] = {}, hi[32] = {};
    LimitText(l.lo, true, inch, lo, 32);
    LimitText(l.hi, false, inch, hi, 32);
    RangeMessageText(dlg, kSides[side].mmEntry + (inch ? 1 : 0), lo, hi);
    FocusDlgItem(dlg, kSides[side].edit);
}

int LongPaperQuestion(HWND dlg, LONG entry) { return ChangeQuestionBox(dlg, static_cast<DWORD>(entry)); }

// Restores the settings from the opening, then writes the unit and both sides from the controls. A
// failed check leaves the popup open with the focus on the box concerned. Without model data the
// two checks after the range are skipped.
void OnOK(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    const ModelData* m = Model();
    // Remembered before the copy comes back over them; ReadSide may need them for an unedited inch
    // size.
    const LONG wMm = GetMm(o, 0), wIn = GetIn(o, 0), lMm = GetMm(o, 1), lIn = GetIn(o, 1);
    std::memcpy(o, &g_startCopy, sizeof(OEMDEV));
    // Must come before ReadSide, which parses the text by the stored unit.
    o->byPB_UserPaperUnit = Checked(dlg, kMm) ? 0 : 1;
    if (!ReadSide(dlg, 0, false, true, wMm, wIn)) return SideMessage(dlg, 0);
    if (!ReadSide(dlg, 1, false, true, lMm, lIn)) return SideMessage(dlg, 1);
    const bool inch = StoredInch(dlg);
    // Compared in the unit the user sees. Equal sides pass.
    if (m && m->Paper_L_LargerThan_W && (inch ? GetIn(o, 0) > GetIn(o, 1) : GetMm(o, 0) > GetMm(o, 1))) {
        WCHAR caption[MESSAGE_POOL_CHARS] = {}, text[MESSAGE_POOL_CHARS] = {};
        GetMessageStr(1, caption, MESSAGE_POOL_CHARS);
        GetMessageStr(220, text, MESSAGE_POOL_CHARS);
        // If either text is missing, no box appears and OK carries on.
        if (caption[0] && text[0]) {
            MessageBoxW(dlg, text, caption, MB_OK | MB_ICONWARNING);
            FocusDlgItem(dlg, kSides[0].edit);
            return;
        }
    }
    if (m && m->UseLongLengthPaper) {
        const LONG length = GetMm(o, 1), width = GetMm(o, 0);
        const LONG k = InchScale();
        // Applies only when the length falls in the long paper range. A width outside the range
        // for that paper is moved to the nearer limit if the user agrees; with another answer the
        // popup stays open.
        if (length >= m->UserLongLengthPaper_Length_Min && length <= m->UserLongLengthPaper_Length_Max) {
            const LONG wlo = m->UserLongLengthPaper_Width_Min, whi = m->UserLongLengthPaper_Width_Max;
            if (width < wlo || width > whi) {
                if (LongPaperQuestion(dlg, width < wlo ? 507 : 506) != IDYES) {
                    FocusDlgItem(dlg, kSides[0].edit);
                    return;
                }
                // The inch copy is rounded inward again, up at the lower limit and down at the
                // upper one.
                if (width < wlo)
                    SetBoth(o, 0, wlo, (wlo * k + 253) / 254);
                else
                    SetBoth(o, 0, whi, whi * k / 254);
            }
        }
    }
    EndDialog(dlg, IDOK);
}

// Takes the unit and the mm size from the defaults and works out the inch copy at the current
// scale: 2100 becomes 827 at scale 100. Without defaults the current values are shown again.
void OnDefault(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    FocusDlgItem(dlg, IDC_LAYOUT_POPUPS2_DEFAULT);
    if (const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg))) {
        const LONG k = InchScale();
        o->byPB_UserPaperUnit = d->byPB_UserPaperUnit;
        for (int side = 0; side < 2; ++side) {
            const LONG v = GetMm(d, side);
            SetBoth(o, side, v, (v * k + 127) / 254);
        }
    }
    Constrain(dlg, nullptr, 0);
    ShowRadios(dlg);
    ShowRanges(dlg);
    ShowSide(dlg, 0);
    ShowSide(dlg, 1);
}

// In clip test mode the listed controls are checked between an opening and a closing trace call,
// and no help topic is shown.
void OnHelp(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(u"Custom Size Settings Dialog", TRUE);
        for (int id : {IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH, IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_RANGE,
                       IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH, IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_RANGE,
                       IDC_LAYOUT_POPUPS2_PB_USER_PAPER_UNIT, IDC_LAYOUT_POPUPS2_USER_PAPER_MM,
                       IDC_LAYOUT_POPUPS2_USER_PAPER_INCH, IDOK, IDCANCEL, IDC_LAYOUT_POPUPS2_DEFAULT, 9})
            ClipTest_CheckItem(dlg, id, 0, 0);
        ClipTest_Trace(u"Custom Size Settings Dialog", FALSE);
        return;
    }
    ShowHelpTopic(dlg, 40012);
}

// The flags are process-wide and could still hold the state of an earlier popup, so they are reset
// before a text is set.
void Open(HWND dlg) {
    if (!Settings(dlg)) return;
    g_toMm = g_toInch = false;
    g_editedSinceInch[0] = g_editedSinceInch[1] = false;
    ApplyTexts(dlg, "Dlg_PB_UserPaper");
    ShowDlgItem(dlg, IDC_LAYOUT_POPUPS2_HINT_LAMP, FALSE);
    ShowDlgItem(dlg, IDC_LAYOUT_POPUPS2_HINT_TEXT, FALSE);
    // Must be taken before ShowSide, whose texts run through OnEdit and can write to the settings.
    // Both Cancel and OK go back to this copy.
    std::memcpy(&g_startCopy, Settings(dlg), sizeof(OEMDEV));
    TakeSpinMarker(dlg);
    SetSpinBase10(dlg, IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_SPIN);
    SetSpinBase10(dlg, IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_SPIN);
    ShowRanges(dlg);
    ShowRadios(dlg);
    ShowSide(dlg, 0);
    ShowSide(dlg, 1);
}

const PopupShell kShell = {kDialog, false, Open, TRUE, kHelp};

}  // namespace

// Handles OK, Cancel and the default button itself, because they work with g_startCopy.
INT_PTR CALLBACK UserDefinedPaperDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || !Settings(dlg)) return FALSE;
            OnSpin(dlg, reinterpret_cast<const NMUPDOWN*>(lp));
            // FALSE lets the up-down control carry out its step.
            return FALSE;
        }
        case WM_COMMAND: {
            if (!Settings(dlg)) return FALSE;
            const int id = LOWORD(wp);
            switch (id) {
                case IDOK: OnOK(dlg); return TRUE;
                case IDCANCEL:
                    // Typing and unit changes have already been written to the settings, so Cancel
                    // has to put the whole record back.
                    std::memcpy(Settings(dlg), &g_startCopy, sizeof(OEMDEV));
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case 9: OnHelp(dlg); return TRUE;
                case IDC_LAYOUT_POPUPS2_DEFAULT: OnDefault(dlg); return TRUE;
                case kMm:
                case kInch:
                    if (HIWORD(wp) == BN_CLICKED) OnUnit(dlg, id);
                    return TRUE;
                case IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_EDIT:
                case IDC_LAYOUT_POPUPS2_PB_USER_PAPER_LENGTH_EDIT:
                    // EN_UPDATE comes before the edit box redraws, so the filter works before the
                    // new text is seen.
                    if (HIWORD(wp) == EN_UPDATE) OnEdit(dlg, id == IDC_LAYOUT_POPUPS2_PB_USER_PAPER_WIDTH_EDIT ? 0 : 1);
                    return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}
