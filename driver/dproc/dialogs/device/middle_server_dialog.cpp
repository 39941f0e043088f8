// The middle-server login form. The device describes up to ten fields; the template is written in
// memory from that description, every control is then moved in pixels (rows of 480 pixels that wrap
// into a new column before the form grows past 600 pixels), filled from the user's last input and,
// on OK, stored back as the working input "InterimUITmp" that the print-time login sends. Values are
// kept encoded at all times; the plain texts live only in the controls and in wiped buffers.
#include "dialogs/device/middle_server_dialog.h"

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
#include "dproc_internal.h"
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

namespace {

// The device's field record.
constexpr size_t kName = 1, kNameSize = 64, kKey = 321, kDisplay = 353, kInput = 354, kKind = 363;
constexpr size_t kParams1 = 364, kParams2 = 624, kParams3 = 640, kParams4 = 706, kParams5 = 758, kParams6 = 1014,
                 kParams9 = 8411, kParams10 = 8719;
constexpr size_t kMaxFields = 10, kListItemsMax = 20, kListItemSize = 168;
// The input record.
constexpr size_t kEntries = 40, kEntrySize = 440, kStampAt = 4440;

constexpr int kPublicUser = 999, kFrame = 2172, kVerify = 2177, kSeparator = 1069;
constexpr int kTextChars = 64, kNumberChars = 11;
constexpr int kTop = 57, kRowWidth = 480, kColumnLimit = 600;

struct Slot {
    size_t at, capacity, length;
};
constexpr Slot kTextSlot = {36, 401, 438}, kShortSlot = {36, 17, 54}, kListSlot = {36, 33, 70};
constexpr Slot kDateSlots[7] = {{37, 17, 54},  {56, 17, 74},  {76, 17, 94},  {96, 17, 114},
                                {116, 17, 134}, {136, 17, 154}, {156, 17, 174}};

// Length in characters and range of a number and of the date parts (year, month, day, hour, minute).
struct PartRule {
    int most;
    long low, high;
};
constexpr PartRule kNumberRule = {11, -2147483647L - 1, 2147483647L};
constexpr PartRule kDateRules[5] = {{4, 0, 9999}, {2, 1, 12}, {2, 1, 31}, {2, 0, 23}, {2, 0, 59}};

struct TimeZone {
    char key[24];
    LONG value;  // hours in the upper, minutes in the lower 16 bits, both signed
    WCHAR text[8];
};
TimeZone g_zones[52];

void BuildTimeZones() {
    if (g_zones[0].key[0]) return;
    std::snprintf(g_zones[0].key, sizeof g_zones[0].key, "InterimDATCTZNone");
    g_zones[0].value = -1;
    g_zones[0].text[0] = u' ';
    for (int i = 1; i < 52; ++i) {
        const int total = -720 + 30 * (i - 1);  // minutes east
        const int absolute = total < 0 ? -total : total;
        const int hours = absolute / 60, minutes = absolute % 60;
        const char sign = total < 0 ? '-' : '+';
        std::snprintf(g_zones[i].key, sizeof g_zones[i].key, "InterimDATCTZ%c%02d%02d", sign, hours, minutes);
        const SHORT h = static_cast<SHORT>(total < 0 ? -hours : hours);
        const SHORT m = static_cast<SHORT>(hours == 0 && total < 0 ? -minutes : minutes);
        g_zones[i].value = static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(h)) << 16) | static_cast<WORD>(m));
        char text[8];
        std::snprintf(text, sizeof text, "%c%02d:%02d", sign, hours, minutes);
        for (int k = 0; k < 7 && text[k]; ++k) g_zones[i].text[k] = static_cast<WCHAR>(text[k]);
    }
}

template <class T>
T Read(const BYTE* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = 0;
}

MiddleServerDlgParam* ParamOf(HWND dlg) { return reinterpret_cast<MiddleServerDlgParam*>(GetWindowLongPtrW(dlg, DWLP_USER)); }

// ---- the field's description ---------------------------------------------------------------------

BYTE DisplayAttr(const MiddleServerFieldNode* n) { return n->pField[kDisplay]; }
BYTE InputAttr(const MiddleServerFieldNode* n) { return n->pField[kInput]; }
bool Hidden(const MiddleServerFieldNode* n) { return DisplayAttr(n) == 2 || InputAttr(n) == 2; }
bool Required(const MiddleServerFieldNode* n) { return InputAttr(n) == 3; }
bool Skipped(const MiddleServerFieldNode* n) { return Hidden(n) || InputAttr(n) == 4; }
bool TextKind(LONG kind) { return kind == 1 || kind == 9 || kind == 10; }

// The display mode of a text (1) or number (2): 1 plain, 2 masked; kinds 9 and 10 are always plain.
BYTE DisplayMode(const MiddleServerFieldNode* n) {
    if (n->nKind == 1) return n->pParams[256];
    if (n->nKind == 2) return n->pParams[4];
    return 1;
}
bool HasEdit(const MiddleServerFieldNode* n) {
    if (n->nKind == 9 || n->nKind == 10) return true;
    if (n->nKind != 1 && n->nKind != 2) return false;
    return DisplayMode(n) == 1 || DisplayMode(n) == 2;
}
bool Masked(const MiddleServerFieldNode* n) { return (n->nKind == 1 || n->nKind == 2) && DisplayMode(n) == 2; }
BYTE CharClass(const MiddleServerFieldNode* n) { return n->nKind == 1 ? n->pParams[257] : n->pParams[305]; }
BYTE MinLength(const MiddleServerFieldNode* n) { return n->nKind == 1 ? n->pParams[258] : n->pParams[306]; }
BYTE DateFormat(const MiddleServerFieldNode* n) { return n->pParams[50]; }
BYTE ZoneMode(const MiddleServerFieldNode* n) { return n->pParams[51]; }
// Which of year, month, day, hour, minute and the time zone the date format has.
bool HasPart(BYTE format, int part) {
    switch (format) {
        case 1: return part < 5;
        case 2: return part < 3;
        case 3: return part == 3 || part == 4;
        case 4: return true;
        default: return false;
    }
}
size_t ListCount(const MiddleServerFieldNode* n) {
    const size_t c = n->pParams[33];
    return c < kListItemsMax ? c : kListItemsMax;
}
const BYTE* ListItem(const MiddleServerFieldNode* n, size_t i) { return n->pParams + 34 + kListItemSize * i; }

