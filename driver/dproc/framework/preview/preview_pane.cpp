// The preview pane's control logic: views, the printer view's scrolling, the device link.
#include "framework/preview/preview_pane.h"

#include <cstring>

#include "framework/page_neighbours.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "base/system_services.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "framework/preview/function_view.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/prsht.h"
#include "win/user.h"
#include "ids/device_configure_ids.h"
#include "ids/layout_popups_ids.h"

namespace {

// Chooses what the preview control shows and runs the printer view's scroll bars, the view switch
// and the device link. PreviewPaneCommonProc reacts to page messages: WM_INITDIALOG subclasses the
// control, while activation and the switch button bring bars and caption in line with
// bPrinterView. DrawPreviewPane reads the same flag and the page id to pick the paper, quality or
// printer picture. The session's PreviewPaneState ties these together: Scroll stores offsets there
// and DrawPrinterPicture applies them. A control must be subclassed before UpdatePreviewScrollBars
// can act, because that function finds it through its subclass row.
PFN_DrawPrinterView g_drawer = nullptr;  // UI thread only

// The drawer set by SetPrinterViewDrawer wins. A null result makes DrawPrinterPicture return
// without drawing.
PFN_DrawPrinterView PrinterDrawer() {
    return g_drawer ? g_drawer : reinterpret_cast<PFN_DrawPrinterView>(DDProcEntryPoint(DD_DrawPrinterView));
}

// On the Quality pages the paper view is the quality image unless the model chooses colour in a combo.
bool QualityImageIsPaperView() {
    const ModelData* m = ProcModel();
    return !(m && m->ColorDevice && m->SelectColorUI == 1);
}

PreviewSubclassEntry* RowOfControl(PreviewPaneState* p, HWND control) {
    if (!p) return nullptr;
    // The second bound keeps the search inside the array whatever the stored count says.
    for (LONG i = 0; i < p->nSubclass && i < PREVIEW_SUBCLASS_ROWS; ++i)
        if (p->Subclass[i].hControl == control) return &p->Subclass[i];
    return nullptr;
}

PreviewSubclassEntry* RowOfPage(PreviewPaneState* p, HWND page) {
    if (!p) return nullptr;
    for (LONG i = 0; i < p->nSubclass && i < PREVIEW_SUBCLASS_ROWS; ++i)
        if (p->Subclass[i].hPage == page) return &p->Subclass[i];
    return nullptr;
}

// One step of a scroll bar (horizontal or vertical alike).
void Scroll(HWND control, WPARAM wp, int bar) {
    PreviewPaneState* p = PreviewState(PageOf(GetParent(control)));
    SCROLLINFO si;
    std::memset(&si, 0, sizeof si);
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(control, bar, &si)) return;
    // Furthest position: a range of 928 with a page of 400 gives 528.
    const LONG max = si.nMax - static_cast<LONG>(si.nPage);
    const LONG old = si.nPos;
    LONG pos = old;
    // The horizontal codes have the same values as their vertical counterparts (SB_LINELEFT equals
    // SB_LINEUP), so one switch serves both bars.
    switch (LOWORD(wp)) {
        case SB_LINELEFT: pos = old - 10; break;
        case SB_LINERIGHT: pos = old + 10; break;
        case SB_PAGELEFT: pos = old - static_cast<LONG>(si.nPage); break;
        case SB_PAGERIGHT: pos = old + static_cast<LONG>(si.nPage); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: pos = HIWORD(wp); break;
        case SB_LEFT: pos = si.nMin; break;
        case SB_RIGHT: pos = max; break;
        default: break;
    }
    // The upper limit is applied first: when the page is larger than the range, max is negative
    // and the second test still brings pos back to nMin.
    if (pos > max) pos = max;
    if (pos < si.nMin) pos = si.nMin;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(control, bar, &si, TRUE);
    if (p) {
        if (bar == SB_HORZ)
            p->nScrollX = pos;
        else
            p->nScrollY = pos;
        // Marks the position as chosen, so that UpdatePreviewScrollBars keeps it instead of
        // centring the picture again.
        p->bScrollSet = 1;
    }
    if (pos != old) InvalidateRect(control, nullptr, FALSE);
}

