// The dialog manager: dialogs made from templates, their default procedure, modal loops that end when
// nobody is there to answer, keyboard navigation and the dialog-item helpers.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwctype>

#include "dialog_template.h"
#include "screen_gdi.h"
#include "user_internal.h"
#include "win/memory.h"
#include "win/resources.h"
#include "win/strings.h"

using namespace user;

namespace user {

// Builds dialogs from parsed templates and runs them. CreateFromTemplate measures with the
// template's font, creates the window and its items and sends WM_INITDIALOG; a modeless dialog is
// then shown, while a modal one goes to RunModal, which handles messages until EndDialog marks it
// ended or the queue runs dry. DefDlgProcW passes messages to the program's dialog procedure
// before its own handling, and IsDialogMessageW turns keys into focus moves and commands.
// Per-dialog state hangs off the Window, and running modals are in g_modals. Program code may
// destroy the dialog during a call, so handles are checked again afterwards.
void BaseUnitsFor(int pointSize, int& baseX, int& baseY) {
    // Fixed metrics: the cell height of the font at 96 dpi, and an average width of 6/13 of it.
    if (pointSize <= 0) {
        baseX = 8;
        baseY = 16;
        return;
    }
    // 8 points are 10.67, rounded to 11 pixels; the cell is then (132 + 5) / 10 = 13 high and (78
    // + 6) / 13 = 6 wide.
    const int pixels = MulDiv(pointSize, 96, 72);
    baseY = (pixels * 12 + 5) / 10;
    baseX = std::max(1, (baseY * 6 + 6) / 13);
}

// Null means the window is gone or is not a dialog. The pointer is used after the lock is
// released, so fetch it again after a call that could destroy the window.
DialogState* DialogOf(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    return w ? w->dialog.get() : nullptr;
}

}  // namespace user

namespace {

// Lives on RunModal's stack and is reachable through g_modals only while the dialog runs. The
// preset result is what a dialog that nobody ends returns.
struct Modal {
    bool ended = false;
    INT_PTR result = IDCANCEL;
};
std::map<HWND, Modal*> g_modals;  // under Lock()

DLGPROC DlgProcOf(HWND h) { return reinterpret_cast<DLGPROC>(GetWindowLongPtrW(h, DWLP_DLGPROC)); }

bool IsDialog(HWND h) { return DialogOf(h) != nullptr; }

LRESULT DlgCode(HWND h, MSG* m) {
    return SendMessageW(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m));
}

// The control's own state decides, so a dialog not yet shown still has its tab order.
bool CanTakeFocus(HWND h) {
    const DWORD style = Style(h);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls of a dialog in tab order: children in z-order, entering WS_EX_CONTROLPARENT containers.
void Controls(HWND parent, std::vector<HWND>& out) {
    // A container with children is replaced by its contents and not listed itself; when it is
    // hidden or disabled, all inside it drops out. Other controls are listed even when hidden or
    // disabled, so callers must filter.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const LONG_PTR ex = GetWindowLongPtrW(c, GWL_EXSTYLE);
        if ((ex & WS_EX_CONTROLPARENT) && GetWindow(c, GW_CHILD)) {
            if (CanTakeFocus(c)) Controls(c, out);
            continue;
        }
        out.push_back(c);
    }
}

void DlgSetFocus(HWND h) {
    if (!h) return;
    // An edit that asks for it gets its whole text selected, so typing replaces it.
    if (DlgCode(h, nullptr) & DLGC_HASSETSEL) SendMessageW(h, EM_SETSEL, 0, -1);
    SetFocus(h);
}

HWND FirstTabStop(HWND dlg) { return GetNextDlgTabItem(dlg, nullptr, FALSE); }

void RestoreFocus(HWND dlg) {
    DialogState* d = DialogOf(dlg);
    HWND target = d ? d->savedFocus : nullptr;
    // The control may have been destroyed, moved to another parent, hidden or disabled since it
    // was saved.
    if (!target || !IsWindow(target) || !IsChild(dlg, target) || !CanTakeFocus(target)) target = FirstTabStop(dlg);
    if (target) DlgSetFocus(target);
}

