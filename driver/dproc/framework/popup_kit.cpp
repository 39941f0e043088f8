// The helpers the layout popups of this folder share.
#include "framework/popup_kit.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "default_settings.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace layout2 {

const void* SessionOf(HWND dlg) { return reinterpret_cast<const void*>(GetWindowLongPtrW(dlg, DWLP_USER)); }

void KeepSession(HWND dlg, LPARAM lp) { SetWindowLongPtrW(dlg, DWLP_USER, lp); }

OEMDEV* Settings(HWND dlg) {
    const void* s = SessionOf(dlg);
    return s ? GetDocSettings(s) : nullptr;
}

const ModelData* Model() { return ProcModel(); }

void ApplyTexts(HWND dlg, const char* table) {
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(table));
}

void SaveCopy(HWND dlg) {
    const void* s = SessionOf(dlg);
    OEMDEV* o = s ? GetDocSettings(s) : nullptr;
    OEMDEV* saved = s ? GetSavedDocSettings(s) : nullptr;
    if (o && saved && o != saved) std::memcpy(saved, o, sizeof(OEMDEV));
}

void RestoreCopy(HWND dlg) {
    const void* s = SessionOf(dlg);
    OEMDEV* o = s ? GetDocSettings(s) : nullptr;
    const OEMDEV* saved = s ? GetSavedDocSettings(s) : nullptr;
    if (o && saved && o != saved) std::memcpy(o, saved, sizeof(OEMDEV));
}

LONG Constrain(HWND dlg, HWND tip, int id) {
    return DoConstraintsCore(FALSE, dlg, tip, static_cast<WORD>(id), -1, nullptr, 0);
}

void EnableId(HWND dlg, int id, BOOL on) { EnableIfVisible(dlg, id, on); }

void EnableIds(HWND dlg, const int* ids, BOOL on) {
    for (; *ids; ++ids) EnableIfVisible(dlg, *ids, on);
}

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

void Check(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

bool TakeSpinMarker(HWND dlg) {
    FrameworkWorkArea* w = FrameworkArea(SessionOf(dlg));
    if (!w) return false;
    const DWORD flags = w->dwFlags;
    if (!(flags & FRAMEWORK_FLAG_SPIN_EDIT)) return false;
    w->dwFlags = flags & ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
    return true;
}

void SetSpinMarker(HWND dlg) {
    if (FrameworkWorkArea* w = FrameworkArea(SessionOf(dlg))) w->dwFlags = w->dwFlags | FRAMEWORK_FLAG_SPIN_EDIT;
}

void EditText(HWND dlg, int id, WCHAR* text, int capacity) {
    text[0] = 0;
    GetDlgItemTextW(dlg, id, text, capacity);
}

bool EditEmpty(HWND dlg, int id) {
    WCHAR text[4] = {};
    GetDlgItemTextW(dlg, id, text, 4);
    return text[0] == 0;
}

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
    SendDlgItemMessageW(dlg, id, EM_SETSEL, static_cast<WPARAM>(n), static_cast<LPARAM>(n));
}

void SetSpinBase10(HWND dlg, int id) {
    if (SendDlgItemMessageW(dlg, id, UDM_GETBASE, 0, 0) != 10) SendDlgItemMessageW(dlg, id, UDM_SETBASE, 10, 0);
}