void SetBar(HWND control, int bar, LONG max, LONG page, LONG pos) {
    SCROLLINFO si;
    std::memset(&si, 0, sizeof si);
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = max;
    // nPage is unsigned; a negative page would turn into a huge one.
    si.nPage = static_cast<UINT>(page < 0 ? 0 : page);
    si.nPos = pos;
    SetScrollInfo(control, bar, &si, TRUE);
}

// Plain ASCII ranges, independent of the locale, so look-alike Unicode digits and letters are
// refused.
bool HexDigit(WCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool HostChar(WCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

void DrawPrinterPicture(LONG pageId, HWND page, HDC hdc, LPCRECT item, SheetPage* sheet, BYTE mode) {
    PFN_DrawPrinterView draw = PrinterDrawer();
    if (!draw) return;
    PrinterViewInfo info;
    // BuildPrinterViewInfo only sets what applies and may return early, so the record has to start
    // zeroed.
    std::memset(&info, 0, sizeof info);
    const PreviewPaneState* p = PreviewState(sheet);
    const bool moved = GetPreviewControl(pageId, page) != nullptr;
    POINT old = {0, 0};
    // A scroll position of 100 puts the origin at -100 and so moves the picture 100 pixels to the
    // left.
    if (moved) SetViewportOrgEx(hdc, p ? -p->nScrollX : 0, p ? -p->nScrollY : 0, &old);
    const RECT inner = {item->left + 2, item->top + 2, item->right - 2, item->bottom - 2};
    BuildPrinterViewInfo(mode, sheet, &info);
    const LONG w = inner.right - inner.left, h = inner.bottom - inner.top;
    // The target is at least 928 wide: an inner width of 400 still gives 928, with the rest
    // reached by scrolling, while 1000 stays 1000.
    const RECT target = {inner.left, inner.top, inner.left + (w > PRINTER_VIEW_WIDTH ? w : PRINTER_VIEW_WIDTH),
                         inner.top + (h > 0 ? h : 0)};
    draw(hdc, &target, &info);
    // The origin returns to zero before the frame is drawn, so the frame stays at the control's
    // edge while the picture scrolls.
    if (moved) SetViewportOrgEx(hdc, 0, 0, nullptr);
    DrawPreviewFrame(hdc, item);
}

}  // namespace

void SetPrinterViewDrawer(PFN_DrawPrinterView drawer) { g_drawer = drawer; }

// Null also steers the callers: DrawPrinterPicture then applies no scroll offset, and
// SubclassPreviewScroll leaves the page alone.
HWND GetPreviewControl(LONG pageId, HWND page) {
    int id = 0;
    switch (pageId) {
        case 100:
        case 101:
        case 104:
        case 109:
        case 110:
        case 112:
        case 113:
        case 161:
        case 171:
        case 187:
        case 190:
        case 200:
        case 201:
        case 202:
        case 203:
        case 204:
        case 206:
        case 2288: id = IDC_LAYOUT_POPUPS_PREVIEW; break;
        case 105:
        case 196:
        case 205:
        case 2531: id = 1236; break;
        case 102:
        case 107:
        case 156:
        case 157:
        case 207:
        case 208: id = IDC_DEVICE_CONFIGURE_DEVICE_PICTURE; break;
        default: return nullptr;
    }
    return page ? GetDlgItem(page, id) : nullptr;
}

// Converts the address to wide characters, decides between host name and IPv6, checks every
// character and only then assembles the text. url is emptied first, so each later failure leaves
// an empty string.
BOOL BuildDeviceUrl(const CHAR* address, WCHAR* url, int capacity) {
    if (!url || capacity <= 0) return FALSE;
    url[0] = 0;
    if (!address || !address[0]) return FALSE;
    WCHAR wide[65] = {};
    CHAR bounded[65] = {};
    // Takes at most 64 bytes into a zeroed buffer of 65, so the text is terminated even when the
    // address fills its field.
    std::memcpy(bounded, address, strnlen(address, 64));
    if (MultiByteToWideChar(CP_ACP, 0, bounded, -1, wide, 65) <= 0) return FALSE;
    bool ipv6 = false;
    // A colon alone marks IPv6, so a host name with a port is judged by the IPv6 rule:
    // "printer:80" fails at the "p", which is no hex digit.
    for (const WCHAR* c = wide; *c; ++c)
        if (*c == u':' || *c == u'%') ipv6 = true;
    if (ipv6) {
        for (WCHAR* c = wide; *c; ++c)
            if (*c == u'%') {
                *c = 0;  // the zone index stays on this machine
                break;
            }
    }
    // Only host and IP characters reach the shell: anything else could make the text another command.
    if (!wide[0]) return FALSE;
    // The dot is allowed in IPv6 for the form that ends in an IPv4 address.
    for (const WCHAR* c = wide; *c; ++c)
        if (ipv6 ? !(HexDigit(*c) || *c == u':' || *c == u'.') : !HostChar(*c)) return FALSE;
    const WCHAR* head = ipv6 ? u"http://[" : u"http://";
    const WCHAR* tail = ipv6 ? u"]/" : u"/";
    int n = 0;
    auto put = [&](const WCHAR* s) {
        for (; *s; ++s) {
            // Keeps one place free for the terminator.
            if (n >= capacity - 1) return false;
            url[n++] = *s;
        }
        return true;
    };
    const bool ok = put(head) && put(wide) && put(tail);
    // A text that did not fit is dropped whole; a cut address could name another host.
    url[ok ? n : 0] = 0;
    return ok;
}

void PreviewPaneCommonProc(LONG pageId, HWND page, UINT message, WPARAM wp, LPARAM lp) {
    if (!page) return;
    // A high word of 0 is a button click (BN_CLICKED); other notifications of the same controls
    // fall through.
    if (message == WM_COMMAND && HIWORD(wp) == 0) {
        SheetPage* sheet = PageOf(page);
        if (LOWORD(wp) == PREVIEW_SWITCH_ID) {
            PreviewPaneState* p = PreviewState(sheet);
            if (!p) return;
            p->bPrinterView = p->bPrinterView ? 0 : 1;
            UpdatePreviewScrollBars(pageId, page, sheet, p->bPrinterView);
            SetViewSwitchCaption(pageId, page, p->bPrinterView);
            RefreshPreviewPane(page);
        } else if (LOWORD(wp) == PREVIEW_LINK_ID) {
            const FrameworkWorkArea* w = FrameworkArea(sheet);
            // Large enough for the longest result: 8 characters in front, 64 of address, 2 behind
            // and the terminator make 75.
            WCHAR url[80];
            if (w && BuildDeviceUrl(w->szDeviceAddress, url, 80)) ShellOpen(page, url);
        }
        return;
    }
    // PSN codes are negative numbers while the header's code is unsigned, hence the cast. The view
    // flag belongs to the session, so another page may have switched it since this one was last
    // active; bars and caption are set again here.
    if (message == WM_NOTIFY && lp && reinterpret_cast<const NMHDR*>(lp)->code == static_cast<UINT>(PSN_SETACTIVE)) {
        SheetPage* sheet = PageOf(page);
        const PreviewPaneState* p = PreviewState(sheet);
        const LONG view = p ? p->bPrinterView : 0;
        UpdatePreviewScrollBars(pageId, page, sheet, view);
        SetViewSwitchCaption(pageId, page, view);
        return;
    }
    if (message == WM_INITDIALOG) {
        SheetPage* sheet = PageOf(lp);
        // Has to precede UpdatePreviewScrollBars, which does nothing for a page without a subclass
        // row.
        SubclassPreviewScroll(pageId, page, sheet);
        PreviewPaneState* p = PreviewState(sheet);
        UpdatePreviewScrollBars(pageId, page, sheet, p ? p->bPrinterView : 0);
        // The address is asked for once per session state, by the first page initialised; the flag
        // is set whatever the outcome.
        if (p && !p->bAddressFetched) {
            UpdateDeviceAddress(page, sheet);
            p->bAddressFetched = 1;
        }
        const ModelData* m = ProcModel();
        if (m && m->HeaderFooterNumber_HeaderFooter) ConvertHeaderFooterSetting(sheet);
    }
}

void DrawPreviewPane(LONG pageId, HWND page, HDC hdc, LPCRECT item, SheetPage* sheet, DWORD flags) {
    if (!hdc || !item) return;
    // These two pages show the printer whatever the view switch says, and with mode 0, so no
    // document settings enter the picture.
    if (pageId == 156 || pageId == 157) {
        DrawPrinterPicture(pageId, page, hdc, item, sheet, 0);
        return;
    }
    const PreviewPaneState* p = PreviewState(sheet);
    if (p && p->bPrinterView) {
        DrawPrinterPicture(pageId, page, hdc, item, sheet, 1);
        return;
    }
    // Compared as a whole value, not as a bit: the flag combined with others would not select the
    // snapshot. The printer views above ignore it.
    const BOOL snapshot = flags == PREVIEW_POPUP_FLAG;
    if ((pageId == 105 || pageId == 196) && QualityImageIsPaperView())
        DrawQualityImage(hdc, item, sheet, snapshot);
    else
        DrawPaperView(hdc, item, sheet, snapshot);
}

void RefreshPreviewPane(HWND window) {
    if (!window) return;
    // A window that holds the frame control is taken as the page itself, any other as a child of
    // it.
    HWND page = GetDlgItem(window, PREVIEW_FRAME_ID) ? window : GetParent(window);
    HWND frame = page ? GetDlgItem(page, PREVIEW_FRAME_ID) : nullptr;
    RECT r;
    if (frame && GetWindowRect(frame, &r)) {
        // The rectangle is passed as two points and turned from screen into page coordinates,
        // which InvalidateRect expects.
        MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&r), 2);
        InvalidateRect(page, &r, FALSE);
        return;
    }
    InvalidateRect(window, nullptr, FALSE);
}

