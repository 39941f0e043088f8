// The edit-box input rules: what a user may type into the driver's text fields comes from the model
// data, one rule per field. Dialogs limit the length when they open, filter while the user types,
// show the numeric range and validate before they accept; the export applies a rule to a string.
#include "framework/text_rules.h"

#include <cstring>
#include <string>

#include "base/custom_paper_limits.h"
#include "framework/framework.h"
#include "proc_state.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"
#include "ids/basics_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/device_popups_ids.h"
#include "ids/layout_popups_ids.h"
#include "ids/layout_popups2_ids.h"
#include "ids/overlay_info_ids.h"
#include "ids/paper_dialogs_ids.h"
#include "ids/per_page_setting_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/perpage_popups_ids.h"
#include "ids/preset_popups_ids.h"
#include "ids/profile_management_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "ids/websvc_popups_ids.h"

#ifndef UDM_SETRANGE32
// The 32-bit range message of the up-down control. The older UDM_SETRANGE packs both limits into
// 16 bits each, too narrow for limits such as thousandths of an inch.
#define UDM_SETRANGE32 (WM_USER + 111)
#endif

namespace {

// Ties a record key of the data file to the edit control it governs and to the loaded rule, null
// until LoadTextBoxRules finds the record. Each loop over the table stops at the row with the
// empty key, so that row must stay last. FindRowByName takes the first row that matches, so the
// order of the rows matters too.
TextBoxRuleRow g_rules[] = {
    {"Paper_Name", IDC_PAPER_DIALOGS_PAPER_NAME_EDIT, nullptr},
    {"UserPaper_Width", IDC_PAPER_DIALOGS_PAPER_WIDTH_EDIT, nullptr},
    {"UserPaper_Length", IDC_PAPER_DIALOGS_PAPER_LENGTH_EDIT, nullptr},
    {"Copies", IDC_BASICS_COPIES_EDIT, nullptr},
    {"SecurePrintId", IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, nullptr},
    {"SecPassword", IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, nullptr},
    {"BoxFileName", IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, nullptr},
    {"BoxNum", IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, nullptr},
    {"BindShift_Front", IDC_LAYOUT_POPUPS_BIND_SHIFT_FRONT_EDIT, nullptr},
    {"BindShift_Back", IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_EDIT, nullptr},
    {"ImgShiftPrn_FrontH", IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_R_EDIT, nullptr},
    {"ImgShiftPrn_FrontV", IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_T_EDIT, nullptr},
    {"ImgShiftPrn_BackH", IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_R_EDIT, nullptr},
    {"ImgShiftPrn_BackV", IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_T_EDIT, nullptr},
    {"RecipientUserName", IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, nullptr},
    {"RecipientPassword", IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, nullptr},
    {"DepartmentName", IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, nullptr},
    {"DepartmentPassword", IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, nullptr},
    {"PerPageEditListName", IDC_PERPAGE_POPUPS_PER_PAGE_EDIT_LIST_NAME_EDIT, nullptr},
    {"PerPageNumber", IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER_EDIT, nullptr},
    {"PerPageCaption", IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT, nullptr},
    {"WM_String", IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, nullptr},
    {"SaveEasy_Name", IDC_PRESET_POPUPS_SAVE_EASY2_NAME_EDIT, nullptr},
    {"SaveEasy_Comment", IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT_EDIT, nullptr},
    {"DestPrinterName", IDC_DEVICE_POPUPS_DEST_PRINTER_NAME_EDIT, nullptr},
    {"EncryptionKey_op", IDC_DEVICE_CONFIGURE_ENCRYPTION_KEY_EDIT, nullptr},
    {"Prof_FileName", IDC_PROFILE_MANAGEMENT_PROF_FILE_NAME_EDIT, nullptr},
    {"Prof_ProfName", IDC_PROFILE_MANAGEMENT_PROF_PROF_NAME_EDIT, nullptr},
    {"OvlForm_FileName", IDC_OVERLAY_INFO_OVL_FORM_FILE_NAME_EDIT, nullptr},
    {"OvlForm_FormName", IDC_OVERLAY_INFO_OVL_FORM_FORM_NAME_EDIT, nullptr},
    {"PBSpinWidth", IDC_PERFECT_BINDING_PB_SPIN_WIDTH_EDIT, nullptr},
    {"TABImageShiftValue", IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_EDIT, nullptr},
    {"CPE_CP_Density", IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_EDIT, nullptr},
    {"CPE_SS_Density", IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, nullptr},
    {"CSE_Password", IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, nullptr},
    {"CSE_CP_Density", IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT, nullptr},
    {"SnmpReadCommunityName", IDC_DEVICE_POPUPS_READ_COMMUNITY_NAME_EDIT, nullptr},
    {"QRVXDriverUserPassword", IDC_DEVICE_POPUPS_QRVX_DRV_USER_PASSWORD_EDIT, nullptr},
    {"DocFileName", IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, nullptr},
    {"", 0, nullptr},
};
// 39 fields and the closing row; adding or removing a field means changing this number as well.
static_assert(sizeof g_rules / sizeof g_rules[0] == 40);

// Text buffers hold one unit more than this. GetWindowTextW counts the terminator in the size it
// is given, so at most 1023 units of a control's text are looked at.
constexpr DWORD kTextChars = 1024;
// No list of the data file is longer than the characters a text can hold.
constexpr LONG kMaxListCount = 4096;

// Also takes a rule that ReadRule has only half filled: the block starts zeroed, so lists not yet
// reached have no count and no pointer and are skipped.
void FreeRule(TextBoxRule* rule) {
    if (!rule) return;
    for (TextBoxCharList& list : rule->Lists)
        if (list.nCount && list.pData) LocalFree(list.pData);
    LocalFree(rule);
}

// Reads one rule from file offset `at`: twelve LONGs, then four lists, each an operation and a
// count followed directly by its data, then ten LONGs. The lists vary in size, so `at` has to
// advance by exactly what each one takes or everything after it is misread. The caller owns the
// result; on a failed read or allocation the partial rule is freed and null returned.
TextBoxRule* ReadRule(ZpdFile* file, DWORD at) {
    auto* rule = static_cast<TextBoxRule*>(LocalAlloc(LPTR, sizeof(TextBoxRule)));
    if (!rule) return nullptr;
    LONG head[12];
    if (!ZpdReadBytes(file, at, sizeof head, head)) {
        FreeRule(rule);
        return nullptr;
    }
    std::memcpy(rule->Unread, head, 6 * 4);
    rule->nLengthKind = head[6];
    rule->nMinLength = head[7];
    rule->nMaxLength = head[8];
    rule->nLowerBound = head[9];
    rule->nUpperBound = head[10];
    rule->nValue = head[11];
    at += sizeof head;
    for (int n = 0; n < 4; ++n) {
        LONG opCount[2];
        // The count comes from the file, so it is checked before it sizes an allocation and moves
        // the read position.
        if (!ZpdReadBytes(file, at, sizeof opCount, opCount) || opCount[1] < 0 || opCount[1] > kMaxListCount) {
            FreeRule(rule);
            return nullptr;
        }
        TextBoxCharList& list = rule->Lists[n];
        list.nOperation = opCount[0];
        list.nCount = opCount[1];
        at += sizeof opCount;
        // List 2 counts 16-bit characters, the others count bytes: a count of 100 means 200 bytes
        // in list 2 and 100 elsewhere. In list 3 those 100 bytes are 50 double-byte characters.
        const DWORD bytes = static_cast<DWORD>(list.nCount) * (n == 2 ? 2 : 1);
        // An empty list keeps a null pData, which InList answers with "not in the list".
        if (bytes) {
            list.pData = static_cast<BYTE*>(LocalAlloc(LPTR, bytes + 2));
            if (!list.pData || !ZpdReadBytes(file, at, bytes, list.pData)) {
                FreeRule(rule);
                return nullptr;
            }
        }
        at += bytes;
    }
    LONG tail[10];
    if (!ZpdReadBytes(file, at, sizeof tail, tail)) {
        FreeRule(rule);
        return nullptr;
    }
    // Fills ten LONGs in one go starting at nCheckMode, so the members from there on must stay
    // contiguous and in the file's order.
    std::memcpy(&rule->nCheckMode, tail, sizeof tail);
    return rule;
}

// Depends on the length kinds being consecutive values. For a rule with another kind, nMinLength
// and nMaxLength are not applied to the controls.
bool HasLength(const TextBoxRule* r) {
    return r->nLengthKind >= TEXTBOX_LENGTH_CHARS && r->nLengthKind <= TEXTBOX_LENGTH_UTF8;
}

// The bytes of one UTF-16 character (a surrogate pair is one) in the length kind's unit.
LONG UnitsOf(const WCHAR* c, int units, LONG kind) {
    // In this kind the unit is the UTF-16 unit, so a surrogate pair counts as 2.
    if (kind == TEXTBOX_LENGTH_CHARS) return units;
    // UTF-8 sizes worked out from the code: U+0041 takes 1 byte, U+00E9 takes 2, U+20AC takes 3
    // and a surrogate pair 4. A lone surrogate counts as 3.
    if (kind == TEXTBOX_LENGTH_UTF8) return units == 2 ? 4 : c[0] < 0x80 ? 1 : c[0] < 0x800 ? 2 : 3;
    CHAR bytes[8];
    const int n = WideCharToMultiByte(CP_ACP, 0, c, units, bytes, sizeof bytes, nullptr, nullptr);
    // A failed conversion still counts as one byte, so no character is free of charge against the
    // limit.
    return n > 0 ? n : 1;
}

// At the last character p[1] is the terminating null, so looking ahead stays inside the string. A
// high surrogate without its partner is treated as a single unit.
int CharUnits(const WCHAR* p) { return (p[0] >= 0xD800 && p[0] < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) ? 2 : 1; }

// The length in the rule's own unit: "a" followed by U+20AC measures 2 as characters and 4 as
// UTF-8.
LONG MeasureText(const WCHAR* text, LONG kind) {
    LONG total = 0;
    for (const WCHAR* p = text; *p;) {
        const int u = CharUnits(p);
        total += UnitsOf(p, u, kind);
        p += u;
    }
    return total;
}

// Cuts the text after its last whole character within the limit; whether it was cut.
bool CutText(WCHAR* text, LONG kind, LONG limit) {
    // The character is added before the comparison, so one that would cross the limit goes as a
    // whole. With a UTF-8 limit of 3, "a" plus U+20AC reaches 4 and is cut to "a"; with a limit of
    // 4 both stay.
    LONG total = 0;
    for (WCHAR* p = text; *p;) {
        const int u = CharUnits(p);
        total += UnitsOf(p, u, kind);
        if (total > limit) {
            *p = 0;
            return true;
        }
        p += u;
    }
    return false;
}

// `n` is the class from ClassOf and also decides how pData is read: 16-bit codes for list 2, byte
// pairs for list 3, single ANSI bytes for lists 0 and 1.
bool InList(const TextBoxCharList& list, int n, const WCHAR* c, int units) {
    if (!list.pData) return false;
    if (n == 2) {
        const auto* codes = reinterpret_cast<const WCHAR*>(list.pData);
        for (LONG i = 0; i < list.nCount; ++i)
            if (codes[i] == c[0]) return true;
        return false;
    }
    CHAR bytes[8] = {};
    const int b = WideCharToMultiByte(CP_ACP, 0, c, units, bytes, sizeof bytes, nullptr, nullptr);
    if (n == 3) {
        if (b != 2) return false;
        // Steps by pairs, so a lead byte is not mistaken for a trail byte; an odd byte at the end
        // is ignored.
        for (LONG i = 0; i + 1 < list.nCount; i += 2)
            if (list.pData[i] == static_cast<BYTE>(bytes[0]) && list.pData[i + 1] == static_cast<BYTE>(bytes[1]))
                return true;
        return false;
    }
    for (LONG i = 0; i < list.nCount; ++i)
        if (b == 1 && list.pData[i] == static_cast<BYTE>(bytes[0])) return true;
    return false;
}

// The list class of a character: 0 ASCII letters, 1 ASCII digits, 2 other characters below 256,
// 3 double-byte characters of the ANSI code page, -1 none.
int ClassOf(const WCHAR* c, int units) {
    // Letters and digits are picked out first because they are below 256 as well and would
    // otherwise fall into class 2.
    if ((c[0] >= u'A' && c[0] <= u'Z') || (c[0] >= u'a' && c[0] <= u'z')) return 0;
    if (c[0] >= u'0' && c[0] <= u'9') return 1;
    if (units == 1 && c[0] < 256) return 2;
    CHAR bytes[8];
    const int b = WideCharToMultiByte(CP_ACP, 0, c, units, bytes, sizeof bytes, nullptr, nullptr);
    // What remains and is not double-byte in the system's ANSI code page belongs to no list. The
    // result for the same character can therefore differ between systems with different code
    // pages.
    return b == 2 && IsDBCSLeadByte(static_cast<BYTE>(bytes[0])) ? 3 : -1;
}

// Removes the characters the lists refuse; the number of UTF-16 units removed.
int ApplyCharLists(const TextBoxRule* r, WCHAR* text) {
    // Works in place and only ever shortens the text. The count is in UTF-16 units, the unit of
    // edit control selections, so CheckTextBoxCore can shift the caret by it.
    int removed = 0;
    for (WCHAR* p = text; *p;) {
        const int u = CharUnits(p);
        const int k = ClassOf(p, u);
        bool drop = false;
        // A character of class -1 is subject to no list and stays.
        if (k >= 0) {
            const TextBoxCharList& list = r->Lists[k];
            // An allow list without entries removes its whole class, a forbid list without entries
            // removes nothing, and with another operation the class is left alone.
            if (list.nOperation == TEXTBOX_LIST_ALLOW)
                drop = !InList(list, k, p, u);
            else if (list.nOperation == TEXTBOX_LIST_FORBID)
                drop = InList(list, k, p, u);
        }
        if (!drop) {
            p += u;
            continue;
        }
        // Moves the rest of the text down together with its terminator. `p` stays where it is
        // because the next character to test now stands there.
        std::memmove(p, p + u, (static_cast<size_t>(lstrlenW(p + u)) + 1) * sizeof(WCHAR));
        removed += u;
    }
    return removed;
}

// Only ASCII digits pass; a sign, a point or a blank fails. An empty text passes, so callers deal
// with that case first.
bool AllDigits(const WCHAR* text) {
    for (const WCHAR* p = text; *p; ++p)
        if (*p < u'0' || *p > u'9') return false;
    return true;
}

// The typed number as an integer in the display kind's unit, comparable with what ConvertLimit
// returns. The divisions drop surplus decimals: 1234 hundredths become 123 for tenths of a
// millimetre and 12 for whole ones.
LONG ParseByKind(const WCHAR* text, LONG kind) {
    switch (kind) {
        case UNIT_MM: return ParseHundredths(text) / 100;
        case UNIT_TENTH_MM: return ParseHundredths(text) / 10;
        case UNIT_HUNDREDTH_INCH: return ParseHundredths(text);
        case UNIT_THOUSANDTH_INCH: return ParseThousandths(text);
        default: return _wtol(text);
    }
}

// Both limits are inclusive. They are stored in `unit` and compared in `kind`, and the no-bound
// marker is tested before any conversion, which could turn it into an ordinary number.
bool InRange(const TextBoxRule* r, LONG value, LONG unit, LONG kind) {
    if (r->nLowerBound != TEXTBOX_NO_BOUND && value < ConvertLimit(r->nLowerBound, unit, kind, -1)) return false;
    if (r->nUpperBound != TEXTBOX_NO_BOUND && value > ConvertLimit(r->nUpperBound, unit, kind, 1)) return false;
    return true;
}

// A bound written for the display kind, as the range message and the range label show it.
void BoundText(LONG bound, LONG unit, LONG kind, int direction, WCHAR (&out)[32]) {
    // A missing bound becomes a blank, so the message and the label still have text for both
    // places.
    if (bound == TEXTBOX_NO_BOUND) {
        lstrcpyW(out, u" ");
        return;
    }
    const LONG v = ConvertLimit(bound, unit, kind, direction);
    switch (kind) {
        case UNIT_TENTH_MM: FormatFixed1(v, out, 32); break;
        case UNIT_HUNDREDTH_INCH: FormatFixed2(v, out, 32); break;
        case UNIT_THOUSANDTH_INCH: FormatFixed3(v, out, 32); break;
        default: wsprintfW(out, u"%d", static_cast<int>(v)); break;
    }
}

void MessageText(LONG entry, WCHAR* buffer, DWORD chars) {
    GetPoolText(POOL_MESSAGE, static_cast<DWORD>(entry), buffer, chars);
}

// Returns FALSE so that a failing check can show its message and hand back its result in one
// statement.
BOOL ShowRuleMessage(HWND hDlg, int id, const WCHAR* caption, const WCHAR* text) {
    MessageBoxW(hDlg, text, caption, MB_OK | MB_ICONWARNING);
    // WM_NEXTDLGCTL with a handle moves the focus through the dialog manager, which also updates
    // the default button and selects the edit's text, so the user can type over the refused value.
    if (HWND control = GetDlgItem(hDlg, id)) SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), 1);
    return FALSE;
}

}  // namespace

