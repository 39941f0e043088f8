// The document page frame: every message of a page meets the tab tips, the presets, the custom
// papers, the preview, the device-dependent hook and the combo behaviour in that order before the
// page's own switch; a control change keeps the old value, asks the constraint engine and restores
// it when refused.
#include "pages/document/page_frame.h"

#include <cstring>
#include <string>
#include <vector>

#include "dd_proc_exports.h"
#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "framework/page_neighbours.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/basics_ids.h"

namespace {

// Turns the property sheet notifications into the page's callbacks. Callbacks are optional, and
// those taking the page parameter are skipped while it is null. A notification without a case
// returns 0.
INT_PTR Notify(const DocPage& p, HWND hwnd, SheetPage* param, const NMHDR* hdr) {
    if (!hdr) return 0;
    switch (hdr->code) {
        case PSN_SETACTIVE:
            // A page with its own callback also decides the return value and where the focus goes;
            // moving the focus to the tabs is only the default.
            if (p.setActive && param) return p.setActive(hwnd, param);
            FocusSheetTabs(hwnd);
            return 0;
        case PSN_KILLACTIVE:
            if (p.killActive && param && p.killActive(hwnd, param)) {
                // A dialog procedure's return value only says that the message was handled; the
                // sheet reads the answer from DWLP_MSGRESULT. A nonzero answer there keeps the
                // page active, so both this call and the TRUE below are needed to refuse leaving.
                SetDlgMsgResultTrue(hwnd, param);
                return TRUE;
            }
            return FALSE;
        case PSN_APPLY:
            if (p.apply && param) p.apply(hwnd, param);
            // Runs after the page's apply, so the host is told once the page has had its turn. It
            // also runs for a page without an apply callback.
            NotifyHostChanged(param, 6);
            return 0;
        case PSN_HELP: {
            // Help has three stages: the page's own diagnostic, then the test for clipped texts,
            // and the help topic only when neither of them claimed the request.
            if (p.helpDiagnostic && param && p.helpDiagnostic(hwnd, param)) return 0;
            // A page without a list of its own has every text checked.
            if (!ClipTestOnHelp(hwnd, GetSessionPrinter(param))) ShowDriverHelp(hwnd, HELP_CONTEXT, p.helpContext);
            return 0;
        }
        default: return 0;
    }
}

// The last step of a message, reached only when the device-dependent hook did not claim it. The
// drawItem and destroy callbacks get the page parameter unchecked, so they have to accept null;
// the command and rearmTips callbacks are called only with a parameter.
INT_PTR OwnSwitch(const DocPage& p, HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    SheetPage* param = PageOf(hwnd);
    switch (message) {
        // The parameter comes from lp here because the window's DWLP_USER is filled only in
        // InitDocPage.
        case WM_INITDIALOG: return p.init ? p.init(hwnd, PageOf(lp)) : 0;
        case WM_COMMAND: return param && p.command ? p.command(hwnd, param, wp) : 0;
        case WM_NOTIFY: return Notify(p, hwnd, param, reinterpret_cast<const NMHDR*>(lp));
        case WM_DRAWITEM: return p.drawItem ? p.drawItem(hwnd, param, reinterpret_cast<const DRAWITEMSTRUCT*>(lp)) : 0;
        // Windows asks for the height of fixed owner-drawn combos before WM_INITDIALOG, when the
        // page has no parameter yet. The callback therefore gets only the control id. A height of
        // 0 leaves the message unhandled and the default height in place.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            const UINT height = m && p.itemHeight ? p.itemHeight(m->CtlID) : 0;
            if (!height) return 0;
            m->itemHeight = height;
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The pair of BeginPaint and EndPaint runs even without a logo to draw. The case
            // reports the message as handled, so without them the window would stay invalid and
            // WM_PAINT would keep coming.
            HDC dc = BeginPaint(hwnd, &ps);
            if (auto logo = reinterpret_cast<DrawLogoImage_fn*>(DDProcEntryPoint(DD_DrawLogoImage))) {
                RECT client;
                GetClientRect(hwnd, &client);
                logo(dc, hwnd, &client, p.logoKind);
            }
            EndPaint(hwnd, &ps);
            return 1;
        }
        case WM_HELP: {
            const auto* info = reinterpret_cast<const HELPINFO*>(lp);
            if (info && p.help)
                ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(p.help));
            return 0;
        }
        case WM_CONTEXTMENU: {
            // Screen coordinates are signed: on a monitor left of the primary one a low word of
            // 0xFFF6 means -10, and without the cast it would become 65526. The keyboard sends -1
            // for both.
            const POINT at{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
            HWND control = GetContextHelpControl(hwnd, reinterpret_cast<HWND>(wp), at, param);
            // The My Tab menu goes first; the help menu opens only when that call reports that it
            // did nothing.
            if (!OnMyTabPageContextMenu(hwnd, p.templateId, control, lp) && p.help)
                ShowDriverHelp(control, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(p.help));
            return 0;
        }
        case WM_DESTROY:
            FreeMyTabPageControls(hwnd, param, p.templateId);
            if (p.destroy) p.destroy(hwnd, param);
            return 0;
        case WM_REARM_COMBO_TIPS:
            if (p.rearmTips && param) p.rearmTips(hwnd, param);
            return 0;
        default: return 0;
    }
}

}  // namespace

