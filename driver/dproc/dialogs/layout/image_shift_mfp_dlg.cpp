// The image shift popup of image-shift kind 1 (136). Every length is kept in 0.1 mm and in 0.001
// inch; an edit stores both copies at once, so switching the shown unit converts nothing again. The
// stores, ranges and messages are those of the kind 2 dialog (image_shift_pod.h) with this model's
// own distance limits.
#include "dialogs/layout/image_shift_mfp.h"

#include "constraints/constraint_engine.h"
#include "base/session_accessors.h"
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
#include "ids/image_shift_mfp_ids.h"

using namespace layout2;
using namespace imgshift;

namespace {

// Runs the image shift popup directly on the session's settings record. The kRows table ties each
// length to its edit, up-down, range text and message, and the store, show, range and OK loops all
// walk it. Typing arrives as EN_UPDATE, is stored through StoreRow and, for a front field, is
// copied to the back side while the automatic box is ticked. Radios and the check box go through
// OnChoice, the unit through OnUnit, which raises a process-wide switching flag around its stores.
// Whatever changes the unit must then set the ranges before it shows the values.
constexpr WORD kDialog = 136;
constexpr int kMm = IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_MM, kInch = IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_INCH,
              kAuto = IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_AUTO;

// What a row needs from the model before it exists; Present turns the value into a look at the
// model data. The front interval has no flag of its own and is kAlways.
enum Need { kAlways, kNeedFrontO, kNeedBackI, kNeedBackO };
// One length of the dialog with the controls that belong to it. A label of 0 means the row has
// none; the four rows given to EnableWithEdit (both intervals and both offsets) do have one.
struct Row {
    Field field;
    int edit, spin, range, label;
    Need need;
    LONG message;  // range message in mm; the inch one follows it
};
// These are indexes into kRows, so both lists must keep the same order. The front rows must also
// stay before the back rows, because OnEdit recognises a front field by row <= kRowFO.
enum { kRowFX, kRowFY, kRowFI, kRowFO, kRowBX, kRowBY, kRowBI, kRowBO, kRowCount };
// In the order OK checks them.
const Row kRows[kRowCount] = {
    {kFrontX, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FLR_RNG, 0, kAlways, 42},
    {kFrontY, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FTB_RNG, 0, kAlways, 42},
    {kFrontInterval, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FI_RNG, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I, kAlways, 44},
    {kFrontOffset, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FO_RNG, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O, kNeedFrontO, 46},
    {kBackX, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BLR_RNG, 0, kAlways, 42},
    {kBackY, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BTB_RNG, 0, kAlways, 42},
    {kBackInterval, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BI_RNG, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I, kNeedBackI, 44},
    {kBackOffset, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_SPIN,
     IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BO_RNG, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O, kNeedBackO, 46}};

// What goes grey as a block when the printer is to decide the shift, the unit radios included. The
// interval and offset controls are left out because EnableWithEdit handles them one row at a time.
// Keep the 0 as the last entry.
const int kFrontControls[] = {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_UNIT,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_MM,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_INCH,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_EDIT,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_SPIN,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FLR_RNG,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_EDIT,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_SPIN,
                              IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FTB_RNG,
                              0};
// The back side's block, split in the same way. The automatic check box is not in it: it has to
// stay usable while it holds these controls off.
const int kBackControls[] = {
    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK,        IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_L,
    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R,      IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_EDIT,
    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_SPIN, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BLR_RNG,
    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_T,      IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B,
    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_EDIT, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_SPIN,
    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BTB_RNG,     0};
// Everything a user without change permission must not operate, Default included. OK and Cancel
// are not listed, so this list does not keep such a user from closing the popup.
const int kLocked[] = {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_SETUP,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_DRIVER,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_PRINTER,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_UNIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_MM,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_INCH,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FLR_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FTB_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FI_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FO_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_L,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BLR_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_T,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BTB_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BI_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_EDIT,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_SPIN,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BO_RNG,
                       IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_AUTO,
                       IDC_IMAGE_SHIFT_MFP_DEFAULT,
                       0};
// Pairs a control with its help number. An edit, its up-down and its range text share one number,
// and the front and back direction radios share theirs, such as 2600 for both left ones. The table
// reaches the dialog through kShell and closes with a zero pair.
const HelpPair kHelp[] = {{IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_SETUP, 2560},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_DRIVER, 2570},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_PRINTER, 2580},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT, 2590},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L, 2600},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_L, 2600},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R, 2610},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R, 2610},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_EDIT, 2620},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_SPIN, 2620},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FLR_RNG, 2620},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T, 2630},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_T, 2630},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B, 2640},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B, 2640},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_EDIT, 2650},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_SPIN, 2650},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FTB_RNG, 2650},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I, 2660},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I_EDIT, 2660},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I_SPIN, 2660},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FI_RNG, 2660},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O, 2670},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_EDIT, 2670},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_SPIN, 2670},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FO_RNG, 2670},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK, 2680},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_EDIT, 2690},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R_SPIN, 2690},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BLR_RNG, 2690},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_EDIT, 2450},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B_SPIN, 2450},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BTB_RNG, 2450},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_AUTO, 2700},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I, 2710},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_EDIT, 2710},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_SPIN, 2710},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BI_RNG, 2710},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O, 2720},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_EDIT, 2720},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_SPIN, 2720},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BO_RNG, 2720},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_UNIT, 2460},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_MM, 2460},
                          {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_INCH, 2460},
                          {IDC_IMAGE_SHIFT_MFP_SEPARATOR, DWORD(-1)},
                          {IDC_IMAGE_SHIFT_MFP_DEFAULT, 9510},
                          {0, 0}};