HFONT DialogFont(const DialogTemplate& t, bool& owns, int& baseX, int& baseY) {
    owns = false;
    if (t.hasFont) {
        // A stored size of 0x7FFF is treated as 8 points, for the units and the font height alike;
        // if the two differed, controls would not fit their text.
        BaseUnitsFor(t.pointSize == 0x7FFF ? 8 : t.pointSize, baseX, baseY);
        LOGFONTW lf{};
        lf.lfHeight = -MulDiv(t.pointSize == 0x7FFF ? 8 : t.pointSize, 96, 72);
        lf.lfWeight = t.weight ? t.weight : 400;
        lf.lfItalic = t.italic;
        lf.lfCharSet = t.charset;
        std::u16string face = t.face.empty() ? u"MS Shell Dlg" : t.face;
        // lfFaceName has 32 places; after at most 31 characters the zeroed struct supplies the
        // terminator.
        const size_t n = std::min<size_t>(face.size(), 31);
        std::copy(face.begin(), face.begin() + static_cast<ptrdiff_t>(n), lf.lfFaceName);
        HFONT f = CreateFontIndirectW(&lf);
        owns = f != nullptr;
        return f;
    }
    BaseUnitsFor(0, baseX, baseY);
    return nullptr;
}

// Creates the dialog without WS_VISIBLE, fills it, lets the program initialise it and only then
// shows a modeless one; a modal one is left for RunModal to show. Null means that creation failed
// or that program code destroyed the dialog on the way.
HWND CreateFromTemplate(HINSTANCE instance, const BYTE* bytes, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal, UINT templateId) {
    DialogTemplate t;
    std::string why;
    if (!ParseDialogTemplate(bytes, size, t, &why)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    bool ownsFont = false;
    int baseX = 8, baseY = 16;
    HFONT font = DialogFont(t, ownsFont, baseX, baseY);

    DWORD style = t.style;
    DWORD ex = t.exStyle;
    if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTEXTHELP) ex |= WS_EX_CONTEXTHELP;
    if (style & DS_CONTROL) {
        style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU);
        ex |= WS_EX_CONTROLPARENT;
    }
    const bool visible = (style & WS_VISIBLE) != 0 || modal;
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (!(style & WS_CHILD)) style |= WS_POPUP * ((style & WS_CAPTION) != WS_CAPTION);

    RECT client{t.x, t.y, t.x + t.cx, t.y + t.cy};
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. The template gives the client area, so the frame is added around it afterwards.
    client.left = MulDiv(client.left, baseX, 4);
    client.right = MulDiv(t.x + t.cx, baseX, 4);
    client.top = MulDiv(client.top, baseY, 8);
    client.bottom = MulDiv(t.y + t.cy, baseY, 8);
    RECT frame = client;
    AdjustWindowRectEx(&frame, style, !t.menu.empty(), ex);
    if (!(style & WS_CHILD)) {
        if (style & (DS_CENTER | DS_CENTERMOUSE)) {
            const int w = frame.right - frame.left, h = frame.bottom - frame.top;
            frame.left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
            frame.top = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
            frame.right = frame.left + w;
            frame.bottom = frame.top + h;
        } else if (parent && !(style & DS_ABSALIGN)) {
            POINT o{0, 0};
            ClientToScreen(parent, &o);
            OffsetRect(&frame, o.x, o.y);
        }
        if (frame.left < 0) OffsetRect(&frame, -frame.left, 0);
        if (frame.top < 0) OffsetRect(&frame, 0, -frame.top);
    }

    std::u16string className = u"#32770";
    if (t.cls.isId) {
        className.clear();  // an atom
    } else if (!t.cls.name.empty()) {
        className = t.cls.name;
    }
    // This may point into className, so className must stay unchanged until the window exists.
    LPCWSTR classArg = t.cls.isId ? MAKEINTRESOURCEW(t.cls.id) : className.c_str();

    // Gives the new Window its DialogState and dialog procedure, which DefDlgProcW looks up by
    // handle. The lambda refers to locals of this call, and it is removed before the items are
    // created so that they do not become dialogs too.
    SetCreateHook([&](Window& w) {
        w.dialog = std::make_unique<DialogState>();
        w.dialog->modal = modal;
        w.dialog->font = font;
        w.dialog->ownsFont = ownsFont;
        w.dialog->baseX = baseX;
        w.dialog->baseY = baseY;
        w.dialog->templateId = templateId;
        // The size can be just the assumed limit from TemplateExtent, so the copy stops at the
        // bytes the parser consumed.
        w.dialog->templateBytes.assign(bytes, bytes + std::min(size, t.bytes));
        if (w.extra.size() < DLGWINDOWEXTRA) w.extra.resize(DLGWINDOWEXTRA, 0);
        const LONG_PTR p = reinterpret_cast<LONG_PTR>(proc);
        std::memcpy(w.extra.data() + DWLP_DLGPROC, &p, sizeof p);
    });
    HMENU menu = nullptr;
    // For a child window the menu argument of CreateWindowExW is its control id, so a child dialog
    // gets no menu.
    if (!t.menu.empty() && !(style & WS_CHILD))
        menu = LoadMenuW(instance, t.menu.isId ? MAKEINTRESOURCEW(t.menu.id) : t.menu.name.c_str());
    HWND dlg =
        CreateWindowExW(ex, classArg, t.title.c_str(), style, frame.left, frame.top, frame.right - frame.left,
                        frame.bottom - frame.top, parent, (style & WS_CHILD) ? nullptr : menu, instance, nullptr);
    SetCreateHook(nullptr);
    if (!dlg) {
        if (ownsFont) DeleteObject(font);
        return nullptr;
    }
    if (!IsDialog(dlg)) {
        // A class whose procedure did not create it as a dialog.
        DestroyWindow(dlg);
        if (ownsFont) DeleteObject(font);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    if (t.hasFont && font) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const DialogItemTemplate& item : t.items) {
        std::u16string cls;
        if (item.cls.isId) {
            cls = StandardClassName(item.cls.id);
            if (cls.empty()) continue;  // an unknown ordinal class: nothing to make
        } else {
            cls = item.cls.name;
        }
        std::u16string title;
        if (item.title.isId) {
            title.push_back(0xFFFF);
            title.push_back(static_cast<char16_t>(item.title.id));
        } else {
            title = item.title.name;
        }
        // Edges are scaled, not widths, so neighbours that share an edge in units share it in
        // pixels. With baseX 6, x 7 and cx 7 give left 11 and right 21, a width of 10, where
        // scaling the width alone would give 11.
        const int left = MulDiv(item.x, baseX, 4), top = MulDiv(item.y, baseY, 8);
        const int right = MulDiv(item.x + item.cx, baseX, 4), bottom = MulDiv(item.y + item.cy, baseY, 8);
        // Dialogs have the 3-D look: a plain border becomes a sunken client edge.
        DWORD itemStyle = item.style | WS_CHILD, itemEx = item.exStyle | WS_EX_NOPARENTNOTIFY;
        if (itemStyle & WS_BORDER) {
            itemStyle &= ~static_cast<DWORD>(WS_BORDER);
            itemEx |= WS_EX_CLIENTEDGE;
        }
        HWND c = CreateWindowExW(itemEx, cls.c_str(), title.c_str(), itemStyle, left, top, right - left, bottom - top,
                                 dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance,
                                 const_cast<BYTE*>(item.data));
        // Creating a control can run program code that destroys the dialog, and dlg would then be
        // a dead handle.
        if (!IsWindow(dlg)) return nullptr;
        if (!c) {
            // One control that cannot be made fails the whole dialog, unless DS_NOFAILCREATE asks
            // to go on without it.
            if (!(t.style & DS_NOFAILCREATE)) {
                DestroyWindow(dlg);
                SetLastError(ERROR_INVALID_DATA);
                return nullptr;
            }
            continue;
        }
        if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The style bits alone are not enough, because other classes use the same low bits for
        // their own styles; the control must also report itself as a default button. With several,
        // the last one counts.
        if ((GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON)) {
            if (DialogState* d = DialogOf(dlg)) d->defId = static_cast<int>(item.id);
        }
    }
    HWND first = FirstTabStop(dlg);
    // Nonzero from WM_INITDIALOG means the focus should go to this first control; zero means the
    // procedure has placed it itself. The control is checked again because the procedure may have
    // destroyed or moved it.
    const LRESULT setFocus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg)) return nullptr;
    if (setFocus && IsWindow(first) && IsChild(dlg, first)) {
        if (DialogState* d = DialogOf(dlg)) d->savedFocus = first;
    }
    if (visible && !modal) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if (setFocus && IsWindow(first) && IsChild(dlg, first)) DlgSetFocus(first);
    }
    return dlg;
}

