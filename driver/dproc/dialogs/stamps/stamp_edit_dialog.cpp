// The date, time and page-number stamp popup (2055, 191 or 223 as the model asks): the date and
// numbering switches, their pages, colours and positions, and the page numbers with their limits.
// Accepted changes go in at once; Cancel puts back the copy taken at opening.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "dialogs/stamps/stamp_dialogs.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/stamp_dialogs_ids.h"
#include "dialogs/stamps/stamp_samples.h"
#include "ids/stamp_ids.h"
#include "texts/message_ids.h"

using namespace stampkit;
using stampdlg::DateSample;

namespace {

using popupkit::Model;

// What one open popup keeps between messages. WM_INITDIALOG attaches it to the window, StampInit
// fills it from the model data, and WM_DESTROY releases it. Handlers that can run before
// WM_INITDIALOG have to allow for a null state.
struct StampState {
    SheetPage* session = nullptr;
    HWND tip = nullptr;
    // 1, 2 and 3 are the values the code tells apart; 0 stands for no model data and is handled
    // like 2 in most places, since both get layout 191.
    LONG type = 0;      // the model's dialog type
    WORD layout = 191;  // the template: 2055, 223 or 191
    LONG pageType = 1;  // the model's page-number type
    // These limits stay at 1 to 9999 unless StampInit finds a usable range in the model data. The
    // spins, the range texts, StampNumberBox and StampOk all work from the same four values.
    LONG pageLow = 1, pageHigh = 9999, numberLow = 1, numberHigh = 9999;
};

// Pairs of control and help topic, closed by a zero pair. Control 0 in the first row is a
// placeholder: the dialog procedure replaces it with the layout number before the table is used,
// so that row has to stay first.
const HelpPair kStampHelpBase[] = {{0, 4400},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_GROUP, 4470},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING, 4470},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM, 4475},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT, 4475},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT_BUTTON, 4476},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT, 4480},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, 4480},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR, 4485},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, 4485},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION, 4490},
                                   {IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, 4490},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME, 4410},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT, 4420},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_EDIT, 4430},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT, 4440},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, 4440},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR, 4450},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, 4450},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION, 4460},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, 4460},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, 4500},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE, 4510},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, 4510},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN, 4510},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE, 4510},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, 4520},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, 4520},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, 4520},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, 4520},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2, 4521},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, 4521},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_BUTTON, 4522},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, 4530},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, 4530},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES, 4530},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR, 4540},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, 4540},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION, 4550},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, 4550},
                                   {IDC_STAMP_DIALOGS_DEFAULT, 9510},
                                   {IDC_STAMP_DIALOGS_DPE_DATE_TIME_GROUP, DWORD(-1)},
                                   {IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER_GROUP, DWORD(-1)},
                                   {0, 0}};
// The writable copy that is handed to the help call. Its length is derived from the base table, so
// a row added there needs no change here.
HelpPair g_stampHelp[sizeof kStampHelpBase / sizeof kStampHelpBase[0]];

// Tells whether the first number is typed into the plain box. Type 2 uses the box whatever the
// page-number type; types 1 and 3 use it with page-number type 1. With page-number type 2 they
// take the number from the format dialog. For type 3 the answer alone is not enough, so StampOk
// also checks that the box exists.
bool NumberBoxUsed(const StampState* s) { return s->pageType == 1 || s->type == 2; }

// Leaves the shown text alone when there are no settings or DateSample yields nothing, so a failed
// format does not blank the box.
void StampDateSample(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    WCHAR text[128] = {};
    if (o && DateSample(o->DPE_DateTime, text)) SetText(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT_EDIT, text);
}

void StampNumberingSample(HWND dlg, SheetPage* session) {
    WCHAR text[260] = {};
    FormatPageNumberText(GetDocSettings(session), text);
    SetText(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT, text);
}

// Does nothing where the first number is typed directly. StampRefresh does not call it, so whoever
// changes the first number or its format has to call it as well.
void StampPageSample(HWND dlg, const StampState* s) {
    if ((s->type == 1 || s->type == 3) && s->pageType == 2) {
        WCHAR text[260] = {};
        FormatNumberingText(GetDocSettings(s->session), text);
        SetText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, text);
    }
}