static INT_PTR RunDocPageSteps(const DocPage& p, HWND hwnd, UINT message, WPARAM wp, LPARAM lp);

// Brackets the steps of a page's life: the page is noted before any step sees WM_INITDIALOG and
// forgotten only after all steps have seen WM_DESTROY.
INT_PTR RunDocPage(const DocPage& p, HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        NoteSheetPage(PageOf(lp));
        SetPropertyTabTooltips(hwnd);
    }
    if (message == WM_DESTROY) {
        // Fetched before the steps run, so that forgetting the page does not depend on what their
        // cleanup leaves in the window.
        SheetPage* param = PageOf(hwnd);
        const INT_PTR result = RunDocPageSteps(p, hwnd, message, wp, lp);
        ForgetSheetPage(param);
        return result;
    }
    return RunDocPageSteps(p, hwnd, message, wp, lp);
}

// The shared steps before the page's own switch. Their results are dropped, so they can watch a
// message but not stop it; only the device-dependent hook can end the chain.
static INT_PTR RunDocPageSteps(const DocPage& p, HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (p.presets) EasySetPageProc(hwnd, message, wp, lp);
    if (p.paperAndPreview) {
        if (message == WM_INITDIALOG)
            OnPageActivateCustomPaper(hwnd, message, wp, lp);
        else if (message == WM_DESTROY)
            ResetPaperItemLists(hwnd, lp);
        PreviewPaneCommonProc(p.hookId, hwnd, message, wp, lp);
    }
    // A hook that sets handled also skips the combo behaviour, the startup checks and OwnSwitch,
    // and with them the page's init or destroy callback. The presets and the preview have already
    // had the message by then.
    if (auto hook = reinterpret_cast<DDProc_DlgProc_fn*>(DDProcEntryPoint(DD_DlgProc))) {
        LONG handled = 0;
        const INT_PTR result = hook(p.hookId, hwnd, message, wp, lp, &handled);
        if (handled) return result;
    }
    if (p.combos) ComboBehaviourProc(hwnd, message, wp, lp);
    if (message == WM_INITDIALOG && !p.noStartupChecks) FirstPageInitChecks(hwnd, PageOf(lp));
    return OwnSwitch(p, hwnd, message, wp, lp);
}

const DispStringEntry* PageDispTable(const char* table) { return table ? FindDispTable(table) : nullptr; }

