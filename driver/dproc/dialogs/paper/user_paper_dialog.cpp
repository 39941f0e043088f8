// The User Defined Paper dialogs: 151 edits the input or output user paper of the document settings,
// 3312 the user paper of the per-page entry being edited. Every accepted edit stores the size in
// 0.1 mm together with its inch equivalent, so that switching the shown unit converts nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/custom_paper_limits.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "framework/work_area.h"
#include "dialogs/layout/layout_dialogs.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "stores/per_page_entry.h"
#include "proc_state.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/user.h"
#include "ids/layout_popups_ids.h"

namespace {

// Runs both dialogs through one procedure, told apart by a constant table of control and help ids.
// Opening copies the record for undo, then fills limits, unit radio and edits. Outside a unit
// switch, a text change, typed or spun, goes through OnTyping, which filters the text and stores a
// value within the limits straight into the record. OK rolls the record back and rebuilds unit and
// size from the controls before its checks; Cancel rolls it back and closes. The helpers reach the
// record through g_state and g_entry, so OnInit must run first and one dialog owns the state at a
// time.
struct Ids {
    WORD dialog;
    int widthLabel, width, widthSpin, widthRange;
    int lengthLabel, length, lengthSpin, lengthRange;
    int unitGroup, mm, inch;
    DWORD helpWidth, helpLength, helpUnit, helpButton;
    const char* texts;
    BYTE inchUnit;
};
constexpr Ids kDocument = {IDD_USER_DEFINED_PAPER,
                           IDC_LAYOUT_POPUPS_USER_PAPER_WIDTH,
                           IDC_LAYOUT_POPUPS_USER_PAPER_WIDTH_EDIT,
                           IDC_LAYOUT_POPUPS_USER_PAPER_WIDTH_SPIN,
                           IDC_LAYOUT_POPUPS_USER_PAPER_WIDTH_RANGE,
                           IDC_LAYOUT_POPUPS_USER_PAPER_LENGTH,
                           IDC_LAYOUT_POPUPS_USER_PAPER_LENGTH_EDIT,
                           IDC_LAYOUT_POPUPS_USER_PAPER_LENGTH_SPIN,
                           IDC_LAYOUT_POPUPS_USER_PAPER_LENGTH_RANGE,
                           IDC_LAYOUT_POPUPS_BIND_SHIFT_UNIT,
                           IDC_LAYOUT_POPUPS_BIND_SHIFT_MM,
                           IDC_LAYOUT_POPUPS_BIND_SHIFT_INCH,
                           1200,
                           1210,
                           1220,
                           1190,
                           "Dlg_UserPaper",
                           1};
constexpr Ids kEntry = {IDD_PER_PAGE_USER_DEFINED_PAPER,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_WIDTH,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_WIDTH_EDIT,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_WIDTH_SPIN,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_WIDTH_RANGE,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_LENGTH,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_LENGTH_EDIT,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_LENGTH_SPIN,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_LENGTH_RANGE,
                        IDC_LAYOUT_POPUPS_PPS_USER_PAPER_UNIT,
                        IDC_LAYOUT_POPUPS_USER_PAPER_MM,
                        IDC_LAYOUT_POPUPS_USER_PAPER_INCH,
                        40019,
                        40020,
                        40021,
                        40018,
                        "Dlg_PPS_UserPaper",
                        2};
constexpr int kDefault = IDC_LAYOUT_POPUPS_DEFAULT, kHelpButton = 9, kHintIcon = IDC_LAYOUT_POPUPS_HINT_LAMP,
              kStatic = 1069;

// A size as the dialog works on it: 0.1 mm and inch units, whatever the record's widths.
struct Size {
    LONG mm[2];
    LONG in[2];
};

// Module state: one dialog of each kind is open at a time.
struct State {
    const Ids* ids = nullptr;
    SheetPage* session = nullptr;
    // Set for the whole of OnUnitSwitch. While either is true, ReadDimension stores nothing but a
    // limit, so rewriting the edits in the new unit cannot replace the exact stored size with one
    // parsed from rounded text.
    bool mmSwitch = false, inchSwitch = false;
    // Per dimension: the inch text changed outside a unit switch. OK uses it to choose between
    // parsing the text and keeping the stored pair.
    bool inchEdited[2] = {false, false};
    bool writing = false;  // the dialog filters an edit's text itself
    // Size held by the record when OK was pressed, taken before the undo copy overwrites it.
    Size beforeOk = {};
};
State g_state;
ISPerPage* g_entry = nullptr;
// Copy of the per-page entry as it was on opening. The document dialog keeps its copy in the
// session's saved settings instead.
ISPerPage g_entryUndo;

const ModelData* Model() { return ProcModel(); }
// Picks the precision of the whole dialog: thousandths of an inch and tenths of a millimetre when
// true, hundredths of an inch and whole millimetres otherwise. A null model counts as the coarser
// kind.
bool Fine() { return Model() && Model()->FigureType == 1; }
LONG K() { return Fine() ? 1000 : 100; }
// Compares addresses, so the tables must be passed on by reference or pointer; a copy of kEntry
// would be taken for the document dialog.
bool IsEntry() { return g_state.ids == &kEntry; }
OEMDEV* Doc() { return GetDocSettings(g_state.session); }
// Dialog 151 edits the output paper when bit 1 or 2 of the popup flags is set.
bool OutputTarget() {
    const FrameworkWorkArea* w = FrameworkArea(g_state.session);
    return w && (w->dwFlags & FRAMEWORK_FLAG_POPUP_MODE);
}

// An inch is 254 tenths of a millimetre, and K is the number of inch units in it. Adding half the
// divisor rounds to nearest: 2100 gives 210127 / 254 = 827, shown as 8.27. The product is formed
// in 64 bits so that multiplying by K cannot overflow.
LONG ToInchNearest(LONG v) { return static_cast<LONG>((static_cast<long long>(v) * K() + 127) / 254); }
// Rounds up, for lower limits; ToInchDown does the opposite for upper ones, so a converted limit
// never lies outside the millimetre limit. A lower limit of 900 gives 355, where rounding to
// nearest would give 354, which is 899 and too small.
LONG ToInchUp(LONG v) { return static_cast<LONG>((static_cast<long long>(v) * K() + 253) / 254); }
LONG ToInchDown(LONG v) { return static_cast<LONG>(static_cast<long long>(v) * K() / 254); }
// Rounds to the nearest 0.1 mm. In hundredths the round trip is not exact: 2100 becomes 827, and
// 827 becomes 210108 / 100 = 2101. A thousandth of an inch is finer than 0.1 mm, so there 2100
// becomes 8268 and comes back as 2100.
LONG FromInch(LONG i) {
    return Fine() ? static_cast<LONG>((static_cast<long long>(i) * 254 + 500) / 1000)
                  : static_cast<LONG>((static_cast<long long>(i) * 254 + 50) / 100);
}
LONG WholeMm(LONG v) { return (v + 5) / 10; }

// Gives the limits in 0.1 mm. Throughout the dialog dim 0 is the width and dim 1 the length.
void Limits(int dim, LONG* lo, LONG* hi) {
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    GetPaperSizeLimits(Model(), &minW, &minL, &maxW, &maxL);
    *lo = dim == 0 ? minW : minL;
    *hi = dim == 0 ? maxW : maxL;
}

// ---- the record ----
bool RecordInch() {
    if (IsEntry()) return g_entry && g_entry->byPPS_UserPaperUnit != 0;
    const OEMDEV* o = Doc();
    return o && (OutputTarget() ? o->byUnitOutUserDefPaper : o->byUnitInUserDefPaper) != 0;
}
void SetRecordUnit(bool inch) {
    if (IsEntry()) {
        if (g_entry) g_entry->byPPS_UserPaperUnit = inch ? kEntry.inchUnit : 0;
        return;
    }
    if (OEMDEV* o = Doc()) (OutputTarget() ? o->byUnitOutUserDefPaper : o->byUnitInUserDefPaper) = inch ? 1 : 0;
}
// Returns a copy in the dialog's own widths, all zero when there is no record. Later stores do not
// reach it, so a caller that needs the new values must ask again.
Size RecordSize() {
    Size s = {};
    if (IsEntry()) {
        if (!g_entry) return s;
        const OemSize32 mm = g_entry->sizPPS_UserPaperMM, in = g_entry->sizPPS_UserPaperIN;
        s = {{mm.cx, mm.cy}, {in.cx, in.cy}};
        return s;
    }
    const OEMDEV* o = Doc();
    if (!o) return s;
    const OemSize16 mm = OutputTarget() ? o->sizOutUserDefPaperMM : o->sizInUserDefPaperMM;
    const OemSize32 in = OutputTarget() ? o->sizOutUserDefPaperIN : o->sizInUserDefPaperIN;
    s = {{mm.cx, mm.cy}, {in.cx, in.cy}};
    return s;
}
// Writes both units of one dimension together, so the two never drift apart. The millimetre value
// must fit in 16 bits, that is at most 32767 or 3276.7 mm. The limits are not checked here;
// callers do that first.
void StoreDimension(int dim, LONG m, LONG i) {
    if (IsEntry()) {
        if (!g_entry) return;
        // The entry keeps the 16-bit millimetre value of the document's fields, widened with its sign.
        const LONG widened = static_cast<SHORT>(m);
        if (dim == 0)
            g_entry->sizPPS_UserPaperMM.cx = widened, g_entry->sizPPS_UserPaperIN.cx = i;
        else
            g_entry->sizPPS_UserPaperMM.cy = widened, g_entry->sizPPS_UserPaperIN.cy = i;
        return;
    }
    OEMDEV* o = Doc();
    if (!o) return;
    const SHORT m16 = static_cast<SHORT>(m);
    if (OutputTarget()) {
        if (dim == 0)
            o->sizOutUserDefPaperMM.cx = m16, o->sizOutUserDefPaperIN.cx = i;
        else
            o->sizOutUserDefPaperMM.cy = m16, o->sizOutUserDefPaperIN.cy = i;
    } else {
        if (dim == 0)
            o->sizInUserDefPaperMM.cx = m16, o->sizInUserDefPaperIN.cx = i;
        else
            o->sizInUserDefPaperMM.cy = m16, o->sizInUserDefPaperIN.cy = i;
    }
}
// Saves the whole record, not just the size, because the constraint run on a unit switch or on the
// defaults may touch other fields. Called once, on opening, so the copy stays the opening state.
void TakeUndo() {
    if (IsEntry()) {
        if (g_entry) std::memcpy(&g_entryUndo, g_entry, sizeof g_entryUndo);
    } else if (OEMDEV* saved = GetSavedDocSettings(g_state.session); saved && Doc()) {
        std::memcpy(saved, Doc(), sizeof(OEMDEV));
    }
}
// Shared by Cancel and OK. OK needs it to drop everything changed since opening before it applies
// the controls again.
void PutUndoBack() {
    if (IsEntry()) {
        if (g_entry) std::memcpy(g_entry, &g_entryUndo, sizeof g_entryUndo);
    } else if (const OEMDEV* saved = GetSavedDocSettings(g_state.session); saved && Doc()) {
        std::memcpy(Doc(), saved, sizeof(OEMDEV));
    }
}

// ---- texts ----
std::u16string Widen(const char* s) { return std::u16string(s, s + std::strlen(s)); }
// Turns inch units into text with a fixed number of decimals; the zero padding matters, as 805
// must read 8.05 and not 8.5.
std::u16string InchText(LONG i) {
    char b[32];
    if (Fine())
        std::snprintf(b, sizeof b, "%d.%03d", i / 1000, i % 1000);
    else
        std::snprintf(b, sizeof b, "%d.%02d", i / 100, i % 100);
    return Widen(b);
}
std::u16string TenthText(LONG v) {
    char b[32];
    std::snprintf(b, sizeof b, "%d.%d", v / 10, v % 10);
    return Widen(b);
}
std::u16string IntText(LONG v) { return Widen(std::to_string(v).c_str()); }
std::u16string EditText(HWND dlg, int id) {
    WCHAR t[64] = {};
    GetDlgItemTextW(dlg, id, t, 64);
    return t;
}
int Edit(int dim) { return dim == 0 ? g_state.ids->width : g_state.ids->length; }
int Spin(int dim) { return dim == 0 ? g_state.ids->widthSpin : g_state.ids->lengthSpin; }
int RangeLabel(int dim) { return dim == 0 ? g_state.ids->widthRange : g_state.ids->lengthRange; }

// The limits of a dimension as the shown unit counts them, with their texts.
struct ShownLimits {
    LONG lo, hi;
    std::u16string loText, hiText, label;
};
// Inch limits are rounded inwards. Whole millimetre limits are rounded to nearest and may end up
// slightly outside the exact ones: an upper limit of 2159 is shown as 216. ReadDimension makes up
// for that when the shown limit is entered.
ShownLimits Shown(int dim, bool inch) {
    LONG lo = 0, hi = 0;
    Limits(dim, &lo, &hi);
    ShownLimits s;
    if (inch) {
        s.lo = ToInchUp(lo), s.hi = ToInchDown(hi);
        s.loText = InchText(s.lo), s.hiText = InchText(s.hi);
        s.label = u"inch [" + s.loText + u"..." + s.hiText + u"]";
    } else if (Fine()) {
        s.lo = lo, s.hi = hi;
        s.loText = TenthText(lo), s.hiText = TenthText(hi);
        s.label = u"mm [" + s.loText + u"..." + s.hiText + u"]";
    } else {
        s.lo = WholeMm(lo), s.hi = WholeMm(hi);
        s.loText = IntText(s.lo), s.hiText = IntText(s.hi);
        s.label = u"mm [" + s.loText + u"..." + s.hiText + u"]";
    }
    return s;
}

// Must run before ShowValues when the unit changes, since the up-down control forces a new
// position into its current range. The text limit is the longer of the two limit texts; it holds
// for typing, not for text set by the program.
void ShowLimits(HWND dlg) {
    const bool inch = RecordInch();
    for (int dim = 0; dim < 2; ++dim) {
        const ShownLimits s = Shown(dim, inch);
        SendDlgItemMessageW(dlg, Edit(dim), EM_LIMITTEXT, std::max(s.loText.size(), s.hiText.size()), 0);
        SendDlgItemMessageW(dlg, Spin(dim), UDM_SETRANGE32, static_cast<WPARAM>(s.lo), s.hi);
        SetDlgItemTextW(dlg, RangeLabel(dim), s.label.c_str());
    }
}

// The shown number of a value (the text and the up-down position).
LONG ShownNumber(int dim, const Size& s, bool inch) {
    if (inch) return s.in[dim];
    return Fine() ? s.mm[dim] : WholeMm(s.mm[dim]);
}
std::u16string NumberText(LONG n, bool inch) {
    if (inch) return InchText(n);
    return Fine() ? TenthText(n) : IntText(n);
}

// Takes unit and size before the loop because setting an edit's text sends EN_CHANGE at once, and
// OnTyping may then write to the record while the second edit is still to be filled.
void ShowValues(HWND dlg) {
    const bool inch = RecordInch();
    const Size s = RecordSize();
    for (int dim = 0; dim < 2; ++dim) {
        const LONG n = ShownNumber(dim, s, inch);
        SetDlgItemTextW(dlg, Edit(dim), NumberText(n, inch).c_str());
        SendDlgItemMessageW(dlg, Spin(dim), UDM_SETPOS32, 0, n);
    }
}

// ---- reading ----
// Reads a dimension from its edit; stores both values and answers true when accepted.
bool ReadDimension(HWND dlg, int dim, bool clamp, bool atOk) {
    const std::u16string text = EditText(dlg, Edit(dim));
    if (text.empty()) return false;
    const bool inch = RecordInch();
    LONG lo = 0, hi = 0;
    Limits(dim, &lo, &hi);
    const LONG ilo = ToInchUp(lo), ihi = ToInchDown(hi);
    const bool switching = g_state.mmSwitch || g_state.inchSwitch;
    LONG m = 0, i = 0;
    if (inch) {
        if (Fine()) {
            i = ParseThousandths(text.c_str());
        } else if (atOk && !g_state.inchEdited[dim]) {
            // Switched to inch and confirmed without typing: the exact millimetres stay.
            m = g_state.beforeOk.mm[dim];
            i = g_state.beforeOk.in[dim];
        } else {
            i = ParseHundredths(text.c_str());
        }
        // Skipped when the stored pair was taken over above; converting back from hundredths would
        // turn 2100 into 2101.
        if (!(atOk && !Fine() && !g_state.inchEdited[dim])) m = FromInch(i);
    } else if (Fine()) {
        // Hundredths are cut to tenths: 210.05 is read as 21005 and becomes 2100.
        m = ParseHundredths(text.c_str()) / 10;
    } else {
        BOOL ok = FALSE;
        const LONG n = static_cast<LONG>(GetDlgItemInt(dlg, Edit(dim), &ok, TRUE));
        m = n * 10;
        // The shown limits are rounded, so entering one can miss the exact limit. With a lower
        // limit of 984 the label says 98, and 98 gives 980; it is raised to 984. In the same way
        // 216 against an upper limit of 2159 gives 2160 and is lowered to 2159.
        if (n == WholeMm(lo) && m < lo) m = lo;
        if (n == WholeMm(hi) && m > hi) m = hi;
    }
    if (!inch) {
        // Rounding to nearest can leave the inch limits even when the millimetres are inside: 900
        // at a lower limit of 900 gives 354, below 355. Pulling it in keeps the stored inch value
        // valid after a switch. A limit that is not positive is skipped.
        i = ToInchNearest(m);
        if (ilo > 0 && i < ilo) i = ilo;
        if (ihi > 0 && i > ihi) i = ihi;
    }
    if (switching) {
        // A unit switch only pulls a value outside the limits onto the nearer limit.
        const bool below = inch ? i < ilo : m < lo;
        const bool above = inch ? i > ihi : m > hi;
        if (below && lo > 0)
            StoreDimension(dim, lo, ilo);
        else if (above && hi > 0)
            StoreDimension(dim, hi, ihi);
        // A value inside the limits is left as stored, which keeps its exact millimetres. The
        // callers in OnUnitSwitch ignore the answer.
        return false;
    }
    if (inch) {
        if (i < ilo || i > ihi) {
            if (!clamp) return false;
            i = i < ilo ? ilo : ihi;
            m = FromInch(i);
        }
    } else if (m < lo || m > hi) {
        if (!clamp) return false;
        m = m < lo ? lo : hi;
        i = ToInchNearest(m);
    }
    StoreDimension(dim, m, i);
    return true;
}

// ---- messages ----
std::u16string MessageText(LONG number) {
    WCHAR t[MESSAGE_POOL_CHARS + 1] = {};
    GetMessageStr(number, t, MESSAGE_POOL_CHARS);
    return t;
}
// Adds the exact limit in brackets when the rounded one lies outside it: a lower limit of 984
// gives 98(98.4), an upper one of 2159 gives 216(215.9). A lower limit of 1000 gives plain 100.
std::u16string LimitMessageText(LONG exact, LONG whole, bool lower) {
    std::u16string t = IntText(whole);
    if (lower ? whole * 10 < exact : whole * 10 > exact) {
        t += u'(';
        t += TenthText(exact);
        t += u')';
    }
    return t;
}
// Builds the text from pool message 2 and a unit and dimension specific entry: 12 and 13 for the
// width in millimetres and inches, 14 and 15 for the length.
void ShowRangeMessage(HWND dlg, int dim) {
    const bool inch = RecordInch();
    LONG lo = 0, hi = 0;
    Limits(dim, &lo, &hi);
    std::u16string loText, hiText;
    if (inch)
        loText = InchText(ToInchUp(lo)), hiText = InchText(ToInchDown(hi));
    else if (Fine())
        loText = TenthText(lo), hiText = TenthText(hi);
    else
        loText = LimitMessageText(lo, WholeMm(lo), true), hiText = LimitMessageText(hi, WholeMm(hi), false);
    const LONG entry = dim == 0 ? (inch ? 13 : 12) : (inch ? 15 : 14);
    WCHAR joined[2 * MESSAGE_POOL_CHARS + 1] = {};
    CopyWide(joined, MessageText(2).c_str(), MESSAGE_POOL_CHARS);
    AppendMessagePart(joined, 2 * MESSAGE_POOL_CHARS + 1, MessageText(entry).c_str(), kMessageBlankLine);
    const std::u16string format = joined;
    std::u16string text;
    // The format takes the two limit texts in place of its two "%s".
    int placed = 0;
    // Filled in by hand instead of by a printf call, so other percent signs in the message, and a
    // third "%s", pass through as plain text.
    for (size_t k = 0; k < format.size(); ++k) {
        if (format[k] == u'%' && k + 1 < format.size() && format[k + 1] == u's' && placed < 2) {
            text += placed++ == 0 ? loText : hiText;
            ++k;
        } else {
            text += format[k];
        }
    }
    MessageBoxW(dlg, text.c_str(), MessageText(1).c_str(), MB_ICONWARNING | MB_OK);
}

// The long-length question at OK; false when the user answers no.
bool LongLengthCheck(HWND dlg) {
    const ModelData* m = Model();
    if (!m || !m->UseLongLengthPaper) return true;
    const Size s = RecordSize();
    if (s.mm[1] < m->UserLongLengthPaper_Length_Min || s.mm[1] > m->UserLongLengthPaper_Length_Max) return true;
    const LONG wlo = m->UserLongLengthPaper_Width_Min, whi = m->UserLongLengthPaper_Width_Max;
    if (s.mm[0] >= wlo && s.mm[0] <= whi) return true;
    const bool below = s.mm[0] < wlo;
    WCHAR head[MESSAGE_POOL_CHARS + 1] = {}, body[MESSAGE_POOL_CHARS + 1] = {}, caption[MESSAGE_POOL_CHARS + 1] = {};
    GetPoolText(POOL_CHG_MESSAGE, 1, head, MESSAGE_POOL_CHARS);
    GetPoolText(POOL_CHG_MESSAGE, below ? 507 : 506, body, MESSAGE_POOL_CHARS);
    GetPoolText(POOL_CHG_MESSAGE, 0, caption, MESSAGE_POOL_CHARS);
    WCHAR text[1024] = {};
    CopyWide(text, head, 1024);
    AppendMessagePart(text, 1024, body, kMessageNextLine);
    if (MessageBoxW(dlg, text, caption, MB_ICONQUESTION | MB_YESNO) != IDYES) return false;
    // On yes the width moves to the nearer long-length limit, with the inch value rounded inwards.
    // The length stays as entered.
    StoreDimension(0, below ? wlo : whi, below ? ToInchUp(wlo) : ToInchDown(whi));
    return true;
}

// ---- steps ----
void CheckUnitRadio(HWND dlg) {
    CheckRadioButton(dlg, g_state.ids->mm, g_state.ids->inch, RecordInch() ? g_state.ids->inch : g_state.ids->mm);
}

// The mark lives in the session's work area and so survives the reset of g_state. Left over from
// before, it would make the first typed change skip the update of the up-down position.
void ClearSpinEcho() {
    if (FrameworkWorkArea* w = FrameworkArea(g_state.session))
        w->dwFlags &= ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
}
// Answers whether the current text change comes from OnSpin and consumes the mark, so it covers a
// single change.
bool TakeSpinEcho() {
    FrameworkWorkArea* w = FrameworkArea(g_state.session);
    if (!w || !(w->dwFlags & FRAMEWORK_FLAG_SPIN_EDIT)) return false;
    w->dwFlags &= ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
    return true;
}

// The state must be in place before the first control is filled, because filling the edits already
// sends EN_CHANGE through Proc and OnTyping.
void OnInit(HWND dlg, const Ids* ids, LPARAM lp) {
    const bool keepEntry = ids == &kEntry;
    ISPerPage* entry = g_entry;
    g_state = State{};
    g_state.ids = ids;
    g_state.session = PageOf(lp);
    if (keepEntry) g_entry = entry;
    popupkit::KeepSession(dlg, lp);
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(ids->texts));
    ShowHintText(dlg, g_state.session, ids->dialog, FALSE);
    // Has to precede ShowValues: the text changes that one causes can already store into the
    // record.
    TakeUndo();
    ClearSpinEcho();
    for (int dim = 0; dim < 2; ++dim)
        if (SendDlgItemMessageW(dlg, Spin(dim), UDM_GETBASE, 0, 0) != 10)
            SendDlgItemMessageW(dlg, Spin(dim), UDM_SETBASE, 10, 0);
    ShowLimits(dlg);
    CheckUnitRadio(dlg);
    ShowValues(dlg);
}

