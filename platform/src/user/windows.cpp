// Headless windows: a process-wide table of window records keyed by their handle values. A handle is a
// number that is never reused in the process, so a stale handle fails instead of reaching a new window.
// A destroyed window's record lives on until no message is being handled, so a procedure that
// destroys its own window can still return through code that holds the record.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>

#include "user_internal.h"
#include "win/gdi.h"
#include "win/strings.h"

namespace user {
namespace {

struct Table {
    std::map<ULONG_PTR, std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<Window>> graveyard;
    std::vector<HWND> topLevel;  // z-order, top first
    std::vector<std::unique_ptr<WindowClass>> classes;
    ULONG_PTR nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    std::map<std::u16string, UINT> registeredMessages;
};

Table& T() {
    static Table* table = new Table();  // lives to the end of the process: windows may outlive statics
    return *table;
}

std::atomic<int> g_depth{0};
thread_local std::function<void(Window&)> t_createHook;

int Metric(int index) { return GetSystemMetrics(index); }

RECT FrameInset(DWORD style, DWORD ex, bool menu, bool withScrollBars) {
    RECT r{0, 0, 0, 0};
    auto add = [&](int n) {
        r.left += n;
        r.top += n;
        r.right += n;
        r.bottom += n;
    };
    if (ex & WS_EX_CLIENTEDGE) add(Metric(SM_CXEDGE));
    if (ex & WS_EX_STATICEDGE) add(Metric(SM_CXBORDER));
    if (style & WS_THICKFRAME)
        add(Metric(SM_CXFRAME));
    else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME))
        add(Metric(SM_CXDLGFRAME));
    else if (style & WS_BORDER)
        add(Metric(SM_CXBORDER));
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += Metric((ex & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (menu) r.top += Metric(SM_CYMENU);
    if (withScrollBars) {
        if (style & WS_VSCROLL) r.right += Metric(SM_CXVSCROLL);
        if (style & WS_HSCROLL) r.bottom += Metric(SM_CYHSCROLL);
    }
    return r;
}

void RecomputeInset(Window& w) {
    const bool menu = w.menu && !(w.style & WS_CHILD);
    w.inset = FrameInset(w.style, w.exStyle, menu, true);
}

std::vector<HWND>& Siblings(Window& w) {
    if (Window* p = Find(w.parent)) return p->children;
    return T().topLevel;
}

void FreeGraveyard() {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (g_depth.load() == 0) T().graveyard.clear();
}

WindowClass* FindClass(const std::u16string& name) {
    for (auto& c : T().classes)
        if (SameText(c->name, name)) return c.get();
    return nullptr;
}

WindowClass* FindClassAtom(ATOM atom) {
    for (auto& c : T().classes)
        if (c->atom == atom) return c.get();
    return nullptr;
}

WindowClass* ResolveClass(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        if (atom == 0x8002) return FindClass(u"#32770");
        return FindClassAtom(atom);
    }
    return FindClass(Text(name));
}

}  // namespace

std::recursive_mutex& Lock() {
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

Window* Find(HWND h) {
    auto& windows = T().windows;
    auto it = windows.find(reinterpret_cast<ULONG_PTR>(h));
    return it == windows.end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND h) {
    Window* w = Find(h);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return T().topLevel;
}

DWORD CurrentThread() {
    static std::atomic<DWORD> next{1};
    thread_local DWORD id = next++;
    return id;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s, plat::WideLength(s)) : std::u16string(); }

int CopyText(const std::u16string& text, LPWSTR out, int cch) {
    if (!out || cch <= 0) return 0;
    const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(cch - 1)));
    std::copy(text.begin(), text.begin() + n, out);
    out[n] = 0;
    return n;
}

bool SameText(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x < 0x80) x = static_cast<char16_t>(std::towlower(x));
        if (y < 0x80) y = static_cast<char16_t>(std::towlower(y));
        if (x != y) return false;
    }
    return true;
}

std::u16string ClassName(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    return w && w->cls ? w->cls->name : std::u16string();
}

bool IsClass(HWND h, const char16_t* name) { return SameText(ClassName(h), name); }

