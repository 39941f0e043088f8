// The watermark list, the overlay form list and the device overlay table of the Stamp/Composition
// page. The list boxes carry pointers into the sheet's lists as item data; the lists live as long as
// the sheet (one sheet of a kind is open at a time in a process).
#include "pages/document/stamp_lists.h"

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_internal.h"
#include "device/bidi_exports.h"
#include "device/devcom_area.h"
#include "device/header_footer.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "win/codepage.h"
#include "texts/ui_texts.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/memory.h"
#include "stores/watermark_store.h"
#include "stores/form_files.h"
#include "ids/stamp_ids.h"

namespace {

constexpr DWORD kFormMax = 100;

// What one sheet keeps: the lists are rebuilt when another sheet asks.
struct SheetLists {
    const void* session = nullptr;
    SheetWatermarkLists watermarks;
    OverlayFormList forms;
    bool formsLoaded = false;
    std::vector<HeaderFooterItem> headerFooter;
    DevOverlayEntry devOverlays[DEV_OVERLAY_ENTRIES];
};
std::unique_ptr<SheetLists> g_lists;
// The page whose overlay information dialog is open (its list shows the sheet's forms).
HWND g_overlayPage = nullptr;

SheetLists& ListsOf(const void* param) {
    const void* session = SessionOf(param);
    if (!g_lists || g_lists->session != session) {
        g_lists.reset(new SheetLists);
        g_lists->session = session;
    }
    return *g_lists;
}

OEMDEV* Settings(const void* param) { return GetDocSettings(param); }
const ModelData* Model() { return ProcModel(); }

// "Software\<vendor>\<driver>\<printer>" of the sheet's printer under the user's key.
bool UserKeyPath(const void* param, WCHAR (&path)[520]) {
    HANDLE printer = GetSessionPrinter(param);
    if (!printer) return false;
    BYTE buffer[0x2000];
    DWORD need = 0;
    if (!GetPrinterW(printer, 2, buffer, sizeof buffer, &need)) return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
    const WCHAR* name = info->pPrinterName ? info->pPrinterName : u"";
    while (*name == u'\\') ++name;
    WCHAR vendor[260];
    GetCompanyName(vendor, 260);
    wsprintfW(path, u"Software\\%s\\%s\\%s", vendor, info->pDriverName ? info->pDriverName : u"", name);
    return true;
}

// The names the stores are kept under: the printer's own name and its driver's.
bool StoreNames(const void* param, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]) {
    HANDLE h = GetSessionPrinter(param);
    return h && GetPrinterName(h, printer, MAX_PATH) && GetDriverName(h, driver);
}

// A stored list as the sheet keeps it: at most `limit` records, the LocalAlloc block freed.
template <class T>
std::vector<T> TakeList(T* list, DWORD count, DWORD limit) {
    std::vector<T> out;
    if (list) out.assign(list, list + (count < limit ? count : limit));
    if (list) LocalFree(list);
    return out;
}

void LoadWatermarks(const void* param, SheetWatermarkLists& lists) {
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!StoreNames(param, printer, driver)) return;
    WatermarkRecord* shared = nullptr;
    WatermarkRecord* own = nullptr;
    WatermarkOrderEntry* order = nullptr;
    HANDLE h = GetSessionPrinter(param);
    const DWORD nShared = ReadPrinterWatermarks(h, &shared);
    lists.shared = TakeList(shared, nShared, kSharedWatermarksMax);
    // A printer that was never initialised (no count stored at all) offers the built-in watermarks
    // until its initialisation writes them.
    DWORD type = 0, stored = 0, got = 0;
    if (lists.shared.empty() &&
        GetPrinterDataW(h, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<BYTE*>(&stored), 4, &got) ==
            ERROR_FILE_NOT_FOUND)
        for (const WatermarkRecord* r = BuiltInWatermarkList(); r && r->szWmkTitle[0] && lists.shared.size() < 20; ++r)
            lists.shared.push_back(*r);
    const DWORD nOwn = ReadUserWatermarks(printer, driver, &own);
    lists.own = TakeList(own, nOwn, kPrivateWatermarksMax);
    // A face the display does not have becomes "Arial".
    for (WatermarkRecord& r : lists.shared) ValidateWatermarkFont(&r);
    for (WatermarkRecord& r : lists.own) ValidateWatermarkFont(&r);
    const DWORD nOrder = ReadWatermarkOrder(printer, driver, static_cast<DWORD>(lists.shared.size()), lists.shared.data(),
                                            static_cast<DWORD>(lists.own.size()), lists.own.data(), &order);
    lists.order = TakeList(order, nOrder, kWatermarkOrderMax);
    lists.loaded = true;
}

HWND List(HWND page, int id) { return page ? GetDlgItem(page, id) : nullptr; }

LRESULT Count(HWND list) { return list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0; }

template <class T>
const T* ItemOf(HWND list, LRESULT i) {
    const LRESULT data = list && i >= 0 ? SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) : LB_ERR;
    return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<const T*>(data);
}

