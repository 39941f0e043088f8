// Property sheets: pages copied from the caller's records, the sheet window (a dialog with a tab control
// and OK, Cancel, Apply and Help), page activation that a page may refuse, apply and cancel over every
// page that was shown, and the messages pages send the sheet. A page's window is made the first time the
// page becomes current.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "../user/controls.h"
#include "../user/dialog_template.h"
#include "propsheet_internal.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/resources.h"

// Runs a property sheet from the caller's header to its result. PropertySheetW gathers the pages
// into a Sheet, builds a dialog template in memory and passes the Sheet to SheetProc, which
// registers it in a map, lays the window out and enters the first page. Later messages find the
// Sheet through that map until WM_DESTROY removes it and frees its pages. Tab clicks, keys and
// PSM_ messages meet in SetCurrent; OK, Apply and Cancel go through NotifyPage, where a page's
// answer can stop them. Live page handles have their own mutex, and the sheet map is used under
// Lock().
struct _PSP {
    std::vector<BYTE> bytes;  // the caller's record as given (dwSize bytes), at least a whole PROPSHEETPAGEW
    // The pointer holds as long as the vector isn't resized, and nothing resizes it once the page
    // is made. EnsurePage compares these pointers to tell whether a page is still the same one.
    PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

using namespace user;

namespace {

// Guards the set of live handles. It isn't recursive, so it is let go before any page callback
// runs, as the callback may create or destroy pages itself.
std::mutex& PagesLock() {
    static std::mutex m;
    return m;
}
std::set<HPROPSHEETPAGE>& LivePages() {
    static std::set<HPROPSHEETPAGE> pages;
    return pages;
}

// Compares the address and never reads through it, so a handle that has already been freed can be
// asked about.
bool IsLivePage(HPROPSHEETPAGE page) {
    std::lock_guard<std::mutex> guard(PagesLock());
    return page && LivePages().count(page) != 0;
}

// Erasing the handle decides who frees the page: a second call for the same handle finds nothing
// and returns. PropertySheetW's failure path relies on this when a handle was passed twice.
void ReleasePage(HPROPSHEETPAGE page) {
    {
        std::lock_guard<std::mutex> guard(PagesLock());
        if (!LivePages().erase(page)) return;
    }
    PROPSHEETPAGEW* psp = page->psp();
    // The callback comes before the delete, so it can still read the record it is given.
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
    // The caller's count is unsigned, so it is left alone at zero rather than wrapped round.
    if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent && *psp->pcRefParent) --*psp->pcRefParent;
    delete page;
}

// Text in these records is either a pointer or a string resource's id in the low word. Null and a
// missing resource both give an empty string, and a resource is cut at 511 characters.
std::u16string ResourceText(HINSTANCE instance, LPCWSTR text) {
    if (!text) return {};
    if (IS_INTRESOURCE(text)) {
        WCHAR buffer[512] = {};
        const int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 512);
        return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
    }
    return Text(text);
}

// The page's template: where it lies and how it parses.
bool PageTemplate(PROPSHEETPAGEW* psp, const BYTE*& bytes, size_t& size, DialogTemplate& t) {
    if (psp->dwFlags & PSP_DLGINDIRECT) {
        // A template in memory comes without a length, so its extent is measured; a resource knows
        // its own size.
        bytes = reinterpret_cast<const BYTE*>(psp->pResource);
        size = bytes ? user::TemplateExtent(bytes) : 0;
    } else {
        HRSRC res = psp->pszTemplate ? FindResourceW(psp->hInstance, psp->pszTemplate, RT_DIALOG) : nullptr;
        if (!res) return false;
        bytes = static_cast<const BYTE*>(LockResource(LoadResource(psp->hInstance, res)));
        size = SizeofResource(psp->hInstance, res);
    }
    return bytes && ParseDialogTemplate(bytes, size, t);
}

// 0 stands for a page without a numeric id, because its template is in memory or has a string
// name. FindPageById never matches 0.
UINT TemplateId(const PROPSHEETPAGEW* psp) {
    if ((psp->dwFlags & PSP_DLGINDIRECT) || !IS_INTRESOURCE(psp->pszTemplate)) return 0;
    return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
}

// ---- The sheet --------------------------------------------------------------------------------------

struct SheetPage {
    HPROPSHEETPAGE page = nullptr;
    // Null until the page is first entered; NotifyPage, Apply and the sibling query all skip pages
    // without a window.
    HWND hwnd = nullptr;
    bool failed = false;  // its window could not be made
    UINT templateId = 0;
    SIZE dlu{};  // the template's size in dialog units
    std::u16string title;
};

// Made by PropertySheetW and freed by Destroyed when the window goes, or by the failure path if
// the window never started. Once the window exists, deleting it anywhere else would free it twice.
struct Sheet {
    HWND hwnd = nullptr;
    HWND tab = nullptr;
    DWORD flags = 0;
    HINSTANCE instance = nullptr;
    std::u16string caption;
    std::vector<SheetPage> pages;
    int start = 0;
    // -1 when no page is current, so it goes through ValidIndex before it is used as an index.
    int cur = -1;
    // Windows of the pages that reported a change. Apply is enabled while this isn't empty.
    std::set<HWND> changed;
    bool modal = false;
    // Set by End while the window still exists. The message loops stop on it, and the automation
    // code then counts the sheet as closed.
    bool ended = false;
    // Stays set after the first successful Apply, so a sheet applied and then cancelled still
    // reports a change.
    bool applied = false;
    int restart = 0;
    INT_PTR result = 0;
};

// Reached under Lock() wherever it is used.
std::map<HWND, Sheet*>& Sheets() {
    static std::map<HWND, Sheet*> sheets;
    return sheets;
}

// Null means the window isn't a sheet, or is one whose WM_DESTROY has already been handled.
Sheet* SheetOf(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    auto it = Sheets().find(h);
    return it == Sheets().end() ? nullptr : it->second;
}

