// The Custom Paper Setting dialog (template 210) of the Setting page: the printer's own custom papers
// (named sizes in mm or inch), and on models with device papers the device's papers after them,
// read-only. OK stores the block as "CustomPaperData" and makes the papers spooler forms.
#include "settings_records.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "dd_proc_exports.h"
#include "constraints/constraint_engine.h"
#include "device_options.h"
#include "dproc_exports.h"
#include "base/custom_paper_block.h"
#include "base/custom_paper_limits.h"
#include "base/device_custom_paper_table.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/paper_sizes.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/change_road.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"
#include "ids/paper_dialogs_ids.h"
#include "texts/message_ids.h"

namespace {

// Edits custom papers on heap records that hang on the list box's lines. WM_INITDIALOG reads the
// stored block and FillList turns its entries into lines; typing goes straight into the remembered
// entry, and RewriteLine then refreshes its line. LeaveEntry checks that entry before the
// selection moves, a paper is added or OK goes through, and BlockFromList gathers the lines into a
// block again. Sizes are kept in micrometres, limits come in 0.1 mm and the edits show one of four
// display kinds, so values are converted at each crossing. Both dialog procedures share Proc and
// differ in the variantB flag.
enum : int {
    kCaption = IDC_PAPER_DIALOGS_CUSTOM_PAPER_LIST,
    kList = IDC_PAPER_DIALOGS_CUSTOM_PAPER_LIST_LIST,
    kRefresh = IDC_PAPER_DIALOGS_CUSTOM_REFRESH_OPTION,
    kStop = IDC_PAPER_DIALOGS_PAPER_ADD_ICON,
    kAdd = IDC_PAPER_DIALOGS_PAPER_ADD,
    kDelete = IDC_PAPER_DIALOGS_PAPER_DEL,
    kGroup = IDC_PAPER_DIALOGS_PAPER_SETTING,
    kNameLabel = IDC_PAPER_DIALOGS_PAPER_NAME,
    kName = IDC_PAPER_DIALOGS_PAPER_NAME_EDIT,
    kWidthLabel = IDC_PAPER_DIALOGS_PAPER_WIDTH,
    kWidth = IDC_PAPER_DIALOGS_PAPER_WIDTH_EDIT,
    kWidthSpin = IDC_PAPER_DIALOGS_PAPER_WIDTH_SPIN,
    kWidthRange = IDC_PAPER_DIALOGS_PAPER_WIDTH_RANGE,
    kLengthLabel = IDC_PAPER_DIALOGS_PAPER_LENGTH,
    kLength = IDC_PAPER_DIALOGS_PAPER_LENGTH_EDIT,
    kLengthSpin = IDC_PAPER_DIALOGS_PAPER_LENGTH_SPIN,
    kLengthRange = IDC_PAPER_DIALOGS_PAPER_LENGTH_RANGE,
    kUnitGroup = IDC_PAPER_DIALOGS_PAPER_UNIT,
    kMm = IDC_PAPER_DIALOGS_PAPER_MM,
    kInch = IDC_PAPER_DIALOGS_PAPER_INCH,
    kHintIcon = IDC_PAPER_DIALOGS_HINT_LAMP,
    kHelp = 9,
};
// Counts local papers; on a model without device papers ControlStates holds the whole list to it.
constexpr int kLocalMax = 9;
// The character limit handed to the edit's checks; the buffers that read the name are larger.
constexpr int kNameChars = 31;

// Allocated in WM_INITDIALOG, reached through the window's user data and deleted in WM_DESTROY.
// The three flags in the middle tell the EN_CHANGE handlers who caused a change, because writing
// an edit from code raises the same notification as typing.
struct DialogState {
    SheetPage* session = nullptr;
    // Set for CustomPaperDlgProc2: device entries can then be deleted, and on OK they become forms
    // as well.
    bool variantB = false;
    bool switching = false;  // a unit radio button's click is being handled
    bool spin = false;       // an up-down arrow has just written the edit
    bool filling = false;    // the dialog writes an edit itself
    // The block as it was read, before device papers are merged in; OnOk deletes the forms of
    // these names, so a paper renamed or removed here leaves no form behind.
    CustomPaperBlock opening = {};
    // Filled in the first variant on models with device papers, and handed back to
    // SetCustomPaperTable on Cancel.
    CustomPaperData table = {};
};

const ModelData* Model() { return ProcModel(); }
bool DevicePapers() { return Model() && Model()->SetCustomPaper_Device; }
// Picks the finer display step of both units: 0.1 mm instead of 1 mm, and 0.001 inch instead of
// 0.01 inch.
bool FineStep() { return Model() && Model()->FigureType == 1; }
// The paper code alone tells a device paper from a local one; both ends of the range belong to it.
bool IsDeviceCode(LONG code) { return code >= PAPER_CODE_DEVICE_FIRST && code <= PAPER_CODE_CUSTOM_LAST; }

// Null before WM_INITDIALOG has stored the state and again after WM_DESTROY, so Proc tests it
// before handling commands and notifications.
DialogState* State(HWND dlg) { return reinterpret_cast<DialogState*>(GetWindowLongPtrW(dlg, GWLP_USERDATA)); }
HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
LRESULT Send(HWND dlg, int id, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendDlgItemMessageW(dlg, id, m, wp, lp); }

// The display kind of a unit: 1 mm, 2 0.1 mm, 3 0.01 inch, 4 0.001 inch.
LONG KindOf(LONG unit) { return unit == 1 ? (FineStep() ? 4 : 3) : (FineStep() ? 2 : 1); }
// Goes by the radio buttons, not by the entry's wUnit, so the buttons must be set before an edit
// is filled or read in a new unit.
LONG CheckedKind(HWND dlg) { return KindOf(IsDlgButtonChecked(dlg, kInch) == BST_CHECKED ? 1 : 0); }

// The limits of a side in 0.1 mm: the edit's rule where the model gives one, else the custom-size limits.
void Limits(bool width, LONG* lo, LONG* hi) {
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    GetPaperSizeLimits(Model(), &minW, &minL, &maxW, &maxL);
    *lo = width ? minW : minL;
    *hi = width ? maxW : maxL;
    // Either bound of the rule can be missing; the limit from GetPaperSizeLimits then stays for
    // that end.
    if (const TextBoxRule* r = GetTextBoxRule(width ? kWidth : kLength)) {
        if (r->nLowerBound != TEXTBOX_NO_BOUND) *lo = r->nLowerBound;
        if (r->nUpperBound != TEXTBOX_NO_BOUND) *hi = r->nUpperBound;
    }
}

// Clamps to the 32-bit range, so that a huge typed number ends at the largest LONG instead of
// wrapping to a negative size.
LONG Saturate(long long v) {
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFFLL - 1 ? static_cast<LONG>(0x80000000u) : static_cast<LONG>(v);
}

// The value shown for a side (micrometres) in a kind.
LONG ShownValue(LONG um, LONG kind, LONG lo, LONG hi) {
    switch (kind) {
        // Rounds to the nearest step by adding half of it: 210400 gives 210 and 210500 gives 211.
        case 1: return (um + 500) / 1000;
        case 2: return (um + 50) / 100;
        case 3:
            // A hundredth of an inch is 254 micrometres. At the lower limit the value rounds up,
            // so the shown number is not below what is allowed: a limit of 900 (90 mm) gives 90253
            // / 254 = 355, while plain rounding would give 354, which is 89916 micrometres and too
            // small.
            if (um <= lo * 100) return (lo * 100 + 253) / 254;
            // The upper limit rounds down for the same reason: 2970 gives 297000 / 254 = 1169,
            // which is 11.69 inch.
            if (um >= hi * 100) return hi * 100 / 254;
            return (um + 127) / 254;
        default:
            if (um <= lo * 100) return (lo * 1000 + 253) / 254;
            if (um >= hi * 100) return hi * 1000 / 254;
            // The product needs 64 bits, as ten times a large size no longer fits a LONG. For
            // 210000 it is 2100127 / 254 = 8268, shown as 8.268.
            return Saturate((static_cast<long long>(um) * 10 + 127) / 254);
    }
}

std::u16string ValueText(LONG v, LONG kind) {
    char text[32];
    // The digits come from the absolute value and the sign is printed apart: -5 in tenths has a
    // whole part of 0, which could not carry the minus, and is written as -0.5.
    const long a = v < 0 ? -static_cast<long>(v) : v;
    const char* sign = v < 0 ? "-" : "";
    if (kind == 1)
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
    else if (kind == 2)
        std::snprintf(text, sizeof text, "%s%ld.%ld", sign, a / 10, a % 10);
    else if (kind == 3)
        std::snprintf(text, sizeof text, "%s%ld.%02ld", sign, a / 100, a % 100);
    else
        std::snprintf(text, sizeof text, "%s%ld.%03ld", sign, a / 1000, a % 1000);
    return std::u16string(text, text + std::strlen(text));
}

// A typed number in hundredths (places 2) or thousandths (places 3): blanks, a sign, digits, then
// exactly that many decimals (missing ones count as zero).
LONG ParseFixed(const WCHAR* t, int places) {
    while (*t == u' ') ++t;
    // Parses by hand, with the point as the decimal mark as ValueText writes it. With two places
    // "8.5" gives 850, and "8.279" gives 827 because digits beyond the wanted places are left
    // unread.
    bool negative = false;
    if (*t == u'-' || *t == u'+') negative = *t++ == u'-';
    // The whole part is capped after each digit, so a long run of digits cannot overflow the
    // 64-bit arithmetic here or in the scaling below.
    long long whole = 0;
    while (*t >= u'0' && *t <= u'9') whole = std::min<long long>(whole * 10 + (*t++ - u'0'), 0x7FFFFFFF);
    long long frac = 0;
    int taken = 0;
    if (*t == u'.') {
        ++t;
        for (; taken < places && *t >= u'0' && *t <= u'9'; ++taken) frac = frac * 10 + (*t++ - u'0');
    }
    // Pads missing decimals with zeros: the 5 of "8.5" becomes 50 for two places and 500 for
    // three.
    for (; taken < places; ++taken) frac *= 10;
    long long v = whole * (places == 2 ? 100 : 1000) + frac;
    return Saturate(negative ? -v : v);
}

// An empty edit reads as "0", so the callers parse a number in that case too.
std::u16string EditText(HWND dlg, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, id, text, 63);
    if (!text[0]) return u"0";
    return text;
}

