// The two tab pages of the image shift dialog: the pages interval of both sides (3376), and the
// precision interval with its High Precision switch and the outside offset (3377). They answer the
// tab-page protocol: refresh from the settings, and may the page be left.
#include "constraints/constraint_engine.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "dialogs/layout/image_shift_pod.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;
using namespace imgshift;

namespace {

// One tooltip window per page, created by OpenPage and set back to null on WM_DESTROY. The handles
// are file-wide, so each page can have one live instance at a time.
HWND g_tip1 = nullptr, g_tip2 = nullptr;

// The unit of the parent's radios (shown), and the stored unit (parsed and spun).
bool ShownInch(HWND page) {
    // The unit radios sit on the parent dialog, not on the page. Everything but a checked mm radio
    // counts as inch.
    return IsDlgButtonChecked(GetParent(page), IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_MM) != BST_CHECKED;
}
// During a unit switch this can differ from ShownInch: text typed by the user is read in the
// stored unit, while the refresh writes in the shown one.
bool StoredInch(HWND page) { return Settings(page)->byImageShiftUnit != 0; }
// The flag is kept on the front side only and governs the intervals of both sides.
bool Precise(const OEMDEV* o) { return o->ImgShiftFronSide.bImgShiftPOD_Precision != 0; }

// A dialog procedure hands back a message result through DWLP_MSGRESULT. The caller must then
// return TRUE, or the value is ignored.
void Answer(HWND page, LONG result) { SetWindowLongPtrW(page, DWLP_MSGRESULT, result); }

// Shared WM_INITDIALOG work of both pages. The session is attached first, and the tooltip has to
// exist before Constrain, which is handed its window.
void OpenPage(HWND page, LPARAM lp, WORD id, HWND* tip) {
    KeepSession(page, lp);
    ApplyTexts(page, "Dlg_SetImgShiftPOD");
    CreateStopIconToolTips(page);
    *tip = CreateToolTipWnd(page);
    StoreStopIconRect(page, StopIconSlots());
    Constrain(page, *tip, 0);
    ShowHintText(page, PageOf(page), id, TRUE);
}

// True tells the dialog manager that the item was drawn. The lamp is a plain bitmap; each other
// owner-drawn item is treated as a stop icon.
bool DrawPageItem(HWND page, LPARAM lp) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    if (!item) return false;
    if (item->CtlID == IDC_LAYOUT_POPUPS2_HINT_LAMP)
        DrawBitmapItem(item);
    else
        ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
    return true;
}

void Spin16(HWND page, const NMUPDOWN* ud, int edit, bool inch) {
    LONG lo = 0, hi = 0;
    GetSpinRange(page, static_cast<int>(ud->hdr.idFrom), &lo, &hi);
    // UDN_DELTAPOS arrives before the control moves, so the new value is the old position plus the
    // delta. It is clamped here because the text is written before the control applies its own
    // limits.
    LONG v = ud->iPos + ud->iDelta;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    // The marker must be set before the text. SetDlgItemTextW raises EN_UPDATE at once, and that
    // handler takes the marker as the sign to leave the spin position alone.
    SetSpinMarker(page);
    WCHAR text[24] = {};
    FormatScaled(v, inch ? 3 : 1, text, 24);
    SetDlgItemTextW(page, edit, text);
}

// ---- page 1: the pages interval ----

const int kBackInterval1[] = {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BI_RNG, 0};

