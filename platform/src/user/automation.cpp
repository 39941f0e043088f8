// Automation: acting as the person at the screen through the messages their input makes, answers for
// what waits for them, the clock and pictures.
#include "win/automation.h"

#include <deque>

#include "controls.h"
#include "win/commctrl.h"

using namespace user;

namespace {

// State shared by the functions below and reached through A() with Lock() held. The three queues
// are served from the front, and each entry answers once.
struct Answers {
    std::deque<DialogAnswer> dialogs;
    // Empty means there is no fallback. Unlike the queued answers it is copied out on use, so it
    // stays in force.
    DialogAnswer otherDialogs;  // for every dialog the queue has no answer for
    std::deque<MessageBoxAnswer> boxes;
    std::deque<MenuAnswer> menus;
    std::map<std::u16string, automation::Mover> movers;
    automation::MessageBoxWatcher watcher;
};

// Created on first use and never deleted, so it stays valid for code that still runs while the
// process shuts down.
Answers& A() {
    static auto* a = new Answers();
    return *a;
}

// Moves the front entry out under the lock. On an empty queue it returns false and leaves out as
// it was. The lock is released before the caller can run the answer.
template <class T>
bool Take(std::deque<T>& q, T& out) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (q.empty()) return false;
    out = std::move(q.front());
    q.pop_front();
    return true;
}

bool Usable(HWND h) { return IsWindow(h) && IsWindowEnabled(h); }

// Returns the centre in client coordinates for an lParam, and as a side effect records the same
// point in screen coordinates as the message position. A client area of 80 by 24 gives (40, 12).
LPARAM Middle(HWND h) {
    const RECT r = ClientRectOf(h);
    const POINT screen = ClientOrigin(h);
    SetMessagePos(POINT{screen.x + r.right / 2, screen.y + r.bottom / 2});
    return MAKELPARAM(r.right / 2, r.bottom / 2);
}

HWND DialogOfControl(HWND h) {
    // The first pass looks for a dialog that is not itself a child, so a control on a dialog
    // nested in another resolves to the outer one. The climb stops at the first window without
    // WS_CHILD, because GetParent would return the owner from there.
    for (HWND a = h; a; a = (Style(a) & WS_CHILD) ? GetParent(a) : nullptr)
        if (DialogOf(a) && !(Style(a) & WS_CHILD)) return a;
    // With no such outer dialog, the nearest child dialog will do.
    for (HWND a = h; a; a = (Style(a) & WS_CHILD) ? GetParent(a) : nullptr)
        if (DialogOf(a)) return a;
    return nullptr;
}

// Delivers an input message as the queue would: through the dialog manager of the control's dialog.
void Input(HWND target, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{target, msg, wp, lp, Now(), {}};
    GetCursorPos(&m.pt);
    HWND dlg = DialogOfControl(target);
    // True means the dialog manager has already processed the message; dispatching it again would
    // deliver it twice.
    if (dlg && IsDialogMessageW(dlg, &m)) return;
    // For key messages this posts the matching character message, which the Pump below then
    // delivers.
    TranslateMessage(&m);
    DispatchMessageW(&m);
    automation::Pump();
}

}  // namespace

namespace user {

// Queued answers go first; the fallback is used when the queue is empty and is copied, not moved,
// so that it can answer again.
bool TakeDialogAnswer(DialogAnswer& out) {
    if (Take(A().dialogs, out)) return true;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!A().otherDialogs) return false;
    out = A().otherDialogs;
    return true;
}
bool TakeMessageBoxAnswer(MessageBoxAnswer& out) { return Take(A().boxes, out); }
bool TakeMenuAnswer(MenuAnswer& out) { return Take(A().menus, out); }

void NoteMessageBox(const std::u16string& caption, const std::u16string& text, UINT type, int result, bool answered) {
    // The watcher is copied under the lock and called after its release, so a slow watcher doesn't
    // block other threads that need Lock().
    automation::MessageBoxWatcher watcher;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        watcher = A().watcher;
    }
    if (watcher) watcher(caption, text, type, result, answered);
}

}  // namespace user

// Exported like its header says; clang takes a namespace's visibility from each block of it.
namespace automation __attribute__((visibility("default"))) {