// A typed value (micrometres) of a side in a kind.
LONG ReadTyped(HWND dlg, int id, LONG kind, LONG lo, LONG hi) {
    const std::u16string t = EditText(dlg, id);
    switch (kind) {
        case 1: {
            BOOL ok = FALSE;
            // GetDlgItemInt gives 0 for text that is no whole number, and that 0 is then used as
            // the typed value.
            const LONG v = static_cast<LONG>(GetDlgItemInt(dlg, id, &ok, TRUE));
            // A limit that is no whole millimetre is shown rounded, and typing that number has to
            // mean the limit itself. With a lower limit of 982 (98.2 mm) a typed 98 gives 98200
            // micrometres and not 98000, which would be out of range.
            if (v == (lo + 5) / 10 && v * 10 < lo) return lo * 100;
            // The same at the upper end: a limit of 2159 is shown as 216, and a typed 216 gives
            // 215900 micrometres.
            if (v == (hi + 5) / 10 && v * 10 > hi) return hi * 100;
            return Saturate(static_cast<long long>(v) * 1000);
        }
        // Parsed to hundredths and cut to tenths, so "210.05" becomes 2100 and then 210000
        // micrometres.
        case 2: return Saturate(static_cast<long long>(ParseFixed(t.c_str(), 2) / 10) * 100);
        // "8.27" gives 827 * 254 = 210058 micrometres, although 210000 is also shown as 8.27.
        // Reading back what is shown can therefore move a size slightly, which is why ReadSide
        // does not do it during a unit switch. The cap keeps a typed number from passing the upper
        // limit.
        case 3: return std::min(Saturate(static_cast<long long>(ParseFixed(t.c_str(), 2)) * 254), hi * 100);
        default: return std::min(Saturate((static_cast<long long>(ParseFixed(t.c_str(), 3)) * 254 + 5) / 10), hi * 100);
    }
}

CustomPaperEntry* Remembered(HWND dlg) { return reinterpret_cast<CustomPaperEntry*>(GetRememberedListData(dlg)); }
// Finds the line by comparing record pointers, which still works after lines were inserted or
// removed above it. Gives -1 when no entry is remembered or no line holds it.
LONG RememberedLine(HWND dlg) {
    CustomPaperEntry* e = Remembered(dlg);
    const LRESULT n = Send(dlg, kList, LB_GETCOUNT);
    for (LRESULT i = 0; e && i < n; ++i)
        if (reinterpret_cast<CustomPaperEntry*>(Send(dlg, kList, LB_GETITEMDATA, static_cast<WPARAM>(i))) == e)
            return static_cast<LONG>(i);
    return -1;
}
// The remembered line is the one whose entry the edits show and write to. It is separate from the
// list's selection, which has already moved when LBN_SELCHANGE arrives.
void Remember(HWND dlg, LONG line) { NoteRememberedListLine(State(dlg)->session, line); }
// Null for a line that does not exist, so callers can pass an index without checking it first.
CustomPaperEntry* LineEntry(HWND dlg, LRESULT line) {
    const LRESULT d = Send(dlg, kList, LB_GETITEMDATA, static_cast<WPARAM>(line));
    return d == LB_ERR ? nullptr : reinterpret_cast<CustomPaperEntry*>(d);
}
bool IsLocal(const CustomPaperEntry* e) { return e && !IsDeviceCode(e->wPaper); }
// Device papers are locked only on models that have them; elsewhere an entry with a device code
// can be edited.
bool ReadOnlyEntry(const CustomPaperEntry* e) { return e && DevicePapers() && !IsLocal(e); }