// Order matters: pending text is stored, then ranges are set, then values are shown, and last the
// constraints and the enabling of the back row are applied.
void RefreshPage1(HWND page) {
    OEMDEV* o = Settings(page);
    const Ranges r = LoadRanges();
    g_page1Shown = 1;
    SetSpinBase10(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_SPIN);
    SetSpinBase10(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN);
    // On a unit switch the boxes still hold text in the old unit. It has to reach the settings
    // before ShowLength below replaces it with the value in the new unit.
    if (Switching()) {
        StoreLength(page, o, r, kFrontInterval, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT, true);
        StoreLength(page, o, r, kBackInterval, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT, true);
    }
    const bool inch = ShownInch(page);
    // RangeOf gives millimetre limits; InchOf converts them only for display in inch.
    const Limits f = RangeOf(r, kFrontInterval), b = RangeOf(r, kBackInterval);
    SetEditRange(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_SPIN,
                 IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FI_RNG, inch ? InchOf(f) : f, inch);
    SetEditRange(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN,
                 IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BI_RNG, inch ? InchOf(b) : b, inch);
    ShowLength(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_SPIN,
               Get(o, kFrontInterval, inch), inch);
    ShowLength(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN,
               Get(o, kBackInterval, inch), inch);
    // Runs before EnableIds, so that the state of the back row is decided last.
    Constrain(page, g_tip1, 0);
    // The back interval is the user's own only when the constraint engine leaves it free.
    EnableIds(page, kBackInterval1,
              (o->nDuplex == 1 || o->bImgShiftBackAuto == 0) &&
                  !IsControlRestricted(3376, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT, ConstraintFeatureTable()));
    InvalidateRect(page, nullptr, TRUE);
}

// Runs on each EN_UPDATE of either interval edit: cleans the text, moves the spin to match, stores
// the value and, if the back side follows the front, mirrors it.
void OnInterval(HWND page, int edit) {
    OEMDEV* o = Settings(page);
    WCHAR text[64] = {};
    FilterEdit(page, edit, text, 64, true, true);
    const bool inch = StoredInch(page);
    // The spin counts in the last shown digit, thousandths of an inch or tenths of a millimetre.
    // In mm, 12.57 is read as 1257 and the division drops the last digit, giving 125.
    const LONG pos = inch ? ParseThousandths(text) : ParseHundredths(text) / 10;
    // Taking the marker also clears the way for the next change: a spin click skips this call
    // because the control is already moving itself, while typed text has to set the position.
    if (!TakeSpinMarker(page))
        SetSpinPos(page,
                   edit == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT ? IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_SPIN
                                                                         : IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN,
                   pos);
    const Ranges r = LoadRanges();
    // The result is ignored on purpose of typing: a half-entered number may be out of range for a
    // moment. LeavePage1 repeats the store and reports a failure.
    StoreLength(page, o, r, edit == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT ? kFrontInterval : kBackInterval,
                edit, false);
    // Only a change of the front edit goes on to the mirroring. If rewriting the back edit below
    // raises EN_UPDATE, the nested call ends here, so the two edits cannot trigger each other
    // endlessly.
    if (edit != IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT || o->bImgShiftBackAuto != 1) return;
    // The back box is rewritten only when the values differ, but the hint is shown on each front
    // change while the back side is automatic.
    if (Get(o, kBackInterval, inch) != Get(o, kFrontInterval, inch)) {
        CopyValue(o, kFrontInterval, kBackInterval);
        ShowLength(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN,
                   Get(o, kBackInterval, inch), inch);
    }
    ShowHintText(page, PageOf(page), 136, TRUE);
}

// Checks the front row, then the back row, and stops at the first failure with a message and the
// focus on that edit. A front value already stored stays stored when the back row fails.
bool LeavePage1(HWND page) {
    OEMDEV* o = Settings(page);
    const Ranges r = LoadRanges();
    const struct {
        Field f;
        int edit;
    } rows[] = {{kFrontInterval, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT},
                {kBackInterval, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT}};
    for (const auto& row : rows) {
        // Both tests must pass: the value has to be accepted by StoreLength and the text has to be
        // readable as a decimal. The second is skipped if the first fails.
        if (StoreLength(page, o, r, row.f, row.edit, false) && ReadDecimalEdit(PageOf(page), page, row.edit)) continue;
        ShowRangeMessage(page, 44, RangeOf(r, row.f), StoredInch(page), false);
        FocusDlgItem(page, row.edit);
        return false;
    }
    return true;
}

// ---- page 2: the precision interval and the outside offset ----

const int kBackPreciseIds[] = {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT,
                               IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN,
                               IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_RANGE, 0};