DWORD Style(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    return w ? w->style : 0;
}

LONG_PTR Id(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    return w ? w->id : 0;
}

HWND Parent(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    return w ? w->parent : nullptr;
}

RECT ClientRectOf(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

HFONT FontOf(HWND h) { return reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)); }

void NotifyParent(HWND control, UINT code) {
    HWND parent = Parent(control);
    if (!parent) return;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id(control)), code),
                 reinterpret_cast<LPARAM>(control));
}

void SetCreateHook(std::function<void(Window&)> hook) { t_createHook = std::move(hook); }

void RegisterSystemClass(const char16_t* name, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor,
                         HBRUSH background) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (FindClass(name)) return;
    auto c = std::make_unique<WindowClass>();
    c->name = name;
    c->atom = T().nextAtom++;
    c->style = style | CS_GLOBALCLASS;
    c->proc = proc;
    c->wndExtra = wndExtra;
    c->cursor = cursor;
    c->background = background;
    c->system = true;
    T().classes.push_back(std::move(c));
}

// Sends a message: the window's procedure runs at once on this thread.
LRESULT Deliver(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = Find(h);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = w->proc;
    }
    ++g_depth;
    const LRESULT r = proc ? proc(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
    if (--g_depth == 0) FreeGraveyard();
    return r;
}

POINT ClientOrigin(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    POINT p{0, 0};
    for (Window* w = Find(h); w; w = Find(w->parent)) {
        p.x += w->rect.left + w->inset.left;
        p.y += w->rect.top + w->inset.top;
        if (!(w->style & WS_CHILD)) break;
    }
    return p;
}

bool IsDescendant(HWND ancestor, HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    for (Window* w = Find(h); w && (w->style & WS_CHILD); w = Find(w->parent))
        if (w->parent == ancestor) return true;
    return false;
}

std::vector<HWND>& TopLevelList() { return T().topLevel; }
HWND& FocusRef() { return T().focus; }
HWND& ActiveRef() { return T().active; }
HWND& CaptureRef() { return T().capture; }
std::map<std::u16string, UINT>& RegisteredMessages() { return T().registeredMessages; }

void SetFrame(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (Window* w = Find(h)) RecomputeInset(*w);
}

RECT FrameFor(DWORD style, DWORD ex, bool menu) { return FrameInset(style, ex, menu, false); }

}  // namespace user

using namespace user;

// ---------------------------------------------------------------------------------------------------
// Classes.

WINPLAT_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
    EnsureSystemClasses();
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbWndExtra < 0 || wc->cbClsExtra < 0 ||
        wc->cbWndExtra > 40000 || wc->cbClsExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string name = Text(wc->lpszClassName);
    if (WindowClass* existing = FindClass(name)) {
        // A module may register its own class of a system name; its own name twice is an error.
        if (!existing->system || existing->windows > 0) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_unique<WindowClass>();
    c->name = name;
    c->atom = T().nextAtom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = Text(wc->lpszMenuName);
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    const ATOM atom = c->atom;
    // The newest registration of a name wins the lookups.
    T().classes.insert(T().classes.begin(), std::move(c));
    return atom;
}

WINPLAT_API ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
}

WINPLAT_API BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
    EnsureSystemClasses();
    std::lock_guard<std::recursive_mutex> guard(Lock());
    WindowClass* c = lpClassName ? ResolveClass(lpClassName) : nullptr;
    if (!c || c->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& list = T().classes;
    list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
    EnsureSystemClasses();
    std::lock_guard<std::recursive_mutex> guard(Lock());
    WindowClass* c = lpszClass ? ResolveClass(lpszClass) : nullptr;
    if (!c || !lpwcx) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    lpwcx->cbSize = sizeof(WNDCLASSEXW);
    lpwcx->style = c->style;
    lpwcx->lpfnWndProc = c->proc;
    lpwcx->cbClsExtra = c->clsExtra;
    lpwcx->cbWndExtra = c->wndExtra;
    lpwcx->hInstance = c->instance;
    lpwcx->hIcon = c->icon;
    lpwcx->hCursor = c->cursor;
    lpwcx->hbrBackground = c->background;
    lpwcx->lpszMenuName = nullptr;
    lpwcx->lpszClassName = lpszClass;
    lpwcx->hIconSm = c->iconSmall;
    return c->atom;
}