// Builds the name, a tab that leads to the list's tab stop, and the sizes, such as "Card", tab,
// "(210 x 297mm)". It uses the entry's own unit, so lines in mm and in inch can stand side by
// side.
std::u16string LineText(const CustomPaperEntry& e) {
    LONG loW, hiW, loL, hiL;
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    GetPaperSizeLimits(Model(), &minW, &minL, &maxW, &maxL);
    Limits(true, &loW, &hiW);
    Limits(false, &loL, &hiL);
    const LONG kind = KindOf(e.wUnit);
    // Clamps what is shown and leaves the entry alone. The millimetre kinds use the model's
    // limits, the inch kinds those from Limits, rounded inwards as in ShownValue.
    auto side = [&](LONG um, LONG mlo, LONG mhi, LONG rlo, LONG rhi) -> LONG {
        switch (kind) {
            case 1: {
                LONG v = (um + 500) / 1000;
                if (v * 10 < mlo) v = (mlo + 5) / 10;
                if (v * 10 > mhi) v = (mhi + 5) / 10;
                return v;
            }
            // std::clamp needs its low bound not above its high one; the std::max keeps that true
            // even when the limits arrive reversed.
            case 2: return std::clamp((um + 50) / 100, mlo, std::max(mlo, mhi));
            case 3: {
                const LONG lo = (rlo * 100 + 253) / 254, hi = rhi * 100 / 254;
                const LONG v = (um + 127) / 254;
                // A size of zero or less shows as the lower limit.
                return v <= 0 ? lo : std::clamp(v, lo, std::max(lo, hi));
            }
            default: {
                const LONG lo = (rlo * 1000 + 253) / 254, hi = rhi * 1000 / 254;
                const LONG v = Saturate((static_cast<long long>(um) * 10 + 127) / 254);
                return v <= 0 ? lo : std::clamp(v, lo, std::max(lo, hi));
            }
        }
    };
    const LONG w = side(e.nWidth, minW, maxW, loW, hiW), l = side(e.nLength, minL, maxL, loL, hiL);
    // The zeroed buffer is there so that a name filling its whole field still ends with a zero.
    WCHAR name[37] = {};
    std::memcpy(name, e.szName, sizeof e.szName);
    const char* unit = kind <= 2 ? "mm" : "inch";
    const std::u16string text = std::u16string(name) + u"\t(" + ValueText(w, kind) + u" x " + ValueText(l, kind) +
                                std::u16string(unit, unit + std::strlen(unit)) + u")";
    return text;
}

// A list box cannot change a line's text in place, so the line is deleted and inserted again at
// the same index. The record is not freed by this: its pointer goes onto the new line, and
// pointers to the entry stay valid.
void RewriteLine(HWND dlg, LONG line) {
    CustomPaperEntry* e = LineEntry(dlg, line);
    if (!e) return;
    const LRESULT selected = Send(dlg, kList, LB_GETCURSEL);
    const std::u16string text = LineText(*e);
    Send(dlg, kList, LB_DELETESTRING, static_cast<WPARAM>(line));
    Send(dlg, kList, LB_INSERTSTRING, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.c_str()));
    Send(dlg, kList, LB_SETITEMDATA, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(e));
    // Deleting the selected line drops the selection, so it is set again if it stood here.
    if (selected == line) Send(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(line));
}

// Counts by paper code, which also gives the index of the first device line as long as local
// papers stand in front.
LONG LocalLines(HWND dlg) {
    LONG n = 0;
    const LRESULT lines = Send(dlg, kList, LB_GETCOUNT);
    for (LRESULT i = 0; i < lines; ++i) n += IsLocal(LineEntry(dlg, i)) ? 1 : 0;
    return n;
}

void FreeLines(HWND dlg) {
    const LRESULT lines = Send(dlg, kList, LB_GETCOUNT);
    // The list box knows nothing of the records behind its item data, so they are freed before the
    // reset makes their pointers unreachable.
    for (LRESULT i = 0; i < lines; ++i) LocalFree(LineEntry(dlg, i));
    Send(dlg, kList, LB_RESETCONTENT);
}