// Zero-terminated, as EnableIds is given no count. There is no spin in the list: the back offset
// is shown without one, and 0 is passed as its spin id elsewhere.
const int kBackOffsetIds[] = {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BO_RNG, 0};

// How a precision interval is shown: decimals and the spin's divisor.
int PreciseDecimals(bool inch, bool precise) { return inch ? (precise ? 4 : 3) : (precise ? 2 : 1); }

// Takes v in hundredths of a millimetre or ten-thousandths of an inch, whatever the precision. In
// mm, 1234 is shown as 12.34 with precision on and as 12.3 with it off.
void ShowPrecise(HWND page, int edit, int spin, LONG v, bool inch, bool precise) {
    WCHAR text[24] = {};
    if (precise)
        FormatScaled(v, inch ? 4 : 2, text, 24);
    else if (inch)
        FormatTenThousandthsAsFixed3(v, text, 24);
    else
        FormatHundredthsAsFixed1(v, text, 24);
    SetDlgItemTextW(page, edit, text);
    // The spin counts in the last visible digit, so 1234 becomes position 1234 with precision and
    // 123 without. ShowPage2Ranges scales the spin range the same way; the two must stay in step.
    SetSpinPos(page, spin, precise ? v : v / 10);
}

// Builds the range label, such as mm[-0.50...12.05]. When both limits are zero the label is
// emptied.
void PreciseRangeText(HWND page, int label, Limits l, bool inch, bool precise) {
    WCHAR text[64] = {};
    if (l.lo != 0 || l.hi != 0) {
        const int d = PreciseDecimals(inch, precise);
        // The scale splits off the whole units, and cut drops the digit that is hidden without
        // precision: 1205 hundredths leave 05 with precision and 0 without.
        const LONG scale = inch ? 10000 : 100, cut = precise ? 1 : 10;
        WCHAR parts[2][24] = {};
        const LONG limits[2] = {l.lo, l.hi};
        for (int i = 0; i < 2; ++i) {
            // The sign is split off and printed separately. Otherwise -50 hundredths would lose
            // it, since -50 / 100 is 0; this way the text is -0.50.
            const LONG m = limits[i] < 0 ? -limits[i] : limits[i];
            WCHAR fraction[8] = {};
            // Zero padding keeps the place value: 1205 must read 12.05, while an unpadded fraction
            // would give 12.5.
            wnsprintfW(fraction, 8,
                       d == 1   ? u"%01d"
                       : d == 2 ? u"%02d"
                       : d == 3 ? u"%03d"
                                : u"%04d",
                       static_cast<int>((m % scale) / cut));
            wnsprintfW(parts[i], 24, u"%s%d.%s", limits[i] < 0 ? u"-" : u"", static_cast<int>(m / scale), fraction);
        }
        wnsprintfW(text, 64, u"%s[%s...%s]", inch ? u"inch" : u"mm", parts[0], parts[1]);
    }
    SetDlgItemTextW(page, label, text);
}

// The back offset stays disabled because it copies the front one. The back interval is open only
// without precision, and then only if nDuplex is 1 or the back side is not automatic.
void EnablePage2(HWND page) {
    const OEMDEV* o = Settings(page);
    EnableIds(page, kBackOffsetIds, FALSE);
    EnableIds(page, kBackPreciseIds, !Precise(o) && (o->nDuplex == 1 || o->bImgShiftBackAuto == 0));
}