WINPLAT_API BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
    WNDCLASSEXW ex{};
    if (!lpWndClass || !GetClassInfoExW(hInstance, lpClassName, &ex)) return FALSE;
    *lpWndClass = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                            ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

WINPLAT_API int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !w->cls) return 0;
    return CopyText(w->cls->name, lpClassName, nMaxCount);
}

WINPLAT_API ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !w->cls) return 0;
    WindowClass& c = *w->cls;
    switch (nIndex) {
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
        case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
        case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
        case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
        case GCL_STYLE: return c.style;
        case GCW_ATOM: return c.atom;
        default: break;
    }
    if (nIndex < 0 || static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > c.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    ULONG_PTR v = 0;
    std::memcpy(&v, c.extra.data() + nIndex, sizeof v);
    return v;
}

WINPLAT_API ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR value) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !w->cls) return 0;
    const ULONG_PTR previous = GetClassLongPtrW(hWnd, nIndex);
    WindowClass& c = *w->cls;
    switch (nIndex) {
        case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
        case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
        case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
        case GCLP_HICONSM: c.iconSmall = reinterpret_cast<HICON>(value); break;
        case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
        case GCL_STYLE: c.style = static_cast<UINT>(value); break;
        default:
            if (nIndex < 0 || static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > c.extra.size()) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            std::memcpy(c.extra.data() + nIndex, &value, sizeof value);
    }
    return previous;
}

// ---------------------------------------------------------------------------------------------------
// Creation and destruction.

