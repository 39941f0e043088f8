// The tool tips of the property sheet's tabs, the do-nothing exports, and the small services of the
// constraint engine's messages and values.
#include <cstring>

#include "framework/framework.h"
#include "startup/standins.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "proc_state.h"
#include "texts/deferred_texts.h"
#include "texts/key_items.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace {

// The section and key names are fixed; szTitle and szTip start empty and are filled by
// LoadTabTooltipTexts.
struct TabTipRow {
    CHAR szTitleSection[32];
    CHAR szTitleKey[32];
    WCHAR szTitle[48];
    CHAR szTipSection[32];
    WCHAR szTip[512];
};
// 32 + 32 + 48 * 2 + 32 + 512 * 2 = 1216, which holds only with two-byte wide characters and no
// padding.
static_assert(sizeof(TabTipRow) == 1216);

// The row with an empty szTitleSection ends the loops over this table and must stay last.
// Positions 0 to 8 are the row numbers TabTooltipText and TabTooltipTitle accept, so reordering
// changes what their callers get.
TabTipRow g_tabTips[10] = {
    {"Property_MT1", "Prop_MyTab1", {}, "Tab_Prop_MyTab", {}},
    {"Property_1", "Prop_Basic", {}, "Tab_Prop_Basic", {}},
    {"Property_2", "Prop_Layout", {}, "Tab_Prop_Layout", {}},
    {"Property_12", "Prop_Finisher", {}, "Tab_Prop_FinishingPage", {}},
    {"Property_3", "Prop_CoverPage", {}, "Tab_Prop_CoverPage", {}},
    {"Property_4", "Prop_WatermarksForms", {}, "Tab_Prop_WatermarksForms", {}},
    {"Property_6", "Prop_Quality", {}, "Tab_Prop_Quality", {}},
    {"Property_Other", "Prop_Other", {}, "Tab_Prop_Other", {}},
    {"Property_13", "Prop_Initialize", {}, "Tab_Prop_Initialize", {}},
    {"", "", {}, "", {}},
};

// Folds ASCII letters only, independent of the locale. 31 characters are what a 32-byte key field
// holds beside its terminator, so names that differ only after that count as equal.
bool SameOver31NoCase(const CHAR* a, const CHAR* b) {
    for (int i = 0; i < 31; ++i) {
        CHAR x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<CHAR>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<CHAR>(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}

// One do-nothing procedure, exported under eight names.
extern "C" INT_PTR WINAPI ZeltorStubProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

// Each use makes another exported symbol for the same function body. The alias refers to its
// target by symbol name, which is why ZeltorStubProcedure has C linkage.
#define ZELTOR_STUB(name)                                                                                \
    extern "C" __attribute__((visibility("default"), alias("ZeltorStubProcedure"))) INT_PTR WINAPI name( \
        HWND, UINT, WPARAM, LPARAM)
ZELTOR_STUB(FPB_Request_Abbr);
ZELTOR_STUB(Prc_DocCoverPageProc);
ZELTOR_STUB(Prc_DocCoverPageProc_T2);
ZELTOR_STUB(Prc_DocFaxProc);
ZELTOR_STUB(Prc_DocFinishingProc_T1);
ZELTOR_STUB(Prc_DocQualityPrnMonoProc);
ZELTOR_STUB(Prc_DocQualityProc);
ZELTOR_STUB(SetChildInfo);

DRVEXPORT LONG WINAPI Popup_FaxSendToDlg() { return 2; }

// All titles and tips are blanked first, so a null file or a missing item leaves an empty text and
// not one from an earlier load.
void LoadTabTooltipTexts(ZpdFile* file) {
    for (TabTipRow* row = g_tabTips; row->szTitleSection[0]; ++row) {
        std::memset(row->szTitle, 0, sizeof row->szTitle);
        std::memset(row->szTip, 0, sizeof row->szTip);
    }
    if (!file) return;
    for (TabTipRow* row = g_tabTips; row->szTitleSection[0]; ++row)
        ForEachKeyItem(file, row->szTitleSection, [&](DWORD item, const CHAR* name, DWORD) {
            // A title is one particular key in its section, whereas the tip pass below takes every
            // readable item of its section as a line.
            if (!SameOver31NoCase(name, row->szTitleKey)) return true;
            WCHAR text[ZPD_STRING_BUFFER];
            if (ReadItemText(file, item, text)) lstrcpynW(row->szTitle, text, 48);
            return false;
        });
    for (TabTipRow* row = g_tabTips; row->szTitleSection[0]; ++row)
        ForEachKeyItem(file, row->szTipSection, [&](DWORD item, const CHAR*, DWORD) {
            WCHAR text[ZPD_STRING_BUFFER];
            if (!ReadItemText(file, item, text)) return true;
            // The item is cut to 255 characters. A backslash followed by n then becomes carriage
            // return and line feed in place, two characters for two, so the length does not
            // change.
            WCHAR line[256] = {};
            lstrcpynW(line, text, 256);
            for (WCHAR* p = line; p[0] && p[1]; ++p)
                if (p[0] == u'\\' && p[1] == u'n') p[0] = u'\r', p[1] = u'\n';
            if (!line[0]) return true;
            // Each part bounded by the room left (511 characters in all).
            int n = lstrlenW(row->szTip);
            auto append = [&](const WCHAR* piece) {
                for (; *piece && n < 511; ++piece) row->szTip[n++] = *piece;
                row->szTip[n] = 0;
            };
            // The break goes in only when the tip already has text, so it separates lines and
            // never begins the tip.
            if (n) append(u"\r\n");
            append(line);
            return true;
        });
}

// The texts are loaded on demand before the row is read. The pointer leads into the static table
// and must not be freed; a row outside 0 to 8 gives null.
const WCHAR* TabTooltipText(int row) {
    LoadDeferredUiTexts();
    return row >= 0 && row < 9 ? g_tabTips[row].szTip : nullptr;
}
const WCHAR* TabTooltipTitle(int row) {
    LoadDeferredUiTexts();
    return row >= 0 && row < 9 ? g_tabTips[row].szTitle : nullptr;
}

// Tabs are matched to rows by caption and not by position, since a sheet need not show its tabs in
// table order. A tab whose caption matches no title gets no tip.
void FillTabTooltips(HWND tab) {
    HWND tip = reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0));
    if (!tip) return;
    LoadDeferredUiTexts();
    const LRESULT count = SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        RECT r = {};
        if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
        WCHAR caption[256] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = caption;
        item.cchTextMax = 256;
        if (!SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
        for (TabTipRow* row = g_tabTips; row->szTitleSection[0]; ++row) {
            // lstrcmpW compares by locale rules, which can treat strings of different length as
            // equal, so the lengths are compared as well.
            if (lstrcmpW(row->szTitle, caption) != 0 || lstrlenW(row->szTitle) != lstrlenW(caption)) continue;
            TTTOOLINFOW info = {};
            info.cbSize = sizeof info;
            info.hwnd = tab;
            info.uId = static_cast<UINT_PTR>(i);
            // The tool covers the tab's rectangle as it is at this moment and is not updated here
            // if the tabs are laid out anew.
            info.rect = r;
            info.lpszText = row->szTip;
            SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
            break;
        }
    }
}

