// The layout check: each list-like control asked how much of its content it shows and what reaches the
// rest, each control of a dialog measured against its dialog and its sibling controls.
#include "layout_check.h"

#include <algorithm>

#include "steps.h"
#include "utf8_text.h"
#include "win/automation.h"
#include "win/commctrl.h"

namespace zui {
namespace {

bool Is(HWND h, const char16_t* cls) { return automation::ClassOf(h) == cls; }
DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }

// The window's rectangle in the client coordinates of `in`.
RECT RectIn(HWND h, HWND in) {
    RECT r{};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Rect(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string Name(HWND h) {
    return std::to_string(GetDlgCtrlID(h)) + " " + ztool::Narrow(automation::ClassOf(h)) + " \"" +
           Escape(automation::TextOf(h)) + "\"";
}

// The arrows a tab row shows while it scrolls: its up-down child.
HWND TabArrows(HWND tab) {
    for (HWND c = GetWindow(tab, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (Is(c, UPDOWN_CLASSW) && IsWindowVisible(c)) return c;
    return nullptr;
}

// How many of a control's n items lie whole in its client area, from `from` on: down the rows, or across
// (a tab row). Each item's rectangle is asked with rectMessage; `ask` goes in its left first, as a list
// view takes which part to measure.
int WholeItems(HWND h, UINT rectMessage, int n, bool across, LONG from, LONG ask = 0) {
    RECT client{};
    GetClientRect(h, &client);
    int shown = 0;
    for (int i = 0; i < n; ++i) {
        RECT r{};
        r.left = ask;
        SendMessageW(h, rectMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        shown += across ? r.left >= from && r.right <= client.right : r.top >= from && r.bottom <= client.bottom;
    }
    return shown;
}

// How many of a list box's rows lie whole in it, of how many; 0 of 0 for an empty one.
std::pair<int, int> ListRows(HWND list) {
    const int n = std::max(static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)), 0);
    return {WholeItems(list, LB_GETITEMRECT, n, false, 0), n};
}

std::string ListFault(HWND list, const std::string& what) {
    const auto [shown, rows] = ListRows(list);
    if (shown >= rows || (StyleOf(list) & WS_VSCROLL)) return "";
    return what + " shows " + std::to_string(shown) + " of " + std::to_string(rows) + " rows with no scroll bar";
}

std::string ListViewFault(HWND lv) {
    const int n = static_cast<int>(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0));
    const DWORD style = StyleOf(lv);
    RECT client{};
    GetClientRect(lv, &client);
    HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
    const bool report = (style & LVS_TYPEMASK) == LVS_REPORT;
    const bool headed = report && header && (StyleOf(header) & WS_VISIBLE);
    const int top = headed ? static_cast<int>(RectIn(header, lv).bottom) : 0;
    std::string fault;
    const int shown = WholeItems(lv, LVM_GETITEMRECT, n, false, top, LVIR_BOUNDS);
    if (shown < n && !(style & WS_VSCROLL))
        fault = " shows " + std::to_string(shown) + " of " + std::to_string(n) + " rows with no scroll bar";
    if (report && header) {
        const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        int width = 0;
        for (int c = 0; c < columns; ++c)
            width += static_cast<int>(SendMessageW(lv, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        if (width > client.right && !(style & WS_HSCROLL))
            fault += std::string(fault.empty() ? "" : ",") + " is " + std::to_string(width) + " wide in " +
                     std::to_string(client.right) + " with no scroll bar";
    }
    return fault.empty() ? "" : "list view " + Name(lv) + fault;
}

std::string TabFault(HWND tab) {
    const int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    const int shown = WholeItems(tab, TCM_GETITEMRECT, n, true, 0);
    if (shown >= n || TabArrows(tab)) return "";
    return "tab row " + Name(tab) + " shows " + std::to_string(shown) + " of " + std::to_string(n) +
           " tabs with no arrows";
}

// A combo box's list, closed, has the size and scroll bar it drops with.
std::string ComboFault(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)) || !info.hwndList) return "";
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return "";
    return ListFault(info.hwndList, "combo list " + Name(combo));
}

std::string Unreached(HWND h) {
    if (Is(h, u"ListBox")) return ListFault(h, "list " + Name(h));
    if (Is(h, WC_LISTVIEWW)) return ListViewFault(h);
    if (Is(h, WC_TABCONTROLW)) return TabFault(h);
    if (Is(h, u"ComboBox")) return ComboFault(h);
    return "";
}

bool IsDialog(HWND h) { return Is(h, u"#32770"); }

// Controls made to hold or frame others, whose siblings lie on them by design.
bool Holds(HWND h) {
    if (IsDialog(h) || Is(h, WC_TABCONTROLW)) return true;
    const DWORD style = StyleOf(h);
    if (Is(h, u"Button")) return (style & BS_TYPEMASK) == BS_GROUPBOX;
    if (Is(h, u"Static")) {
        // A pane: a static that holds controls (a tab's display area).
        if (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) return true;
        switch (style & SS_TYPEMASK) {
            case SS_BLACKRECT:
            case SS_GRAYRECT:
            case SS_WHITERECT:
            case SS_BLACKFRAME:
            case SS_GRAYFRAME:
            case SS_WHITEFRAME:
            case SS_ETCHEDHORZ:
            case SS_ETCHEDVERT:
            case SS_ETCHEDFRAME: return true;
            default: return false;
        }
    }
    return false;
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT i{};
    return IntersectRect(&i, &a, &b) != FALSE;
}

// The visible controls of one dialog against the dialog and each other; then its child dialogs.
void CheckDialog(HWND dialog, std::vector<std::string>& faults) {
    RECT client{};
    GetClientRect(dialog, &client);
    std::vector<std::pair<HWND, RECT>> shown;
    bool scrolls = false;  // a dialog that scrolls its body with a bar of its own
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r = RectIn(c, dialog);
        if (!IsWindowVisible(c) || IsRectEmpty(&r)) continue;  // a control of no size shows nothing
        shown.push_back({c, r});
        scrolls = scrolls || Is(c, u"ScrollBar");
    }
    const std::string where =
        GetParent(dialog) && (StyleOf(dialog) & WS_CHILD) ? "in " + Name(dialog) + " " : std::string();
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto& [c, r] = shown[i];
        RECT inside{};
        IntersectRect(&inside, &r, &client);
        if (!EqualRect(&inside, &r) && !(scrolls && IsDialog(c)))
            faults.push_back(where + Name(c) + " at " + Rect(r) + " lies outside its dialog " + Rect(client));
        if (Holds(c)) continue;
        for (size_t k = i + 1; k < shown.size(); ++k) {
            const auto& [d, s] = shown[k];
            if (!Holds(d) && Overlap(r, s))
                faults.push_back(where + Name(c) + " at " + Rect(r) + " lies on " + Name(d) + " at " + Rect(s));
        }
    }
    for (const auto& [c, r] : shown) {
        if (IsDialog(c))
            CheckDialog(c, faults);
        else if (const std::string f = Unreached(c); !f.empty())
            faults.push_back(where + f);
    }
}

}  // namespace

std::string ShownScrolling(HWND control) {
    std::string out;
    const DWORD style = StyleOf(control);
    if (style & WS_VSCROLL) out += " scroll vertical";
    if (style & WS_HSCROLL) out += " scroll horizontal";
    if (Is(control, WC_TABCONTROLW) && TabArrows(control)) out += " scroll arrows";
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (Is(control, u"ComboBox") && SendMessageW(control, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)) &&
        info.hwndList && (StyleOf(info.hwndList) & WS_VSCROLL))
        out += " list scroll vertical";
    return out;
}

std::vector<std::string> LayoutFaults(HWND window) {
    std::vector<std::string> faults;
    if (IsWindow(window)) CheckDialog(window, faults);
    return faults;
}

}  // namespace zui
