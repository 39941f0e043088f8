// The modal dialog launcher of every popup (template copy and patching, the My Tab state paused
// while the popup runs), the message boxes of the message tables, the authentication message texts
// and the small launchers built on the dialog call.
#include <cstring>
#include <mutex>

#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/mytab_state.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "model_data.h"
#include "proc_state.h"
#include "texts/key_items.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/resources.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace {

// Sessions with a My Tab state: few (one sheet of a kind at a time), looked up by address only.
struct Registered {
    const SheetSession* session;
    MyTabState* state;
};
Registered g_myTab[8] = {};
// Document pages alive in the process, with the sheet session each belongs to.
struct NotedPage {
    SheetPage* param;
    const SheetSession* session;
    // Counts the NoteSheetPage calls not yet undone by ForgetSheetPage; the entry is cleared when
    // it reaches zero.
    LONG count;
};
NotedPage g_pages[32] = {};
// The page each open popup belongs to, innermost last: a popup's help finds its printer by it.
SheetPage* g_popupPages[16] = {};
int g_popupDepth = 0;

// The popups MyDialogBox runs, innermost last, each window with its procedure and the template it was
// made from; a window is bound to the innermost unbound entry at its first message.
struct RunningPopup {
    // Null from the push in MyDialogBox until the popup's first message arrives.
    HWND window;
    DLGPROC proc;
    WORD templateId;
};
RunningPopup g_running[16] = {};
int g_runningDepth = 0;

// Stands in for the popup's own procedure and finds it by window. Messages to an outer popup still
// reach its own procedure while an inner one runs, because bound windows are searched before any
// binding is done.
INT_PTR CALLBACK RunningPopupProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    for (int i = g_runningDepth - 1; i >= 0; --i)
        if (g_running[i].window == dlg) return g_running[i].proc(dlg, message, wp, lp);
    // An unknown window may claim only an entry still waiting for its window. Without this test a
    // foreign window would take over a popup that is already bound.
    if (g_runningDepth == 0 || g_running[g_runningDepth - 1].window) return FALSE;
    RunningPopup& innermost = g_running[g_runningDepth - 1];
    // Bound before the call, so that messages sent from inside the procedure, and
    // RunningPopupTemplate, already find the entry.
    innermost.window = dlg;
    return innermost.proc(dlg, message, wp, lp);
}

// The page a popup's parameter names, when it names a page alive in the process.
SheetPage* NotedPageOf(SheetPage* param) {
    if (!param) return nullptr;
    // Compares addresses only and never reads through the pointer, so a parameter that is
    // something other than a page is harmless here.
    for (const NotedPage& n : g_pages)
        if (n.param == param) return param;
    return nullptr;
}

void* (*g_alloc)(SIZE_T) = [](SIZE_T bytes) -> void* { return LocalAlloc(LPTR, bytes); };

// Templates whose parameter is no page of a sheet, and the one whose parameter leads to it.
bool TakesNoSession(WORD id) { return id == 132 || id == 199 || id == 2171 || id == 2178 || id == 3229 || id == 3362; }

SheetPage* PageOfParameter(WORD id, LPARAM param) {
    if (TakesNoSession(id) || param == 0) return nullptr;
    // Values below 64 K are never addresses.
    if (id == 170) {
        if (static_cast<ULONG_PTR>(param) < 0x10000) return nullptr;
        // Template 170 receives the address of a variable that holds the page pointer, hence one
        // more indirection.
        return *reinterpret_cast<SheetPage* const*>(param);
    }
    return PageOf(param);
}

// A zero-terminated UTF-16 string or an ordinal field of a template; the offset after it, or 0 when
// it runs past the end.
size_t SkipField(const BYTE* t, size_t at, size_t size) {
    // Three forms are told apart by the first word: 0 is an empty field (2 bytes), 0xFFFF
    // announces an ordinal in the next word (4 bytes), anything else starts a string. "AB" takes 6
    // bytes with its terminator.
    if (at + 2 > size) return 0;
    WORD w;
    std::memcpy(&w, t + at, 2);
    if (w == 0) return at + 2;
    if (w == 0xFFFF) return at + 4 <= size ? at + 4 : 0;
    for (; at + 2 <= size; at += 2) {
        std::memcpy(&w, t + at, 2);
        if (w == 0) return at + 2;
    }
    return 0;
}