// The two process-wide unit-switch flags are imgshift::g_toMm and g_toInch.
HWND g_tip = nullptr;

// Tells whether the model has this row. Without model data only the kAlways rows exist. The store,
// show, range, OK and Default code all skip a row that is not present, and Open hides its controls
// by the same flags, so a new optional row needs both places.
bool Present(const Row& row) {
    const ModelData* m = Model();
    switch (row.need) {
        case kNeedFrontO: return m && m->ImgShiftMFP_FrontO;
        case kNeedBackI: return m && m->ImgShiftMFP_BackI;
        case kNeedBackO: return m && m->ImgShiftMFP_BackO;
        default: return true;
    }
}

// The kind 2 ranges with this dialog's distance limits.
Ranges MfpRanges() {
    // Only the four distance limits are replaced below; the limits of the intervals and offsets
    // stay as loaded.
    Ranges r = LoadRanges();
    // The order front horizontal, front vertical, back horizontal, back vertical must match the
    // order of the shift array.
    const char* keys[4] = {"ImgShiftMFP_FrontH", "ImgShiftMFP_FrontV", "ImgShiftMFP_BackH", "ImgShiftMFP_BackV"};
    for (int i = 0; i < 4; ++i) {
        LONG lo = 0, hi = 0;
        // The model's limits are multiplied by 10 to get 0.1 mm, so 0 and 250 become 0 to 2500.
        // That is also the range used when the model gives none.
        r.shift[i] = ReadModelRange(keys[i], &lo, &hi) ? Limits{lo * 10, hi * 10} : Limits{0, 2500};
    }
    return r;
}

// The exported functions may be given a session; the loops in here pass null and get the record
// that belongs to the dialog.
OEMDEV* RecordOf(HWND dlg, SheetPage* session) { return session ? GetDocSettings(session) : Settings(dlg); }
// Zero is millimetres and every other value counts as inch.
bool ShownInch(const OEMDEV* o) { return o->byImageShiftUnit != 0; }

// Reads one row's edit and stores it in the record. The result is FALSE when there is no record,
// when the model lacks the row, or when StoreLength stored nothing. Callers that need to know
// about a bad entry, as OnOK does, must look at the result.
BOOL StoreRow(HWND dlg, SheetPage* session, int row, BOOL clamp) {
    OEMDEV* o = RecordOf(dlg, session);
    if (!o || !Present(kRows[row])) return FALSE;
    return StoreLength(dlg, o, MfpRanges(), kRows[row].field, kRows[row].edit, clamp != 0) ? TRUE : FALSE;
}

// Runs one store with the caller's switching flags in place of the current ones. The flags travel
// as globals and not as arguments to StoreRow, so they are set just for this call.
BOOL StoreRowWithFlags(HWND dlg, SheetPage* session, int row, BOOL clamp, BOOL toMm, BOOL toInch) {
    const bool mm = g_toMm, inch = g_toInch;
    g_toMm = toMm != 0;
    g_toInch = toInch != 0;
    const BOOL stored = StoreRow(dlg, session, row, clamp);
    // The former values are put back rather than cleared, so that a call made in the middle of a
    // unit switch does not end that switch.
    g_toMm = mm;
    g_toInch = inch;
    return stored;
}