// Shows the rule's range text and, on the next line, both limits in the display kind. The limits
// are rounded with the same directions as in InRange, so the message names exactly the values the
// check accepts.
BOOL ShowTextBoxRangeError(HWND hDlg, const TextBoxRule* r, int id, LONG unit, LONG kind) {
    WCHAR caption[MESSAGE_POOL_CHARS], text[MESSAGE_POOL_CHARS], format[MESSAGE_POOL_CHARS];
    MessageText(r->nRangeCaption, caption, MESSAGE_POOL_CHARS);
    MessageText(r->nRangeText, text, MESSAGE_POOL_CHARS);
    const bool inch = kind == UNIT_HUNDREDTH_INCH || kind == UNIT_THOUSANDTH_INCH;
    MessageText(inch ? r->nRangeFormatInch : r->nRangeFormatMm, format, MESSAGE_POOL_CHARS);
    WCHAR lower[32], upper[32];
    BoundText(r->nLowerBound, unit, kind, -1, lower);
    BoundText(r->nUpperBound, unit, kind, 1, upper);
    const FormatArg args[] = {{true, 0, lower}, {true, 0, upper}};
    // Twice the pool size, since the text and the line with the limits can each take up to one
    // pool buffer.
    WCHAR message[2 * MESSAGE_POOL_CHARS], limits[MESSAGE_POOL_CHARS];
    lstrcpyW(message, text);
    FormatChecked(limits, MESSAGE_POOL_CHARS, format, args, 2);
    AppendMessagePart(message, 2 * MESSAGE_POOL_CHARS, limits, kMessageNextLine);
    EndMessageText(message);
    return ShowRuleMessage(hDlg, id, caption, message);
}

