// The image shift popup of image-shift kind 2 (3366): the signed horizontal and vertical shift of
// the front and the back side in mm or inch, with two tab pages for the pages interval, the
// precision interval and the outside offset. Every value is held in both units; the dialog shows the
// copy of the unit selected and derives the other one when it stores.
#include "dialogs/layout/image_shift_pod.h"

#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/picture_blits.h"
#include "dialogs/layout/image_shift_helpers.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/layout_page.h"
#include "pages/document/page_frame.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/image_shift_mfp_ids.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;

namespace imgshift {

// OnUnit raises one of these before it asks the pages to refresh and lowers both as its last step;
// Open lowers them too, because globals outlive a closed dialog. StoreLength and StorePrecise read
// them through Switching.
bool g_toMm = false, g_toInch = false;
LONG g_page1Shown = 0, g_page2Shown = 0;
LONG g_cacheMm = kCacheEmpty, g_cacheInch = kCacheEmpty;

// ---- ranges ----

Ranges LoadRanges() {
    // Starts from the built-in limits of Ranges, so a key for which ReadModelRange returns false
    // keeps its default.
    Ranges r;
    const struct {
        const char* key;
        Limits* limits;
        // Turns the whole millimetres of the model data into the unit of the field: -250..250
        // becomes -2500..2500 at scale 10 and -25000..25000 at scale 100.
        LONG scale;
    } keys[] = {{"ImgShiftPOD_FrontH", &r.shift[0], 10},    {"ImgShiftPOD_FrontV", &r.shift[1], 10},
                {"ImgShiftPOD_BackH", &r.shift[2], 10},     {"ImgShiftPOD_BackV", &r.shift[3], 10},
                {"ImgShiftMFP_FrontI", &r.interval[0], 10}, {"ImgShiftMFP_BackI", &r.interval[1], 10},
                {"ImgShiftMFP_FrontO", &r.offset[0], 10},   {"ImgShiftMFP_BackO", &r.offset[1], 10},
                {"ImgShiftPOD_FrontI", &r.precise[0], 100}, {"ImgShiftPOD_BackI", &r.precise[1], 100}};
    for (const auto& k : keys) {
        LONG lo = 0, hi = 0;
        if (ReadModelRange(k.key, &lo, &hi)) *k.limits = {lo * k.scale, hi * k.scale};
    }
    return r;
}

// Serves both scales with one conversion: going from 0.1 mm to 0.01 mm and from 0.001 inch to
// 0.0001 inch are both a factor of ten, so the ratio stays the same. 2500 (250.0 mm) gives about
// 9842, and 25000 (250.00 mm) about 98425.
Limits InchOf(Limits mm) {
    Limits r;
    ConvertRangeMmToInch(mm.lo, mm.hi, &r.lo, &r.hi);
    return r;
}

// ---- the settings' two copies of each value ----

LONG Get(const OEMDEV* o, Field f, bool inch) {
    // The unit is chosen by the caller, not by byImageShiftUnit, so CopyValue can fetch both
    // copies whatever the dialog shows.
    switch (f) {
        case kFrontX: return inch ? o->ImgShiftFronSide.nX_Inch : o->ImgShiftFronSide.nX;
        case kFrontY: return inch ? o->ImgShiftFronSide.nY_Inch : o->ImgShiftFronSide.nY;
        case kBackX: return inch ? o->ImgShiftBackSide.nX_Inch : o->ImgShiftBackSide.nX;
        case kBackY: return inch ? o->ImgShiftBackSide.nY_Inch : o->ImgShiftBackSide.nY;
        case kFrontInterval: return inch ? o->ImgShiftFronSide.nInterval_Inch : o->ImgShiftFronSide.nInterval;
        case kBackInterval: return inch ? o->ImgShiftBackSide.nInterval_Inch : o->ImgShiftBackSide.nInterval;
        case kFrontOffset: return inch ? o->ImgShiftFronSide.nOffset_Inch : o->ImgShiftFronSide.nOffset;
        case kBackOffset: return inch ? o->ImgShiftBackSide.nOffset_Inch : o->ImgShiftBackSide.nOffset;
        case kFrontPrecise: return inch ? o->ImgShiftFronSide.nInterval2_Inch : o->ImgShiftFronSide.nInterval2;
        case kBackPrecise: return inch ? o->ImgShiftBackSide.nInterval2_Inch : o->ImgShiftBackSide.nInterval2;
    }
    // Reached only with a value outside the enumeration.
    return 0;
}

// Writes both copies together so that they can't drift apart. It checks no range: the caller
// clamps first, as anything beyond a SHORT would be cut by the casts.
void Set(OEMDEV* o, Field f, LONG mm, LONG inch) {
    const SHORT m = static_cast<SHORT>(mm), i = static_cast<SHORT>(inch);
    switch (f) {
        case kFrontX:
            o->ImgShiftFronSide.nX = m;
            o->ImgShiftFronSide.nX_Inch = i;
            break;
        case kFrontY:
            o->ImgShiftFronSide.nY = m;
            o->ImgShiftFronSide.nY_Inch = i;
            break;
        case kBackX:
            o->ImgShiftBackSide.nX = m;
            o->ImgShiftBackSide.nX_Inch = i;
            break;
        case kBackY:
            o->ImgShiftBackSide.nY = m;
            o->ImgShiftBackSide.nY_Inch = i;
            break;
        case kFrontInterval:
            o->ImgShiftFronSide.nInterval = m;
            o->ImgShiftFronSide.nInterval_Inch = i;
            break;
        case kBackInterval:
            o->ImgShiftBackSide.nInterval = m;
            o->ImgShiftBackSide.nInterval_Inch = i;
            break;
        case kFrontOffset:
            o->ImgShiftFronSide.nOffset = m;
            o->ImgShiftFronSide.nOffset_Inch = i;
            break;
        case kBackOffset:
            o->ImgShiftBackSide.nOffset = m;
            o->ImgShiftBackSide.nOffset_Inch = i;
            break;
        case kFrontPrecise:
            o->ImgShiftFronSide.nInterval2 = m;
            // Takes the LONG and not the narrowed i: 250.00 mm is about 98425 in 0.0001 inch, far
            // over the 32767 a SHORT holds. The mm copy of the same length, 25000, still fits.
            o->ImgShiftFronSide.nInterval2_Inch = inch;
            break;
        case kBackPrecise:
            o->ImgShiftBackSide.nInterval2 = m;
            o->ImgShiftBackSide.nInterval2_Inch = inch;
            break;
    }
}

// Copies the two stored numbers as they are. Deriving one from the other again could round it to a
// different value than the source holds.
void CopyValue(OEMDEV* o, Field from, Field to) { Set(o, to, Get(o, from, false), Get(o, from, true)); }

// The limits are in mm units; callers pass them through InchOf when they need inches. The indices
// must match the order in which LoadRanges fills the arrays.
Limits RangeOf(const Ranges& r, Field f) {
    switch (f) {
        case kFrontX: return r.shift[0];
        case kFrontY: return r.shift[1];
        case kBackX: return r.shift[2];
        case kBackY: return r.shift[3];
        case kFrontInterval: return r.interval[0];
        case kBackInterval: return r.interval[1];
        case kFrontOffset: return r.offset[0];
        case kBackOffset: return r.offset[1];
        case kFrontPrecise: return r.precise[0];
        case kBackPrecise: return r.precise[1];
    }
    return {};
}

// While this is true the store functions repair values instead of accepting what the edits
// contain, so text written by the program during a switch isn't taken as input.
bool Switching() { return g_toMm || g_toInch; }
// The unit that a unit switch leaves: inch when switching to mm.
bool LeavingInch() { return g_toMm; }

// Expects lo <= hi. With limits 0..0 the result is 0 for any input, which is why StoreLength
// treats such a range separately.
LONG Clamp(LONG v, Limits l) { return v < l.lo ? l.lo : (v > l.hi ? l.hi : v); }
bool Inside(LONG v, Limits l) { return v >= l.lo && v <= l.hi; }

// The text is read in the unit stored in byImageShiftUnit, not in the one the radios show. The two
// differ at the start of a unit switch, when the click has already moved the radio but the edits
// still hold the old unit.
bool StoreLength(HWND window, OEMDEV* o, const Ranges& r, Field f, int edit, bool clamp) {
    WCHAR text[64] = {};
    EditText(window, edit, text, 64);
    // An empty edit leaves the stored value alone, so clearing the field to type a new number
    // loses nothing; CheckShifts reports it on OK.
    if (!text[0]) return false;
    const bool inch = o->byImageShiftUnit != 0;
    const Limits mm = RangeOf(r, f), in = InchOf(mm);
    // In mm the second decimal is cut off, not rounded: 12.37 is read as 1237 and becomes 123,
    // that is 12.3 mm. Inches keep three decimals.
    LONG v = inch ? ParseThousandths(text) : ParseHundredths(text) / 10;
    const Limits shown = inch ? in : mm;
    const bool inside = Inside(v, shown);
    if (Switching()) {
        // Only an out-of-range value of the unit being left is repaired; the others are stored already.
        if (inch != LeavingInch() || inside || (shown.lo == 0 && shown.hi == 0)) return false;
        clamp = true;
    }
    // The path taken while the user types: with a limit of 250.0 mm, an entry of 300.0 is refused
    // and the last good value stays stored.
    if (!inside && !clamp) return false;
    v = Clamp(v, shown);
    // An inch range of 0..0 means there is nothing to clamp to, so the mm branch below then stores
    // the plain conversion instead of forcing the inch copy to 0.
    const bool noInchRange = in.lo == 0 && in.hi == 0;
    // The number entered is kept exactly and the other copy is derived: 1000 (1.000 inch) stores
    // 254 (25.4 mm). In the mm branch the derived inch copy is clamped as well, so rounding can't
    // carry it past the inch limit.
    if (inch)
        Set(o, f, InchToMm10(v), v);
    else
        Set(o, f, v, noInchRange ? MmToInch1000(v) : Clamp(MmToInch1000(v), in));
    return true;
}

// The counterpart of StoreLength for the finer units, 0.01 mm and 0.0001 inch. Both sides follow
// the precision flag of the front side; the back has no say in it here.
bool StorePrecise(HWND window, OEMDEV* o, const Ranges& r, Field f, int edit, bool clamp) {
    WCHAR text[64] = {};
    EditText(window, edit, text, 64);
    if (!text[0]) return false;
    const bool inch = o->byImageShiftUnit != 0;
    const bool precise = o->ImgShiftFronSide.bImgShiftPOD_Precision != 0;
    const Limits mm = RangeOf(r, f), in = InchOf(mm);
    // Three decimals are read in mm and the last is dropped: 12.345 becomes 12345 and then 1234,
    // that is 12.34 mm.
    LONG v = inch ? ParseTenThousandths(text) : ParseThousandths(text) / 10;
    const bool inside = Inside(v, inch ? in : mm);
    if (Switching()) {
        // Nothing to repair counts as success here, whereas StoreLength answers false in the same
        // case; callers of the two can't treat the result alike during a switch.
        if (inch != LeavingInch() || inside) return true;
        clamp = true;
    }
    if (!inside && !clamp) return false;
    v = Clamp(v, inch ? in : mm);
    if (inch) {
        // Without precision the conversion goes through the coarse units, so the mm copy ends in
        // 0: 12345 (1.2345 inch) becomes 1234, then 313, then 3130 (31.30 mm). With precision the
        // full 12345 is converted, giving about 31.36 mm.
        Set(o, f, precise ? Inch10000ToMm100(v) : InchToMm10(v / 10) * 10, v);
    } else {
        // The same choice in the other direction: 1234 (12.34 mm) gives 123, then 484, then 4840
        // without precision, and about 4858 with it.
        const LONG other = precise ? Mm100ToInch10000(v) : MmToInch1000(v / 10) * 10;
        Set(o, f, v, Clamp(other, in));
    }
    return true;
}

void ShowLength(HWND window, int edit, int spin, LONG value, bool inch) {
    WCHAR text[24] = {};
    FormatScaled(value, inch ? 3 : 1, text, 24);
    // Setting the text makes the edit send EN_UPDATE, so for the four shift edits OnEdit runs
    // before this call returns and stores the number again.
    SetDlgItemTextW(window, edit, text);
    // A spin id of 0 stands for an edit without an up-down. The range must be set beforehand,
    // since an up-down pulls a position outside its range to the nearest limit.
    if (spin) SetSpinPos(window, spin, value);
}

void ShowRangeText(HWND window, int label, Limits l, bool inch) {
    WCHAR text[SHIFT_RANGE_TEXT_CHARS] = {};
    FormatShiftRangeText(inch ? 1 : 0, l.lo, l.hi, text);
    SetDlgItemTextW(window, label, text);
}

// Counts the sign and the decimal point too: -2500 with one decimal is "-250.0", six characters,
// while 2500 needs five.
LONG TextLength(LONG v, int decimals) {
    WCHAR text[24] = {};
    FormatScaled(v, decimals, text, 24);
    return lstrlenW(text);
}

void SetEditRange(HWND window, int edit, int spin, int label, Limits l, bool inch) {
    // The longer of the two limit texts decides how much can be typed. For -2500..2500 that is the
    // lower one with its minus sign, so six characters are allowed.
    const LONG a = TextLength(l.lo, inch ? 3 : 1), b = TextLength(l.hi, inch ? 3 : 1);
    LimitEdit(window, edit, a > b ? a : b);
    // Limits, edit text and up-down position share one integer scale, so no conversion lies
    // between them. A spin or label id of 0 skips that control.
    if (spin) SetSpinRange(window, spin, l.lo, l.hi);
    if (label) ShowRangeText(window, label, l, inch);
}

// Range message: entry 2 followed by the entry, with the limits in the unit shown.
void ShowRangeMessage(HWND window, LONG mmEntry, Limits mm, bool inch, bool preciseInch, bool blankLine) {
    if (!inch) {
        // The mm message shows whole millimetres: limits of -2500 and 2500 in 0.1 mm appear as
        // -250 and 250.
        const LONG n[2] = {mm.lo / 10, mm.hi / 10};
        RangeMessage(window, mmEntry, n, 2, blankLine);
        return;
    }
    const Limits in = InchOf(mm);
    const LONG scale = preciseInch ? 10000 : 1000;
    // Splits each limit into whole inches and decimals. C++ division truncates toward zero and
    // leaves the remainder negative, so -9842 gives -9 and -842; the sign is removed from the
    // second part to print -9.842 and not -9.-842. The upper limit gets no such step and is
    // expected not to be negative.
    const LONG n[4] = {in.lo / scale, in.lo < 0 ? -(in.lo % scale) : in.lo % scale, in.hi / scale, in.hi % scale};
    // The inch text has to sit directly after the mm text in the table: CheckShifts passes 42, so
    // inches use entry 43.
    RangeMessage(window, mmEntry + 1, n, 4, blankLine);
}

}  // namespace imgshift