bool SameText(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

// ---- Overlay forms ----------------------------------------------------------------------------------

OverlayForm FormOf(const FormListEntry& e) {
    OverlayForm form{};
    CopyWide(form.szPath, e.pszPath, MAX_PATH);
    const FormFileHeader header = e.header;
    std::memcpy(form.szNameA, header.szName, 64);
    std::memcpy(form.szNameW, reinterpret_cast<const BYTE*>(&header) + offsetof(FormFileHeader, szWideName), 128);
    form.szNameW[63] = 0;
    form.bShared = e.bShared ? TRUE : FALSE;
    return form;
}

// The user's stored list: the registered forms (files gone or of another kind dropped), the shared
// folder's forms when the printer keeps one, or the device overlays of a model that only has those.
void LoadForms(const void* param, OverlayFormList& forms) {
    const ModelData* m = Model();
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!m || !StoreNames(param, printer, driver)) return;
    if (m->Overlay_DlgType == 0) {
        DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), printer, driver);
        for (const DevOverlayListEntry* e = list ? list->pFirst : nullptr; e; e = e->pNext) {
            DeviceForm d{};
            std::memcpy(d.szName, e->szFname, sizeof d.szName);
            std::memcpy(d.szComment, e->szFormName, sizeof d.szComment);
            d.bListed = e->bInDriverList ? TRUE : FALSE;
            d.nLocation = e->dwSrcType;
            forms.device.push_back(d);
        }
        CloseDevOverlayList(list);
        return;
    }
    FormList* list = OpenFormList(ProcVendorKeyName(), printer, driver);
    if (!list) return;
    const DEVOPTION* dev = GetDevOption(param);
    if (dev && m->Overlay_Shared == 1 && dev->nOverlayShared == 1) {
        WCHAR folder[MAX_PATH] = {};
        std::memcpy(folder, dev->szOverlaySharedPath, sizeof folder);
        folder[MAX_PATH - 1] = 0;
        ScanSharedFormFolder(list, folder);
    }
    for (const FormListEntry* e = list->pSharedFirst; e && forms.shared.size() < kFormMax; e = e->pNext)
        forms.shared.push_back(FormOf(*e));
    for (const FormListEntry* e = list->pFirst; e && forms.own.size() < kFormMax; e = e->pNext)
        forms.own.push_back(FormOf(*e));
    CloseFormList(list);
}

const WCHAR* FileNameOf(const WCHAR* path) {
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/') name = p + 1;
    return name;
}

// "<file> (<form name>)", or the file name alone when the form has no name.
void FormText(const OverlayForm& f, WCHAR* out, size_t cap, const WCHAR* lead) {
    WCHAR name[65] = {};
    if (f.szNameA[0]) MultiByteToWideChar(CP_ACP, 0, f.szNameA, -1, name, 64);
    else CopyWide(name, f.szNameW, 65);
    if (name[0]) wsprintfW(out, u"%s%s (%s)", lead, FileNameOf(f.szPath), name);
    else wsprintfW(out, u"%s%s", lead, FileNameOf(f.szPath));
    out[cap - 1] = 0;
}

bool Shared(const ModelData* m) { return m && m->Overlay_Shared == 1; }

bool TwoPageMode(const ModelData* m, const OEMDEV* o) {
    return o->bEnable2p && ((m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 2) ||
                            (m->Overlay_DlgType == 1 && o->bOverlay));
}

const OverlayForm* FormAt(const ModelData* m, const OverlayFormList& forms, LONG pos) {
    return OverlayFormAt(Shared(m), forms, pos);
}

}  // namespace

const OverlayForm* OverlayFormAt(bool shared, const OverlayFormList& forms, LONG pos) {
    if (pos < 0) return nullptr;
    if (shared) {
        const size_t at = static_cast<size_t>(pos);
        if (at < forms.shared.size()) return &forms.shared[at];
        if (at - forms.shared.size() < forms.own.size()) return &forms.own[at - forms.shared.size()];
        return forms.shared.empty() ? nullptr : &forms.shared[0];
    }
    if (forms.own.empty()) return nullptr;
    return static_cast<size_t>(pos) < forms.own.size() ? &forms.own[static_cast<size_t>(pos)] : &forms.own.back();
}

namespace {

void AddItem(HWND list, const WCHAR* text, const void* data) {
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(data));
}

WCHAR g_devText[48];
const WCHAR* DevText(const char* key) {
    const WCHAR* t = DispTableText(FindDispTable("Dlg_DevOverlayInfo"), key);
    CopyWide(g_devText, t ? t : u"", 48);
    return g_devText;
}

}  // namespace

const WCHAR* OverlayInfoLabel(const char* key, const WCHAR* fallback) {
    const WCHAR* t = DispTableText(FindDispTable("Dlg_OverlayInfo"), key);
    return t && t[0] ? t : fallback;
}

void OverlayFormText(const OverlayForm& form, WCHAR* out, size_t cap) { FormText(form, out, cap, u""); }

void DeviceFormText(const DeviceForm& d, WCHAR* out, size_t cap) {
    WCHAR name[48] = {}, comment[64] = {}, where[48] = {};
    MultiByteToWideChar(CP_ACP, 0, d.szName, -1, name, 47);
    MultiByteToWideChar(CP_ACP, 0, d.szComment, -1, comment, 63);
    const ModelData* m = Model();
    for (const OptionWideParamItem* it = m ? m->pOvlForm_Location : nullptr; it && it->szName[0]; ++it)
        if (it->nValue == d.nLocation) {
            CopyWide(where, it->szText, 48);
            break;
        }
    WCHAR text[200];
    if (comment[0]) wsprintfW(text, u"%s (%s) %s", name, comment, where);
    else wsprintfW(text, u"%s %s", name, where);
    CopyWide(out, text, cap);
}

void DrawFormListItem(const DRAWITEMSTRUCT* item, bool icon, bool shared) {
    if (!item || !item->hDC) return;
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    WCHAR text[400] = {};
    if (SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0) < 400)
        SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    DrawSharedIconItem(item, text, icon, shared);
}

// ---- Watermarks -------------------------------------------------------------------------------------