WINPLAT_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                        int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                        HINSTANCE hInstance, LPVOID lpParam) {
    EnsureSystemClasses();
    auto hook = std::move(t_createHook);
    t_createHook = nullptr;
    HWND h = nullptr;
    HWND parentHandle = hWndParent == HWND_MESSAGE ? nullptr : hWndParent;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* parent = nullptr;
        if (parentHandle && !(parent = FindOrFail(parentHandle))) return nullptr;
        if ((dwStyle & WS_CHILD) && !parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        if (!lpClassName) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        WindowClass* cls = ResolveClass(lpClassName);
        if (!cls) {
            if (IS_INTRESOURCE(lpClassName)) {
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            // A class nobody registered gets a plain window (callers that only keep texts and ids rely on it).
            RegisterSystemClass(Text(lpClassName).c_str(), DefWindowProcW, 0, 0, nullptr, nullptr);
            cls = FindClass(Text(lpClassName));
        }
        try {
            auto w = std::make_unique<Window>();
            w->handle = reinterpret_cast<HWND>(T().nextHandle);
            T().nextHandle += 4;
            w->cls = cls;
            w->proc = cls->proc;
            w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
            w->style = dwStyle & ~WS_VISIBLE;
            w->exStyle = dwExStyle;
            if (dwStyle & WS_CHILD) {
                w->parent = parentHandle;
                w->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(hMenu));
            } else {
                // A top-level window's "parent" is its owner: the owner's top-level window.
                HWND owner = parentHandle;
                while (Window* o = Find(owner)) {
                    if (!(o->style & WS_CHILD)) break;
                    owner = o->parent;
                }
                w->owner = owner;
                w->menu = hMenu;
                if ((w->style & WS_CAPTION) != WS_CAPTION && !(w->style & WS_POPUP))
                    w->style |= WS_CAPTION;  // overlapped
                if (!(dwStyle & WS_POPUP)) w->style |= WS_CLIPSIBLINGS;
            }
            if (dwExStyle & WS_EX_DLGMODALFRAME) w->exStyle |= WS_EX_WINDOWEDGE;
            w->instance = hInstance;
            w->thread = CurrentThread();
            // Popups and children take the given size; CW_USEDEFAULT picks a fixed default.
            if (X == CW_USEDEFAULT) X = Y = 0;
            if (nWidth == CW_USEDEFAULT) {
                nWidth = 640;
                nHeight = 480;
            }
            w->rect = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
            RecomputeInset(*w);
            h = w->handle;
            if (parent && (dwStyle & WS_CHILD))
                parent->children.push_back(h);
            else
                T().topLevel.insert(T().topLevel.begin(), h);
            cls->windows++;
            Window& record = *w;
            T().windows.emplace(reinterpret_cast<ULONG_PTR>(h), std::move(w));
            if (hook) hook(record);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }

    CREATESTRUCTW cs{
        lpParam,      hInstance,   hMenu,    parentHandle, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
        lpWindowName, lpClassName, dwExStyle};
    if (!(dwStyle & WS_CHILD)) {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        Deliver(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    if (!IsWindow(h) || !Deliver(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (IsWindow(h)) DestroyWindow(h);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    RECT frame{};
    GetWindowRect(h, &frame);
    NCCALCSIZE_PARAMS calc{};
    calc.rgrc[0] = frame;
    Deliver(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc.rgrc[0]));
    if (!IsWindow(h) || Deliver(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(h)) DestroyWindow(h);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(h)) w->created = true;
    }
    const RECT client = ClientRectOf(h);
    Deliver(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    RECT wr{};
    GetWindowRect(h, &wr);
    POINT origin = ClientOrigin(h);
    if (parentHandle && (dwStyle & WS_CHILD)) {
        POINT po = ClientOrigin(parentHandle);
        origin.x -= po.x;
        origin.y -= po.y;
    }
    Deliver(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if ((dwStyle & WS_VISIBLE) && IsWindow(h)) ShowWindow(h, SW_SHOW);
    if ((dwStyle & WS_CHILD) && !(dwExStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(parentHandle) && IsWindow(h))
        Deliver(parentHandle, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(Id(h))),
                reinterpret_cast<LPARAM>(h));
    return IsWindow(h) ? h : nullptr;
}

namespace {

void SendDestroy(HWND h) {
    Deliver(h, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(h)) children = w->children;
    }
    for (HWND c : children)
        if (IsWindow(c)) SendDestroy(c);
}

void SendNcDestroy(HWND h) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(h)) children = w->children;
    }
    for (HWND c : children)
        if (IsWindow(c)) SendNcDestroy(c);
    if (IsWindow(h)) Deliver(h, WM_NCDESTROY, 0, 0);
}

void Unlink(HWND h) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = Find(h);
        if (!w) return;
        children = w->children;
    }
    for (HWND c : children) Unlink(c);
    KillTimersOf(h);
    ForgetPicture(h);
    std::lock_guard<std::recursive_mutex> guard(Lock());
    auto it = T().windows.find(reinterpret_cast<ULONG_PTR>(h));
    if (it == T().windows.end()) return;
    Window* w = it->second.get();
    std::erase(Siblings(*w), h);
    if (w->cls) w->cls->windows--;
    w->dead = true;
    if (T().focus == h) T().focus = nullptr;
    if (T().active == h) T().active = nullptr;
    if (T().capture == h) T().capture = nullptr;
    T().graveyard.push_back(std::move(it->second));
    T().windows.erase(it);
}

}  // namespace

WINPLAT_API BOOL WINAPI DestroyWindow(HWND hWnd) {
    HWND parent = nullptr, owner = nullptr;
    bool notify = false, wasVisible = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        if (w->destroying) return TRUE;
        w->destroying = true;
        parent = (w->style & WS_CHILD) ? w->parent : nullptr;
        owner = w->owner;
        notify = parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY);
        wasVisible = (w->style & WS_VISIBLE) != 0;
    }
    ++g_depth;
    if (notify)
        Deliver(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(Id(hWnd))),
                reinterpret_cast<LPARAM>(hWnd));
    // Owned windows go first.
    for (HWND top : TopLevelWindows()) {
        std::unique_lock<std::recursive_mutex> guard(Lock());
        Window* t = Find(top);
        const bool owned = t && t->owner == hWnd;
        guard.unlock();
        if (owned) DestroyWindow(top);
    }
    if (wasVisible && IsWindow(hWnd))
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    // Focus inside the window goes away; an active top-level window hands activation to its owner.
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        T().focus = nullptr;
    }
    if (focus && (focus == hWnd || IsChild(hWnd, focus)) && IsWindow(focus)) Deliver(focus, WM_KILLFOCUS, 0, 0);
    if (GetActiveWindow() == hWnd) SetActiveWindow(IsWindow(owner) && IsWindowEnabled(owner) ? owner : nullptr);
    if (GetCapture() == hWnd || (GetCapture() && IsChild(hWnd, GetCapture()))) ReleaseCapture();
    if (IsWindow(hWnd)) SendDestroy(hWnd);
    if (IsWindow(hWnd)) SendNcDestroy(hWnd);
    Unlink(hWnd);
    if (--g_depth == 0) FreeGraveyard();
    if (parent && IsWindow(parent) && wasVisible) InvalidateRect(parent, nullptr, TRUE);
    return TRUE;
}