using namespace imgshift;

namespace {

constexpr WORD kDialog = 3366;
constexpr int kMm = IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_MM, kInch = IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_INCH,
              kAuto = IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO, kTab = IDC_LAYOUT_POPUPS2_IMG_SHIFT_TABS,
              kFrame = IDC_LAYOUT_POPUPS2_IMG_SHIFT_TAB_AREA;

// Ties one stored shift to its controls. The arrow member is the id of an owner-drawn control that
// DrawArrow matches, and horizontal picks its set of pictures.
struct ShiftRow {
    Field field;
    int edit, spin, range, arrow;
    bool horizontal;
};
// The order matters to the user: CheckShifts stops at the first row that fails, so the front side
// is reported before the back and X before Y.
const ShiftRow kRows[] = {
    {kFrontX, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_SPIN,
     IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FLR_RNG, 3367, true},
    {kFrontY, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_SPIN,
     IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FTB_RNG, 3369, false},
    {kBackX, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_SPIN,
     IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BLR_RNG, 3371, true},
    {kBackY, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_SPIN,
     IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BTB_RNG, 3373, false}};

// Includes the unit label and radios, so the unit can't be switched either while EnableControls
// has this group disabled. The 0 ends the list.
const int kFrontControls[] = {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_UNIT,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_MM,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_INCH,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_EDIT,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_SPIN,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FLR_RNG,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_EDIT,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_SPIN,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FTB_RNG,
                              0};
const int kBackControls[] = {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK,        IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R,
                             IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_SPIN,
                             IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BLR_RNG,     IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T,
                             IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_SPIN,
                             IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BTB_RNG,     0};
// Disabled when the user has no permission to change settings. The tab control isn't in the list,
// so both pages can still be looked at.
const int kLocked[] = {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_UNIT,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_MM,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_INCH,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_EDIT,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_SPIN,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FLR_RNG,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_EDIT,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_SPIN,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FTB_RNG,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_EDIT,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_SPIN,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BLR_RNG,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_EDIT,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_SPIN,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BTB_RNG,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO,
                       IDC_LAYOUT_POPUPS2_DEFAULT,
                       0};
// The controls that belong to one value share a topic number, so help is the same on its label,
// edit, up-down and range text. A new control needs its own pair before the closing {0, 0}.
const HelpPair kHelp[] = {{IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_SETUP, 2560},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT, 2590},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK, 2680},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO, 2700},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_UNIT, 2460},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_MM, 2460},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_INCH, 2460},
                          {IDC_LAYOUT_POPUPS2_SEPARATOR, DWORD(-1)},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R, 2621},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_EDIT, 2621},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_SPIN, 2621},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FLR_RNG, 2621},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T, 2651},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_EDIT, 2651},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_SPIN, 2651},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FTB_RNG, 2651},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R, 2691},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_EDIT, 2691},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_SPIN, 2691},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BLR_RNG, 2691},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T, 2441},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_EDIT, 2441},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_SPIN, 2441},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BTB_RNG, 2441},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I, 2660},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT, 2660},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_SPIN, 2660},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FI_RNG, 2660},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I, 2710},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT, 2710},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN, 2710},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BI_RNG, 2710},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I, 2661},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT, 2661},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_SPIN, 2661},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_RANGE, 2661},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION, 2671},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O, 2670},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, 2670},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_SPIN, 2670},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FO_RNG, 2670},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I, 2711},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT, 2711},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN, 2711},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_RANGE, 2711},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O, 2720},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT, 2720},
                          {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BO_RNG, 2720},
                          {IDC_LAYOUT_POPUPS2_DEFAULT, 9510},
                          {0, 0}};