// A dialog procedure's return value only says that the message was handled; the answer the sender
// receives has to be left in DWLP_MSGRESULT.
INT_PTR Reply(HWND h, LRESULT value) {
    SetWindowLongPtrW(h, DWLP_MSGRESULT, value);
    return TRUE;
}

bool ValidIndex(const Sheet& s, int i) { return i >= 0 && i < static_cast<int>(s.pages.size()); }

// Ctrl+Tab and Ctrl+Shift+Tab turn to the next or previous page (round the end) as PSM_SETCURSEL does, so a
// page that refuses to be left keeps the sheet on it. True when the key was the sheet's.
bool PageKey(HWND sheet, const MSG* m) {
    // GetKeyState is negative while a key is down, so this lets through just Tab with Ctrl held.
    if (!m || m->message != WM_KEYDOWN || m->wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0) return false;
    if (m->hwnd != sheet && !IsChild(sheet, m->hwnd)) return false;
    const Sheet* s = SheetOf(sheet);
    if (!s || s->ended || s->pages.empty()) return false;
    const int n = static_cast<int>(s->pages.size());
    const int from = ValidIndex(*s, s->cur) ? s->cur : 0;
    // Adding n - 1 steps back without a negative remainder. With four pages, Shift on page 0 gives
    // (0 + 3) % 4 = 3, and without Shift page 3 gives 4 % 4 = 0.
    const int to = (from + (GetKeyState(VK_SHIFT) < 0 ? n - 1 : 1)) % n;
    SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(to), 0);
    // The key counts as used even if the page refused to be left; otherwise it would go on to the
    // dialog's own Tab handling.
    return true;
}

HWND Button(const Sheet& s, int id) { return GetDlgItem(s.hwnd, id); }

// A notification to a page; its answer is what the page put in DWLP_MSGRESULT.
LRESULT NotifyPage(Sheet& s, int index, UINT code, LPARAM param) {
    // A page without a window answers 0, which callers read as consent, so pages never shown can't
    // hold up a change, an apply or a cancel.
    if (!ValidIndex(s, index) || !s.pages[static_cast<size_t>(index)].hwnd) return 0;
    HWND page = s.pages[static_cast<size_t>(index)].hwnd;
    PSHNOTIFY n{{s.hwnd, 0, code}, param};
    // Cleared so that a page which handles the notification without setting an answer isn't read
    // as repeating its previous one.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// "Disk" becomes "Disk Properties"; an empty name gives plain "Properties".
std::u16string PropTitle(const std::u16string& name) {
    return name.empty() ? std::u16string(u"Properties") : name + u" Properties";
}

// Takes the tab control's screen rectangle into the sheet's client coordinates, which is what
// placing a child needs, then has the tab control cut off its tabs and borders. The tabs must
// already be in and laid out.
RECT PageArea(const Sheet& s) {
    RECT r{};
    GetWindowRect(s.tab, &r);
    MapWindowPoints(nullptr, s.hwnd, reinterpret_cast<POINT*>(&r), 2);
    SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Makes the page's window: its template turned into a child of the sheet, hidden until it is current.
bool EnsurePage(Sheet& s, int index) {
    SheetPage& p = s.pages[static_cast<size_t>(index)];
    if (p.hwnd) return true;
    if (p.failed) return false;
    PROPSHEETPAGEW* psp = p.page->psp();
    // Set before any page code runs and cleared only on success. Each early return therefore marks
    // the page as not to be tried again, and a request for the same page while it is being created
    // is turned down instead of creating it twice.
    p.failed = true;
    // A callback that answers 0 to PSPCB_CREATE refuses the page.
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp))
        return false;
    const BYTE* bytes = nullptr;
    size_t size = 0;
    DialogTemplate t;
    if (!PageTemplate(psp, bytes, size, t) || t.bytes < 12) return false;
    // The style is changed below, so work goes on in a copy and the caller's template or the
    // resource stays as it was.
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED, t.bytes);
    if (!copy) return false;
    BYTE* tpl = static_cast<BYTE*>(copy);
    std::memcpy(tpl, bytes, t.bytes);
    // The extended template has two version words, a help id and the extended style before the
    // style: 2 + 2 + 4 + 4 = 12 bytes. The plain template starts with the style.
    const size_t at = t.extended ? 12 : 0;
    DWORD style = 0;
    std::memcpy(&style, tpl + at, 4);
    // A page can't be a popup or have a frame of its own inside the sheet. WS_VISIBLE goes too, so
    // the page stays hidden until SetCurrent shows it.
    style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_MINIMIZEBOX |
                                 WS_MAXIMIZEBOX | DS_MODALFRAME | DS_CENTER | DS_CENTERMOUSE);
    // DS_CONTROL makes the page's controls part of the sheet's keyboard navigation.
    style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
    std::memcpy(tpl + at, &style, 4);
    // The page's WM_INITDIALOG receives the sheet's copy of the record. Page code runs inside this
    // call and may send the sheet messages that add or remove pages.
    HWND page = CreateDialogIndirectParamW(psp->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(tpl), s.hwnd,
                                           psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp));
    GlobalFree(copy);
    if (!page || !IsWindow(s.hwnd)) return false;
    // The sheet may have changed while the page started.
    if (!ValidIndex(s, index) || s.pages[static_cast<size_t>(index)].page->psp() != psp) {
        DestroyWindow(page);
        return false;
    }
    // Fetched again, because a page added during creation may have moved the vector and left p
    // pointing at old storage.
    SheetPage& q = s.pages[static_cast<size_t>(index)];
    q.hwnd = page;
    q.failed = false;
    // Pages carry their template's id, so a path of ids finds a control on a page.
    if (q.templateId) SetWindowLongPtrW(page, GWLP_ID, static_cast<LONG_PTR>(q.templateId));
    const RECT area = PageArea(s);
    // Below the tab control, which leaves its display area for the page.
    SetWindowPos(page, s.tab, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_NOACTIVATE);
    return true;
}