WINPLAT_API BOOL WINAPI IsWindow(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return Find(hWnd) != nullptr;
}

WINPLAT_API BOOL WINAPI IsWindowUnicode(HWND hWnd) { return IsWindow(hWnd); }

// ---------------------------------------------------------------------------------------------------
// Texts.

WINPLAT_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

WINPLAT_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        if (lpString && nMaxCount > 0) lpString[0] = 0;
        return 0;
    }
    if (!lpString || nMaxCount <= 0) return 0;
    lpString[0] = 0;
    return static_cast<int>(
        SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

WINPLAT_API int WINAPI GetWindowTextLengthW(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

WINPLAT_API int WINAPI InternalGetWindowText(HWND hWnd, LPWSTR pString, int cchMaxCount) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    return CopyText(w->text, pString, cchMaxCount);
}

// ---------------------------------------------------------------------------------------------------
// Window longs.

namespace {

bool GetLong(const Window& w, int index, LONG_PTR& out) {
    switch (index) {
        case GWL_STYLE: out = static_cast<LONG>(w.style); return true;
        case GWL_EXSTYLE: out = static_cast<LONG>(w.exStyle); return true;
        case GWLP_ID: out = w.id; return true;
        case GWLP_USERDATA: out = w.userData; return true;
        case GWLP_HINSTANCE: out = reinterpret_cast<LONG_PTR>(w.instance); return true;
        case GWLP_HWNDPARENT: out = reinterpret_cast<LONG_PTR>((w.style & WS_CHILD) ? w.parent : w.owner); return true;
        case GWLP_WNDPROC: out = reinterpret_cast<LONG_PTR>(w.proc); return true;
        default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) return false;
    std::memcpy(&out, w.extra.data() + index, sizeof out);
    return true;
}

}  // namespace

WINPLAT_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    LONG_PTR value = 0;
    if (!GetLong(*w, nIndex, value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return value;
}

WINPLAT_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    LONG_PTR previous = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return 0;
        if (!GetLong(*w, nIndex, previous)) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
        STYLESTRUCT ss{static_cast<DWORD>(previous), static_cast<DWORD>(dwNewLong)};
        Deliver(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(hWnd);
            if (!w) return 0;
            if (nIndex == GWL_STYLE) {
                // The child bit stays: a window does not move between the tree and the top level this way.
                w->style = (ss.styleNew & ~static_cast<DWORD>(WS_CHILD)) | (w->style & WS_CHILD);
            } else {
                w->exStyle = ss.styleNew;
            }
            RecomputeInset(*w);
        }
        Deliver(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
        SetLastError(ERROR_SUCCESS);
        return previous;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    switch (nIndex) {
        case GWLP_ID: w->id = dwNewLong; break;
        case GWLP_USERDATA: w->userData = dwNewLong; break;
        case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(dwNewLong); break;
        case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(dwNewLong); break;
        case GWLP_HWNDPARENT:
            if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(dwNewLong);
            break;
        default: std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    }
    SetLastError(ERROR_SUCCESS);  // so a previous value of 0 can be told from a failure
    return previous;
}

WINPLAT_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    if (nIndex >= 0) {
        if (static_cast<size_t>(nIndex) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG v = 0;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

WINPLAT_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
    if (nIndex >= 0) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return 0;
        if (static_cast<size_t>(nIndex) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG v = 0;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
        std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
        SetLastError(ERROR_SUCCESS);
        return v;
    }
    return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

WINPLAT_API WORD WINAPI GetWindowWord(HWND hWnd, int nIndex) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    if (nIndex < 0 || static_cast<size_t>(nIndex) + sizeof(WORD) > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    WORD v = 0;
    std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
    return v;
}

// ---------------------------------------------------------------------------------------------------
// Properties: names compared case-blind; an atom stands for its own "#n" name.

namespace {
std::u16string PropName(LPCWSTR s) {
    if (IS_INTRESOURCE(s)) {
        std::string n = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(s));
        return std::u16string(n.begin(), n.end());
    }
    return Text(s);
}
}  // namespace

WINPLAT_API BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !lpString) return FALSE;
    const std::u16string name = PropName(lpString);
    for (auto& p : w->props)
        if (SameText(p.first, name)) {
            p.second = hData;
            return TRUE;
        }
    w->props.emplace_back(name, hData);
    return TRUE;
}

WINPLAT_API HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !lpString) return nullptr;
    const std::u16string name = PropName(lpString);
    for (auto& p : w->props)
        if (SameText(p.first, name)) return p.second;
    return nullptr;
}