// The key finds the tab title in the display string table. The window is filled in by CreatePages
// and cleared on WM_DESTROY, and it is null when the page could not be created.
struct PageRow {
    const char* key;
    WORD id;
    DLGPROC proc;
    HWND window;
};
// The positions are fixed: the index is also the tab index, and OnOK pairs g_page1Shown with entry
// 0 and g_page2Shown with entry 1.
PageRow g_pages[2] = {{"ImgShiftPOD_Tab1", 3376, ImgShiftPodTab1Proc, nullptr},
                      {"ImgShiftPOD_Tab2", 3377, ImgShiftPodTab2Proc, nullptr}};
HWND g_tip = nullptr;

// Reads the radio and not the stored unit. During a unit switch the two disagree until OnUnit has
// stored the new one.
bool RadiosInch(HWND dlg) { return !Checked(dlg, kMm); }

const ShiftRow* RowOfEdit(int id) {
    for (const ShiftRow& r : kRows)
        if (r.edit == id) return &r;
    return nullptr;
}

// Must run again whenever the stored unit changes, because text length, up-down range and range
// label all depend on it, and before ShowValues, so that the up-downs accept the new positions.
void SetRanges(HWND dlg) {
    const Ranges r = LoadRanges();
    const bool inch = Settings(dlg)->byImageShiftUnit != 0;
    for (const ShiftRow& row : kRows) {
        SetSpinBase10(dlg, row.spin);
        const Limits mm = RangeOf(r, row.field);
        SetEditRange(dlg, row.edit, row.spin, row.range, inch ? InchOf(mm) : mm, inch);
    }
}