// Fills the record in stages: the option tables for both modes, then for a document page the
// source, output tray, finishing, covers and folding. Nothing is cleared here, so the caller hands
// in a zeroed record.
void BuildPrinterViewInfo(BYTE mode, SheetPage* sheet, PrinterViewInfo* info) {
    const DEVOPTION* devOption = sheet ? GetDevOption(sheet) : nullptr;
    if (!info || !devOption) return;
    info->byMode = mode;
    info->pDeviceOptions = ProcDeviceOptionTable();
    info->pDevOption = devOption;
    if (mode == 0) return;
    const OEMDEV* s = GetDocSettings(sheet);
    if (!s) return;
    const PreviewPaneState* p = PreviewState(sheet);
    // A held value takes precedence over the live setting, slot by slot. It is stored as bytes,
    // hence the memcpy into a LONG.
    auto value = [&](PrinterViewHeldSlot slot, LONG live) -> LONG {
        if (!p || !p->PrinterHeld[slot].bHeld) return live;
        LONG v;
        std::memcpy(&v, p->PrinterHeld[slot].Value, sizeof v);
        return v;
    };
    // Both sides of the comparison are narrowed to 16 bits, so 65535 and -1 count as the same
    // source.
    const SHORT source = static_cast<SHORT>(value(HELD_DEFAULT_SOURCE, s->nDefaultSource));
    const ModelData* m = ProcModel();
    for (const InTrayItem* row = m ? m->pInTray : nullptr; row && row->szName[0]; ++row) {
        if (static_cast<SHORT>(row->nValue) != source) continue;
        // The last byte is left alone; the zero already there ends the string.
        std::memcpy(info->szPaperSource, row->szName, sizeof info->szPaperSource - 1);
        break;
    }
    const LONG out = value(HELD_OUT_BIN, s->nOutBin);
    // Each row lists the two codes that light one tray, and its index is the place in bOutput: 260
    // and 271 both set bOutput[1]. The last three trays have a single code, written twice.
    static const LONG kOut[15][2] = {{258, 259}, {260, 271}, {261, 272}, {262, 274}, {263, 276},
                                     {264, 273}, {265, 275}, {266, 277}, {267, 278}, {268, 279},
                                     {269, 280}, {270, 281}, {282, 282}, {283, 283}, {284, 284}};
    for (int i = 0; i < 15; ++i)
        if (out == kOut[i][0] || out == kOut[i][1]) info->bOutput[i] = 1;
    if (value(HELD_CENTER_STAPLE_FOLD, s->bCenterStapleFold)) info->bCenterStapleFold = 1;
    if (value(HELD_RING_BINDING, s->bRingBinding)) info->bRingBinding = 1;
    if (value(HELD_PERFECT_BINDING, s->bPerfectBinding)) info->bPerfectBinding = 1;
    // Trimming has no held slot here and is read live.
    if (s->bTrim) info->bTrim = 1;
    auto cover = [&](LONG on, LONG tray) {
        // Tray 1003 sets entry 2. Flags are only ever set, so front and back cover may share a
        // tray.
        if (on && tray >= 1001 && tray <= 1005) info->bInserterCover[tray - 1001] = 1;
    };
    cover(value(HELD_FRONT_COVER_ON, s->CoverMFP.bPIFCover), value(HELD_FRONT_COVER_TRAY, s->CoverMFP.nPIFCoverTray));
    cover(value(HELD_BACK_COVER_ON, s->CoverMFP.bPIBCover), value(HELD_BACK_COVER_TRAY, s->CoverMFP.nPIBCoverTray));
    const LONG folding = value(HELD_FOLDING_ON, s->bFolding);
    info->bFolding = folding;
    // The folding mode counts only while folding is on.
    if (!folding) return;
    const LONG mode2 = value(HELD_FOLDING_MODE, s->nFoldingMode);
    // The mode is an index into its group: mode 9 sets bFold7to12[2]. A mode outside 1 to 15 sets
    // no flag.
    if (mode2 == 1 || mode2 == 2)
        info->bFold1to2[mode2 - 1] = 1;
    else if (mode2 >= 3 && mode2 <= 6)
        info->bFold3to6[mode2 - 3] = 1;
    else if (mode2 >= 7 && mode2 <= 12)
        info->bFold7to12[mode2 - 7] = 1;
    else if (mode2 == 13 || mode2 == 14)
        info->bFold13to14[mode2 - 13] = 1;
    else if (mode2 == 15)
        info->bFold15 = 1;
}

