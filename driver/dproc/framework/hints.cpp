// The hint panel, the stop and info marks with their tool tips, and the control and preview tips.
// The hint rows and the slots are process globals shared by every dialog; the constraint engine
// fills them in its passes (through the sink installed here) and the dialogs only show them.
#include "framework/hints.h"

#include <cstring>
#include <initializer_list>

#include "constraints/constraint_internal.h"
#include "constraints/ui_sink.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/mytab_state.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "sheet_session.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

constexpr WORD kInfoDown[] = {1115, 1110, 1108, 1111, 2242, 1140, 1195, 1196, 1112, 1125, 1113, 2211, 2212, 3145, 1407, 1608, 1399, 3454, 3382, 3458, 1425, 3161, 3162, 3163, 3164, 3390, 3383, 3391, 1891, 3455, 3456, 1217, 1151, 1152, 1153, 2277, 2278, 3463, 2214, 1154, 1155, 2216, 2547, 2215, 2219, 2368, 2220, 2280, 2221, 2281, 2282, 1120, 1643, 3259, 3260, 1117, 1119, 1297, 2213, 1167, 2257, 2259, 1168, 2343, 2349, 2351, 2354, 3160, 2346, 3495, 1636, 1503, 1402, 1403, 1505, 1508, 1400, 1401, 1510, 1512, 1515, 1518, 1521, 1464, 1881, 3187, 3198, 3213, 3221, 2197, 2198, 2199, 2203, 2204, 2205, 2206, 2210, 2209, 2223, 2224, 2230, 2596, 2520, 2502, 2513, 2514, 2515, 2504, 3464, 2522, 2539, 2540, 2541, 2542, 2543, 2544, 2558, 2563, 2571, 2572, 3105, 2600, 1950, 3477, 3283, 2631, 2638, 2643, 2665, 2667, 3462, 3300, 3394, 3407, 3409, 3417, 3431, 3432, 3433, 3434, 3435, 3436, 3437, 3438, 3439, 3440, 3441, 3442, 3443, 3446, 3473, 3474};
constexpr WORD kTailRight[] = {2536, 2537, 2279, 3357, 3457, 2217, 2218, 2222, 1219, 3159, 3342, 3345, 3347, 3159, 3348, 2501, 1548, 1927, 2194, 2192, 2193, 2191, 2195, 2196, 2603, 2630, 3261, 3176, 3179, 3202, 3205, 3208, 2340, 2200, 2201, 2202, 2207, 2208, 2303, 3478, 3481, 3485, 3498, 1995, 2236, 2260, 2264, 2262, 2528, 2591, 2271, 2518, 2519, 2521, 2317, 3461, 2315, 3070, 3071, 3072, 3073, 3340, 3351, 3308, 3311, 2503, 2523, 2532, 2533, 2534, 2535, 2584, 2586, 2587, 2545, 2538, 3286, 3289, 3354, 3494, 3470};
constexpr WORD kTailUp[] = {1929, 2546};
constexpr WORD kTailDownLeft[] = {2226, 2231, 2232, 2233};
static_assert(sizeof kInfoDown / 2 + sizeof kTailRight / 2 + sizeof kTailUp / 2 + sizeof kTailDownLeft / 2 == STOP_ICON_SLOTS);

constexpr LONG kHintDialogs[HINT_MAP_ROWS] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 100, 101, 110, 2288, 104, 196,
                                             161, 156, 157, 199, 132, 2171, 163, 137, 2297, 139, 153, 143, 127, 158, 160,
                                             159, 210, 168, 187, 3154, 3155, 151, 226, 3312, 3002, 3376, 3377, 3490, 3467};

StopIconSlot g_slots[STOP_ICON_SLOTS + 1];
HintMapRow g_hintMap[HINT_MAP_ROWS + 1];
HMODULE g_markModule = nullptr;
bool g_tablesMade = false;