// The control enabled by its switch and the constraint engine; the labels follow its result.
bool Follow(HWND dlg, const StampState* s, int control, BOOL on, std::initializer_list<int> labels) {
    // A control the template lacks ends the call with false and leaves its labels untouched. This
    // lets StampRefresh name controls without first checking that the current template has them.
    if (!GetDlgItem(dlg, control)) return false;
    const bool enabled = EnableByConstraint(dlg, s->layout, control, ConstraintFeatureTable(), on) != 0;
    for (int id : labels) EnableIfVisible(dlg, id, enabled);
    return enabled;
}

// Works out the enabled state of the whole popup again from the record, so it can be called after
// any change and in any state. The groups come first and the permission check last, because Follow
// would otherwise enable controls that the permission check had just disabled.
void StampRefresh(HWND dlg, const StampState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    StampDateSample(dlg, s->session);
    const BOOL numbering = o->DateTimePageNo.bNumbering, date = o->DateTimePageNo.bDateTime,
               page = o->DateTimePageNo.bPageNo;
    // The numbering group belongs to layout 223 alone, the template of type 3.
    if (s->layout == 223) {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT, numbering,
               {IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT_BUTTON, numbering, {});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, numbering,
               {IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, numbering, {IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, numbering,
               {IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION});
    }
    // Layout 191 has a shorter date group: of these lists it handles just the one for the pages to
    // print.
    if (s->layout == 2055 || s->layout == 223) {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT_EDIT, date, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_EDIT, date, {});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, date,
               {IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, date, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, date, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION});
    } else {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, date,
               {IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT});
    }
    // Type 2 also ties the skip-pages label to the first-page box. For layout 191 the call further
    // down sets that label again from the page-number switch alone, and that later result stands.
    if (s->type == 2)
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, page,
               {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN,
                IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES});
    else
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, page,
               {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN,
                IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE});
    // The plain first-number box: layout 2055 shows it for page-number type 1, layout 191 for
    // either type.
    if ((s->layout == 2055 && s->pageType == 1) || s->layout == 191)
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, page,
               {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN,
                IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE});
    // With page-number type 2 the number is a formatted text with a button beside it. Layout 2055
    // has a separate label for this variant, while layout 223 below uses the ordinary first-number
    // label.
    if (s->layout == 2055 && s->pageType == 2)
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, page,
               {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_BUTTON});
    if (s->layout == 223 && s->pageType == 2)
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, page,
               {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_BUTTON});
    if (s->layout == 223)
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, page,
               {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES});
    if (s->layout == 2055 || s->layout == 191) {
        const bool cover = Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, page, {});
        // In layout 2055 the cover list needs both the page-number switch and the cover check box.
        // The check is read from the control and not from the record, because a click on the box
        // does not write its flag; StampOk does that.
        const bool list = cover && (s->layout == 191 || IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER));
        EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, list);
        // For layout 191 this call overrides the one above, so the list depends on the page-number
        // switch and its own restriction and not on the cover check box. With page numbers on and
        // no restriction the list is enabled even if Follow returned false for the check box.
        if (s->layout == 191)
            EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST,
                            page && !IsControlRestricted(191, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST,
                                                         ConstraintFeatureTable()));
        if (s->layout == 191) EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES, page);
    }
    if (s->layout == 2055 || s->layout == 223) {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, page, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, page, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION});
    }
    // Without permission to change settings, these controls are disabled whatever the switches
    // say. This has to stay the last step, and a new control that changes a setting needs an entry
    // here too.
    if (!HasChangePermission(s->session))
        Disable(dlg, {IDC_STAMP_DIALOGS_DPE_NUMBERING_GROUP,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION,
                      IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_GROUP,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT_EDIT,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER_GROUP,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST,
                      IDC_STAMP_DIALOGS_DEFAULT});
}

// Copies the record into the controls. The lists have to be filled beforehand, since Select looks
// for a row with the stored value. The samples and the enabled states are not handled here, apart
// from the numbering sample, so callers go on with StampPageSample and StampRefresh.
void StampShow(HWND dlg, const StampState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    // Works on a copy because setting an edit box can raise EN_CHANGE, and StampNumberBox then
    // writes to the live record while the controls are still being filled.
    const OemDateTimePageNo p = o->DateTimePageNo;
    SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME, p.bDateTime != 0);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, p.nDT_PagetoPrint);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, p.nDT_Color);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, p.nDT_Position);
    SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, p.bPageNo != 0);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, p.nPN_StartPage);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, p.nPN_StartNum);
    // The cover check box is filled for type 1 alone, which matches StampOk: it stores the flag as
    // 0 for every layout but 2055.
    if (s->type == 1) SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, p.bPN_PrintCoverCK != 0);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, p.nPN_PrintCover);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, p.nPN_PrintNumColor);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, p.nPN_PrintNumPos);
    if (s->type == 3) {
        SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING, p.bNumbering != 0);
        Select(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, p.nNM_PagetoPrint);
        Select(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, p.nNM_Color);
        Select(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, p.nNM_Position);
        StampNumberingSample(dlg, s->session);
    }
}