void SetSpinRange(HWND dlg, int id, LONG lower, LONG upper) {
    SendDlgItemMessageW(dlg, id, UDM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void GetSpinRange(HWND dlg, int id, LONG* lower, LONG* upper) {
    int lo = 0, hi = 0;
    SendDlgItemMessageW(dlg, id, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    *lower = lo;
    *upper = hi;
}

void SetSpinPos(HWND dlg, int id, LONG pos) { SendDlgItemMessageW(dlg, id, UDM_SETPOS32, 0, static_cast<LPARAM>(pos)); }

void LimitEdit(HWND dlg, int id, LONG chars) { SendDlgItemMessageW(dlg, id, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0); }

void FormatScaled(LONG value, int decimals, WCHAR* out, int capacity) {
    switch (decimals) {
        case 0: wnsprintfW(out, capacity, u"%ld", static_cast<long>(value)); break;
        case 1: FormatFixed1(value, out, capacity); break;
        case 2: FormatFixed2(value, out, capacity); break;
        case 3: FormatFixed3(value, out, capacity); break;
        default: FormatFixed4(value, out, capacity); break;
    }
}

namespace {

// Entry 2 followed by the entry, with the "\n" escapes turned into line breaks.
void ComposeRangeText(LONG entry, WCHAR* text, DWORD capacity, bool blankLine) {
    GetMessageStr(2, text, capacity);
    DWORD used = static_cast<DWORD>(lstrlenW(text));
    if (blankLine && used + 3 < capacity) {
        text[used++] = u'\n';
        text[used++] = u'\n';
        text[used] = 0;
    }
    if (used + 1 < capacity) GetMessageStr(entry, text + used, capacity - used);
    ExpandNewlineEscapes(text);
}

}  // namespace

void RangeMessage(HWND dlg, LONG entry, const LONG* numbers, int count, bool blankLine) {
    WCHAR caption[MESSAGE_POOL_CHARS] = {}, format[MESSAGE_POOL_CHARS * 2] = {}, text[MESSAGE_POOL_CHARS * 2] = {};
    GetMessageStr(1, caption, MESSAGE_POOL_CHARS);
    ComposeRangeText(entry, format, MESSAGE_POOL_CHARS * 2, blankLine);
    FormatArg args[4] = {};
    for (int i = 0; i < count && i < 4; ++i) args[i] = {false, numbers[i], nullptr};
    FormatChecked(text, MESSAGE_POOL_CHARS * 2, format, args, count < 4 ? count : 4);
    MessageBoxW(dlg, text, caption, MB_OK | MB_ICONWARNING);
}

void RangeMessageText(HWND dlg, LONG entry, const WCHAR* first, const WCHAR* second) {
    WCHAR caption[MESSAGE_POOL_CHARS] = {}, format[MESSAGE_POOL_CHARS * 2] = {}, text[MESSAGE_POOL_CHARS * 2] = {};
    GetMessageStr(1, caption, MESSAGE_POOL_CHARS);
    ComposeRangeText(entry, format, MESSAGE_POOL_CHARS * 2, false);
    const FormatArg args[2] = {{true, 0, first ? first : u""}, {true, 0, second ? second : u""}};
    FormatChecked(text, MESSAGE_POOL_CHARS * 2, format, args, 2);
    MessageBoxW(dlg, text, caption, MB_OK | MB_ICONWARNING);
}

bool ReadModelRange(const char* key, LONG* minimum, LONG* maximum) {
    WCHAR path[MAX_PATH] = {};
    if (!ProcModuleFolder(path) || lstrlenW(path) + 12 >= MAX_PATH) return false;
    lstrcatW(path, u"ZELTOR_D.ZPD");
    ZpdFile* file = ZpdOpen(path);
    if (!file) return false;
    LONG range[3] = {};
    const BOOL found = LoadRangeByName(file, key, range);
    ZpdClose(file);
    if (!found) return false;
    *maximum = range[0];
    *minimum = range[1];
    return true;
}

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
    LimitEdit(dlg, edit, lstrlenW(a) > lstrlenW(b) ? lstrlenW(a) : lstrlenW(b));
    SetSpinBase10(dlg, spin);
    SetSpinRange(dlg, spin, r.lo, r.hi);
    WCHAR text[64] = {};
    if (r.lo != 0 || r.hi != 0) {
        const LONG l = r.lo < 0 ? -r.lo : r.lo, h = r.hi < 0 ? -r.hi : r.hi;
        wnsprintfW(text, 64, u"mm[%d.%0d...%d.%0d]", static_cast<int>(l / 10), static_cast<int>(l % 10),
                   static_cast<int>(h / 10), static_cast<int>(h % 10));
    }
    SetDlgItemTextW(dlg, rangeText, text);
}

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

}  // namespace layout2