void MakeTables() {
    if (g_tablesMade) return;
    g_tablesMade = true;
    int n = 0;
    auto add = [&](const WORD* ids, size_t count, WORD image) {
        for (size_t i = 0; i < count; ++i, ++n) {
            g_slots[n].nControlId = ids[i];
            g_slots[n].wImage = image;
            g_slots[n].wMask = static_cast<WORD>(image + 1);
        }
    };
    add(kInfoDown, sizeof kInfoDown / 2, 198);
    add(kTailRight, sizeof kTailRight / 2, 202);
    add(kTailUp, sizeof kTailUp / 2, 403);
    add(kTailDownLeft, sizeof kTailDownLeft / 2, 405);
    for (int r = 0; r < HINT_MAP_ROWS; ++r) g_hintMap[r].nDialogId = kHintDialogs[r];
}

// The row's blocks are the start-up's (allocated at attach); a process without them (tests) gets
// its own on first use.
HGLOBAL RowBlock(int row, bool placement) {
    HintMapRow& r = g_hintMap[row];
    HGLOBAL& h = placement ? r.hPlacement : r.hList;
    if (!h) h = ConstraintHintBlock(row, placement);
    if (!h) h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, placement ? sizeof(HintPlacement) : HINT_LIST_ENTRIES * 4);
    return h;
}

HMODULE MarkModule() { return g_markModule ? g_markModule : ProcImageResourceModule(); }

bool OnDialog(HWND dlg, LONG id) { return dlg && id && GetDlgItem(dlg, id); }

// A pool entry as the file has it (line breaks not yet turned).
void RawPoolText(int kind, DWORD number, WCHAR* out, DWORD chars) {
    std::memset(out, 0, chars * sizeof(WCHAR));
    HGLOBAL block;
    size_t offset = 0;
    DWORD limit = MESSAGE_POOL_CHARS;
    if (kind == POOL_HINT && number == 307) {
        block = LongTextHandle(POOL_HINT);
        limit = LONG_TEXT_CHARS + 1;
    } else {
        block = number < MESSAGE_POOL_ENTRIES ? PoolHandle(kind) : nullptr;
        offset = static_cast<size_t>(number) * MESSAGE_POOL_CHARS;
    }
    const auto* base = block ? static_cast<const WCHAR*>(GlobalLock(block)) : nullptr;
    if (!base) return;
    for (DWORD i = 0; i < limit && i + 1 < chars && base[offset + i]; ++i) out[i] = base[offset + i];
    GlobalUnlock(block);
}

void HintEntry(DWORD number, WCHAR* out, DWORD chars) { RawPoolText(POOL_HINT, number, out, chars); }

// Backslash-n as a blank and a line feed, the form of tool tips (the length stays).
void TipLineBreaks(WCHAR* text) {
    for (WCHAR* p = text; p[0] && p[1]; ++p)
        if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n';
}

HintPlacement* LockPlacement(WORD id, HGLOBAL* pBlock) {
    MakeTables();
    for (int r = 0; r < HINT_MAP_ROWS; ++r)
        if (g_hintMap[r].nDialogId == id) {
            *pBlock = RowBlock(r, true);
            return *pBlock ? static_cast<HintPlacement*>(GlobalLock(*pBlock)) : nullptr;
        }
    return nullptr;
}

bool ChildRectInParent(HWND dlg, int id, RECT* out) {
    HWND h = GetDlgItem(dlg, id);
    if (!h) return false;
    GetWindowRect(h, out);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(out), 2);
    return true;
}