// Keeps digits (and the point where the unit takes decimals); true when the text was changed.
bool FilterEdit(HWND dlg, int id) {
    const bool point = RecordInch() || Fine();
    const std::u16string t = EditText(dlg, id);
    std::u16string kept;
    for (char16_t c : t)
        if ((c >= u'0' && c <= u'9') || (point && c == u'.')) kept += c;
    if (kept == t) return false;
    // Setting the text sends EN_CHANGE again; the flag makes that nested OnTyping return at once,
    // and the outer one goes on with the filtered text.
    g_state.writing = true;
    SetDlgItemTextW(dlg, id, kept.c_str());
    // Rewriting the text loses the caret, so it is put behind the last character. Text that needed
    // no filtering keeps its caret.
    SendDlgItemMessageW(dlg, id, EM_SETSEL, kept.size(), static_cast<LPARAM>(kept.size()));
    g_state.writing = false;
    return true;
}

void OnTyping(HWND dlg, int dim) {
    if (g_state.writing) return;
    FilterEdit(dlg, Edit(dim));
    const bool inch = RecordInch();
    // Changes made by the unit switch itself do not count as typing; otherwise OK would reparse
    // the rounded text and lose the exact millimetres.
    if (inch && !g_state.mmSwitch && !g_state.inchSwitch) g_state.inchEdited[dim] = true;
    // For a spin step the up-down control moves its own position after the notification, so it is
    // not set here. For typed text the position follows the number, so the next step starts from
    // what is shown.
    if (!TakeSpinEcho()) {
        const std::u16string t = EditText(dlg, Edit(dim));
        LONG pos = 0;
        if (!inch) {
            pos = ParseHundredths(t.c_str()) / 10;
            // Whole millimetres are rounded from tenths: 210 is read as 21000, then 2100, then
            // 2105 / 10 = 210.
            if (!Fine()) pos = (pos + 5) / 10;
        } else {
            pos = Fine() ? ParseThousandths(t.c_str()) : ParseHundredths(t.c_str());
        }
        SendDlgItemMessageW(dlg, Spin(dim), UDM_SETPOS32, 0, pos);
    }
    // Half-typed numbers are harmless to the record: a 2 on the way to 210 lies below a lower
    // limit of, say, 90 and stores nothing, so the last accepted value stays until OK judges the
    // final text.
    ReadDimension(dlg, dim, false, false);
}