// A zero-terminated text of at most size bytes of the setting, widened from UTF-8.
void Utf8Text(const BYTE* at, size_t size, WCHAR* out, int capacity) {
    char text[260] = {};
    std::memcpy(text, at, size < sizeof text - 1 ? size : sizeof text - 1);
    out[0] = 0;
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, out, capacity);
    if (n <= 0) out[0] = 0;
    out[capacity - 1] = 0;
}

// The field's label: its name, with " *" for a required field (not for fixed texts).
void LabelOf(const MiddleServerFieldNode* n, WCHAR (&label)[80]) {
    Utf8Text(n->pName, kNameSize, label, 78);
    if (Required(n) && n->nKind != 5) lstrcatW(label, u" *");
}

// ---- the input record ----------------------------------------------------------------------------

SHORT EntryCount(const BYTE* input) {
    const SHORT c = Read<SHORT>(input + 36);
    return c < 0 ? 0 : c > SHORT(kMaxFields) ? SHORT(kMaxFields) : c;
}

// The stored entry of the same kind and key, or null.
const BYTE* StoredEntry(const BYTE* input, const MiddleServerFieldNode* n) {
    if (!input) return nullptr;
    for (SHORT i = 0; i < EntryCount(input); ++i) {
        const BYTE* e = input + kEntries + kEntrySize * static_cast<size_t>(i);
        if (e[32] == static_cast<BYTE>(n->nKind) && std::memcmp(e, n->pField + kKey, 32) == 0) return e;
    }
    return nullptr;
}

// A value of an entry decoded; empty when it has none or cannot be decoded.
void Decode(HANDLE printer, const BYTE* entry, const Slot& s, char (&out)[402]) {
    std::memset(out, 0, sizeof out);
    const WORD length = Read<WORD>(entry + s.length);
    if (!length || length > s.capacity) return;
    std::memcpy(out, entry + s.at, s.capacity);
    if (DecryptWithAES(printer, reinterpret_cast<BYTE*>(out), length, static_cast<DWORD>(s.capacity)) == 0)
        std::memset(out, 0, sizeof out);
    out[s.capacity - 1] = 0;
}

// A value written into its slot, encoded, with the encoded length beside it.
void Put(HANDLE printer, BYTE* entry, const Slot& s, const char* text) {
    BYTE* room = entry + s.at;
    std::memset(room, 0, s.capacity);
    std::memcpy(room, text, strnlen(text, s.capacity - 1));
    WORD length = 0;
    if (room[0]) {
        length = static_cast<WORD>(EncryptWithAES(printer, room, static_cast<DWORD>(s.capacity)));
        if (length == 0) std::memset(room, 0, s.capacity);
    }
    std::memcpy(entry + s.length, &length, sizeof length);
}

void SetUtf8(HWND dlg, int id, const char* utf8) {
    WCHAR wide[402] = {};
    if (utf8[0]) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 401);
    SetDlgItemTextW(dlg, id, wide);
    Wipe(wide, sizeof wide);
}

// A control's text as UTF-8 (at most capacity - 1 bytes).
void GetUtf8(HWND dlg, int id, char* out, int capacity) {
    WCHAR wide[402] = {};
    GetDlgItemTextW(dlg, id, wide, 401);
    std::memset(out, 0, static_cast<size_t>(capacity));
    if (wide[0]) WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, capacity - 1, nullptr, nullptr);
    out[capacity - 1] = 0;
    Wipe(wide, sizeof wide);
}

// ---- controls ------------------------------------------------------------------------------------

// The controls of a date field: six part labels from nLabelId, then two date separators, the time
// separator and the group box; the five edits and the time-zone list from nFirstId.
int DateLabel(const MiddleServerFieldNode* n, int part) { return n->nLabelId + part; }
int DateEdit(const MiddleServerFieldNode* n, int part) { return n->nFirstId + part; }
int DateSeparator(const MiddleServerFieldNode* n, int which) { return n->nLabelId + 6 + which; }  // 0, 1 date; 2 time

void Place(HWND dlg, int id, int x, int y, int cx, int cy) {
    if (HWND c = GetDlgItem(dlg, id)) {
        MoveWindow(c, x, y, cx, cy, FALSE);
        ShowWindow(c, SW_SHOW);
    }
}
void Hide(HWND dlg, int id) {
    if (HWND c = GetDlgItem(dlg, id)) {
        ShowWindow(c, SW_HIDE);
        EnableWindow(c, FALSE);
    }
}

int TextWidth(HWND dlg, const WCHAR* text) {
    HDC dc = GetDC(dlg);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dlg, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    return size.cx;
}

// The text of part code 1 to 8 of the second display table.
void PartText(int code, WCHAR (&out)[DISP_STRING_CHARS + 1]) {
    out[0] = 0;
    const DispStringEntry* t = FindDispTable("Dlg_InterimAuthenticSetting", 2);
    for (; t && t->nIds[0] != 0; ++t)
        if (t->nIds[0] == code) {
            lstrcpynW(out, t->szText, DISP_STRING_CHARS + 1);
            return;
        }
}

