// What every popup shares: its session and state, its texts, the copies for Cancel, the constraint
// pass, option lists and number boxes, owner-drawn items, help and the device-dependent hook.
#include "framework/popup_kit.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "default_settings.h"
#include "framework/page_param.h"
#include "framework/popups.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"
#include "ids/basics_ids.h"
#include "ids/websvc_popups_ids.h"

namespace popupkit {

// Stores the WM_INITDIALOG parameter in the dialog, because later messages don't carry it.
// OfferShell does this before it calls the popup's open step, which can then already find the
// session through the dialog.
void KeepSession(HWND dlg, LPARAM lp) { SetWindowLongPtrW(dlg, DWLP_USER, lp); }

// Null when the dialog has no session, so callers have to test the result before they read a
// setting.
OEMDEV* Settings(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    return s ? GetDocSettings(s) : nullptr;
}

const ModelData* Model() { return ProcModel(); }

void ApplyTexts(HWND dlg, const char* table) {
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(table));
}

void SaveCopy(HWND dlg) { TakeSessionCopy(PageOf(dlg)); }

void RestoreCopy(HWND dlg) { RestoreSessionCopy(PageOf(dlg)); }

// The settings go back before the dialog ends, so the code that opened the popup finds the old
// values when it resumes with IDCANCEL.
void CancelToCopy(HWND dlg) {
    RestoreCopy(dlg);
    EndDialog(dlg, IDCANCEL);
}

// The ok callback is called without a null test, so each row must supply one; it must also close
// the popup, because nothing here ends the dialog for OK. The three fixed ids are tested before
// defaultId, so a row that gave one of them as its defaultId would not get its defaults step run.
bool OnButtonRow(HWND dlg, int id, const ButtonRow& row) {
    switch (id) {
        case IDOK: row.ok(dlg); return true;
        case IDCANCEL: CancelToCopy(dlg); return true;
        case 9:
            if (row.help)
                row.help(dlg);
            else
                ShowHelpTopic(dlg, row.helpTopic);
            return true;
        default: break;
    }
    // A row without a defaults callback leaves its defaultId unanswered, and the caller can treat
    // that id as an ordinary control.
    if (!row.defaults || id != row.defaultId) return false;
    row.defaults(dlg);
    return true;
}

// The hook comes before everything else: if it takes WM_INITDIALOG, the session is not kept here
// and open does not run. The combo behaviour only listens; its return value is dropped and the
// message goes on to the switch. False means the popup's own procedure has to deal with the
// message.
bool OfferShell(HWND dlg, UINT message, WPARAM wp, LPARAM lp, const PopupShell& shell, INT_PTR* result) {
    if (OfferToHook(shell.dialog, dlg, message, wp, lp, result)) return true;
    if (shell.combos) ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        case WM_INITDIALOG:
            KeepSession(dlg, lp);
            shell.open(dlg);
            *result = shell.openAnswer;
            return true;
        case WM_HELP:
        // Counts as answered even when the table has no help to give; *result then carries the
        // false from AnswerHelp.
        case WM_CONTEXTMENU: *result = AnswerHelp(message, wp, lp, shell.help); return true;
        default: return false;
    }
}

HWND StartTips(HWND dlg) {
    CreateStopIconToolTips(dlg);
    HWND tip = CreateToolTipWnd(dlg);
    StoreStopIconRect(dlg, StopIconSlots());
    return tip;
}

// The id is narrowed to 16 bits, and no control is exempted from repainting, since
// noRepaintControl keeps its default of 0.
LONG Constrain(HWND dlg, HWND tip, int id) { return Constraints(dlg, tip, static_cast<WORD>(id)); }

void EnableId(HWND dlg, int id, BOOL on) { EnableIfVisible(dlg, id, on); }

// The list must end with 0; without it the loop runs on past the array.
void EnableIds(HWND dlg, const int* ids, BOOL on) {
    for (; *ids; ++ids) EnableIfVisible(dlg, *ids, on);
}