// Unlike SkipField this gives 0xFFFF no special meaning: the title and the face name are always
// plain strings.
size_t SkipString(const BYTE* t, size_t at, size_t size) {
    for (WORD w = 1; at + 2 <= size; at += 2) {
        std::memcpy(&w, t + at, 2);
        if (w == 0) return at + 2;
    }
    return 0;
}

// Items of a dialog template start on 4-byte boundaries: 44 stays 44, 46 becomes 48.
size_t Align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

// The stock GUI font's face and point size, as the template wants them.
bool GuiFontFacts(LOGFONTW& font, WORD& points) {
    if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) return false;
    font.lfFaceName[31] = 0;
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return false;
    // In this mode a logical unit is 1/1440 inch and a point is 20 of them. Where 96 pixels make
    // an inch, a height of 11 pixels gives 165 twips and so 8 points.
    SetMapMode(dc, MM_TWIPS);
    POINT p[2] = {{0, 0}, {0, font.lfHeight < 0 ? -font.lfHeight : font.lfHeight}};
    DPtoLP(dc, p, 2);
    DeleteDC(dc);
    // The y axis points up in this mode, so the difference can be negative; only its size counts.
    const LONG twips = p[1].y - p[0].y;
    points = static_cast<WORD>((twips < 0 ? -twips : twips) / 20);
    return true;
}

// Replaces the copy's font by the stock GUI font and moves the items behind the new face name.
void ConvertTemplateFont(const BYTE* resource, size_t size, BYTE* copy, size_t room) {
    if (size < 18) return;
    WORD second;
    std::memcpy(&second, resource + 2, 2);
    // An extended template has 0xFFFF in its second word. Its style then lies at offset 12 instead
    // of 0, and its header is 26 bytes long instead of 18.
    const bool extended = second == 0xFFFF;
    DWORD style;
    std::memcpy(&style, resource + (extended ? 12 : 0), 4);
    // Without these style bits the template holds no font fields, and the bytes after the title
    // already belong to the items.
    if (!(style & (extended ? (DS_SETFONT | DS_FIXEDSYS) : DS_SETFONT))) return;
    size_t at = extended ? 26 : 18;
    // Menu and class may be ordinals, the title is a string. An offset of 0 means that a field ran
    // past the end.
    if (at > size || !(at = SkipField(resource, at, size)) || !(at = SkipField(resource, at, size)) ||
        !(at = SkipString(resource, at, size)))
        return;
    const size_t fontAt = at;
    // An extended template keeps point size, weight, italic and character set (6 bytes) before the
    // face name, a classic one only the point size (2 bytes).
    const size_t faceAt = fontAt + (extended ? 6 : 2);
    const size_t oldFaceEnd = SkipString(resource, faceAt, size);
    if (!oldFaceEnd) return;
    LOGFONTW font;
    WORD points;
    if (!GuiFontFacts(font, points)) return;
    const size_t faceChars = static_cast<size_t>(lstrlenW(font.lfFaceName));
    const size_t newFaceEnd = faceAt + (faceChars + 1) * 2;
    // With a classic face name at 32, "Arial" ends at 44 and the items start there. "Tahoma" ends
    // at 46, so the items move to 48 and the two bytes between are zeroed.
    const size_t itemsFrom = Align4(oldFaceEnd), itemsTo = Align4(newFaceEnd);
    const size_t rest = size > itemsFrom ? size - itemsFrom : 0;
    // A longer face name makes the template grow; the caller's room of twice the size is the
    // limit.
    if (itemsTo + rest > room) return;
    std::memmove(copy + itemsTo, resource + itemsFrom, rest);
    std::memset(copy + newFaceEnd, 0, itemsTo - newFaceEnd);
    std::memcpy(copy + fontAt, &points, 2);
    if (extended) {
        const WORD weight = static_cast<WORD>(font.lfWeight);
        std::memcpy(copy + fontAt + 2, &weight, 2);
        copy[fontAt + 4] = font.lfItalic;
        copy[fontAt + 5] = font.lfCharSet;
    }
    std::memcpy(copy + faceAt, font.lfFaceName, (faceChars + 1) * 2);
}

const BYTE* DialogResource(HMODULE module, WORD id, DWORD* pSize) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!found) return nullptr;
    *pSize = SizeofResource(module, found);
    HGLOBAL loaded = *pSize ? LoadResource(module, found) : nullptr;
    return loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
}

}  // namespace