struct DateWidths {
    int part, zone;
};
DateWidths MeasureDate(HWND dlg) {
    DateWidths w = {48, 96};
    WCHAR text[DISP_STRING_CHARS + 1];
    for (int code = 1; code <= 5; ++code) {
        PartText(code, text);
        const int cx = TextWidth(dlg, text);
        if (cx > w.part) w.part = cx;
    }
    PartText(6, text);
    const int cx = TextWidth(dlg, text);
    if (cx > w.zone) w.zone = cx;
    if (w.zone + 5 * w.part + 144 > 800) w.part = w.zone = 109;
    return w;
}

// A date field at column x, row y; its right edge. The bottom is y + 72.
int PlaceDate(HWND dlg, const MiddleServerFieldNode* n, int x, int y, const DateWidths& w) {
    const BYTE format = DateFormat(n);
    const int labelY = y + 20, entryY = y + 40, h = 19;
    for (int part = 0; part < 6; ++part)
        if (!HasPart(format, part)) Hide(dlg, DateLabel(n, part)), Hide(dlg, DateEdit(n, part));
    for (int s = 0; s < 3; ++s) Hide(dlg, DateSeparator(n, s));
    auto part = [&](int index, int px, int cx) {
        Place(dlg, DateLabel(n, index), px, labelY, cx, h);
        Place(dlg, DateEdit(n, index), px, entryY, cx, index == 5 ? 240 : h);
    };
    int p = x + 5;
    if (HasPart(format, 0)) part(0, x + 6, w.part), p = x + 6 + w.part;
    if (HasPart(format, 1)) {
        Place(dlg, DateSeparator(n, 0), p + 1, entryY, 16, h);
        p += 17;
        part(1, p + 1, w.part);
        p += w.part + 1;
    }
    if (HasPart(format, 2)) {
        Place(dlg, DateSeparator(n, 1), p + 1, entryY, 16, h);
        p += 17;
        part(2, p + 1, w.part);
        p += w.part + 25;
    }
    if (HasPart(format, 3)) part(3, p, w.part);
    if (HasPart(format, 4)) {
        Place(dlg, DateSeparator(n, 2), p + w.part + 1, entryY, 16, h);
        part(4, p + w.part + 18, w.part);
    }
    if (HasPart(format, 5)) part(5, p + 2 * w.part + 42, w.zone);
    const int right = x + kRowWidth > p + 2 * w.part + w.zone + 48 ? x + kRowWidth : p + 2 * w.part + w.zone + 48;
    Place(dlg, n->nGroupId, x, y, right - x, 72);
    return right;
}

// A field at column x, row y: its bottom; *right its right edge.
int PlaceField(HWND dlg, const MiddleServerFieldNode* n, int x, int y, const DateWidths& w, int* right) {
    *right = x + kRowWidth;
    switch (n->nKind) {
        case 1: case 2: case 9: case 10:
            if (!HasEdit(n)) return y - 5;
            Place(dlg, n->nLabelId, x, y, kRowWidth, 15);
            Place(dlg, n->nFirstId, x, y + 16, kRowWidth, 19);
            return y + 35;
        case 3:
            Place(dlg, n->nGroupId, x, y, kRowWidth, 65);
            Place(dlg, n->nFirstId, x + 8, y + 18, kRowWidth - 24, 17);
            Place(dlg, n->nFirstId + 1, x + 8, y + 37, kRowWidth - 24, 17);
            return y + 65;
        case 4: *right = PlaceDate(dlg, n, x, y, w); return y + 72;
        case 5:
            Hide(dlg, n->nLabelId);
            Place(dlg, n->nFirstId, x, y, kRowWidth, 15);
            return y + 15;
        case 6: {
            Place(dlg, n->nLabelId, x, y, kRowWidth, 15);
            RECT r = {};
            HWND list = GetDlgItem(dlg, n->nFirstId);
            if (list) GetWindowRect(list, &r);
            Place(dlg, n->nFirstId, x, y + 16, kRowWidth, r.bottom - r.top > 0 ? r.bottom - r.top : 19);
            if (list) GetWindowRect(list, &r);
            return y + 16 + (r.bottom - r.top > 0 ? r.bottom - r.top : 19);
        }
        default: return y - 5;
    }
}

// ---- filling -------------------------------------------------------------------------------------

void FillText(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    if (!HasEdit(n)) return;
    SendDlgItemMessageW(dlg, n->nFirstId, EM_LIMITTEXT, n->nKind == 2 ? kNumberChars : kTextChars, 0);
    // At print time a masked value whose attributes call for it is typed again.
    const bool retype = p->bStandalone && Masked(n) && (DisplayAttr(n) == 1 || DisplayAttr(n) == 3) &&
                        (InputAttr(n) == 1 || InputAttr(n) == 3);
    const BYTE* e = StoredEntry(p->pInput, n);
    char value[402] = {};
    if (e && !retype) Decode(p->hPrinter, e, n->nKind == 2 ? kShortSlot : kTextSlot, value);
    SetUtf8(dlg, n->nFirstId, value);
    Wipe(value, sizeof value);
}

void FillYesNo(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    WCHAR label[40];
    Utf8Text(n->pParams + 1, 32, label, 40);
    SetDlgItemTextW(dlg, n->nFirstId, label);
    Utf8Text(n->pParams + 33, 32, label, 40);
    SetDlgItemTextW(dlg, n->nFirstId + 1, label);
    const BYTE* e = StoredEntry(p->pInput, n);
    char value[402] = {};
    if (e) Decode(p->hPrinter, e, kShortSlot, value);
    const bool first = !e || std::atoi(value) != 0;
    CheckDlgButton(dlg, n->nFirstId, first ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, n->nFirstId + 1, first ? BST_UNCHECKED : BST_CHECKED);
}