// A check box (2237 date, 2602 numbering): the switch written and checked, a refused one put back.
void StampSwitch(HWND dlg, StampState* s, int id, WORD item) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    // Any id other than the date check box is taken as numbering, so a third switch would need its
    // own case here. The page-number switch does not come this way, as it also has to reset its
    // numbers.
    const Member box = id == IDC_STAMP_DIALOGS_DPE_DATE_TIME ? OEM_MEMBER(o, DateTimePageNo.bDateTime)
                                                             : OEM_MEMBER(o, DateTimePageNo.bNumbering);
    // The item is the number the constraint engine knows the setting by, which is not the id of
    // the check box. The redraw reads the member again instead of remembering the old state, so
    // the box shows what the record really holds.
    ChangeValue(PopupRoad(dlg, s->session, s->tip, item), box, IsChecked(dlg, id) ? 1 : 0,
                [id, box](HWND d, SheetPage*) { SetCheck(d, id, ReadMember(box) != 0); });
}

// With page numbers off, a first page or first number outside its limits takes the default.
void ResetPageNumbers(HWND dlg, StampState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    // Returns at once while page numbers are on, so the caller has to write bPageNo before
    // calling. Both callers, StampOk and the page-number check box, do so.
    if (!o || !d || o->DateTimePageNo.bPageNo) return;
    LONG value = 0;
    // An empty or unreadable box counts as out of range. With limits 1 to 9999, a box holding 0 is
    // replaced by the default first page. Without this, StampOk would refuse to close over a
    // number in a box that is disabled, because it checks the first page even with page numbers
    // off.
    if (GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT) &&
        (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, &value) || value < s->pageLow ||
         value > s->pageHigh)) {
        o->DateTimePageNo.nPN_StartPage = d->DateTimePageNo.nPN_StartPage;
        SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, o->DateTimePageNo.nPN_StartPage);
        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
        MarkEasySetChanged(s->session);
    }
    // The box is looked up first because not every layout has one; ReadNumber on a missing box
    // would otherwise look like a bad entry and reset a number set in the format dialog.
    if (GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT) &&
        (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) || value < s->numberLow ||
         value > s->numberHigh)) {
        o->DateTimePageNo.nPN_StartNum = d->DateTimePageNo.nPN_StartNum;
        SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, o->DateTimePageNo.nPN_StartNum);
        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
        MarkEasySetChanged(s->session);
    }
}

// The packed record's colour field of a colour list.
Member ColourMember(OEMDEV* o, int id) {
    // Falls through to the numbering colour for any other id, so it must be called with one of the
    // three colour lists.
    return id == IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST  ? OEM_MEMBER(o, DateTimePageNo.nDT_Color)
           : id == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST ? OEM_MEMBER(o, DateTimePageNo.nPN_PrintNumColor)
                                                             : OEM_MEMBER(o, DateTimePageNo.nNM_Color);
}

// Does nothing without a selected row. Unlike the check boxes, a colour list passes its own
// control id as the constraint item.
void StampColour(HWND dlg, StampState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    const OptionItem* item = Selected(dlg, id);
    if (!o || !item) return;
    const Member colour = ColourMember(o, id);
    ChangeValue(PopupRoad(dlg, s->session, s->tip, static_cast<WORD>(id)), colour, static_cast<SHORT>(item->nValue),
                [id, colour](HWND d, SheetPage*) { Select(d, id, ReadMember(colour)); });
}

// Used both to store a number and to take it back, so the two steps in StampNumberBox cannot end
// up on different fields.
void SetStartField(OEMDEV* o, bool page, LONG value) {
    if (page)
        o->DateTimePageNo.nPN_StartPage = value;
    else
        o->DateTimePageNo.nPN_StartNum = value;
}