// Help follows the current page: it is enabled only if that page has PSP_HASHELP. A sheet made
// without the button is left alone.
void UpdateHelp(Sheet& s) {
    HWND help = Button(s, IDHELP);
    if (!help || !ValidIndex(s, s.cur)) return;
    EnableWindow(help, (s.pages[static_cast<size_t>(s.cur)].page->psp()->dwFlags & PSP_HASHELP) != 0);
}

// Makes a page current. The current page is asked first (PSN_KILLACTIVE) unless the caller asked it.
bool SetCurrent(Sheet& s, int index, bool asked) {
    if (!ValidIndex(s, index)) return false;
    if (index == s.cur && s.pages[static_cast<size_t>(index)].hwnd) return true;
    // A nonzero answer refuses. The tab control may already show the new tab, so it is set back to
    // the current page. Callers pass asked as true when the page has already agreed, or when it
    // isn't to be asked.
    if (!asked && ValidIndex(s, s.cur) && NotifyPage(s, s.cur, PSN_KILLACTIVE, 0)) {
        if (IsWindow(s.tab)) SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.cur), 0);
        return false;
    }
    // The index is checked again because the page just asked may have removed pages while
    // answering.
    if (!ValidIndex(s, index) || !EnsurePage(s, index)) {
        if (IsWindow(s.tab) && ValidIndex(s, s.cur)) SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.cur), 0);
        return false;
    }
    HWND old = ValidIndex(s, s.cur) ? s.pages[static_cast<size_t>(s.cur)].hwnd : nullptr;
    // The index and the tab move before PSN_SETACTIVE, so a page that asks the sheet for its
    // current page from there finds itself.
    s.cur = index;
    HWND page = s.pages[static_cast<size_t>(index)].hwnd;
    SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NotifyPage(s, index, PSN_SETACTIVE, 0);
    if (!IsWindow(s.hwnd) || !IsWindow(page)) return false;
    // The new page is shown before the old one is hidden, so the sheet is never without a page in
    // between.
    ShowWindow(page, SW_SHOW);
    if (old && old != page && IsWindow(old)) ShowWindow(old, SW_HIDE);
    UpdateHelp(s);
    return true;
}

void SetApplyEnabled(Sheet& s) {
    if (HWND apply = Button(s, IDC_PROPSHEET_APPLY)) EnableWindow(apply, !s.changed.empty());
}

// Leaves the current page and applies every page that was shown. False when a page refused.
bool Apply(Sheet& s, bool closing) {
    // The current page is asked before anything is applied, so a refusal here leaves every page
    // unapplied.
    if (ValidIndex(s, s.cur) && NotifyPage(s, s.cur, PSN_KILLACTIVE, 0)) return false;
    // The bound is tested afresh on each turn, since a page may add or remove pages while it
    // handles PSN_APPLY.
    for (int i = 0; ValidIndex(s, i); ++i) {
        if (!s.pages[static_cast<size_t>(i)].hwnd) continue;
        const LRESULT r = NotifyPage(s, i, PSN_APPLY, closing ? TRUE : FALSE);
        if (r == PSNRET_INVALID) {
            // The page that refused becomes current; the one left is entered again.
            if (i != s.cur)
                SetCurrent(s, i, true);
            else
                NotifyPage(s, s.cur, PSN_SETACTIVE, 0);
            return false;
        }
        // Also a refusal, but the sheet stays where it is. The current page was left by
        // PSN_KILLACTIVE above, so it has to be entered again.
        if (r == PSNRET_INVALID_NOCHANGEPAGE) {
            NotifyPage(s, s.cur, PSN_SETACTIVE, 0);
            return false;
        }
    }
    // Reached when no page refused. After a refusal the change marks stay, even for pages earlier
    // in the order that have already applied.
    s.applied = true;
    s.changed.clear();
    SetApplyEnabled(s);
    // The Apply button keeps the sheet open, so its page is entered again; after OK the sheet is
    // about to end.
    if (!closing && ValidIndex(s, s.cur)) NotifyPage(s, s.cur, PSN_SETACTIVE, 0);
    return true;
}

// Records the result without destroying the window; RunModal does that for a modal sheet. The
// result is 0 if nothing was applied, otherwise the restart code a page asked for, or 1 if none
// did.
void End(Sheet& s) {
    s.ended = true;
    s.result = s.applied ? (s.restart ? s.restart : 1) : 0;
}

// The current page may refuse through PSN_QUERYCANCEL, and then nothing is reset. Otherwise each
// page with a window gets PSN_RESET before the sheet ends. The ended check keeps a second cancel
// from resetting twice.
void Cancel(Sheet& s, bool closing) {
    if (s.ended) return;
    if (ValidIndex(s, s.cur) && NotifyPage(s, s.cur, PSN_QUERYCANCEL, 0)) return;
    for (int i = 0; ValidIndex(s, i); ++i) NotifyPage(s, i, PSN_RESET, closing ? TRUE : FALSE);
    End(s);
}