void ShowValues(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    const bool inch = o->byImageShiftUnit != 0;
    // Each edit written here triggers OnEdit. With the front rows first, a ticked auto box may
    // already copy front values to the back before the back rows are shown.
    for (const ShiftRow& row : kRows) ShowLength(dlg, row.edit, row.spin, Get(o, row.field, inch), inch);
}

void ShowUnitRadios(HWND dlg) {
    const bool inch = Settings(dlg)->byImageShiftUnit != 0;
    Check(dlg, kMm, !inch);
    Check(dlg, kInch, inch);
}

void EnableControls(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    // With a setting of 1 the whole main part is disabled. Otherwise the back side is open only
    // when auto is off and nDuplex isn't 1; the auto box itself depends on nDuplex alone.
    if (o->nImgShiftSetting == 1) {
        EnableIds(dlg, kFrontControls, FALSE);
        EnableIds(dlg, kBackControls, FALSE);
        EnableId(dlg, kAuto, FALSE);
    } else {
        EnableIds(dlg, kFrontControls, TRUE);
        EnableId(dlg, kAuto, o->nDuplex != 1);
        EnableIds(dlg, kBackControls, o->bImgShiftBackAuto == 0 && o->nDuplex != 1);
    }
    // Has to come last, since the branches above may just have enabled controls that a user
    // without permission must not change.
    if (!HasChangePermission(PageOf(dlg))) EnableIds(dlg, kLocked, FALSE);
}