// Shows the copy already kept in the displayed unit, with no conversion on the way. A missing
// record or an absent row leaves the controls as they are.
void ShowRow(HWND dlg, SheetPage* session, int row) {
    const OEMDEV* o = RecordOf(dlg, session);
    if (!o || !Present(kRows[row])) return;
    const bool inch = ShownInch(o);
    ShowLength(dlg, kRows[row].edit, kRows[row].spin, Get(o, kRows[row].field, inch), inch);
}

// Results are ignored on purpose here: one field that cannot be stored does not keep the rows
// after it from being stored.
void StoreAll(HWND dlg, BOOL clamp) {
    for (int row = 0; row < kRowCount; ++row) StoreRow(dlg, nullptr, row, clamp);
}
void ShowAll(HWND dlg) {
    for (int row = 0; row < kRowCount; ++row) ShowRow(dlg, nullptr, row);
}

// Sets the limits and the range text of each present row in the unit the record holds. It must
// therefore run after byImageShiftUnit has changed, and it expects the dialog to have a record.
void SetupImageShiftRanges(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    const Ranges r = MfpRanges();
    const bool inch = ShownInch(o);
    for (const Row& row : kRows) {
        if (!Present(row)) continue;
        const Limits mm = RangeOf(r, row.field);
        // The limits are kept in 0.1 mm only and are converted here for an inch display.
        SetEditRange(dlg, row.edit, row.spin, row.range, inch ? InchOf(mm) : mm, inch);
    }
}

void Hint(HWND dlg) { ShowHintText(dlg, PageOf(dlg), kDialog, TRUE); }

// A label, up-down and range text follow their edit; the engine may keep the edit off.
void EnableWithEdit(HWND dlg, const Row& row, bool on) {
    // An absent row is already hidden, so its state is left alone.
    if (!Present(row)) return;
    // A restriction on the edit takes its label, up-down and range text down with it. In the loop
    // below each of those can also be restricted alone while the edit stays on.
    const bool edit = on && !IsControlRestricted(kDialog, row.edit, ConstraintFeatureTable());
    EnableId(dlg, row.edit, edit);
    for (int id : {row.label, row.spin, row.range})
        EnableId(dlg, id, edit && !IsControlRestricted(kDialog, id, ConstraintFeatureTable()));
}

// Works out from the record which controls can be used. It has to be called again after anything
// that changes the source, the automatic choice or the duplex setting, and it reads the record,
// not the check marks.
void UpdateImageShiftControls(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    const bool printer = o->nImgShiftSetting == 1, oneSided = o->nDuplex == 1;
    EnableIds(dlg, kFrontControls, !printer);
    EnableWithEdit(dlg, kRows[kRowFI], !printer);
    EnableWithEdit(dlg, kRows[kRowFO], !printer);
    // With one-sided printing there is no back side to follow the front, so the automatic box goes
    // off as well.
    EnableId(dlg, kAuto, !printer && !oneSided);
    // The back fields are open to the user only when the driver sets the shift, the back is not
    // automatic and the job is not one-sided. With the automatic choice on they still show values,
    // but the values come from the front.
    const bool back = !printer && o->bImgShiftBackAuto == 0 && !oneSided;
    EnableIds(dlg, kBackControls, back);
    EnableWithEdit(dlg, kRows[kRowBI], back);
    EnableWithEdit(dlg, kRows[kRowBO], back);
    // This must come last, since the calls above would switch some of these controls on again.
    if (!HasChangePermission(PageOf(dlg))) EnableIds(dlg, kLocked, FALSE);
}