// Registering a session again replaces its state, and a null state frees its slot. With all eight
// slots taken a further session is not entered, and its popups then run without pausing a state.
void RegisterMyTabState(const SheetSession* session, MyTabState* state) {
    if (!session) return;
    for (Registered& r : g_myTab)
        if (r.session == session) {
            r.state = state;
            if (!state) r.session = nullptr;
            return;
        }
    if (!state) return;
    for (Registered& r : g_myTab)
        if (!r.session) {
            r = {session, state};
            return;
        }
}

void NoteSheetPage(SheetPage* pageParam) {
    if (!pageParam) return;
    // The whole table is searched before a free slot is used: a slot freed earlier may lie in
    // front of the page's existing entry, and the page would end up noted twice.
    for (NotedPage& n : g_pages)
        if (n.param == pageParam) {
            ++n.count;
            return;
        }
    for (NotedPage& n : g_pages)
        if (!n.param) {
            // The session is read now and stored, so later lookups need not touch the page itself.
            n = {pageParam, SessionOf(pageParam), 1};
            return;
        }
}

SheetPage* OpenPopupPage() { return g_popupDepth > 0 ? g_popupPages[g_popupDepth - 1] : nullptr; }

// Undoes one NoteSheetPage. The page stays known until as many calls have come as noted it; an
// unknown or null page changes nothing.
void ForgetSheetPage(SheetPage* pageParam) {
    for (NotedPage& n : g_pages)
        if (pageParam && n.param == pageParam && --n.count <= 0) n = {};
}

MyTabState* FindMyTabState(SheetPage* key) {
    if (!key) return nullptr;
    // A key registered by its own address finds its state at once; a noted page finds its session's.
    for (const Registered& r : g_myTab)
        if (static_cast<const void*>(r.session) == key) return r.state;
    for (const NotedPage& n : g_pages)
        if (n.param == key) {
            for (const Registered& r : g_myTab)
                if (n.session && r.session == n.session) return r.state;
            // A noted page whose session has no registered state ends the search here.
            return nullptr;
        }
    return nullptr;
}

void SetFrameworkAllocator(void* (*alloc)(SIZE_T)) {
    g_alloc = alloc ? alloc : [](SIZE_T bytes) -> void* { return LocalAlloc(LPTR, bytes); };
}

// Meant to be called twice: first without a buffer to learn the room, then with one. A buffer that
// is too small is left untouched, yet the room is still returned.
DWORD LoadDialogTemplate(HMODULE module, WORD id, BYTE* buffer, DWORD bufferSize) {
    DWORD size = 0;
    const BYTE* resource = DialogResource(module, id, &size);
    if (!resource) return 0;
    const DWORD room = 2 * size;
    if (buffer && bufferSize >= room) {
        std::memcpy(buffer, resource, size);
        ConvertTemplateFont(resource, size, buffer, room);
    }
    return room;
}