// Puts a copy of the entry in the list, which owns it from then on; FreeLines or OnDelete releases
// it. An index of -1 appends. LB_INSERTSTRING is used because it does not sort, so the order of
// the block is kept.
void AddLine(HWND dlg, const CustomPaperEntry& e, LRESULT at) {
    auto* copy = static_cast<CustomPaperEntry*>(LocalAlloc(LPTR, sizeof(CustomPaperEntry)));
    if (!copy) return;
    *copy = e;
    const std::u16string text = LineText(e);
    const LRESULT line =
        Send(dlg, kList, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
    // Both list box errors are negative; without a line to hold it the copy would leak.
    if (line < 0) {
        LocalFree(copy);
        return;
    }
    Send(dlg, kList, LB_SETITEMDATA, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(copy));
}

// Replaces the lines with the block's entries, local ones first, and then selects and remembers
// the first line. Callers follow up with ShowEntry, as the edits are not touched here.
void FillList(HWND dlg, const CustomPaperBlock& b) {
    FreeLines(dlg);
    // The counts come from stored data, so they are clamped, and together they cannot pass the end
    // of Entries: with all slots taken by local papers, no room is left for device papers.
    const LONG local = std::clamp<LONG>(LONG(b.nLocal), 0, CUSTOM_PAPER_BLOCK_SLOTS);
    const LONG device = DevicePapers() ? std::clamp<LONG>(LONG(b.nDevice), 0, CUSTOM_PAPER_BLOCK_SLOTS - local) : 0;
    for (LONG i = 0; i < local + device; ++i) AddLine(dlg, b.Entries[i], -1);
    const bool any = Send(dlg, kList, LB_GETCOUNT) > 0;
    Send(dlg, kList, LB_SETCURSEL, any ? 0 : static_cast<WPARAM>(-1));
    Remember(dlg, any ? 0 : -1);
}

// The block from the list's lines, in their order.
void BlockFromList(HWND dlg, CustomPaperBlock* b, bool zero) {
    // Without zeroing, slots beyond the new counts keep their old contents, so readers have to go
    // by nLocal and nDevice.
    if (zero) std::memset(b, 0, sizeof *b);
    b->nLocal = b->nDevice = 0;
    const LRESULT lines = std::min<LRESULT>(Send(dlg, kList, LB_GETCOUNT), CUSTOM_PAPER_BLOCK_SLOTS);
    for (LRESULT i = 0; i < lines; ++i) {
        const CustomPaperEntry* e = LineEntry(dlg, i);
        if (!e) continue;
        b->Entries[i] = *e;
        ++(IsLocal(e) ? b->nLocal : b->nDevice);
    }
}

void SetEdit(HWND dlg, int id, const std::u16string& text) {
    DialogState* s = State(dlg);
    // Setting the text sends EN_CHANGE before the call returns. The flag keeps the handlers from
    // taking the text written here for typing and reading it back into the entry.
    s->filling = true;
    SetDlgItemTextW(dlg, id, text.c_str());
    s->filling = false;
}

void RangeTexts(HWND dlg, LONG kind) {
    SheetPage* session = State(dlg)->session;
    for (bool width : {true, false}) {
        const int edit = width ? kWidth : kLength, spin = width ? kWidthSpin : kLengthSpin,
                  label = width ? kWidthRange : kLengthRange;
        // A true result means that the range was set from the model's rule, and the fallback below
        // is skipped.
        if (SetTextBoxRangeText(dlg, session, edit, spin, label, UNIT_TENTH_MM, kind)) continue;
        // Without a rule of the model the range comes from its custom-size limits.
        LONG lo, hi;
        Limits(width, &lo, &hi);
        // The spin range is given in shown steps, not in micrometres. For limits of 900 to 2970 in
        // hundredths of an inch it runs from 355 to 1169, and the label reads "inch
        // [3.55..11.69]".
        const LONG a = ShownValue(lo * 100, kind, lo, hi), b = ShownValue(hi * 100, kind, lo, hi);
        Send(dlg, spin, UDM_SETRANGE32, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
        const std::u16string text = std::u16string(kind <= 2 ? u"mm " : u"inch ") + u"[" + ValueText(a, kind) + u"..." +
                                    ValueText(b, kind) + u"]";
        SetDlgItemTextW(dlg, label, text.c_str());
    }
}

// Fills both edits from the remembered entry in the unit the radio buttons show, and moves the
// arrows to the same value so that the next click starts there. Without an entry the edits are
// blank.
void ShowSides(HWND dlg) {
    const CustomPaperEntry* e = Remembered(dlg);
    const LONG kind = CheckedKind(dlg);
    for (bool width : {true, false}) {
        LONG lo, hi;
        Limits(width, &lo, &hi);
        const LONG v = e ? ShownValue(width ? e->nWidth : e->nLength, kind, lo, hi) : 0;
        SetEdit(dlg, width ? kWidth : kLength, e ? ValueText(v, kind) : u"");
        Send(dlg, width ? kWidthSpin : kLengthSpin, UDM_SETPOS32, 0, v);
    }
}

// Outside a unit switch a shown entry reads its sizes back from what it shows.
bool ReadSide(HWND dlg, bool width) {
    // Gives true when the entry's size changed, which tells the caller to rewrite the line.
    CustomPaperEntry* e = Remembered(dlg);
    DialogState* s = State(dlg);
    if (!e) return false;
    LONG lo, hi;
    Limits(width, &lo, &hi);
    const LONG kind = CheckedKind(dlg);
    LONG& side = width ? e->nWidth : e->nLength;
    LONG v = side;
    if (!s->switching) {
        v = ReadTyped(dlg, width ? kWidth : kLength, kind, lo, hi);
    } else if (lo || hi) {
        // During a switch the shown text is only compared with the limits and the kept micrometres
        // stay. A paper of 210000 switched to inch shows 8.27 but is still 210000, so switching
        // back gives 210 mm exactly.
        const std::u16string t = EditText(dlg, width ? kWidth : kLength);
        LONG shown, a, b;
        if (kind == 1 || kind == 2) {
            // Both forms end in 0.1 mm, like the limits: "210" gives 21000 / 100 * 10 = 2100.
            shown = kind == 1 ? ParseFixed(t.c_str(), 2) / 100 * 10 : ParseFixed(t.c_str(), 2) / 10;
            a = lo, b = hi;
        } else if (kind == 3) {
            shown = ParseFixed(t.c_str(), 2), a = (lo * 100 + 127) / 254, b = (hi * 100 + 127) / 254;
        } else {
            shown = ParseFixed(t.c_str(), 3), a = (lo * 1000 + 127) / 254, b = (hi * 1000 + 127) / 254;
        }
        if (shown < a) v = lo * 100;
        if (shown > b) v = hi * 100;
    }
    // The right and bottom image edges are stored as positions, so they move with the side and the
    // margin stays the same. With a width of 210000, a right edge of 205000 and a new width of
    // 200000, the edge becomes 195000.
    if (v == side) return false;
    if (width)
        e->nImageRight = v - (e->nWidth - e->nImageRight);
    else
        e->nImageBottom = v - (e->nLength - e->nImageBottom);
    // Written last, because the margin above is worked out from the old size.
    side = v;
    return true;
}

// Enabled only while the control itself is shown: the dialog is still hidden while it opens, so
// the window's own style says it, not whether it can be seen yet.
void EnableShownControl(HWND window, BOOL enable) {
    if (window) EnableWindow(window, enable && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0);
}

// True for an empty name and for one made of spaces.
bool Blank(const WCHAR* t) {
    for (; *t; ++t)
        if (*t != u' ') return false;
    return true;
}

// Sets which controls can be used from the list, the selection and the name. It runs after each
// change of these, and an entry whose name is blank blocks OK, Add, Refresh and the list until it
// has one.
void ControlStates(HWND dlg) {
    DialogState* s = State(dlg);
    const LRESULT lines = Send(dlg, kList, LB_GETCOUNT);
    const LRESULT sel = Send(dlg, kList, LB_GETCURSEL);
    const CustomPaperEntry* selected = sel >= 0 ? LineEntry(dlg, sel) : nullptr;
    // With device papers in the list only the local ones count against the limit; otherwise each
    // line counts.
    const bool addable = DevicePapers() ? LocalLines(dlg) < kLocalMax : lines < kLocalMax;
    WCHAR name[40] = {};
    GetDlgItemTextW(dlg, kName, name, 39);
    // An empty list has no remembered entry, so its blank name edit does not block OK or Add.
    const bool nameMissing = IsWindowEnabled(Item(dlg, kName)) && Remembered(dlg) && Blank(name);
    EnableShownControl(Item(dlg, kAdd), addable && !nameMissing);
    ShowWindow(Item(dlg, kStop), addable ? SW_HIDE : SW_SHOW);
    EnableShownControl(Item(dlg, kDelete), lines > 0 && (s->variantB || !ReadOnlyEntry(selected)));
    EnableShownControl(Item(dlg, IDOK), !nameMissing);
    EnableShownControl(Item(dlg, kRefresh), !nameMissing);
    EnableShownControl(Item(dlg, kList), lines > 0 && !nameMissing);
    EnableShownControl(Item(dlg, kCaption), lines > 0 && !nameMissing);
    const bool entry = selected != nullptr;
    const bool readOnly = ReadOnlyEntry(selected);
    for (int id : {kNameLabel, kName, kWidthLabel, kWidth, kWidthSpin, kWidthRange, kLengthLabel, kLength, kLengthSpin,
                   kLengthRange, kUnitGroup, kMm, kInch})
        EnableShownControl(Item(dlg, id), entry);
    // A read-only entry keeps its edits enabled, so the text can still be selected and copied.
    for (int id : {kName, kWidth, kLength}) Send(dlg, id, EM_SETREADONLY, readOnly ? TRUE : FALSE);
    // Has to follow the loop above, which has just enabled these controls for the selected entry;
    // the arrows and unit buttons have no read-only state and are disabled instead.
    if (readOnly)
        for (int id : {kWidthSpin, kLengthSpin, kMm, kInch}) EnableWindow(Item(dlg, id), FALSE);
    ShowHintText(dlg, s->session, 210, FALSE);
}

void ShowEntry(HWND dlg) {
    const CustomPaperEntry* e = Remembered(dlg);
    // Without an entry the unit follows the locale: inch for US measure, otherwise mm.
    const LONG unit = e ? e->wUnit : IsUSMeasureLocale() ? 1 : 0;
    // Comes before ShowSides, which takes its display kind from the radio buttons.
    CheckRadioButton(dlg, kMm, kInch, unit == 1 ? kInch : kMm);
    RangeTexts(dlg, KindOf(unit));
    WCHAR name[37] = {};
    if (e) std::memcpy(name, e->szName, sizeof e->szName);
    name[35] = 0;
    SetEdit(dlg, kName, name);
    ShowSides(dlg);
    ControlStates(dlg);
}

// Whether the name may be given to the remembered entry (all comparisons ignore case).
bool NameFree(HWND dlg, const WCHAR* name) {
    const ModelData* m = Model();
    DialogState* s = State(dlg);
    // The model's own paper names come first, then its output papers, whose table ends at a record
    // with an empty name.
    const LONG rows = PaperTableRowCount(m);
    for (LONG i = 0; i < rows; ++i) {
        WCHAR text[49] = {};
        std::memcpy(text, m->pPaperSize[i].szText, sizeof m->pPaperSize[i].szText);
        if (SameWideNoCase(text, name)) return false;
    }
    for (const OutputPaperRecord* r = m ? m->pOutPaperSize : nullptr; r && r->szName[0]; ++r) {
        WCHAR text[49] = {};
        std::memcpy(text, r->szText, sizeof r->szText);
        if (SameWideNoCase(text, name)) return false;
    }
    const LONG remembered = RememberedLine(dlg);
    const LRESULT lines = Send(dlg, kList, LB_GETCOUNT);
    bool ownLocal = false;
    for (LRESULT i = 0; i < lines; ++i) {
        const CustomPaperEntry* e = LineEntry(dlg, i);
        if (!e) continue;
        WCHAR other[37] = {};
        std::memcpy(other, e->szName, sizeof e->szName);
        // Counts the remembered line as well, so this stands before the line that skips it.
        if (IsLocal(e) && SameWideNoCase(other, name)) ownLocal = true;
        // The entry is not compared with itself. On models with device papers their names are
        // skipped too, so a local paper may have the same name as a device paper.
        if (i == remembered || (DevicePapers() && !IsLocal(e))) continue;
        if (SameWideNoCase(other, name)) return false;
    }
    if (IsSessionTracking(s->session)) return true;
    // A form of that name that no paper of this printer owns belongs to something else.
    DWORD needed = 0, count = 0;
    const HANDLE printer = GetSessionPrinter(s->session);
    // The first call has no buffer and is expected to fail with the needed size. Success means
    // there are no forms; another error leaves the forms unknown, and the name is then accepted.
    if (EnumFormsW(printer, 1, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return true;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    // The count is checked against the buffer size before the records are walked; if they would
    // not fit, the name is accepted without the comparison.
    if (!buffer || !EnumFormsW(printer, 1, buffer.get(), needed, &needed, &count) ||
        static_cast<ULONGLONG>(count) * sizeof(FORM_INFO_1W) > needed)
        return true;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
    for (DWORD i = 0; i < count; ++i)
        if (forms[i].pName && SameWideNoCase(forms[i].pName, name) && !ownLocal) return false;
    return true;
}

// The remembered entry's check before the dialog moves on; the control to focus when it fails.
bool Validate(HWND dlg, int* focus) {
    const CustomPaperEntry* e = Remembered(dlg);
    DialogState* s = State(dlg);
    // With nothing remembered or a locked device paper there is nothing the person could correct,
    // so the check passes.
    if (!e || ReadOnlyEntry(e)) return true;
    WCHAR name[37] = {};
    GetDlgItemTextW(dlg, kName, name, 36);
    if (!name[0] || !NameFree(dlg, name)) {
        MsgBoxByIdEx(dlg, MSG_SETTING_ERROR, MSG_CUSTOM_SIZE_NAME_INVALID, 0, MB_OK | MB_ICONWARNING, name, nullptr);
        *focus = kName;
        return false;
    }
    // A nonzero answer from the warning keeps the person on this entry, with the focus on the
    // width.
    if (Model()->Paper_L_LargerThan_W && e->nLength < e->nWidth && ShowWarningBox(dlg, 1, 220)) {
        *focus = kWidth;
        return false;
    }
    const LONG kind = CheckedKind(dlg);
    if (!ValidateTextBox(dlg, s->session, kName, FALSE, 0, 0, kNameChars) ||
        !ValidateTextBox(dlg, s->session, kWidth, TRUE, UNIT_TENTH_MM, kind, 31)) {
        *focus = kWidth;
        return false;
    }
    LONG lo, hi;
    Limits(true, &lo, &hi);
    // The width's limits are set aside here, since the next call reuses lo and hi for the length.
    const LONG loW = lo, hiW = hi;
    Limits(false, &lo, &hi);
    const std::u16string widthText = EditText(dlg, kWidth);
    const std::u16string lengthText = EditText(dlg, kLength);
    // Tests the typed text rather than the entry, because ReadTyped has already capped inch values
    // at the upper limit and the excess would not be seen there. Inch limits round inwards, so for
    // a lower limit of 900 a typed 3.54 fails and 3.55 passes.
    auto within = [&](const std::u16string& t, int id, LONG a, LONG b) {
        LONG v = 0, vlo = a, vhi = b;
        // Whole millimetres go through ReadTyped so that a rounded limit is accepted: 98 stands
        // for a limit of 98.2 mm.
        if (kind == 1)
            v = ReadTyped(dlg, id, 1, a, b) / 100;
        else if (kind == 2)
            v = ParseFixed(t.c_str(), 2) / 10;
        else if (kind == 3)
            v = ParseFixed(t.c_str(), 2), vlo = (a * 100 + 253) / 254, vhi = b * 100 / 254;
        else
            v = ParseFixed(t.c_str(), 3), vlo = (a * 1000 + 253) / 254, vhi = b * 1000 / 254;
        return v >= vlo && v <= vhi;
    };
    for (bool width : {true, false}) {
        const int id = width ? kWidth : kLength;
        if (within(width ? widthText : lengthText, id, width ? loW : lo, width ? hiW : hi)) continue;
        *focus = id;
        // The edit's own rule words the range as the other checks of the dialog do.
        if (const TextBoxRule* r = GetTextBoxRule(id)) return ShowTextBoxRangeError(dlg, r, id, UNIT_TENTH_MM, kind);
        // Without one, the range the model's limits allow.
        WCHAR range[64] = {}, caption[128] = {}, label[64] = {};
        GetDlgItemTextW(dlg, width ? kWidthRange : kLengthRange, range, 63);
        GetDlgItemTextW(dlg, width ? kWidthLabel : kLengthLabel, label, 63);
        GetMessageStr(1, caption, 128);
        const std::u16string text = std::u16string(label) + u" " + range;
        MessageBoxW(dlg, text.c_str(), caption, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// The long-length papers' width limits; a No keeps the entry as it is.
bool CheckLongLengthWidth(HWND dlg, CustomPaperEntry* e) {
    const ModelData* m = Model();
    if (!e || !m->UseLongLengthPaper) return true;
    const LONG l = e->nLength / 100, w = e->nWidth / 100;
    // The width limits apply to papers whose length is in the long range, both ends included;
    // other lengths pass.
    if (l < m->UserLongLengthPaper_Length_Min || l > m->UserLongLengthPaper_Length_Max) return true;
    LONG limit;
    LONG message;
    if (w < m->UserLongLengthPaper_Width_Min)
        limit = m->UserLongLengthPaper_Width_Min, message = 507;
    else if (w > m->UserLongLengthPaper_Width_Max)
        limit = m->UserLongLengthPaper_Width_Max, message = 506;
    else
        return true;
    WCHAR caption[256] = {}, lead[512] = {}, text[512] = {};
    GetPoolText(POOL_CHG_MESSAGE, 0, caption, 256);
    GetPoolText(POOL_CHG_MESSAGE, 1, lead, 512);
    GetPoolText(POOL_CHG_MESSAGE, static_cast<DWORD>(message), text, 512);
    AppendMessagePart(lead, 512, text, kMessageNextLine);
    if (MessageBoxW(dlg, lead, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    // Uses the old width, so it must come before the assignment below. With a width of 350000, a
    // right edge of 345000 and a limit of 3300, the edge moves to 325000 and the margin of 5000
    // stays.
    e->nImageRight = limit * 100 - (e->nWidth - e->nImageRight);
    e->nWidth = limit * 100;
    return true;
}

// The constraint pass over the remembered entry, which the engine reads in 0.1 mm.
bool ConstraintRun(HWND dlg, CustomPaperEntry* e) {
    if (!e) return true;
    // Kept because the division below drops what is finer than 0.1 mm: 210058 becomes 2100 and
    // would return as 210000.
    const LONG w = e->nWidth, l = e->nLength;
    e->nWidth /= 100;
    e->nLength /= 100;
    // The entry holds tenths during this call and the engine may change it; the result decides
    // what becomes of its sizes.
    const LONG r = DoConstraintsCore(FALSE, dlg, nullptr, static_cast<WORD>(kLength), -1, nullptr, 0);
    const LONG w10 = e->nWidth, l10 = e->nLength;
    e->nWidth *= 100;
    e->nLength *= 100;
    // This result refuses the entry: both sizes go back to what they were and the caller stays on
    // it.
    if (r == 100) {
        e->nWidth = w;
        e->nLength = l;
        return false;
    }
    // A side the engine left alone gets its exact micrometres back, and a side it changed keeps
    // the new value. With other results both sides stay rounded to 0.1 mm.
    if (r == 199) {
        if (w10 == w / 100) e->nWidth = w;
        if (l10 == l / 100) e->nLength = l;
    }
    return true;
}

// Leaving the remembered entry: its check, the long-length width and the constraint pass.
bool LeaveEntry(HWND dlg) {
    // Gives false when the person has to stay. The list's selection is then put back on the
    // remembered line, since a click has already moved it, and callers must stop there.
    int focus = 0;
    const LONG line = RememberedLine(dlg);
    if (line >= 0 && !Validate(dlg, &focus)) {
        FocusDlgItem(dlg, focus);
        Send(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(line));
        return false;
    }
    CustomPaperEntry* e = Remembered(dlg);
    // Device papers are not put through the width question or the constraint pass, as neither may
    // change them.
    if (IsLocal(e)) {
        if (!CheckLongLengthWidth(dlg, e) || !ConstraintRun(dlg, e)) {
            FocusDlgItem(dlg, kWidth);
            Send(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(line));
            return false;
        }
    }
    // The steps above may have changed the sizes, so the line is built again from the entry.
    if (line >= 0) RewriteLine(dlg, line);
    return true;
}

void OnAdd(HWND dlg) {
    // The entry being left must be valid first; otherwise the new line would take the edits away
    // from a faulty one.
    if (!LeaveEntry(dlg)) return;
    if (LocalLines(dlg) >= kLocalMax) return;
    CustomPaperEntry e = {};
    const LRESULT sel = Send(dlg, kList, LB_GETCURSEL);
    if (const CustomPaperEntry* from = sel >= 0 ? LineEntry(dlg, sel) : nullptr) {
        // The selected paper is the pattern for the new one, sizes, margins and unit included.
        // Name and code are replaced below, so copying a device paper can give a local one.
        e = *from;
    } else {
        const ModelData* m = Model();
        DriverDevMode dm = {};
        WCHAR printer[MAX_PATH + 1] = {};
        GetPrinterName(GetSessionPrinter(State(dlg)->session), printer, MAX_PATH);
        // With no line to copy, the model's default device mode supplies the user-defined size. It
        // is in 0.1 mm, hence the factors of 100.
        ResetDocDMode(m, &dm.dmPublic, &dm.OEMDev, FALSE, printer);
        e.nWidth = dm.OEMDev.sizInUserDefPaperMM.cx * 100;
        e.nLength = dm.OEMDev.sizInUserDefPaperMM.cy * 100;
        e.nImageLeft = m->UserPaper_Area[0] * 100;
        e.nImageTop = m->UserPaper_Area[1] * 100;
        // The right and bottom values of UserPaper_Area are margins, so they are taken from the
        // size to get the edge positions that the entry stores.
        e.nImageRight = (dm.OEMDev.sizInUserDefPaperMM.cx - m->UserPaper_Area[2]) * 100;
        e.nImageBottom = (dm.OEMDev.sizInUserDefPaperMM.cy - m->UserPaper_Area[3]) * 100;
        e.wUnit = IsUSMeasureLocale() ? 1 : 0;
    }
    std::memset(e.szName, 0, sizeof e.szName);
    // The smallest code no line uses.
    const LRESULT lines = Send(dlg, kList, LB_GETCOUNT);
    for (WORD code = PAPER_CODE_CUSTOM_FIRST; code <= PAPER_CODE_CUSTOM_LAST; ++code) {
        bool used = false;
        for (LRESULT i = 0; i < lines && !used; ++i) used = LineEntry(dlg, i) && LineEntry(dlg, i)->wPaper == code;
        if (!used) {
            e.wPaper = code;
            break;
        }
    }
    // The new paper goes behind the last local one and before the device papers, as FillList
    // orders them: with 3 local and 2 device lines it is inserted at index 3.
    const LONG at = LocalLines(dlg);
    AddLine(dlg, e, at == lines ? -1 : at);
    const LONG line = at == lines ? static_cast<LONG>(Send(dlg, kList, LB_GETCOUNT) - 1) : at;
    Send(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(line));
    Remember(dlg, line);
    ShowEntry(dlg);
    FocusDlgItem(dlg, kName);
}

void OnDelete(HWND dlg) {
    DialogState* s = State(dlg);
    const LRESULT sel = Send(dlg, kList, LB_GETCURSEL);
    if (sel < 0) return;
    WCHAR name[37] = {};
    GetDlgItemTextW(dlg, kName, name, 36);
    // The question comes before anything is changed, so an answer other than Yes leaves list and
    // block alone.
    if (MsgBoxByIdEx(dlg, MSG_CONFIRM_DELETION, MSG_DELETED_FOR_GOOD, MSG_DELETE_CUSTOM_SIZE,
                     MB_YESNO | MB_ICONQUESTION, name, nullptr) != IDYES)
        return;
    // The list does not free its records, so this has to happen while the line still gives the
    // pointer.
    LocalFree(LineEntry(dlg, sel));
    Send(dlg, kList, LB_DELETESTRING, static_cast<WPARAM>(sel));
    const LRESULT lines = Send(dlg, kList, LB_GETCOUNT);
    // The following line moves up into the same index. Deleting the last of three lines gives
    // index 1, and deleting the only line gives -1, which clears both the selection and the
    // remembered line.
    const LRESULT next = sel < lines ? sel : lines - 1;
    Send(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(next));
    Remember(dlg, static_cast<LONG>(next));
    CustomPaperBlock* b = SessionCustomPaperBlock(s->session);
    // The session's block is brought up to date before the constraint pass runs.
    if (b) BlockFromList(dlg, b, false);
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
    ShowEntry(dlg);
    FocusDlgItem(dlg, lines == 0 ? kAdd : kList);
}

// The device's papers again: variant A asks the device for its table, variant B lets the person pick
// device paper profiles; either way the list shows the block afterwards from its first line.
void OnRefresh(HWND dlg) {
    DialogState* s = State(dlg);
    int focus = 0;
    if (RememberedLine(dlg) >= 0 && !Validate(dlg, &focus)) {
        FocusDlgItem(dlg, focus);
        return;
    }
    CustomPaperBlock* b = SessionCustomPaperBlock(s->session);
    if (!b) return;
    if (!s->variantB) {
        if (!RefreshDeviceCustomPaperTable(dlg, s->session)) return;
        // The lines hold edits the block does not have yet, so they are written to it before the
        // device's papers are merged in; FillList below rebuilds the list from the block alone.
        BlockFromList(dlg, b, false);
        MergeDeviceCustomPapers(b, CustomPaperTable());
    } else {
        if (!FetchPaperProfiles(dlg, s->session, TRUE)) return;
        // The block is zeroed here, so no old entries remain in the unused slots when the profile
        // dialog opens.
        BlockFromList(dlg, b, true);
        if (MyDialogBox(ProcDialogResourceModule(), dlg, IDD_REGISTERED_PAPERS, PaperProfileManageDlgProc,
                        reinterpret_cast<LPARAM>(s->session)) == 2)
            return;
    }
    FillList(dlg, *b);
    ShowEntry(dlg);
}

// Deletes the forms named in a block: those of its local papers, or with the last argument true
// those of its device papers too. Entries without a name are skipped.
void DeleteForms(HANDLE printer, const CustomPaperBlock& b, bool all) {
    const LONG n = std::clamp<LONG>(LONG(b.nLocal), 0, CUSTOM_PAPER_BLOCK_SLOTS) +
                   (all ? std::clamp<LONG>(LONG(b.nDevice), 0, CUSTOM_PAPER_BLOCK_SLOTS) : 0);
    for (LONG i = 0; i < n && i < CUSTOM_PAPER_BLOCK_SLOTS; ++i) {
        WCHAR name[37] = {};
        std::memcpy(name, b.Entries[i].szName, sizeof b.Entries[i].szName);
        if (!name[0] || (!all && !IsLocal(&b.Entries[i]))) continue;
        DWORD needed = 0;
        // Asked without a buffer, GetFormW reports a form that exists as too large for it, so this
        // tests for existence without reading the form.
        if (GetFormW(printer, name, 1, nullptr, 0, &needed) || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            DeleteFormW(printer, name);
    }
}

void OnOk(HWND dlg) {
    DialogState* s = State(dlg);
    // The last entry gets the same checks as when another line is chosen; if they fail, the dialog
    // stays open and nothing has been written.
    if (!LeaveEntry(dlg)) return;
    ShowSides(dlg);
    ShowHintText(dlg, s->session, 210, FALSE);
    Remember(dlg, -1);
    const HANDLE printer = GetSessionPrinter(s->session);
    const bool host = IsSessionTracking(s->session) != 0;
    CustomPaperBlock* b = SessionCustomPaperBlock(s->session);
    CustomPaperBlock local = {};
    // Without a session block a local one is used, so the papers are still stored.
    if (!b) b = &local;
    if (!host) {
        // The old forms go first, because AddFormW fails for a name that already exists.
        DeleteForms(printer, s->opening, s->variantB);
        // Must run before BlockFromList overwrites the block, since the names in it are the ones
        // whose forms are to go.
        if (s->variantB) DeleteForms(printer, *b, true);
    }
    BlockFromList(dlg, b, s->variantB);
    WCHAR value[] = u"CustomPaperData";
    const bool stored =
        SetPrinterDataW(printer, value, REG_BINARY, reinterpret_cast<BYTE*>(b), sizeof *b) == ERROR_SUCCESS;
    // Forms are made only once the block is stored, and not while the session is tracking, which
    // also kept the old forms from being deleted above.
    if (stored && !host) {
        const ModelData* m = Model();
        if (!s->variantB) ReadMachineWidth(GetDevOption(s->session));
        const LONG n = b->nLocal + (s->variantB ? b->nDevice : 0);
        for (LONG i = 0; i < n && i < CUSTOM_PAPER_BLOCK_SLOTS; ++i) {
            const CustomPaperEntry& e = b->Entries[i];
            if (!s->variantB && !IsLocal(&e)) continue;
            WCHAR name[37] = {};
            std::memcpy(name, e.szName, sizeof e.szName);
            FORM_INFO_1W form = {};
            form.pName = name;
            form.Size = {e.nWidth, e.nLength};
            form.ImageableArea = {e.nImageLeft, e.nImageTop, e.nImageRight, e.nImageBottom};
            // PrintableWidth is in 0.1 mm. When it is narrower than the paper the image area
            // covers it from the left edge: a width of 2970 on a paper of 320000 gives an area
            // from 0 to 297000.
            if (!s->variantB && m->CustomPaperType == 3 && m->PrintableWidth * 100 < e.nWidth) {
                form.ImageableArea.left = 0;
                form.ImageableArea.right = m->PrintableWidth * 100;
            }
            AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
        }
    }
    if (!s->variantB && DevicePapers()) SaveCustomPaperData(printer);
    EndDialog(dlg, 1);
}

// The sizes stand 200 dialog units in; the list counts its stops in units of the system font, as
// the other lists of the driver that measure their columns do.
INT ListTabStop(HWND dlg) {
    RECT at = {0, 0, 200, 0};
    const LONG base = LOWORD(GetDialogBaseUnits());
    // MapDialogRect turns the 200 units into pixels of the dialog's font, and a list tab unit is a
    // quarter of the system font's average character width: 350 pixels with a base of 8 give 350 *
    // 4 / 8 = 175. If the mapping fails, 200 is used as it is.
    return MapDialogRect(dlg, &at) && base > 0 ? static_cast<INT>(at.right * 4 / base) : 200;
}

INT_PTR Proc(HWND dlg, UINT message, WPARAM wp, LPARAM lp, bool variantB) {
    // The DD_DlgProc entry sees each message first, WM_INITDIALOG and WM_DESTROY included; when it
    // reports one as handled, nothing below runs for it.
    if (auto hook = reinterpret_cast<DDProc_DlgProc_fn*>(DDProcEntryPoint(DD_DlgProc))) {
        LONG handled = 0;
        const LONG r = hook(210, dlg, message, wp, lp, &handled);
        if (handled) return r;
    }
    DialogState* s = State(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            auto state = std::make_unique<DialogState>();
            state->session = PageOf(lp);
            state->variantB = variantB;
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            // Set before the controls are touched, because the helpers below and the notifications
            // they cause fetch the state from the window.
            SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
            s = state.release();
            NoteRememberedListLine(s->session, -1);
            ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
            ReplaceDlgDispString(dlg, FindDispTable("Dlg_CustomPaper"));
            const HANDLE printer = GetSessionPrinter(s->session);
            CustomPaperBlock* b = SessionCustomPaperBlock(s->session);
            CustomPaperBlock local = {};
            if (!b) b = &local;
            ReadCustomPaperBlock(printer, reinterpret_cast<BYTE*>(b));
            // Taken before the merge below, so it holds what was stored.
            s->opening = *b;
            const INT tab = ListTabStop(dlg);
            Send(dlg, kList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
            LimitTextBox(dlg, s->session, kName, kNameChars);
            Send(dlg, kWidthSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Item(dlg, kWidth)));
            Send(dlg, kLengthSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Item(dlg, kLength)));
            if (DevicePapers() && !variantB) {
                // The device table as stored; Cancel puts it back after a Refresh.
                ReadCustomPaperData(printer, reinterpret_cast<BYTE*>(&s->table));
                SetCustomPaperTable(&s->table);
                MergeDeviceCustomPapers(b, &s->table);
            }
            if (!DevicePapers()) ShowDlgItem(dlg, kRefresh, FALSE);
            FillList(dlg, *b);
            ShowEntry(dlg);
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 210, FALSE);
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            switch (id) {
                case kName:
                    // EN_UPDATE arrives before the edit redraws, so the characters are checked
                    // there; the entry follows with EN_CHANGE.
                    if (code == EN_UPDATE && !s->filling && (!variantB || IsLocal(Remembered(dlg))))
                        CheckTextBoxChars(dlg, s->session, kName, kNameChars);
                    if (code == EN_CHANGE && !s->filling) {
                        if (CustomPaperEntry* e = Remembered(dlg)) {
                            WCHAR name[36] = {};
                            GetDlgItemTextW(dlg, kName, name, 36);
                            // The field is cleared first so that a shorter name leaves no
                            // characters of the old one behind it.
                            std::memset(e->szName, 0, sizeof e->szName);
                            std::memcpy(e->szName, name, sizeof name);
                            RewriteLine(dlg, RememberedLine(dlg));
                        }
                        ControlStates(dlg);
                    }
                    return TRUE;
                case kWidth:
                case kLength:
                    if (code == EN_CHANGE) {
                        const BOOL ok =
                            CheckTextBoxCharsRange(dlg, s->session, id, TRUE, UNIT_TENTH_MM, CheckedKind(dlg));
                        // After an arrow click the control makes the step itself once the
                        // notification returns, so its position is left alone here. Typed text
                        // does need the position set, or the next click would start from the old
                        // value.
                        if (s->spin)
                            s->spin = false;
                        else if (!s->filling) {
                            const LONG kind = CheckedKind(dlg);
                            const std::u16string t = EditText(dlg, id);
                            BOOL ok2 = FALSE;
                            const LONG pos = kind == 1   ? static_cast<LONG>(GetDlgItemInt(dlg, id, &ok2, TRUE))
                                             : kind == 2 ? ParseFixed(t.c_str(), 2) / 10
                                             : kind == 3 ? ParseFixed(t.c_str(), 2)
                                                         : ParseFixed(t.c_str(), 3);
                            Send(dlg, id == kWidth ? kWidthSpin : kLengthSpin, UDM_SETPOS32, 0, pos);
                        }
                        // Runs for arrow clicks as well as for typing, so both reach the entry;
                        // only text written through SetEdit is left out.
                        if (!s->filling && ReadSide(dlg, id == kWidth)) RewriteLine(dlg, RememberedLine(dlg));
                        ControlStates(dlg);
                        return ok;
                    }
                    return FALSE;
                case kMm:
                case kInch: {
                    CustomPaperEntry* e = Remembered(dlg);
                    if (!e || code != BN_CLICKED) return TRUE;
                    // Puts ReadSide into its comparing mode, so the switch does not read rounded
                    // text back into the entry.
                    s->switching = true;
                    // The new unit is written into the entry's wUnit, and the callback sets the
                    // buttons from that field rather than from the click.
                    ChangeValue(PopupRoad(dlg, s->session, nullptr, static_cast<WORD>(id), 210),
                                Member{reinterpret_cast<BYTE*>(e) + offsetof(CustomPaperEntry, wUnit), sizeof e->wUnit},
                                id == kMm ? 0 : 1, [e](HWND d, SheetPage*) {
                                    CheckRadioButton(d, kMm, kInch, e->wUnit == 1 ? kInch : kMm);
                                });
                    RewriteLine(dlg, RememberedLine(dlg));
                    RangeTexts(dlg, KindOf(e->wUnit));
                    // The edits show the kept micrometres in the new unit; only a value outside the
                    // limits moves.
                    ShowSides(dlg);
                    ReadSide(dlg, true);
                    ReadSide(dlg, false);
                    ShowSides(dlg);
                    ControlStates(dlg);
                    s->switching = false;
                    return TRUE;
                }
                case kList:
                    if (code == LBN_SELCHANGE) {
                        // Taken first, because LeaveEntry may set the selection back or rewrite a
                        // line; once it succeeds the person's choice is selected again.
                        const LRESULT sel = Send(dlg, kList, LB_GETCURSEL);
                        if (!LeaveEntry(dlg)) return TRUE;
                        Send(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(sel));
                        Remember(dlg, static_cast<LONG>(sel));
                        ShowEntry(dlg);
                    }
                    return TRUE;
                case kAdd: OnAdd(dlg); return TRUE;
                case kDelete: OnDelete(dlg); return TRUE;
                case IDOK: OnOk(dlg); return TRUE;
                case kRefresh: OnRefresh(dlg); return TRUE;
                case IDCANCEL:
                    // The stored table takes effect again, which undoes what a Refresh put in its
                    // place.
                    if (!variantB && DevicePapers()) SetCustomPaperTable(&s->table);
                    EndDialog(dlg, 2);
                    return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 8090); return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!s || !h || h->code != UDN_DELTAPOS) return FALSE;
            const int spin = static_cast<int>(h->idFrom);
            if (spin != kWidthSpin && spin != kLengthSpin) return FALSE;
            const auto* d = reinterpret_cast<const NMUPDOWN*>(lp);
            INT lo = 0, hi = 0;
            Send(dlg, spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
            // The step is held inside the range, whichever way round its ends are given: at 355
            // with a lower end of 355, a step of -1 stays at 355.
            const LONG pos = std::clamp<LONG>(d->iPos + d->iDelta, std::min(lo, hi), std::max(lo, hi));
            s->spin = true;
            // Written without SetEdit on purpose: the EN_CHANGE this raises has to reach ReadSide
            // so that the entry takes the new size.
            SetDlgItemTextW(dlg, spin == kWidthSpin ? kWidth : kLength, ValueText(pos, CheckedKind(dlg)).c_str());
            // A result of 0 lets the up-down control go on with its step. A dialog procedure
            // passes such a result through DWLP_MSGRESULT and returns TRUE.
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && item->CtlID == kHintIcon)
                DrawBitmapItem(item);
            else if (item && item->CtlID == kStop)
                ReqDrawStopInfoIconExp(dlg, kStop, item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: ShowDriverHelp(dlg, HELP_CONTEXT, 8100); return TRUE;
        case WM_DESTROY:
            // Comes before the state is deleted, while the list still exists to give out its
            // record pointers.
            FreeLines(dlg);
            delete s;
            SetWindowLongPtrW(dlg, GWLP_USERDATA, 0);
            return FALSE;
    }
    return FALSE;
}

}  // namespace

// The variant that asks the device for its paper table on Refresh and leaves device papers locked
// and without forms.
INT_PTR CALLBACK CustomPaperDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return Proc(dlg, message, wp, lp, false);
}

// The variant in which Refresh opens the profile dialog, and in which device papers can be deleted
// and are stored as forms.
INT_PTR CALLBACK CustomPaperDlgProc2(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return Proc(dlg, message, wp, lp, true);
}

// Tests a size against the same limits the dialog uses, both ends included but without its
// rounding: with an upper limit of 2100, a side of 210000 passes and 210058 does not. The
// comparison is done in 64 bits so that a large limit times 100 cannot overflow.
BOOL CustomPaperSidesAllowed(LONG widthUm, LONG lengthUm) {
    for (bool width : {true, false}) {
        LONG lo, hi;
        Limits(width, &lo, &hi);
        const long long um = width ? widthUm : lengthUm;
        if (um < static_cast<long long>(lo) * 100 || um > static_cast<long long>(hi) * 100) return FALSE;
    }
    return TRUE;
}
