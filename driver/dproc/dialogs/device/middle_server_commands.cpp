// The middle-server login form's buttons: every field checked against its rule, then on OK stored
// back, encoded, as the working input "InterimUITmp" that the print-time login sends.
#include "dialogs/device/middle_server_dialog.h"
#include "dialogs/device/middle_server_fields.h"

#include <type_traits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "dialogs/device/auth_popups.h"
#include "device/bidi_exports.h"
#include "device/control_info.h"
#include "device/devcom_area.h"
#include "device/qrvx_client.h"
#include "device/user_store.h"
#include "devoption.h"
#include "dproc_exports.h"
#include "framework/framework.h"
#include "model_data.h"
#include "oemdev.h"
#include "password_codec.h"
#include "proc_state.h"
#include "qrvx_com_block.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/strings.h"
#include "ids/basics_ids.h"

namespace middle_server {

// ---- validation ----------------------------------------------------------------------------------

bool Digits(const char* s, bool sign) {
    // The minus sign is stepped over only when sign is set, so "-12" passes as a number but fails
    // as a date part. A lone "-" fails too, because no digit is left after it.
    if (sign && *s == '-') ++s;
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The text meets its rule: length, digits (a leading "-" for numbers) and range.
bool MeetsRule(const char* text, const PartRule& rule, bool sign) {
    // Length and digits are tested before the conversion, so strtoll sees one complete decimal
    // number and needs no end pointer.
    const size_t n = std::strlen(text);
    if (n < 1 || n > static_cast<size_t>(rule.most) || !Digits(text, sign)) return false;
    const long long v = std::strtoll(text, nullptr, 10);
    return v >= rule.low && v <= rule.high;
}

// Reads a control in the ANSI code page for the byte-wise tests of validation; storing reads the
// control again as UTF-8 through GetUtf8. The conversion is given 401 of the 402 zeroed bytes, so
// the last byte stays zero even when the text does not fit. The wide copy is wiped because it may
// hold a masked value.
void Ansi(HWND dlg, int id, char (&out)[402]) {
    WCHAR wide[402] = {};
    GetDlgItemTextW(dlg, id, wide, 401);
    std::memset(out, 0, sizeof out);
    if (wide[0]) WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 401, nullptr, nullptr);
    Wipe(wide, sizeof wide);
}

// Moves the focus to the failing control before the message, so the user is back in it once the
// box closes. The result is false in all cases, which lets Validate return it directly.
bool Refuse(HWND dlg, const MiddleServerFieldNode* n, int id) {
    if (HWND c = GetDlgItem(dlg, id)) SetFocus(c);
    WCHAR caption[300] = {}, text[300] = {}, name[80], message[700] = {};
    GetMessageStr(1, caption, 300);
    GetMessageStr(432, text, 300);
    Utf8Text(n->pName, kNameSize, name, 78);
    wnsprintfW(message, 700, u"%s\n[%s]", text, name);
    MessageBoxW(dlg, message, caption, MB_OK | MB_ICONWARNING);
    return false;
}

// An empty text is judged by Required alone; the minimum length applies once something is typed.
// With a minimum of 4, an optional field takes "" and "abcd" but not "abc".
bool ValidText(HWND dlg, const MiddleServerFieldNode* n) {
    char v[402];
    Ansi(dlg, n->nFirstId, v);
    bool ok = true;
    if (!v[0]) {
        ok = !Required(n);
    } else {
        // Lengths are counted in ANSI bytes, so a double-byte character counts as two. A minimum
        // of 0 is treated as 1.
        const size_t len = std::strlen(v), least = MinLength(n) ? MinLength(n) : 1;
        ok = len >= least && len <= static_cast<size_t>(kTextChars);
        // Class 2 admits the bytes 32 to 126 and class 3 admits letters and digits; with another
        // class the characters are not tested. The loop ends at the first byte that fails.
        for (const char* c = v; ok && *c; ++c) {
            const BYTE b = static_cast<BYTE>(*c);
            if (CharClass(n) == 2)
                ok = b >= 32 && b <= 126;
            else if (CharClass(n) == 3)
                ok = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        }
    }
    Wipe(v, sizeof v);
    return ok;
}

bool ValidNumber(HWND dlg, const MiddleServerFieldNode* n) {
    char v[402];
    Ansi(dlg, n->nFirstId, v);
    bool ok = true;
    if (!v[0]) {
        ok = !Required(n);
    } else {
        // The general rule comes first. The field's own limits count only when low is below high:
        // with 10 and 99 a "5" fails, while with 0 and 0 it is judged by kNumberRule alone.
        ok = MeetsRule(v, kNumberRule, true);
        const LONG low = Read<LONG>(n->pParams + 8), high = Read<LONG>(n->pParams + 12);
        if (ok && low < high) {
            const long long value = std::strtoll(v, nullptr, 10);
            ok = value >= low && value <= high;
        }
    }
    Wipe(v, sizeof v);
    return ok;
}

// The first date part that fails, or -1.
int BadDatePart(HWND dlg, const MiddleServerFieldNode* n, bool optionalCheck) {
    // Works in two modes. Without optionalCheck it judges required dates, where each part of the
    // format must be filled and valid; with it, empty parts are ignored and the filled ones are
    // checked. The time zone, part 5, is a list and is left to Validate.
    const BYTE format = DateFormat(n);
    char v[5][402];
    bool anyEmpty = false;
    int firstEmpty = -1;
    // All parts are read before one is judged, because an empty part takes precedence over a wrong
    // one. In a required date with year "2024", month "" and day "40", the result is 1, the month;
    // the day is reported once the month is filled.
    for (int part = 0; part < 5; ++part) {
        v[part][0] = 0;
        if (!HasPart(format, part)) continue;
        Ansi(dlg, DateEdit(n, part), v[part]);
        if (!v[part][0] && firstEmpty < 0) firstEmpty = part;
        anyEmpty = anyEmpty || !v[part][0];
    }
    for (int part = 0; part < 5; ++part) {
        if (!HasPart(format, part)) continue;
        if (optionalCheck) {
            if (v[part][0] && !MeetsRule(v[part], kDateRules[part], false)) return part;
        } else if (!anyEmpty && Required(n) && !MeetsRule(v[part], kDateRules[part], false)) {
            return part;
        }
    }
    if (!optionalCheck && anyEmpty && Required(n)) return firstEmpty;
    return -1;
}

// Gives the selected index and puts the item's data in *data. With no control or no selection
// *data becomes 0, so callers can test it without setting it first.
LRESULT Selection(HWND dlg, int id, LPARAM* data) {
    HWND c = GetDlgItem(dlg, id);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : CB_ERR;
    *data = at >= 0 ? static_cast<LPARAM>(SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)) : 0;
    return at;
}