// The page's parent is taken as the property sheet. Every page may call this: once the tab control
// has a tool tip window, that one is returned and nothing is added twice.
HWND SetPropertyTabTooltips(HWND page) {
    HWND sheet = GetParent(page);
    HWND tab = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
    InitCommonControls();
    if (!tab) return nullptr;
    if (HWND existing = reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0))) return existing;
    // The sheet owns the tip window, so the tip is destroyed together with it.
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, sheet, nullptr, nullptr, nullptr);
    if (!tip) return nullptr;
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    // A tool tip breaks its text into lines only when a maximum width is set, and the tips contain
    // line breaks.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024);
    // This must come before FillTabTooltips, which asks the tab control for its tool tip window
    // and returns at once if there is none.
    SendMessageW(tab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip), 0);
    FillTabTooltips(tab);
    return tip;
}

// The point sets the scale of the result: 12 gives 12, while 12.5 gives 125 and 12.57 also gives
// 125. The caller's text is changed, since it is cut at its first point.
LONG ParseSignedDecimalText(WCHAR* text) {
    if (!text) return 0;
    WCHAR* point = nullptr;
    bool minus = false;
    for (WCHAR* p = text; *p; ++p) {
        if (*p == u'.' && !point) point = p;
        if (*p == u'-') minus = true;
    }
    // Texts with a point are read in tenths: the integer part and its one decimal.
    // The decimal is read, not written: a text ending in its point has no room behind it.
    LONG tenth = 0;
    if (point) {
        if (point[1] >= u'0' && point[1] <= u'9') tenth = point[1] - u'0';
        *point = 0;
    }
    // The minus is skipped so that the tenth is added to the magnitude before negation: -1.5
    // becomes -(10 + 5) = -15. It also keeps the sign of -0.5, whose integer part alone is 0.
    const LONG whole = _wtol(minus ? text + 1 : text);
    LONGLONG value = point ? static_cast<LONGLONG>(whole) * 10 + tenth : whole;
    if (minus) value = -value;
    // The sum is 64-bit because the multiplication by ten can leave the LONG range; it is then
    // limited to plus or minus 0x7FFFFFFF.
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    if (value < -0x7FFFFFFFLL) value = -0x7FFFFFFFLL;
    return static_cast<LONG>(value);
}

// A negative number is passed on as MESSAGE_POOL_ENTRIES, since a plain cast would turn it into a
// huge index.
void ReadCstMessageText(LONG number, WCHAR* buffer, DWORD capacity) {
    if (!buffer || !capacity) return;
    GetPoolText(POOL_CST_MESSAGE, number >= 0 ? static_cast<DWORD>(number) : MESSAGE_POOL_ENTRIES, buffer, capacity);
}

// Message 3 always comes first; a positive number adds that message on the next line, while 0 or
// less leaves the lead text alone. The placeholders are filled after joining, so the argument can
// appear in either part.
int MsgBoxLeadText(WCHAR* out, DWORD capacity, LONG number, const WCHAR* argument) {
    if (!out || !capacity) return 0;
    WCHAR text[MESSAGE_POOL_CHARS];
    ReadCstMessageText(3, text, MESSAGE_POOL_CHARS);
    if (number > 0) {
        WCHAR message[MESSAGE_POOL_CHARS];
        ReadCstMessageText(number, message, MESSAGE_POOL_CHARS);
        AppendMessagePart(text, MESSAGE_POOL_CHARS, message, kMessageNextLine);
    }
    // The message texts are data: only text conversions are filled, with the argument and an empty text.
    const FormatArg args[2] = {{true, 0, argument ? argument : u""}, {true, 0, u""}};
    return FormatChecked(out, static_cast<int>(capacity), text, args, 2);
}