// Tab n stands for s.pages[n] throughout, so a tab goes in at its page's index.
void AddTab(Sheet& s, int index) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(s.pages[static_cast<size_t>(index)].title.c_str());
    SendMessageW(s.tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Fails only for a dead handle. A template that can't be read still gives an entry, with no size
// and, unless the record sets a title, an empty one; EnsurePage is where such a page fails.
bool MakeSheetPage(HPROPSHEETPAGE page, SheetPage& out) {
    if (!IsLivePage(page)) return false;
    PROPSHEETPAGEW* psp = page->psp();
    out = SheetPage();
    out.page = page;
    out.templateId = TemplateId(psp);
    const BYTE* bytes = nullptr;
    size_t size = 0;
    DialogTemplate t;
    const bool parsed = PageTemplate(psp, bytes, size, t);
    if (parsed) out.dlu = SIZE{t.cx, t.cy};
    // The record's own title wins over the template's caption.
    out.title = (psp->dwFlags & PSP_USETITLE) ? ResourceText(psp->hInstance, psp->pszTitle) : parsed ? t.title : u"";
    return true;
}

// Sizes the tab control to the largest page and puts the buttons in a row below it, right-aligned.
void LayOut(Sheet& s) {
    // Page sizes are compared in dialog units, so all pages are measured in the sheet's font when
    // converted below.
    int cx = 0, cy = 0;
    for (const SheetPage& p : s.pages) {
        cx = std::max<int>(cx, p.dlu.cx);
        cy = std::max<int>(cy, p.dlu.cy);
    }
    // Must agree with the buttons SheetTemplate creates from the same flags, or the row would have
    // a gap or overlap nothing.
    std::vector<int> buttons{IDOK, IDCANCEL};
    if (!(s.flags & PSH_NOAPPLYNOW)) buttons.push_back(IDC_PROPSHEET_APPLY);
    if (s.flags & PSH_HASHELP) buttons.push_back(IDHELP);
    RECT unit{0, 0, 50, 14};  // a button, in dialog units
    MapDialogRect(s.hwnd, &unit);
    RECT gap{0, 0, 4, 7};
    MapDialogRect(s.hwnd, &gap);
    const int bw = unit.right, bh = unit.bottom, space = gap.right, margin = gap.bottom;
    RECT page{0, 0, cx, cy};
    MapDialogRect(s.hwnd, &page);
    // Widths plus the spaces between them: three buttons of 75 with spaces of 6 take 237.
    const int rowWidth = static_cast<int>(buttons.size()) * bw + static_cast<int>(buttons.size() - 1) * space;
    // A sheet of narrow pages is widened so the button row still fits; the 8 taken off is what the
    // trial width below adds.
    page.right = std::max<LONG>(page.right, rowWidth - 8);
    // The tab control is the page area grown by what the tab control takes (its rows depend on its width).
    SetWindowPos(s.tab, nullptr, margin, margin, page.right + 8, page.bottom + 40, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT outer = page;
    // With TRUE the message works outwards, from the page area to the control's window size. The
    // trial size above comes first so that the tabs have wrapped into rows by then.
    SendMessageW(s.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
    const int tabW = outer.right - outer.left, tabH = outer.bottom - outer.top;
    SetWindowPos(s.tab, nullptr, margin, margin, tabW, tabH, SWP_NOZORDER | SWP_NOACTIVATE);
    const int clientW = tabW + 2 * margin;
    int x = clientW - margin - rowWidth;
    const int y = margin + tabH + margin;
    for (int id : buttons) {
        if (HWND b = Button(s, id)) SetWindowPos(b, nullptr, x, y, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
        x += bw + space;
    }
    // The sizes so far are for the client area; this adds the caption and frame for the sheet's
    // actual styles.
    RECT frame{0, 0, clientW, y + bh + margin};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(s.hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(s.hwnd, GWL_EXSTYLE)));
    SetWindowPos(s.hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RemovePage(Sheet& s, int index) {
    if (!ValidIndex(s, index)) return;
    if (index == s.cur) {
        // Picks the page before, or the one after when the first page goes. The page being removed
        // isn't asked whether it may be left.
        const int next = index > 0 ? index - 1 : 1;
        if (ValidIndex(s, next)) SetCurrent(s, next, true);
        // Still the old index if there was no neighbour or its window couldn't be made; the sheet
        // then has no current page.
        if (s.cur == index) s.cur = -1;
    }
    SheetPage p = s.pages[static_cast<size_t>(index)];
    s.pages.erase(s.pages.begin() + index);
    // Later pages move down one. With page 0 current and removed, page 1 was entered above and now
    // becomes index 0.
    if (s.cur > index) --s.cur;
    SendMessageW(s.tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
    if (ValidIndex(s, s.cur)) SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(s.cur), 0);
    // The page has left the list before its window is destroyed, so messages sent during the
    // destruction no longer find it in the sheet.
    if (p.hwnd) {
        s.changed.erase(p.hwnd);
        SetApplyEnabled(s);
        DestroyWindow(p.hwnd);
    }
    // Released after the window, whose dialog procedure was given a pointer into this record.
    ReleasePage(p.page);
}

// -1 for a handle not in the sheet; SetCurrent and RemovePage turn that down through ValidIndex.
int FindPage(const Sheet& s, HPROPSHEETPAGE page) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].page == page) return static_cast<int>(i);
    return -1;
}

int FindPageById(const Sheet& s, UINT id) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].templateId == id && id) return static_cast<int>(i);
    return -1;
}

// Pages not yet created have a null window, so a null handle must not match them.
int FindPageByHwnd(const Sheet& s, HWND h) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].hwnd == h && h) return static_cast<int>(i);
    return -1;
}

// The sheet being made on this thread, and whether it was destroyed before its maker saw it.
thread_local Sheet* t_starting = nullptr;
// A null window from the dialog call doesn't say whether the Sheet was already freed. This does,
// and tells PropertySheetW whether freeing is still its job.
thread_local bool t_startingGone = false;

// The map entry goes first, so messages the pages send while being destroyed find no sheet and are
// ignored. Then each page's window is destroyed before its record is released, and the Sheet is
// deleted last.
void Destroyed(HWND h) {
    Sheet* s = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        auto it = Sheets().find(h);
        if (it == Sheets().end()) return;
        s = it->second;
        Sheets().erase(it);
    }
    for (SheetPage& p : s->pages) {
        if (p.hwnd && IsWindow(p.hwnd)) DestroyWindow(p.hwnd);
        ReleasePage(p.page);
    }
    if (s == t_starting) t_startingGone = true;
    delete s;
}