// Needed after a change of precision as well as of unit, since both alter the text length, the
// spin range and the label. The offsets depend on the unit alone.
void ShowPage2Ranges(HWND page) {
    const OEMDEV* o = Settings(page);
    const Ranges r = LoadRanges();
    const bool inch = ShownInch(page), precise = Precise(o);
    const struct {
        Field f;
        int edit, spin, label;
    } rows[] = {{kFrontPrecise, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT,
                 IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_SPIN, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_RANGE},
                {kBackPrecise, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT,
                 IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_RANGE}};
    for (const auto& row : rows) {
        const Limits mm = RangeOf(r, row.f), l = inch ? InchOf(mm) : mm;
        const int d = PreciseDecimals(inch, precise);
        // The edit's limit must fit the longer of the two limits. The lower one can be longer when
        // it carries a minus sign.
        const LONG a = TextLength(precise ? l.lo : l.lo / 10, d), b = TextLength(precise ? l.hi : l.hi / 10, d);
        LimitEdit(page, row.edit, a > b ? a : b);
        SetSpinRange(page, row.spin, precise ? l.lo : l.lo / 10, precise ? l.hi : l.hi / 10);
        PreciseRangeText(page, row.label, l, inch, precise);
    }
    const Limits f = RangeOf(r, kFrontOffset), b = RangeOf(r, kBackOffset);
    SetEditRange(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_SPIN,
                 IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FO_RNG, inch ? InchOf(f) : f, inch);
    SetEditRange(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT, 0, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BO_RNG,
                 inch ? InchOf(b) : b, inch);
}

// Display only, no setting is written. The back offset is filled from the front offset, and with
// precision on the back interval is filled from the front interval too.
void ShowPage2Values(HWND page) {
    const OEMDEV* o = Settings(page);
    const bool inch = ShownInch(page), precise = Precise(o);
    ShowPrecise(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_SPIN,
                Get(o, kFrontPrecise, inch), inch, precise);
    ShowLength(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_SPIN,
               Get(o, kFrontOffset, inch), inch);
    ShowPrecise(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN,
                Get(o, precise ? kFrontPrecise : kBackPrecise, inch), inch, precise);
    ShowLength(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT, 0, Get(o, kFrontOffset, inch), inch);
    Check(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION, precise);
}

// Same order as RefreshPage1. Ranges must precede values, because an up-down control forces a new
// position into its current range.
void RefreshPage2(HWND page) {
    OEMDEV* o = Settings(page);
    const Ranges r = LoadRanges();
    g_page2Shown = 1;
    for (int spin : {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_SPIN, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_SPIN,
                     IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN})
        SetSpinBase10(page, spin);
    if (Switching()) {
        StorePrecise(page, o, r, kFrontPrecise, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT, true);
        StoreLength(page, o, r, kFrontOffset, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, true);
        StorePrecise(page, o, r, kBackPrecise, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT, true);
        // The back offset is copied rather than parsed from its box, which only mirrors the front.
        CopyValue(o, kFrontOffset, kBackOffset);
    }
    ShowPage2Ranges(page);
    ShowPage2Values(page);
    Constrain(page, g_tip2, 0);
    EnablePage2(page);
    InvalidateRect(page, nullptr, TRUE);
}

void ShowBackPrecise(HWND page) {
    const OEMDEV* o = Settings(page);
    const bool inch = ShownInch(page);
    ShowPrecise(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN,
                Get(o, kBackPrecise, inch), inch, Precise(o));
}

// Converts text to a spin position in the units set by ShowPage2Ranges. In mm, 12.34 is read as
// 12340 and gives 1234 with precision or 123 without.
LONG PrecisePosition(const WCHAR* text, bool inch, bool precise) {
    if (inch) return precise ? ParseTenThousandths(text) : ParseThousandths(text);
    return ParseThousandths(text) / (precise ? 10 : 100);
}

// EN_UPDATE handler for both interval edits of this page. It also finishes what
// RewriteFrontPrecise starts, storing the text written there.
void OnPrecise(HWND page, int edit) {
    OEMDEV* o = Settings(page);
    WCHAR text[64] = {};
    FilterEdit(page, edit, text, 64, true, true);
    const bool inch = StoredInch(page), precise = Precise(o);
    if (!TakeSpinMarker(page))
        SetSpinPos(page,
                   edit == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT ? IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_SPIN
                                                                         : IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN,
                   PrecisePosition(text, inch, precise));
    const Ranges r = LoadRanges();
    StorePrecise(page, o, r, edit == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT ? kFrontPrecise : kBackPrecise, edit,
                 false);
    // A back edit is finished once stored. This also ends the nested call when ShowBackPrecise
    // below rewrites the back box.
    if (edit != IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT) return;
    if (o->bImgShiftBackAuto == 1) {
        if (Get(o, kBackPrecise, inch) != Get(o, kFrontPrecise, inch)) {
            CopyValue(o, kFrontPrecise, kBackPrecise);
            ShowBackPrecise(page);
        }
        ShowHintText(page, PageOf(page), 136, TRUE);
    }
    // With precision on the back interval follows the front whether or not the back side is
    // automatic, which is why EnablePage2 disables its controls.
    if (Precise(o)) {
        CopyValue(o, kFrontPrecise, kBackPrecise);
        ShowBackPrecise(page);
    }
}