// Runs on every change of the text, so half-typed numbers are normal and give no message. With
// limits 1 to 9999, typing 12 stores 1 and then 12, while clearing the box or typing 0 leaves the
// last good number in the record. StampOk is the place that reports a bad entry.
void StampNumberBox(HWND dlg, StampState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    const bool first = id == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT;
    LONG value = 0;
    const bool read = ReadDigits(dlg, id, &value);
    const LONG low = first ? s->pageLow : s->numberLow, high = first ? s->pageHigh : s->numberHigh;
    // Has to be read before the store below, as it is the number to go back to when the
    // constraints refuse the new one.
    const LONG old = first ? o->DateTimePageNo.nPN_StartPage : o->DateTimePageNo.nPN_StartNum;
    // The first number is stored just when the plain box is in use. In layout 2055 with
    // page-number type 2 the box is hidden but still filled by StampShow, and it must not
    // overwrite the number from the format dialog.
    const bool store = read && value >= low && value <= high && (first || NumberBoxUsed(s));
    if (store) SetStartField(o, first, value);
    // The flag lets one change through without a constraint check: the number is already stored by
    // now, and the flag is cleared so that the next edit is checked again.
    if (WorkFlags(s->session) & kForcedEditFlag) {
        ClearWorkFlag(s->session, kForcedEditFlag);
        return;
    }
    if (store && Refused(Constraints(dlg, s->tip, static_cast<WORD>(id),
                                     first ? IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN
                                           : IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN))) {
        // Record first, then the box: setting the box can raise EN_CHANGE again, and that nested
        // call then finds the old number already in place.
        SetStartField(o, first, old);
        SetNumber(dlg, id, old);
    }
}

// Gives no message; the focus on the list is the sign of what is missing. It does not ask whether
// the list is enabled or visible, so lists of switched-off stamps need a selected row too.
bool NeedSelection(HWND dlg, int id, const OptionItem** out) {
    *out = Selected(dlg, id);
    if (!*out) FocusDlgItem(dlg, id);
    return *out != nullptr;
}

// Takes over all controls and returns false to keep the popup open. Fields are written one by one
// as they are checked, so a refusal leaves the earlier ones in the live record; Cancel can still
// undo them through the session copy. For the page and position lists this is the place where the
// choice is stored, as WM_COMMAND has no case for them.
bool StampOk(HWND dlg, StampState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    const OptionItem* item = nullptr;
    if (s->type == 3) {
        o->DateTimePageNo.bNumbering = IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING) ? 1 : 0;
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, &item)) return false;
        o->DateTimePageNo.nNM_PagetoPrint = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, &item)) return false;
        o->DateTimePageNo.nNM_Color = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, &item)) return false;
        o->DateTimePageNo.nNM_Position = static_cast<SHORT>(item->nValue);
    }
    o->DateTimePageNo.bDateTime = IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME) ? 1 : 0;
    if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, &item)) return false;
    o->DateTimePageNo.nDT_PagetoPrint = static_cast<SHORT>(item->nValue);
    // Type 2 has no colour or position lists in use, so the stored values stay as they are.
    if (s->type == 1 || s->type == 3) {
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, &item)) return false;
        o->DateTimePageNo.nDT_Color = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, &item)) return false;
        o->DateTimePageNo.nDT_Position = static_cast<SHORT>(item->nValue);
    }
    // The switch has to be stored before ResetPageNumbers, which reads it from the record. The
    // reset in turn has to come before the range checks below, so that a bad number left behind a
    // switched-off stamp does not block OK.
    o->DateTimePageNo.bPageNo = IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER) ? 1 : 0;
    ResetPageNumbers(dlg, s);
    LONG value = 0;
    // Checked whether page numbers are on or off. The message names the limits in use, and the
    // focus goes back to the box.
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, &value) || value < s->pageLow ||
        value > s->pageHigh) {
        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_PAGE_NUMBER_FIRST_PAGE_RANGE, MB_OK | MB_ICONWARNING,
                   s->pageLow, s->pageHigh);
        return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT), false;
    }
    o->DateTimePageNo.nPN_StartPage = value;
    // Layout 223 has no first-number box: its first number comes from the page-number format dialog.
    if (NumberBoxUsed(s) && GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT)) {
        if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) || value < s->numberLow ||
            value > s->numberHigh) {
            MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_FIRST_PAGE_NUMBER_RANGE, MB_OK | MB_ICONWARNING,
                       s->numberLow, s->numberHigh);
            return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT), false;
        }
        o->DateTimePageNo.nPN_StartNum = value;
    }
    // The comparison binds before the choice, so a layout other than 2055 stores 0 whatever the
    // box says.
    o->DateTimePageNo.bPN_PrintCoverCK =
        s->layout == 2055 && IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER) ? 1 : 0;
    // The same list and field serve the cover choice of type 1 and the skip-pages choice of the
    // other types, so it is read for every type.
    if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, &item)) return false;
    o->DateTimePageNo.nPN_PrintCover = static_cast<SHORT>(item->nValue);
    if (s->type == 1 || s->type == 3) {
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, &item)) return false;
        o->DateTimePageNo.nPN_PrintNumColor = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, &item)) return false;
        o->DateTimePageNo.nPN_PrintNumPos = static_cast<SHORT>(item->nValue);
    }
    return true;
}

