// The authentication message table: which message of the model data answers which device result.
#include "udc_auth_messages.h"

#include <cstring>

#include "key_items.h"
#include "win/memory.h"
#include "win/strings.h"

namespace {

// Turns a device's login result into text from the model data. A fixed table pairs each message
// number with a code, an error name or a catch-all, and a parallel array holds the loaded texts
// under the same index. Loading fills that array from the "MessageStr" items, and lookups return
// pointers into it, so they are valid just until the next load or free.
enum Match { kAny, kCode, kName };

struct Row {
    Match match;
    DWORD code;
    const char* name;
    LONG message;
};

// Order decides, since the first matching row wins: code 1 with the name "AuthServerBusy" gives
// 424, not 433. The 422 row stops every search by result that gets that far, so the three rows
// after it are reached by number alone.
constexpr Row kRows[UDU_AUTH_MESSAGE_ROWS] = {
    {kCode, 0, "", 420},
    {kCode, 1, "", 424},
    {kCode, 6, "", 424},
    {kName, 0, "AuthIllegalAccount", 425},
    {kName, 0, "AuthAccessDenied", 426},
    {kName, 0, "AuthIllegalPassword", 427},
    {kName, 0, "AuthServerSettingError", 428},
    {kName, 0, "AuthDnsServerError", 429},
    {kName, 0, "AuthServerNotFound", 430},
    {kName, 0, "AuthServerAuthFailure", 431},
    {kName, 0, "AuthServerBusy", 433},
    {kName, 0, "AuthServerError", 431},
    {kName, 0, "AuthNotAllowedAuthSetting", 434},
    {kName, 0, "AuthNotFoundTrack", 435},
    {kName, 0, "AuthAccessDeniedTrack", 436},
    {kName, 0, "AuthIllegalPasswordTrack", 437},
    {kName, 0, "AuthNotAllowedFunctionTrack", 424},
    {kName, 0, "AuthServerErrorTrack", 424},
    {kAny, 0, "", 422},
    {kAny, 0, "", 8},
    {kAny, 0, "", 442},
    {kAny, 0, "", 350},
};

WCHAR* g_texts[UDU_AUTH_MESSAGE_ROWS] = {};

// The number in an item name such as "Msg424"; 0 without digits.
LONG NumberOf(const CHAR* name) {
    while (*name && (*name < '0' || *name > '9')) ++name;
    LONG n = 0;
    // The bound keeps n within a LONG: the largest value that is still extended, 99999999, becomes
    // at most 999999999.
    for (; *name >= '0' && *name <= '9' && n < 100000000; ++name) n = n * 10 + (*name - '0');
    return n;
}

// The whole error name equals the row's name, without regard to case (ASCII letters).
bool SameName(const WCHAR* text, const char* name) {
    if (!text) return false;
    for (;; ++text, ++name) {
        WCHAR a = *text;
        char b = *name;
        if (a >= u'A' && a <= u'Z') a = static_cast<WCHAR>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
        // The terminators are compared too, so "AuthServerError" does not match
        // "AuthServerErrorTrack".
        if (a != static_cast<unsigned char>(b)) return false;
        if (!a) return true;
    }
}

}  // namespace

void UduFreeAuthMessages() {
    for (WCHAR*& text : g_texts) {
        if (text) LocalFree(text);
        text = nullptr;
    }
}

BOOL UduLoadAuthMessages(ZpdFile* file) {
    UduFreeAuthMessages();
    bool failed = false;
    const BOOL found = ForEachKeyItem(file, "MessageStr", [&](DWORD item, const CHAR* name, DWORD) {
        const LONG number = NumberOf(name);
        if (number == 0) return true;
        WCHAR text[ZPD_STRING_BUFFER] = {};
        bool read = false;
        for (int i = 0; i < UDU_AUTH_MESSAGE_ROWS; ++i) {
            // Several rows can share a number (424 stands in four), and each gets its own
            // allocation so that freeing stays one per row. A filled row is skipped, so the first
            // item with a number wins.
            if (kRows[i].message != number || g_texts[i]) continue;
            if (!read && !ReadItemText(file, item, text)) return true;
            read = true;
            g_texts[i] = static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, UDU_AUTH_MESSAGE_CHARS * sizeof(WCHAR)));
            if (!g_texts[i]) {
                failed = true;
                return false;
            }
            lstrcpynW(g_texts[i], text, UDU_AUTH_MESSAGE_CHARS);
            // The two characters are overwritten in place, so the text keeps its length and needs
            // no second buffer.
            for (WCHAR* p = g_texts[i]; p[0] && p[1]; ++p)
                if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n';
        }
        return true;
    });
    if (!found || failed) {
        UduFreeAuthMessages();
        return FALSE;
    }
    return TRUE;
}

const WCHAR* UduAuthMessageById(LONG number) {
    for (int i = 0; i < UDU_AUTH_MESSAGE_ROWS; ++i)
        if (kRows[i].message == number) return g_texts[i];
    return nullptr;
}

const WCHAR* UduAuthErrorMessage(DWORD code, const WCHAR* errorName) {
    for (int i = 0; i < UDU_AUTH_MESSAGE_ROWS; ++i) {
        const Row& r = kRows[i];
        const bool match = r.match == kAny || (r.match == kCode && r.code == code) ||
                           (r.match == kName && SameName(errorName, r.name));
        if (!match) continue;
        // A row whose text was not loaded still ends the search; it falls back to 424 and does not
        // try later rows.
        if (g_texts[i] && g_texts[i][0]) return g_texts[i];
        const WCHAR* fallback = UduAuthMessageById(424);
        return fallback && fallback[0] ? fallback : nullptr;
    }
    return nullptr;
}