// Stores the front offset and mirrors it into the back box, independent of bImgShiftBackAuto; that
// flag only decides whether the hint appears.
void OnFrontOffset(HWND page) {
    OEMDEV* o = Settings(page);
    WCHAR text[64] = {};
    FilterEdit(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, text, 64, false, true);
    const bool inch = StoredInch(page);
    if (!TakeSpinMarker(page))
        SetSpinPos(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_SPIN,
                   inch ? ParseThousandths(text) : ParseHundredths(text) / 10);
    StoreLength(page, o, LoadRanges(), kFrontOffset, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, false);
    // Only the box is written here. The back setting follows in OnBackOffset when the new text
    // raises EN_UPDATE, and LeavePage2 copies it again.
    ShowLength(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT, 0, Get(o, kFrontOffset, ShownInch(page)),
               ShownInch(page));
    if (o->bImgShiftBackAuto == 1) ShowHintText(page, PageOf(page), 136, TRUE);
}

void OnBackOffset(HWND page) {
    WCHAR text[64] = {};
    FilterEdit(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT, text, 64, false, true);
    // The text of the box is not parsed; the back offset is always taken from the front setting.
    CopyValue(Settings(page), kFrontOffset, kBackOffset);
}

// The front precision interval written again for the new precision; its update handler stores it.
void RewriteFrontPrecise(HWND page) {
    // The caches bring back the digit that is lost while precision is off. Off: 12.34 is cached as
    // 1234 and shown as 12.3. On again: 12.3 still matches 1234 in its first decimal, so 12.34
    // returns. Had the user typed 12.5 meanwhile, the result would be 12.50.
    WCHAR text[64] = {};
    EditText(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT, text, 64);
    // An empty box has nothing to convert, so box and caches are left as they are.
    if (!text[0]) return;
    // Reads the precision already stored, so OnPrecision must change the setting before calling
    // this.
    const bool inch = ShownInch(page), precise = Precise(Settings(page));
    LONG v = 0;
    WCHAR out[24] = {};
    if (inch) {
        // Inch values are cached in ten-thousandths. Comparing both sides divided by 10 ignores
        // the hidden fourth decimal: 0.123 matches a cached 0.1234.
        v = ParseTenThousandths(text);
        if (precise) {
            if (g_cacheInch == kCacheEmpty)
                g_cacheInch = v;
            else if (v / 10 == g_cacheInch / 10)
                v = g_cacheInch;
            FormatFixed4(v, out, 24);
        } else {
            g_cacheInch = v;
            FormatTenThousandthsAsFixed3(v, out, 24);
        }
    } else {
        // Parsed to thousandths, so p / 100 and the cached hundredths divided by 10 both come out
        // in tenths: for 12.3 and a cached 1234 both are 123.
        const LONG p = ParseThousandths(text);
        v = p / 10;
        if (precise) {
            if (g_cacheMm == kCacheEmpty)
                g_cacheMm = v;
            else if (p / 100 == g_cacheMm / 10)
                v = g_cacheMm;
            FormatFixed2(v, out, 24);
        } else {
            g_cacheMm = v;
            FormatHundredthsAsFixed1(v, out, 24);
        }
    }
    // Raises EN_UPDATE, so OnPrecise stores the value and sets the spin. It parses in the stored
    // unit while this text is in the shown one, so the two must agree by now.
    SetDlgItemTextW(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT, out);
}