// Handles what is queued and returns when the queue is empty instead of waiting. The ended flag is
// changed by EndDialog while messages run, and the count stops a queue that keeps refilling
// itself.
void Drain(HWND dlg, const bool& ended) {
    MSG m{};
    for (int n = 0; n < 100000 && !ended && IsWindow(dlg) && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (m.message == WM_QUIT) {
            // The quit message belongs to the program's outer loop, so it is posted again before
            // leaving.
            PostQuitMessage(static_cast<int>(m.wParam));
            return;
        }
        if (!IsDialogMessageW(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
}

// Runs up to three rounds of messages: what is already queued, then what an answer from
// TakeDialogAnswer causes, then what a cancel command causes. A later round happens only if the
// dialog still exists and has not ended. Afterwards the dialog is destroyed in any case, so the
// call does not wait for a user.
INT_PTR RunModal(HWND dlg) {
    Modal modal;
    // A dialog procedure may end the dialog while it initialises it: the loop then does not run.
    if (DialogState* d = DialogOf(dlg); d && d->ended) {
        // During WM_INITDIALOG g_modals had no entry yet, so EndDialog could leave its result only
        // in DialogState.
        modal.ended = true;
        modal.result = d->result;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        g_modals[dlg] = &modal;
    }
    HWND owner = GetWindow(dlg, GW_OWNER);
    // An owner that was already disabled, for example by an outer modal dialog, must stay so when
    // this one ends.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    ShowWindow(dlg, SW_SHOWNORMAL);
    if (DialogState* d = DialogOf(dlg)) {
        if (d->savedFocus && IsWindow(d->savedFocus) && GetFocus() != d->savedFocus) DlgSetFocus(d->savedFocus);
    }
    Drain(dlg, modal.ended);
    if (!modal.ended && IsWindow(dlg)) {
        DialogAnswer answer;
        if (TakeDialogAnswer(answer)) {
            answer(dlg);
            Drain(dlg, modal.ended);
        }
    }
    // Nobody ended it: Escape, as a person leaving it would; then close it regardless.
    if (!modal.ended && IsWindow(dlg)) {
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
        Drain(dlg, modal.ended);
    }
    if (!modal.ended) modal.result = IDCANCEL;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        // The entry points to a local, so it has to go before this function returns.
        g_modals.erase(dlg);
    }
    // The owner is enabled before the dialog is destroyed, as Windows could otherwise activate
    // some other window.
    if (disableOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(owner) && GetActiveWindow() == dlg) SetActiveWindow(owner);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    return modal.result;
}

bool TemplateBytes(HINSTANCE instance, LPCWSTR name, const BYTE*& bytes, DWORD& size) {
    HRSRC res = FindResourceW(instance, name, RT_DIALOG);
    if (!res) return false;
    HGLOBAL data = LoadResource(instance, res);
    bytes = static_cast<const BYTE*>(LockResource(data));
    size = SizeofResource(instance, res);
    if (!bytes) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return true;
}

UINT IdOf(LPCWSTR name) { return IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)) : 0; }