namespace {

BOOL ShowTextBoxLengthError(HWND hDlg, const TextBoxRule* r, int id) {
    WCHAR caption[MESSAGE_POOL_CHARS], text[MESSAGE_POOL_CHARS], format[MESSAGE_POOL_CHARS];
    MessageText(r->nLengthCaption, caption, MESSAGE_POOL_CHARS);
    MessageText(r->nLengthText, text, MESSAGE_POOL_CHARS);
    WCHAR message[2 * MESSAGE_POOL_CHARS];
    lstrcpyW(message, text);
    if (r->nLengthCaption != 0) {
        MessageText(r->nLengthFormat, format, MESSAGE_POOL_CHARS);
        // Length limits are plain numbers in the rule's length kind and need no unit conversion,
        // unlike those of the range message.
        const FormatArg args[] = {{false, r->nMinLength, nullptr}, {false, r->nMaxLength, nullptr}};
        WCHAR limits[MESSAGE_POOL_CHARS];
        FormatChecked(limits, MESSAGE_POOL_CHARS, format, args, 2);
        AppendMessagePart(message, 2 * MESSAGE_POOL_CHARS, limits, kMessageNextLine);
    }
    EndMessageText(message);
    return ShowRuleMessage(hDlg, id, caption, message);
}

void SetTextKeepingSelection(HWND control, const WCHAR* text, DWORD start, DWORD end) {
    // Setting the text puts the caret at the start, hence the selection is restored afterwards. A
    // single-line edit also sends EN_CHANGE for it, so callers come here only when the text really
    // has to change.
    SetWindowTextW(control, text);
    SendMessageW(control, EM_SETSEL, start, end);
}

// Shared by filtering and validation. In REPAIR mode refused characters are removed from the
// control; in REPORT mode they, or a number out of range, bring up the message and give FALSE. The
// range is tested in REPORT mode only. A missing rule or control passes.
BOOL CheckTextBoxCore(HWND hDlg, const TextBoxRule* r, int id, BOOL signOrPoint, LONG unit, LONG kind,
                      LONG countLimit) {
    if (!r || r->nCheckMode == TEXTBOX_MODE_OFF) return TRUE;
    HWND control = GetDlgItem(hDlg, id);
    if (!control) return TRUE;  // a template without the field
    const bool length = HasLength(r);
    // The stricter of the caller's limit and the rule's. Without a length kind the 0 is never
    // used, because the cut below tests `length` first.
    const LONG limit = length ? (countLimit < r->nMaxLength ? countLimit : r->nMaxLength) : 0;
    const LONG minimum = length ? r->nMinLength : 0;
    WCHAR text[kTextChars + 1] = {};
    GetWindowTextW(control, text, kTextChars);
    DWORD start = 0, end = 0;
    if (text[0]) {
        SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const int removed = ApplyCharLists(r, text);
        if (removed) {
            if (r->nCheckMode == TEXTBOX_MODE_REPORT) return ShowTextBoxRangeError(hDlg, r, id, unit, kind);
            if (r->nCheckMode == TEXTBOX_MODE_REPAIR) {
                // Assumes the removed characters stood before the caret, as they do after typing
                // or pasting: caret 5 with 2 units removed becomes 3. Smaller positions stop at 0
                // rather than wrapping around, the values being unsigned.
                start = start > static_cast<DWORD>(removed) ? start - static_cast<DWORD>(removed) : 0;
                end = end > static_cast<DWORD>(removed) ? end - static_cast<DWORD>(removed) : 0;
                SetTextKeepingSelection(control, text, start, end);
            }
        } else if (r->nCheckMode == TEXTBOX_MODE_REPORT) {
            // A field with bounds and no sign or point takes digits only: anything else is refused
            // rather than let through untested.
            const bool bounded = r->nLowerBound != TEXTBOX_NO_BOUND || r->nUpperBound != TEXTBOX_NO_BOUND;
            // Digits alone go on to the range test, as does everything in a field that takes a
            // sign or a point. InRange accepts any value when the rule has no bounds.
            if (!signOrPoint && !AllDigits(text)) {
                if (bounded) return ShowTextBoxRangeError(hDlg, r, id, unit, kind);
            } else if (!InRange(r, ParseByKind(text, kind), unit, kind)) {
                return ShowTextBoxRangeError(hDlg, r, id, unit, kind);
            }
        }
    } else if (r->nCheckMode == TEXTBOX_MODE_REPORT && minimum > 0) {
        // An empty field has no number to test; it is refused only when the rule asks for a
        // minimum length.
        return ShowTextBoxRangeError(hDlg, r, id, unit, kind);
    }
    // Applies to both modes and comes last, so the length is measured on the text without the
    // refused characters.
    if (length && MeasureText(text, r->nLengthKind) > limit && CutText(text, r->nLengthKind, limit)) {
        const DWORD n = static_cast<DWORD>(lstrlenW(text));
        // The old selection can lie beyond the shortened text, so both ends are limited to its new
        // length.
        SetTextKeepingSelection(control, text, start < n ? start : n, end < n ? end : n);
    }
    return TRUE;
}

// Refuses a text that is too short or too long instead of cutting it. `r` must not be null here;
// both callers have tested it.
BOOL CheckTextBoxLength(HWND hDlg, const TextBoxRule* r, int id, BOOL signOrPoint, LONG countLimit) {
    if (r->nCheckMode == TEXTBOX_MODE_OFF || !HasLength(r)) return TRUE;
    // Fields that hold a number, known by a sign or point or by having both bounds, are left to
    // the range check. A rule with just one bound still has its length checked.
    if (signOrPoint || (r->nLowerBound != TEXTBOX_NO_BOUND && r->nUpperBound != TEXTBOX_NO_BOUND)) return TRUE;
    HWND control = GetDlgItem(hDlg, id);
    if (!control) return TRUE;
    const LONG limit = countLimit < r->nMaxLength ? countLimit : r->nMaxLength;
    // With a maximum of 0 a minimum above it could never be met, so it is dropped and an empty
    // text passes.
    const LONG minimum = r->nMaxLength == 0 ? 0 : r->nMinLength;
    WCHAR text[kTextChars + 1] = {};
    GetWindowTextW(control, text, kTextChars);
    const LONG n = MeasureText(text, r->nLengthKind);
    if (n < minimum || n > limit) return ShowTextBoxLengthError(hDlg, r, id);
    return TRUE;
}

// Whole millimetres of a bound in tenths: a lower bound rounds up, an upper bound down.
LONG TenthToWholeMm(LONG tenth, int direction) {
    const LONGLONG v = tenth;
    // Integer division truncates toward zero, so negative values need their own rounding: -125
    // tenths give -13. As a lower bound that is raised to -12. For 125 the results are 13 as a
    // lower and 12 as an upper bound.
    const LONGLONG down = v >= 0 ? v / 10 : -((-v + 9) / 10);  // floor
    return static_cast<LONG>(direction < 0 && down * 10 != v ? down + 1 : down);
}

// Replaces a number outside the range with the bound it crossed, without a message, and returns
// TRUE in every case. Empty text and text that is not a number for this field stay as typed.
BOOL ClampTextBox(HWND hDlg, const TextBoxRule* r, int id, BOOL signOrPoint, LONG unit, LONG kind) {
    if (r->nCheckMode == TEXTBOX_MODE_OFF) return TRUE;
    HWND control = GetDlgItem(hDlg, id);
    if (!control) return TRUE;
    WCHAR text[kTextChars + 1] = {};
    GetWindowTextW(control, text, kTextChars);
    if (!text[0]) return TRUE;
    WCHAR cleaned[kTextChars + 1];
    lstrcpyW(cleaned, text);
    // The copy serves only as a test: with even one refused character the control is left
    // untouched.
    if (ApplyCharLists(r, cleaned)) return TRUE;
    if (!signOrPoint && !AllDigits(text)) return TRUE;
    const LONG value = ParseByKind(text, kind);
    LONG bound;
    int direction;
    // The same conversion and rounding as in InRange, so what counts as outside is the same in
    // both modes.
    if (r->nLowerBound != TEXTBOX_NO_BOUND && value < ConvertLimit(r->nLowerBound, unit, kind, -1)) {
        bound = r->nLowerBound;
        direction = -1;
    } else if (r->nUpperBound != TEXTBOX_NO_BOUND && value > ConvertLimit(r->nUpperBound, unit, kind, 1)) {
        bound = r->nUpperBound;
        direction = 1;
    } else {
        return TRUE;
    }
    // The bound in tenths of a millimetre, then written in the field's display kind.
    LONG tenth = bound;
    if (unit == UNIT_MM)
        tenth = bound * 10;
    else if (unit == UNIT_HUNDREDTH_INCH)
        tenth = ConvertLimit(bound, UNIT_HUNDREDTH_INCH, UNIT_TENTH_MM, 0);
    else if (unit == UNIT_THOUSANDTH_INCH)
        tenth = ConvertLimit(bound, UNIT_THOUSANDTH_INCH, UNIT_TENTH_MM, 0);
    WCHAR out[32];
    // Depends on the four units being consecutive, from whole millimetres to thousandths of an
    // inch. A bound in any other unit, such as a plain count passed with unit 0, is written as
    // stored.
    const bool metricOrInch = unit >= UNIT_MM && unit <= UNIT_THOUSANDTH_INCH;
    if (!metricOrInch)
        wsprintfW(out, u"%d", static_cast<int>(bound));
    else if (kind == UNIT_MM)
        wsprintfW(out, u"%d", static_cast<int>(TenthToWholeMm(tenth, direction)));
    else if (kind == UNIT_TENTH_MM)
        FormatFixed1(tenth, out, 32);
    else if (kind == UNIT_HUNDREDTH_INCH)
        FormatFixed2(ConvertLimit(tenth, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, 0), out, 32);
    else if (kind == UNIT_THOUSANDTH_INCH)
        FormatFixed3(ConvertLimit(tenth, UNIT_TENTH_MM, UNIT_THOUSANDTH_INCH, 0), out, 32);
    else
        wsprintfW(out, u"%d", static_cast<int>(bound));
    // Has to be read before the text is replaced, since that resets the selection.
    DWORD start = 0, end = 0;
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SetTextKeepingSelection(control, out, start, end);
    return TRUE;
}

const TextBoxRuleRow* FindRowByName(LPCSTR key) {
    // An empty key would match the first row, as the comparison below covers only the shorter of
    // the two names.
    if (!key || !key[0]) return nullptr;
    const size_t n = std::strlen(key);
    for (const TextBoxRuleRow* row = g_rules; row->szKey[0]; ++row) {
        const size_t m = std::strlen(row->szKey);
        // Only the common length is compared, without regard to ASCII case: "copies" and "Copies2"
        // both find "Copies". A short key takes the first row it fits, so "Sec" finds
        // "SecurePrintId" and not "SecPassword".
        const size_t shorter = n < m ? n : m;
        bool same = true;
        for (size_t i = 0; i < shorter && same; ++i) {
            char a = key[i], b = row->szKey[i];
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
            same = a == b;
        }
        if (same) return row;
    }
    return nullptr;
}

}  // namespace