// Puts the stamp switches, lists and numbers back to the defaults. The date format lives in
// DPE_DateTime, outside this record, and is not touched.
void StampDefault(HWND dlg, StampState* s) {
    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (o && d) {
        // The changes are gathered in a copy and written back in one go. Fields not named here
        // keep their present values, so a new setting of this popup has to be added to the list.
        OemDateTimePageNo p = o->DateTimePageNo;
        const OemDateTimePageNo q = d->DateTimePageNo;
        p.bDateTime = q.bDateTime, p.nDT_PagetoPrint = q.nDT_PagetoPrint, p.nDT_Color = q.nDT_Color;
        p.nDT_Position = q.nDT_Position, p.bPageNo = q.bPageNo, p.nPN_StartPage = q.nPN_StartPage;
        p.bNumbering = q.bNumbering, p.nNM_PagetoPrint = q.nNM_PagetoPrint, p.nNM_Color = q.nNM_Color;
        p.nNM_Position = q.nNM_Position, p.bPN_PrintCoverCK = q.bPN_PrintCoverCK, p.nPN_PrintCover = q.nPN_PrintCover;
        p.nPN_PrintNumColor = q.nPN_PrintNumColor, p.nPN_PrintNumPos = q.nPN_PrintNumPos;
        // The first number is left alone where the format dialog owns it. Type 3 with page-number
        // type 2 keeps its number, while type 2 takes the default for either page-number type
        // because it has the plain box.
        if (s->pageType == 1 || (s->type != 1 && s->type != 3)) p.nPN_StartNum = q.nPN_StartNum;
        o->DateTimePageNo = p;
    }
    // All three read the record, so they have to follow the write above.
    StampShow(dlg, s);
    StampPageSample(dlg, s);
    StampRefresh(dlg, s);
}