// A three-state box in its indeterminate state counts as not checked.
bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

void Check(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Tests and clears in one step, so one marker excuses one change of the edit. SpinIntoEdit sets it
// and EditIntoSpin takes it. Without a work area the answer is false, and the text is treated as
// typed by the user.
bool TakeSpinMarker(HWND dlg) {
    FrameworkWorkArea* w = FrameworkArea(PageOf(dlg));
    if (!w) return false;
    const DWORD flags = w->dwFlags;
    if (!(flags & FRAMEWORK_FLAG_SPIN_EDIT)) return false;
    w->dwFlags = flags & ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
    return true;
}

void SetSpinMarker(HWND dlg) {
    if (FrameworkWorkArea* w = FrameworkArea(PageOf(dlg))) w->dwFlags = w->dwFlags | FRAMEWORK_FLAG_SPIN_EDIT;
}

// The buffer is emptied first, so it holds a valid string even when the control doesn't exist. The
// capacity must be at least 1.
void EditText(HWND dlg, int id, WCHAR* text, int capacity) {
    text[0] = 0;
    GetDlgItemTextW(dlg, id, text, capacity);
}

// Four characters are enough because only the first one is looked at. A control that doesn't exist
// also counts as empty.
bool EditEmpty(HWND dlg, int id) {
    WCHAR text[4] = {};
    GetDlgItemTextW(dlg, id, text, 4);
    return text[0] == 0;
}

// Stops at the first character that isn't allowed and drops everything from there on: "12a5" gives
// n = 2, the edit becomes "12" and the caret goes behind the 2. The caller's buffer receives the
// same cut text, so it can be parsed straight away.
void FilterEdit(HWND dlg, int id, WCHAR* text, int capacity, bool sign, bool point) {
    EditText(dlg, id, text, capacity);
    int n = 0;
    for (; text[n]; ++n) {
        const WCHAR c = text[n];
        if ((c >= u'0' && c <= u'9') || (sign && c == u'-') || (point && c == u'.')) continue;
        break;
    }
    // A text of allowed characters only is left alone: writing it back would notify the change again.
    if (!text[n]) return;
    text[n] = 0;
    SetDlgItemTextW(dlg, id, text);
    // Setting the text moves the caret to the start, which would make the next typed digit land in
    // front; an empty selection at n puts it back at the end.
    SendDlgItemMessageW(dlg, id, EM_SETSEL, static_cast<WPARAM>(n), static_cast<LPARAM>(n));
}

void SetSpinBase10(HWND dlg, int id) {
    if (SendDlgItemMessageW(dlg, id, UDM_GETBASE, 0, 0) != 10) SendDlgItemMessageW(dlg, id, UDM_SETBASE, 10, 0);
}

void SetSpinRange(HWND dlg, int id, LONG lower, LONG upper) {
    SendDlgItemMessageW(dlg, id, UDM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

// The message writes through int pointers, so locals take the values before they are copied to
// LONG. If the control is missing, both limits come back as 0.
void GetSpinRange(HWND dlg, int id, LONG* lower, LONG* upper) {
    int lo = 0, hi = 0;
    SendDlgItemMessageW(dlg, id, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    *lower = lo;
    *upper = hi;
}

// The up-down pulls a position outside its range to the nearest limit, so set the range before the
// position.
void SetSpinPos(HWND dlg, int id, LONG pos) { SendDlgItemMessageW(dlg, id, UDM_SETPOS32, 0, static_cast<LPARAM>(pos)); }

void LimitEdit(HWND dlg, int id, LONG chars) {
    SendDlgItemMessageW(dlg, id, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0);
}

// The value is an integer already scaled by the number of decimals: 1234 with 2 decimals reads
// 12.34. Any count other than 0 to 3 ends in the four-decimal form.
void FormatScaled(LONG value, int decimals, WCHAR* out, int capacity) {
    switch (decimals) {
        case 0: wnsprintfW(out, capacity, u"%ld", static_cast<long>(value)); break;
        case 1: FormatFixed1(value, out, capacity); break;
        case 2: FormatFixed2(value, out, capacity); break;
        case 3: FormatFixed3(value, out, capacity); break;
        default: FormatFixed4(value, out, capacity); break;
    }
}

void BringOwnerlessFileDialogForward(HWND hook, WPARAM shown, HWND owner) {
    // Does nothing while the window is being hidden or when it has an owner to keep it in front.
    if (!shown || owner) return;
    // The hook receives its own child window; the file dialog itself is that window's parent.
    HWND dialog = GetParent(hook);
    // HWND_NOTOPMOST raises the dialog above the ordinary windows without leaving it topmost. The
    // zero position and size are ignored because of the two flags.
    SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
}

void SpinIntoEdit(HWND dlg, const NMUPDOWN* ud, int spin, int edit, int decimals) {
    LONG lo = 0, hi = 0;
    GetSpinRange(dlg, spin, &lo, &hi);
    // The notification arrives before the up-down moves, so iPos is still the old position and the
    // new one must be added up. With a range of 10 to 300, position 295 and delta 10 give 305,
    // which is held at 300 and with one decimal is written as 30.0.
    LONG v = ud->iPos + ud->iDelta;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    // Must come before the text is set: SetDlgItemTextW sends the change notification before it
    // returns, and a handler that calls EditIntoSpin would otherwise move the up-down a second
    // time.
    SetSpinMarker(dlg);
    WCHAR text[24] = {};
    FormatScaled(v, decimals, text, 24);
    SetDlgItemTextW(dlg, edit, text);
}

void EditIntoSpin(HWND dlg, int edit, int spin, bool sign, bool inch) {
    WCHAR text[64] = {};
    FilterEdit(dlg, edit, text, 64, sign, true);
    // Millimetre texts are read in hundredths and divided down, so a second decimal is cut off and
    // not rounded: 29.76 becomes 2976 and then 297. Inch texts keep three decimals, so 1.234
    // becomes 1234.
    const LONG pos = inch ? ParseThousandths(text) : ParseHundredths(text) / 10;
    // The marker is taken whenever there is one, even though the text was filtered and parsed
    // already; left behind, it would swallow the user's next typed change.
    if (!TakeSpinMarker(dlg)) SetSpinPos(dlg, spin, pos);
}

namespace {

// Entry 2, then the entry on the next line or after a blank line, the "\n" escapes turned into line breaks.
void ComposeRangeText(LONG entry, WCHAR* text, DWORD capacity, bool blankLine) {
    WCHAR part[MESSAGE_POOL_CHARS] = {};
    GetMessageStr(2, text, capacity);
    GetMessageStr(entry, part, MESSAGE_POOL_CHARS);
    AppendMessagePart(text, capacity, part, blankLine ? kMessageBlankLine : kMessageNextLine);
}

}  // namespace

// Head and entry are joined into one format before the numbers go in, so placeholders in either
// part draw on the same arguments. The format and result buffers are twice the pool size to make
// room for two pool texts.
void RangeMessage(HWND dlg, LONG entry, const LONG* numbers, int count, bool blankLine) {
    WCHAR caption[MESSAGE_POOL_CHARS] = {}, format[MESSAGE_POOL_CHARS * 2] = {}, text[MESSAGE_POOL_CHARS * 2] = {};
    GetMessageStr(1, caption, MESSAGE_POOL_CHARS);
    ComposeRangeText(entry, format, MESSAGE_POOL_CHARS * 2, blankLine);
    FormatArg args[4] = {};
    // Numbers beyond the fourth are ignored, and the count passed on is capped in the same way.
    // The leading false marks an argument as a number; RangeMessageText uses true for texts.
    for (int i = 0; i < count && i < 4; ++i) args[i] = {false, numbers[i], nullptr};
    FormatChecked(text, MESSAGE_POOL_CHARS * 2, format, args, count < 4 ? count : 4);
    MessageBoxW(dlg, text, caption, MB_OK | MB_ICONWARNING);
}

void RangeMessageText(HWND dlg, LONG entry, const WCHAR* first, const WCHAR* second) {
    WCHAR caption[MESSAGE_POOL_CHARS] = {}, format[MESSAGE_POOL_CHARS * 2] = {}, text[MESSAGE_POOL_CHARS * 2] = {};
    GetMessageStr(1, caption, MESSAGE_POOL_CHARS);
    ComposeRangeText(entry, format, MESSAGE_POOL_CHARS * 2, false);
    // A null text is replaced by an empty one, so the formatter doesn't receive a null pointer.
    const FormatArg args[2] = {{true, 0, first ? first : u""}, {true, 0, second ? second : u""}};
    FormatChecked(text, MESSAGE_POOL_CHARS * 2, format, args, 2);
    MessageBoxW(dlg, text, caption, MB_OK | MB_ICONWARNING);
}

bool ReadModelRange(const char* key, LONG* minimum, LONG* maximum) {
    WCHAR path[MAX_PATH] = {};
    // 12 is the length of the file name appended below. A folder of 247 characters gives 259 and
    // just leaves room for the terminator; 248 is refused. The name is appended without a
    // separator, so the folder must end with its backslash.
    if (!ProcModuleFolder(path) || lstrlenW(path) + 12 >= MAX_PATH) return false;
    lstrcatW(path, u"ZELTOR_D.ZPD");
    ZpdFile* file = ZpdOpen(path);
    if (!file) return false;
    // The record starts with the maximum, followed by the minimum, which is why the indexes look
    // crossed below. The third value is not passed on.
    LONG range[3] = {};
    const BOOL found = LoadRangeByName(file, key, range);
    // Closed before the result is tested, so the file is released whether or not the key was
    // found. The caller's minimum and maximum are written only on success.
    ZpdClose(file);
    if (!found) return false;
    *maximum = range[0];
    *minimum = range[1];
    return true;
}

// Both limits come from the record or neither does. The record's numbers are used without
// conversion, so the key must name a range in 0.1 mm. Each call opens and reads the file again.
TenthsRange ModelTenthsRange(const char* key, LONG lo, LONG hi) {
    TenthsRange r{lo, hi};
    LONG a = 0, b = 0;
    if (ReadModelRange(key, &a, &b)) r.lo = a, r.hi = b;
    return r;
}

void SetupTenthsRange(HWND dlg, int edit, int spin, int rangeText, TenthsRange r) {
    WCHAR a[24] = {}, b[24] = {};
    FormatFixed1(r.lo, a, 24);
    FormatFixed1(r.hi, b, 24);
    // Either limit can be the longer text because of a minus: -100 to 50 gives "-10.0" and "5.0",
    // so five characters are allowed.
    LimitEdit(dlg, edit, lstrlenW(a) > lstrlenW(b) ? lstrlenW(a) : lstrlenW(b));
    SetSpinBase10(dlg, spin);
    SetSpinRange(dlg, spin, r.lo, r.hi);
    WCHAR text[64] = {};
    // Two zero limits mean that there is no range to show, and the range text is cleared.
    if (r.lo != 0 || r.hi != 0) {
        // Splitting the magnitudes keeps a minus out of the remainder: 305 gives 30 and 5, shown
        // as 30.5. The limits appear in the text without their sign.
        const LONG l = r.lo < 0 ? -r.lo : r.lo, h = r.hi < 0 ? -r.hi : r.hi;
        wnsprintfW(text, 64, u"mm[%d.%0d...%d.%0d]", static_cast<int>(l / 10), static_cast<int>(l % 10),
                   static_cast<int>(h / 10), static_cast<int>(h % 10));
    }
    SetDlgItemTextW(dlg, rangeText, text);
}

// Sets no spin marker. Text and position come from the same value, so a change handler that moves
// the up-down after the text is set arrives at the same position.
void ShowTenths(HWND dlg, int edit, int spin, LONG value) {
    WCHAR text[24] = {};
    FormatFixed1(value, text, 24);
    SetDlgItemTextW(dlg, edit, text);
    SetSpinPos(dlg, spin, value);
}

bool AnswerHelp(UINT message, WPARAM wp, LPARAM lp, const HelpPair* table) {
    return AnswerHelpMessage(message, wp, lp, table);
}

void ShowHelpTopic(HWND dlg, DWORD topic) { ShowDriverHelp(dlg, HELP_CONTEXT, topic); }

bool OfferToHook(WORD dialog, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    return OfferPopupToHook(dialog, dlg, message, wp, lp, result);
}

// ---- Option lists, number boxes and owner-drawn items ----

Rows ListRows(const char* name, bool (*keep)(LONG)) {
    Rows rows;
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(name, 1, &size, &capacity);
    // Entries are read as OptionItem, so a list with smaller entries is turned down and gives no
    // rows.
    if (!list || size < sizeof(OptionItem)) return rows;
    for (DWORD i = 0; i < capacity; ++i) {
        // Steps by the entry size the list reports, which may be larger than OptionItem; indexing
        // an OptionItem array instead would drift off the entries.
        const auto* item = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        // An empty name ends the list; the capacity bounds the loop if no such entry comes.
        if (!item->szName[0]) break;
        // The rows hold pointers into the built-in list, not copies. Fill hands the same pointers
        // to the combo box, so the list has to stay in place while the combo is in use.
        if (!keep || keep(item->nValue)) rows.push_back(item);
    }
    return rows;
}

void Fill(HWND dlg, int id, const Rows& rows) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (const OptionItem* r : rows) {
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->szText));
        // The index returned is used and not the row's number, because a sorting combo may insert
        // elsewhere. This pointer is what Select, Selected and the draw functions read back;
        // errors are negative and are skipped.
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

bool Select(HWND dlg, int id, LONG value) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return false;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    // Looks for the value in the item data, so the order of the combo doesn't matter. If two items
    // share a value, the first one wins.
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == value) chosen = i;
    }
    // With no match chosen is still -1, which clears the selection. CB_SETCURSEL sends no
    // selection-change notification, so the caller must do any follow-up work itself.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    return chosen >= 0;
}