// The back side follows the front: the values copied, the horizontal direction mirrored.
void ApplyImageShiftBackAuto(HWND dlg, int id) {
    // The check box on the screen is asked, not the record. While it is clear nothing is copied.
    // An id of 0 means every item; otherwise it names the one front control that changed, and only
    // its counterpart on the back is touched.
    if (!Checked(dlg, kAuto)) return;
    OEMDEV* o = Settings(dlg);
    SheetPage* s = PageOf(dlg);
    const ModelData* m = Model();
    const bool inch = ShownInch(o);
    // Each entry gives the source, the target, the front edit that triggers the copy and the
    // function that redraws the back edit. The interval asks only for the back flag, because the
    // front interval always exists; the offset needs both sides.
    const struct {
        Field from, to;
        int edit;
        bool present;
        void (*show)(HWND, SheetPage*);
    } copies[] = {{kFrontX, kBackX, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R_EDIT, true, ShowImageShiftValueBackH},
                  {kFrontY, kBackY, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B_EDIT, true, ShowImageShiftValueBackV},
                  {kFrontInterval, kBackInterval, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I_EDIT,
                   m && m->ImgShiftMFP_BackI, ShowBackPagesInterval},
                  {kFrontOffset, kBackOffset, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_EDIT,
                   m && m->ImgShiftMFP_FrontO && m->ImgShiftMFP_BackO, ShowBackOutsideOffset}};
    for (const auto& c : copies) {
        if ((id != 0 && id != c.edit) || !c.present) continue;
        // Compared in the shown unit; when the two agree, the back edit is neither written nor
        // redrawn.
        if (Get(o, c.to, inch) == Get(o, c.from, inch)) continue;
        CopyValue(o, c.from, c.to);
        c.show(dlg, s);
    }
    if (id == 0 || id == IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L || id == IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R) {
        // The horizontal direction is reversed: front 0 (left) gives back 1 (right), and a front
        // value other than 0 gives back 0.
        const BYTE mirrored = o->ImgShiftFronSide.byHShift == 0 ? 1 : 0;
        if (o->ImgShiftBackSide.byHShift != mirrored) {
            o->ImgShiftBackSide.byHShift = mirrored;
            ShowImageShiftBackHDir(dlg, s);
        }
    }
    if (id == 0 || id == IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T || id == IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B) {
        // The vertical direction is carried over unchanged, but brought to exactly 0 or 1, so the
        // comparison below and the radio display see a plain value.
        const BYTE same = o->ImgShiftFronSide.byVShift != 0 ? 1 : 0;
        if (o->ImgShiftBackSide.byVShift != same) {
            o->ImgShiftBackSide.byVShift = same;
            ShowImageShiftBackVDir(dlg, s);
        }
    }
    Hint(dlg);
}

// The byte a choice control sets, the radio that stands for 0 (0: a check box) and its display.
struct Choice {
    // For a pair, first is the radio checked for value 0 and second the one for 1.
    int first, second;
    void (*show)(HWND, SheetPage*);
};
// Both radios of a pair lead to the same byte. The pointer goes into the live record, so writing
// through it changes the setting itself. Null means that the control is no choice.
BYTE* ChoiceByte(OEMDEV* o, int id) {
    switch (id) {
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_DRIVER:
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_PRINTER: return &o->nImgShiftSetting;
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L:
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R: return &o->ImgShiftFronSide.byHShift;
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T:
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B: return &o->ImgShiftFronSide.byVShift;
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_L:
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R: return &o->ImgShiftBackSide.byHShift;
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_T:
        case IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B: return &o->ImgShiftBackSide.byVShift;
        case kAuto: return &o->bImgShiftBackAuto;
        default: return nullptr;
    }
}
// Finds the entry by either radio of a pair. The dialog procedure also uses it to tell whether a
// command belongs to OnChoice, so a new choice needs an entry here and a case in ChoiceByte.
const Choice* ChoiceOf(int id) {
    static const Choice kChoices[] = {
        {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_DRIVER, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_PRINTER, ShowImageShiftSource},
        {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R, ShowImageShiftFrontHDir},
        {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B, ShowImageShiftFrontVDir},
        {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_L, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R, ShowImageShiftBackHDir},
        {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_T, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B, ShowImageShiftBackVDir},
        {kAuto, 0, ShowImageShiftBackAuto}};
    for (const Choice& c : kChoices)
        if (c.first == id || c.second == id) return &c;
    return nullptr;
}

void OnChoice(HWND dlg, int id) {
    const Choice* c = ChoiceOf(id);
    BYTE* field = ChoiceByte(Settings(dlg), id);
    // Both lookups have to succeed. An id of 0, for example, matches the check box entry through
    // its second member of 0, but ChoiceByte has no byte for it.
    if (!c || !field) return;
    // The new value is read from the controls, whose check marks already reflect the click. A
    // check box gives 1 or 0; a pair gives 0 when its first radio is checked and 1 otherwise. The
    // entry's display function goes along so that the control can be redrawn from the record.
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id), kDialog, TRUE), Member{field, 1},
                c->second == 0 ? (Checked(dlg, id) ? 1 : 0) : (Checked(dlg, c->first) ? 0 : 1),
                [c](HWND d, SheetPage* s) { c->show(d, s); });
    UpdateImageShiftControls(dlg);
    // A range test on control ids: the four front direction radios must keep ids between FRONT_L
    // and FRONT_B. Other ids in between would do no harm, as they do not get past the lookup
    // above.
    if (id >= IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L && id <= IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B)
        ApplyImageShiftBackAuto(dlg, id);
    // Ticking the box brings the whole back side into line at once. Clearing it copies nothing,
    // because ApplyImageShiftBackAuto leaves when the box is clear, and the back keeps its last
    // values.
    if (id == kAuto) ApplyImageShiftBackAuto(dlg, 0);
}