// Fills the rule table from the data file. A field without a readable record keeps a null rule,
// which the checks treat as no restriction.
void LoadTextBoxRules(ZpdFile* file, const ModelData* model) {
    // Drops the rules of an earlier load first, so loading again does not leak them. Pointers
    // obtained from GetTextBoxRule before this call are no longer valid, and with a null file the
    // table stays empty.
    FreeTextBoxRules();
    if (!file) return;
    for (TextBoxRuleRow* row = g_rules; row->szKey[0]; ++row) {
        DWORD entry = ZpdFindRecord(file, row->szKey);
        // The copy-security colour dialog edits the copy-protect density: without a rule of its own
        // it takes the model's range of that setting.
        if (!entry && row->nControlId == IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT)
            entry = ZpdFindRecord(file, "CPE_CP_Density");
        ZpdKeyEntry key;
        // Reading the key entry only confirms that the record is readable; its contents are not
        // used. The rule itself starts 64 bytes after the entry.
        if (!entry || !ZpdReadKeyEntry(file, entry, &key)) continue;
        row->pRule = ReadRule(file, entry + 64);
        if (!row->pRule || (row->nControlId != IDC_PAPER_DIALOGS_PAPER_WIDTH_EDIT &&
                            row->nControlId != IDC_PAPER_DIALOGS_PAPER_LENGTH_EDIT))
            continue;
        // The paper size fields take their character and length rules from the record, but their
        // bounds are overwritten with the size limits obtained for the model.
        LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
        GetPaperSizeLimits(model, &minWidth, &minLength, &maxWidth, &maxLength);
        row->pRule->nLowerBound = row->nControlId == IDC_PAPER_DIALOGS_PAPER_WIDTH_EDIT ? minWidth : minLength;
        row->pRule->nUpperBound = row->nControlId == IDC_PAPER_DIALOGS_PAPER_WIDTH_EDIT ? maxWidth : maxLength;
    }
}