SIZE BitmapSize(HBITMAP b) {
    BITMAP info = {};
    if (!b || !GetObjectW(b, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

void InitHintPlacement(HWND dlg, HintPlacement* p) {
    if (p->bInitialised) return;
    ChildRectInParent(dlg, ID_HINT_TEXT, &p->rcText);
    ChildRectInParent(dlg, ID_HINT_LAMP, &p->rcLamp);
    HBITMAP lamp = LoadBitmapW(MarkModule(), MAKEINTRESOURCEW(BITMAP_HINT_LAMP));
    const SIZE b = BitmapSize(lamp);
    if (lamp) DeleteObject(lamp);
    const LONG w = p->rcLamp.right - p->rcLamp.left, h = p->rcLamp.bottom - p->rcLamp.top;
    const LONG cx = p->rcLamp.left + w / 2, cy = p->rcLamp.top + h / 2;
    const LONG hw = (w > b.cx ? w : b.cx) / 2, hh = (h > b.cy ? h : b.cy) / 2;
    p->rcLamp = RECT{cx - hw, cy - hh, cx + hw, cy + hh};
    p->bInitialised = 1;
}

void MoveHintControls(HWND dlg, const HintPlacement* p, bool show) {
    const RECT none = {0, 0, 0, 0};
    const RECT& lamp = show ? p->rcLamp : none;
    const RECT& text = show ? p->rcText : none;
    if (HWND h = GetDlgItem(dlg, ID_HINT_LAMP)) MoveWindow(h, lamp.left, lamp.top, lamp.right - lamp.left, lamp.bottom - lamp.top, TRUE);
    if (HWND h = GetDlgItem(dlg, ID_HINT_TEXT)) MoveWindow(h, text.left, text.top, text.right - text.left, text.bottom - text.top, TRUE);
}

void PlaceHintArea(HWND dlg, WORD id, bool show) {
    HGLOBAL block = nullptr;
    HintPlacement* p = LockPlacement(id, &block);
    if (!p) return;
    InitHintPlacement(dlg, p);
    MoveHintControls(dlg, p, show);
    GlobalUnlock(block);
}

// Draws a mask and an image of the image library at (x, y) of the device context.
void BlitMark(HDC dc, WORD image, WORD mask, int x, int y, int cx, int cy) {
    HMODULE lib = MarkModule();
    HBITMAP bImage = LoadBitmapW(lib, MAKEINTRESOURCEW(image)), bMask = LoadBitmapW(lib, MAKEINTRESOURCEW(mask));
    if (bImage && bMask) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bMask);
        BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCAND);
        SelectObject(mem, bImage);
        BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (bImage) DeleteObject(bImage);
    if (bMask) DeleteObject(bMask);
}

void DrawStopInfoIcon(const DRAWITEMSTRUCT& item, const StopIconSlot& slot) {
    RECT client = {};
    GetClientRect(item.hwndItem, &client);
    HDC dc = item.hDC ? item.hDC : GetDC(item.hwndItem);
    if (!dc) return;
    BlitMark(dc, slot.wImage, slot.wMask, 0, 0, client.right, client.bottom);
    if (!item.hDC) ReleaseDC(item.hwndItem, dc);
}

void SendToolTipTimes(HWND tip) {
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
}

bool SessionFlagBit(const void* session, DWORD bit, bool* known) {
    const FrameworkWorkArea* w = FrameworkArea(session);
    *known = w != nullptr;
    return w && (w->dwFlags & bit);
}

// The framework's side of the constraint engine: the real slots and hint rows.
class FrameworkConstraintUi : public ConstraintUiSink {
public:
    void ClearStopIcons(HWND page) override {
        MakeTables();
        for (StopIconSlot* s = g_slots; s->nControlId; ++s)
            if (OnDialog(page, s->nControlId)) {
                s->bShown = 0;
                s->dwLeadBits = 0;
                s->szTip[0] = 0;
            }
    }
    BOOL FindStopIcon(HWND page, LONG id, StopIconSlotRef* ref) override {
        MakeTables();
        for (StopIconSlot* s = g_slots; s->nControlId; ++s)
            if (s->nControlId == id && OnDialog(page, id)) {
                if (ref) *ref = {&s->bShown, &s->dwLeadBits, s->szTip};
                return TRUE;
            }
        return FALSE;
    }
    void RefreshStopIcons(HWND page) override { RefreshStopIconTips(page); }
    void ClearHintRows() override {
        MakeTables();
        for (int r = 0; r < HINT_MAP_ROWS; ++r) g_hintMap[r].bHasHints = 0, g_hintMap[r].nCount = 0;
    }
    void SetHintRow(LONG dialogId, const LONG* values, LONG count) override {
        MakeTables();
        for (int r = 0; r < HINT_MAP_ROWS; ++r) {
            HintMapRow& row = g_hintMap[r];
            if (row.nDialogId != dialogId) continue;
            HGLOBAL block = RowBlock(r, false);
            auto* list = block ? static_cast<DWORD*>(GlobalLock(block)) : nullptr;
            if (!list) return;
            row.bHasHints = 1;
            for (LONG i = 0; i < count && values; ++i) {
                bool seen = false;
                for (LONG k = 0; k < row.nCount; ++k) seen = seen || list[k] == static_cast<DWORD>(values[i]);
                if (!seen && row.nCount < HINT_LIST_ENTRIES) list[row.nCount++] = static_cast<DWORD>(values[i]);
            }
            GlobalUnlock(block);
            return;
        }
    }
    int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override {
        return MessageBoxW(owner, text, caption, type);
    }
};

FrameworkConstraintUi g_ui;

}  // namespace