    // A null title or class name matches any window. The first visible match wins; a hidden one is
    // returned only if no visible window matches.
    HWND FindTopLevel(const char16_t* title, const char16_t* className) {
        HWND hidden = nullptr;
        for (HWND h : TopLevelWindows()) {
            if (!IsWindow(h)) continue;
            if (title && !SameText(TextOf(h), title)) continue;
            if (className && !SameText(ClassOf(h), className)) continue;
            if (IsWindowVisible(h)) return h;
            if (!hidden) hidden = h;
        }
        return hidden;
    }

    // Searches all descendants of root depth first, parents before their children and siblings in
    // z-order. The root itself is not tested. The id, text and class must all match, where kAnyId
    // or a null pointer leaves that test out.
    HWND FindControl(HWND root, int id, const char16_t* text, const char16_t* className) {
        std::vector<HWND> stack;
        for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) stack.push_back(c);
        // The stack is popped from the back, so the children go in reversed to come out in sibling
        // order.
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            HWND h = stack.back();
            stack.pop_back();
            const bool idOk = id == kAnyId || static_cast<int>(Id(h)) == id;
            const bool textOk = !text || SameText(TextOf(h), text);
            const bool classOk = !className || SameText(ClassOf(h), className);
            if (idOk && textOk && classOk) return h;
            std::vector<HWND> children;
            for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
        return nullptr;
    }

    // Each id is looked up among the direct children of the window found before it, and the first
    // sibling with that id is taken. An empty path returns root; a missing step returns null.
    HWND FindByPath(HWND root, const std::vector<int>& ids) {
        HWND h = root;
        for (int id : ids) {
            HWND next = nullptr;
            for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (static_cast<int>(Id(c)) == id) {
                    next = c;
                    break;
                }
            if (!next) return nullptr;
            h = next;
        }
        return h;
    }

    std::u16string TextOf(HWND h) {
        if (!IsWindow(h)) return u"";
        const int n = GetWindowTextLengthW(h);
        // One unit more than the length, for the terminator that GetWindowTextW writes.
        std::u16string s(static_cast<size_t>(std::max(n, 0)) + 1, 0);
        const int got = GetWindowTextW(h, s.data(), n + 1);
        // Cut to the count really copied, since the reported length may be larger than the text.
        s.resize(static_cast<size_t>(std::max(got, 0)));
        return s;
    }

    std::u16string ClassOf(HWND h) { return ClassName(h); }

    ControlState StateOf(HWND h) {
        ControlState s;
        // For a handle that is no window, the result is a ControlState as its defaults leave it.
        if (!IsWindow(h)) return s;
        s.exists = true;
        s.visible = IsWindowVisible(h);
        s.enabled = IsWindowEnabled(h);
        HWND f = GetFocus();
        // Focus on a descendant counts too: a combo box is focused while its inner edit field has
        // the focus.
        s.focused = f == h || (f && IsChild(h, f));
        if (IsClass(h, u"Button")) s.check = static_cast<UINT>(SendMessageW(h, BM_GETCHECK, 0, 0));
        if (IsClass(h, u"ListBox") || IsClass(h, u"ComboLBox"))
            s.selection = static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0));
        if (IsClass(h, u"ComboBox")) s.selection = static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));
        // Starting at -1 searches from the first item, so this gives the first selected item, or
        // -1 if there is none.
        if (IsClass(h, WC_LISTVIEWW))
            s.selection = static_cast<int>(SendMessageW(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (IsClass(h, WC_TABCONTROLW)) s.selection = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
        return s;
    }

    // Reads the texts through the messages of the control's class; other classes give an empty
    // list. The position in the result is the item's index in the control, which ChooseItemText
    // relies on.
    std::vector<std::u16string> ItemsOf(HWND h) {
        std::vector<std::u16string> items;
        if (IsClass(h, WC_LISTVIEWW)) {
            // A list view's items by the text of their first column.
            const LRESULT n = SendMessageW(h, LVM_GETITEMCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                // Texts are limited to 259 units and the terminator.
                WCHAR buf[260] = {};
                LVITEMW item{};
                item.pszText = buf;
                item.cchTextMax = 260;
                SendMessageW(h, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
                items.emplace_back(buf);
            }
            return items;
        }
        if (IsClass(h, WC_TABCONTROLW)) {
            const LRESULT n = SendMessageW(h, TCM_GETITEMCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                WCHAR buf[260] = {};
                TCITEMW item{};
                // The mask tells the control which fields to fill; without TCIF_TEXT the buffer
                // would stay empty.
                item.mask = TCIF_TEXT;
                item.pszText = buf;
                item.cchTextMax = 260;
                SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
                items.emplace_back(buf);
            }
            return items;
        }
        const bool combo = IsClass(h, u"ComboBox");
        if (!combo && !IsClass(h, u"ListBox") && !IsClass(h, u"ComboLBox")) return items;
        const LRESULT n = SendMessageW(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            const LRESULT len = SendMessageW(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
            // An owner-drawn box without strings writes its pointer-sized item data here instead
            // of text, so the buffer never gets smaller than that: at least 9 units with 8-byte
            // pointers.
            std::u16string s(static_cast<size_t>(std::max<LRESULT>(len, static_cast<LRESULT>(sizeof(ULONG_PTR)))) + 1,
                             0);
            // A negative length is an error. The item still gets an empty entry, so the later
            // indexes don't shift.
            if (len >= 0)
                SendMessageW(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(s.data()));
            s.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
            items.push_back(s);
        }
        return items;
    }

    // Lists all descendants, each parent right before its own children. Direct children of root
    // have depth 0, and the rectangles are in root's client coordinates.
    std::vector<ControlInfo> ListControls(HWND root) {
        std::vector<ControlInfo> out;
        std::function<void(HWND, int)> walk = [&](HWND h, int depth) {
            for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(c, &r);
                // GetWindowRect answers in screen coordinates, so both corners are converted one
                // by one.
                POINT a{r.left, r.top}, b{r.right, r.bottom};
                ScreenToClient(root, &a);
                ScreenToClient(root, &b);
                out.push_back(ControlInfo{c, static_cast<int>(Id(c)), ClassOf(c), TextOf(c), RECT{a.x, a.y, b.x, b.y},
                                          Style(c), depth});
                walk(c, depth + 1);
            }
        };
        walk(root, 0);
        return out;
    }

    // Returns 0 for a window that has no dialog state.
    UINT TemplateIdOf(HWND dialog) {
        const DialogState* d = DialogOf(dialog);
        return d ? d->templateId : 0;
    }

    // Returns a copy of the bytes, empty for a window that has no dialog state.
    std::vector<BYTE> TemplateBytesOf(HWND dialog) {
        const DialogState* d = DialogOf(dialog);
        return d ? d->templateBytes : std::vector<BYTE>();
    }

    // Presses and releases the left button in the middle of the window. False means that h was
    // gone or disabled at the start; a window that closes during the click still counts as
    // clicked.
    bool Click(HWND h) {
        if (!Usable(h)) return false;
        const LPARAM at = Middle(h);
        Input(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        // The press may have destroyed the window, and then there is nothing left to release.
        if (IsWindow(h)) Input(h, WM_LBUTTONUP, 0, at);
        return true;
    }

    // Sends the sequence a mouse makes: down, up, double-click, up. The first pair comes from
    // Click.
    bool DoubleClick(HWND h) {
        if (!Click(h)) return false;
        // Taken again, because the first click may have moved or resized the window.
        const LPARAM at = Middle(h);
        Input(h, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        if (IsWindow(h)) Input(h, WM_LBUTTONUP, 0, at);
        return true;
    }

    // Unlike Click, this accepts a disabled window as well.
    bool RightClick(HWND h) {
        if (!IsWindow(h)) return false;
        const LPARAM at = Middle(h);
        Input(h, WM_RBUTTONDOWN, MK_RBUTTON, at);
        if (IsWindow(h)) Input(h, WM_RBUTTONUP, 0, at);
        return true;
    }

    // Clicks until the button reports the wanted state, so its owner gets the usual notifications.
    // A three-state button steps 0, 1, 2, 0: from 1 to 0 takes two clicks. A state that clicks
    // can't reach, such as clearing a radio button, ends in false.
    bool Check(HWND button, UINT state) {
        if (!Usable(button) || !IsClass(button, u"Button")) return false;
        for (int i = 0; i < 3 && IsWindow(button); ++i) {
            if (static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) == state) return true;
            Click(button);
        }
        // The loop tests before each click, so the result of the third click is tested here.
        return IsWindow(button) && static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) == state;
    }

    // Selects by clicking the item, so the control notifies its parent as it would for a user. An
    // index out of range or a class not handled here returns false.
    bool ChooseItem(HWND h, int index) {
        if (!Usable(h)) return false;
        if (IsClass(h, u"ComboBox")) {
            // GetComboBoxInfo requires the structure's size in its first field.
            COMBOBOXINFO info{sizeof info, {}, {}, 0, nullptr, nullptr, nullptr};
            if (!GetComboBoxInfo(h, &info)) return false;
            if (index < 0 || index >= SendMessageW(h, CB_GETCOUNT, 0, 0)) return false;
            // The low two bits hold one type value, not separate flags: a drop-down list is 3,
            // which also contains the bit of CBS_SIMPLE, so the whole value is compared.
            const bool simple = (Style(h) & 3) == CBS_SIMPLE;
            // Focus already in the combo box or its inner field stays there, which avoids needless
            // focus notifications.
            if (GetFocus() != h && GetFocus() != info.hwndItem) SetFocus(h);
            if (!simple) {
                // A simple combo box shows its list permanently; the others must open it first.
                // Opening notifies the parent, whose handler may destroy the combo box, hence the
                // test that follows.
                SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
                if (!IsWindow(h)) return false;
            }
            HWND list = info.hwndList;
            RECT r{};
            // Scroll first: the rectangle asked for next depends on the scroll position, and the
            // click must land in the visible part.
            SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
            SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
            // Two pixels inside the left edge and halfway down: an item from 16 to 32 is clicked
            // at y = 24.
            const LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
            // These go straight to the list and not through Input, so Pump must be called here to
            // deliver what the choice posted.
            SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
            if (IsWindow(list)) SendMessageW(list, WM_LBUTTONUP, 0, at);
            Pump();
            return true;
        }
        if (IsClass(h, WC_TABCONTROLW)) {
            // A click on the tab.
            if (index < 0 || index >= SendMessageW(h, TCM_GETITEMCOUNT, 0, 0)) return false;
            RECT r{};
            if (!SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
                return false;
            const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            Input(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
            if (IsWindow(h)) Input(h, WM_LBUTTONUP, 0, at);
            return true;
        }
        if (IsClass(h, WC_LISTVIEWW)) {
            // A click on the item's label, scrolled into view first.
            if (index < 0 || index >= SendMessageW(h, LVM_GETITEMCOUNT, 0, 0)) return false;
            if (GetFocus() != h) SetFocus(h);
            SendMessageW(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
            RECT r{};
            // The message reads the wanted part of the item from left before it overwrites the
            // rectangle.
            r.left = LVIR_LABEL;
            SendMessageW(h, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
            const LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
            Input(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
            if (IsWindow(h)) Input(h, WM_LBUTTONUP, 0, at);
            return true;
        }
        if (!IsClass(h, u"ListBox")) return false;
        if (index < 0 || index >= SendMessageW(h, LB_GETCOUNT, 0, 0)) return false;
        // Input delivers the mouse messages but sets no focus itself, so the list box gets it
        // before the click.
        if (GetFocus() != h) SetFocus(h);
        SendMessageW(h, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        RECT r{};
        SendMessageW(h, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
        // A multiple-selection box toggles; choosing there means making it selected.
        if ((Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) &&
            SendMessageW(h, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0 && (Style(h) & LBS_MULTIPLESEL))
            return true;
        Input(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        if (IsWindow(h)) Input(h, WM_LBUTTONUP, 0, at);
        return true;
    }

    // Picks the first item whose text matches. A null text or no match returns false; otherwise
    // the result is that of ChooseItem.
    bool ChooseItemText(HWND h, const char16_t* text) {
        if (!text) return false;
        const auto items = ItemsOf(h);
        for (size_t i = 0; i < items.size(); ++i)
            if (SameText(items[i], text)) return ChooseItem(h, static_cast<int>(i));
        return false;
    }

    // Sends one WM_CHAR per unit, without key-down or key-up messages. A combo box is typed into
    // through its inner edit field. The result is false if the target disappears on the way.
    bool Type(HWND edit, const char16_t* text, bool replace) {
        if (!Usable(edit) || !text) return false;
        HWND target = edit;
        if (IsClass(edit, u"ComboBox")) {
            COMBOBOXINFO info{sizeof info, {}, {}, 0, nullptr, nullptr, nullptr};
            // When the item window is the combo box itself, it has no separate edit field to type
            // into.
            if (!GetComboBoxInfo(edit, &info) || info.hwndItem == edit) return false;
            target = info.hwndItem;
        }
        if (GetFocus() != target) SetFocus(target);
        // Selects the whole old text, so the first character typed replaces it.
        if (replace) SendMessageW(target, EM_SETSEL, 0, -1);
        // A handler may close the window in response to a character, so the target is tested
        // before each one.
        for (const char16_t* p = text; *p && IsWindow(target); ++p) {
            // The Enter key produces a carriage return, not a line feed, so a line break is sent
            // as one.
            if (*p == u'\n') {
                Input(target, WM_CHAR, VK_RETURN, 1);
                continue;
            }
            Input(target, WM_CHAR, *p, 1);
        }
        return IsWindow(target);
    }

    // Presses and releases one key at the focused window, or at the active window if nothing has
    // the focus. The modifiers are set in the key state alone and get no messages of their own.
    bool PressKey(UINT vk, std::initializer_list<UINT> modifiers) {
        HWND focus = GetFocus();
        if (!focus) focus = GetActiveWindow();
        if (!focus) return false;
        for (UINT m : modifiers) SetKeyDown(static_cast<int>(m), true);
        // Read after the modifiers are set, so it also sees an Alt held through SetKey. With Alt
        // down, Windows uses the WM_SYSKEY messages.
        const bool alt = KeyDown(VK_MENU);
        SetKeyDown(static_cast<int>(vk), true);
        Input(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
        SetKeyDown(static_cast<int>(vk), false);
        // The key press may have moved the focus or closed the window; the release goes to
        // whatever has the focus now, as with a real keyboard.
        HWND now = GetFocus();
        if (now && IsWindow(now)) Input(now, alt ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
        // A modifier listed here is up afterwards, even if SetKey held it down before the call.
        for (UINT m : modifiers) SetKeyDown(static_cast<int>(m), false);
        return true;
    }

    // Changes the key state without sending a message; the key stays down until a later call
    // releases it.
    void SetKey(UINT vk, bool down) { SetKeyDown(static_cast<int>(vk), down); }

    // Sets the recorded position without sending WM_MOUSEMOVE.
    void MoveMouse(int x, int y) { SetMessagePos(POINT{x, y}); }

    // Sends the item's WM_COMMAND straight to the window without opening the menu, so a grayed or
    // disabled item must be refused here. False also means no menu, no text or no item with a
    // positive id.
    bool ChooseMenuCommand(HWND window, const char16_t* text) {
        HMENU menu = GetMenu(window);
        if (!menu || !text) return false;
        const int id = MenuFindByText(menu, text, nullptr);
        if (id <= 0) return false;
        const UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return false;
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return true;
    }

    // A second call with the same name replaces the first mover. className must not be null, since
    // a string is built from it.
    void RegisterMover(const char16_t* className, Mover mover) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().movers[std::u16string(className)] = std::move(mover);
    }

    // A registered mover takes precedence, even over the built-in handling of scroll bars. Without
    // either the result is false.
    bool MoveTo(HWND control, int position) {
        if (!Usable(control)) return false;
        Mover mover;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            const std::u16string cls = ClassName(control);
            // The names are compared with SameText, not looked up by key; if several match, the
            // last in the map's order wins.
            for (auto& [name, m] : A().movers)
                if (SameText(name, cls)) mover = m;
        }
        // Called on a copy after the lock is released, so the mover can send messages without
        // holding it.
        if (mover) return mover(control, position);
        if (IsClass(control, u"ScrollBar")) {
            // Moves the bar before telling the parent, so a handler that asks the bar for its
            // position gets the new one.
            SetScrollPos(control, SB_CTL, position, TRUE);
            HWND parent = GetParent(control);
            const UINT msg = (Style(control) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
            // The message carries just the low 16 bits: position 70000 arrives as 4464, and the
            // full value must be read from the bar.
            SendMessageW(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(control));
            SendMessageW(parent, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(control));
            return true;
        }
        return false;
    }

    // Answers are used in the order of these calls, one per dialog, so they must be queued before
    // the dialogs open.
    void AnswerNextDialog(std::function<void(HWND)> act) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().dialogs.push_back(std::move(act));
    }

    // Replaces the earlier fallback; an empty function removes it.
    void AnswerOtherDialogs(std::function<void(HWND)> act) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().otherDialogs = std::move(act);
    }

    void AnswerNextMessageBox(int button) {
        // Wraps the fixed button in a function that ignores caption, text and type, so the queue
        // holds one kind of entry.
        AnswerNextMessageBox([button](const std::u16string&, const std::u16string&, UINT) { return button; });
    }

    void AnswerNextMessageBox(std::function<int(const std::u16string&, const std::u16string&, UINT)> f) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().boxes.push_back(std::move(f));
    }

    void AnswerNextMenu(const char16_t* itemText) {
        // Copied, because the caller's pointer need not live until the menu opens.
        const std::u16string text = itemText ? itemText : u"";
        AnswerNextMenu([text](HMENU menu) -> UINT {
            if (text.empty()) return 0;
            // The search runs when the answer is used, on the menu opened then. An item not found
            // gives 0, which chooses nothing.
            const int id = MenuFindByText(menu, text, nullptr);
            return id > 0 ? static_cast<UINT>(id) : 0;
        });
    }

    void AnswerNextMenu(std::function<UINT(HMENU)> f) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().menus.push_back(std::move(f));
    }

    // There is one watcher at a time: a new one replaces the old, and an empty one ends the
    // watching.
    void WatchMessageBoxes(MessageBoxWatcher watcher) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().watcher = std::move(watcher);
    }

    // Empties the dialog queue alone; the fallback of AnswerOtherDialogs stays in force.
    void DropDialogAnswers() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().dialogs.clear();
    }

    void DropMenuAnswers() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().menus.clear();
    }

    // Drops the queued answers and the dialog fallback. The registered movers and the message box
    // watcher stay.
    void ClearAnswers() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        A().dialogs.clear();
        A().otherDialogs = nullptr;
        A().boxes.clear();
        A().menus.clear();
    }

    // Counts queued answers that nothing has taken yet. The dialog fallback is left out, since it
    // is not used up.
    int PendingAnswers() {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        return static_cast<int>(A().dialogs.size() + A().boxes.size() + A().menus.size());
    }

    DWORD Clock() { return Now(); }
    // The user:: prefix is needed here and below: without it these functions would call
    // themselves.
    void AdvanceClock(DWORD ms) { user::AdvanceClock(ms); }
    int RunDueTimers(HWND onlyFor) { return user::RunDueTimers(onlyFor); }

    // Dispatches this thread's posted messages and returns how many. WM_PAINT and WM_TIMER are
    // left in place. Messages below WM_PAINT go first, so the order can differ from the order of
    // posting across the ranges.
    int Pump() {
        static thread_local int depth = 0;
        // A handler that runs inside this loop may come back here through Input. The inner call
        // returns at once, and the outer loop delivers what was posted.
        if (depth > 0) return 0;  // already pumping further up
        ++depth;
        int n = 0;
        MSG m{};
        // Posted messages only: painting waits for a picture.
        while (n < 100000 && PeekMessageW(&m, nullptr, 0, WM_PAINT - 1, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // The quit message was removed by the peek, so it is posted again for the
                // application's own message loop to find.
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
            ++n;
        }
        // The rest of the message numbers in two ranges that leave out WM_PAINT and WM_TIMER.
        const UINT ranges[2][2] = {{WM_PAINT + 1, WM_TIMER - 1}, {WM_TIMER + 1, 0xFFFFFFFF}};
        for (const auto& range : ranges) {
            while (n < 100000 && PeekMessageW(&m, nullptr, range[0], range[1], PM_REMOVE)) {
                if (m.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(m.wParam));
                    break;
                }
                TranslateMessage(&m);
                DispatchMessageW(&m);
                ++n;
            }
        }
        --depth;
        return n;
    }

    bool Capture(HWND h, std::vector<uint32_t> & pixels, int& width, int& height) {
        return user::Capture(h, pixels, width, height);
    }

}  // namespace automation

// Exported like its header says; clang takes a namespace's visibility from each block of it.
namespace automation __attribute__((visibility("default"))) {
    // Captures the window and writes the picture to path. error may be null; a failed capture sets
    // it here, and later failures are left to WritePicture, which gets the same pointer.
    bool SavePng(HWND h, const std::string& path, std::string* error) {
        std::vector<uint32_t> pixels;
        int w = 0, hgt = 0;
        if (!Capture(h, pixels, w, hgt)) {
            if (error) *error = "not a window";
            return false;
        }
        return user::WritePicture(pixels, w, hgt, path, error);
    }
}  // namespace automation