// Changes the shown unit without losing precision. Both copies are kept because converting there
// and back can drift: 395 (0.395 inch) is 100830 / 1000 = 100 in 0.1 mm, and 100 converts back to
// 394. The order of the steps matters, since the stores, ranges and displays all depend on the
// unit in the record.
void OnUnit(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    (id == kMm ? g_toMm : g_toInch) = true;
    // First pass, while the record still holds the old unit and the edits still hold old-unit
    // text. A number out of range there is clamped before the unit changes under it.
    StoreAll(dlg, TRUE);
    // From here on the record says the new unit, so nothing may read the edits as values until
    // ShowAll has rewritten them.
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id), kDialog, TRUE),
                OEM_MEMBER(o, byImageShiftUnit), Checked(dlg, kMm) ? 0 : 1,
                [](HWND d, SheetPage* s) { SetImageShiftUnitRadio(d, s); });
    // The limits change before the values: an up-down keeps its position inside its own range, so
    // a new-unit number set against the old limits could be cut.
    SetupImageShiftRanges(dlg);
    ShowAll(dlg);
    // Second pass over the rewritten edits, with the flag still set, followed by another display
    // so that the edits show what the record holds.
    StoreAll(dlg, TRUE);
    ShowAll(dlg);
    UpdateImageShiftControls(dlg);
    // Cleared only at the end, so that stores caused by rewriting the edits above still count as
    // part of the switch and not as typing.
    g_toMm = g_toInch = false;
}

// Handles each change of an edit's text, whether typed, made by the up-down or written by a
// display function.
void OnEdit(HWND dlg, int row) {
    const Row& r = kRows[row];
    // Brings the up-down to the typed number, so that the next arrow click counts from there. The
    // last argument is true when the millimetre radio is not checked.
    EditIntoSpin(dlg, r.edit, r.spin, true, !Checked(dlg, kMm));
    // Clamping is off, so a number still being typed is not pulled to a limit under the user's
    // hands.
    StoreRow(dlg, nullptr, row, FALSE);
    // Passing the edit's own id limits the copy to this one value. The back edit that is redrawn
    // may come back here as its own change, but back rows lie after kRowFO, so the copying does
    // not go round in circles.
    if (row <= kRowFO) ApplyImageShiftBackAuto(dlg, r.edit);
    if (row == kRowBX) UpdateImageShiftControls(dlg);
}

// The first field that cannot be stored gets its range message and the focus.
void OnOK(HWND dlg) {
    // All present rows are checked, also those greyed out at the moment, and the order of kRows
    // decides which bad field is reported first. Rows that passed before it have already been
    // stored in the record.
    const OEMDEV* o = Settings(dlg);
    const Ranges r = MfpRanges();
    for (int row = 0; row < kRowCount; ++row) {
        if (!Present(kRows[row])) continue;
        // The row passes only when its value was stored and its edit also reads as a decimal
        // number. Either failure leads to the message.
        if (StoreRow(dlg, nullptr, row, FALSE) && ReadDecimalEdit(PageOf(dlg), dlg, kRows[row].edit)) continue;
        // The limits are handed over in 0.1 mm together with the unit shown.
        ShowRangeMessage(dlg, kRows[row].message, RangeOf(r, kRows[row].field), ShownInch(o), false, true);
        FocusDlgItem(dlg, kRows[row].edit);
        // Leaving here skips EndDialog, so the popup stays open with the focus on the field to
        // correct.
        return;
    }
    EndDialog(dlg, IDOK);
}

// Shows the radio pairs only. The automatic check box is not among them, so Open and OnDefault
// each show it in a separate call.
void ShowChoices(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    ShowImageShiftSource(dlg, s);
    SetImageShiftUnitRadio(dlg, s);
    ShowImageShiftFrontHDir(dlg, s);
    ShowImageShiftFrontVDir(dlg, s);
    ShowImageShiftBackVDir(dlg, s);
    ShowImageShiftBackHDir(dlg, s);
}