void FillDate(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    const BYTE* e = StoredEntry(p->pInput, n);
    const bool empty = !e && ZoneMode(n) == 1;
    for (int part = 0; part < 5; ++part) {
        SendDlgItemMessageW(dlg, DateEdit(n, part), EM_LIMITTEXT, part == 0 ? 4 : 2, 0);
        char value[402] = {};
        if (e && !empty) Decode(p->hPrinter, e, kDateSlots[part], value);
        SetUtf8(dlg, DateEdit(n, part), value);
    }
    HWND zone = GetDlgItem(dlg, DateEdit(n, 5));
    if (!zone) return;
    SendMessageW(zone, CB_RESETCONTENT, 0, 0);
    for (TimeZone& z : g_zones) {
        const LRESULT at = SendMessageW(zone, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(z.text));
        if (at >= 0) SendMessageW(zone, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&z));
    }
    LRESULT chosen = 0;
    if (e) {
        char hours[402], minutes[402];
        Decode(p->hPrinter, e, kDateSlots[5], hours);
        Decode(p->hPrinter, e, kDateSlots[6], minutes);
        if (hours[0]) {
            const long h = std::strtol(hours, nullptr, 10);
            long m = std::strtol(minutes, nullptr, 10);
            if (h == 0 && hours[0] == '-') m = -m;
            const LONG value =
                static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(h)) << 16) | static_cast<WORD>(m));
            for (int i = 1; i < 52; ++i)
                if (g_zones[i].value == value) chosen = i;
        }
    }
    SendMessageW(zone, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void FillList(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    HWND list = GetDlgItem(dlg, n->nFirstId);
    if (!list) return;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const BYTE* e = StoredEntry(p->pInput, n);
    char key[402] = {};
    if (e) Decode(p->hPrinter, e, kListSlot, key);
    const bool blank = e && Read<LONG>(e + 72) == 0;
    LRESULT chosen = -1;
    if (blank) chosen = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (blank && chosen >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(chosen), 0);
    const size_t count = ListCount(n);
    for (size_t i = 0; i < count; ++i) {
        const BYTE* item = ListItem(n, i);
        WCHAR text[130];
        Utf8Text(item + 32, 128, text, 130);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at < 0) continue;
        SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
        char itemKey[33] = {};
        std::memcpy(itemKey, item, 32);
        if (e && !blank && key[0] && SameTextNoCase(itemKey, key)) chosen = at;
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void FillValues(HWND dlg, MiddleServerDlgParam* p) {
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_InterimAuthenticSetting", 1));
    CheckDlgButton(dlg, kPublicUser, p->pSettings->bRecipientUser == 0 ? BST_CHECKED : BST_UNCHECKED);
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        switch (n->nKind) {
            case 1: case 2: case 9: case 10: FillText(dlg, p, n); break;
            case 3: FillYesNo(dlg, p, n); break;
            case 4: {
                WCHAR text[DISP_STRING_CHARS + 1];
                for (int part = 0; part < 6; ++part) PartText(part + 1, text), SetDlgItemTextW(dlg, DateLabel(n, part), text);
                PartText(7, text);
                SetDlgItemTextW(dlg, DateSeparator(n, 0), text);
                SetDlgItemTextW(dlg, DateSeparator(n, 1), text);
                PartText(8, text);
                SetDlgItemTextW(dlg, DateSeparator(n, 2), text);
                FillDate(dlg, p, n);
                break;
            }
            case 5: {
                const BYTE* e = StoredEntry(p->pInput, n);
                char value[402] = {};
                if (e) Decode(p->hPrinter, e, kTextSlot, value);
                SetUtf8(dlg, n->nFirstId, value);
                break;
            }
            case 6: FillList(dlg, p, n); break;
            default: break;
        }
    }
}

// Shown or hidden by the field's attributes; disabled while the public user is chosen.
void EnableFields(HWND dlg, const MiddleServerDlgParam* p) {
    const bool publicUser = IsDlgButtonChecked(dlg, kPublicUser) == BST_CHECKED;
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        int ids[20], count = 0;
        switch (n->nKind) {
            case 1: case 2: case 9: case 10:
                if (HasEdit(n)) ids[count++] = n->nLabelId, ids[count++] = n->nFirstId;
                break;
            case 3: ids[count++] = n->nGroupId, ids[count++] = n->nFirstId, ids[count++] = n->nFirstId + 1; break;
            case 4: {
                const BYTE format = DateFormat(n);
                for (int part = 0; part < 6; ++part)
                    if (HasPart(format, part)) ids[count++] = DateLabel(n, part), ids[count++] = DateEdit(n, part);
                if (HasPart(format, 1)) ids[count++] = DateSeparator(n, 0);
                if (HasPart(format, 2)) ids[count++] = DateSeparator(n, 1);
                if (HasPart(format, 4)) ids[count++] = DateSeparator(n, 2);
                ids[count++] = n->nGroupId;
                break;
            }
            case 5: ids[count++] = n->nFirstId; break;
            case 6: ids[count++] = n->nLabelId, ids[count++] = n->nFirstId; break;
            default: break;
        }
        const bool hidden = Hidden(n), enabled = !publicUser && InputAttr(n) != 4;
        for (int i = 0; i < count; ++i) {
            HWND c = GetDlgItem(dlg, ids[i]);
            if (!c) continue;
            ShowWindow(c, hidden ? SW_HIDE : SW_SHOW);
            EnableWindow(c, !hidden && enabled);
        }
    }
}