// Pauses the My Tab state, prepares a template copy where the system needs one, pushes the popup
// on both stacks, runs it modally and undoes everything in reverse order. The call returns only
// after the popup has closed, so nested calls unwind innermost first.
DRVEXPORT LONG WINAPI MyDialogBox(HINSTANCE module, HWND owner, WORD templateId, DLGPROC proc, LPARAM param) {
    MyTabState* myTab = FindMyTabState(PageOfParameter(templateId, param));
    DWORD savedTag = 0;
    LONG savedOpen = 0;
    if (myTab) {
        // Saved rather than assumed zero, because popups nest: when an inner one closes, the outer
        // one must find bPopupOpen still 1.
        savedTag = myTab->dwTag;
        savedOpen = myTab->bPopupOpen;
        myTab->dwTag = 0;
        myTab->bPopupOpen = 1;
    }
    BYTE* copy = nullptr;
    OSVERSIONINFOW version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    const BOOL known = GetVersionExW(&version);
    // Systems outside the NT line get the copy with the converted font, NT versions above 5 a copy
    // for the style change. On version 5, or when the version is unknown, no copy is made and the
    // resource is used directly.
    if (known && version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        const DWORD room = LoadDialogTemplate(module, templateId, nullptr, 0);
        if (room && (copy = static_cast<BYTE*>(g_alloc(room)))) LoadDialogTemplate(module, templateId, copy, room);
    } else if (known && version.dwMajorVersion > 5) {
        DWORD size = 0;
        const BYTE* resource = DialogResource(module, templateId, &size);
        // 18 bytes is the classic header, so the reads and the style patch below stay inside the
        // copy. When the allocation fails, the copy stays null and the popup runs from the
        // resource unpatched.
        if (resource && size >= 18 && (copy = static_cast<BYTE*>(g_alloc(2 * static_cast<SIZE_T>(size))))) {
            std::memcpy(copy, resource, size);
            WORD second;
            std::memcpy(&second, copy + 2, 2);
            if (second != 0xFFFF) {
                // A classic template loses the caption's help button on these systems; an extended
                // one keeps it.
                DWORD style;
                std::memcpy(&style, copy, 4);
                style &= ~static_cast<DWORD>(DS_CONTEXTHELP);
                std::memcpy(copy, &style, 4);
            }
        }
    }
    // A popup of a popup keeps the page of the one that opened it.
    SheetPage* page = NotedPageOf(PageOfParameter(templateId, param));
    if (!page && g_popupDepth > 0) page = g_popupPages[g_popupDepth - 1];
    // Remembered in a flag so that exactly what was pushed is popped. From the 17th nested popup
    // on nothing is recorded, but the popup still opens.
    const bool noted = g_popupDepth < 16;
    if (noted) g_popupPages[g_popupDepth++] = page;
    const bool running = proc && g_runningDepth < 16;
    // Must be pushed before the dialog is created, since its first messages arrive during creation
    // and RunningPopupProc binds them to this entry.
    if (running) g_running[g_runningDepth++] = {nullptr, proc, templateId};
    // A popup without an entry gets its own procedure directly; RunningPopupTemplate then answers
    // 0 for it.
    const DLGPROC run = running ? RunningPopupProc : proc;
    const INT_PTR result =
        copy ? DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(copy), owner, run, param)
             : DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), owner, run, param);
    if (running) g_running[--g_runningDepth] = {};
    if (noted) g_popupPages[--g_popupDepth] = nullptr;
    if (copy) LocalFree(copy);
    if (myTab) {
        myTab->dwTag = savedTag;
        myTab->bPopupOpen = savedOpen;
    }
    return static_cast<LONG>(result);
}

WORD RunningPopupTemplate(HWND dlg) {
    // The null test matters because an entry not yet bound has a null window and would match.
    for (int i = 0; dlg && i < g_runningDepth; ++i)
        if (g_running[i].window == dlg) return g_running[i].templateId;
    return 0;
}

DRVEXPORT LONG WINAPI FaxCoverSheet_PopupDialog() { return -1; }

// False only while a popup started by MyDialogBox has the sheet's state paused and Enter is held
// down (the sign bit of the key state). A page without a My Tab state always gets true.
BOOL IsEnterKeyFree(HWND, SheetPage* session) {
    const MyTabState* myTab = FindMyTabState(session);
    return !(myTab && myTab->bPopupOpen && GetKeyState(VK_RETURN) < 0);
}

void GetMessageStr(LONG number, WCHAR* buffer, DWORD capacity) {
    if (!buffer || !capacity) return;
    if (number < 0) {
        // A negative number stands for no message, and the whole buffer is cleared, not just its
        // first character.
        std::memset(buffer, 0, capacity * sizeof(WCHAR));
        return;
    }
    GetPoolText(POOL_MESSAGE, static_cast<DWORD>(number), buffer, capacity);
}

BOOL MessageTakesNumber(LONG number) {
    WCHAR text[MESSAGE_POOL_CHARS];
    GetMessageStr(number, text, MESSAGE_POOL_CHARS);
    // Testing both characters keeps the look-ahead inside the text. Only "%d" itself counts; "%ld"
    // does not.
    for (const WCHAR* p = text; p[0] && p[1]; ++p)
        if (p[0] == u'%' && p[1] == u'd') return TRUE;
    return FALSE;
}

BOOL HasMessageStr96() {
    WCHAR text[MESSAGE_POOL_CHARS];
    GetMessageStr(96, text, MESSAGE_POOL_CHARS);
    return text[0] != 0;
}

