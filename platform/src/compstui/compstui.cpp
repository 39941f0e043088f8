// The common property sheet UI: a tree of handles (the callbacks, and under each the pages and further
// callbacks it added), one modal property sheet of all the pages in tree order, and the results and
// ends each callback hears. Handles are checked against the live tree before any use.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../comctl/propsheet_internal.h"
#include "../user/user_internal.h"
#include "win/compstui.h"
#include "win/resources.h"

namespace {

// Runs one modal property sheet from a tree of Nodes held in a Session that lives for a single
// PlatCommonPropertySheetUI call. The first callback gets INIT and calls back through ComPropSheet
// to add pages and nested callbacks, each of which gets INIT in turn. The pages are then flattened
// in tree order into a modeless sheet, whose messages are pumped here. Callbacks hear SET_RESULT
// while the sheet still exists and DESTROY after it is gone, unless their branch was deleted
// earlier. The map behind Live is shared by all sessions, so a session must take its handles out
// before it ends.
struct Session;

// One record serves for a page or a callback, and isPage tells which group of fields counts. The
// parent and child pointers do not own; Session::nodes does.
struct Node {
    bool isPage = false;
    Node* parent = nullptr;
    Session* session = nullptr;
    std::vector<Node*> children;
    // A callback.
    PFNPROPSHEETUI fn = nullptr;
    // The same block is passed on every call, so a Result the callback writes stays there until
    // DeliverResult or the end of the sheet reads it.
    PROPSHEETUI_INFO info{};
    // Set just before INIT and cleared on a failed INIT or after DESTROY; callbacks without it get
    // neither results nor DESTROY.
    bool started = false;
    bool hasResult = false;
    LRESULT lastResult = 0;
    // A page.
    HPROPSHEETPAGE page = nullptr;
};

struct Session {
    std::vector<std::unique_ptr<Node>> nodes;  // every node made, freed with the session
    Node* root = nullptr;
    // May be a page or a callback; a callback stands for the first page under it, looked up only
    // when needed.
    Node* start = nullptr;
    HWND sheet = nullptr;  // while the sheet runs
};

// Guards the Live map, not the nodes. It is not recursive and callbacks re-enter Find, so it must
// never be held across CallUi.
std::mutex& TreeLock() {
    static std::mutex m;
    return m;
}
// Live handles; a handle is a Node*.
std::map<Node*, Session*>& Live() {
    static std::map<Node*, Session*> live;
    return live;
}

// The handle serves only as a search key and is not dereferenced, so a stale or made-up value
// simply gives null.
Node* Find(HANDLE h) {
    std::lock_guard<std::mutex> guard(TreeLock());
    auto it = Live().find(static_cast<Node*>(h));
    return it == Live().end() ? nullptr : it->first;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

Node* NewNode(Session& s, Node* parent, bool isPage) {
    // The node sits on the heap because its address is the handle and must not move when the
    // vector grows.
    auto node = std::make_unique<Node>();
    Node* n = node.get();
    n->isPage = isPage;
    n->parent = parent;
    n->session = &s;
    s.nodes.push_back(std::move(node));
    if (parent) parent->children.push_back(n);
    std::lock_guard<std::mutex> guard(TreeLock());
    Live()[n] = &s;
    return n;
}

// A node counts as under itself, and null is under nothing.
bool IsUnder(const Node* n, const Node* ancestor) {
    for (; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

// Unhooks a node and its subtree from the tree and the live handles (the records stay until the end).
void Unlink(Node* n) {
    if (n->parent) {
        auto& c = n->parent->children;
        c.erase(std::remove(c.begin(), c.end(), n), c.end());
        n->parent = nullptr;
    }
    std::vector<Node*> stack{n};
    std::lock_guard<std::mutex> guard(TreeLock());
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        // The child pointers read below stay valid after this, since only the map entry goes and
        // the session still owns the record.
        Live().erase(x);
        for (Node* c : x->children) stack.push_back(c);
    }
}

LONG CallUi(Node* n, WORD reason, LPARAM lParam) {
    n->info.Reason = reason;
    return n->fn(&n->info, lParam);
}

// The pages under a node in tree order.
void PagesUnder(const Node* n, std::vector<Node*>& out) {
    // A nested callback's pages stand where that callback was added: page A, a callback with B and
    // C, then page D give A, B, C, D. A page node has no children and yields nothing, so callers
    // handle that case themselves.
    for (Node* c : n->children) {
        if (c->isPage) {
            if (c->page) out.push_back(c);
        } else {
            PagesUnder(c, out);
        }
    }
}

// Every started callback under a node (itself included), children before their parent.
void CallbacksUnder(Node* n, std::vector<Node*>& out) {
    for (Node* c : n->children)
        if (!c->isPage) CallbacksUnder(c, out);
    if (!n->isPage && n->started) out.push_back(n);
}

// Ends a subtree: its callbacks hear DESTROY, its pages no sheet took are freed.
void EndSubtree(Node* n, bool shown) {
    // Pages go first, so their handles are already null when the callbacks hear DESTROY.
    std::vector<Node*> pages;
    if (n->isPage)
        pages.push_back(n);
    else
        PagesUnder(n, pages);
    for (Node* p : pages) {
        if (!p->page) continue;
        // A running sheet holds the page and has to drop it itself; without one the page is
        // destroyed directly, if it is still a valid page.
        if (n->session->sheet && IsWindow(n->session->sheet)) {
            SendMessageW(n->session->sheet, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(p->page));
        } else if (sheets::IsPage(p->page)) {
            DestroyPropertySheetPage(p->page);
        }
        p->page = nullptr;
    }
    std::vector<Node*> callbacks;
    if (!n->isPage) CallbacksUnder(n, callbacks);
    for (Node* c : callbacks) {
        CallUi(c, PROPSHEETUI_REASON_DESTROY, shown ? TRUE : FALSE);
        // Keeps a later pass over the same tree from sending DESTROY twice.
        c->started = false;
    }
}

// A result reaches the callback that owns `from`, then each callback above it in turn.
void DeliverResult(Node* owner, HANDLE from, LRESULT result) {
    // Each level passes on its own answer, not the one it heard. If a page reports 1 and its
    // callback sets info.Result to 5, the callback above hears 5, with the lower callback as the
    // sender.
    for (Node* n = owner; n; n = n->parent) {
        if (n->isPage || !n->started) continue;
        SETRESULT_INFO sri{sizeof(SETRESULT_INFO), 0, from, result};
        CallUi(n, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sri));
        n->hasResult = true;
        n->lastResult = result;
        from = n;
        result = static_cast<LRESULT>(n->info.Result);
    }
}

Node* StartCallback(Session& s, Node* parent, PFNPROPSHEETUI fn, LPARAM lParamInit) {
    // The node must be linked and live before INIT, because the callback uses its handle during
    // that call to add pages.
    Node* n = NewNode(s, parent, false);
    n->fn = fn;
    n->info.cbSize = sizeof(PROPSHEETUI_INFO);
    n->info.Version = PROPSHEETUI_INFO_VERSION;
    n->info.Flags = PSUIINFO_UNICODE;
    n->info.hComPropSheet = n;
    n->info.pfnComPropSheet = ComPropSheet;
    n->info.lParamInit = lParamInit;
    n->started = true;
    // Also needed before INIT, since AddPage counts the pages from the root.
    if (!parent) s.root = n;
    if (CallUi(n, PROPSHEETUI_REASON_INIT, lParamInit) <= 0) {
        // A callback that fails its start has cleaned up after itself; what it added goes.
        n->started = false;
        // With started cleared, this callback gets no DESTROY, but nested callbacks that did start
        // still hear it.
        EndSubtree(n, false);
        Unlink(n);
        if (s.root == n) s.root = nullptr;
        return nullptr;
    }
    return n;
}

// Null means the page did not enter the tree and still belongs to the caller.
Node* AddPage(Session& s, Node* owner, HPROPSHEETPAGE page) {
    if (!sheets::IsPage(page)) return nullptr;
    std::vector<Node*> pages;
    PagesUnder(s.root, pages);
    for (Node* p : pages)
        if (p->page == page) return nullptr;
    // The limit covers the whole session, not just the owner's branch.
    if (pages.size() >= MAXPROPPAGES) return nullptr;
    // The running sheet is asked before a node is made, so a refusal leaves the tree unchanged.
    if (s.sheet && !SendMessageW(s.sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page))) return nullptr;
    Node* n = NewNode(s, owner, true);
    n->page = page;
    return n;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    Node* self = Find(hComPropSheet);
    if (!self) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    Session& s = *self->session;
    // Pages cannot hold children, so a page's handle adds to the callback that added the page.
    Node* owner = self->isPage ? self->parent : self;
    switch (function) {
        case CPSFUNC_ADD_HPROPSHEETPAGE:
            return reinterpret_cast<LONG_PTR>(owner ? AddPage(s, owner, reinterpret_cast<HPROPSHEETPAGE>(lParam1))
                                                    : nullptr);
        case CPSFUNC_ADD_PROPSHEETPAGEW: {
            if (!owner) return 0;
            HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
            if (!page) return 0;
            Node* n = AddPage(s, owner, page);
            // The page was created here and the caller never saw its handle, so nobody else could
            // free it.
            if (!n) DestroyPropertySheetPage(page);
            return reinterpret_cast<LONG_PTR>(n);
        }
        case CPSFUNC_ADD_PFNPROPSHEETUIW: {
            auto fn = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
            if (!owner || !fn) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            return reinterpret_cast<LONG_PTR>(StartCallback(s, owner, fn, lParam2));
        }
        case CPSFUNC_DELETE_HCOMPROPSHEET: {
            Node* target = Find(reinterpret_cast<HANDLE>(lParam1));
            // A callback may delete only within its own branch, and never the root, which ends
            // with the session.
            if (!target || target == s.root || target->session != &s || !IsUnder(target, self)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            // The branch stays linked and its handles live while its callbacks hear DESTROY;
            // Unlink comes last.
            EndSubtree(target, s.sheet != nullptr);
            // Otherwise the start would point at a branch that has left the tree.
            if (s.start && IsUnder(s.start, target)) s.start = nullptr;
            Unlink(target);
            return 1;
        }
        case CPSFUNC_SET_HSTARTPAGE: {
            Node* target = Find(reinterpret_cast<HANDLE>(lParam1));
            if (!target || target->session != &s) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            // Before the sheet runs the node is only remembered, so a callback that has no pages
            // yet is accepted.
            s.start = target;
            if (s.sheet) {
                std::vector<Node*> pages;
                if (target->isPage)
                    pages.push_back(target);
                else
                    PagesUnder(target, pages);
                if (pages.empty()) return 0;
                return SendMessageW(s.sheet, PSM_SETCURSEL, 0, reinterpret_cast<LPARAM>(pages.front()->page)) ? 1 : 0;
            }
            return 1;
        }
        case CPSFUNC_GET_PAGECOUNT: {
            std::vector<Node*> pages;
            if (self->isPage) return self->page ? 1 : 0;
            PagesUnder(self, pages);
            return static_cast<LONG_PTR>(pages.size());
        }
        case CPSFUNC_SET_RESULT: {
            Node* from = Find(reinterpret_cast<HANDLE>(lParam1));
            if (!from || from->session != &s) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            // A page's result goes to the callback that added it; a callback's to the one above it.
            Node* to = from->parent;
            // The root has nobody above it, so its result goes nowhere.
            if (!to) return 0;
            DeliverResult(to, from, static_cast<LRESULT>(lParam2));
            return 1;
        }
        default: SetLastError(ERROR_NOT_SUPPORTED); return 0;
    }
}

std::u16string TitleOf(const PROPSHEETUI_INFO_HEADER& h) {
    if (!h.pTitle) return {};
    if (!IS_INTRESOURCE(h.pTitle)) return user::Text(h.pTitle);
    const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(h.pTitle));
    if (id == IDS_CPSUI_PRINTER) return u"Printer";
    WCHAR buffer[256] = {};
    const int n = LoadStringW(h.hInst, id, buffer, 256);
    // A failed load gives 0 characters and so an empty title.
    return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
}

// Only the map entries go here; the nodes are freed with the Session. Skipping this would leave
// Live with dangling handles.
void Free(Session& s) {
    std::lock_guard<std::mutex> guard(TreeLock());
    for (auto& n : s.nodes) Live().erase(n.get());
}

}  // namespace

