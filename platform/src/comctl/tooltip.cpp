// TOOLTIPS_CLASS: tools (a rectangle of a window, or a whole window), hover tips shown after the initial
// delay and hidden after the auto-pop delay on the headless clock, tracking tips placed by their owner,
// texts given, loaded from a module or asked for (TTN_GETDISPINFOW), word wrap at the maximum width, and
// the mouse messages of subclassed tools relayed to the tip.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "comctl_internal.h"
#include "win/resources.h"

using namespace user;

namespace comctl {
namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutopopTimer = 2;
constexpr int kPadX = 4;  // inside the border
constexpr int kPadY = 2;
constexpr int kCursorDrop = 20;  // a hover tip sits below the pointer
constexpr size_t kV1Size = offsetof(TTTOOLINFOW, lParam);
constexpr size_t kV2Size = offsetof(TTTOOLINFOW, lpReserved);
constexpr int kShortText = 80;  // what a caller without a buffer size gets at most (the old record's limit)

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::u16string text;
    bool callback = false;
    UINT resourceId = 0;  // text loaded from hinst when non-zero
    LPARAM lParam = 0;
};

struct Tip : Control {
    std::vector<Tool> tools;
    bool active = true;
    int hover = -1;  // the tool under the pointer
    int shown = -1;  // the tool whose tip is up
    bool shownTracking = false;
    int track = -1;  // the tool being tracked
    POINT trackAt{};
    POINT pointer{};  // where the pointer was last seen, screen coordinates
    bool recentlyShown = false;
    int initial = -1, autopop = -1, reshow = -1;  // -1: the default
    int maxWidth = -1;
    COLORREF back = CLR_DEFAULT, fore = CLR_DEFAULT;
    std::u16string text;  // what the tip shows
};

Tip* TipOf(HWND h) { return IsClass(h, TOOLTIPS_CLASSW) ? State<Tip>(h) : nullptr; }

int InitialDelay(const Tip& t) { return t.initial >= 0 ? t.initial : static_cast<int>(GetDoubleClickTime()); }
int AutopopDelay(const Tip& t) { return t.autopop >= 0 ? t.autopop : InitialDelay(t) * 10; }
int ReshowDelay(const Tip& t) { return t.reshow >= 0 ? t.reshow : InitialDelay(t) / 5; }

HWND Watched(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

bool SizeOk(const TTTOOLINFOW* ti) { return ti && ti->cbSize >= kV1Size && ti->cbSize <= sizeof(TTTOOLINFOW); }

int FindTool(const Tip& t, const TTTOOLINFOW* ti) {
    if (!SizeOk(ti)) return -1;
    for (size_t i = 0; i < t.tools.size(); ++i)
        if (t.tools[i].hwnd == ti->hwnd && t.tools[i].id == ti->uId) return static_cast<int>(i);
    return -1;
}

// ---- The relay of subclassed tools ----
struct Relay {
    WNDPROC original = nullptr;
    std::set<HWND> tips;
};
std::mutex g_relayLock;
std::map<HWND, Relay>& Relays() {
    static auto* m = new std::map<HWND, Relay>();
    return *m;
}

bool IsMouse(UINT msg) {
    return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_RBUTTONDOWN ||
           msg == WM_RBUTTONUP || msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP;
}

LRESULT CALLBACK RelayProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
    {
        std::lock_guard<std::mutex> guard(g_relayLock);
        auto it = Relays().find(h);
        if (it == Relays().end()) return DefWindowProcW(h, msg, wp, lp);
        original = it->second.original;
        tips.assign(it->second.tips.begin(), it->second.tips.end());
        if (msg == WM_NCDESTROY) Relays().erase(it);
    }
    if (IsMouse(msg)) {
        MSG m{h, msg, wp, lp, Now(), {}};
        for (HWND tip : tips)
            if (IsWindow(tip)) SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    return CallWindowProcW(original, h, msg, wp, lp);
}

void Subclass(HWND tip, HWND window) {
    if (!IsWindow(window)) return;
    {
        std::lock_guard<std::mutex> guard(g_relayLock);
        auto it = Relays().find(window);
        if (it != Relays().end()) {
            it->second.tips.insert(tip);
            return;
        }
    }
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    {
        std::lock_guard<std::mutex> guard(g_relayLock);
        Relays()[window] = Relay{original, {tip}};
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RelayProc));
}