// The common start of a page. The parameter is stored first, and the texts are put in before they
// are captured or fitted, because fitting measures the text the control has at that moment. Inside
// My Tab no stop icon tips or tool tip window are made, so *p.toolTip is left as it was.
void InitDocPage(const DocPage& p, HWND hwnd, SheetPage* param, const char* table, const int* fitButtons,
                 bool captureEarly) {
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(param));
    ApplyCmnItemDispStrings(hwnd, FindDispTable("Property_0"));
    ReplaceDlgDispString(hwnd, PageDispTable(table));
    if (captureEarly) CaptureMyTabPageControls(hwnd, param, p.templateId);
    const BOOL inMyTab = IsPageInMyTab(param);
    if (!inMyTab) {
        CreateStopIconToolTips(hwnd);
        if (p.toolTip) *p.toolTip = CreateToolTipWnd(hwnd);
    }
    if (inMyTab) {
        if (fitButtons) FitControlTextsToWidth(hwnd, fitButtons);
    } else {
        StoreStopIconRect(hwnd, StopIconSlots());
    }
}

// WM_NEXTDLGCTL with TRUE takes a window handle in place of a direction. It is posted, not sent,
// so the focus moves only after the sheet has finished the activation it is in the middle of.
void FocusSheetTabs(HWND page) {
    HWND sheet = GetParent(page);
    if (!sheet) return;
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    if (tabs) PostMessageW(sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tabs), TRUE);
}

// With My Tab enabled one call does the whole refresh. Otherwise the constraints and the hint run
// twice: the layout and duplex resets in between may change settings, and the second pass brings
// the controls and the hint in line with the result.
void RefreshActivatedPage(HWND page, SheetPage* param, HWND toolTip, WORD hook) {
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, hook, 1, 1, NORMALISE_HOST_ITEMS);
        return;
    }
    PageConstraints(page, toolTip, 0);
    ShowHintText(page, param, hook, TRUE);
    NoteNormalised(page, param, ResetSessionLayout(param));
    NoteNormalised(page, param, ResetSessionDuplex(param));
    PageConstraints(page, toolTip, 0);
    ShowHintText(page, param, hook, TRUE);
}

void NoteNormalised(HWND page, SheetPage* param, BOOL changed, bool preset) {
    if (!changed) return;
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    if (preset) MarkEasySetChanged(page, param);
}

// The list ends in 0 and must not be null. The function only disables and never enables again, so
// it has to run after the code that enables controls by their state.
void DisableWithoutPermission(HWND page, SheetPage* param, const int* ids) {
    if (HasChangePermission(param)) return;
    for (const int* id = ids; *id; ++id)
        if (HWND c = GetDlgItem(page, *id)) EnableWindow(c, FALSE);
}

bool HasControl(HWND page, int id) { return page && GetDlgItem(page, id) != nullptr; }

// A missing control reads as not checked, and so does a three-state box in its undetermined state.
BOOL IsChecked(HWND page, int id) { return HasControl(page, id) && IsDlgButtonChecked(page, id) == BST_CHECKED; }