HintMapRow* HintMap() {
    MakeTables();
    return g_hintMap;
}

StopIconSlot* StopIconSlots() {
    MakeTables();
    return g_slots;
}

void SetMarkImageModule(HMODULE module) { g_markModule = module; }
HMODULE MarkImageModule() { return MarkModule(); }
void InstallFrameworkConstraintUi() { SetConstraintUi(&g_ui); }

void AppendHintLine(WCHAR* buffer, DWORD capacity, const WCHAR* text) {
    if (!buffer || capacity == 0) return;
    buffer[capacity - 1] = 0;
    if (!text) return;
    DWORD length = static_cast<DWORD>(lstrlenW(buffer));
    auto append = [&](const WCHAR* piece) {
        for (; *piece && length + 1 < capacity; ++piece) buffer[length++] = *piece;
        buffer[length] = 0;
    };
    if (length == 0) {
        append(text);
        return;
    }
    append(u"\r\n");
    append(text);
}

void SetHintControlText(HWND hDlg, int id, const WCHAR* text, WCHAR* buffer) {
    if (!buffer) return;
    // The buffer is the caller's allocation of the hint text (2,048) or a caption (one pool entry).
    const SIZE_T chars = LocalSize(buffer) / sizeof(WCHAR);
    if (text && chars) lstrcpynW(buffer, text, static_cast<int>(chars));
    for (WCHAR* p = buffer; p[0] && p[1]; ++p)
        if (p[0] == u'\\' && p[1] == u'n') p[0] = u'\r', p[1] = u'\n';
    SetDlgItemTextW(hDlg, id, buffer);
    LocalFree(buffer);
}

void ShowHintArea(HWND hDlg, const void*, WORD id) { PlaceHintArea(hDlg, id, true); }

void HideHintArea(HWND hDlg, const void* session, WORD id) {
    if (!session) return;
    PlaceHintArea(hDlg, id, false);
}

namespace {

// The preset behind the selection of the Edit Easy Set list 1907 (a list view or a list box);
// null when nothing is selected or the item has no preset.
const BYTE* SelectedPreset(HWND hDlg) {
    HWND list = GetDlgItem(hDlg, 1907);
    if (!list) return nullptr;
    WCHAR kind[32] = {};
    GetClassNameW(list, kind, 32);
    LPARAM data = 0;
    if (lstrcmpiW(kind, WC_LISTVIEWW) == 0) {
        const LRESULT at = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        if (at < 0) return nullptr;
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = static_cast<int>(at);
        if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
        data = item.lParam;
    } else {
        const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (at < 0) return nullptr;
        data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
        if (data == LB_ERR) return nullptr;
    }
    return reinterpret_cast<const BYTE*>(data);
}

LONG LocalCustomPaperCount(const FrameworkWorkArea* w) {
    WORD local = 0;
    std::memcpy(&local, w->CustomPaperBlock, sizeof local);
    return local;
}

}  // namespace