// Takes this dialog's settings from the defaults and leaves the rest of the record alone. The
// popup stays open, and everything on it is shown anew from the record.
void OnDefault(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    FocusDlgItem(dlg, IDC_IMAGE_SHIFT_MFP_DEFAULT);
    // Without default settings nothing is copied, but the constraints and the display below still
    // run.
    if (const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg))) {
        o->byImageShiftUnit = d->byImageShiftUnit;
        o->nImgShiftSetting = d->nImgShiftSetting;
        o->bImgShiftBackAuto = d->bImgShiftBackAuto;
        o->ImgShiftFronSide.byHShift = d->ImgShiftFronSide.byHShift;
        o->ImgShiftFronSide.byVShift = d->ImgShiftFronSide.byVShift;
        o->ImgShiftBackSide.byHShift = d->ImgShiftBackSide.byHShift;
        o->ImgShiftBackSide.byVShift = d->ImgShiftBackSide.byVShift;
        for (const Row& row : kRows) {
            if (!Present(row)) continue;
            const LONG v = Get(d, row.field, false);
            // Only the millimetre copy of the default is used and the inch copy is worked out from
            // it, so the two always belong together. For 0 and above this is the rounding of
            // MmToInch1000: 100 gives 100127 / 254 = 394.
            Set(o, row.field, v, (1000 * v + 127) / 254);
        }
    }
    ApplyImageShiftBackAuto(dlg, 0);
    // The constraints get their turn before the displays, so that any setting they change is shown
    // with its final value.
    Constrain(dlg, g_tip, 0);
    Hint(dlg);
    // The default may have brought another unit, so the limits are set again before the values are
    // shown.
    SetupImageShiftRanges(dlg);
    ShowChoices(dlg);
    ShowAll(dlg);
    ShowImageShiftBackAuto(dlg, PageOf(dlg));
    // Last, because the enabling depends on the source and automatic settings that were just taken
    // over.
    UpdateImageShiftControls(dlg);
}

// Prepares the dialog when it opens. Hiding comes first, then texts, constraints, limits and
// values, and at the end the copy and the hint.
void Open(HWND dlg) {
    // The flags outlive a dialog, so they start clear here; a leftover one would make the first
    // edits be treated as a unit switch.
    g_toMm = g_toInch = false;
    const ModelData* m = Model();
    // The groups of controls that a model can lack. An entry with fewer than five ids is filled up
    // with zeros, which the loop skips. Without model data all four groups are hidden.
    const struct {
        bool hide;
        int ids[5];
    } hidden[] = {{!(m && m->ImageShift_SwitchSetup),
                   {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_SETUP, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_DRIVER,
                    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_PRINTER}},
                  {!(m && m->ImgShiftMFP_FrontO),
                   {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_EDIT,
                    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_SPIN, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FO_RNG,
                    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O_ICON}},
                  {!(m && m->ImgShiftMFP_BackO),
                   {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_EDIT,
                    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_SPIN, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BO_RNG,
                    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O_ICON}},
                  {!(m && m->ImgShiftMFP_BackI),
                   {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_EDIT,
                    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_SPIN, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BI_RNG,
                    IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I_ICON}}};
    for (const auto& h : hidden)
        for (int id : h.ids)
            if (h.hide && id) ShowDlgItem(dlg, id, FALSE);
    ApplyTexts(dlg, "Dlg_SetImgShiftMFP");
    // Started before Constrain, which is given the handle.
    g_tip = StartTips(dlg);
    Constrain(dlg, g_tip, 0);
    // The base is set before any number reaches the up-downs; absent rows are left out, as in the
    // range and display loops.
    for (const Row& row : kRows)
        if (Present(row)) SetSpinBase10(dlg, row.spin);
    // Limits before values, for the same reason as in OnUnit: an up-down does not take a position
    // outside its range.
    SetupImageShiftRanges(dlg);
    ShowChoices(dlg);
    ShowAll(dlg);
    ShowImageShiftBackAuto(dlg, PageOf(dlg));
    UpdateImageShiftControls(dlg);
    // Taken after the constraints have run and the fields are filled, so the copy belongs to the
    // state in which the user first sees the dialog.
    SaveCopy(dlg);
    Hint(dlg);
}

// Finds the row that owns an edit or, with spin set, an up-down. It does not ask whether the model
// has the row; StoreRow and ShowRow do that. The index is written only on a match and may be null.
const Row* RowOfControl(int id, bool spin, int* index) {
    for (int row = 0; row < kRowCount; ++row)
        if ((spin ? kRows[row].spin : kRows[row].edit) == id) {
            if (index) *index = row;
            return &kRows[row];
        }
    return nullptr;
}

// Both radios are set explicitly, because checking one by message does not clear its partner as a
// click by the user does.
void CheckRadioPair(HWND dlg, int first, int second, bool secondOn) {
    Check(dlg, first, !secondOn);
    Check(dlg, second, secondOn);
}

}  // namespace