namespace {

// Shared by both message box calls. Loads caption and text, joins the optional second text, fills
// in the two values and shows the box. All three buffers must be had, or no box appears; those
// that were allocated are freed either way.
int ShowComposed(HWND owner, LONG captionNumber, LONG textNumber, LONG secondNumber, UINT style, const FormatArg* args,
                 SIZE_T resultChars) {
    auto* caption = static_cast<WCHAR*>(g_alloc(MESSAGE_POOL_CHARS * sizeof(WCHAR)));
    auto* text = static_cast<WCHAR*>(g_alloc(MESSAGE_POOL_CHARS * sizeof(WCHAR)));
    auto* result = static_cast<WCHAR*>(g_alloc(resultChars * sizeof(WCHAR)));
    int answer = IDCANCEL;
    if (caption && text && result) {
        GetMessageStr(captionNumber, caption, MESSAGE_POOL_CHARS);
        GetMessageStr(textNumber, text, MESSAGE_POOL_CHARS);
        // Zero or a negative number means that there is no second text.
        if (secondNumber > 0) {
            WCHAR second[MESSAGE_POOL_CHARS] = {};
            GetMessageStr(secondNumber, second, MESSAGE_POOL_CHARS);
            AppendMessagePart(text, MESSAGE_POOL_CHARS, second, kMessageNextLine);
        }
        EndMessageText(text);
        // The texts are data: only the conversions that match what is passed are filled.
        FormatChecked(result, static_cast<int>(resultChars), text, args, 2);
        answer = MessageBoxW(owner, result, caption, style);
    }
    for (void* p : {static_cast<void*>(caption), static_cast<void*>(text), static_cast<void*>(result)})
        if (p) LocalFree(p);
    return answer;
}

}  // namespace

int MsgBoxById(HWND owner, LONG captionNumber, LONG textNumber, LONG secondNumber, UINT style, LONG value1,
               LONG value2) {
    const FormatArg args[2] = {{false, value1, nullptr}, {false, value2, nullptr}};
    return ShowComposed(owner, captionNumber, textNumber, secondNumber, style, args, 312);
}

int MsgBoxByIdEx(HWND owner, LONG captionNumber, LONG textNumber, LONG secondNumber, UINT style, const WCHAR* string1,
                 const WCHAR* string2) {
    // A null string is passed as an empty one, so a conversion in the text always has something to
    // print.
    const FormatArg args[2] = {{true, 0, string1 ? string1 : u""}, {true, 0, string2 ? string2 : u""}};
    // The result must hold both strings besides the message text. lstrlenW gives 0 for null, so
    // "ab" and null make 2 + 0 + 290 = 292 characters.
    const SIZE_T chars = static_cast<SIZE_T>(lstrlenW(string1)) + static_cast<SIZE_T>(lstrlenW(string2)) + 290;
    return ShowComposed(owner, captionNumber, textNumber, secondNumber, style, args, chars);
}

BOOL FindDispStringByKey(const DispStringEntry* table, LPCSTR key, WCHAR* buffer, DWORD capacity) {
    if (!table || !key || !buffer || !capacity) return FALSE;
    // The table ends at the entry whose first id is 0. The key comparison stops at the size of the
    // key field, so a key that fills it needs no terminator.
    for (const DispStringEntry* e = table; e->nIds[0] != 0; ++e)
        if (std::strncmp(e->szKey, key, sizeof e->szKey) == 0) {
            // Copies at most 289 characters and the terminator, fewer for a smaller buffer.
            lstrcpynW(buffer, e->szText, static_cast<int>(capacity < 290 ? capacity : 290));
            return TRUE;
        }
    return FALSE;
}

// ---- the authentication result texts ----