void OnSpin(HWND dlg, const NMUPDOWN* d) {
    const int dim = static_cast<int>(d->hdr.idFrom) == g_state.ids->widthSpin ? 0 : 1;
    INT lo = 0, hi = 0;
    SendDlgItemMessageW(dlg, Spin(dim), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    // The up-down control allows its lower bound to be the larger number, while clamp needs them
    // in order, hence min and max.
    const LONG pos = std::clamp<LONG>(d->iPos + d->iDelta, std::min(lo, hi), std::max(lo, hi));
    // Must be set before the text, as the change notification that consumes it arrives inside
    // SetDlgItemTextW.
    if (FrameworkWorkArea* w = FrameworkArea(g_state.session)) w->dwFlags |= FRAMEWORK_FLAG_SPIN_EDIT;
    SetDlgItemTextW(dlg, Edit(dim), NumberText(pos, RecordInch()).c_str());
}

void OnUnitSwitch(HWND dlg, bool toInch) {
    const bool old = RecordInch();
    (toInch ? g_state.inchSwitch : g_state.mmSwitch) = true;
    if (toInch) g_state.inchEdited[0] = g_state.inchEdited[1] = false;
    // First pass, still in the old unit: a typed value outside the limits becomes the nearer limit
    // in both units. Values inside were stored while typing.
    ReadDimension(dlg, 0, true, false);
    ReadDimension(dlg, 1, true, false);
    SetRecordUnit(toInch);
    const WORD radio = static_cast<WORD>(toInch ? g_state.ids->inch : g_state.ids->mm);
    const LONG answer = DoConstraintsCore(FALSE, dlg, nullptr, radio, -1, nullptr, 0);
    // These two answers refuse the switch. The old unit goes back into the record and the radio
    // buttons, and the steps below then redraw in that unit.
    if (answer == 100 || answer == 101) {
        SetRecordUnit(old);
        CheckUnitRadio(dlg);
    }
    ShowHintText(dlg, g_state.session, g_state.ids->dialog, FALSE);
    ShowLimits(dlg);
    ShowValues(dlg);
    // Second pass, in the unit now shown, for a stored equivalent that falls outside its limits.
    // The values are shown again afterwards to display such a correction.
    ReadDimension(dlg, 0, true, false);
    ReadDimension(dlg, 1, true, false);
    ShowValues(dlg);
    // Cleared last, because ShowValues still causes text changes that must count as part of the
    // switch.
    g_state.mmSwitch = g_state.inchSwitch = false;
}

// The order matters: the size is remembered before the undo copy replaces it, and the unit is set
// before the edits are read in it. If a check fails the dialog stays open with the focus on the
// edit to correct.
void OnOk(HWND dlg) {
    g_state.beforeOk = RecordSize();
    PutUndoBack();
    SetRecordUnit(IsDlgButtonChecked(dlg, g_state.ids->inch) == BST_CHECKED);
    for (int dim = 0; dim < 2; ++dim) {
        if (!ReadDimension(dlg, dim, false, true)) {
            ShowRangeMessage(dlg, dim);
            FocusDlgItem(dlg, Edit(dim));
            return;
        }
    }
    if (Model() && Model()->Paper_L_LargerThan_W) {
        const Size s = RecordSize();
        // Compares in the shown unit, so the outcome agrees with the two numbers the user sees. A
        // non-zero answer from the warning box returns to the width.
        const bool wider = RecordInch() ? s.in[0] > s.in[1] : s.mm[0] > s.mm[1];
        if (wider && ShowWarningBox(dlg, 1, 220)) {
            FocusDlgItem(dlg, Edit(0));
            return;
        }
    }
    if (!LongLengthCheck(dlg)) {
        FocusDlgItem(dlg, Edit(0));
        return;
    }
    EndDialog(dlg, IDOK);
}

// The undo copy is left alone, so Cancel after this still restores the opening values.
void OnDefault(HWND dlg) {
    FocusDlgItem(dlg, kDefault);
    const OEMDEV* d = GetDefaultSettings(Model(), g_state.session);
    if (d) {
        // The per-page entry has no defaults of its own here and takes those of the output paper.
        const bool out = IsEntry() || OutputTarget();
        const OemSize16 mm = out ? d->sizOutUserDefPaperMM : d->sizInUserDefPaperMM;
        const BYTE unit = out ? d->byUnitOutUserDefPaper : d->byUnitInUserDefPaper;
        if (IsEntry()) {
            if (g_entry) g_entry->byPPS_UserPaperUnit = unit;  // OK turns an inch 1 into 2
        } else {
            SetRecordUnit(unit != 0);
        }
        // The inch values are worked out from the default millimetres rather than taken from the
        // default record, so 2100 is stored with 827, or 8268 on a fine model.
        StoreDimension(0, mm.cx, ToInchNearest(mm.cx));
        StoreDimension(1, mm.cy, ToInchNearest(mm.cy));
    }
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
    ShowHintText(dlg, g_state.session, g_state.ids->dialog, FALSE);
    CheckUnitRadio(dlg);
    ShowLimits(dlg);
    ShowValues(dlg);
}

// In clip test mode the button checks the dialog's controls between two trace calls instead of
// opening the help.
void OnHelpButton(HWND dlg) {
    const Ids& ids = *g_state.ids;
    if (IsClipTestMode(dlg, GetSessionPrinter(g_state.session))) {
        ClipTest_Trace(u"Custom Size Settings Dialog", TRUE);
        for (int id : {ids.widthLabel, ids.widthRange, ids.lengthLabel, ids.lengthRange})
            ClipTest_CheckItem(dlg, id, 2, 0);
        ClipTest_CheckItem(dlg, ids.unitGroup, 5, 0);
        ClipTest_CheckItem(dlg, ids.mm, 4, 0);
        ClipTest_CheckItem(dlg, ids.inch, 4, 0);
        for (int id : {IDOK, IDCANCEL, kDefault, kHelpButton}) ClipTest_CheckItem(dlg, id, 1, 0);
        ClipTest_Trace(u"Custom Size Settings Dialog", FALSE);
        return;
    }
    ShowDriverHelp(dlg, HELP_CONTEXT, ids.helpButton);
}

INT_PTR Proc(const Ids& ids, HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook sees each message first, including WM_INITDIALOG; once it takes one, nothing below
    // runs for it.
    if (OfferPopupToHook(ids.dialog, dlg, message, wp, lp, &hooked)) return hooked;
    if (message == WM_INITDIALOG) {
        OnInit(dlg, &ids, lp);
        return TRUE;
    }
    // Drops messages that arrive before WM_INITDIALOG, such as WM_SETFONT, and those after
    // WM_DESTROY. The helpers use g_state.ids without a null test and rely on this.
    if (g_state.ids != &ids) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            if ((id == ids.width || id == ids.length) && code == EN_CHANGE) {
                OnTyping(dlg, id == ids.width ? 0 : 1);
                return TRUE;
            }
            if ((id == ids.mm || id == ids.inch) && code == BN_CLICKED) {
                OnUnitSwitch(dlg, id == ids.inch);
                return TRUE;
            }
            switch (id) {
                case IDOK: OnOk(dlg); return TRUE;
                case IDCANCEL:
                    PutUndoBack();
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kDefault: OnDefault(dlg); return TRUE;
                case kHelpButton: OnHelpButton(dlg); return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS)) return FALSE;
            if (static_cast<int>(h->idFrom) != ids.widthSpin && static_cast<int>(h->idFrom) != ids.lengthSpin)
                return FALSE;
            OnSpin(dlg, reinterpret_cast<const NMUPDOWN*>(lp));
            // A result of 0 lets the up-down control carry out the step; any other value would
            // cancel it and leave the position behind the text.
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlID != kHintIcon) return FALSE;
            DrawBitmapItem(item);
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: {
            // Label, edit, up-down and range of a dimension share one help topic. The list ends
            // with the zero pair, so new controls go before it.
            const HelpPair help[] = {{DWORD(ids.widthLabel), ids.helpWidth},
                                     {DWORD(ids.width), ids.helpWidth},
                                     {DWORD(ids.widthSpin), ids.helpWidth},
                                     {DWORD(ids.widthRange), ids.helpWidth},
                                     {DWORD(ids.lengthLabel), ids.helpLength},
                                     {DWORD(ids.length), ids.helpLength},
                                     {DWORD(ids.lengthSpin), ids.helpLength},
                                     {DWORD(ids.lengthRange), ids.helpLength},
                                     {DWORD(ids.unitGroup), ids.helpUnit},
                                     {DWORD(ids.mm), ids.helpUnit},
                                     {DWORD(ids.inch), ids.helpUnit},
                                     {DWORD(kStatic), DWORD(-1)},
                                     {DWORD(kDefault), 9510},
                                     {0, 0}};
            return AnswerHelpMessage(message, wp, lp, help) ? TRUE : FALSE;
        }
        // Gives up the state, so late messages fall through to the default handling. g_entry is
        // not reset.
        case WM_DESTROY: g_state.ids = nullptr; return FALSE;
    }
    return FALSE;
}

}  // namespace

// Call this before opening the per-page dialog. The pointer is kept, not copied, and the dialog
// writes through it while open, so the entry must outlive the dialog. With null, sizes read as
// zero and stores do nothing.
void SetUserPaperEntry(ISPerPage* entry) { g_entry = entry; }

INT_PTR CALLBACK CustomSizeDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return Proc(kDocument, dlg, message, wp, lp);
}

INT_PTR CALLBACK UserPaperDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return Proc(kEntry, dlg, message, wp, lp);
}