// The setting changes first, since each later step reads it: ranges, front text, copy to the back,
// enabling.
void OnPrecision(HWND page) {
    OEMDEV* o = Settings(page);
    ChangeValue(PopupRoad(page, PageOf(page), g_tip2, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION, 3377, TRUE),
                OEM_MEMBER(o, ImgShiftFronSide.bImgShiftPOD_Precision),
                Checked(page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION) ? 1 : 0, [o](HWND d, SheetPage*) {
                    // The check box is set from the stored flag, not from the click, so it shows
                    // what the setting really holds.
                    Check(d, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION,
                          o->ImgShiftFronSide.bImgShiftPOD_Precision != 0);
                });
    // The spin range has to be rescaled before the front text is rewritten. Otherwise a position
    // such as 5000 for 50.00 could be cut to an upper limit still counted in tenths.
    ShowPage2Ranges(page);
    RewriteFrontPrecise(page);
    // Happens when precision is turned off as well as on, so a separate back interval is replaced
    // by the front value in both cases.
    CopyValue(o, kFrontPrecise, kBackPrecise);
    ShowBackPrecise(page);
    EnablePage2(page);
    InvalidateRect(page, nullptr, TRUE);
}

// Checks front interval, front offset, back interval and back offset in that order and stops at
// the first failure. Values stored before it are kept.
bool LeavePage2(HWND page) {
    OEMDEV* o = Settings(page);
    const Ranges r = LoadRanges();
    const bool inch = StoredInch(page), precise = Precise(o);
    const auto fail = [&](int edit, LONG entry, Limits mm, bool preciseLimits) {
        // Offset limits pass through unchanged. An interval limit of 5000 hundredths of a
        // millimetre goes out as 500 tenths, even with precision on.
        Limits shown = mm;
        // The precision interval's limits are shown in 0.1 mm or 0.001 inch unless precision is on in inch.
        if (preciseLimits && !(precise && inch)) shown = {mm.lo / 10, mm.hi / 10};
        ShowRangeMessage(page, entry, shown, inch, preciseLimits && precise && inch);
        FocusDlgItem(page, edit);
        return false;
    };
    if (!StorePrecise(page, o, r, kFrontPrecise, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT, false) ||
        !ReadDecimalEdit(PageOf(page), page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT))
        return fail(IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT, 44, RangeOf(r, kFrontPrecise), true);
    if (!StoreLength(page, o, r, kFrontOffset, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, false) ||
        !ReadDecimalEdit(PageOf(page), page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT))
        return fail(IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, 46, RangeOf(r, kFrontOffset), false);
    if (!StorePrecise(page, o, r, kBackPrecise, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT, false) ||
        !ReadDecimalEdit(PageOf(page), page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT))
        return fail(IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT, 44, RangeOf(r, kBackPrecise), true);
    // Copied before the check below, which therefore only tests whether the mirrored text is
    // readable; the stored value does not come from it.
    CopyValue(o, kFrontOffset, kBackOffset);
    if (!ReadDecimalEdit(PageOf(page), page, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT))
        return fail(IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT, 46, RangeOf(r, kBackOffset), false);
    return true;
}

}  // namespace

INT_PTR CALLBACK ImgShiftPodTab1Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook sees each message first and can end its handling with its own result.
    if (OfferToHook(3376, page, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(page, message, wp, lp);
    switch (message) {
        // FALSE keeps the dialog manager from setting the default focus on the page.
        case WM_INITDIALOG: OpenPage(page, lp, 3376, &g_tip1); return FALSE;
        case WM_DRAWITEM: return DrawPageItem(page, lp);
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            // The header is checked before lp is read as NMUPDOWN, because other notifications
            // carry other structures. Without settings the click is not turned into text.
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || !Settings(page)) return FALSE;
            if (h->idFrom == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_SPIN ||
                h->idFrom == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_SPIN)
                Spin16(page, reinterpret_cast<const NMUPDOWN*>(lp),
                       h->idFrom == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_SPIN
                           ? IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT
                           : IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT,
                       StoredInch(page));
            // FALSE lets the up-down control apply the delta itself; a nonzero result would stop
            // it. That is why the spin handlers write only the text.
            return FALSE;
        }
        case WM_COMMAND:
            // EN_UPDATE comes before the edit redraws, so FilterEdit can correct the text before
            // the user sees it.
            if (!Settings(page) || HIWORD(wp) != EN_UPDATE) return FALSE;
            if (LOWORD(wp) != IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_EDIT &&
                LOWORD(wp) != IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_EDIT)
                return FALSE;
            OnInterval(page, LOWORD(wp));
            return TRUE;
        case TAB_PAGE_REFRESH:
            if (Settings(page)) RefreshPage1(page);
            return TRUE;
        // An answer of 1 keeps the user on the page and 0 lets them go. A page without settings
        // has nothing to check and answers 0.
        case TAB_PAGE_MAY_LEAVE: Answer(page, Settings(page) && !LeavePage1(page) ? 1 : 0); return TRUE;
        case WM_DESTROY: g_tip1 = nullptr; return FALSE;
        default: return FALSE;
    }
}