BOOL GetPageHintText(HWND hDlg, const void* session, WORD id, WCHAR* buffer) {
    if (!buffer) return FALSE;
    WCHAR entry[LONG_TEXT_CHARS + 2];
    auto add = [&](DWORD number, DWORD capacity = MESSAGE_POOL_CHARS) {
        HintEntry(number, entry, LONG_TEXT_CHARS + 2);
        if (!entry[0]) return false;
        AppendHintLine(buffer, capacity, entry);
        return true;
    };
    auto caption = [&](int control, DWORD number) {
        HintEntry(number, entry, MESSAGE_POOL_CHARS);
        if (!entry[0]) return false;
        if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, MESSAGE_POOL_CHARS * sizeof(WCHAR))))
            SetHintControlText(hDlg, control, entry, b);
        return true;
    };
    const ModelData* model = ProcModel();
    switch (id) {
        case 102: case 156: case 177: case 207:
            return add(304);
        case 112: {
            const OEMDEV* o = session ? GetDocSettings(session) : nullptr;
            return o && o->bNup && (o->bFrontCover || o->bBackCover) && add(130);
        }
        case 132: case 3356: {
            bool known = false;
            if (SessionFlagBit(session, FRAMEWORK_FLAG_USER_SETTING_OUTPUT3, &known)) return add(56);
            if (!known) return add(57);
            return add(SessionFlagBit(session, FRAMEWORK_FLAG_USER_SETTING_OTHER, &known) ? 57 : 58);
        }
        case 151: case 226: case 3312: {
            const SheetSession* s = session ? SessionOf(session) : nullptr;
            if (!s || (s->dwKind & 0xFF) != 0) {
                add(13);
                return buffer[0] != 0;
            }
            return add(306);
        }
        case 168: {
            // The Edit Easy Set popup: what the selected preset allows this user.
            const BYTE* preset = SelectedPreset(hDlg);
            if (!preset) return FALSE;
            WORD fixed = 0;
            DWORD priv = 0;
            std::memcpy(&fixed, preset + PRESET_FIXED, sizeof fixed);
            std::memcpy(&priv, preset + PRESET_PRIVATE, sizeof priv);
            WCHAR printer[MAX_PATH] = {};
            const HANDLE h = session ? GetSessionPrinter(session) : nullptr;
            const bool admin = h && h != INVALID_HANDLE_VALUE && GetPrinterName(h, printer, MAX_PATH) &&
                               IsPrinterAdmin(printer);
            WCHAR name[33] = {};
            GetDlgItemTextW(hDlg, 1901, name, 33);
            bool appended = false;
            if (admin && fixed) appended = add(33);
            else if (!admin && (fixed || priv == 0)) appended = add(34);
            else if (model && model->Dlg_EasySet == 2 && name[0]) appended = add(36);
            if (!name[0]) {
                add(35);
                return TRUE;
            }
            return appended;
        }
        case 199:
            add(54, 350);
            add(55, 350);
            return TRUE;
        case 210: {
            // Custom Paper Setting: a paper is registered but the name is still to be typed.
            const FrameworkWorkArea* w = FrameworkArea(session);
            WCHAR name[36] = {};
            GetDlgItemTextW(hDlg, 1553, name, 36);
            bool blank = true;
            for (const WCHAR* p = name; *p; ++p) blank = blank && *p == u' ';
            return w && LocalCustomPaperCount(w) > 0 && blank && add(291);
        }
        case 221:
            return add(307, 500);
        case 228:
            return add(317);
        case 230:
            return caption(2229, 315);
        case 231:
            return caption(3453, 316);
        case 2286: case 2517: {
            // The name of a colour profile (edit 1543) or an overlay form (edit 1572).
            const bool form = id == 2517;
            WCHAR name[MAX_PATH] = {};
            GetDlgItemTextW(hDlg, form ? 1572 : 1543, name, MAX_PATH);
            const LONG rule = model ? (form ? model->PrinterOverlay_FileName : model->ColorProfile_FileName) : 0;
            if (!name[0]) return add(202);
            if (rule == 2 && !IsDosFileName(name)) return add(203);
            if (!(form ? IsFormListEntryUnique(hDlg) : IsProfileListEntryUnique(hDlg))) return add(204);
            return FALSE;
        }
        case 2225: {
            const FrameworkWorkArea* w = FrameworkArea(session);
            return w && LocalCustomPaperCount(w) < CUSTOM_PAPER_LOCAL_MAX && add(290);
        }
        case 2287: {
            const FrameworkWorkArea* w = FrameworkArea(session);
            if (!w) return FALSE;
            const bool any = w->ProfileListValues[0] || w->ProfileListValues[1] || w->ProfileListValues[2];
            return add(any ? 262 : 261);
        }
        case 2516: {
            HWND list = GetDlgItem(hDlg, 1563);
            return add(list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0 ? 201 : 200);
        }
        case 3002:
            return add(295);
        case 3154: case 3155:
            return add(60);
        case 3376:
            return add(100);
        case 3377:
            return add(101);
        case 3467:
            return model && model->FixUserNamePassword && add(308);
        case 3490: {
            // Secure Print Setting on a printer that fixes secure print without a mode choice.
            const DEVOPTION* d = session ? GetDevOption(session) : nullptr;
            return model && d && model->FixSecurePrint == 1 && d->nFixSecurePrint == 1 &&
                   d->nSecurePrintModeChoice == 0 && add(285);
        }
        default:
            return FALSE;
    }
}