// The order matters: type and layout first, then the limits, which the spins and range texts need,
// then the lists, and the values after that, since a row can be selected only once its list is
// filled.
void StampInit(HWND dlg, StampState* s) {
    const ModelData* m = Model();
    s->type = m ? m->DateTimePage_DlgType : 0;
    // Type 1 gives 2055, type 3 gives 223 and everything else 191, including 0 for no model data.
    s->layout = s->type == 1 ? 2055 : s->type == 3 ? 223 : 191;
    s->pageType = m && m->PageNumberType == 2 ? 2 : 1;
    // A range counts when it is in order and its upper end is above zero. A model with 0 and 0
    // keeps 1 to 9999, while 0 and 999 is taken as it stands and allows 0.
    if (m && m->DPE_PageNumStartPage_Max >= m->DPE_PageNumStartPage_Min && m->DPE_PageNumStartPage_Max > 0)
        s->pageLow = m->DPE_PageNumStartPage_Min, s->pageHigh = m->DPE_PageNumStartPage_Max;
    if (m && m->DPE_PageNumStartNum_Max >= m->DPE_PageNumStartNum_Min && m->DPE_PageNumStartNum_Max > 0)
        s->numberLow = m->DPE_PageNumStartNum_Min, s->numberHigh = m->DPE_PageNumStartNum_Max;
    ApplyTexts(dlg, FindDispTable("Dlg_DateTimePageEdit", s->type == 1 ? 1 : s->type == 3 ? 2 : 3));
    // The tip window has to exist before the constraint call, which is given its handle.
    s->tip = StartTips(dlg);
    DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, s->session, s->layout, FALSE);
    // Taken after the first constraint run, so Cancel goes back to the settings as that run left
    // them. It has to come before the boxes are filled, because their change messages can already
    // write to the record.
    TakeSessionCopy(s->session);
    SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN,
              s->pageLow, s->pageHigh);
    SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN,
              s->numberLow, s->numberHigh);
    FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE, s->pageLow, s->pageHigh);
    FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, s->numberLow, s->numberHigh);
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, ListRows("DPE_DateTimePagetoPrint"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, ListRows("DPE_DateTimeColor"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, ListRows("DPE_DateTimePosition"));
    // One list control with two meanings: cover choices for type 1, pages to skip for the others.
    // The rows and the stored value therefore depend on the type.
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST,
         ListRows(s->type == 1 ? "DPE_PageNumPrintCover" : "DPE_PageNumSkipPages"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, ListRows("DPE_PageNumColor"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, ListRows("DPE_PageNumPosition"));
    if (s->type == 3) {
        Fill(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, ListRows("DPE_Numbering_PagetoPrint"));
        Fill(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, ListRows("DPE_NumberingColor"));
        Fill(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, ListRows("DPE_NumberingPosition"));
    }
    StampShow(dlg, s);
    StampPageSample(dlg, s);
    StampRefresh(dlg, s);
    // The template of type 1 holds both forms of the first number, the plain box with its spin and
    // the formatted text with its button, so the one that does not fit the page-number type is
    // hidden.
    if (s->type == 1) {
        if (s->pageType == 1)
            Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT,
                       IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_BUTTON});
        else
            Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT,
                       IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE});
    }
    // The colour lists are filled and selected above even when they are hidden here, because
    // StampOk still asks types 1 and 3 for a selected colour.
    if (m && !m->DateTimePageColor)
        Hide(dlg, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST,
                   IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST,
                   IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST});
}

}  // namespace