INT_PTR CALLBACK SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        Sheet* s = reinterpret_cast<Sheet*>(lp);
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            // Registered before any page is created, because a page may send PSM_ messages from
            // its own WM_INITDIALOG and those look the sheet up here.
            Sheets()[h] = s;
        }
        s->hwnd = h;
        s->tab = GetDlgItem(h, IDC_PROPSHEET_TAB);
        // Order matters: tabs first, as their rows affect the layout, then the layout, then the
        // page, which is placed in the area the tab control leaves.
        for (int i = 0; ValidIndex(*s, i); ++i) AddTab(*s, i);
        LayOut(*s);
        if (HWND apply = Button(*s, IDC_PROPSHEET_APPLY)) EnableWindow(apply, FALSE);
        const int start = ValidIndex(*s, s->start) ? s->start : 0;
        // If the start page can't be made, the first page that can be takes its place.
        if (!SetCurrent(*s, start, true)) {
            for (int i = 0; ValidIndex(*s, i) && s->cur < 0; ++i) SetCurrent(*s, i, true);
        }
        SetFocus(s->tab);
        // FALSE because the focus was set here; TRUE would let the dialog manager set it again.
        return FALSE;
    }
    Sheet* s = SheetOf(h);
    if (!s) return FALSE;
    switch (msg) {
        case WM_COMMAND:
            // Other notifications from controls are ignored. Without a control handle the command
            // came from the keyboard or was sent directly, and the high word isn't a notification
            // code to test.
            if (HIWORD(wp) != BN_CLICKED && lp) return FALSE;
            switch (LOWORD(wp)) {
                case IDOK:
                    // An ended sheet may still get a queued click, which must not apply the pages
                    // again.
                    if (!s->ended && Apply(*s, true)) End(*s);
                    return TRUE;
                case IDCANCEL: Cancel(*s, false); return TRUE;
                case IDC_PROPSHEET_APPLY: Apply(*s, false); return TRUE;
                case IDHELP: NotifyPage(*s, s->cur, PSN_HELP, 0); return TRUE;
                default: return FALSE;
            }
        case WM_CLOSE: Cancel(*s, true); return TRUE;
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lp);
            if (!nm || nm->hwndFrom != s->tab) return FALSE;
            if (nm->code == TCN_SELCHANGING) {
                // The page is asked before the tab control switches, and TRUE keeps the old tab.
                // The TCN_SELCHANGE that follows passes asked as true so the page isn't asked
                // twice.
                const bool keep = ValidIndex(*s, s->cur) && NotifyPage(*s, s->cur, PSN_KILLACTIVE, 0) != 0;
                return Reply(h, keep ? TRUE : FALSE);
            }
            if (nm->code == TCN_SELCHANGE) {
                SetCurrent(*s, static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0)), true);
                return Reply(h, 0);
            }
            return FALSE;
        }
        // The Sheet is freed by this call, so s must not be touched afterwards.
        case WM_DESTROY: Destroyed(h); return FALSE;
        case PSM_SETCURSEL: {
            // A page handle in lp takes precedence over the index in wp; an unknown handle gives
            // -1 and is refused.
            const int index = lp ? FindPage(*s, reinterpret_cast<HPROPSHEETPAGE>(lp)) : static_cast<int>(wp);
            return Reply(h, SetCurrent(*s, index, false));
        }
        case PSM_SETCURSELID: return Reply(h, SetCurrent(*s, FindPageById(*s, static_cast<UINT>(lp)), false));
        case PSM_ADDPAGE: {
            SheetPage p;
            // A full sheet, a page already in it and a dead handle are refused. After a refusal
            // the sheet hasn't taken the page over, so it is still the sender's to destroy.
            if (s->pages.size() >= MAXPROPPAGES || FindPage(*s, reinterpret_cast<HPROPSHEETPAGE>(lp)) >= 0 ||
                !MakeSheetPage(reinterpret_cast<HPROPSHEETPAGE>(lp), p))
                return Reply(h, FALSE);
            s->pages.push_back(p);
            AddTab(*s, static_cast<int>(s->pages.size() - 1));
            // A page added to a sheet without a current page is entered at once.
            if (s->cur < 0) SetCurrent(*s, 0, true);
            return Reply(h, TRUE);
        }
        case PSM_REMOVEPAGE: {
            const int index = lp ? FindPage(*s, reinterpret_cast<HPROPSHEETPAGE>(lp)) : static_cast<int>(wp);
            RemovePage(*s, index);
            return Reply(h, 0);
        }
        case PSM_CHANGED:
            // Only windows of this sheet's pages are recorded, so any other handle can't enable
            // Apply.
            if (FindPageByHwnd(*s, reinterpret_cast<HWND>(wp)) >= 0) s->changed.insert(reinterpret_cast<HWND>(wp));
            SetApplyEnabled(*s);
            return Reply(h, 0);
        case PSM_UNCHANGED:
            s->changed.erase(reinterpret_cast<HWND>(wp));
            SetApplyEnabled(*s);
            return Reply(h, 0);
        // The reboot code is the larger one, so a later request for a mere restart doesn't lower
        // it.
        case PSM_RESTARTWINDOWS: s->restart = std::max(s->restart, ID_PSRESTARTWINDOWS); return Reply(h, 0);
        case PSM_REBOOTSYSTEM: s->restart = ID_PSREBOOTSYSTEM; return Reply(h, 0);
        case PSM_CANCELTOCLOSE:
            if (HWND cancel = Button(*s, IDCANCEL)) EnableWindow(cancel, FALSE);
            if (HWND ok = Button(*s, IDOK)) SetWindowTextW(ok, u"Close");
            return Reply(h, 0);
        case PSM_QUERYSIBLINGS:
            for (int i = 0; ValidIndex(*s, i); ++i) {
                HWND page = s->pages[static_cast<size_t>(i)].hwnd;
                if (!page) continue;
                // The first nonzero answer ends the round; pages after it aren't asked.
                if (const LRESULT r = SendMessageW(page, PSM_QUERYSIBLINGS, wp, lp)) return Reply(h, r);
            }
            return Reply(h, 0);
        case PSM_APPLY: return Reply(h, Apply(*s, false));
        case PSM_SETTITLEW: {
            std::u16string title = ResourceText(s->instance, reinterpret_cast<LPCWSTR>(lp));
            if (wp & PSH_PROPTITLE) title = PropTitle(title);
            SetWindowTextW(h, title.c_str());
            return Reply(h, 0);
        }
        case PSM_PRESSBUTTON: {
            int id = 0;
            switch (wp) {
                case PSBTN_OK: id = IDOK; break;
                case PSBTN_CANCEL: id = IDCANCEL; break;
                case PSBTN_APPLYNOW: id = IDC_PROPSHEET_APPLY; break;
                case PSBTN_HELP: id = IDHELP; break;
                default: return Reply(h, 0);
            }
            HWND b = Button(*s, id);
            // Posted rather than sent, so a page that presses a button finishes its own message
            // before the sheet acts on it. A missing or disabled button does nothing.
            if (b && IsWindowEnabled(b))
                PostMessageW(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
            return Reply(h, 0);
        }
        case PSM_GETTABCONTROL: return Reply(h, reinterpret_cast<LRESULT>(s->tab));
        case PSM_GETCURRENTPAGEHWND:
            // 0 once the sheet has ended, which tells a modeless sheet's message loop that it is
            // time to destroy the window.
            return Reply(h, s->ended || !ValidIndex(*s, s->cur)
                                ? 0
                                : reinterpret_cast<LRESULT>(s->pages[static_cast<size_t>(s->cur)].hwnd));
        case PSM_ISDIALOGMESSAGE: {
            auto* m = reinterpret_cast<MSG*>(lp);
            // PageKey goes first, because IsDialogMessageW would take Tab as a move to the next
            // control.
            return Reply(h, m && (PageKey(h, m) || IsDialogMessageW(h, m)));
        }
        case PSM_HWNDTOINDEX: return Reply(h, FindPageByHwnd(*s, reinterpret_cast<HWND>(wp)));
        case PSM_INDEXTOHWND: {
            const int i = static_cast<int>(wp);
            return Reply(h, ValidIndex(*s, i) ? reinterpret_cast<LRESULT>(s->pages[static_cast<size_t>(i)].hwnd) : 0);
        }
        case PSM_PAGETOINDEX: return Reply(h, FindPage(*s, reinterpret_cast<HPROPSHEETPAGE>(lp)));
        case PSM_INDEXTOPAGE: {
            const int i = static_cast<int>(wp);
            return Reply(h, ValidIndex(*s, i) ? reinterpret_cast<LRESULT>(s->pages[static_cast<size_t>(i)].page) : 0);
        }
        case PSM_IDTOINDEX: return Reply(h, FindPageById(*s, static_cast<UINT>(lp)));
        case PSM_INDEXTOID: {
            const int i = static_cast<int>(wp);
            return Reply(h, ValidIndex(*s, i) ? static_cast<LRESULT>(s->pages[static_cast<size_t>(i)].templateId) : 0);
        }
        // -1 while the sheet is open, since 0 is the result of a cancelled one.
        case PSM_GETRESULT: return Reply(h, s->ended ? s->result : -1);
        default: return FALSE;
    }
}