// Makes three passes over the fields and stops at the first refusal: typed values, then required
// lists, then fields whose input attribute is 1. A bad text in the last field is therefore
// reported before an unchosen list in the first.
bool Validate(HWND dlg, const MiddleServerDlgParam* p) {
    // A public user needs no valid fields, so no rule is applied; StoreInput still stores what the
    // controls hold.
    if (IsDlgButtonChecked(dlg, kPublicUser) == BST_CHECKED) return true;
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        if (Skipped(n)) continue;
        if (TextKind(n->nKind) && HasEdit(n) && !ValidText(dlg, n)) return Refuse(dlg, n, n->nFirstId);
        if (n->nKind == 2 && HasEdit(n) && !ValidNumber(dlg, n)) return Refuse(dlg, n, n->nFirstId);
        if (n->nKind == 4) {
            const int bad = BadDatePart(dlg, n, false);
            if (bad >= 0) return Refuse(dlg, n, DateEdit(n, bad));
        }
    }
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        if (Skipped(n) || !Required(n)) continue;
        LPARAM data = 0;
        if (n->nKind == 6) {
            const LRESULT at = Selection(dlg, n->nFirstId, &data);
            // A selected row whose data is 0 counts as no choice.
            if (at < 0 || data == 0) return Refuse(dlg, n, n->nFirstId);
        }
        if (n->nKind == 4 && HasPart(DateFormat(n), 5)) {
            const LRESULT at = Selection(dlg, DateEdit(n, 5), &data);
            // Index 0 is refused here, in step with StoreDate, which stores a zone only for an
            // index above 0.
            if (at <= 0) return Refuse(dlg, n, DateEdit(n, 5));
        }
    }
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        if (Skipped(n) || InputAttr(n) != 1) continue;
        // ValidNumber lets an empty number pass unless the attribute is 3, so the empty case for
        // attribute 1 is caught here.
        if (n->nKind == 2 && HasEdit(n) && GetWindowTextLengthW(GetDlgItem(dlg, n->nFirstId)) == 0)
            return Refuse(dlg, n, n->nFirstId);
        if (n->nKind == 4) {
            const int bad = BadDatePart(dlg, n, true);
            if (bad >= 0) return Refuse(dlg, n, DateEdit(n, bad));
        }
    }
    return true;
}