void ShowHintText(HWND hDlg, const void* session, WORD id, BOOL checkMyTab) {
    MakeTables();
    if (checkMyTab && session) {
        const MyTabState* myTab = FindMyTabState(session);
        if (myTab && (myTab->dwTag == MYTAB_TAG || (myTab->hChild && GetParent(myTab->hChild) == hDlg))) return;
    }
    switch (id) {
        case 100: id = 200; break;
        case 101: id = 201; break;
        case 110: id = 202; break;
        case 2288: id = 203; break;
        case 104: id = 204; break;
        case 105: id = 205; break;
        case 187: id = 206; break;
        case 156: id = 207; break;
        case 157: id = 208; break;
        default: break;
    }
    WCHAR text[HINT_TEXT_CHARS] = {};
    const BOOL hasStatic = GetPageHintText(hDlg, session, id, text);
    WORD key = id;
    if (id == 2286 || id == 2287) key = 126;
    else if (id == 2225) key = 210;
    else if (id == 2516 || id == 2517) key = ProcModel() && ProcModel()->PrinterOverlay_MgrType == 2 ? 194 : 127;
    for (int r = 0; r < HINT_MAP_ROWS; ++r) {
        const HintMapRow& row = g_hintMap[r];
        if (row.nDialogId != key || !row.bHasHints) continue;
        WCHAR collected[HINT_TEXT_CHARS] = {};
        HGLOBAL block = RowBlock(r, false);
        if (const auto* list = block ? static_cast<const DWORD*>(GlobalLock(block)) : nullptr) {
            WCHAR entry[LONG_TEXT_CHARS + 2];
            for (LONG i = 0; i < row.nCount && i < HINT_LIST_ENTRIES && list[i]; ++i) {
                HintEntry(list[i], entry, LONG_TEXT_CHARS + 2);
                AppendHintLine(collected, static_cast<DWORD>(HINT_TEXT_CHARS), entry);
            }
            GlobalUnlock(block);
        }
        ShowHintArea(hDlg, session, key);
        if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, HINT_TEXT_CHARS * sizeof(WCHAR))))
            SetHintControlText(hDlg, ID_HINT_TEXT, collected, b);
        return;
    }
    if (!hasStatic) {
        HideHintArea(hDlg, session, key);
        return;
    }
    if (key == 132 || key == 3356) {
        WCHAR entry[MESSAGE_POOL_CHARS];
        HintEntry(55, entry, MESSAGE_POOL_CHARS);
        if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, MESSAGE_POOL_CHARS * sizeof(WCHAR))))
            SetHintControlText(hDlg, 2229, entry, b);
    }
    ShowHintArea(hDlg, session, key);
    if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, HINT_TEXT_CHARS * sizeof(WCHAR))))
        SetHintControlText(hDlg, ID_HINT_TEXT, text, b);
}

void DrawBitmapItem(HWND, const DRAWITEMSTRUCT* item) { DrawMarkItem(item, BITMAP_HINT_LAMP, BITMAP_HINT_LAMP_MASK); }

void DrawMarkItem(const DRAWITEMSTRUCT* item, WORD image, WORD mask) {
    if (!item || !item->hDC) return;
    HMODULE lib = MarkModule();
    HBITMAP bitmap = LoadBitmapW(lib, MAKEINTRESOURCEW(image));
    const SIZE s = BitmapSize(bitmap);
    if (bitmap) DeleteObject(bitmap);
    const RECT& r = item->rcItem;
    const int x = r.left + (r.right - r.left) / 2 - s.cx / 2, y = r.top + (r.bottom - r.top) / 2 - s.cy / 2;
    BlitMark(item->hDC, image, mask, x, y, s.cx, s.cy);
}

