// The watermark list 1280 of the Stamp/Composition page: the stored watermarks the sheet keeps, the
// chosen watermark's copy in OEMDEV, the owner-drawn items and the size fitting of the chosen text.
#include "pages/document/stamp_lists.h"
#include "settings/registry_change.h"

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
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
#include "pages/document/stamp_lists_sheet.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"

using namespace stamplists;

namespace {

// A stored list as the sheet keeps it: at most `limit` records, the LocalAlloc block freed.
template <class T>
std::vector<T> TakeList(T* list, DWORD count, DWORD limit) {
    // Takes over a LocalAlloc block from the store readers and frees it once the records are
    // copied. A null block gives an empty vector whatever the count says, and records past the
    // limit are dropped.
    std::vector<T> out;
    if (list) out.assign(list, list + (count < limit ? count : limit));
    if (list) LocalFree(list);
    return out;
}

// Fills the sheet's three lists and sets loaded at the very end. When the store names can't be had
// it leaves loaded false, so the next SheetWatermarks call tries again.
void LoadWatermarks(SheetPage* param, SheetWatermarkLists& lists) {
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
    // An empty shared list alone isn't enough: the count value itself must be missing from the
    // printer's data. A list emptied on purpose, with a count still stored, therefore stays empty.
    // The table ends at the first record without a title, and at most 20 records are taken.
    if (lists.shared.empty() && GetPrinterDataW(h, const_cast<LPWSTR>(u"WMInfoCnt"), &type,
                                                reinterpret_cast<BYTE*>(&stored), 4, &got) == ERROR_FILE_NOT_FOUND)
        for (const WatermarkRecord* r = BuiltInWatermarkList(); r && r->szWmkTitle[0] && lists.shared.size() < 20; ++r)
            lists.shared.push_back(*r);
    const DWORD nOwn = ReadUserWatermarks(printer, driver, &own);
    lists.own = TakeList(own, nOwn, kPrivateWatermarksMax);
    // A face the display does not have becomes "Arial".
    for (WatermarkRecord& r : lists.shared) ValidateWatermarkFont(&r);
    for (WatermarkRecord& r : lists.own) ValidateWatermarkFont(&r);
    // The order is read last because it is handed both record lists, with the built-in records and
    // substituted fonts already in place.
    const DWORD nOrder =
        ReadWatermarkOrder(printer, driver, static_cast<DWORD>(lists.shared.size()), lists.shared.data(),
                           static_cast<DWORD>(lists.own.size()), lists.own.data(), &order);
    lists.order = TakeList(order, nOrder, kWatermarkOrderMax);
    // The copies are taken after the built-in fill and the font substitution, so neither counts as
    // a difference when StoreSheetWatermarks compares the lists. Only later edits do.
    lists.sharedAsStored = lists.shared;
    lists.ownAsStored = lists.own;
    lists.orderAsStored = lists.order;
    lists.loaded = true;
}

template <class T>
bool SameList(const std::vector<T>& a, const std::vector<T>& b) {
    // The comparison is bytewise, so T must be a plain record without pointers of its own. Bytes
    // behind a string's terminator count too, which can at worst make equal-looking lists differ
    // and be written again. The empty test keeps a null data pointer away from memcmp.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

// Draws one owner-drawn item: background, optional 16 by 16 mark, then text. A message that
// reports only a focus change draws the focus alone and leaves the rest of the item untouched.
void DrawSharedIconItem(const DRAWITEMSTRUCT* item, const WCHAR* text, bool icon, bool shared) {
    if (item->itemAction & ODA_FOCUS && !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemFocus(item);
        return;
    }
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    DrawItemBackground(item);
    const RECT& r = item->rcItem;
    // The low word of the dialog base units is the average character width, so a width of 8 gives
    // a margin of 4 pixels before the mark and again before the text.
    const int margin = LOWORD(GetDialogBaseUnits()) / 2;
    int x = r.left + margin;
    if (icon) {
        HMODULE lib = MarkImageModule();
        HBITMAP image = LoadBitmapW(lib, MAKEINTRESOURCEW(482)), mask = LoadBitmapW(lib, MAKEINTRESOURCEW(483));
        if (image && mask) {
            HDC mem = CreateCompatibleDC(item->hDC);
            // The mark is centred vertically: an item 20 pixels high puts it 2 pixels below the
            // top. Both bitmaps hold two marks one above the other, the shared one at row 0 and
            // the other at row 16.
            const int y = r.top + (r.bottom - r.top - 16) / 2, row = shared ? 0 : 16;
            HGDIOBJ old = SelectObject(mem, mask);
            // The mask is ANDed first, keeping the background where it is white and clearing it
            // where it is black. The XOR that follows then paints the image into the cleared
            // pixels, so the order of the two copies matters.
            BitBlt(item->hDC, x, y, 16, 16, mem, 0, row, SRCAND);
            SelectObject(mem, image);
            BitBlt(item->hDC, x, y, 16, 16, mem, 0, row, SRCINVERT);
            // The original bitmap goes back before the context is deleted, since a bitmap still
            // selected into a context can't be deleted.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        if (image) DeleteObject(image);
        if (mask) DeleteObject(mask);
        // The text moves right even when a bitmap failed to load, so the names stay aligned across
        // the items.
        x += 16 + margin;
    }
    const COLORREF colour = (item->itemState & ODS_DISABLED)   ? GetSysColor(COLOR_GRAYTEXT)
                            : (item->itemState & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                               : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF oldColour = SetTextColor(item->hDC, colour);
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    RECT t = r;
    t.left = x;
    // DT_NOPREFIX shows an "&" in a name as it is instead of underlining the next character.
    if (text) DrawTextW(item->hDC, text, -1, &t, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    SetBkMode(item->hDC, oldMode);
    SetTextColor(item->hDC, oldColour);
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

// Loads the lists on first use and returns the sheet's own copy, not a snapshot, so changes made
// through the pointer are seen by every later caller. Null comes back only for a null param; after
// a failed load the lists are empty.
SheetWatermarkLists* SheetWatermarks(SheetPage* param) {
    if (!param) return nullptr;
    SheetLists& l = ListsOf(param);
    if (!l.watermarks.loaded) LoadWatermarks(param, l.watermarks);
    return &l.watermarks;
}

// Writes back only the lists that differ from their stored copies. It looks at g_lists directly
// instead of calling SheetWatermarks, so storing never loads lists that nobody used. Nothing to
// store counts as success.
BOOL StoreSheetWatermarks(SheetPage* param) {
    SheetWatermarkLists* lists =
        param && g_lists && g_lists->session == SessionOf(param) ? &g_lists->watermarks : nullptr;
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!lists || !lists->changed || !StoreNames(param, printer, driver)) return TRUE;
    const SheetSession* s = SessionOf(param);
    const bool defaults = s && s->nSheetMode == SHEET_MODE_USER_DEFAULT;
    // The shared list belongs to the printer, so it is not written when a user's defaults are
    // edited over a printer connection. The user's own list and the order still are.
    const bool shared =
        !(defaults && IsPrinterConnection(GetSessionPrinter(param))) && !SameList(lists->shared, lists->sharedAsStored);
    const bool own = !SameList(lists->own, lists->ownAsStored);
    const bool order = !SameList(lists->order, lists->orderAsStored);
    // The three lists as one change.
    RegistryChange change;
    if (!change.on) return FALSE;
    if (shared && !WritePrinterWatermarks(printer, lists->shared.data(), static_cast<DWORD>(lists->shared.size())))
        return FALSE;
    if (own && !WriteUserWatermarks(printer, driver, lists->own.data(), static_cast<DWORD>(lists->own.size())))
        return FALSE;
    if (order && !WriteWatermarkOrder(printer, driver, lists->order.data(), static_cast<DWORD>(lists->order.size())))
        return FALSE;
    if (!change.Keep()) return FALSE;
    // The stored copies and the changed flag move on only after Keep succeeds. After any failure
    // the differences remain, and the next call attempts them again.
    if (shared) lists->sharedAsStored = lists->shared;
    if (own) lists->ownAsStored = lists->own;
    if (order) lists->orderAsStored = lists->order;
    lists->changed = false;
    return TRUE;
}

// Rebuilds the list box in the order list's sequence. Each item is given the address of its entry
// inside the order vector, so anything that adds or removes entries there must be followed by a
// refill. Resetting the content also drops the selection, which ReconcileWatermarkChoice sets
// again.
void FillWatermarkList(HWND page, SheetPage* param) {
    HWND list = List(page, IDC_STAMP_WATERMARK_LIST);
    SheetWatermarkLists* lists = SheetWatermarks(param);
    if (!list || !lists) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const WatermarkOrderEntry& e : lists->order) AddItem(list, e.szName, &e);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Resolves a position to a full record: the entry's bPublic picks the shared or the own list, and
// the first record matching by name is copied out. On FALSE, out is left as it was.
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

BOOL FindWatermarkRecord(HWND page, SheetPage* param, LONG index, WatermarkRecord* out) {
    HWND list = List(page, IDC_STAMP_WATERMARK_LIST);
    SheetWatermarkLists* lists = SheetWatermarks(param);
    // The list's entries stand for the order list's, one for one.
    if (!list || !lists || index >= Count(list) || !ItemOf<WatermarkOrderEntry>(list, index)) return FALSE;
    return FindWatermarkIn(*lists, index, out);
}

// Copies the selected watermark into the settings. The record and its position are written
// together, and only after the lookup succeeds, so they can't disagree. A page without the list
// control succeeds without doing anything, while a list with no selection fails.
BOOL StoreWatermarkChoice(HWND page, SheetPage* param) {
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

// Brings the settings in line with the lists and tells whether anything changed. With three
// entries a saved position of 5 becomes 0. With no entries the lookup fails and the record in the
// settings is kept.
BOOL ReconcileWatermarkIn(const SheetWatermarkLists& lists, OEMDEV* o) {
    BOOL changed = FALSE;
    if (o->wWmkListPos != 0 && o->wWmkListPos >= lists.order.size()) {
        o->wWmkListPos = 0;
        changed = TRUE;
    }
    WatermarkRecord r{};
    // Only title and text decide whether the record is replaced. A record that differs just in
    // size, angle or font stays as the settings have it.
    if (FindWatermarkIn(lists, o->wWmkListPos, &r) &&
        (!SameText(r.szWmkTitle, o->WmkInfo.szWmkTitle, 32) || !SameText(r.szWmkStr, o->WmkInfo.szWmkStr, 129))) {
        o->WmkInfo = r;
        changed = TRUE;
    }
    return changed;
}

// The settings are corrected first, because the control update and the selection both rely on
// them. LB_SETCURSEL sends the page no selection notification, so this doesn't run the page's own
// selection handling.
void ReconcileWatermarkChoice(HWND page, SheetPage* param) {
    HWND list = List(page, IDC_STAMP_WATERMARK_LIST);
    OEMDEV* o = Settings(param);
    SheetWatermarkLists* lists = SheetWatermarks(param);
    if (!list || !o || !lists) return;
    if (ReconcileWatermarkIn(*lists, o)) MarkChanged(page, param, true);
    UpdateOverlayControls(page, param);
    SendMessageW(list, LB_SETCURSEL, o->wWmkListPos, 0);
}

// Restores shared records that stem from the built-in table, matched by szKey without regard to
// case. Records with an empty key and the user's own records are left alone, as are shared records
// that no order entry names.
void ResetBuiltInWatermarksIn(SheetWatermarkLists& lists, const WatermarkRecord* builtIns) {
    for (WatermarkOrderEntry& e : lists.order) {
        if (!e.bPublic) continue;
        for (WatermarkRecord& r : lists.shared) {
            if (!IsSameWatermarkName(&e, &r)) continue;
            for (const WatermarkRecord* b = builtIns; r.szKey[0] && b && b->szWmkTitle[0]; ++b)
                if (SameTextNoCase(b->szKey, r.szKey)) {
                    r = *b;
                    // The order entry is rebuilt from the restored record, because entries find
                    // their records by name and the title may just have changed back.
                    MakeWatermarkOrderEntry(&e, &r, 1);
                    break;
                }
            break;
        }
    }
}

void ResetBuiltInWatermarks(HWND page, SheetPage* param) {
    SheetWatermarkLists* lists = SheetWatermarks(param);
    if (!HasControl(page, IDC_STAMP_WATERMARK_LIST) || !lists) return;
    ResetBuiltInWatermarksIn(*lists, BuiltInWatermarkList());
    lists->changed = true;
}

void DrawWatermarkItem(HWND, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    // An item ID of -1 means the list box is empty and has only the focus to show, so its item
    // data must not be used as a pointer.
    const auto* e =
        item->itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<const WatermarkOrderEntry*>(item->itemData);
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

// Gets the bounding box of the font that Windows picks for lf. It returns false for a face without
// outline metrics, such as a raster font, and then leaves box unset.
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
    // A font or metrics that can't be had count as fitting, so the caller keeps its size instead
    // of shrinking to 1 for nothing. Only a failed measurement of the text itself counts as not
    // fitting.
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
                // The frame width grows with resolution and size: 600 and size 48 give 48.096, and
                // the added 0.5 rounds that to 48.
                const LONG frame = static_cast<LONG>(o->nResoH * 0.00167 * size + 0.5);
                fits = LayoutSampleText(dc, o->nResoH, o->nResoV, tm.tmHeight, extent.cx, text, w.nAngle, w.wFrame,
                                        frame, w.ptWmkPos.x, w.ptWmkPos.y, width, height) != FALSE;
            } else {
                // Positions are percentages of the half width and half height, counted from the
                // centre, with positive y going up. A width of 4000 and x of 50 give 2000 + 1000 =
                // 3000; a height of 6000 and y of 50 give 3000 - 1500 = 1500.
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

// Finds, for each resolution of the model, the largest size not above the chosen one that passes
// Fits. The list in fitted has one size per resolution row, or is empty when the sizes could not
// be worked out.
void FitWatermarkSizes(SheetPage* param, std::vector<WORD>* fitted) {
    if (fitted) fitted->clear();
    const SheetSession* s = SessionOf(param);
    if (!s || (s->dwKind & 0xFF) == 0) return;
    ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(param));
    const OEMDEV* o = Settings(param);
    const ModelData* m = Model();
    // Zero in both fields means no reduction applies. They are cleared before the later exits, so
    // a switched-off watermark or a missing font doesn't leave an earlier result behind.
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
    // Style 4 is both italic and bold: it is tested here along with 2, and again below along with
    // 3.
    const BYTE italic = (w.nStyle == 2 || w.nStyle == 4) ? 1 : 0;
    if (!FindFontByFaceName(dc, w.szFontName, italic, &face)) {
        ReleaseDC(nullptr, dc);
        return;
    }
    std::vector<WORD> sizes;
    for (const ResolutionRecord* r : rows) {
        WORD size = w.wSize;
        for (;;) {
            LOGFONTW lf = face;
            // Points become device pixels: size 12 at 600 gives 100. The negative sign asks for
            // that character height without the internal leading. The angle is stored in degrees
            // while LOGFONT wants tenths, so 45 becomes 450.
            lf.lfHeight = -MulDiv(size, r->nResoV, 72);
            lf.lfEscapement = lf.lfOrientation = w.nAngle * 10;
            if (w.nStyle == 3 || w.nStyle == 4) {
                // A face with a bold outline of its own is set bold; otherwise the bold is simulated.
                LOGFONTW bold = lf;
                bold.lfWeight = 700;
                RECT asFound{}, heavy{};
                // If asking for weight 700 yields the same bounding box as the face found, there
                // is no separate bold outline and the weight stays at 400. A face whose box can't
                // be read is treated the same way.
                const bool own = FontBox(dc, lf, &asFound) && FontBox(dc, bold, &heavy) && !SameBox(asFound, heavy);
                lf.lfWeight = own ? 700 : 400;
            }
            // Where the test never holds the size stops at 1.
            if (Fits(dc, lf, o, text, size) || size <= 1) break;
            // The stop at 1 above also protects this step, since size is an unsigned WORD and
            // would wrap from 0 to 65535.
            --size;
        }
        sizes.push_back(size);
    }
    ReleaseDC(nullptr, dc);
    // Only a reduction at the resolution now set is recorded, and the first such row wins. With a
    // chosen size of 72 and 60 fitting at that resolution, 60 is stored; if 72 fits, the fields
    // keep their zeros.
    for (size_t i = 0; i < rows.size() && area; ++i)
        if (sizes[i] < w.wSize && rows[i]->nResoV == o->nResoV) {
            area->nWatermarkFontResolution = o->nResoV;
            area->nWatermarkFontSize = sizes[i];
            break;
        }
    if (fitted) *fitted = sizes;
}

// For callers that need only the result left in the work area.
void FitWatermarkSize(SheetPage* param) { FitWatermarkSizes(param, nullptr); }