WINPLAT_API HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !lpString) return nullptr;
    const std::u16string name = PropName(lpString);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (SameText(it->first, name)) {
            HANDLE h = it->second;
            w->props.erase(it);
            return h;
        }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The tree.

WINPLAT_API HWND WINAPI GetParent(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

WINPLAT_API HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWndChild);
    if (!w) return nullptr;
    Window* np = nullptr;
    if (hWndNewParent && !(np = FindOrFail(hWndNewParent))) return nullptr;
    if (hWndNewParent == hWndChild || (np && IsDescendant(hWndChild, hWndNewParent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND old = w->parent;
    std::erase(Siblings(*w), hWndChild);
    w->parent = hWndNewParent;
    if (np)
        np->children.insert(np->children.begin(), hWndChild);
    else
        T().topLevel.insert(T().topLevel.begin(), hWndChild);
    return old;
}

WINPLAT_API HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    switch (gaFlags) {
        case GA_PARENT: return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
        case GA_ROOT:
            while ((w->style & WS_CHILD) && Find(w->parent)) w = Find(w->parent);
            return w->handle;
        case GA_ROOTOWNER: {
            while ((w->style & WS_CHILD) && Find(w->parent)) w = Find(w->parent);
            while (Window* o = Find(w->owner)) w = o;
            return w->handle;
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

WINPLAT_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return nullptr;
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
    if (uCmd == GW_ENABLEDPOPUP) return nullptr;
    std::vector<HWND>& sib = Siblings(*w);
    auto it = std::find(sib.begin(), sib.end(), hWnd);
    if (it == sib.end()) return nullptr;
    switch (uCmd) {
        case GW_HWNDFIRST: return sib.front();
        case GW_HWNDLAST: return sib.back();
        case GW_HWNDNEXT: return it + 1 == sib.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

WINPLAT_API HWND WINAPI GetTopWindow(HWND hWnd) {
    if (!hWnd) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        return T().topLevel.empty() ? nullptr : T().topLevel.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

WINPLAT_API HWND WINAPI GetNextWindow(HWND hWnd, UINT wCmd) { return GetWindow(hWnd, wCmd); }

WINPLAT_API HWND WINAPI GetDesktopWindow(void) { return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10010 - 4)); }

WINPLAT_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) { return hWndParent && IsDescendant(hWndParent, hWnd); }

namespace {
void Descendants(HWND h, std::vector<HWND>& out) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(h)) children = w->children;
    }
    for (HWND c : children) {
        out.push_back(c);
        Descendants(c, out);
    }
}
}  // namespace