void UpdateButtons(HWND dlg, const MiddleServerDlgParam* p) {
    if (!p->pFields && p->bNoDefinition) EnableWindow(GetDlgItem(dlg, kPublicUser), FALSE);
    const ModelData* m = ProcModel();
    HWND verify = GetDlgItem(dlg, kVerify);
    if (m && m->AuthenticationVerify) {
        QrvxComBlock* block = nullptr;
        if (p->pWorkArea) std::memcpy(&block, p->pWorkArea + PAGE_CONTEXT_COM_BLOCK, sizeof block);
        const bool on = block && block->bConfigurationCached && block->bCapabilityCached &&
                        (GetUserAuthKind(p->pDevOption) != 0 || IsDevAccountTrackOn(p->pDevOption));
        EnableWindow(verify, on);
    } else {
        ShowWindow(verify, SW_HIDE);
        EnableWindow(verify, FALSE);
    }
    EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
}

// ---- layout --------------------------------------------------------------------------------------

void Layout(HWND dlg, const MiddleServerDlgParam* p) {
    Place(dlg, kPublicUser, 10, 17, kRowWidth, 15);
    RECT window = {}, check = {};
    GetWindowRect(dlg, &window);
    GetWindowRect(GetDlgItem(dlg, kPublicUser), &check);
    const int checkTop = check.top - window.top;
    const DateWidths widths = MeasureDate(dlg);
    int x = 18, y = kTop, widest = 0, lowest = kTop - 5;
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        int right = 0;
        int bottom = PlaceField(dlg, n, x, y, widths, &right);
        // A field that would reach past the limit moves whole to the top of a new column.
        if (y != kTop && bottom + 5 + checkTop + 19 > kColumnLimit) {
            x = (widest > right ? widest : right) + 20;
            y = kTop;
            bottom = PlaceField(dlg, n, x, y, widths, &right);
        }
        if (right > widest) widest = right;
        if (bottom > lowest) lowest = bottom;
        y = bottom + 5;
    }
    const int frameWidth = widest - 2 < 500 ? 500 : widest - 2;
    const int width = p->pFields ? frameWidth + 25 : 498;
    const int c = lowest + 5;
    // The frame ends above Verify and inside the dialog, also when the form has no fields.
    Place(dlg, kFrame, 10, 37, p->pFields ? frameWidth : width - 35, c + 5 - 37);
    Place(dlg, kVerify, width - 195, c + 10, 170, 19);
    Place(dlg, kSeparator, 10, c + 39, width - 35, 1);
    Place(dlg, IDOK, width - 195, c + 45, 80, 19);
    Place(dlg, IDCANCEL, width - 105, c + 45, 80, 19);
    const int height = checkTop - 5 + c + 64;
    RECT desk = {};
    GetWindowRect(GetDesktopWindow(), &desk);
    SetWindowPos(dlg, nullptr, desk.left + ((desk.right - desk.left) - width) / 2,
                 desk.top + ((desk.bottom - desk.top) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR Init(HWND dlg, LPARAM lp) {
    ShowWindow(dlg, SW_HIDE);
    EnableWindow(dlg, FALSE);
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    auto* p = reinterpret_cast<MiddleServerDlgParam*>(lp);
    if (!p || !p->pSettings) return EndDialog(dlg, IDCANCEL), TRUE;
    BuildTimeZones();
    FillValues(dlg, p);  // the part labels first: the date layout measures them
    Layout(dlg, p);
    EnableFields(dlg, p);
    UpdateButtons(dlg, p);
    SetCursor(old);
    ShowWindow(dlg, SW_SHOW);
    EnableWindow(dlg, TRUE);
    return TRUE;
}

// ---- validation ----------------------------------------------------------------------------------

bool Digits(const char* s, bool sign) {
    if (sign && *s == '-') ++s;
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The text meets its rule: length, digits (a leading "-" for numbers) and range.
bool MeetsRule(const char* text, const PartRule& rule, bool sign) {
    const size_t n = std::strlen(text);
    if (n < 1 || n > static_cast<size_t>(rule.most) || !Digits(text, sign)) return false;
    const long long v = std::strtoll(text, nullptr, 10);
    return v >= rule.low && v <= rule.high;
}

void Ansi(HWND dlg, int id, char (&out)[402]) {
    WCHAR wide[402] = {};
    GetDlgItemTextW(dlg, id, wide, 401);
    std::memset(out, 0, sizeof out);
    if (wide[0]) WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 401, nullptr, nullptr);
    Wipe(wide, sizeof wide);
}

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

bool ValidText(HWND dlg, const MiddleServerFieldNode* n) {
    char v[402];
    Ansi(dlg, n->nFirstId, v);
    bool ok = true;
    if (!v[0]) {
        ok = !Required(n);
    } else {
        const size_t len = std::strlen(v), least = MinLength(n) ? MinLength(n) : 1;
        ok = len >= least && len <= static_cast<size_t>(kTextChars);
        for (const char* c = v; ok && *c; ++c) {
            const BYTE b = static_cast<BYTE>(*c);
            if (CharClass(n) == 2) ok = b >= 32 && b <= 126;
            else if (CharClass(n) == 3) ok = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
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
    const BYTE format = DateFormat(n);
    char v[5][402];
    bool anyEmpty = false;
    int firstEmpty = -1;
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

LRESULT Selection(HWND dlg, int id, LPARAM* data) {
    HWND c = GetDlgItem(dlg, id);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : CB_ERR;
    *data = at >= 0 ? static_cast<LPARAM>(SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)) : 0;
    return at;
}

bool Validate(HWND dlg, const MiddleServerDlgParam* p) {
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
            if (at < 0 || data == 0) return Refuse(dlg, n, n->nFirstId);
        }
        if (n->nKind == 4 && HasPart(DateFormat(n), 5)) {
            const LRESULT at = Selection(dlg, DateEdit(n, 5), &data);
            if (at <= 0) return Refuse(dlg, n, DateEdit(n, 5));
        }
    }
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        if (Skipped(n) || InputAttr(n) != 1) continue;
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
        const SHORT h = static_cast<SHORT>(static_cast<DWORD>(value) >> 16), m = static_cast<SHORT>(value & 0xFFFF);
        if (h == 0 && m < 0) {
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
    std::unique_ptr<BYTE[]> out(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
    if (!out) return;
    BYTE* input = out.get();
    std::memcpy(input, &p->dwRenewal, sizeof p->dwRenewal);
    std::memcpy(input + 4, p->pSetting, 31);
    std::memcpy(input + kStampAt, p->pSetting + MS_SETTING_STAMP_AT, 32);
    SHORT count = 0;
    for (const MiddleServerFieldNode* n = p->pFields; n && count < SHORT(kMaxFields); n = n->pNext) {
        BYTE* e = input + kEntries + kEntrySize * static_cast<size_t>(count++);
        std::memcpy(e, n->pField + kKey, 32);
        e[32] = static_cast<BYTE>(n->nKind);
        char v[402] = {};
        switch (n->nKind) {
            case 1: case 2: case 9: case 10:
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
                std::memcpy(v, n->pParams, 256);
                Put(p->hPrinter, e, kTextSlot, v);
                break;
            case 6: {
                LPARAM data = 0;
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
    std::unique_ptr<BYTE[]> previous(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
    const bool had = previous && ReadInterimUITmp(p->hPrinter, previous.get());
    StoreInput(dlg, p);
    WriteInterimUITmp(p->hPrinter, p->pInput);
    QrvxComBlock* block = nullptr;
    if (p->pWorkArea) std::memcpy(&block, p->pWorkArea + PAGE_CONTEXT_COM_BLOCK, sizeof block);
    CHAR error[260] = {};
    const DWORD code = VerifyUserOnDevice(dlg, p->hPrinter, block, p->pDevOption, p->pSettings, error, 260, TRUE);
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
            if (!Validate(dlg, p)) return TRUE;
            StoreInput(dlg, p);
            WriteInterimUITmp(p->hPrinter, p->pInput);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            if (p->pSettingsCopy) std::memcpy(p->pSettings, p->pSettingsCopy, sizeof(OEMDEV));
            if (!p->bNoDefinition && p->pInputCopy) std::memcpy(p->pInput, p->pInputCopy, MIDDLE_SERVER_INPUT_SIZE);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case kVerify: Verify(dlg, p); return TRUE;
        default: return FALSE;
    }
}

// ---- the template --------------------------------------------------------------------------------

LONG ControlsOf(const MiddleServerFieldNode* n) {
    switch (n->nKind) {
        case 1: case 2: case 5: case 6: case 9: case 10: return 2;
        case 3: return 3;
        case 4: return 16;
        default: return 0;
    }
}

const BYTE* ParamsOf(const BYTE* field) {
    switch (field[kKind]) {
        case 1: return field + kParams1;
        case 2: return field + kParams2;
        case 3: return field + kParams3;
        case 4: return field + kParams4;
        case 5: return field + kParams5;
        case 6: return field + kParams6;
        case 9: return field + kParams9;
        case 10: return field + kParams10;
        default: return nullptr;
    }
}

void FreeNodes(MiddleServerFieldNode* n) {
    while (n) {
        MiddleServerFieldNode* next = n->pNext;
        delete n;
        n = next;
    }
}

BYTE* WriteWide(BYTE* at, const WCHAR* text) {
    const size_t n = static_cast<size_t>(lstrlenW(text)) + 1;
    std::memcpy(at, text, n * sizeof(WCHAR));
    return at + n * sizeof(WCHAR);
}

}  // namespace

DLGTEMPLATE* BuildMiddleServerDlgTemplate(HWND, MiddleServerDlgParam* param) {
    if (!param) return nullptr;
    LONG controls = 0;
    for (const MiddleServerFieldNode* n = param->pFields; n; n = n->pNext) controls += ControlsOf(n);
    const size_t size = static_cast<size_t>(6 + controls) * 242 + 94;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* base = static_cast<BYTE*>(handle ? GlobalLock(handle) : nullptr);
    if (!base) {
        if (handle) GlobalFree(handle);
        return nullptr;
    }
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
    const DWORD exStyle = WS_EX_TOPMOST;
    std::memcpy(base, &style, 4);
    std::memcpy(base + 4, &exStyle, 4);
    const SHORT box[4] = {22, 17, 180, 23};
    std::memcpy(base + 10, box, 8);
    BYTE* at = base + 18 + 4;  // no menu, the default class
    at = WriteWide(at, u"???");
    const WORD points = 9;
    std::memcpy(at, &points, 2);
    at = WriteWide(at + 2, u"MS Shell Dlg");
    at = base + ((at - base + 3) & ~static_cast<ptrdiff_t>(3));
    WORD items = 0;
    const void* kButton = reinterpret_cast<const void*>(0x80);
    const void* kEdit = reinterpret_cast<const void*>(0x81);
    const void* kStatic = reinterpret_cast<const void*>(0x82);
    const void* kCombo = reinterpret_cast<const void*>(0x85);
    auto item = [&](const WCHAR* title, int id, const void* cls, DWORD s, SHORT x, SHORT y, SHORT cx, SHORT cy) {
        at = WriteDialogItem(at, title, static_cast<WORD>(id), cls, s, x, y, cx, cy);
        ++items;
    };
    item(u"Public user", kPublicUser, kButton, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 9, 13, 168, 10);
    item(u"", kFrame, kButton, BS_GROUPBOX | WS_VISIBLE, 5, 17, 500, 17);
    int labels = 1000, texts = 1500, numbers = 2000, radios = 2500, dates = 3000, lists = 3500, nines = 4500,
        tens = 5000;
    SHORT y = 40;
    for (MiddleServerFieldNode* n = param->pFields; n; n = n->pNext) {
        WCHAR label[80];
        LabelOf(n, label);
        const SHORT labelWidth = static_cast<SHORT>(5 * lstrlenW(label));
        switch (n->nKind) {
            case 1: case 2: case 9: case 10: {
                if (!HasEdit(n)) break;
                int& counter = n->nKind == 1 ? texts : n->nKind == 2 ? numbers : n->nKind == 9 ? nines : tens;
                n->nFirstId = counter++;
                n->nLabelId = labels++;
                const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (Masked(n) ? ES_PASSWORD : 0);
                item(u"", n->nFirstId, kEdit, edit, 5, static_cast<SHORT>(y - 8), 118, 10);
                item(label, n->nLabelId, kStatic, SS_LEFT, 5, y, labelWidth, 8);
                break;
            }
            case 3: {
                n->nGroupId = labels++;
                n->nLabelId = n->nGroupId;
                n->nFirstId = radios;
                radios += 2;
                WCHAR first[40], second[40];
                Utf8Text(n->pParams + 1, 32, first, 40);
                Utf8Text(n->pParams + 33, 32, second, 40);
                item(label, n->nGroupId, kButton, BS_GROUPBOX, 5, y, 118, 30);
                item(first, n->nFirstId, kButton, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 9, static_cast<SHORT>(y + 9), 110, 10);
                item(second, n->nFirstId + 1, kButton, BS_AUTORADIOBUTTON | WS_TABSTOP, 9, static_cast<SHORT>(y + 19), 110, 10);
                break;
            }
            case 4: {
                static const WCHAR* const kParts[6] = {u"Year", u"Month", u"Day", u"Hour", u"Minute", u"Timezone"};
                n->nLabelId = labels;
                labels += 10;
                n->nGroupId = n->nLabelId + 9;
                n->nFirstId = dates;
                dates += 6;
                for (int part = 0; part < 6; ++part)
                    item(kParts[part], DateLabel(n, part), kStatic, SS_LEFT, static_cast<SHORT>(5 + 22 * part), y, 20, 8);
                for (int part = 0; part < 5; ++part)
                    item(u"", DateEdit(n, part), kEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                         static_cast<SHORT>(5 + 22 * part), static_cast<SHORT>(y + 10), part == 0 ? 20 : 12, 10);
                item(u"/", DateSeparator(n, 0), kStatic, SS_CENTER, 27, static_cast<SHORT>(y + 10), 5, 10);
                item(u"/", DateSeparator(n, 1), kStatic, SS_CENTER, 49, static_cast<SHORT>(y + 10), 5, 10);
                item(u":", DateSeparator(n, 2), kStatic, SS_CENTER, 93, static_cast<SHORT>(y + 10), 5, 10);
                item(u"", DateEdit(n, 5), kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 115,
                     static_cast<SHORT>(y + 10), 40, 120);
                item(label, n->nGroupId, kButton, BS_GROUPBOX, 3, static_cast<SHORT>(y - 2), 160, 26);
                y = static_cast<SHORT>(y + 12);
                break;
            }
            case 5:
                n->nLabelId = labels++;
                n->nFirstId = labels++;
                item(label, n->nLabelId, kStatic, SS_LEFT | WS_VISIBLE, 5, y, labelWidth, 8);
                item(u"", n->nFirstId, kStatic, SS_LEFT | WS_VISIBLE, 5, static_cast<SHORT>(y + 8), 118, 8);
                break;
            case 6:
                n->nFirstId = lists++;
                n->nLabelId = labels++;
                item(u"", n->nFirstId, kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 5, static_cast<SHORT>(y - 8),
                     118, static_cast<SHORT>(12 * (ListCount(n) < 5 ? ListCount(n) + 2 : 7)));
                item(label, n->nLabelId, kStatic, SS_LEFT, 5, y, labelWidth, 8);
                y = static_cast<SHORT>(y + 12);
                break;
            default: break;
        }
        y = static_cast<SHORT>(y + 24);
    }
    const SHORT last = y;
    item(u"Verify", kVerify, kButton, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 5, last, 50, 14);
    item(u"", kSeparator, kStatic, SS_ETCHEDHORZ, 5, static_cast<SHORT>(last + 16), 170, 1);
    item(u"OK", IDOK, kButton, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 70, static_cast<SHORT>(last + 20), 50, 14);
    item(u"CANCEL", IDCANCEL, kButton, WS_GROUP | WS_TABSTOP, 125, static_cast<SHORT>(last + 20), 50, 14);
    SHORT height = 23;
    if (height < last + 22) height = static_cast<SHORT>(last + 27);
    std::memcpy(base + 16, &height, 2);
    std::memcpy(base + 8, &items, 2);
    return reinterpret_cast<DLGTEMPLATE*>(base);
}

INT_PTR CALLBACK MiddleServerAuthenticDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: return Init(dlg, lp);
        case WM_COMMAND: return Command(dlg, wp);
        case WM_ACTIVATE:
            // Shown again only when it is not: showing activates, which would come back here.
            if (LOWORD(wp) != WA_INACTIVE) {
                if (!IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOW);
                if (!IsWindowEnabled(dlg)) EnableWindow(dlg, TRUE);
            }
            return FALSE;
        case WM_ACTIVATEAPP:
            if (!wp) SetWindowPos(dlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return FALSE;
        default: return FALSE;
    }
}

LONG ShowMiddleServerAuthentic(const void* session, HWND owner, OEMDEV* o, DEVOPTION* d, HANDLE printer,
                               QrvxComBlock* block, BYTE* workArea) {
    if (!o) return IDCANCEL;
    const BYTE kept = o->bRecipientUser;
    BYTE* area = session ? GetSessionWorkArea(session) : workArea;
    if (area) std::memcpy(area + PAGE_CONTEXT_COM_BLOCK, &block, sizeof block);
    std::unique_ptr<BYTE[]> setting(new (std::nothrow) BYTE[MS_SETTING_SIZE]());
    if (!setting) return IDCANCEL;
    MiddleServerDlgParam param = {};
    bool userTypeSet = false;
    DWORD renewal = 0;
    DevcomArea* devcom = session ? DevcomAreaOf(area) : nullptr;
    if (LoadControlInfo(printer, setting.get()) && ReadRenewalFlag(printer, &renewal)) {
        DWORD count = 0;
        if (devcom && ReadUpdateCount(printer, &count) && count != devcom->dwUpdateCountSeen) {
            devcom->dwUpdateCountSeen = count;
            ReadInterimUI(printer, devcom->MiddleServerInput);
        }
    } else {
        MsgBoxById(owner, 7, 439, 0, MB_OK | MB_SYSTEMMODAL | MB_ICONWARNING, 0, 0);
        o->bRecipientUser = 0;
        userTypeSet = true;
        param.bNoDefinition = 1;
        std::memset(setting.get(), 0, MS_SETTING_SIZE);
    }
    const SHORT fields = param.bNoDefinition ? 0 : Read<SHORT>(setting.get() + 32);
    if (fields > SHORT(kMaxFields)) return IDCANCEL;
    std::unique_ptr<BYTE[]> own, copy(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
    BYTE* input = nullptr;
    if (devcom) {
        input = devcom->MiddleServerInput;
    } else {
        own.reset(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
        input = own.get();
        if (input && !ReadInterimUITmp(printer, input) && !param.bNoDefinition) input = nullptr;
    }
    std::unique_ptr<OEMDEV> settingsCopy(new (std::nothrow) OEMDEV);
    if (!input || !copy || !settingsCopy) {
        if (userTypeSet) o->bRecipientUser = kept;
        if (own) Wipe(own.get(), MIDDLE_SERVER_INPUT_SIZE);
        return IDCANCEL;
    }
    std::memcpy(copy.get(), input, MIDDLE_SERVER_INPUT_SIZE);
    std::memcpy(settingsCopy.get(), o, sizeof(OEMDEV));
    MiddleServerFieldNode** tail = &param.pFields;
    bool nodes = true;
    for (SHORT i = 0; i < fields && nodes; ++i) {
        const BYTE* field = setting.get() + MS_SETTING_FIELDS_AT + MS_SETTING_FIELD_SIZE * static_cast<size_t>(i);
        auto* n = new (std::nothrow) MiddleServerFieldNode();
        if (!n) {
            nodes = false;
            break;
        }
        n->nKind = field[kKind];
        n->pName = field + kName;
        n->pField = field;
        n->pParams = ParamsOf(field);
        *tail = n;
        tail = &n->pNext;
    }
    param.hPrinter = printer;
    param.pSettings = o;
    param.pSettingsCopy = settingsCopy.get();
    param.pSetting = setting.get();
    param.dwRenewal = renewal;
    param.pInput = input;
    param.pInputCopy = copy.get();
    param.pDevOption = d;
    param.pWorkArea = area;
    param.bStandalone = session ? 0 : 1;
    INT_PTR result = IDCANCEL;
    if (nodes) {
        if (DLGTEMPLATE* tmpl = BuildMiddleServerDlgTemplate(owner, &param)) {
            result = DialogBoxIndirectParamW(ProcOwnModule(), tmpl, owner, MiddleServerAuthenticDlgProc,
                                             reinterpret_cast<LPARAM>(&param));
            HGLOBAL handle = GlobalHandle(tmpl);
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
    FreeNodes(param.pFields);
    Wipe(copy.get(), MIDDLE_SERVER_INPUT_SIZE);
    if (own) Wipe(own.get(), MIDDLE_SERVER_INPUT_SIZE);
    Wipe(setting.get(), MS_SETTING_SIZE);
    if (result != IDOK) {
        if (userTypeSet) o->bRecipientUser = kept;
        return IDCANCEL;
    }
    return IDOK;
}

DRVEXPORT LONG WINAPI Popup_MiddleServerAuthenticDlg(AuthPopupBlock* block) {
    if (!block || !block->oem || !block->printer) return IDCANCEL;
    auto* area = static_cast<BYTE*>(std::calloc(1, PAGE_CONTEXT_SIZE));
    if (!area) return 5;
    const LONG result = ShowMiddleServerAuthentic(nullptr, GetActiveWindow(), block->oem, block->devOption,
                                                  *block->printer, block->webBlock, area);
    Wipe(area, PAGE_CONTEXT_SIZE);
    std::free(area);
    return result == IDOK ? IDOK : IDCANCEL;
}

static_assert(std::is_same_v<decltype(&Popup_MiddleServerAuthenticDlg), AuthPopupProc>);