void StoreStopIconRect(HWND hDlg, StopIconSlot* table) {
    if (!table) return;
    MakeTables();
    for (StopIconSlot* s = table; s->nControlId; ++s) ChildRectInParent(hDlg, s->nControlId, &s->rc);
}

HWND CreateToolTipWnd(HWND owner) {
    InitCommonControls();
    return CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
}

void CreateStopIconToolTips(HWND hDlg) {
    MakeTables();
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        HWND icon = GetDlgItem(hDlg, s->nControlId);
        if (!icon) continue;
        if (s->hTip && IsWindow(s->hTip)) DestroyWindow(s->hTip);
        s->hTip = CreateToolTipWnd(icon);
    }
}

void ReqDrawStopInfoIcon(HWND hDlg, int id, const DRAWITEMSTRUCT* given, StopIconSlot* table) {
    if (!table) return;
    MakeTables();
    DRAWITEMSTRUCT item = {};
    if (given) {
        item = *given;
    } else {
        item.CtlType = ODT_STATIC;
        item.CtlID = static_cast<UINT>(id);
        item.hwndItem = GetDlgItem(hDlg, id);
        if (item.hwndItem) GetClientRect(item.hwndItem, &item.rcItem);
    }
    for (StopIconSlot* s = table; s->nControlId; ++s) {
        if (s->nControlId != static_cast<LONG>(item.CtlID)) continue;
        HWND icon = GetDlgItem(hDlg, s->nControlId);
        if (!icon) continue;
        if (s->bShown) {
            // Inside My Tab the mark goes beside the control's clone.
            RECT at = s->rc, clone = {};
            if (GetMyTabClonePlacement(hDlg, s->nControlId, &clone)) at = clone;
            SetWindowPos(icon, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            EnableVisibleWindow(icon, TRUE);
            DRAWITEMSTRUCT draw = item;
            draw.hwndItem = icon;
            DrawStopInfoIcon(draw, *s);
        } else {
            SetWindowPos(icon, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
            EnableWindow(icon, FALSE);
        }
    }
}

BOOL IsStopIconSlotOff(HWND, int id) {
    MakeTables();
    for (const StopIconSlot* s = g_slots; s->nControlId; ++s)
        if (s->nControlId == id) return !s->bShown;
    return TRUE;
}

HWND GetStopIconSlot(HWND hDlg, int id, LONG) {
    MakeTables();
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        if (s->nControlId != id) continue;
        HWND icon = GetDlgItem(hDlg, id);
        if (!icon) return nullptr;
        if (s->hTip && IsWindow(s->hTip)) DestroyWindow(s->hTip);
        return s->hTip = CreateToolTipWnd(icon);
    }
    return nullptr;
}

BOOL PlaceStopIconControl(HWND hDlg, int id, const DRAWITEMSTRUCT* given, const RECT* rect, BOOL show) {
    HWND icon = GetDlgItem(hDlg, id);
    if (!icon) return FALSE;
    if (!show || !rect) {
        SetWindowPos(icon, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        EnableWindow(icon, FALSE);
        return TRUE;
    }
    SetWindowPos(icon, nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    EnableVisibleWindow(icon, TRUE);
    DRAWITEMSTRUCT item = given ? *given : DRAWITEMSTRUCT{};
    item.hwndItem = icon;
    StopIconSlot slot = {};
    slot.wImage = 198;
    slot.wMask = 199;
    DrawStopInfoIcon(item, slot);
    return TRUE;
}

namespace {

void AddToolTipWithId(HWND owner, HWND tip, WCHAR* text, const RECT* rect, UINT_PTR id) {
    if (!tip || !text) return;
    TipLineBreaks(text);
    TTTOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = owner;
    info.uId = id;
    if (rect) info.rect = *rect;
    info.lpszText = text;
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    SendToolTipTimes(tip);
}

// A preview region is registered again at every repaint: its tool gets an id of its own rectangle
// and replaces the one it had, so the tip shown is the current one and the tools do not pile up.
UINT_PTR RegionToolId(const RECT& r) {
    DWORD h = 0;
    for (LONG v : {r.left, r.top, r.right, r.bottom}) h = h * 31 + static_cast<DWORD>(v);
    return static_cast<UINT_PTR>(h | 0x80000000u);
}

}  // namespace

void AddToolTip(HWND owner, HWND tip, WCHAR* text, const RECT* rect) { AddToolTipWithId(owner, tip, text, rect, 0); }

void AddToolChipTip(HWND owner, HWND tip, LONG entry) {
    if (!tip || entry == -1) return;
    WCHAR text[MESSAGE_POOL_CHARS];
    RawPoolText(POOL_TOOLCHIP, static_cast<DWORD>(entry), text, MESSAGE_POOL_CHARS);
    RECT client = {};
    GetClientRect(owner, &client);
    AddToolTip(owner, tip, text, &client);
}

void AddPreviewRegionTip(HWND hDlg, HWND tip, const RECT* rect, const LONG* entries, LONG count, const void* session) {
    if (!rect || !entries || count <= 0) return;
    RECT preview = {};
    ChildRectInParent(hDlg, ID_PREVIEW, &preview);
    RECT at = *rect;
    OffsetRect(&at, preview.left, preview.top);
    DWORD chars = static_cast<DWORD>(count) * MESSAGE_POOL_CHARS;
    auto* text = static_cast<WCHAR*>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
    if (!text) return;
    const OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    for (LONG i = 0; i < count; ++i) {
        WCHAR entry[MESSAGE_POOL_CHARS], line[322];
        RawPoolText(POOL_VIEWTIPS, static_cast<DWORD>(entries[i]), entry, MESSAGE_POOL_CHARS);
        const WCHAR* piece = entry;
        if (entries[i] == 151 || entries[i] == 152) {
            // A format with the watermark's title: the buffer grows by 32 characters for it.
            auto* grown = static_cast<WCHAR*>(LocalAlloc(LPTR, (chars + 32) * sizeof(WCHAR)));
            if (!grown) break;
            std::memcpy(grown, text, chars * sizeof(WCHAR));
            LocalFree(text);
            text = grown;
            chars += 32;
            WCHAR title[33] = {};
            if (o) std::memcpy(title, reinterpret_cast<const BYTE*>(o) + offsetof(OEMDEV, WmkInfo.szWmkTitle), 32 * sizeof(WCHAR));
            const FormatArg arg = {true, 0, title};
            FormatChecked(line, 322, entry, &arg, 1);
            piece = line;
        }
        AppendHintLine(text, chars, piece);
    }
    if (tip) {
        TTTOOLINFOW earlier = {};
        earlier.cbSize = sizeof earlier;
        earlier.hwnd = hDlg;
        earlier.uId = RegionToolId(at);
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&earlier));
        AddToolTipWithId(hDlg, tip, text, &at, earlier.uId);
    }
    LocalFree(text);
}

void RefreshStopIconTips(HWND hDlg) {
    MakeTables();
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        HWND icon = GetDlgItem(hDlg, s->nControlId);
        if (!icon) continue;
        ReqDrawStopInfoIcon(hDlg, s->nControlId, nullptr, g_slots);
        if (!s->hTip) continue;
        TipLineBreaks(s->szTip);
        RECT client = {};
        GetClientRect(icon, &client);
        AddToolTip(icon, s->hTip, s->szTip, &client);
    }
    InvalidateRect(hDlg, nullptr, FALSE);
}

void DestroyStopIconToolTips() {
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        if (s->hTip && IsWindow(s->hTip)) DestroyWindow(s->hTip);
        s->hTip = nullptr;
    }
}

DRVEXPORT void WINAPI DispHintControl(HWND hDlg, const void* session, WORD id) { ShowHintText(hDlg, session, id, TRUE); }
DRVEXPORT void WINAPI StoreStopIconRectExp(HWND hDlg) { StoreStopIconRect(hDlg, StopIconSlots()); }
DRVEXPORT HWND WINAPI CreateToolWnd(HWND hDlg) {
    CreateStopIconToolTips(hDlg);
    return CreateToolTipWnd(hDlg);
}
DRVEXPORT void WINAPI ReqDrawStopInfoIconExp(HWND hDlg, int id, const DRAWITEMSTRUCT* item) {
    ReqDrawStopInfoIcon(hDlg, id, item, StopIconSlots());
}