bool IsPushButton(HWND h) { return (DlgCode(h, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Acts as a click by sending the dialog the command itself, without involving the button. A
// disabled button blocks it, but an absent one does not, so Escape works in a dialog without a
// cancel button.
void Click(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (c && !IsWindowEnabled(c)) return;
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
}

// Returns the lower-cased character after the first single &, or 0. A doubled && is skipped as a
// pair: "R&&D &Test" gives t. A trailing & has nothing after it and is ignored.
WCHAR Mnemonic(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return static_cast<WCHAR>(std::towlower(text[i + 1]));
    }
    return 0;
}

// Gives the character to the first usable control, in tab order, whose text marks it. True means
// it was consumed, which also holds for a label with no control after it.
bool HandleMnemonic(HWND dlg, WCHAR ch) {
    std::vector<HWND> all;
    Controls(dlg, all);
    ch = static_cast<WCHAR>(std::towlower(ch));
    for (size_t i = 0; i < all.size(); ++i) {
        HWND c = all[i];
        if (!CanTakeFocus(c)) continue;
        WCHAR text[256];
        GetWindowTextW(c, text, 256);
        if (Mnemonic(text) != ch) continue;
        const LRESULT code = DlgCode(c, nullptr);
        if (code & DLGC_STATIC) {
            // A label's mnemonic goes to the control after it.
            for (size_t j = i + 1; j < all.size(); ++j)
                if (CanTakeFocus(all[j]) && !(DlgCode(all[j], nullptr) & DLGC_STATIC)) {
                    DlgSetFocus(all[j]);
                    return true;
                }
            return true;
        }
        DlgSetFocus(c);
        if (code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON))
            SendMessageW(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

WINPLAT_API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // The program's procedure sees each message first, and the default handling below runs only
    // when it returns zero.
    if (DLGPROC proc = DlgProcOf(hDlg)) {
        const INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        // Once the window is gone its message-result slot cannot be read, so the raw value is
        // returned.
        if (!IsWindow(hDlg)) return r;
        if (r) {
            switch (Msg) {
                // For these messages the procedure's own return value is the answer, such as a
                // brush or a comparison. For others nonzero only says handled, and the answer is
                // in DWLP_MSGRESULT.
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLORSCROLLBAR:
                case WM_CTLCOLORSTATIC:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                case WM_CHARTOITEM:
                case WM_INITDIALOG: return r;
                default: return GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
            }
        }
    }
    DialogState* d = DialogOf(hDlg);
    switch (Msg) {
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // The dialog asks itself for the brush, so its procedure can choose the colour by
            // answering WM_CTLCOLORDLG.
            HBRUSH brush =
                reinterpret_cast<HBRUSH>(SendMessageW(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
            if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
            RECT r = ClientRectOf(hDlg);
            FillRect(dc, &r, brush);
            return 1;
        }
        case WM_ACTIVATE:
            // Losing activation records the focused control, if it is inside the dialog; gaining
            // it puts the focus back.
            if (d && LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hDlg, focus)) d->savedFocus = focus;
            } else if (d) {
                RestoreFocus(hDlg);
            }
            return 0;
        case WM_SETFOCUS: RestoreFocus(hDlg); return 0;
        case WM_SHOWWINDOW:
            if (!wParam && d) {
                HWND focus = GetFocus();
                if (focus && IsChild(hDlg, focus)) d->savedFocus = focus;
            }
            return 0;
        // Closing is only a request: it posts the cancel command and leaves the procedure to end
        // the dialog. With the cancel button disabled nothing happens.
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(hDlg, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) return 0;
            PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case DM_GETDEFID: return d ? MAKELRESULT(d->defId, DC_HASDEFID) : 0;
        case DM_SETDEFID: {
            if (!d) return FALSE;
            // The old default button loses its look before the new one gets it, so two are not
            // marked at once. The id is stored even if no such control exists.
            HWND old = GetDlgItem(hDlg, d->defId);
            if (old && (DlgCode(old, nullptr) & DLGC_DEFPUSHBUTTON))
                SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            d->defId = static_cast<int>(wParam);
            HWND now = GetDlgItem(hDlg, d->defId);
            if (now && (DlgCode(now, nullptr) & DLGC_UNDEFPUSHBUTTON))
                SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            return TRUE;
        }
        case WM_NEXTDLGCTL: {
            HWND target = nullptr;
            // A nonzero low word makes wParam the control to focus; otherwise wParam is the
            // direction, nonzero for backwards.
            if (LOWORD(lParam))
                target = reinterpret_cast<HWND>(wParam);
            else
                target = GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
            if (target && IsWindow(target)) DlgSetFocus(target);
            return 0;
        }
        case WM_GETFONT: return d ? reinterpret_cast<LRESULT>(d->font) : 0;
        case WM_SETFONT:
            // Setting the same font again keeps the ownership; a different one frees the owned
            // font and remains the sender's to delete.
            if (d && reinterpret_cast<HFONT>(wParam) != d->font) {
                if (d->ownsFont) DeleteObject(d->font);
                d->ownsFont = false;
                d->font = reinterpret_cast<HFONT>(wParam);
            }
            return 0;
        case WM_NCDESTROY:
            if (d && d->ownsFont) {
                DeleteObject(d->font);
                d->ownsFont = false;
                d->font = nullptr;
            }
            return DefWindowProcW(hDlg, Msg, wParam, lParam);
        case WM_INITDIALOG:
        case WM_COMMAND:
        case WM_NOTIFY: return 0;
        case WM_GETDLGCODE: return 0;
        default: return DefWindowProcW(hDlg, Msg, wParam, lParam);
    }
}

WINPLAT_API HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                                   DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!lpTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // No length comes with a template in memory, so TemplateExtent supplies the limit.
    return CreateFromTemplate(hInstance, reinterpret_cast<const BYTE*>(lpTemplate), user::TemplateExtent(lpTemplate),
                              hWndParent, lpDialogFunc, dwInitParam, false, 0);
}

WINPLAT_API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                           DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    const BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!TemplateBytes(hInstance, lpTemplateName, bytes, size)) return nullptr;
    return CreateFromTemplate(hInstance, bytes, size, hWndParent, lpDialogFunc, dwInitParam, false,
                              IdOf(lpTemplateName));
}