constexpr WORD kHintDialog = 136;
void Hint(HWND dlg) { ShowHintText(dlg, PageOf(dlg), kHintDialog, TRUE); }

void SendToPages(UINT message) {
    // The IsWindow test skips a page whose creation failed.
    for (PageRow& p : g_pages)
        if (IsWindow(p.window)) SendMessageW(p.window, message, 0, 0);
}

// The page window comes from the lParam that CreatePages put into the tab item. The result is null
// without a tab control, without a selection or for a page that was not created.
HWND SelectedPage(HWND dlg) {
    HWND tab = GetDlgItem(dlg, kTab);
    const LRESULT at = tab ? SendMessageW(tab, TCM_GETCURSEL, 0, 0) : -1;
    if (at < 0) return nullptr;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    if (!SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<HWND>(item.lParam);
}

// Editing one front shift copies just that direction; kCopyAll adds intervals, offsets and the
// direction flags.
enum CopyWhat { kCopyAll, kCopyH, kCopyV };

void FrontToBack(HWND dlg, CopyWhat what) {
    // The check box decides, not bImgShiftBackAuto, so the box must be up to date before this is
    // called.
    if (!Checked(dlg, kAuto)) return;
    OEMDEV* o = Settings(dlg);
    const bool inch = RadiosInch(dlg);
    const ModelData* m = Model();
    // Compares the copies of the unit shown and leaves an equal back edit alone. Rewriting it
    // would trigger OnEdit for the back row for no gain. That nested call ends there, because back
    // rows don't call FrontToBack.
    if (what != kCopyV && Get(o, kBackX, inch) != Get(o, kFrontX, inch)) {
        CopyValue(o, kFrontX, kBackX);
        ShowLength(dlg, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_SPIN,
                   Get(o, kBackX, inch), inch);
    }
    if (what != kCopyH && Get(o, kBackY, inch) != Get(o, kFrontY, inch)) {
        CopyValue(o, kFrontY, kBackY);
        ShowLength(dlg, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_SPIN,
                   Get(o, kBackY, inch), inch);
    }
    if (what == kCopyAll) {
        // The other values are copied only where the model data has the matching entries: the
        // interval needs the one for the back, the offset needs both front and back. Without model
        // data neither is copied.
        if (m && m->ImgShiftMFP_BackI) CopyValue(o, kFrontInterval, kBackInterval);
        if (m && m->ImgShiftMFP_FrontO && m->ImgShiftMFP_BackO) CopyValue(o, kFrontOffset, kBackOffset);
        // The horizontal flag is inverted for the back (front 0 gives 1, front 1 gives 0), while
        // the vertical flag is carried over as 0 or 1. The shift amounts above keep their sign.
        o->ImgShiftBackSide.byHShift = o->ImgShiftFronSide.byHShift == 0 ? 1 : 0;
        o->ImgShiftBackSide.byVShift = o->ImgShiftFronSide.byVShift != 0 ? 1 : 0;
    }
    Hint(dlg);
}

// Runs on EN_UPDATE, so for typing as well as for text set by ShowLength. The value has to be
// stored before FrontToBack, which reads the settings and not the edit.
void OnEdit(HWND dlg, const ShiftRow& row) {
    EditIntoSpin(dlg, row.edit, row.spin, true, !Checked(dlg, kMm));
    StoreLength(dlg, Settings(dlg), LoadRanges(), row.field, row.edit, false);
    if (row.field == kFrontX) FrontToBack(dlg, kCopyH);
    if (row.field == kFrontY) FrontToBack(dlg, kCopyV);
    if (row.field == kBackX) EnableControls(dlg);
    // The arrow picture depends on the sign of the stored shift, so it is repainted after the
    // store.
    InvalidateRect(GetDlgItem(dlg, row.arrow), nullptr, TRUE);
}

void StoreAllShifts(HWND dlg, bool clamp) {
    const Ranges r = LoadRanges();
    // The results are ignored on purpose of the loop: an empty edit simply keeps its stored value
    // and the remaining rows are still handled.
    for (const ShiftRow& row : kRows) StoreLength(dlg, Settings(dlg), r, row.field, row.edit, clamp);
}

void OnUnit(HWND dlg, int id) {
    if (SendDlgItemMessageW(dlg, kTab, TCM_GETCURSEL, 0, 0) < 0) return;
    OEMDEV* o = Settings(dlg);
    (id == kMm ? g_toMm : g_toInch) = true;
    // The marker is up and the old unit is still stored at this point, so the pages can repair
    // values that are out of range in the unit their edits still show.
    for (PageRow& p : g_pages)
        if (IsWindow(p.window)) SendMessageW(p.window, TAB_PAGE_REFRESH, 0, 0);
    // Also has to precede the change of unit. Leaving mm with 300.0 entered and a limit of 250.0
    // stores 2500 and its inch copy, so the new unit starts from a valid pair.
    StoreAllShifts(dlg, true);
    // The new unit comes from the radio the click has just set. The callback sets the radios from
    // the settings, so they follow what is stored and not the click.
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id), kHintDialog, TRUE),
                OEM_MEMBER(o, byImageShiftUnit), Checked(dlg, kMm) ? 0 : 1,
                [](HWND d, SheetPage*) { ShowUnitRadios(d); });
    // The ranges go first: the old unit's up-down limits would otherwise cut the new positions,
    // for example 9842 against a limit of 2500.
    SetRanges(dlg);
    ShowValues(dlg);
    // Writes nothing once the stored unit has changed, because StoreLength then sees a unit other
    // than the one being left.
    StoreAllShifts(dlg, true);
    ShowValues(dlg);
    EnableControls(dlg);
    // Lowered only after the last ShowValues. Otherwise its EN_UPDATE would store the converted
    // number as input: 0.501 inch is shown as 12.7 mm, and storing that would change the inch copy
    // to 0.500.
    g_toMm = g_toInch = false;
}