// This and the next three take the switching flags as arguments, and the flags hold for that one
// call only.
BOOL StoreImageShiftValue(HWND dlg, SheetPage* s, BOOL clamp, BOOL toMm, BOOL toInch) {
    return StoreRowWithFlags(dlg, s, kRowFX, clamp, toMm, toInch);
}
BOOL StoreImageShiftValueFrontV(HWND dlg, SheetPage* s, BOOL clamp, BOOL toMm, BOOL toInch) {
    return StoreRowWithFlags(dlg, s, kRowFY, clamp, toMm, toInch);
}
BOOL StoreImageShiftValueBackH(HWND dlg, SheetPage* s, BOOL clamp, BOOL toMm, BOOL toInch) {
    return StoreRowWithFlags(dlg, s, kRowBX, clamp, toMm, toInch);
}
BOOL StoreImageShiftValueBackV(HWND dlg, SheetPage* s, BOOL clamp, BOOL toMm, BOOL toInch) {
    return StoreRowWithFlags(dlg, s, kRowBY, clamp, toMm, toInch);
}
// The interval and offset stores go straight to StoreRow and so run under whatever flags are set
// at the moment; during OnUnit that is the switch in progress.
BOOL StoreImageShiftValueFrontI(HWND dlg, SheetPage* s, BOOL clamp) { return StoreRow(dlg, s, kRowFI, clamp); }
BOOL StoreImageShiftValueFrontO(HWND dlg, SheetPage* s, BOOL clamp) { return StoreRow(dlg, s, kRowFO, clamp); }
BOOL StoreImageShiftValueBackI(HWND dlg, SheetPage* s, BOOL clamp) { return StoreRow(dlg, s, kRowBI, clamp); }
BOOL StoreImageShiftValueBackO(HWND dlg, SheetPage* s, BOOL clamp) { return StoreRow(dlg, s, kRowBO, clamp); }

// Any source other than 0 shows as the printer. Like the other display functions, it leaves the
// controls alone when there is no record.
void ShowImageShiftSource(HWND dlg, SheetPage* s) {
    if (const OEMDEV* o = RecordOf(dlg, s))
        CheckRadioPair(dlg, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_DRIVER, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_PRINTER,
                       o->nImgShiftSetting != 0);
}
// Here only the value 1 selects the right radio and anything else shows left; the other three
// direction displays test in the same way. OnChoice writes only 0 and 1.
void ShowImageShiftFrontHDir(HWND dlg, SheetPage* s) {
    if (const OEMDEV* o = RecordOf(dlg, s))
        CheckRadioPair(dlg, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R,
                       o->ImgShiftFronSide.byHShift == 1);
}
void ShowImageShiftFrontVDir(HWND dlg, SheetPage* s) {
    if (const OEMDEV* o = RecordOf(dlg, s))
        CheckRadioPair(dlg, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B,
                       o->ImgShiftFronSide.byVShift == 1);
}
void ShowImageShiftBackHDir(HWND dlg, SheetPage* s) {
    if (const OEMDEV* o = RecordOf(dlg, s))
        CheckRadioPair(dlg, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_L, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R,
                       o->ImgShiftBackSide.byHShift == 1);
}
void ShowImageShiftBackVDir(HWND dlg, SheetPage* s) {
    if (const OEMDEV* o = RecordOf(dlg, s))
        CheckRadioPair(dlg, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_T, IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B,
                       o->ImgShiftBackSide.byVShift == 1);
}
// Sets the check mark only. Copying the front values to the back is left to
// ApplyImageShiftBackAuto, which reads this mark, so the mark decides whether a later front edit
// is copied.
void ShowImageShiftBackAuto(HWND dlg, SheetPage* s) {
    if (const OEMDEV* o = RecordOf(dlg, s)) Check(dlg, kAuto, o->bImgShiftBackAuto != 0);
}

void ShowImageShiftValue(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowFX); }
void ShowImageShiftValueFrontV(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowFY); }
// Also called through the table in ApplyImageShiftBackAuto, like the other three back value
// displays, so their signatures must stay alike.
void ShowImageShiftValueBackH(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowBX); }
void ShowImageShiftValueBackV(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowBY); }
void ShowImageShiftValueFrontI(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowFI); }
void ShowImageShiftValueFrontO(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowFO); }
void ShowBackPagesInterval(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowBI); }
void ShowBackOutsideOffset(HWND dlg, SheetPage* s) { ShowRow(dlg, s, kRowBO); }