// ---- storing -------------------------------------------------------------------------------------

void StoreDate(HWND dlg, HANDLE printer, const MiddleServerFieldNode* n, BYTE* entry) {
    // The format is kept in the entry beside the values. Parts the format lacks are still written,
    // as empty values with length 0.
    entry[36] = DateFormat(n);
    for (int part = 0; part < 5; ++part) {
        char v[402] = {};
        if (HasPart(DateFormat(n), part)) GetUtf8(dlg, DateEdit(n, part), v, 17);
        Put(printer, entry, kDateSlots[part], v);
    }
    char hours[16] = {}, minutes[16] = {};
    LPARAM data = 0;
    if (HasPart(DateFormat(n), 5) && Selection(dlg, DateEdit(n, 5), &data) > 0 && data) {
        const LONG value = reinterpret_cast<const TimeZone*>(data)->value;
        // The value packs signed hours in the high word and signed minutes in the low word, as
        // BuildTimeZones made it. For -05:30 that gives h = -5 and m = 30, stored as "-5" and
        // "30".
        const SHORT h = static_cast<SHORT>(static_cast<DWORD>(value) >> 16), m = static_cast<SHORT>(value & 0xFFFF);
        if (h == 0 && m < 0) {
            // Zero hours cannot carry a sign as a number, so -00:30, held as h = 0 and m = -30, is
            // written as "-0" and "30". Printing h with "%d" would turn it into +00:30.
            std::snprintf(hours, sizeof hours, "-0");
            std::snprintf(minutes, sizeof minutes, "%d", -m);
        } else {
            std::snprintf(hours, sizeof hours, "%d", h);
            std::snprintf(minutes, sizeof minutes, "%d", m);
        }
    }
    Put(printer, entry, kDateSlots[5], hours);
    Put(printer, entry, kDateSlots[6], minutes);
}