void Unsubclass(HWND tip, HWND window, bool stillUsed) {
    if (stillUsed) return;
    std::lock_guard<std::mutex> guard(g_relayLock);
    auto it = Relays().find(window);
    if (it == Relays().end()) return;
    it->second.tips.erase(tip);
    // Taken out only while ours is still the window's procedure; a later subclass calls through us.
    if (it->second.tips.empty() && GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(RelayProc)) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
        Relays().erase(it);
    }
}

void ForgetTip(HWND tip) {
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(g_relayLock);
        for (auto& [w, r] : Relays())
            if (r.tips.count(tip)) windows.push_back(w);
    }
    for (HWND w : windows) Unsubclass(tip, w, false);
}

bool WatchedByOthers(const Tip& t, int except, HWND window) {
    for (size_t i = 0; i < t.tools.size(); ++i)
        if (static_cast<int>(i) != except && (t.tools[i].flags & TTF_SUBCLASS) && Watched(t.tools[i]) == window)
            return true;
    return false;
}

// ---- Texts ----
std::u16string WithoutPrefixes(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') out += u'&', ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

void StoreText(Tool& tool, HINSTANCE hinst, LPWSTR text) {
    tool.hinst = hinst;
    tool.callback = text == LPSTR_TEXTCALLBACKW;
    tool.resourceId = 0;
    tool.text.clear();
    if (tool.callback || !text) return;
    if (IS_INTRESOURCE(text)) {
        tool.resourceId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
        return;
    }
    tool.text = Text(text);
}

std::u16string LoadText(HINSTANCE hinst, UINT id) {
    if (!hinst || !id) return {};
    WCHAR buf[1024];
    const int n = LoadStringW(hinst, id, buf, 1024);
    return n > 0 ? std::u16string(buf, static_cast<size_t>(n)) : std::u16string();
}

// The tool's text now: stored, loaded, or asked of its window.
std::u16string TextOfTool(HWND tip, int index) {
    Tip* t = TipOf(tip);
    if (!t || index < 0 || index >= static_cast<int>(t->tools.size())) return {};
    Tool tool = t->tools[static_cast<size_t>(index)];
    if (!tool.callback) return tool.resourceId ? LoadText(tool.hinst, tool.resourceId) : tool.text;
    NMTTDISPINFOW di{};
    di.hinst = tool.hinst;
    di.uFlags = tool.flags & TTF_IDISHWND;
    di.lParam = tool.lParam;
    di.hdr.idFrom = tool.id;
    di.lpszText = di.szText;
    NMHDR& hdr = di.hdr;
    hdr.hwndFrom = tip;
    hdr.code = TTN_GETDISPINFOW;
    SendMessageW(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&di));
    di.szText[79] = 0;
    std::u16string text;
    if (di.lpszText == di.szText)
        text = di.szText;
    else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKW && IS_INTRESOURCE(di.lpszText))
        text = LoadText(di.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(di.lpszText)));
    else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKW)
        text = Text(di.lpszText);
    // The owner may ask for the text to be kept.
    if ((di.uFlags & TTF_DI_SETITEM) && (t = TipOf(tip)) && index < static_cast<int>(t->tools.size())) {
        t->tools[static_cast<size_t>(index)].callback = false;
        t->tools[static_cast<size_t>(index)].text = text;
    }
    return text;
}