const OptionItem* Selected(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return nullptr;
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    if (at < 0) return nullptr;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    // CB_ERR is -1 and would otherwise be taken for a pointer; an item without data gives null as
    // well.
    return data == CB_ERR || !data ? nullptr : reinterpret_cast<const OptionItem*>(data);
}

namespace {

// A decimal text of at most nine digits (an optional minus first when allowed).
bool Parse(const WCHAR* text, bool sign, LONG* value) {
    bool negative = false;
    if (sign && *text == u'-') negative = true, ++text;
    // Refuses an empty text and also a lone minus, which has just been stepped over.
    if (!*text) return false;
    LONG n = 0;
    int digits = 0;
    for (; *text; ++text) {
        // Nine digits reach at most 999999999, which fits a 32-bit LONG, while ten might overflow.
        // Leading zeros count too, so "0000000001" is refused. *value stays untouched on every
        // refusal.
        if (*text < u'0' || *text > u'9' || ++digits > 9) return false;
        n = n * 10 + (*text - u'0');
    }
    *value = negative ? -n : n;
    return true;
}

}  // namespace

bool ReadDigits(HWND dlg, int id, LONG* value) {
    WCHAR text[32] = {};
    if (!GetDlgItem(dlg, id)) return false;
    GetDlgItemTextW(dlg, id, text, 32);
    WCHAR cut[32] = {};
    std::memcpy(cut, text, sizeof text);
    size_t i = 0;
    while (cut[i] >= u'0' && cut[i] <= u'9') ++i;
    // The trim runs only when the scan stopped before the terminator, as at index 2 in "12x"; a
    // text of digits alone is not written back, which spares another change notification.
    if (cut[i]) TrimNumericEditText(dlg, id, cut, FALSE, FALSE);
    return Parse(cut, false, value);
}