void DrawSharedIconItem(const DRAWITEMSTRUCT* item, const WCHAR* text, bool icon, bool shared) {
    if (item->itemAction & ODA_FOCUS && !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemFocus(item);
        return;
    }
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    DrawItemBackground(item);
    const RECT& r = item->rcItem;
    const int margin = LOWORD(GetDialogBaseUnits()) / 2;
    int x = r.left + margin;
    if (icon) {
        HMODULE lib = MarkImageModule();
        HBITMAP image = LoadBitmapW(lib, MAKEINTRESOURCEW(482)), mask = LoadBitmapW(lib, MAKEINTRESOURCEW(483));
        if (image && mask) {
            HDC mem = CreateCompatibleDC(item->hDC);
            const int y = r.top + (r.bottom - r.top - 16) / 2, row = shared ? 0 : 16;
            HGDIOBJ old = SelectObject(mem, mask);
            BitBlt(item->hDC, x, y, 16, 16, mem, 0, row, SRCAND);
            SelectObject(mem, image);
            BitBlt(item->hDC, x, y, 16, 16, mem, 0, row, SRCINVERT);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        if (image) DeleteObject(image);
        if (mask) DeleteObject(mask);
        x += 16 + margin;
    }
    const COLORREF colour = (item->itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                            : (item->itemState & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                               : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF oldColour = SetTextColor(item->hDC, colour);
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    RECT t = r;
    t.left = x;
    if (text) DrawTextW(item->hDC, text, -1, &t, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    SetBkMode(item->hDC, oldMode);
    SetTextColor(item->hDC, oldColour);
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}


SheetWatermarkLists* SheetWatermarks(const void* param) {
    if (!param) return nullptr;
    SheetLists& l = ListsOf(param);
    if (!l.watermarks.loaded) LoadWatermarks(param, l.watermarks);
    return &l.watermarks;
}

void StoreSheetWatermarks(const void* param) {
    SheetWatermarkLists* lists = param && g_lists && g_lists->session == SessionOf(param) ? &g_lists->watermarks : nullptr;
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!lists || !lists->changed || !StoreNames(param, printer, driver)) return;
    const SheetSession* s = SessionOf(param);
    const bool defaults = s && s->nSheetMode == SHEET_MODE_USER_DEFAULT;
    if (!(defaults && IsPrinterConnection(GetSessionPrinter(param))))
        WritePrinterWatermarks(printer, lists->shared.data(), static_cast<DWORD>(lists->shared.size()));
    WriteUserWatermarks(printer, driver, lists->own.data(), static_cast<DWORD>(lists->own.size()));
    WriteWatermarkOrder(printer, driver, lists->order.data(), static_cast<DWORD>(lists->order.size()));
    lists->changed = false;
}

void FillWatermarkList(HWND page, const void* param) {
    HWND list = List(page, IDC_STAMP_WATERMARK_LIST);
    SheetWatermarkLists* lists = SheetWatermarks(param);
    if (!list || !lists) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const WatermarkOrderEntry& e : lists->order) AddItem(list, e.szName, &e);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

BOOL FindWatermarkIn(const SheetWatermarkLists& lists, LONG index, WatermarkRecord* out) {
    if (!out || index < 0 || static_cast<size_t>(index) >= lists.order.size()) return FALSE;
    const WatermarkOrderEntry& e = lists.order[static_cast<size_t>(index)];
    for (const WatermarkRecord& r : e.bPublic ? lists.shared : lists.own)
        if (IsSameWatermarkName(&e, &r)) {
            *out = r;
            return TRUE;
        }
    return FALSE;
}

BOOL FindWatermarkRecord(HWND page, const void* param, LONG index, WatermarkRecord* out) {
    HWND list = List(page, IDC_STAMP_WATERMARK_LIST);
    SheetWatermarkLists* lists = SheetWatermarks(param);
    // The list's entries stand for the order list's, one for one.
    if (!list || !lists || index >= Count(list) || !ItemOf<WatermarkOrderEntry>(list, index)) return FALSE;
    return FindWatermarkIn(*lists, index, out);
}

BOOL StoreWatermarkChoice(HWND page, const void* param) {
    HWND list = List(page, IDC_STAMP_WATERMARK_LIST);
    OEMDEV* o = Settings(param);
    if (!list) return TRUE;
    if (!o) return FALSE;
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    WatermarkRecord r{};
    if (at < 0 || !FindWatermarkRecord(page, param, static_cast<LONG>(at), &r)) return FALSE;
    o->WmkInfo = r;
    o->wWmkListPos = static_cast<WORD>(at);
    return TRUE;
}

BOOL ReconcileWatermarkIn(const SheetWatermarkLists& lists, OEMDEV* o) {
    BOOL changed = FALSE;
    if (o->wWmkListPos != 0 && o->wWmkListPos >= lists.order.size()) {
        o->wWmkListPos = 0;
        changed = TRUE;
    }
    WatermarkRecord r{};
    if (FindWatermarkIn(lists, o->wWmkListPos, &r) &&
        (!SameText(r.szWmkTitle, o->WmkInfo.szWmkTitle, 32) || !SameText(r.szWmkStr, o->WmkInfo.szWmkStr, 129))) {
        o->WmkInfo = r;
        changed = TRUE;
    }
    return changed;
}

void ReconcileWatermarkChoice(HWND page, const void* param) {
    HWND list = List(page, IDC_STAMP_WATERMARK_LIST);
    OEMDEV* o = Settings(param);
    SheetWatermarkLists* lists = SheetWatermarks(param);
    if (!list || !o || !lists) return;
    if (ReconcileWatermarkIn(*lists, o)) MarkChanged(page, param, true);
    UpdateOverlayControls(page, param);
    SendMessageW(list, LB_SETCURSEL, o->wWmkListPos, 0);
}

void ResetBuiltInWatermarksIn(SheetWatermarkLists& lists, const WatermarkRecord* builtIns) {
    for (WatermarkOrderEntry& e : lists.order) {
        if (!e.bPublic) continue;
        for (WatermarkRecord& r : lists.shared) {
            if (!IsSameWatermarkName(&e, &r)) continue;
            for (const WatermarkRecord* b = builtIns; r.szKey[0] && b && b->szWmkTitle[0]; ++b)
                if (SameTextNoCase(b->szKey, r.szKey)) {
                    r = *b;
                    MakeWatermarkOrderEntry(&e, &r, 1);
                    break;
                }
            break;
        }
    }
}

void ResetBuiltInWatermarks(HWND page, const void* param) {
    SheetWatermarkLists* lists = SheetWatermarks(param);
    if (!HasControl(page, IDC_STAMP_WATERMARK_LIST) || !lists) return;
    ResetBuiltInWatermarksIn(*lists, BuiltInWatermarkList());
    lists->changed = true;
}

void DrawWatermarkItem(HWND, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const auto* e = item->itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<const WatermarkOrderEntry*>(item->itemData);
    if (!e || item->itemData == static_cast<ULONG_PTR>(LB_ERR)) {
        DrawItemFocus(item);
        return;
    }
    DrawSharedIconItem(item, e->szName, true, e->bPublic != 0);
}

namespace {

bool SameBox(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool FontBox(HDC dc, const LOGFONTW& lf, RECT* box) {
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return false;
    HGDIOBJ old = SelectObject(dc, font);
    OUTLINETEXTMETRICW m{};
    const bool ok = GetOutlineTextMetricsW(dc, sizeof m, &m) != 0;
    if (ok) *box = m.otmrcFontBox;
    SelectObject(dc, old);
    DeleteObject(font);
    return ok;
}

// The placement test at one size: every character of the text yields its widths in the font.
bool Fits(HDC dc, const LOGFONTW& lf, const OEMDEV* o, const WCHAR* text, WORD size) {
    const WatermarkRecord& w = o->WmkInfo;
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return true;
    HGDIOBJ old = SelectObject(dc, font);
    bool fits = true;
    TEXTMETRICW tm{};
    SIZE extent{};
    if (SetTextAlign(dc, TA_BASELINE) != GDI_ERROR && GetTextMetricsW(dc, &tm)) {
        if (!GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent)) {
            fits = false;
        } else {
            const LONG width = o->sizPaper.cx - o->rcMargin.left - o->rcMargin.right;
            const LONG height = o->sizPaper.cy - o->rcMargin.top - o->rcMargin.bottom;
            if (w.bMultiStamp) {
                const LONG frame = static_cast<LONG>(o->nResoH * 0.00167 * size + 0.5);
                fits = LayoutSampleText(dc, o->nResoH, o->nResoV, tm.tmHeight, extent.cx, text, w.nAngle, w.wFrame, frame,
                                        w.ptWmkPos.x, w.ptWmkPos.y, width, height) != FALSE;
            } else {
                const LONG c = width / 2, d = height / 2;
                fits = MeasureSampleText(dc, c + w.ptWmkPos.x * c / 100, d - d * w.ptWmkPos.y / 100, text) != FALSE;
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
    return fits;
}

}  // namespace

void FitWatermarkSizes(const void* param, std::vector<WORD>* fitted) {
    if (fitted) fitted->clear();
    const SheetSession* s = SessionOf(param);
    if (!s || (s->dwKind & 0xFF) == 0) return;
    ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(param));
    const OEMDEV* o = Settings(param);
    const ModelData* m = Model();
    if (area) area->nWatermarkFontResolution = area->nWatermarkFontSize = 0;
    if (!o || !m) return;
    const WatermarkRecord& w = o->WmkInfo;
    std::vector<const ResolutionRecord*> rows;
    for (const ResolutionRecord* r = m->pResolution; r && r->szName[0] && rows.size() < 32; ++r) rows.push_back(r);
    if (!o->bWmk) {
        if (fitted) fitted->assign(rows.size(), w.wSize);
        return;
    }
    HDC dc = GetDC(nullptr);
    if (!dc) return;
    WCHAR text[130] = {};
    CopyWide(text, w.szWmkStr, 130);
    LOGFONTW face{};
    const BYTE italic = (w.nStyle == 2 || w.nStyle == 4) ? 1 : 0;
    if (!FindFontByFaceName(dc, nullptr, w.szFontName, italic, &face)) {
        ReleaseDC(nullptr, dc);
        return;
    }
    std::vector<WORD> sizes;
    for (const ResolutionRecord* r : rows) {
        WORD size = w.wSize;
        for (;;) {
            LOGFONTW lf = face;
            lf.lfHeight = -MulDiv(size, r->nResoV, 72);
            lf.lfEscapement = lf.lfOrientation = w.nAngle * 10;
            if (w.nStyle == 3 || w.nStyle == 4) {
                // A face with a bold outline of its own is set bold; otherwise the bold is simulated.
                LOGFONTW bold = lf;
                bold.lfWeight = 700;
                RECT asFound{}, heavy{};
                const bool own = FontBox(dc, lf, &asFound) && FontBox(dc, bold, &heavy) && !SameBox(asFound, heavy);
                lf.lfWeight = own ? 700 : 400;
            }
            // Where the test never holds the size stops at 1.
            if (Fits(dc, lf, o, text, size) || size <= 1) break;
            --size;
        }
        sizes.push_back(size);
    }
    ReleaseDC(nullptr, dc);
    for (size_t i = 0; i < rows.size() && area; ++i)
        if (sizes[i] < w.wSize && rows[i]->nResoV == o->nResoV) {
            area->nWatermarkFontResolution = o->nResoV;
            area->nWatermarkFontSize = sizes[i];
            break;
        }
    if (fitted) *fitted = sizes;
}

void FitWatermarkSize(const void* param) { FitWatermarkSizes(param, nullptr); }

// ---- Overlay forms ----------------------------------------------------------------------------------

OverlayFormList* SheetOverlayForms(const void* param) {
    if (!param) return nullptr;
    SheetLists& l = ListsOf(param);
    if (!l.formsLoaded) {
        LoadForms(param, l.forms);
        l.formsLoaded = true;
    }
    return &l.forms;
}

void ReloadSheetOverlayForms(HWND page, const void* param) {
    if (!param) return;
    // The page's list points into the lists that go now: it is emptied until the page fills it again.
    for (HWND p : {page, g_overlayPage})
        if (HWND list = List(p, IDC_STAMP_OVERLAY_SWITCH_LIST)) SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SheetLists& l = ListsOf(param);
    l.forms = OverlayFormList{};
    LoadForms(param, l.forms);
    l.formsLoaded = true;
}

void FillOverlayList(HWND page, const void* param) {
    HWND list = List(page, IDC_STAMP_OVERLAY_SWITCH_LIST);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    OverlayFormList* forms = SheetOverlayForms(param);
    if (!list || !m || !o || !forms) return;
    const bool hostForms = m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2;
    // The chosen forms are found again by path: a rescan of the shared folder can move them.
    std::u16string chosen, chosen2p;
    if (hostForms && Shared(m)) {
        if (const OverlayForm* f = ItemOf<OverlayForm>(list, o->nFormListPos)) chosen = f->szPath;
        if (o->bEnable2p)
            if (const OverlayForm* f = ItemOf<OverlayForm>(list, o->nFormListPos2p)) chosen2p = f->szPath;
    }
    DEVOPTION* dev = GetDevOption(param);
    const bool folderOn = dev && dev->nOverlayShared == 1;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    WCHAR text[400];
    const bool twoPage = hostForms && TwoPageMode(m, o);
    if (hostForms) {
        if (twoPage) {
            bool single = false;
            for (int k = 0; k < 2 && !single; ++k) {
                AddItem(list, k ? OverlayInfoLabel("OvlInfo_OtherPages", u"OtherPages")
                                : OverlayInfoLabel("OvlInfo_FirstPage", u"FirstPage"),
                        nullptr);
                const LONG pos = k ? o->nFormListPos2p : o->nFormListPos;
                if (pos == -1) {
                    o->bEnable2p = 0;
                    single = true;
                    break;
                }
                if (const OverlayForm* f = FormAt(m, *forms, pos)) {
                    FormText(*f, text, 400, u" ");
                    AddItem(list, text, f);
                }
            }
            if (single) {
                SendMessageW(list, WM_SETREDRAW, TRUE, 0);
                FillOverlayList(page, param);
                return;
            }
        } else {
            if (Shared(m) && folderOn) {
                CheckSharedFolder(dev);
                if (dev->dwOverlaySharedKind & SHARED_FOLDER_READ_ONLY)
                    for (const OverlayForm& f : forms->shared) FormText(f, text, 400, u""), AddItem(list, text, &f);
            }
            for (const OverlayForm& f : forms->own) FormText(f, text, 400, u""), AddItem(list, text, &f);
        }
    } else if (m->Overlay_DlgType == 0) {
        for (const DeviceForm& d : forms->device) {
            if (!d.bListed) continue;
            DeviceFormText(d, text, 400);
            AddItem(list, text, &d);
        }
    }
    // A shared form can be created only in a shared folder that was found writable.
    SetFeatureLockFlag(u"Overlay_Switch", u"Ovl_Host_CreateShare",
                       !(folderOn && dev->dwOverlaySharedKind == SHARED_FOLDER_WRITABLE));
    if (!twoPage && hostForms && Shared(m)) {
        bool found = false, found2p = false;
        for (LRESULT i = 0, n = Count(list); i < n; ++i) {
            const OverlayForm* f = ItemOf<OverlayForm>(list, i);
            if (!f) continue;
            if (!found && !chosen.empty() && chosen == f->szPath) {
                found = true;
                o->nFormListPos = static_cast<LONG>(i);
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            }
            if (!found2p && !chosen2p.empty() && chosen2p == f->szPath) {
                found2p = true;
                o->nFormListPos2p = static_cast<LONG>(i);
            }
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void SelectOverlayListEntry(HWND page, const void* param) {
    HWND list = List(page, IDC_STAMP_OVERLAY_SWITCH_LIST);
    OEMDEV* o = Settings(param);
    if (!list || !o) return;
    if (o->bEnable2p && o->nOverlay_Switch_op == 2) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    const LRESULT n = Count(list);
    if (o->nFormListPos >= n) {
        o->nFormListPos = static_cast<SHORT>(n ? 0 : -1);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
        RefreshPreviewPane(page);
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(o->nFormListPos), 0);
}

BOOL StoreOverlaySelection(HWND page, const void* param) {
    HWND list = List(page, IDC_STAMP_OVERLAY_SWITCH_LIST);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!list || !m || !o) return FALSE;
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at < 0) return FALSE;
    o->nFormListPos = static_cast<SHORT>(at);
    if (m->Overlay_DlgType == 0) {
        if (const DeviceForm* d = ItemOf<DeviceForm>(list, at)) {
            std::memset(o->szOvlFname_PS, 0, sizeof o->szOvlFname_PS);
            MultiByteToWideChar(CP_ACP, 0, d->szName, -1, o->szOvlFname_PS, 40);
            o->dwOvlSrcType = d->nLocation;
        } else {
            std::memset(o->szOvlFname_PS, 0, sizeof o->szOvlFname_PS);
            const OEMDEV* def = GetDefaultSettings(m, param);
            o->dwOvlSrcType = def ? def->dwOvlSrcType : 0;
        }
    }
    return TRUE;
}

void SetOverlayInfoText(HWND page, const void* param) {
    if (!HasControl(page, IDC_STAMP_OVERLAY_SWITCH_EDIT)) return;
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o) return;
    WCHAR text[260] = {};
    if (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 3) {
        const DevOverlayEntry* table = SheetDevOverlayTable(param);
        auto name = [&](LONG n, WCHAR (&out)[48]) {
            if (n >= 1 && n <= DEV_OVERLAY_ENTRIES) CopyWide(out, table[n - 1].szName, 48);
            else CopyWide(out, DevText("DevOvl_Unknown"), 48);
        };
        WCHAR front[48], back[48], surface[48], backLabel[48];
        CopyWide(surface, DevText("DevOvlSurface"), 48);
        CopyWide(backLabel, DevText("DevOvlBack"), 48);
        if (o->DevOvlInfo.bDevOvlSurfacePrint) name(o->DevOvlInfo.DevOvlSurface.nDevOvlNo, front);
        else CopyWide(front, DevText("DevOvl_OFF"), 48);
        if (o->DevOvlInfo.bDevOvlBackPrint)
            name(o->DevOvlInfo.bDevOvlSameSurface ? o->DevOvlInfo.DevOvlSurface.nDevOvlNo : o->DevOvlInfo.DevOvlBack.nDevOvlNo,
                 back);
        else CopyWide(back, DevText("DevOvl_OFF"), 48);
        wsprintfW(text, u"%s\r\n  %s\r\n%s\r\n  %s", surface, front, backLabel, back);
    } else if (o->bEnable2p && (m->Overlay_DlgType == 1 || (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 2))) {
        OverlayFormList* forms = SheetOverlayForms(param);
        for (int k = 0; k < 2 && forms; ++k) {
            const int used = lstrlenW(text);
            const WCHAR* label = k ? OverlayInfoLabel("OvlInfo_OtherPages", u"OtherPages")
                                   : OverlayInfoLabel("OvlInfo_FirstPage", u"FirstPage");
            const LONG pos = k ? o->nFormListPos2p : o->nFormListPos;
            WCHAR line[200] = {};
            const OverlayForm* f = pos == -1 ? nullptr : FormAt(m, *forms, pos);
            if (f) FormText(*f, line, 200, u"  ");
            if (used + lstrlenW(label) + lstrlenW(line) + 6 < 260) wsprintfW(text + used, u"%s\r\n%s\r\n", label, line);
        }
    }
    SetDlgItemTextW(page, IDC_STAMP_OVERLAY_SWITCH_EDIT, text);
}

void DrawOverlayFormItem(HWND page, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const ModelData* m = Model();
    const OEMDEV* o = Settings(PageParam(page));
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    WCHAR text[400] = {};
    SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    const bool twoPageHostPrint = o && o->bEnable2p && o->nOverlay_Switch_op == 2;
    const bool isForm = m && (m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2);
    const auto* f = isForm ? reinterpret_cast<const OverlayForm*>(item->itemData) : nullptr;
    const bool icon = Shared(m) && item->itemData && !twoPageHostPrint;
    DrawSharedIconItem(item, text, icon, f && f->bShared);
}

void OpenOverlayInformation(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o) return;
    if (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 3) {
        if (MyDialogBox(ProcDialogResourceModule(), page, 3108, DevOverlayInfoDlgProc, reinterpret_cast<LPARAM>(param)) == 1)
            SetOverlayInfoText(page, param);
        return;
    }
    const WORD id = m->Overlay_DlgType == 0 ? 195 : m->SoftOverlay_DlgType == 2 ? 212 : 119;
    SetPopupPreviewMode(param, TRUE);
    g_overlayPage = page;
    const LONG answer =
        MyDialogBox(ProcDialogResourceModule(), page, id, OverlayInfoDlgProc, reinterpret_cast<LPARAM>(param));
    g_overlayPage = nullptr;
    SetPopupPreviewMode(param, FALSE);
    if (answer != 1) return;
    FillOverlayList(page, param);
    if (Count(List(page, IDC_STAMP_OVERLAY_SWITCH_LIST)) == 0 && HasControl(page, IDC_STAMP_OVERLAY)) {
        SetCheck(page, IDC_STAMP_OVERLAY, FALSE);
        o->bOverlay = 0;
    }
    SelectOverlayListEntry(page, param);
    if (m->Overlay_DlgType == 0) {
        StoreOverlaySelection(page, param);
    } else {
        SetOverlayInfoText(page, param);
        UpdateOverlayControls(page, param);
    }
    DoConstraintsCore(FALSE, page, StampToolTip(), 0, -1, nullptr, 0);
    ShowHintText(page, param, 104, TRUE);
    MarkChanged(page, param, true);
    UpdateOverlayControls(page, param);
}

void CheckChosenOverlayForms(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    OverlayFormList* forms = SheetOverlayForms(param);
    if (!m || !o || !forms || (m->Overlay_DlgType != 1 && m->Overlay_DlgType != 2)) return;
    WCHAR path[520];
    HKEY key = nullptr;
    const bool opened = UserKeyPath(param, path) && RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
    auto valid = [&](LONG pos) {
        if (!opened || pos < 0) return false;
        WCHAR name[32], form[MAX_PATH] = {};
        wsprintfW(name, u"Form%d", static_cast<int>(pos + 1));
        DWORD type = 0, size = sizeof form - sizeof(WCHAR);
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(form), &size) != ERROR_SUCCESS) return false;
        if (form[0] == u'\\' && form[1] == u'\\') return false;
        FormFileHeader header;
        return ReadFormFileHeader(form, &header) != FALSE;
    };
    const bool ok = (!o->bOverlay && o->nFormListPos < 0) ||
                    (valid(o->nFormListPos) && (!o->bEnable2p || valid(o->nFormListPos2p)));
    if (key) RegCloseKey(key);
    if (ok) return;
    if (!forms->own.empty()) {
        if (o->nFormListPos == 0 && (!o->bEnable2p || o->nFormListPos2p == 0)) return;
        o->nFormListPos = 0;
        if (o->bEnable2p) o->nFormListPos2p = 0;
    } else {
        if (!o->bOverlay && o->nFormListPos == -1 && o->nOverlay_Switch_op != 2) return;
        o->bOverlay = 0;
        o->nFormListPos = -1;
        if (o->nOverlay_Switch_op == 2) o->nOverlay_Switch_op = 0;
    }
    MarkChanged(page, param, true);
}

// ---- Header/footer settings -------------------------------------------------------------------------

std::vector<HeaderFooterItem>& SheetHeaderFooterItems(const void* param) {
    static std::vector<HeaderFooterItem> none;
    if (!param) return none;
    std::vector<HeaderFooterItem>& items = ListsOf(param).headerFooter;
    if (items.empty()) {
        DWORD size = 0;
        const BYTE* list = FindBuiltInList("HFE_SelectDevSetting", 1, &size);
        for (const BYTE* at = list; at && size >= sizeof(OptionItem) && reinterpret_cast<const OptionItem*>(at)->szName[0];
             at += size) {
            HeaderFooterItem item{};
            std::memcpy(&item.row, at, sizeof item.row);
            items.push_back(item);
        }
    }
    return items;
}

void ApplyDeviceHeaderFooter(std::vector<HeaderFooterItem>& items, const BYTE* list, size_t size) {
    // Every item first gets its model text back.
    DWORD rowSize = 0;
    const BYTE* rows = FindBuiltInList("HFE_SelectDevSetting", 1, &rowSize);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].bDevice = 0;
        if (rows && rowSize >= sizeof(OptionItem)) {
            const auto* model = reinterpret_cast<const OptionItem*>(rows + i * rowSize);
            if (model->szName[0]) std::memcpy(items[i].row.szText, model->szText, sizeof items[i].row.szText);
        }
    }
    if (!list || size < HF_DEVICE_LIST_SIZE) return;
    SHORT count = 0;
    std::memcpy(&count, list, sizeof count);
    for (LONG i = 0; i < count && i < HF_DEVICE_ROWS && static_cast<size_t>(i) < items.size(); ++i) {
        const auto* e = reinterpret_cast<const HeaderFooterDeviceEntry*>(list + HF_DEVICE_ENTRY_START + i * HF_DEVICE_ENTRY_SIZE);
        if (std::strncmp(e->szState, "On", sizeof e->szState) != 0) continue;
        CHAR name[sizeof e->szName + 1] = {};
        std::memcpy(name, e->szName, sizeof e->szName);
        // The item record is packed: the text is converted aside and copied in.
        WCHAR text[sizeof items[0].row.szText / sizeof(WCHAR)] = {};
        MultiByteToWideChar(CP_UTF8, 0, name, -1, text, 47);
        text[47] = 0;
        std::memcpy(items[static_cast<size_t>(i)].row.szText, text, sizeof text);
        items[static_cast<size_t>(i)].bDevice = 1;
    }
}

