// The middle-server login form: reading the device's field description and the stored input record.
// Values are kept encoded at all times; the plain texts live only in the controls and in wiped buffers.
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

void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = 0;
}

MiddleServerDlgParam* ParamOf(HWND dlg) {
    return reinterpret_cast<MiddleServerDlgParam*>(GetWindowLongPtrW(dlg, DWLP_USER));
}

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

}  // namespace middle_server