// Returns only when the sheet has ended. pResult is written only if the sheet was shown.
WINPLAT_API LONG WINAPI PlatCommonPropertySheetUI(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                                  LPDWORD pResult) {
    if (!pfnPropSheetUI) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    Session s;
    // A failed INIT has already ended its own subtree and cleared the root, so only the handles
    // remain to be dropped.
    if (!StartCallback(s, nullptr, pfnPropSheetUI, lParam)) {
        Free(s);
        return ERR_CPSUI_GETLASTERROR;
    }
    // The callbacks' clean-up after a failure must not replace the reason the caller reads.
    auto finish = [&](LONG answer, bool shown) {
        const DWORD code = GetLastError();
        EndSubtree(s.root, shown);
        Free(s);
        if (answer < 0) SetLastError(code);
        return answer;
    };
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = hWndOwner;
    if (CallUi(s.root, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) <= 0)
        return finish(ERR_CPSUI_GETLASTERROR, false);

    std::vector<Node*> pages;
    PagesUnder(s.root, pages);
    if (pages.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return finish(ERR_CPSUI_NO_PROPSHEETPAGE, false);
    }
    if (pages.size() > MAXPROPPAGES) return finish(ERR_CPSUI_TOO_MANY_PROPSHEETPAGES, false);
    std::vector<HPROPSHEETPAGE> handles;
    UINT start = 0;
    std::vector<Node*> startPages;
    if (s.start) {
        if (s.start->isPage)
            startPages.push_back(s.start);
        else
            PagesUnder(s.start, startPages);
    }
    for (Node* p : pages) {
        // The number of handles so far is this page's index: with A, B, C, D and a start callback
        // owning C and D, start becomes 2. A start node without pages leaves it at 0.
        if (!startPages.empty() && p == startPages.front()) start = static_cast<UINT>(handles.size());
        handles.push_back(p->page);
    }
    const std::u16string title = TitleOf(header);
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof sheet;
    sheet.dwFlags = PSH_MODELESS;
    if ((header.Flags & PSUIHDRF_PROPTITLE) && !(header.Flags & PSUIHDRF_EXACT_PTITLE)) sheet.dwFlags |= PSH_PROPTITLE;
    if (header.Flags & PSUIHDRF_NOAPPLYNOW) sheet.dwFlags |= PSH_NOAPPLYNOW;
    if (header.Flags & PSUIHDRF_USEHICON) {
        sheet.dwFlags |= PSH_USEHICON;
        sheet.hIcon = header.hIcon;
    } else if (header.IconID) {
        sheet.dwFlags |= PSH_USEICONID;
        sheet.pszIcon = MAKEINTRESOURCEW(header.IconID);
    }
    // The callback may have replaced the parent in the header; if it cleared it, the caller's
    // window is used.
    sheet.hwndParent = header.hWndParent ? header.hWndParent : hWndOwner;
    sheet.hInstance = header.hInst;
    sheet.pszCaption = title.c_str();
    sheet.nPages = static_cast<UINT>(handles.size());
    sheet.nStartPage = start;
    sheet.phpage = handles.data();

    // Modeless underneath, so that the callbacks can reach the running sheet; the loop is the modal one.
    const INT_PTR made = PropertySheetW(&sheet);
    HWND window = made == -1 ? nullptr : reinterpret_cast<HWND>(made);
    if (!window) {
        // The sheet freed the pages it was given.
        for (Node* p : pages) p->page = nullptr;
        return finish(ERR_CPSUI_GETLASTERROR, false);
    }
    // From here on, adding, deleting and selecting pages goes to the window as well as the tree.
    s.sheet = window;
    HWND owner = sheet.hwndParent;
    // An owner that was already disabled is left so afterwards.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    // A modeless sheet that has ended reports no current page while its window still exists, so
    // both tests are needed.
    auto running = [&] { return IsWindow(window) && SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0) != 0; };
    auto drain = [&] {
        MSG m{};
        // PeekMessageW does not wait, so this returns once the queue is empty; the cap stops
        // messages that keep posting new ones from looping forever.
        for (int n = 0; n < 100000 && running() && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
            if (m.message == WM_QUIT) {
                // Posted again so that the caller's own message loop still sees the quit.
                PostQuitMessage(static_cast<int>(m.wParam));
                return;
            }
            if (!SendMessageW(window, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m))) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
    };
    drain();
    if (running()) {
        user::DialogAnswer answer;
        if (user::TakeDialogAnswer(answer)) {
            answer(window);
            drain();
        }
    }
    // Nobody closed it: Cancel, as a person leaving would.
    if (running()) {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        drain();
    }
    if (running()) SendMessageW(window, WM_CLOSE, 0, 0);
    // Has to be read before the window is destroyed. A window already gone counts as 0 and so as
    // Cancel, as does a negative result.
    const INT_PTR ended = IsWindow(window) ? SendMessageW(window, PSM_GETRESULT, 0, 0) : 0;
    const LONG outcome = ended > 0 ? CPSUI_OK : CPSUI_CANCEL;
    // The owner is enabled before the sheet is destroyed, or the system would activate some other
    // window.
    if (disableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    // The callbacks hear how it ended unless a page already told them so.
    std::vector<Node*> callbacks;
    CallbacksUnder(s.root, callbacks);
    for (Node* c : callbacks) {
        // If a page reported CPSUI_OK and the sheet was then cancelled, the values differ and the
        // callback hears CPSUI_CANCEL too.
        if (c->hasResult && c->lastResult == outcome) continue;
        SETRESULT_INFO sri{sizeof(SETRESULT_INFO), 0, c, outcome};
        CallUi(c, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sri));
    }
    // Read after the last SET_RESULT, where the root can still change its Result.
    if (pResult) *pResult = static_cast<DWORD>(s.root->info.Result);
    // The pages go with the sheet.
    std::vector<Node*> shownPages;
    PagesUnder(s.root, shownPages);
    // Destroying the sheet frees its pages, so the handles are cleared next to keep EndSubtree
    // from freeing them again.
    if (IsWindow(window)) DestroyWindow(window);
    for (Node* p : shownPages) p->page = nullptr;
    s.sheet = nullptr;
    return finish(outcome, true);
}

WINPLAT_API LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                               LPDWORD pResult) {
    return PlatCommonPropertySheetUI(hWndOwner, pfnPropSheetUI, lParam, pResult);
}