bool ReadNumber(HWND dlg, int id, LONG* value) {
    WCHAR text[32] = {};
    if (!GetDlgItem(dlg, id)) return false;
    GetDlgItemTextW(dlg, id, text, 32);
    // Nothing is trimmed here, so "12x" is refused as a whole where ReadDigits would cut it.
    return Parse(text, true, value);
}

void SetNumber(HWND dlg, int id, LONG value) {
    // The longest value, -2147483648, takes 11 characters and the terminator.
    WCHAR text[16] = {};
    wsprintfW(text, u"%d", static_cast<int>(value));
    if (HWND c = GetDlgItem(dlg, id)) SetWindowTextW(c, text);
}

void SetupSpin(HWND dlg, int edit, int spin, LONG low, LONG high) {
    // Edit and up-down are looked up separately, so a dialog that has only one of them still gets
    // that one set up.
    if (HWND e = GetDlgItem(dlg, edit))
        SendMessageW(e, EM_SETLIMITTEXT, static_cast<WPARAM>(GetMaxDigitCountL(low, high)), 0);
    if (HWND s = GetDlgItem(dlg, spin)) {
        SendMessageW(s, UDM_SETBASE, 10, 0);
        SendMessageW(s, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    }
}

void FillRangeText(HWND dlg, int id, LONG low, LONG high) {
    FormatDlgItemRange(dlg, id, static_cast<DWORD>(low), static_cast<DWORD>(high));
}

namespace {

const WCHAR* ItemText(const DRAWITEMSTRUCT* item, const OptionItem** out) {
    *out = nullptr;
    // An item id of -1 means the combo has no item to draw, as when it is empty but has the focus.
    // The other tests keep missing item data or CB_ERR from being used as a pointer; *out is null
    // in all these cases.
    if (item->itemID == static_cast<UINT>(-1) || !item->itemData || item->itemData == static_cast<ULONG_PTR>(CB_ERR))
        return nullptr;
    *out = reinterpret_cast<const OptionItem*>(item->itemData);
    return (*out)->szText;
}

// A nonzero nValueHigh marks the item as restricted. Its own wMarker is then preferred and 32515
// is the fallback; 0 means no icon.
WORD Warning(const OptionItem* r) { return r->nValueHigh ? (r->wMarker ? r->wMarker : WORD(32515)) : WORD(0); }

}  // namespace

// The background comes first because it would cover the text, and the focus mark last so that it
// stays on top. Both are drawn without an item too, so an empty combo still shows that it has the
// focus.
void DrawOption(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    const OptionItem* r = nullptr;
    if (const WCHAR* text = ItemText(item, &r)) DrawIconTextItem(item, Warning(r), text);
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

// The lists number their colours differently: 1072 is value 1 for numbering but value 2 otherwise,
// where 1068 stands at both 0 and 1. The two entries after 1072 also change places, so a fixed
// offset can't replace the second table. Values outside a table fall back to 1068.
WORD ColourSwatch(LONG value, bool numbering) {
    // Swatches of ZELTOR_R: black 1068, red 1072, green 1070, blue 1067, yellow 1073, magenta 1071, cyan 1069.
    static const WORD kDate[] = {1068,
                                 1068,
                                 1072,
                                 IDC_WEBSVC_POPUPS_SECURE_PRINT_SEPARATOR,
                                 IDC_BASICS_ZOOM_MANUAL_PERCENT,
                                 1073,
                                 1071,
                                 IDC_WEBSVC_POPUPS_SEPARATOR};
    // The IDC_ names serve here only as bitmap numbers and have nothing to do with the controls
    // they name elsewhere.
    static const WORD kNumbering[] = {
        1068, 1072, IDC_BASICS_ZOOM_MANUAL_PERCENT, IDC_WEBSVC_POPUPS_SECURE_PRINT_SEPARATOR,
        1073, 1071, IDC_WEBSVC_POPUPS_SEPARATOR};
    if (numbering) return value >= 0 && value <= 6 ? kNumbering[value] : WORD(1068);
    return value >= 0 && value <= 7 ? kDate[value] : WORD(1068);
}

void DrawColourOption(const DRAWITEMSTRUCT* item, bool numbering) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    const OptionItem* r = nullptr;
    if (const WCHAR* text = ItemText(item, &r)) {
        // A restricted item shows its warning icon in place of the swatch, not beside it.
        if (Warning(r))
            DrawIconTextItem(item, Warning(r), text);
        else
            DrawListItem(item, NO_ICON_COLUMN, 0, ColourSwatch(r->nValue, numbering), 1063, 0, 16, 16, text);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

void DrawPositionOption(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    const OptionItem* r = nullptr;
    if (const WCHAR* text = ItemText(item, &r)) {
        const LONG v = r->nValue;
        // Picture indexes go up in steps of two: value 1 uses 0, value 2 uses 2 and value 9 uses
        // 16. Any other value is drawn as text without a picture.
        if (v >= 1 && v <= 9)
            DrawListItemText(item, 1064, 1065, static_cast<int>(2 * v - 2), text);
        else
            DrawIconTextItem(item, 0, text);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

DWORD WorkFlags(SheetPage* session) {
    const FrameworkWorkArea* w = FrameworkArea(session);
    return w ? w->dwFlags : 0;
}

void ClearWorkFlag(SheetPage* session, DWORD flag) {
    if (FrameworkWorkArea* w = FrameworkArea(session)) w->dwFlags = w->dwFlags & ~flag;
}

// This overload takes a table already looked up. A null table is allowed and leaves the dialog
// with the common texts alone.
void ApplyTexts(HWND dlg, const DispStringEntry* own) {
    ReplaceDlgDispStringCmnItem(dlg, FindDispTable("Property_0"));
    if (own) ReplaceDlgDispString(dlg, own);
}

// Unlike EnableIds, this doesn't ask whether a control is visible, and ids the dialog lacks are
// skipped.
void Disable(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids)
        if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, FALSE);
}

void Hide(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids) ShowDlgItem(dlg, id, FALSE);
}

void SetText(HWND dlg, int id, const WCHAR* text) {
    if (HWND c = GetDlgItem(dlg, id)) SetWindowTextW(c, text);
}

// Hands back the engine's answer unchanged; pass it to Refused to learn whether the change was
// turned down.
LONG Constraints(HWND dlg, HWND tip, WORD control, LONG noRepaintControl) {
    return DoConstraintsCore(FALSE, dlg, tip, control, -1, nullptr, noRepaintControl);
}

// Replaces an earlier copy. Without settings nothing is taken and the earlier copy stays as it
// was.
void OwnCopy::Take(SheetPage* session) {
    if (const OEMDEV* o = GetDocSettings(session)) saved.reset(new OEMDEV(*o));
}
// Does nothing before a successful Take. The copy is kept afterwards, so it can be restored more
// than once.
void OwnCopy::Restore(SheetPage* session) const {
    if (OEMDEV* o = GetDocSettings(session); o && saved) *o = *saved;
}

// Writes to the session's saved record, so a second save overwrites the first; a popup that needs
// a copy of its own uses OwnCopy. The pointer comparison avoids a memcpy onto the same record,
// which is undefined.
void TakeSessionCopy(SheetPage* session) {
    const OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    OEMDEV* saved = session ? GetSavedDocSettings(session) : nullptr;
    if (o && saved && o != saved) std::memcpy(saved, o, sizeof(OEMDEV));
}
void RestoreSessionCopy(SheetPage* session) {
    OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    const OEMDEV* saved = session ? GetSavedDocSettings(session) : nullptr;
    if (o && saved && o != saved) std::memcpy(o, saved, sizeof(OEMDEV));
}

}  // namespace popupkit