// A null notification or an up-down that belongs to no row changes nothing. The session is not
// used, since the row comes from the control id and the unit from the radio.
LONG OnImageShiftSpin(HWND dlg, SheetPage*, const NMUPDOWN* ud) {
    const Row* row = ud ? RowOfControl(static_cast<int>(ud->hdr.idFrom), true, nullptr) : nullptr;
    if (!row) return 1;
    // The last argument follows the unit: 1 for millimetres and 3 for inch, the same numbers of
    // decimals as in the range label.
    SpinIntoEdit(dlg, ud, row->spin, row->edit, Checked(dlg, kMm) ? 1 : 3);
    return 1;
}

// Offers each visible control to the clipped-text check, between an opening and a closing trace
// line with the same title. OnHelp uses the result to decide whether help is still wanted.
LONG ImageShiftClipTest(HWND dlg, HANDLE printer) {
    if (!IsClipTestMode(dlg, printer)) return 0;
    const struct {
        int id;
        LONG kind;
    } items[] = {{IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_SETUP, 5},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_DRIVER, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_PRINTER, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT, 5},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_L, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_R, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FLR_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_T, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_B, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FTB_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_I, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FI_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FRONT_O, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_FO_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK, 5},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_L, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_R, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BLR_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_T, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_B, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BTB_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_I, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BI_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BACK_O, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_BO_RNG, 2},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_AUTO, 3},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_UNIT, 5},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_MM, 4},
                 {IDC_IMAGE_SHIFT_MFP_IMG_SHIFT_MFP_INCH, 4},
                 {IDOK, 1},
                 {IDCANCEL, 1},
                 {IDC_IMAGE_SHIFT_MFP_DEFAULT, 1},
                 {9, 1}};
    ClipTest_Trace(u"Image Shift Settings Dialog", TRUE);
    // The visibility test leaves out the groups that Open hid for this model. A control that does
    // not exist has no window and is skipped as well.
    for (const auto& item : items)
        if (IsWindowVisible(GetDlgItem(dlg, item.id))) ClipTest_CheckItem(dlg, item.id, item.kind, 0);
    ClipTest_Trace(u"Image Shift Settings Dialog", FALSE);
    return 1;
}

namespace {

void OnHelp(HWND dlg) {
    // The help button doubles as the start of the diagnostic: the topic opens only when the
    // diagnostic mode is off.
    if (!ImageShiftClipTest(dlg, GetSessionPrinter(PageOf(dlg)))) ShowHelpTopic(dlg, 2391);
}

// OK, Help and Default are reached through this table by OnButtonRow, which is why the command
// switch below has no cases for them.
const ButtonRow kButtons = {OnOK, 0, OnHelp, IDC_IMAGE_SHIFT_MFP_DEFAULT, OnDefault};
// Hands the dialog number, the opening function and the help table to OfferShell. Open is not
// called anywhere else.
const PopupShell kShell = {kDialog, false, Open, TRUE, kHelp};

}  // namespace

// Sends each message to the function that handles it. The shared popup code sees every message
// first, and what it takes does not reach the switch. The branches that work on settings first
// check that the dialog has a record, because controls can send notifications before one is
// attached.
INT_PTR CALLBACK ImageShiftDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || !Settings(dlg)) return FALSE;
            // The hint lamp is a plain bitmap; every other owner-drawn item is passed on as a stop
            // or information icon.
            if (item->CtlID == ID_HINT_LAMP)
                DrawBitmapItem(item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (h && Settings(dlg) && h->code == static_cast<UINT>(UDN_DELTAPOS))
                OnImageShiftSpin(dlg, PageOf(dlg), reinterpret_cast<const NMUPDOWN*>(lp));
            // FALSE lets the up-down carry out its own move as well; a non-zero result to this
            // notification would cancel it.
            return FALSE;
        }
        case WM_COMMAND: {
            if (!Settings(dlg)) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            // The button row is asked before the ids below, and a command it handles ends here.
            if (OnButtonRow(dlg, id, kButtons)) return TRUE;
            switch (id) {
                case kMm:
                case kInch:
                    // Only a click switches the unit, but other notifications of these radios
                    // count as handled too.
                    if (code == BN_CLICKED) OnUnit(dlg, id);
                    return TRUE;
                default: break;
            }
            if (ChoiceOf(id)) {
                if (code == BN_CLICKED) OnChoice(dlg, id);
                return TRUE;
            }
            int row = 0;
            if (RowOfControl(id, false, &row)) {
                // EN_UPDATE comes before the edit redraws its new text, so the record and the
                // up-down follow each keystroke. Other notifications of these edits are swallowed.
                if (code == EN_UPDATE) OnEdit(dlg, row);
                return TRUE;
            }
            return FALSE;
        }
        // Forgets the handle so that it is not used after the window has gone; the next Open
        // starts a new one.
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}