void FreeTextBoxRules() {
    for (TextBoxRuleRow* row = g_rules; row->szKey[0]; ++row) {
        FreeRule(row->pRule);
        // Cleared so that later lookups find no rule and a second call frees nothing twice.
        row->pRule = nullptr;
    }
}

// Null for a control without a row as well as for a row whose rule was not loaded; callers do not
// tell the two apart. The table keeps ownership.
const TextBoxRule* GetTextBoxRule(int controlId) {
    for (const TextBoxRuleRow* row = g_rules; row->szKey[0]; ++row)
        if (row->nControlId == controlId) return row->pRule;
    return nullptr;
}

LONG ConvertLimit(LONG value, LONG unit, LONG kind, int direction) {
    // value x num / den, on the magnitude, rounded so the shown range stays inside the stored one.
    static constexpr LONG kNum[4][4] = {{1, 10, 1000, 10000}, {1, 1, 100, 1000}, {254, 254, 1, 10}, {254, 254, 1, 1}};
    // Rows are the source unit, columns the target, in the order mm, 0.1 mm, 0.01 inch, 0.001
    // inch. 2100 tenths of a millimetre in hundredths of an inch are 2100 x 100 / 254 = 826.77:
    // 827 as a lower bound, 826 as an upper one.
    static constexpr LONG kDen[4][4] = {{1, 1, 254, 254}, {10, 1, 254, 254}, {1000, 100, 1, 1}, {10000, 1000, 10, 1}};
    // Values outside the four units pass unchanged, which is how plain counts with unit and kind 0
    // get through.
    if (unit < 1 || unit > 4 || kind < 1 || kind > 4 || unit == kind) return value;
    const LONGLONG num = kNum[unit - 1][kind - 1], den = kDen[unit - 1][kind - 1];
    const bool negative = value < 0;
    // Widened before negating, because the smallest LONG has no positive counterpart in 32 bits.
    const LONGLONG m = negative ? -static_cast<LONGLONG>(value) : value;
    // A lower bound rounds toward +infinity, an upper bound toward -infinity: on the magnitude up or
    // down by the sign. 0.1 mm to whole millimetres always rounds half up.
    bool up = false, half = direction == 0 || (unit == UNIT_TENTH_MM && kind == UNIT_MM);
    // For a negative value, rounding the magnitude up moves it down. So -2100 tenths give -826
    // hundredths of an inch as a lower bound and -827 as an upper one.
    if (!half) up = (direction < 0) != negative;
    const LONGLONG product = m * num;
    // Adding half the divisor rounds to the nearest: 125 tenths give (125 + 5) / 10 = 13 mm. The
    // sign is put back later, so -125 gives -13.
    LONGLONG q = half ? (product + den / 2) / den : up ? (product + den - 1) / den : product / den;
    // Millimetres grow about 39-fold in thousandths of an inch, so a large bound can exceed a
    // LONG; it is held at the largest one.
    if (q > 0x7FFFFFFFLL) q = 0x7FFFFFFFLL;
    return static_cast<LONG>(negative ? -q : q);
}