// ---- Showing ----
HFONT TipFont(HWND tip) {
    HFONT f = FontOf(tip);
    return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

UINT TextFormat(HWND tip, const Tip& t) {
    UINT f = DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS;
    f |= t.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
    (void)tip;
    return f;
}

SIZE Measure(HWND tip, const Tip& t) {
    const int room = t.maxWidth >= 0 ? std::max(1, t.maxWidth - 2 * kPadX - 2) : 0x7FFF;
    RECT r{0, 0, room, 0};
    int height = 0;
    if (HDC dc = GetDC(tip)) {
        HGDIOBJ old = SelectObject(dc, TipFont(tip));
        height = DrawTextW(dc, t.text.c_str(), static_cast<int>(t.text.size()), &r, TextFormat(tip, t) | DT_CALCRECT);
        SelectObject(dc, old);
        ReleaseDC(tip, dc);
    }
    if (height <= 0) {
        // No font to measure with: the fixed metrics, wrapped by whole widths.
        const int wide = TextWidth(TipFont(tip), t.text);
        const int lines = t.maxWidth >= 0 ? std::max(1, (wide + room - 1) / room) : 1;
        r = RECT{0, 0, std::min(wide, room), lines * LineHeight(TipFont(tip))};
    }
    return SIZE{r.right - r.left + 2 * kPadX + 2, r.bottom - r.top + 2 * kPadY + 2};
}

void Pop(HWND tip) {
    Tip* t = TipOf(tip);
    if (!t) return;
    KillTimer(tip, kAutopopTimer);
    if (t->shown < 0) return;
    const Tool tool = t->tools[static_cast<size_t>(t->shown)];
    t->shown = -1;
    t->shownTracking = false;
    t->recentlyShown = true;
    ShowWindow(tip, SW_HIDE);
    NMHDR hdr{};
    hdr.hwndFrom = tip;
    hdr.idFrom = tool.id;
    hdr.code = TTN_POP;
    SendMessageW(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&hdr));
}

POINT Placement(HWND tip, const Tip& t, const Tool& tool, bool tracking, SIZE size) {
    POINT at{};
    if (tracking) {
        at = t.trackAt;
    } else if (tool.flags & TTF_CENTERTIP) {
        RECT r = tool.rect;
        HWND w = Watched(tool);
        if (tool.flags & TTF_IDISHWND) GetClientRect(w, &r);
        POINT a{(r.left + r.right) / 2, r.bottom};
        ClientToScreen(w, &a);
        at = POINT{a.x - size.cx / 2, a.y + 2};
    } else {
        at = POINT{t.pointer.x, t.pointer.y + kCursorDrop};
    }
    if (!tracking || !(tool.flags & TTF_ABSOLUTE)) {
        // Kept on the screen unless the owner placed it exactly.
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        at.x = std::clamp<LONG>(at.x, 0, std::max(0, sw - size.cx));
        at.y = std::clamp<LONG>(at.y, 0, std::max(0, sh - size.cy));
    }
    (void)tip;
    return at;
}

void Layout(HWND tip) {
    Tip* t = TipOf(tip);
    if (!t || t->shown < 0) return;
    const SIZE size = Measure(tip, *t);
    const POINT at = Placement(tip, *t, t->tools[static_cast<size_t>(t->shown)], t->shownTracking, size);
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
}

void Show(HWND tip, int index, bool tracking) {
    Tip* t = TipOf(tip);
    if (!t || index < 0 || index >= static_cast<int>(t->tools.size())) return;
    if (t->shown >= 0 && (t->shown != index || t->shownTracking != tracking)) Pop(tip);
    std::u16string text = TextOfTool(tip, index);
    if (!(t = TipOf(tip)) || index >= static_cast<int>(t->tools.size())) return;
    if (!(GetWindowLongW(tip, GWL_STYLE) & TTS_NOPREFIX)) text = WithoutPrefixes(text);
    if (text.empty()) return;  // nothing to show: no tip at all
    t->text = text;
    t->shown = index;
    t->shownTracking = tracking;
    const Tool tool = t->tools[static_cast<size_t>(index)];
    NMHDR hdr{};
    hdr.hwndFrom = tip;
    hdr.idFrom = tool.id;
    hdr.code = TTN_SHOW;
    const SIZE size = Measure(tip, *t);
    const POINT at = Placement(tip, *t, tool, tracking, size);
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
    // A non-zero answer means the owner moved the tip itself.
    if (!SendMessageW(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&hdr)))
        SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
    if (!(t = TipOf(tip)) || t->shown != index) return;
    SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
    if (!tracking && AutopopDelay(*t) > 0) SetTimer(tip, kAutopopTimer, static_cast<UINT>(AutopopDelay(*t)), nullptr);
}