void SetCheck(HWND page, int id, BOOL on) {
    if (HasControl(page, id)) CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// A hidden control is disabled even when on is TRUE, so a control has to be shown before this
// call, not after it.
void EnableIfVisible(HWND page, int id, BOOL on) {
    // The control's own visibility: a page being activated is not shown yet.
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    const bool shown = (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE) != 0;
    EnableWindow(c, shown && on);
}

// ---- My Tab state of the sheet ----------------------------------------------------------------------

BOOL IsPageInMyTab(SheetPage* param) {
    const MyTabState* s = param ? FindMyTabState(param) : nullptr;
    // A state without the right tag counts as none, and the page is then treated as a direct child
    // of the sheet.
    return s && s->dwTag == MYTAB_TAG;
}

// Asks whether the sheet shows My Tab at all, whereas IsPageInMyTab asks whether this very page is
// hosted in it. The flag is copied out with memcpy because the work area is plain bytes with no
// promise of alignment.
BOOL IsMyTabEnabled(HWND page) {
    SheetPage* param = PageOf(page);
    const BYTE* area = param ? GetSessionWorkArea(param) : nullptr;
    if (!area) return FALSE;
    DWORD shown = 0;
    std::memcpy(&shown, area + PAGE_CONTEXT_MYTAB_SHOWN, sizeof shown);
    return shown != 0;
}

// The sheet knows only its own pages. For a page hosted in My Tab the parent is the My Tab page,
// so that one is reported as changed and the sheet is found as the root window.
LRESULT NotifySheetChanged(HWND page, SheetPage* param) {
    if (!page) return 0;
    if (IsPageInMyTab(param)) {
        HWND myTab = GetParent(page);
        return SendMessageW(GetAncestor(page, GA_ROOT), PSM_CHANGED, reinterpret_cast<WPARAM>(myTab), 0);
    }
    return SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void SetDlgMsgResultTrue(HWND page, SheetPage* param) {
    // The sheet reads the answer from the window it notified, which for a hosted page is the My
    // Tab page around it.
    HWND target = IsPageInMyTab(param) ? GetParent(page) : page;
    if (target) SetWindowLongPtrW(target, DWLP_MSGRESULT, 1);
}

namespace {

LONG TextWidth(HDC dc, const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    LONG width = size.cx;
    // An ampersand marks the accelerator and is not drawn, so its width is taken off once. This
    // also suits a doubled one, which is drawn as a single character.
    if (text.find(u'&') != std::u16string::npos) {
        GetTextExtentPoint32W(dc, u"&", 1, &size);
        width -= size.cx;
    }
    return width;
}

// An ending "(&x)" or "(&x)...": the length of the accelerator part, 0 without one.
size_t AcceleratorEnding(const std::u16string& t) {
    // Counts from the end of the text. "Print(&P)" has 9 characters, so at(4) finds the bracket at
    // index 5, the ampersand at 6 and the closing bracket at 8. "Set(&S)..." matches at(7)
    // instead.
    auto at = [&](size_t from) {
        return t.size() >= from && t[t.size() - from] == u'(' && t[t.size() - from + 1] == u'&' &&
               t[t.size() - from + 3] == u')';
    };
    if (at(4)) return 4;
    if (t.size() >= 7 && t.compare(t.size() - 3, 3, u"...") == 0 && at(7)) return 7;
    return 0;
}

}  // namespace

void FitControlTextsToWidth(HWND page, const int* ids) {
    // Inside My Tab a cloned button keeps its width: a text wider than it is cut and ends in "...",
    // keeping an accelerator in parentheses at its end.
    for (const int* id = ids; id && *id; ++id) {
        HWND c = GetDlgItem(page, *id);
        if (!c) continue;
        RECT r;
        GetWindowRect(c, &r);
        // The height is kept free as a margin: a button of 100 by 20 leaves 80 for the text, the
        // offset button 97.
        const LONG room = (r.right - r.left) - (*id == IDC_BASICS_OFFSET_SETTING ? 3 : r.bottom - r.top);
        WCHAR buffer[64] = {};
        GetWindowTextW(c, buffer, 64);
        const std::u16string text(buffer);
        const size_t amp = text.find(u'&');
        const WCHAR accelerator = amp != std::u16string::npos && amp + 1 < text.size() ? text[amp + 1] : 0;
        const size_t ending = AcceleratorEnding(text);
        std::u16string tail = u"...";
        if (ending && accelerator) tail += std::u16string(u"(&") + accelerator + u")";
        HDC dc = GetDC(c);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0)));
        // Characters of the original text to keep, without the ending that the tail brings back.
        // "Settings(&S)" has 12 characters and an ending of 4, so keep starts at 8 and the first
        // cut gives "Setting...(&S)".
        size_t keep = text.size() - (tail.size() > 3 ? ending : 0);
        std::u16string shown = text;
        bool cut = false;
        while (keep > 1 && TextWidth(dc, shown) > room) {
            --keep;
            // A cut right behind an ampersand would make the first dot of the tail the
            // accelerator, so the ampersand goes too.
            if (keep > 1 && text[keep - 1] == u'&') --keep;
            shown = text.substr(0, keep) + tail;
            cut = true;
        }
        SelectObject(dc, old);
        ReleaseDC(c, dc);
        if (cut) SetWindowTextW(c, shown.c_str());
    }
}