// The caption names the view a click would bring, not the one on screen, so the paper view is
// labelled with the "ViewPrinter" text. Without a matching table row the old caption stays.
void SetViewSwitchCaption(LONG pageId, HWND page, LONG printerView) {
    if (!page || !GetDlgItem(page, PREVIEW_SWITCH_ID)) return;
    const char* key = "ViewPrinter";
    if (printerView)
        key = (pageId == 105 || pageId == 196 || pageId == 2531) && QualityImageIsPaperView() ? "ViewQuality"
                                                                                              : "ViewPaper";
    const DispStringEntry* table = FindDispTable("Property_0");
    for (const DispStringEntry* e = table; e && e->nIds[0]; ++e) {
        // The comparison is bounded by the key field, so it does not run past a key that fills the
        // field.
        if (e->nIds[0] != PREVIEW_SWITCH_ID || std::strncmp(e->szKey, key, sizeof e->szKey) != 0) continue;
        // One character more than the table's text, so a text of full length is still terminated.
        WCHAR text[DISP_STRING_CHARS + 1] = {};
        std::memcpy(text, e->szText, sizeof e->szText);
        SetDlgItemTextW(page, PREVIEW_SWITCH_ID, text);
        return;
    }
}

// Reads the style bit because IsWindowVisible would also require every parent window to be
// visible.
void UpdateDeviceLinkButton(HWND page, SheetPage* sheet) {
    HWND button = page ? GetDlgItem(page, PREVIEW_LINK_ID) : nullptr;
    if (!button) return;
    const FrameworkWorkArea* w = FrameworkArea(sheet);
    // The button's own visibility: a page is activated before the sheet shows it.
    EnableWindow(button, w && w->szDeviceAddress[0] && (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) != 0);
}