WINPLAT_API BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) return FALSE;
    if (!hWndParent) return EnumWindows(lpEnumFunc, lParam);
    std::vector<HWND> all;
    Descendants(hWndParent, all);
    for (HWND c : all)
        if (IsWindow(c) && !lpEnumFunc(c, lParam)) return FALSE;
    return TRUE;
}

WINPLAT_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) return FALSE;
    for (HWND h : TopLevelWindows())
        if (IsWindow(h) && !lpEnumFunc(h, lParam)) return FALSE;
    return TRUE;
}

WINPLAT_API BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
    if (!lpfn) return FALSE;
    for (HWND h : TopLevelWindows()) {
        DWORD t = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(h);
            if (!w) continue;
            t = w->thread;
        }
        if (t == dwThreadId && !lpfn(h, lParam)) return FALSE;
    }
    return TRUE;
}

WINPLAT_API HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
    std::vector<HWND> list;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (hWndParent) {
            Window* p = FindOrFail(hWndParent);
            if (!p) return nullptr;
            list = p->children;
        } else {
            list = T().topLevel;
        }
    }
    auto it = list.begin();
    if (hWndChildAfter) {
        it = std::find(list.begin(), list.end(), hWndChildAfter);
        if (it == list.end()) return nullptr;
        ++it;
    }
    const std::u16string title = Text(lpszWindow);
    for (; it != list.end(); ++it) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = Find(*it);
        if (!w) continue;
        if (lpszClass) {
            WindowClass* c = ResolveClass(lpszClass);
            if (!c || w->cls != c) {
                if (IS_INTRESOURCE(lpszClass) || !w->cls || !SameText(w->cls->name, Text(lpszClass))) continue;
            }
        }
        if (lpszWindow && !SameText(w->text, title)) continue;
        return *it;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

WINPLAT_API HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
    return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

WINPLAT_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return 0;
    if (lpdwProcessId) *lpdwProcessId = 1;
    return w->thread;
}

WINPLAT_API HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT pt) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* p = FindOrFail(hWndParent);
    if (!p) return nullptr;
    RECT client{0, 0, p->rect.right - p->rect.left - p->inset.left - p->inset.right,
                p->rect.bottom - p->rect.top - p->inset.top - p->inset.bottom};
    if (!PtInRect(&client, pt)) return nullptr;
    for (HWND c : p->children) {
        Window* w = Find(c);
        if (w && PtInRect(&w->rect, pt)) return c;
    }
    return hWndParent;
}

WINPLAT_API HWND WINAPI WindowFromPoint(POINT pt) {
    for (HWND top : TopLevelWindows()) {
        if (!IsWindowVisible(top)) continue;
        RECT r{};
        GetWindowRect(top, &r);
        if (!PtInRect(&r, pt)) continue;
        HWND h = top;
        for (;;) {
            POINT local = pt;
            ScreenToClient(h, &local);
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(h);
            HWND next = nullptr;
            for (HWND c : w->children) {
                Window* cw = Find(c);
                if (cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, local)) {
                    next = c;
                    break;
                }
            }
            if (!next) return h;
            h = next;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Rectangles.

WINPLAT_API BOOL WINAPI SetRect(LPRECT r, int l, int t, int rr, int b) {
    if (!r) return FALSE;
    *r = RECT{l, t, rr, b};
    return TRUE;
}
WINPLAT_API BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
WINPLAT_API BOOL WINAPI CopyRect(LPRECT d, const RECT* s) {
    if (!d || !s) return FALSE;
    *d = *s;
    return TRUE;
}
WINPLAT_API BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
WINPLAT_API BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
WINPLAT_API BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
WINPLAT_API BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
WINPLAT_API BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *d = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *d = r;
    return TRUE;
}
WINPLAT_API BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    if (IsRectEmpty(a)) {
        *d = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
    } else if (IsRectEmpty(b)) {
        *d = *a;
    } else {
        *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                  std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(d);
}
WINPLAT_API BOOL WINAPI SubtractRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    RECT r = *a;
    RECT i{};
    if (IntersectRect(&i, a, b)) {
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        }
    }
    *d = r;
    return !IsRectEmpty(d);
}
WINPLAT_API BOOL WINAPI PtInRect(const RECT* r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