INT_PTR CALLBACK ImgShiftPodTab2Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferToHook(3377, page, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(page, message, wp, lp);
    switch (message) {
        case WM_INITDIALOG:
            // Emptied each time the page is created, so a digit remembered from an earlier dialog
            // cannot return in this one.
            g_cacheMm = g_cacheInch = kCacheEmpty;
            OpenPage(page, lp, 3377, &g_tip2);
            return FALSE;
        case WM_DRAWITEM: return DrawPageItem(page, lp);
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || !Settings(page)) return FALSE;
            const auto* ud = reinterpret_cast<const NMUPDOWN*>(lp);
            // The spin text is written in the stored unit, as OnPrecise and OnFrontOffset parse it
            // in that unit.
            const bool inch = StoredInch(page), precise = Precise(Settings(page));
            if (h->idFrom == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_SPIN ||
                h->idFrom == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_SPIN) {
                LONG lo = 0, hi = 0;
                GetSpinRange(page, static_cast<int>(h->idFrom), &lo, &hi);
                // One step changes the last visible digit: in mm, 1234 goes to 1235 and 12.35 with
                // precision, while 123 goes to 124 and 12.4 without.
                LONG v = ud->iPos + ud->iDelta;
                v = v < lo ? lo : (v > hi ? hi : v);
                // As in Spin16, set before the text so that OnPrecise leaves the spin position
                // alone.
                SetSpinMarker(page);
                WCHAR text[24] = {};
                FormatScaled(v, PreciseDecimals(inch, precise), text, 24);
                SetDlgItemTextW(page,
                                h->idFrom == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_SPIN
                                    ? IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT
                                    : IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT,
                                text);
            } else if (h->idFrom == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_SPIN) {
                // The offset keeps one decimal in mm and three in inch whatever the precision
                // switch says, so the shared helper serves.
                Spin16(page, ud, IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT, inch);
            }
            return FALSE;
        }
        case WM_COMMAND: {
            if (!Settings(page)) return FALSE;
            const int id = LOWORD(wp);
            // The switch reports BN_CLICKED while the edits report EN_UPDATE, so it is tested
            // before other notification codes are turned away.
            if (id == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION && HIWORD(wp) == BN_CLICKED)
                OnPrecision(page);
            else if (HIWORD(wp) != EN_UPDATE)
                return FALSE;
            else if (id == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_EDIT ||
                     id == IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_EDIT)
                OnPrecise(page, id);
            else if (id == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_EDIT)
                OnFrontOffset(page);
            else if (id == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_EDIT)
                OnBackOffset(page);
            else
                return FALSE;
            return TRUE;
        }
        case TAB_PAGE_REFRESH:
            if (Settings(page)) RefreshPage2(page);
            return TRUE;
        // Same answer as on the first page: 1 to stay, 0 to leave.
        case TAB_PAGE_MAY_LEAVE: Answer(page, Settings(page) && !LeavePage2(page) ? 1 : 0); return TRUE;
        case WM_DESTROY: g_tip2 = nullptr; return FALSE;
        default: return FALSE;
    }
}