void SubclassPreviewScroll(LONG pageId, HWND page, SheetPage* sheet) {
    PreviewPaneState* p = PreviewState(sheet);
    HWND control = GetPreviewControl(pageId, page);
    if (!page || !sheet || !p || !control) return;
    // With the rows used up the control keeps its own procedure, and the page gets no scroll bars.
    if (p->nSubclass >= PREVIEW_SUBCLASS_USED) return;
    PreviewSubclassEntry& row = p->Subclass[p->nSubclass++];
    row.hPage = page;
    row.hControl = control;
    // Stored before the procedure is replaced: from then on PreviewScrollWndProc needs this row to
    // pass messages on.
    row.pPrevious = reinterpret_cast<PREVIEW_WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PreviewScrollWndProc));
}

// Finds the control's row again for every message, through its parent page's session. Scroll
// messages end here; the rest go to the procedure stored in the row, or to the default one when
// there is no row.
LRESULT CALLBACK PreviewScrollWndProc(HWND control, UINT message, WPARAM wp, LPARAM lp) {
    const PreviewSubclassEntry* row = RowOfControl(PreviewState(PageOf(GetParent(control))), control);
    if (!row || !row->pPrevious) return DefWindowProcW(control, message, wp, lp);
    if (message == WM_HSCROLL) {
        ScrollPreviewHorz(control, wp);
        return 0;
    }
    if (message == WM_VSCROLL) {
        ScrollPreviewVert(control, wp);
        return 0;
    }
    // GetWindowLongPtrW may return a handle instead of a real address, which only CallWindowProcW
    // can resolve.
    return CallWindowProcW(reinterpret_cast<WNDPROC>(row->pPrevious), control, message, wp, lp);
}