void OnAuto(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    // The box is set again from the stored value in the callback, which keeps it right for
    // FrontToBack below.
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, kAuto, kHintDialog, TRUE), OEM_MEMBER(o, bImgShiftBackAuto),
                Checked(dlg, kAuto) ? 1 : 0, [o](HWND d, SheetPage*) { Check(d, kAuto, o->bImgShiftBackAuto != 0); });
    EnableControls(dlg);
    // Does nothing when the box has been cleared, so the back side keeps the values copied earlier
    // and can be edited from there.
    FrontToBack(dlg, kCopyAll);
    // Intervals and offsets may have been copied without the page knowing, so the visible page is
    // asked to show them again.
    if (HWND page = SelectedPage(dlg)) SendMessageW(page, TAB_PAGE_REFRESH, 0, 0);
}

// The first shift that cannot be stored gets the message and the focus; true when all pass.
bool CheckShifts(HWND dlg) {
    const Ranges r = LoadRanges();
    OEMDEV* o = Settings(dlg);
    for (const ShiftRow& row : kRows) {
        // Stores without clamping, so a wrong entry is reported and stays visible instead of being
        // silently changed.
        const bool stored = StoreLength(dlg, o, r, row.field, row.edit, false);
        // Both tests must pass. The value is already stored when the text test fails, but the
        // dialog stays open.
        if (stored && ReadDecimalEdit(PageOf(dlg), dlg, row.edit)) continue;
        ShowRangeMessage(dlg, 42, RangeOf(r, row.field), o->byImageShiftUnit != 0, false);
        FocusDlgItem(dlg, row.edit);
        return false;
    }
    return true;
}

// A page's check: it answers 1 (and has shown the message) when it may not be left.
bool PagePasses(const PageRow& p) {
    // A page that doesn't exist can't object, so it never blocks OK.
    if (!IsWindow(p.window)) return true;
    SendMessageW(p.window, TAB_PAGE_MAY_LEAVE, 0, 0);
    // A dialog procedure hands back its answer through DWLP_MSGRESULT, which is why the return
    // value of SendMessageW isn't used.
    return GetWindowLongPtrW(p.window, DWLP_MSGRESULT) == 0;
}

void OnOK(HWND dlg) {
    // The first check that fails ends the attempt, leaving the dialog open. The pages are asked
    // only when their shown marker is set, the second page before the first.
    if (!CheckShifts(dlg)) return;
    if (g_page2Shown && !PagePasses(g_pages[1])) return;
    if (g_page1Shown && !PagePasses(g_pages[0])) return;
    EndDialog(dlg, IDOK);
}

void OnDefault(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    FocusDlgItem(dlg, IDC_LAYOUT_POPUPS2_DEFAULT);
    // Without default settings the values stay as they are, and the steps below just refresh the
    // dialog.
    if (const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg))) {
        o->byImageShiftUnit = d->byImageShiftUnit;
        o->nImgShiftSetting = d->nImgShiftSetting;
        o->bImgShiftBackAuto = d->bImgShiftBackAuto;
        o->ImgShiftFronSide.bImgShiftPOD_Precision = d->ImgShiftFronSide.bImgShiftPOD_Precision;
        for (Field f : {kFrontX, kFrontY, kBackX, kBackY, kFrontInterval, kBackInterval, kFrontOffset, kBackOffset}) {
            const LONG v = Get(d, f, false);
            // Uses the mm copy of the defaults alone and derives the inch copy from it, for
            // example 254 to 1000, so the inch numbers in the defaults have no effect.
            Set(o, f, v, MmToInch1000(v));
        }
        for (Field f : {kFrontPrecise, kBackPrecise}) {
            const LONG v = Get(d, f, false);
            // The precision intervals are in 0.01 mm and need their own conversion; the one above
            // would take them for 0.1 mm.
            Set(o, f, v, Mm100ToInch10000(v));
        }
    }
    FrontToBack(dlg, kCopyAll);
    Constrain(dlg, g_tip, 0);
    Hint(dlg);
    // The radios must be right before ShowValues, since the OnEdit calls it sets off take the
    // up-down's unit from them.
    ShowUnitRadios(dlg);
    SetRanges(dlg);
    ShowValues(dlg);
    Check(dlg, kAuto, o->bImgShiftBackAuto != 0);
    SendToPages(TAB_PAGE_REFRESH);
    EnableControls(dlg);
}

void OnHelp(HWND dlg) {
    // In clip test mode the button checks the listed controls between a start and an end trace and
    // opens no help.
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(u"Image Shift Settings Dialog", TRUE);
        for (int id : {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_UNIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_MM,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_INCH, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T,
                       IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T, IDOK, IDCANCEL,
                       IDC_LAYOUT_POPUPS2_DEFAULT, 9})
            ClipTest_CheckItem(dlg, id, 0, 0);
        ClipTest_Trace(u"Image Shift Settings Dialog", FALSE);
        return;
    }
    ShowHelpTopic(dlg, 2391);
}