void LimitTextBox(HWND hDlg, SheetPage*, int id, LONG defaultLimit) {
    HWND control = GetDlgItem(hDlg, id);
    if (!control) return;
    const TextBoxRule* r = GetTextBoxRule(id);
    if (!r) {
        SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(defaultLimit), 0);
        return;
    }
    // EM_LIMITTEXT counts characters, not bytes, so for the byte kinds this is only a first
    // barrier: a limit of 16 ANSI bytes still lets 16 double-byte characters be typed, and
    // CheckTextBoxCore then cuts them to 8.
    if (HasLength(r)) SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(r->nMaxLength), 0);
}

BOOL CheckTextBoxChars(HWND hDlg, SheetPage*, int id, LONG countLimit) {
    const TextBoxRule* r = GetTextBoxRule(id);
    // Only REPAIR rules act during typing; a REPORT rule waits for ValidateTextBox, so no message
    // interrupts the input. Unit and kind can be 0 because no range is tested in this mode.
    if (!r || r->nCheckMode != TEXTBOX_MODE_REPAIR) return TRUE;
    return CheckTextBoxCore(hDlg, r, id, FALSE, 0, 0, countLimit);
}

BOOL CheckTextBoxCharsRange(HWND hDlg, SheetPage*, int id, BOOL signOrPoint, LONG unit, LONG kind) {
    const TextBoxRule* r = GetTextBoxRule(id);
    if (!r || r->nCheckMode != TEXTBOX_MODE_REPAIR) return TRUE;
    // For number fields; the text is held to 31 units at most, or to the rule's maximum if that is
    // smaller.
    return CheckTextBoxCore(hDlg, r, id, signOrPoint, unit, kind, 31);
}