void ScrollPreviewHorz(HWND control, WPARAM wp) { Scroll(control, wp, SB_HORZ); }
void ScrollPreviewVert(HWND control, WPARAM wp) { Scroll(control, wp, SB_VERT); }

// Shows the bars and enables the control for the printer view, or hides and disables them for the
// paper view.
void UpdatePreviewScrollBars(LONG, HWND page, SheetPage* sheet, LONG printerView) {
    PreviewPaneState* p = PreviewState(sheet);
    const PreviewSubclassEntry* row = RowOfPage(p, page);
    if (!row || !row->hControl) return;
    HWND control = row->hControl;
    if (!printerView) {
        // An empty range makes Windows hide the bar.
        SetBar(control, SB_HORZ, 0, 0, 0);
        SetBar(control, SB_VERT, 0, 0, 0);
        EnableWindow(control, FALSE);
        return;
    }
    RECT r;
    if (!GetWindowRect(control, &r)) return;
    // Measured from the window rectangle, which does not change when bars appear, so repeated
    // calls give the same result. The bars' own thickness is taken off below.
    LONG w = r.right - r.left - 2, h = r.bottom - r.top - 2;
    if (w < PRINTER_VIEW_WIDTH) h -= GetSystemMetrics(SM_CYHSCROLL);
    if (h < 0) w -= GetSystemMetrics(SM_CXVSCROLL);
    // Only the first call centres the picture; the offsets are shared by the session's pages, so
    // later calls and other pages keep them.
    if (!p->bScrollSet) {
        p->bScrollSet = 1;
        // With a width of 398 the picture starts at (928 - 398) / 2 = 265, so its middle is in
        // view; a control wider than 928 gives 0.
        p->nScrollX = (PRINTER_VIEW_WIDTH - w) / 2;
        if (p->nScrollX < 0) p->nScrollX = 0;
        p->nScrollY = -(h / 2);
        if (p->nScrollY < 0) p->nScrollY = 0;
    }
    SetBar(control, SB_HORZ, PRINTER_VIEW_WIDTH, w, p->nScrollX);
    // For a positive height, range and page are equal, so Scroll computes a maximum of 0 and the
    // picture does not move vertically.
    SetBar(control, SB_VERT, 0, h, p->nScrollY);
    EnableWindow(control, TRUE);
}