int ToolAt(const Tip& t, HWND window, POINT pt) {
    for (size_t i = 0; i < t.tools.size(); ++i) {
        const Tool& tool = t.tools[i];
        if (tool.flags & TTF_TRACK) continue;
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == window) return static_cast<int>(i);
        } else if (tool.hwnd == window && PtInRect(&tool.rect, pt)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool OwnerActive(HWND tip, HWND window) {
    if (GetWindowLongW(tip, GWL_STYLE) & TTS_ALWAYSTIP) return true;
    HWND active = GetActiveWindow();
    return active && (GetAncestor(window, GA_ROOT) == active || window == active);
}

void Hover(HWND tip, HWND window, POINT pt) {
    Tip* t = TipOf(tip);
    if (!t || !t->active || t->shownTracking) return;
    POINT screen = pt;
    ClientToScreen(window, &screen);
    t->pointer = screen;
    const int index = ToolAt(*t, window, pt);
    if (index == t->hover) return;  // still on the same tool: pending, shown or already popped
    const bool wasUp = t->shown >= 0 || t->recentlyShown;
    KillTimer(tip, kInitialTimer);
    Pop(tip);
    t = TipOf(tip);
    if (!t) return;
    t->hover = index;
    t->recentlyShown = false;
    if (index < 0 || !OwnerActive(tip, window)) return;
    const int delay = wasUp ? ReshowDelay(*t) : InitialDelay(*t);
    if (delay <= 0)
        Show(tip, index, false);
    else
        SetTimer(tip, kInitialTimer, static_cast<UINT>(delay), nullptr);
}

void RelayEvent(HWND tip, const MSG* m) {
    if (!m || !IsWindow(m->hwnd)) return;
    if (m->message == WM_MOUSEMOVE) {
        Hover(tip, m->hwnd, POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)});
    } else if (IsMouse(m->message)) {
        // A click takes the tip away; it comes back once the pointer moves to another tool.
        KillTimer(tip, kInitialTimer);
        Tip* t = TipOf(tip);
        if (t && !t->shownTracking) Pop(tip);
    }
}

void Paint(HWND tip) {
    PaintScope paint(tip);
    HDC dc = paint.dc();
    Tip* t = TipOf(tip);
    if (!dc || !t) return;
    RECT r{};
    GetClientRect(tip, &r);
    HBRUSH back = ColorBrush(t->back, COLOR_INFOBK);
    FillRect(dc, &r, back);
    DeleteObject(back);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, TipFont(tip));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, t->fore == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->fore);
    RECT text{r.left + 1 + kPadX, r.top + 1 + kPadY, r.right - 1 - kPadX, r.bottom - 1 - kPadY};
    DrawTextIn(dc, t->text, text, TextFormat(tip, *t));
}

LRESULT AddTool(HWND tip, const TTTOOLINFOW* ti) {
    Tip* t = TipOf(tip);
    if (!t || !SizeOk(ti)) return FALSE;
    Tool tool;
    tool.flags = ti->uFlags;
    tool.hwnd = ti->hwnd;
    tool.id = ti->uId;
    tool.rect = ti->rect;
    if (ti->cbSize >= kV2Size) tool.lParam = ti->lParam;
    StoreText(tool, ti->hinst, ti->lpszText);
    if ((tool.flags & TTF_IDISHWND) && !IsWindow(reinterpret_cast<HWND>(tool.id))) return FALSE;
    t->tools.push_back(tool);
    if (tool.flags & TTF_SUBCLASS) Subclass(tip, Watched(tool));
    return TRUE;
}