// The check before a dialog accepts a field. FALSE means the user has already seen the message and
// the focus is back on the field, so the caller only has to stay open.
BOOL ValidateTextBox(HWND hDlg, SheetPage*, int id, BOOL signOrPoint, LONG unit, LONG kind, LONG countLimit) {
    const TextBoxRule* r = GetTextBoxRule(id);
    if (!r) return TRUE;
    // Length comes first, before CheckTextBoxCore can cut an overlong text and hide that it was
    // too long.
    if (r->nLengthCheck == TEXTBOX_LENGTH_CHECK && !CheckTextBoxLength(hDlg, r, id, signOrPoint, countLimit))
        return FALSE;
    if (r->nCheckMode == TEXTBOX_MODE_REPORT) return CheckTextBoxCore(hDlg, r, id, signOrPoint, unit, kind, countLimit);
    return ClampTextBox(hDlg, r, id, signOrPoint, unit, kind);
}

BOOL ValidateTextBoxRequired(HWND hDlg, SheetPage* session, int id, LONG countLimit) {
    const TextBoxRule* r = GetTextBoxRule(id);
    if (!r) return TRUE;
    // The rule's own copy with a length check of at least one character.
    TextBoxRule required = *r;
    // The changes are made to a local copy because the loaded rule is shared by the whole table.
    // The copy points to the same character lists and must not be passed to FreeRule.
    required.nLengthCheck = TEXTBOX_LENGTH_CHECK;
    if (required.nMinLength < 1) required.nMinLength = 1;
    // CheckTextBoxLength passes everything in OFF mode, so the copy needs an active mode for the
    // empty field to be noticed.
    if (required.nCheckMode == TEXTBOX_MODE_OFF) required.nCheckMode = TEXTBOX_MODE_REPAIR;
    if (!CheckTextBoxLength(hDlg, &required, id, FALSE, countLimit)) return FALSE;
    // Looks up the loaded rule again, so beyond the required character the field is checked by its
    // own unchanged settings.
    return ValidateTextBox(hDlg, session, id, FALSE, 0, 0, countLimit);
}