void StoreInput(HWND dlg, MiddleServerDlgParam* p) {
    p->pSettings->bRecipientUser = IsDlgButtonChecked(dlg, kPublicUser) == BST_CHECKED ? 0 : 1;
    // The new record is built in a separate zeroed buffer and copied over p->pInput at the end,
    // because StoredEntry still reads the old values from p->pInput while the loop runs.
    std::unique_ptr<BYTE[]> out(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
    if (!out) return;
    BYTE* input = out.get();
    std::memcpy(input, &p->dwRenewal, sizeof p->dwRenewal);
    std::memcpy(input + 4, p->pSetting, 31);
    std::memcpy(input + kStampAt, p->pSetting + MS_SETTING_STAMP_AT, 32);
    SHORT count = 0;
    // Entries follow the order of the fields, and the cap keeps them within the record's room.
    for (const MiddleServerFieldNode* n = p->pFields; n && count < SHORT(kMaxFields); n = n->pNext) {
        BYTE* e = input + kEntries + kEntrySize * static_cast<size_t>(count++);
        // The key and the kind are what StoredEntry matches on, so they are written for each
        // entry, even one that gets no value.
        std::memcpy(e, n->pField + kKey, 32);
        e[32] = static_cast<BYTE>(n->nKind);
        char v[402] = {};
        switch (n->nKind) {
            case 1:
            case 2:
            case 9:
            case 10:
                if (!HasEdit(n)) {
                    // A field the form does not show keeps the value it had.
                    if (const BYTE* old = StoredEntry(p->pInput, n)) std::memcpy(e, old, kEntrySize);
                    break;
                }
                GetUtf8(dlg, n->nFirstId, v, n->nKind == 2 ? 17 : 401);
                Put(p->hPrinter, e, n->nKind == 2 ? kShortSlot : kTextSlot, v);
                break;
            case 3:
                Put(p->hPrinter, e, kShortSlot, IsDlgButtonChecked(dlg, n->nFirstId) == BST_CHECKED ? "1" : "0");
                break;
            case 4: StoreDate(dlg, p->hPrinter, n, e); break;
            case 5:
                // A fixed text is taken from the setting, not from its control. The 256 bytes go
                // into a zeroed buffer of 402, so the text stays terminated.
                std::memcpy(v, n->pParams, 256);
                Put(p->hPrinter, e, kTextSlot, v);
                break;
            case 6: {
                LPARAM data = 0;
                // The item data is used as a pointer to the chosen item, whose first 32 bytes are
                // stored. The LONG at 72 becomes 1 for a choice and stays 0 without one.
                if (Selection(dlg, n->nFirstId, &data) >= 0 && data) {
                    std::memcpy(v, reinterpret_cast<const BYTE*>(data), 32);
                    Put(p->hPrinter, e, kListSlot, v);
                    const LONG one = 1;
                    std::memcpy(e + 72, &one, sizeof one);
                }
                break;
            }
            default: break;
        }
        Wipe(v, sizeof v);
    }
    std::memcpy(input + 36, &count, sizeof count);
    std::memcpy(p->pInput, input, MIDDLE_SERVER_INPUT_SIZE);
    Wipe(input, MIDDLE_SERVER_INPUT_SIZE);
}

void Verify(HWND dlg, MiddleServerDlgParam* p) {
    if (!Validate(dlg, p)) return;
    // The login under test works from InterimUITmp, so the form's values are written there for its
    // duration. The earlier record must be read before that write; it is put back whatever the
    // login's result, so a later Cancel finds the printer's record unchanged.
    std::unique_ptr<BYTE[]> previous(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
    const bool had = previous && ReadInterimUITmp(p->hPrinter, previous.get());
    StoreInput(dlg, p);
    WriteInterimUITmp(p->hPrinter, p->pInput);
    QrvxComBlock* block = nullptr;
    // The work area holds a pointer to the block, not the block itself; ShowMiddleServerAuthentic
    // put it there.
    if (p->pWorkArea) std::memcpy(&block, p->pWorkArea + PAGE_CONTEXT_COM_BLOCK, sizeof block);
    CHAR error[260] = {};
    const DWORD code = VerifyUserOnDevice(dlg, p->hPrinter, block, p->pDevOption, p->pSettings, error, TRUE);
    if (had) WriteInterimUITmp(p->hPrinter, previous.get());
    if (previous) Wipe(previous.get(), MIDDLE_SERVER_INPUT_SIZE);
    if (const WCHAR* text = GetAuthErrorMessage(static_cast<LONG>(code), error)) {
        WCHAR caption[300] = {};
        GetMessageStr(8, caption, 300);
        MessageBoxW(dlg, text, caption, MB_OK | MB_ICONINFORMATION);
    }
}

INT_PTR Command(HWND dlg, WPARAM wp) {
    MiddleServerDlgParam* p = ParamOf(dlg);
    if (!p) return FALSE;
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (code == EN_CHANGE || code == CBN_SELENDOK) return UpdateButtons(dlg, p), TRUE;
    if (code != BN_CLICKED) return FALSE;
    // The template numbers yes / no buttons in pairs from 2500, so flipping the lowest bit gives
    // the partner: 2500 and 2501, 2502 and 2503. A new id range must stay out of this one, or its
    // clicks would end here.
    if (id >= IDC_BASICS_FULL_BLEED && id <= 2999) {
        CheckDlgButton(dlg, id, BST_CHECKED);
        CheckDlgButton(dlg, id ^ 1, BST_UNCHECKED);
        return TRUE;
    }
    switch (id) {
        case kPublicUser:
            EnableFields(dlg, p);
            UpdateButtons(dlg, p);
            return TRUE;
        case IDOK:
            // A failed check leaves the form open, as Refuse has already shown the reason.
            // StoreInput must run before the write, which sends p->pInput.
            if (!Validate(dlg, p)) return TRUE;
            StoreInput(dlg, p);
            WriteInterimUITmp(p->hPrinter, p->pInput);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            // Verify may already have changed both the settings and the input record, so Cancel
            // restores them from the copies taken before the form opened.
            if (p->pSettingsCopy) std::memcpy(p->pSettings, p->pSettingsCopy, sizeof(OEMDEV));
            if (!p->bNoDefinition && p->pInputCopy) std::memcpy(p->pInput, p->pInputCopy, MIDDLE_SERVER_INPUT_SIZE);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case kVerify: Verify(dlg, p); return TRUE;
        default: return FALSE;
    }
}

}  // namespace middle_server