namespace {

// How an authentication result row matches: by the result code or by the detail text.
#define AUTH_MATCH_CODE 1
#define AUTH_MATCH_DETAIL 2
struct AuthRow {
    DWORD dwFlags;  // AUTH_MATCH_CODE, AUTH_MATCH_DETAIL, or 0 for any result
    LONG nCode;
    const char* pszDetail;
    LONG nMessage;
    // Owned by the row: rows with the same message number each hold a copy of their own, so
    // FreeMessageTexts can free row by row.
    WCHAR* pText;
};
// The order carries meaning, because GetAuthErrorMessage takes the first match. Row 18, with flags
// 0, catches what the rows before it did not, so a new code or detail row must go in front of it.
// Rows 19 to 21 are reached only by number or by row index.
AuthRow g_auth[22] = {
    {AUTH_MATCH_CODE, 0, "", 420, nullptr},
    {AUTH_MATCH_CODE, 1, "", 424, nullptr},
    {AUTH_MATCH_CODE, 6, "", 424, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthIllegalAccount", 425, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthAccessDenied", 426, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthIllegalPassword", 427, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthServerSettingError", 428, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthDnsServerError", 429, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthServerNotFound", 430, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthServerAuthFailure", 431, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthServerBusy", 433, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthServerError", 431, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthNotAllowedAuthSetting", 434, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthNotFoundTrack", 435, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthAccessDeniedTrack", 436, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthIllegalPasswordTrack", 437, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthNotAllowedFunctionTrack", 424, nullptr},
    {AUTH_MATCH_DETAIL, 0, "AuthServerErrorTrack", 424, nullptr},
    {0, 0, "", 422, nullptr},
    {0, 0, "", 8, nullptr},
    {0, 0, "", 442, nullptr},
    {0, 0, "", 350, nullptr},
};

// Reads the first run of digits in the name: "Msg424x7" gives 424, a name without digits gives 0.
// The limit stops at nine digits, so the value cannot overflow a LONG.
LONG MessageNumberOf(const CHAR* name) {
    while (*name && (*name < '0' || *name > '9')) ++name;
    LONG n = 0;
    for (; *name >= '0' && *name <= '9' && n < 100000000; ++name) n = n * 10 + (*name - '0');
    return n;
}

}  // namespace

void FreeMessageTexts() {
    for (AuthRow& r : g_auth) {
        if (r.pText) LocalFree(r.pText);
        // Cleared so that a second call, as on the failure path of LoadMessageTexts, frees nothing
        // twice.
        r.pText = nullptr;
    }
}

// Replaces all row texts from the file's "MessageStr" items. It is all or nothing as to memory:
// when an allocation fails or the key is not found, every row is left without text.
BOOL LoadMessageTexts(ZpdFile* file) {
    FreeMessageTexts();
    bool failed = false;
    const BOOL found = ForEachKeyItem(file, "MessageStr", [&](DWORD item, const CHAR* name, DWORD) {
        const LONG number = MessageNumberOf(name);
        WCHAR text[ZPD_STRING_BUFFER] = {};
        bool read = false;
        for (AuthRow& r : g_auth) {
            // Number 0 comes from a name without digits and is never taken as a match.
            if (r.nMessage != number || number == 0) continue;
            if (!read) {
                // The text is read only once a row wants it, then reused for further rows of that
                // number, as with 424, which four rows share. An unreadable item is passed over
                // and does not fail the load.
                if (!ReadItemText(file, item, text)) return true;
                read = true;
            }
            r.pText = static_cast<WCHAR*>(g_alloc(MESSAGE_POOL_CHARS * sizeof(WCHAR)));
            if (!r.pText) {
                failed = true;
                return false;
            }
            lstrcpynW(r.pText, text, MESSAGE_POOL_CHARS);
            // The file writes a line break as the two characters backslash and n. They become a
            // blank and a real newline in place, so the length stays the same and nothing has to
            // be moved.
            for (WCHAR* p = r.pText; p[0] && p[1]; ++p)
                if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n';
        }
        return true;
    });
    if (!found || failed) {
        FreeMessageTexts();
        return FALSE;
    }
    return TRUE;
}

// The pointer belongs to the table and is valid only until the texts are freed or loaded again.
const WCHAR* AuthResultMessageText(int row) { return row >= 0 && row < 22 ? g_auth[row].pText : nullptr; }

// Code rows come first, so code 0 gives message 420 whatever the detail says. Code 5 with
// "authserverbusy" reaches message 433; code 5 without a detail falls through to row 18 and
// message 422.
const WCHAR* GetAuthErrorMessage(LONG code, const char* detail) {
    // Rows 0 to 18 match by code or detail text; the last of them matches anything.
    for (int i = 0; i <= 18; ++i) {
        const AuthRow& r = g_auth[i];
        const bool match = r.dwFlags == AUTH_MATCH_CODE     ? r.nCode == code
                           : r.dwFlags == AUTH_MATCH_DETAIL ? detail && SameTextNoCase(detail, r.pszDetail)
                                                            : true;
        if (match) return r.pText ? r.pText : GetMessageById(424);
    }
    return GetMessageById(424);
}

const WCHAR* GetMessageById(LONG number) {
    for (const AuthRow& r : g_auth)
        if (r.nMessage == number) return r.pText;
    return nullptr;
}