BOOL SetTextBoxRangeText(HWND hDlg, SheetPage*, int editId, int upDownId, int labelId, LONG unit, LONG kind) {
    const TextBoxRule* r = GetTextBoxRule(editId);
    if (!r) return FALSE;
    WCHAR lower[32], upper[32];
    BoundText(r->nLowerBound, unit, kind, -1, lower);
    BoundText(r->nUpperBound, unit, kind, 1, upper);
    const WCHAR* unitText = kind == UNIT_MM || kind == UNIT_TENTH_MM                      ? u"mm "
                            : kind == UNIT_HUNDREDTH_INCH || kind == UNIT_THOUSANDTH_INCH ? u"inch "
                                                                                          : u"";
    // Limits typing to the longer of the two limits as displayed: with 5 and 1500 that is four
    // characters.
    const int longer = lstrlenW(lower) > lstrlenW(upper) ? lstrlenW(lower) : lstrlenW(upper);
    if (HWND edit = GetDlgItem(hDlg, editId)) SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(longer), 0);
    if (HWND upDown = GetDlgItem(hDlg, upDownId)) {
        // The up-down works in whole steps of the display kind and needs two numbers, so a missing
        // bound is given as 0.
        const LONG low = r->nLowerBound == TEXTBOX_NO_BOUND ? 0 : ConvertLimit(r->nLowerBound, unit, kind, -1);
        const LONG high = r->nUpperBound == TEXTBOX_NO_BOUND ? 0 : ConvertLimit(r->nUpperBound, unit, kind, 1);
        SendMessageW(upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    }
    WCHAR label[128];
    // For whole millimetres with bounds 100 and 297 the label reads "mm [100...297]".
    wnsprintfW(label, 128, u"%s[%s...%s]", unitText, lower, upper);
    return SetDlgItemTextW(hDlg, labelId, label);
}

// Tests a string without a control or a message. An unknown key, a rule that is off or not loaded
// and a null text all pass.
BOOL CheckTextBoxString(LPCSTR key, const WCHAR* text, LONG maxLength) {
    const TextBoxRuleRow* row = FindRowByName(key);
    const TextBoxRule* r = row ? row->pRule : nullptr;
    if (!r || r->nCheckMode == TEXTBOX_MODE_OFF || !text) return TRUE;
    WCHAR copy[kTextChars + 1] = {};
    lstrcpynW(copy, text, kTextChars + 1);
    // Filtering a copy shows whether a character is refused; the caller's text stays as it is.
    if (ApplyCharLists(r, copy)) return FALSE;
    // Only character and ANSI lengths are tested here; for a UTF-8 or other kind the character
    // lists alone decide.
    if (r->nLengthKind != TEXTBOX_LENGTH_CHARS && r->nLengthKind != TEXTBOX_LENGTH_ANSI) return TRUE;
    // A caller without a limit of its own (0 or less) leaves the rule's.
    const LONG limit = maxLength > 0 && maxLength < r->nMaxLength ? maxLength : r->nMaxLength;
    // Measures the caller's text rather than the copy, which ends after 1024 units and could make
    // an overlong text look short enough.
    const LONG n = MeasureText(text, r->nLengthKind);
    return !(n > limit || (r->nMinLength > 0 && n < r->nMinLength));
}

DRVEXPORT BOOL WINAPI Prc_TBLimit_CheckString(LPCSTR key, const WCHAR* text, LONG maxLength) {
    return CheckTextBoxString(key, text, maxLength);
}