// ---- The sheet's template ---------------------------------------------------------------------------

class TemplateWriter {
public:
    void Word(WORD w) { Raw(&w, 2); }
    void Dword(DWORD d) { Raw(&d, 4); }
    // Strings go in as UTF-16 units with a closing zero; an empty string is just that zero.
    void Text(const std::u16string& s) {
        for (char16_t c : s) Word(static_cast<WORD>(c));
        Word(0);
    }
    // Each item has to begin on a 4-byte boundary, counted from the start of the template: after
    // 26 bytes, two more are added.
    void Align() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    // Writes the fields in the fixed order of a plain dialog item. Position and size stay zero
    // because LayOut sets them once the window exists.
    void Item(DWORD style, int id, const std::u16string& cls, const std::u16string& text) {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (int i = 0; i < 4; ++i) Word(0);
        Word(static_cast<WORD>(id));
        Text(cls);
        Text(text);
        // No creation data follows.
        Word(0);
    }
    std::vector<BYTE>& bytes() { return bytes_; }

private:
    void Raw(const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    std::vector<BYTE> bytes_;
};

HGLOBAL SheetTemplate(const Sheet& s) {
    TemplateWriter w;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT;
    if (!(s.flags & PSH_NOCONTEXTHELP)) style |= DS_CONTEXTHELP;
    w.Dword(style);
    w.Dword(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    // Must equal the number of Item calls below. The tab control, OK and Cancel are always there;
    // with no flags Apply makes 4, and with Help but no Apply it is also 4.
    const WORD count = static_cast<WORD>(3 + !(s.flags & PSH_NOAPPLYNOW) + ((s.flags & PSH_HASHELP) != 0));
    w.Word(count);
    for (int i = 0; i < 4; ++i) w.Word(0);
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    w.Text(s.caption);
    // DS_SETFONT requires a point size and a face name here. This font sets the dialog units
    // LayOut converts with.
    w.Word(8);
    w.Text(u"MS Shell Dlg");
    // Tabs wrap into rows rather than run past the sheet.
    w.Item(WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE, IDC_PROPSHEET_TAB, WC_TABCONTROLW, u"");
    w.Item(WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, u"Button", u"OK");
    w.Item(WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, u"Button", u"Cancel");
    if (!(s.flags & PSH_NOAPPLYNOW)) w.Item(WS_TABSTOP | BS_PUSHBUTTON, IDC_PROPSHEET_APPLY, u"Button", u"&Apply");
    if (s.flags & PSH_HASHELP) w.Item(WS_TABSTOP | BS_PUSHBUTTON, IDHELP, u"Button", u"Help");
    // A fixed block's handle is its address, so it can be copied to directly and passed on as the
    // template.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, w.bytes().size());
    if (block) std::memcpy(block, w.bytes().data(), w.bytes().size());
    return block;
}

// Works through what is queued and returns when the queue is empty instead of waiting for more.
// SheetOf is compared before s->ended is read, as a destroyed sheet's s is freed. The count stops
// a sheet that keeps posting messages to itself.
void Drain(HWND sheet, const Sheet* s) {
    MSG m{};
    for (int n = 0; n < 100000 && IsWindow(sheet) && SheetOf(sheet) == s && !s->ended &&
                    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
         ++n) {
        if (m.message == WM_QUIT) {
            // Put back for the message loop outside this one, which has to see it too.
            PostQuitMessage(static_cast<int>(m.wParam));
            return;
        }
        if (!PageKey(sheet, &m) && !IsDialogMessageW(sheet, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
}

// The map check comes before s is read, because a sheet destroyed in the meantime has freed it.
bool Running(HWND sheet, const Sheet* s) { return IsWindow(sheet) && SheetOf(sheet) == s && !s->ended; }

INT_PTR RunModal(HWND sheet, Sheet* s, HWND owner) {
    // An owner that was already disabled is left so afterwards.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    ShowWindow(sheet, SW_SHOWNORMAL);
    Drain(sheet, s);
    if (Running(sheet, s)) {
        DialogAnswer answer;
        // An answer is taken only after the opening messages have been handled, and what it causes
        // is then handled in turn.
        if (TakeDialogAnswer(answer)) {
            answer(sheet);
            Drain(sheet, s);
        }
    }
    // Nobody closed it: Cancel as a person leaving would; a page that keeps the sheet open is overruled.
    if (Running(sheet, s)) {
        Cancel(*s, true);
        if (Running(sheet, s)) {
            // Still running means the cancel was refused before any page was reset, so the resets
            // are sent here.
            for (int i = 0; ValidIndex(*s, i); ++i) NotifyPage(*s, i, PSN_RESET, TRUE);
            End(*s);
        }
    }
    // Read before the window is destroyed, which frees s. A sheet that page code has already
    // destroyed gives -1.
    const INT_PTR result = SheetOf(sheet) == s ? s->result : -1;
    // The owner is enabled before the sheet goes, so that activation can return to it instead of
    // to another window.
    if (disableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(sheet)) DestroyWindow(sheet);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

WINPLAT_API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW lppsp) {
    // dwSize decides how much is copied, so it must cover at least the oldest record and stay
    // within 0x10000. A page also has to name a template in one form or the other.
    if (!lppsp || lppsp->dwSize < PROPSHEETPAGEW_V1_SIZE || lppsp->dwSize > 0x10000 ||
        ((lppsp->dwFlags & PSP_DLGINDIRECT) ? !lppsp->pResource : !lppsp->pszTemplate)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* page = new _PSP;
    // Fields a shorter record lacks read as zero, while anything the caller added after the
    // standard fields is kept for the page's own code.
    page->bytes.assign(std::max<size_t>(lppsp->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(page->bytes.data(), lppsp, lppsp->dwSize);
    {
        std::lock_guard<std::mutex> guard(PagesLock());
        LivePages().insert(page);
    }
    PROPSHEETPAGEW* psp = page->psp();
    if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent) ++*psp->pcRefParent;
    // The callback gets the copy the page lives with, not the caller's record.
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_ADDREF, psp);
    return page;
}

WINPLAT_API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPage) {
    if (!IsLivePage(hPage)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        // A page a sheet holds is freed with the sheet.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        for (auto& entry : Sheets())
            if (FindPage(*entry.second, hPage) >= 0) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
    }
    // Done after Lock() has been let go, since the release callback is the caller's code.
    ReleasePage(hPage);
    return TRUE;
}

WINPLAT_API INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW h) {
    // The page records and the handle array share one pointer in the header, so this one test
    // covers both forms.
    if (!h || h->dwSize < PROPSHEETHEADERW_V1_SIZE || h->nPages > MAXPROPPAGES || (h->nPages && !h->phpage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    EnsureSystemClasses();
    auto* s = new Sheet;
    s->flags = h->dwFlags;
    s->instance = h->hInstance;
    s->modal = !(h->dwFlags & PSH_MODELESS);
    // The pages: made from the records (each as long as its dwSize says), or the handles given; the sheet
    // owns them from here on, including when it fails.
    std::vector<HPROPSHEETPAGE> made;
    bool bad = false;
    if (h->dwFlags & PSH_PROPSHEETPAGE) {
        const BYTE* at = reinterpret_cast<const BYTE*>(h->ppsp);
        for (UINT i = 0; i < h->nPages; ++i) {
            auto* psp = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
            HPROPSHEETPAGE page = CreatePropertySheetPageW(psp);
            if (!page) {
                bad = true;
                break;
            }
            made.push_back(page);
            // The record's dwSize was checked when the page was made, so it can be used as the
            // step to the next one.
            at += psp->dwSize;
        }
    } else {
        for (UINT i = 0; i < h->nPages; ++i) made.push_back(h->phpage[i]);
    }
    for (HPROPSHEETPAGE page : made) {
        SheetPage p;
        // A dead handle or one given twice spoils the whole sheet; the loop then adds no more
        // pages.
        if (bad || FindPage(*s, page) >= 0 || !MakeSheetPage(page, p)) {
            bad = true;
            continue;
        }
        s->pages.push_back(p);
    }
    // Works from the gathered handles rather than s->pages, so pages that never got into the sheet
    // are freed too. It may be used only while no window has taken over s.
    auto fail = [&]() -> INT_PTR {
        for (HPROPSHEETPAGE page : made) ReleasePage(page);
        delete s;
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    };
    if (bad || s->pages.empty()) return fail();

    const std::u16string caption = ResourceText(h->hInstance, h->pszCaption);
    s->caption = (h->dwFlags & PSH_PROPTITLE) ? PropTitle(caption) : caption;
    if (h->dwFlags & PSH_USEPSTARTPAGE) {
        // The start page is looked up by title; if none matches, the first page stays the start.
        const std::u16string wanted = ResourceText(h->hInstance, h->pStartPage);
        for (size_t i = 0; i < s->pages.size(); ++i)
            if (SameText(s->pages[i].title, wanted)) {
                s->start = static_cast<int>(i);
                break;
            }
    } else if (h->nStartPage < s->pages.size()) {
        s->start = static_cast<int>(h->nStartPage);
    }

    HGLOBAL tpl = SheetTemplate(*s);
    if (!tpl) return fail();
    PFNPROPSHEETCALLBACK callback = (h->dwFlags & PSH_USECALLBACK) ? h->pfnCallback : nullptr;
    // The callback may change the template in place before the window is made from it.
    if (callback) callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(tpl));
    t_starting = s;
    t_startingGone = false;
    HWND sheet = CreateDialogIndirectParamW(h->hInstance, static_cast<LPCDLGTEMPLATEW>(tpl), h->hwndParent, SheetProc,
                                            reinterpret_cast<LPARAM>(s));
    t_starting = nullptr;
    GlobalFree(tpl);
    if (!sheet) {
        // Refused before it started: the pages are still ours to free; else the sheet's end freed them.
        if (!t_startingGone) return fail();
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // SheetProc has already tried every page. Destroying the window frees s and the pages, so
    // fail() must not be used from here on.
    if (!sheets::CurrentPage(sheet)) {
        // Not one page could be made: there is nothing to show.
        DestroyWindow(sheet);
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    if (callback) callback(sheet, PSCB_INITIALIZED, 0);
    // The caller runs the messages of a modeless sheet, and s lives until that window is
    // destroyed.
    if (!s->modal) {
        ShowWindow(sheet, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR>(sheet);
    }
    return RunModal(sheet, s, h->hwndParent);
}

namespace sheets {

HWND CurrentPage(HWND sheet) {
    Sheet* s = SheetOf(sheet);
    return s && ValidIndex(*s, s->cur) ? s->pages[static_cast<size_t>(s->cur)].hwnd : nullptr;
}

// -1 tells a window that isn't a sheet from a sheet left with no pages.
int PageCount(HWND sheet) {
    Sheet* s = SheetOf(sheet);
    return s ? static_cast<int>(s->pages.size()) : -1;
}

bool IsSheet(HWND h) { return SheetOf(h) != nullptr; }

}  // namespace sheets

// Exported like its header says; clang takes a namespace's visibility from each block of it.
namespace automation __attribute__((visibility("default"))) {

    HWND SheetPage(HWND sheet) { return sheets::CurrentPage(sheet); }

    // An ended sheet or dialog counts as closed even while its window exists; any other window
    // counts as open when visible.
    bool IsOpen(HWND window) {
        if (!IsWindow(window)) return false;
        if (const Sheet* s = SheetOf(window)) return !s->ended;
        if (const DialogState* d = DialogOf(window)) return !d->ended;
        return IsWindowVisible(window) != FALSE;
    }

    namespace {
    HWND TabOf(HWND h) {
        if (Sheet* s = SheetOf(h)) return s->tab;
        return IsClass(h, WC_TABCONTROLW) ? h : nullptr;
    }

    // "&Apply" gives "Apply" and "A && B" gives "A & B". An ampersand at the very end is kept.
    std::u16string WithoutAmpersands(const std::u16string& text) {
        std::u16string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'&' && i + 1 < text.size()) ++i;
            out.push_back(text[i]);
        }
        return out;
    }
    }  // namespace

    // Clicks the tab with mouse messages instead of setting the selection, so the current page is
    // asked as it would be for a person and may refuse.
    bool ChooseTab(HWND sheetOrTab, int index) {
        HWND tab = TabOf(sheetOrTab);
        if (!tab || !IsWindowVisible(tab) || !IsWindowEnabled(tab)) return false;
        RECT r{};
        if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return false;
        // A tab scrolled out of a row too narrow for it is scrolled to with the row's arrows first.
        const int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
        // Each turn checks whether the tab's middle can be hit and otherwise presses an arrow
        // once; the count keeps a tab that never comes into view from looping for ever.
        for (int guard = 0; guard <= count; ++guard) {
            TCHITTESTINFO hit{{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0};
            if (SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == index) break;
            HWND arrows = GetDlgItem(tab, 1);
            if (!arrows || !IsWindowVisible(arrows)) return false;
            RECT a{};
            GetClientRect(arrows, &a);
            // A tab off the left side needs the left arrow, otherwise the right one: in arrows 32
            // wide the press lands at x 8 or 24.
            const LPARAM side = MAKELPARAM(r.left < 0 ? a.right / 4 : a.right * 3 / 4, a.bottom / 2);
            SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, side);
            SendMessageW(arrows, WM_LBUTTONUP, 0, side);
            // Scrolling moves the tabs, so the rectangle is read again before the next try.
            if (!IsWindow(tab) ||
                !SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
                return false;
        }
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
        if (IsWindow(tab)) SendMessageW(tab, WM_LBUTTONUP, 0, at);
        // The selection is read back, so a page that refused to be left gives false.
        return IsWindow(tab) && SendMessageW(tab, TCM_GETCURSEL, 0, 0) == index;
    }

    // Access-key marks are dropped from both texts before comparing, and the first tab that
    // matches is chosen.
    bool ChooseTabText(HWND sheetOrTab, const char16_t* text) {
        HWND tab = TabOf(sheetOrTab);
        if (!tab || !text) return false;
        const std::u16string wanted = WithoutAmpersands(text);
        const std::vector<std::u16string> titles = ItemsOf(tab);
        for (size_t i = 0; i < titles.size(); ++i)
            if (SameText(WithoutAmpersands(titles[i]), wanted)) return ChooseTab(sheetOrTab, static_cast<int>(i));
        return false;
    }

    bool PressSheetButton(HWND sheet, int button) {
        if (!SheetOf(sheet)) return false;
        int id = 0;
        switch (button) {
            case PSBTN_OK: id = IDOK; break;
            case PSBTN_APPLYNOW: id = IDC_PROPSHEET_APPLY; break;
            case PSBTN_CANCEL: id = IDCANCEL; break;
            case PSBTN_HELP: id = IDHELP; break;
            default: return false;
        }
        HWND b = GetDlgItem(sheet, id);
        // False when the sheet was made without that button.
        return b && Click(b);
    }

}  // namespace automation

namespace sheets {
bool IsPage(_PSP* page) { return IsLivePage(page); }
}  // namespace sheets