WINPLAT_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                                   HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!hDialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND dlg =
        CreateFromTemplate(hInstance, reinterpret_cast<const BYTE*>(hDialogTemplate),
                           user::TemplateExtent(hDialogTemplate), hWndParent, lpDialogFunc, dwInitParam, true, 0);
    // -1 stands for a dialog that could not be created; otherwise the result is what EndDialog was
    // given, or IDCANCEL.
    return dlg ? RunModal(dlg) : -1;
}

WINPLAT_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                           DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    const BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!TemplateBytes(hInstance, lpTemplateName, bytes, size)) return -1;
    HWND dlg =
        CreateFromTemplate(hInstance, bytes, size, hWndParent, lpDialogFunc, dwInitParam, true, IdOf(lpTemplateName));
    return dlg ? RunModal(dlg) : -1;
}

// Destroys nothing: RunModal destroys a modal dialog when its loop sees the flag, and a modeless
// one is just hidden. The result goes to DialogState as well, for a call that comes before
// RunModal has registered the dialog.
WINPLAT_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    DialogState* d = DialogOf(hDlg);
    if (!d) {
        if (!IsWindow(hDlg)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    d->ended = true;
    d->result = nResult;
    bool modal = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        auto it = g_modals.find(hDlg);
        if (it != g_modals.end()) {
            it->second->ended = true;
            it->second->result = nResult;
            modal = true;
        }
    }
    if (!modal) ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Navigation.

WINPLAT_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!FindOrFail(hDlg)) return nullptr;
    std::vector<HWND> all;
    Controls(hDlg, all);
    std::vector<HWND> stops;
    for (HWND c : all)
        if ((Style(c) & WS_TABSTOP) && CanTakeFocus(c)) stops.push_back(c);
    if (stops.empty()) return hCtl;
    if (!hCtl || std::find(all.begin(), all.end(), hCtl) == all.end()) return bPrevious ? stops.back() : stops.front();
    // Start from hCtl's place among all controls, so a control without a tab stop still has a next one.
    auto at = std::find(all.begin(), all.end(), hCtl);
    const size_t pos = static_cast<size_t>(at - all.begin());
    const size_t n = all.size();
    for (size_t k = 1; k <= n; ++k) {
        // These are unsigned, so n is added before k is taken off: from place 0 of 4, backwards
        // gives (0 + 4 - 1) % 4 = 3. The last step, k equal to n, comes back to hCtl itself.
        const size_t i = bPrevious ? (pos + n - k) % n : (pos + k) % n;
        HWND c = all[i];
        if ((Style(c) & WS_TABSTOP) && CanTakeFocus(c)) return c;
    }
    return hCtl;
}