void FetchDeviceHeaderFooter(HWND page, const void* param) {
    BYTE* context = GetSessionWorkArea(param);
    BYTE* buffer = PageContextHeaderFooter(context);
    if (!buffer) return;
    DWORD fetched = 0;
    std::memcpy(&fetched, context + PAGE_CONTEXT_HEADER_FOOTER_VALID, sizeof fetched);
    if (fetched) return;
    QrvxComBlock* block = PageContextComBlock(context);
    if (!FetchPermanentSetting(page, GetSessionPrinter(param), block, GetDevOption(param), Settings(param), context,
                               buffer))
        return;
    SetPageContextHeaderFooterValid(context, TRUE);
    ApplyDeviceHeaderFooter(SheetHeaderFooterItems(param), buffer, HF_DEVICE_LIST_SIZE);
}

void HeaderFooterText(const HeaderFooterItem& item, WCHAR (&text)[48]) {
    static_assert(sizeof item.row.szText >= sizeof text);
    std::memcpy(text, item.row.szText, sizeof text);
    text[47] = 0;
}

void DrawHeaderFooterItem(HWND, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const auto* h = reinterpret_cast<const HeaderFooterItem*>(item->itemData);
    const bool entry = item->itemID != static_cast<UINT>(-1) && h && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (entry && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemBackground(item);
        WCHAR name[48] = {}, text[50] = {};
        HeaderFooterText(*h, name);
        if (h->bDevice) wsprintfW(text, u"*%s", name);
        else CopyWide(text, name, 48);
        DrawIconTextItem(item, h->row.nValueHigh ? h->row.wMarker : static_cast<WORD>(0), text);
    }
    if (!entry || item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

// ---- The device's overlays --------------------------------------------------------------------------

DevOverlayEntry* SheetDevOverlayTable(const void* param) { return param ? ListsOf(param).devOverlays : nullptr; }

namespace {

struct ValueKey {
    const char* value;
    const char* key;
};
const ValueKey kPaperKeys[] = {
    {"A3", "DevOvlQRVX_A3"}, {"B4", "DevOvlQRVX_B4"}, {"A4", "DevOvlQRVX_A4"}, {"B5", "DevOvlQRVX_B5"},
    {"A5", "DevOvlQRVX_A5"}, {"B6", "DevOvlQRVX_B6"}, {"A6", "DevOvlQRVX_A6"}, {"Fls1", "DevOvlQRVX_8x13"},
    {"Fls2", "DevOvlQRVX_8qtr13"}, {"Fls3", "DevOvlQRVX_8half13"}, {"Fls4", "DevOvlQRVX_220330mm"},
    {"Fls5", "DevOvlQRVX_8half13half"}, {"Fls6", "DevOvlQRVX_8hq13qtr"}, {"In11x17", "DevOvlQRVX_11x17inch"},
    {"In8_1_2x14", "DevOvlQRVX_8half14"}, {"In8_1_2x11", "DevOvlQRVX_8half11"},
    {"In7_1_4x10_1_2", "DevOvlQRVX_7qtr10half"}, {"In5_1_2x8_1_2", "DevOvlQRVX_5half8half"},
    {"JapanesePostCard", "DevOvlQRVX_JpnPostcard"}, {"PostCard4x6", "DevOvlQRVX_4x6Postcard"},
    {"8K_3", "DevOvlQRVX_8K"}, {"16K_3", "DevOvlQRVX_16K"}, {"PhotoE", "DevOvlQRVX_E_Size"},
    {"PhotoL", "DevOvlQRVX_L_Sise"}, {"9x13", "DevOvlQRVX_9cm13cm"}, {"10x15", "DevOvlQRVX_10cm15cm"},
    {"13x18", "DevOvlQRVX_13cm18cm"}, {"In4x6", "DevOvlQRVX_4x6inch"}, {"In3x5", "DevOvlQRVX_3x5inch"},
    {"In225x325", "DevOvlQRVX__2qtr13qtr1"}, {"Custom", "DevOvlQRVX_UserPaper"}, {"Unknown", "DevOvl_Unknown"},
    {"Unidentified", "DevOvl_Unknown"}, {nullptr, nullptr}};
const ValueKey kOrientationKeys[] = {
    {"Sef", "DevOvlQRVX_Landscape"}, {"Lef", "DevOvlQRVX_Portrait"}, {"Unidentified", "DevOvl_Unknown"}, {nullptr, nullptr}};
const ValueKey kColorKeys[] = {
    {"Black", "DevOvlQRVX_Black"}, {"FullColor", "DevOvlQRVX_FullColor"}, {"Unidentified", "DevOvl_Unknown"}, {nullptr, nullptr}};
const ValueKey kResolutionKeys[] = {{"Dpi600x600", "DevOvlQRVX_600dpi"}, {"Unidentified", "DevOvl_Unknown"}, {nullptr, nullptr}};

// One record of the device's overlay list.
constexpr size_t kRecord = 184, kRecordsAt = 4;
constexpr size_t kNumber = 0, kRegistered = 4, kName = 5, kPaper = 37, kOrientation = 69, kColor = 101,
                 kInfoNumber = 133, kInfoText1 = 135, kInfoText2 = 143, kResolution = 151;

void DefaultName(LONG n, WCHAR (&out)[48]) {
    std::memset(out, 0, sizeof out);
    DWORD size = 0;
    const BYTE* list = FindBuiltInList("DevOvlSurfaceSelName", 1, &size);
    for (const BYTE* at = list; at && size && reinterpret_cast<const OptionItem*>(at)->szName[0]; at += size) {
        const auto* item = reinterpret_cast<const OptionItem*>(at);
        if (item->nValue == n) {
            CopyWide(out, item->szText, 48);
            return;
        }
    }
}

void SetTexts(DevOverlayEntry& e, const WCHAR* text) {
    for (WCHAR* field : {e.szPaper, e.szOrientation, e.szColor, e.szInfo, e.szResolution}) CopyWide(field, text, 48);
}

void CopyField(const BYTE* rec, size_t at, size_t n, char* out) {
    std::memcpy(out, rec + at, n);
    out[n] = 0;
}

}  // namespace

const char* DevOverlayValueKey(int field, const char* value) {
    const ValueKey* table = field == 0 ? kPaperKeys : field == 1 ? kOrientationKeys : field == 2 ? kColorKeys : kResolutionKeys;
    for (const ValueKey* k = table; value && k->value; ++k)
        if (SameTextNoCase(k->value, value)) return k->key;
    return "DevOvl_Unknown";
}

void FillDevOverlayTable(DevOverlayEntry* table, const BYTE* list, DWORD size) {
    if (!table) return;
    for (LONG i = 0; i < DEV_OVERLAY_ENTRIES; ++i) {
        DevOverlayEntry& e = table[i];
        e.bPresent = 0;
        DefaultName(i + 1, e.szName);
        SetTexts(e, DevText("DevOvl_Unknown"));
    }
    if (list && size >= DEV_OVERLAY_LIST_BYTES) {
        WORD count = 0;
        std::memcpy(&count, list, 2);
        for (DWORD r = 0; r < count && r < DEV_OVERLAY_ENTRIES; ++r) {
            const BYTE* rec = list + kRecordsAt + r * kRecord;
            LONG number = 0;
            std::memcpy(&number, rec + kNumber, 4);
            if (number < 1 || number > DEV_OVERLAY_ENTRIES || !rec[kRegistered]) continue;
            DevOverlayEntry& e = table[number - 1];
            e.bPresent = 1;
            char name[33], value[33];
            CopyField(rec, kName, 32, name);
            std::memset(e.szName, 0, sizeof e.szName);
            e.szName[0] = u'*';
            MultiByteToWideChar(CP_UTF8, 0, name, -1, e.szName + 1, 46);
            e.szName[47] = 0;
            const size_t fields[4] = {kPaper, kOrientation, kColor, kResolution};
            WCHAR* out[4] = {e.szPaper, e.szOrientation, e.szColor, e.szResolution};
            for (int f = 0; f < 4; ++f) {
                CopyField(rec, fields[f], 32, value);
                CopyWide(out[f], DevText(DevOverlayValueKey(f, value)), 48);
            }
            WORD infoNumber = 0;
            std::memcpy(&infoNumber, rec + kInfoNumber, 2);
            char t1[9], t2[9];
            CopyField(rec, kInfoText1, 8, t1);
            CopyField(rec, kInfoText2, 8, t2);
            if (infoNumber && t1[0] && t2[0]) {
                WCHAR w1[9] = {}, w2[9] = {};
                MultiByteToWideChar(CP_ACP, 0, t1, -1, w1, 9);
                MultiByteToWideChar(CP_ACP, 0, t2, -1, w2, 9);
                wsprintfW(e.szInfo, u"%d/%s/%s", static_cast<int>(infoNumber), w1, w2);
            } else {
                CopyWide(e.szInfo, DevText("DevOvl_Unknown"), 48);
            }
        }
    }
    for (LONG i = 0; list && i < DEV_OVERLAY_ENTRIES; ++i)
        if (!table[i].bPresent) SetTexts(table[i], DevText("DevOvl_OFF"));
}

void ResetDevOverlayTable(HWND, const void* param) { FillDevOverlayTable(SheetDevOverlayTable(param), nullptr, 0); }

void FormatDevOverlayInfo(HWND, const void* param) {
    void* context = GetSessionWorkArea(param);
    BYTE* list = PageContextOverlayList(context);
    FillDevOverlayTable(SheetDevOverlayTable(param), list, list ? DEV_OVERLAY_LIST_BYTES : 0);
}

BOOL RefreshDevOverlayInfo(HWND page, const void* param, LONG variant) {
    ResetDevOverlayTable(page, param);
    BYTE* context = GetSessionWorkArea(param);
    BYTE* list = PageContextOverlayList(context);
    if (!list) return FALSE;
    QrvxComBlock* block = PageContextComBlock(context);
    const BOOL ok = variant ? FetchOverlayListWithMessages(page, GetSessionPrinter(param), block, GetDevOption(param),
                                                           Settings(param), context, list)
                            : FetchOverlayList(page, GetSessionPrinter(param), block, GetDevOption(param),
                                               Settings(param), context, list);
    if (!ok) return FALSE;
    if (DevcomArea* a = DevcomAreaOf(context)) a->bOverlayValid = 1;
    FormatDevOverlayInfo(page, param);
    return TRUE;
}