typedef HRESULT(WINAPI* PFN_EnableThemeDialogTexture)(HWND, DWORD);

void CreatePages(HWND dlg, LONG start) {
    // Loaded at run time, so the dialog still opens where the library or the function is absent;
    // the pages then just lack the tab background.
    HMODULE theme = LoadLibraryW(u"uxtheme.dll");
    auto enableTheme = theme ? reinterpret_cast<PFN_EnableThemeDialogTexture>(
                                   reinterpret_cast<void*>(GetProcAddress(theme, "EnableThemeDialogTexture")))
                             : nullptr;
    RECT frame = {};
    if (HWND f = GetDlgItem(dlg, kFrame)) {
        GetWindowRect(f, &frame);
        // GetWindowRect gives screen coordinates, but child windows are placed in the dialog's
        // client area. The rectangle is converted as two points.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&frame), 2);
    }
    // Both pages are created before any tab is inserted, because each tab item carries the handle
    // of its page.
    for (PageRow& p : g_pages) {
        p.window = CreateDialogParamW(ProcDialogResourceModule(), MAKEINTRESOURCEW(p.id), dlg, p.proc,
                                      reinterpret_cast<LPARAM>(PageOf(dlg)));
        // The tab of a failed page is still inserted below, with a null lParam that the tab
        // handlers accept.
        if (!p.window) continue;
        SetWindowPos(p.window, HWND_TOP, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOREDRAW);
        if (enableTheme) enableTheme(p.window, 6);
    }
    HWND tab = GetDlgItem(dlg, kTab);
    const DispStringEntry* table = FindDispTable("Dlg_SetImgShiftPOD");
    for (int i = 0; i < 2; ++i) {
        PageRow& p = g_pages[i];
        WCHAR title[DISP_STRING_CHARS + 1] = {};
        // An entry whose first id is 0 ends the table. Without a match the title stays empty.
        for (const DispStringEntry* e = table; e && e->nIds[0] != 0; ++e)
            if (lstrcmpA(e->szKey, p.key) == 0) {
                lstrcpynW(title, e->szText, DISP_STRING_CHARS + 1);
                break;
            }
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        item.lParam = reinterpret_cast<LPARAM>(p.window);
        if (tab) SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        if (!p.window) continue;
        if (i == start) {
            // Selecting a tab by message sends no TCN_SELCHANGE, so ShowSelectedTabPage doesn't
            // run and the page has to be shown here.
            if (tab) SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
            ShowWindowEnabled(p.window, TRUE);
            SetWindowPos(p.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        } else {
            ShowWindowEnabled(p.window, FALSE);
        }
    }
    if (IsWindow(g_pages[start].window)) SendMessageW(g_pages[start].window, TAB_PAGE_REFRESH, 0, 0);
    // Freed only now because enableTheme points into this library.
    if (theme) FreeLibrary(theme);
}

void Open(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Settings(dlg);
    // The shown markers are cleared before the pages exist, so a page from an earlier run of the
    // dialog can't make OnOK ask for a check.
    g_page1Shown = g_page2Shown = 0;
    g_toMm = g_toInch = false;
    ApplyTexts(dlg, "Dlg_SetImgShiftPOD");
    g_tip = StartTips(dlg);
    Constrain(dlg, g_tip, 0);
    // Ranges, radios and values are set in this order for the OnEdit calls that ShowValues causes:
    // they read the unit from the radios and move the up-downs within their ranges.
    SetRanges(dlg);
    ShowUnitRadios(dlg);
    ShowValues(dlg);
    Check(dlg, kAuto, o->bImgShiftBackAuto != 0);
    // A booklet flag of 1 opens the dialog on the second tab, any other value on the first.
    const LONG start = ImageShiftBookletFlag() == 1 ? 1 : 0;
    CreatePages(dlg, start);
    EnableControls(dlg);
    SaveCopy(dlg);
    if (!HasChangePermission(s)) EnableIds(dlg, kLocked, FALSE);
    FocusDlgItem(dlg, o->byImageShiftUnit ? kInch : kMm);
}

void DrawArrow(HWND dlg, const DRAWITEMSTRUCT* item) {
    const OEMDEV* o = Settings(dlg);
    for (const ShiftRow& row : kRows) {
        if (static_cast<int>(item->CtlID) != row.arrow) continue;
        // Only the sign counts, so either copy would do except near zero, where rounding could
        // make one of them 0; the copy shown is used to match the edit.
        const LONG v = Get(o, row.field, o->byImageShiftUnit != 0);
        const WORD image = row.horizontal ? (v > 0    ? 11309
                                             : v == 0 ? 11307
                                                      : 11308)
                                          : (v > 0    ? 11311
                                             : v == 0 ? 11312
                                                      : 11305);
        const WORD mask = row.horizontal ? 11310 : 11306;
        int cx = 0, cy = 0;
        if (!GetPictureSize(image, &cx, &cy)) return;
        const RECT& rc = item->rcItem;
        // Centres the picture: 30 pixels in a cell of 40 start 5 pixels in. A larger picture gets
        // a negative offset and sticks out evenly on both sides.
        const int x = rc.left + (rc.right - rc.left - cx) / 2, y = rc.top + (rc.bottom - rc.top - cy) / 2;
        DrawPicturePair(item->hDC, x, y, image, mask);
    }
}

void OnSpin(HWND dlg, const NMUPDOWN* ud) {
    for (const ShiftRow& row : kRows) {
        // The decimals follow the unit of the text, three for inch and one for mm, so one up-down
        // step is 0.001 inch or 0.1 mm.
        if (static_cast<int>(ud->hdr.idFrom) == row.spin)
            SpinIntoEdit(dlg, ud, row.spin, row.edit, RadiosInch(dlg) ? 3 : 1);
    }
}

}  // namespace