WINPLAT_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!FindOrFail(hDlg)) return nullptr;
    std::vector<HWND> all;
    Controls(hDlg, all);
    if (all.empty()) return nullptr;
    auto at = std::find(all.begin(), all.end(), hCtl);
    if (at == all.end()) return bPrevious ? all.back() : all.front();
    // The group runs from the nearest WS_GROUP at or before hCtl up to the next one. With WS_GROUP
    // on places 1 and 4 and hCtl at 3, first is 1, last is 4, and the next item wraps to place 1.
    size_t first = static_cast<size_t>(at - all.begin());
    while (first > 0 && !(Style(all[first]) & WS_GROUP)) --first;
    size_t last = static_cast<size_t>(at - all.begin()) + 1;
    while (last < all.size() && !(Style(all[last]) & WS_GROUP)) ++last;
    const size_t pos = static_cast<size_t>(at - all.begin());
    const size_t n = last - first;
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = first + (bPrevious ? (pos - first + n - k) % n : (pos - first + k) % n);
        if (CanTakeFocus(all[i])) return all[i];
    }
    return hCtl;
}

// TRUE means the message has been dealt with, including those dispatched at the end, so the caller
// must not dispatch it again. The target is asked for its dialog code first; when it wants a key,
// the case breaks out to the ordinary dispatch.
WINPLAT_API BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG m) {
    if (!m || !IsWindow(hDlg)) return FALSE;
    if (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd)) return FALSE;
    HWND target = m->hwnd;
    const LRESULT code = DlgCode(target, m);
    switch (m->message) {
        case WM_KEYDOWN:
            switch (m->wParam) {
                case VK_TAB:
                    if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) break;
                    DlgSetFocus(GetNextDlgTabItem(hDlg, GetFocus(), GetKeyState(VK_SHIFT) < 0));
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & (DLGC_WANTARROWS | DLGC_WANTMESSAGE)) break;
                    HWND next = GetNextDlgGroupItem(hDlg, GetFocus(), m->wParam == VK_LEFT || m->wParam == VK_UP);
                    if (next) {
                        DlgSetFocus(next);
                        if (DlgCode(next, nullptr) & DLGC_RADIOBUTTON) {
                            const LONG_PTR kind = Style(next) & BS_TYPEMASK;
                            // Only automatic radio buttons are clicked by moving onto them; others
                            // just get the focus.
                            if (kind == BS_AUTORADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
                        }
                    }
                    return TRUE;
                }
                case VK_RETURN: {
                    if (code & DLGC_WANTMESSAGE) break;
                    HWND focus = GetFocus();
                    // A focused push button takes precedence over the dialog's default one.
                    if (focus && IsChild(hDlg, focus) && IsPushButton(focus)) {
                        Click(hDlg, static_cast<int>(Id(focus)));
                    } else {
                        const LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
                        Click(hDlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
                    }
                    return TRUE;
                }
                case VK_ESCAPE:
                    if (code & DLGC_WANTMESSAGE) break;
                    Click(hDlg, IDCANCEL);
                    return TRUE;
                default: break;
            }
            break;
        case WM_CHAR:
            // Without Alt a letter works as a mnemonic only if the control has no use for
            // characters; space and control characters are left out.
            if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && m->wParam > 0x20) {
                if (HandleMnemonic(hDlg, static_cast<WCHAR>(m->wParam))) return TRUE;
            }
            break;
        case WM_SYSCHAR:
            if (HandleMnemonic(hDlg, static_cast<WCHAR>(m->wParam))) return TRUE;
            break;
        default: break;
    }
    // TranslateMessage turns a key into the WM_CHAR or WM_SYSCHAR that the mnemonic cases see on a
    // later call.
    TranslateMessage(m);
    DispatchMessageW(m);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Dialog items.