INT_PTR CALLBACK StampEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    const ModelData* m = Model();
    // Read from the model on each message because the hook is asked first, even for messages that
    // arrive before WM_INITDIALOG has set up the state.
    const LONG type = m ? m->DateTimePage_DlgType : 0;
    INT_PTR hooked = 0;
    // A message the hook takes ends here with the hook's result, and nothing below sees it.
    if (OfferPopupToHook(type == 3 ? 223 : type == 2 ? 191 : 2055, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<StampState>(dlg);
    switch (message) {
        // Windows can send this while it creates the controls, before WM_INITDIALOG, so the branch
        // works without the state. Colour rows are 20 high and position rows 32; for any other
        // control FALSE leaves the height as it is.
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi) return FALSE;
            if (mi->CtlID == IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST ||
                mi->CtlID == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST ||
                mi->CtlID == IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST)
                mi->itemHeight = 20;
            else if (mi->CtlID == IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST ||
                     mi->CtlID == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST ||
                     mi->CtlID == IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST)
                mi->itemHeight = 32;
            else
                return FALSE;
            return TRUE;
        }
        // Draws from the data in the message alone. The numbering colour list passes a different
        // flag to DrawColourOption than the other two, and controls without a case are drawn as
        // plain options.
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            switch (item->CtlID) {
                case IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST:
                case IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST: DrawColourOption(item, false); break;
                case IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST: DrawColourOption(item, true); break;
                case IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST:
                case IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST:
                case IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST: DrawPositionOption(item); break;
                case IDC_STAMP_DIALOGS_DPE_DATE_TIME_ICON:
                case IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER_ICON:
                case IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE_ICON:
                case IDC_STAMP_DIALOGS_DPE_NUMBERING_ICON:
                    ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
                    break;
                default: DrawOption(item); break;
            }
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU:
            // The table is rebuilt for each request, so the first row gets the layout of this
            // popup; 191 stands in while there is no state yet.
            std::memcpy(g_stampHelp, kStampHelpBase, sizeof g_stampHelp);
            g_stampHelp[0].control = s ? s->layout : 191;
            return AnswerHelpMessage(message, wp, lp, g_stampHelp) ? TRUE : FALSE;
        case WM_INITDIALOG:
            s = Adopt<StampState>(dlg, lp);
            StampInit(dlg, s);
            return TRUE;
        case WM_COMMAND: {
            if (!s) return FALSE;
            OEMDEV* o = GetDocSettings(s->session);
            if (!o) return FALSE;
            // Compares the control id and the notification code together, so other notifications
            // from the same control reach the default case. BN_CLICKED is 0, which means the IDOK
            // and IDCANCEL cases also catch Enter and Esc. Cases that break go on to StampRefresh
            // below; those that return skip it.
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_DATE_TIME, BN_CLICKED):
                    StampSwitch(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME, IDC_STAMP_DATE_TIME);
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, BN_CLICKED): {
                    RunChange(
                        PopupRoad(dlg, s->session, s->tip, IDC_STAMP_PAGE_NUMBER),
                        {OEM_MEMBER(o, DateTimePageNo.bPageNo)},
                        [o, s](HWND d, SheetPage*) {
                            // The switch is written before the reset, which does nothing while the
                            // record says page numbers are on. Turning them off with an
                            // out-of-range first page in the box thus brings the default back at
                            // once.
                            o->DateTimePageNo.bPageNo = IsChecked(d, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER) ? 1 : 0;
                            ResetPageNumbers(d, s);
                            return true;
                        },
                        [o](HWND d, SheetPage*) {
                            SetCheck(d, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, o->DateTimePageNo.bPageNo != 0);
                        });
                    break;
                }
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_NUMBERING, BN_CLICKED):
                    StampSwitch(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING, IDC_STAMP_NUMBERING_STAMP);
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, CBN_SELENDOK):
                    StampColour(dlg, s, LOWORD(wp));
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, BN_CLICKED):
                    // Stores the list's choice but not the check itself, which StampOk reads
                    // later. The refresh after the break then enables or disables the list by the
                    // new check.
                    if (const OptionItem* item = Selected(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST))
                        o->DateTimePageNo.nPN_PrintCover = static_cast<SHORT>(item->nValue);
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, EN_CHANGE):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, EN_CHANGE):
                    StampNumberBox(dlg, s, LOWORD(wp));
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_DATE_TIME_EDIT, BN_CLICKED):
                    // The target has to be set before the dialog opens, as it picks the record to
                    // edit; 2 means the date stamp's. The result is not needed: StampRefresh below
                    // writes the date sample again either way.
                    SetDateTimeTarget(s->session, 2);
                    MyDialogBox(ProcDialogResourceModule(), dlg, IDD_DATE_AND_TIME_FORMAT, DateTimeDlgProc,
                                reinterpret_cast<LPARAM>(s->session));
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_BUTTON, BN_CLICKED):
                    // Hands over this model's limits first, so the format dialog accepts the same
                    // range as the plain box would.
                    SetPageNumberLimits(s->numberLow, s->numberHigh);
                    if (MyDialogBox(ProcDialogResourceModule(), dlg, IDD_PAGE_NUMBER_FORMAT, DateTimePageEditDlgProc,
                                    reinterpret_cast<LPARAM>(s->session)) == IDOK) {
                        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
                        // The first-page box is written again from the record, which the format
                        // dialog or the constraint run may have changed.
                        SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, o->DateTimePageNo.nPN_StartPage);
                        StampPageSample(dlg, s);
                    }
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT_BUTTON, BN_CLICKED):
                    if (MyDialogBox(ProcDialogResourceModule(), dlg, IDD_NUMBERING, NumberingDlgProc,
                                    reinterpret_cast<LPARAM>(s->session)) == IDOK) {
                        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
                        StampNumberingSample(dlg, s->session);
                    }
                    break;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    // When StampOk refuses, the popup stays open with the focus on the control
                    // that needs attention.
                    if (StampOk(dlg, s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // Puts back the copy from StampInit, which also undoes what the format dialogs
                    // opened from here changed in the copied settings.
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                // StampDefault refreshes the controls itself, so it can return directly.
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): StampDefault(dlg, s); return TRUE;
                // 9 is the id Windows uses for a Help button (IDHELP). It opens topic 4400, the
                // same one the help table gives for the dialog itself.
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4400); return TRUE;
                default: return FALSE;
            }
            StampRefresh(dlg, s);
            return TRUE;
        }
        case WM_DESTROY:
            // The tip window goes first, because its handle is kept in the state that the next
            // line releases. The state can be null if the window is destroyed before
            // WM_INITDIALOG.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<StampState>(dlg);
            return FALSE;
    }
    return FALSE;
}