// Judges the text alone and stores nothing; the range is left to StoreLength. The page argument is
// unused.
BOOL ReadDecimalEdit(SheetPage*, HWND dlg, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, id, text, 64);
    return IsDecimalText(text);
}

void SetImageShiftUnitRadio(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    // Leaves the radios as they are when the session has no settings.
    if (!o) return;
    Check(dlg, kMm, o->byImageShiftUnit == 0);
    Check(dlg, kInch, o->byImageShiftUnit != 0);
}

LRESULT ShowSelectedTabPage(HWND, const NMHDR* notify) {
    HWND tab = notify ? notify->hwndFrom : nullptr;
    const LRESULT at = tab ? SendMessageW(tab, TCM_GETCURSEL, 0, 0) : -1;
    if (at < 0) return 0;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    HWND page = reinterpret_cast<HWND>(item.lParam);
    // Refreshed while still hidden, so the page doesn't appear with values that were changed on
    // the main part or the other page.
    if (page) SendMessageW(page, TAB_PAGE_REFRESH, 0, 0);
    if (IsWindow(page)) ShowWindowEnabled(page, TRUE);
    // Keeps the keyboard on the tab control, so the arrow keys can move on to the next tab.
    SetFocus(tab);
    return 0;
}

LRESULT LeaveSelectedTabPage(HWND dlg, const NMHDR* notify) {
    HWND tab = notify ? notify->hwndFrom : nullptr;
    // During TCN_SELCHANGING the selection is still the old tab, so this finds the page being
    // left.
    const LRESULT at = tab ? SendMessageW(tab, TCM_GETCURSEL, 0, 0) : -1;
    if (at < 0) return 0;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    HWND page = reinterpret_cast<HWND>(item.lParam);
    if (!IsWindow(page)) return 0;
    SendMessageW(page, TAB_PAGE_MAY_LEAVE, 0, 0);
    // A nonzero answer keeps the user on the page, which therefore must not be hidden yet.
    if (GetWindowLongPtrW(page, DWLP_MSGRESULT) != 0) {
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1);
        return 1;
    }
    ShowWindowEnabled(page, FALSE);
    return 0;
}

namespace {
const ButtonRow kButtons = {OnOK, 0, OnHelp, IDC_LAYOUT_POPUPS2_DEFAULT, OnDefault};
const PopupShell kShell = {kDialog, false, Open, FALSE, kHelp};
}  // namespace

INT_PTR CALLBACK ImageShiftPodDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    // The shared shell sees each message first; what it answers doesn't reach the switch below.
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            // Messages can arrive before the settings are attached to the dialog, and the drawing
            // code reads them without a check.
            if (!item || !Settings(dlg)) return FALSE;
            if (item->CtlID == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO_ICON)
                ReqDrawStopInfoIcon(dlg, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO_ICON, item, StopIconSlots());
            else
                DrawArrow(dlg, item);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || !Settings(dlg)) return FALSE;
            if (h->code == static_cast<UINT>(UDN_DELTAPOS)) {
                OnSpin(dlg, reinterpret_cast<const NMUPDOWN*>(lp));
                // Returning FALSE leaves the notification result at 0, which lets the up-down
                // carry out its step.
                return FALSE;
            }
            if (h->idFrom == kTab && h->code == static_cast<UINT>(TCN_SELCHANGING)) {
                const LRESULT keep = LeaveSelectedTabPage(dlg, h);
                // The tab control reads the result of the notification, not this procedure's
                // return value: 1 forbids the change of tab, 0 allows it.
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, keep);
                return TRUE;
            }
            if (h->idFrom == kTab && h->code == static_cast<UINT>(TCN_SELCHANGE)) {
                ShowSelectedTabPage(dlg, h);
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND: {
            if (!Settings(dlg)) return FALSE;
            const int id = LOWORD(wp);
            if (OnButtonRow(dlg, id, kButtons)) return TRUE;
            switch (id) {
                case kMm:
                case kInch:
                    if (HIWORD(wp) == BN_CLICKED) OnUnit(dlg, id);
                    return TRUE;
                case kAuto:
                    if (HIWORD(wp) == BN_CLICKED) OnAuto(dlg);
                    return TRUE;
                default: break;
            }
            if (const ShiftRow* row = RowOfEdit(id)) {
                // EN_UPDATE is the one notification acted on; the others from a shift edit are
                // still reported as handled.
                if (HIWORD(wp) == EN_UPDATE) OnEdit(dlg, *row);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The pages are child windows and are destroyed along with the dialog, so the handles
            // are only forgotten here. Kept, they might later match an unrelated window and pass
            // IsWindow.
            for (PageRow& p : g_pages) p.window = nullptr;
            g_tip = nullptr;
            return FALSE;
        default: return FALSE;
    }
}