// ---- Pictures and list items ------------------------------------------------------------------------

void DrawPagePicture(const DRAWITEMSTRUCT* item, WORD image, WORD mask) {
    if (!item || !item->hDC) return;
    HMODULE lib = MarkImageModule();
    HBITMAP picture = LoadBitmapW(lib, MAKEINTRESOURCEW(image));
    if (!picture) return;
    HBITMAP bMask = LoadBitmapW(lib, MAKEINTRESOURCEW(mask));
    BITMAP info{};
    GetObjectW(picture, sizeof info, &info);
    const RECT& r = item->rcItem;
    const int x = r.left + (r.right - r.left - info.bmWidth) / 2, y = r.top;
    HDC mem = CreateCompatibleDC(item->hDC);
    // A monochrome bitmap takes the target's text colour for its 0 bits and the background colour
    // for its 1 bits. Black and white make the AND below clear the picture's shape and leave the
    // rest alone; other colours would tint it.
    const COLORREF oldText = SetTextColor(item->hDC, RGB(0, 0, 0)), oldBack = SetBkColor(item->hDC, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(mem, bMask ? bMask : picture);
    // The AND has to come before the XOR that puts the picture into the cleared shape. Without a
    // mask the picture itself is ANDed, so its white parts let the background through.
    BitBlt(item->hDC, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCAND);
    if (bMask) {
        SelectObject(mem, picture);
        BitBlt(item->hDC, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCINVERT);
    }
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(mem, old);
    SetTextColor(item->hDC, oldText);
    SetBkColor(item->hDC, oldBack);
    DeleteDC(mem);
    DeleteObject(picture);
    if (bMask) DeleteObject(bMask);
}

void DrawPageItem(const DRAWITEMSTRUCT* item, WORD ownIcon) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    const auto* p = reinterpret_cast<const PageItem*>(item->itemData);
    // An empty combo asks for item -1, and CB_ERR stands for missing item data. In both cases only
    // the background and the focus are drawn.
    if (item->itemID != static_cast<UINT>(-1) && p && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        const WORD icon = ownIcon ? ownIcon : p->mark ? static_cast<WORD>(32515) : static_cast<WORD>(0);
        DrawIconTextItem(item, icon, p->text);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

// Each entry keeps a pointer to its element of items, not a copy. The vector must outlive the
// combo's contents and must not grow or be reassigned meanwhile. The data goes to the index the
// combo returns, which in a sorted list differs from the position in the vector.
void FillCombo(HWND page, int id, const std::vector<PageItem>& items) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (const PageItem& item : items) {
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text));
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The first entry with the code wins; without a match the selection is cleared and false returned.
// CB_SETCURSEL sends no CBN_SELCHANGE, so the page's command handler does not run.
bool SelectByCode(HWND page, int id, LONG code) {
    HWND c = GetDlgItem(page, id);
    if (!c) return false;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const auto* p = reinterpret_cast<const PageItem*>(SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (p && reinterpret_cast<LRESULT>(p) != CB_ERR && p->code == code) {
            SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return false;
}

// Gives null for a missing control, no selection or no item data. Otherwise the pointer leads into
// the vector given to FillCombo and is good only as long as that vector is unchanged.
const PageItem* SelectedItem(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    if (!c) return nullptr;
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    if (at < 0) return nullptr;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<const PageItem*>(data);
}