void DelTool(HWND tip, int index) {
    Tip* t = TipOf(tip);
    if (!t || index < 0) return;
    if (t->shown == index) Pop(tip);
    if (!(t = TipOf(tip))) return;
    const Tool tool = t->tools[static_cast<size_t>(index)];
    auto shift = [index](int& i) { i = i == index ? -1 : (i > index ? i - 1 : i); };
    shift(t->hover), shift(t->track), shift(t->shown);
    const bool others = WatchedByOthers(*t, index, Watched(tool));
    t->tools.erase(t->tools.begin() + index);
    if (tool.flags & TTF_SUBCLASS) Unsubclass(tip, Watched(tool), others);
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            // A tip is a hidden pop-up with no frame of the window manager's; it draws its own border.
            const DWORD keep = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & 0xFFFFu;
            SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(WS_POPUP | keep));
            SetWindowLongW(h, GWL_EXSTYLE,
                           static_cast<LONG>(static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)) | WS_EX_TOOLWINDOW));
            State<Tip>(h);
            return 0;
        }
        case WM_DESTROY:
            KillTimer(h, kInitialTimer);
            KillTimer(h, kAutopopTimer);
            ForgetTip(h);
            return 0;
        case WM_TIMER: {
            KillTimer(h, wp);
            Tip* t = TipOf(h);
            if (!t) return 0;
            if (wp == kInitialTimer && t->hover >= 0 && t->active) Show(h, t->hover, false);
            if (wp == kAutopopTimer && t->shown >= 0 && !t->shownTracking) Pop(h);
            return 0;
        }
        case WM_PAINT: Paint(h); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        case WM_NCHITTEST: return HTTRANSPARENT;

        case TTM_ADDTOOLW: return AddTool(h, reinterpret_cast<const TTTOOLINFOW*>(lp));
        case TTM_DELTOOLW: {
            Tip* t = TipOf(h);
            if (t) DelTool(h, FindTool(*t, reinterpret_cast<const TTTOOLINFOW*>(lp)));
            return 0;
        }
        case TTM_GETTOOLCOUNT: {
            Tip* t = TipOf(h);
            return t ? static_cast<LRESULT>(t->tools.size()) : 0;
        }
        case TTM_NEWTOOLRECTW:
        case TTM_UPDATETIPTEXTW: {
            Tip* t = TipOf(h);
            const auto* ti = reinterpret_cast<const TTTOOLINFOW*>(lp);
            const int i = t ? FindTool(*t, ti) : -1;
            if (i < 0) return 0;
            Tool& tool = t->tools[static_cast<size_t>(i)];
            if (msg == TTM_NEWTOOLRECTW) {
                tool.rect = ti->rect;
                return 0;
            }
            StoreText(tool, ti->hinst, ti->lpszText);
            if (t->shown == i) {
                std::u16string text = TextOfTool(h, i);
                if (!(GetWindowLongW(h, GWL_STYLE) & TTS_NOPREFIX)) text = WithoutPrefixes(text);
                if ((t = TipOf(h))) t->text = text;
                Layout(h);
            }
            return 0;
        }
        case TTM_GETTEXTW: {
            Tip* t = TipOf(h);
            auto* ti = reinterpret_cast<TTTOOLINFOW*>(lp);
            const int i = t ? FindTool(*t, ti) : -1;
            if (i < 0 || !ti->lpszText) return 0;
            // Without a buffer size the caller gets what the old record held, never more.
            const int cch = wp ? static_cast<int>(std::min<WPARAM>(wp, 0x7FFFFFFF)) : kShortText;
            const std::u16string text = TextOfTool(h, i);
            CopyText(text, ti->lpszText, cch);
            return static_cast<LRESULT>(std::min<size_t>(text.size(), static_cast<size_t>(cch - 1)));
        }
        case TTM_ENUMTOOLSW: {
            // The tool at index wParam; its text (when asked for) as far as the old record's buffer holds.
            Tip* t = TipOf(h);
            auto* ti = reinterpret_cast<TTTOOLINFOW*>(lp);
            if (!t || !SizeOk(ti) || wp >= t->tools.size()) return FALSE;
            const Tool& tool = t->tools[static_cast<size_t>(wp)];
            ti->uFlags = tool.flags;
            ti->hwnd = tool.hwnd;
            ti->uId = tool.id;
            ti->rect = tool.rect;
            ti->hinst = tool.hinst;
            if (ti->cbSize >= kV2Size) ti->lParam = tool.lParam;
            if (ti->lpszText) CopyText(TextOfTool(h, static_cast<int>(wp)), ti->lpszText, kShortText);
            return TRUE;
        }
        case TTM_ACTIVATE: {
            Tip* t = TipOf(h);
            if (!t) return 0;
            t->active = wp != 0;
            if (!t->active) {
                KillTimer(h, kInitialTimer);
                Pop(h);
                if ((t = TipOf(h))) t->hover = -1;
            }
            return 0;
        }
        case TTM_POP: {
            KillTimer(h, kInitialTimer);
            Pop(h);
            return 0;
        }
        case TTM_RELAYEVENT: RelayEvent(h, reinterpret_cast<const MSG*>(lp)); return 0;
        case TTM_SETDELAYTIME: {
            Tip* t = TipOf(h);
            if (!t) return 0;
            const int ms = static_cast<short>(LOWORD(lp));  // -1 (or any negative): back to the default
            switch (wp) {
                case TTDT_INITIAL: t->initial = ms < 0 ? -1 : ms; break;
                case TTDT_AUTOPOP: t->autopop = ms < 0 ? -1 : ms; break;
                case TTDT_RESHOW: t->reshow = ms < 0 ? -1 : ms; break;
                case TTDT_AUTOMATIC:
                    t->initial = ms < 0 ? -1 : ms;
                    t->autopop = ms < 0 ? -1 : ms * 10;
                    t->reshow = ms < 0 ? -1 : ms / 5;
                    break;
                default: break;
            }
            return 0;
        }
        case TTM_GETDELAYTIME: {
            Tip* t = TipOf(h);
            if (!t) return 0;
            switch (wp) {
                case TTDT_INITIAL: return InitialDelay(*t);
                case TTDT_AUTOPOP: return AutopopDelay(*t);
                case TTDT_RESHOW: return ReshowDelay(*t);
                default: return 0;
            }
        }
        case TTM_SETMAXTIPWIDTH: {
            Tip* t = TipOf(h);
            if (!t) return -1;
            const int before = t->maxWidth;
            t->maxWidth = static_cast<int>(lp) < 0 ? -1 : static_cast<int>(lp);
            Layout(h);
            return before;
        }
        case TTM_GETMAXTIPWIDTH: {
            Tip* t = TipOf(h);
            return t ? t->maxWidth : -1;
        }
        case TTM_SETTIPBKCOLOR:
        case TTM_SETTIPTEXTCOLOR: {
            Tip* t = TipOf(h);
            if (!t) return 0;
            (msg == TTM_SETTIPBKCOLOR ? t->back : t->fore) = static_cast<COLORREF>(wp);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case TTM_TRACKACTIVATE: {
            Tip* t = TipOf(h);
            if (!t) return 0;
            if (!wp) {
                if (t->shownTracking) Pop(h);
                if ((t = TipOf(h))) t->track = -1;
                return 0;
            }
            const int i = FindTool(*t, reinterpret_cast<const TTTOOLINFOW*>(lp));
            if (i < 0 || !t->active) return 0;
            KillTimer(h, kInitialTimer);
            t->track = i;
            Show(h, i, true);
            return 0;
        }
        case TTM_TRACKPOSITION: {
            Tip* t = TipOf(h);
            if (!t) return 0;
            t->trackAt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (t->shownTracking) Layout(h);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace comctl