WINPLAT_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* dlg = FindOrFail(hDlg);
    if (!dlg) return nullptr;
    // Only direct children are searched, and with duplicate ids the first in the list wins.
    for (HWND child : dlg->children) {
        Window* c = Find(child);
        if (c && static_cast<int>(c->id) == nIDDlgItem) return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

WINPLAT_API int WINAPI GetDlgCtrlID(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

WINPLAT_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

WINPLAT_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        if (lpString && cchMax > 0) lpString[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

WINPLAT_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    // 0xFFFFFFFF becomes -1 when signed and 4294967295 when not.
    std::string digits = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
    std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// Accepts digits with blanks around them and an optional sign, a minus only when bSigned is set.
// Zero is also a valid number, so lpTranslated, false until the last step, is what tells a
// failure.
WINPLAT_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    if (lpTranslated) *lpTranslated = FALSE;
    WCHAR text[64] = {};
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) return 0;
    // Longer text would be cut by the buffer and read as a wrong number.
    if (GetWindowTextLengthW(item) >= 63) return 0;
    GetWindowTextW(item, text, 64);
    const WCHAR* p = text;
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    if (*p == u'-' && bSigned) {
        negative = true;
        ++p;
    } else if (*p == u'+') {
        ++p;
    }
    if (*p < u'0' || *p > u'9') return 0;
    long long v = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        v = v * 10 + (*p - u'0');
        // Stopping here keeps v small enough that the next multiplication by 10 cannot overflow.
        if (v > 0xFFFFFFFFLL) return 0;
    }
    while (*p == u' ' || *p == u'\t') ++p;
    if (*p) return 0;
    if (negative) v = -v;
    // Signed, 3000000000 is refused and -2147483648 accepted; unsigned, 3000000000 is accepted.
    if (bSigned ? (v < INT_MIN || v > INT_MAX) : v > 0xFFFFFFFFLL) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    return static_cast<UINT>(v);
}

WINPLAT_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

WINPLAT_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

WINPLAT_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

WINPLAT_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!FindOrFail(hDlg)) return FALSE;
    // Both ends are included, and ids without a control are passed over. An nIDCheckButton outside
    // the range clears them all.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (HWND item = GetDlgItem(hDlg, id))
            SendMessageW(item, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

WINPLAT_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT r) {
    if (!r) return FALSE;
    DialogState* d = DialogOf(hDlg);
    if (!d) {
        SetLastError(IsWindow(hDlg) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Uses the dialog's own base units, as at creation: with 6 by 13, a 50 by 14 rectangle at the
    // origin becomes 75 by 23.
    r->left = MulDiv(r->left, d->baseX, 4);
    r->right = MulDiv(r->right, d->baseX, 4);
    r->top = MulDiv(r->top, d->baseY, 8);
    r->bottom = MulDiv(r->bottom, d->baseY, 8);
    return TRUE;
}

// The same 8 by 16 that BaseUnitsFor gives without a font; for a dialog with its own font,
// MapDialogRect gives the right sizes.
WINPLAT_API LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(8, 16); }
