// Combo-box behaviour shared by every page and popup: the extended keyboard interface, a dropped
// list's selection kept recoverable (Esc or a click elsewhere brings it back), and a tracking tool
// tip beside the hovered item with the constraint engine's explanation of a restricted item, or the
// item's own description (entry papers, paper profiles, media weights, colour configurations).
#include <cstring>

#include "constraints/ui_sink.h"
#include "base/popup_records.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "win/memory.h"
#include "win/commctrl.h"
#include "win/kernel.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/color_adjust_ids.h"
#include "ids/cover_ids.h"
#include "ids/layout_ids.h"
#include "ids/paper_setting_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/websvc_popups_ids.h"

namespace {

// The state of the one dropped list the modal dialogs allow at a time.
WORD g_trackedId = 0;
// The index the list had when it dropped down; -1 means there is nothing to bring back.
// TrackComboSelection sets it on CBN_DROPDOWN and resets it once the choice is accepted or
// restored.
LONG g_savedSelection = -1;
// Set while a list is open. The timer procedure does nothing while it is null, so a tick that
// arrives after the list has closed has no effect.
HWND g_droppedCombo = nullptr;
HWND g_itemTip = nullptr;
UINT_PTR g_timer = 0;
// The item index the previous tick saw. Dropping a list resets it to -1, so the first tick on an
// item counts as a change.
LONG g_lastIndex = -1;
WCHAR g_tipText[STOP_ICON_TIP_CHARS];

struct PrintTypeRow {
    const char* name;
    LONG value;
    LONG key;
};
// The key is the item data of the double-sides combo, the value is what the constraint tips carry.
// The two agree in each row, so the effect is to filter: item data 3 stays 3, while 9 finds no row
// and ends as -1.
constexpr PrintTypeRow kPrintTypes[] = {
    {"Simplex", 1, 1}, {"Duplex", 2, 2}, {"Booklet", 3, 3}, {"Booklet_Noreduction", 4, 4}};

// The class name is compared without regard to case. A null handle, as a menu or accelerator
// command passes it, gives false.
bool IsCombo(HWND h) {
    WCHAR name[32] = {};
    return h && GetClassNameW(h, name, 32) && lstrcmpiW(name, u"COMBOBOX") == 0;
}

// True for a platform other than NT and for NT up to version 4; OldNt leaves out the first group.
// If the version cannot be read, both answer false and the newer behaviour applies.
bool OldSystem() {
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && (v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion <= 4);
}

bool OldNt() {
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion <= 4;
}

// The tip is owned by the dialog and can vanish with it, hence the IsWindow test. Clearing the
// handle makes the next tick that has a text create a fresh window.
void DestroyItemTip() {
    if (g_itemTip && IsWindow(g_itemTip)) DestroyWindow(g_itemTip);
    g_itemTip = nullptr;
}

// Null when the system gives no information on the combo; callers then measure from the combo's
// own rectangle.
HWND ListOf(HWND combo) {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    return GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
}

// The height of the items from the top index to the one before `index`.
LONG ItemsAbove(HWND combo, LONG index) {
    // With top index 5 and index 8 the heights of items 5, 6 and 7 are added. They are asked for
    // one by one because owner-drawn items may differ in height. An index at or above the top, or
    // a failed top index (-1), gives 0.
    const LONG top = static_cast<LONG>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
    LONG sum = 0;
    for (LONG i = top; i >= 0 && i < index; ++i) sum += static_cast<LONG>(SendMessageW(combo, CB_GETITEMHEIGHT, i, 0));
    return sum;
}

// The per-page setting kind chosen in list 1609 (its item data; a list view's or a list box's);
// -1 when nothing is chosen.
LONG PerPageKind(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_PER_PAGE_COMPACT_PER_PAGE_NUM_EXP_LIST);
    if (!list) return -1;
    WCHAR kind[32] = {};
    GetClassNameW(list, kind, 32);
    if (lstrcmpiW(kind, WC_LISTVIEWW) == 0) {
        // Searching from -1 starts at the first item, so the first selected one decides. The test
        // of the result below comes before LVM_GETITEMW, which is therefore never asked for item
        // -1.
        const LRESULT at = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = static_cast<int>(at);
        return at >= 0 && SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))
                   ? static_cast<LONG>(item.lParam)
                   : -1;
    }
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return at >= 0 ? static_cast<LONG>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0)) : -1;
}

// None leaves the constraint engine's text in place, Off removes the tip. The other kinds replace
// the text even when their own turns out empty, so an item without a description then shows no tip
// at all.
enum class Replacement { None, EntryPaper, Profile, Weight, ColourConfig, Off };

// Whether the hovered item of this combo describes itself instead of carrying the constraint
// engine's explanation: entry papers or paper profiles (by the model's entry-paper kind), media
// weights, colour configurations. Off: the combo shows no tip for this kind.
Replacement ReplacementOf(HWND dlg, LONG id) {
    const ModelData* model = ProcModel();
    // A missing model counts as one without entry papers, so the profile branches apply.
    const bool entryPapers = model && model->EntryPaperType == 1;
    // In the per-page list the meaning of the items depends on the kind chosen beside it: kind 10
    // is described on entry-paper models, kind 12 on the others, and anything else, including -1
    // for no choice, is Off.
    if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST) {
        const LONG kind = PerPageKind(dlg);
        if (entryPapers) return kind == 10 ? Replacement::EntryPaper : Replacement::Off;
        return kind == 12 ? Replacement::Profile : Replacement::Off;
    }
    // Combos of the other model family match neither this test nor the next and end at None,
    // keeping the constraint text.
    if (entryPapers &&
        (id == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST || id == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST ||
         id == IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST))
        return Replacement::EntryPaper;
    if (!entryPapers && (id == IDC_COVER_F_COVER_PAPER_PROFILE_LIST || id == IDC_COVER_B_COVER_PAPER_PROFILE_LIST ||
                         id == IDC_PERFECT_BINDING_PB_COVER_SIZE_LIST))
        return Replacement::Profile;
    if (id == IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_LIST) return Replacement::Weight;
    if (id == IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_LIST) return Replacement::ColourConfig;
    return Replacement::None;
}

// The replacing text of the hovered item (empty for none).
static_assert(sizeof(FrameworkWorkArea::szColorConfig) == COMBO_TIP_TEXT_CHARS * sizeof(WCHAR));

void ReplacementText(Replacement kind, HWND dlg, LONG id, LONG index) {
    // The constraint text is dropped first. If a formatter fails below, the text stays empty and
    // the timer procedure takes the tip away.
    g_tipText[0] = 0;
    WCHAR text[COMBO_TIP_TEXT_CHARS] = {};
    switch (kind) {
        case Replacement::EntryPaper:
            if (!FormatEntryPaperTip(dlg, id, index, text, COMBO_TIP_TEXT_CHARS)) text[0] = 0;
            break;
        case Replacement::Profile:
            // Item 0 is left without a profile description; the formatter is not called for it.
            if (index == 0 || !FormatPaperProfileTip2(dlg, id, index, text)) text[0] = 0;
            break;
        case Replacement::Weight: {
            const ModelData* model = ProcModel();
            if (!model || !model->MediaType_WeightUnit || !GetWeightUnitTipText(dlg, id, text)) text[0] = 0;
            break;
        }
        case Replacement::ColourConfig: {
            const FrameworkWorkArea* w = FrameworkArea(GetPageContext(dlg));
            // Copied as bytes: the packed work area leaves the text unaligned.
            if (index == 1 && w && w->bColorConfigLoaded) std::memcpy(text, w->szColorConfig, sizeof w->szColorConfig);
            break;
        }
        default: break;
    }
    // The copied colour configuration text fills the whole buffer and need not end in a zero, so
    // one is set before lstrcpynW reads it. That call also cuts the text to the size of g_tipText.
    text[COMBO_TIP_TEXT_CHARS - 1] = 0;
    lstrcpynW(g_tipText, text, STOP_ICON_TIP_CHARS);
}

}  // namespace

// Runs every 100 ms while a list is open. It takes the current selection as the hovered item,
// finds its constraint text, lets ReplacementOf override that, and then creates, refreshes or
// destroys the tracking tip. Polling also keeps the tip beside its item when the list scrolls
// under an unchanged selection.
void CALLBACK ComboItemTipTimerProc(HWND dlg, UINT, UINT_PTR, DWORD) {
    if (!g_droppedCombo || !GetDlgItem(dlg, GetDlgCtrlID(g_droppedCombo))) return;
    HWND combo = g_droppedCombo;
    const LONG id = GetDlgCtrlID(combo);
    const LONG index = static_cast<LONG>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    const bool changed = index != g_lastIndex;
    if (changed) g_lastIndex = index;
    if (index < 0) {
        DestroyItemTip();
        return;
    }
    LONG value = static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, index, 0));
    // This combo's item data goes through kPrintTypes before it is compared with the constraint
    // nodes; an unknown key becomes -1.
    if (id == IDC_LAYOUT_DOUBLE_SIDES_LIST) {
        const LONG key = value;
        value = -1;
        for (const PrintTypeRow& row : kPrintTypes)
            if (row.key == key) value = row.value;
    }
    g_tipText[0] = 0;
    // Control and value must both match, and the first such node in the list wins.
    for (const ConstraintItemTip* node = ConstraintItemTips(); node; node = node->pNext)
        if (node->nControlId == id && node->nValue == value) {
            lstrcpynW(g_tipText, node->szText, STOP_ICON_TIP_CHARS);
            break;
        }
    // Texts carry a line break as the two characters backslash and n. They become a space and a
    // line feed, so the length stays the same and the change can be made in place. Replacement
    // texts are filled in later and do not pass through here.
    for (WCHAR* p = g_tipText; p[0] && p[1]; ++p)
        if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n';
    if (const Replacement kind = ReplacementOf(dlg, id); kind != Replacement::None) {
        // An item scrolled above the list's top gets no tip.
        if (kind == Replacement::Off || index < static_cast<LONG>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0))) {
            DestroyItemTip();
            return;
        }
        ReplacementText(kind, dlg, id, index);
    }
    if (!g_tipText[0]) {
        DestroyItemTip();
        return;
    }
    RECT r = {};
    LONG x, y;
    // The tip stands at the right edge, level with the item's top. For a list top of 300, top
    // index 2, index 4 and items 16 high, y is 300 + 32 = 332. Without a list handle the list is
    // taken to begin at the combo's bottom edge.
    if (HWND list = ListOf(combo)) {
        GetWindowRect(list, &r);
        x = r.right;
        y = r.top + ItemsAbove(combo, index);
    } else {
        GetWindowRect(combo, &r);
        x = r.right;
        y = r.bottom + ItemsAbove(combo, index);
    }
    // The tool is identified by hwnd and uId, here the dialog and 0. Each message below must carry
    // the same pair or the tool tip control does not find the tool.
    TTTOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.hwnd = dlg;
    info.lpszText = g_tipText;
    if (!g_itemTip) {
        InitCommonControls();
        g_itemTip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dlg, nullptr, nullptr, nullptr);
        // The handle stays null after a failure, so the next tick tries again.
        if (!g_itemTip) return;
        // Tracking with absolute placement leaves the position entirely to TTM_TRACKPOSITION,
        // instead of letting the control choose a place near the given point.
        info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        SendMessageW(g_itemTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        // A tool tip breaks lines at line feeds only once a maximum width is set; without this the
        // breaks made above would not show.
        SendMessageW(g_itemTip, TTM_SETMAXTIPWIDTH, 0, 1024);
        SendMessageW(g_itemTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    } else if (changed) {
        // The tip is hidden before its text changes, so the old frame is not seen with the new
        // text. When the item is the same, only the position is renewed.
        SendMessageW(g_itemTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
        SendMessageW(g_itemTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    }
    SendMessageW(g_itemTip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    SendMessageW(g_itemTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

// Keeps a dropped list's selection recoverable in two ways: the combo's own notifications save it
// on opening and restore it on cancel, and a command from elsewhere while the list is open closes
// the list and restores it.
void TrackComboSelection(HWND hDlg, WPARAM wp, LPARAM lp) {
    HWND control = reinterpret_cast<HWND>(lp);
    // Only combos with the extended interface are tracked, which ComboBehaviourProc switches on at
    // WM_INITDIALOG.
    if (IsCombo(control) && SendMessageW(control, CB_GETEXTENDEDUI, 0, 0)) {
        switch (HIWORD(wp)) {
            case CBN_DROPDOWN:
                g_savedSelection = static_cast<LONG>(SendMessageW(control, CB_GETCURSEL, 0, 0));
                g_trackedId = LOWORD(wp);
                break;
            case CBN_SELENDCANCEL:
                if (g_savedSelection >= 0) {
                    // Posted rather than sent, so the old selection is set after the combo has
                    // finished handling the cancel.
                    PostMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(g_savedSelection), 0);
                    g_savedSelection = -1;
                }
                break;
            // The choice is accepted: with nothing saved, no later command can undo it.
            case CBN_SELENDOK: g_savedSelection = -1; break;
            case CBN_CLOSEUP: g_trackedId = 0; break;
            default: break;
        }
        return;
    }
    // A command of another control, a menu or an accelerator while a list is open: close it and
    // bring its selection back.
    if (g_trackedId && g_trackedId != LOWORD(wp) && g_savedSelection != -1) {
        HWND combo = GetDlgItem(hDlg, g_trackedId);
        const LONG saved = g_savedSelection;
        // Both are reset before the messages below. Closing the list sends notifications to the
        // dialog, which lead back into this function; that nested call must find nothing left to
        // restore.
        g_trackedId = 0;
        g_savedSelection = -1;
        if (!combo) return;
        if (OldNt()) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        // Set after the list has closed, so that closing cannot leave the highlighted item as the
        // selection.
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(saved), 0);
    }
}

// Does nothing except on the systems OldSystem names and while the list is open. The pointer is
// then moved to the item just selected, so that pointer and highlight agree.
void SnapCursorToComboItem(HWND hDlg, int id) {
    HWND combo = GetDlgItem(hDlg, id);
    if (!combo || !OldSystem() || !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return;
    if (SendMessageW(combo, CB_GETTOPINDEX, 0, 0) < 0) return;
    const LONG index = static_cast<LONG>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    POINT cursor = {};
    GetCursorPos(&cursor);
    RECT r = {};
    LONG y;
    if (HWND list = ListOf(combo)) {
        GetWindowRect(list, &r);
        // A pointer outside the list is left where it is.
        if (!PtInRect(&r, cursor)) return;
        y = r.top + ItemsAbove(combo, index);
    } else {
        GetWindowRect(combo, &r);
        y = r.bottom + ItemsAbove(combo, index);
    }
    // The target is a quarter of the way down the item, 4 pixels for one 16 high. Only the
    // vertical position changes.
    y += static_cast<LONG>(SendMessageW(combo, CB_GETITEMHEIGHT, index, 0)) / 4;
    SetCursorPos(cursor.x, y);
}

// To be called with a dialog's messages. WM_INITDIALOG prepares the combos, and WM_COMMAND starts
// and stops the tip timer before passing to TrackComboSelection.
void ComboBehaviourProc(HWND hDlg, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        HWND first = GetWindow(hDlg, GW_CHILD);
        for (HWND child = first; child; child = GetWindow(child, GW_HWNDNEXT)) {
            // The low two style bits hold the combo's kind: 1 simple, 2 drop-down, 3 drop-down
            // list.
            if (IsCombo(child) && (GetWindowLongW(child, GWL_STYLE) & 3))
                SendMessageW(child, CB_SETEXTENDEDUI, TRUE, 0);
            // Ends the walk if the chain of siblings leads back to the first child.
            if (GetWindow(child, GW_HWNDNEXT) == first) break;
        }
        return;
    }
    if (message != WM_COMMAND) return;
    switch (HIWORD(wp)) {
        case CBN_SELCHANGE: SnapCursorToComboItem(hDlg, LOWORD(wp)); break;
        case CBN_DROPDOWN:
            g_droppedCombo = reinterpret_cast<HWND>(lp);
            g_lastIndex = -1;
            // The control's id serves as the timer id.
            g_timer = SetTimer(hDlg, LOWORD(wp), 100, ComboItemTipTimerProc);
            break;
        case CBN_CLOSEUP:
            // Cleared before the tip goes, so a tick still waiting in the queue finds no combo and
            // cannot create the tip again.
            g_droppedCombo = nullptr;
            DestroyItemTip();
            KillTimer(hDlg, g_timer);
            g_timer = 0;
            break;
        default: break;
    }
    // Reached for every WM_COMMAND, also one with no combo notification, since such a command may
    // have to close a list left open.
    TrackComboSelection(hDlg, wp, lp);
}

HWND ComboItemTipWindow() { return g_itemTip; }
LONG ComboTipHoveredIndex() { return g_lastIndex; }

// ---- opt-in list tips: the full text of an item the open list cuts off ----

namespace {

#pragma pack(push, 1)
// Packed to 4 bytes plus a pointer, 12 instead of 16 on a 64-bit system. A slot not yet filled is
// all zero; its null procedure is what ClearControlTips goes by.
struct ComboTipEntry {
    LONG nControlId;  // -1: the end entry
    WNDPROC pfnSaved;
};
#pragma pack(pop)
static_assert(sizeof(ComboTipEntry) == 4 + sizeof(void*));

// Each result that is not null must be paired with a GlobalUnlock of the same handle.
ComboTipEntry* LockTable(FrameworkWorkArea* w) {
    return w && w->hComboTipTable ? static_cast<ComboTipEntry*>(GlobalLock(w->hComboTipTable)) : nullptr;
}

WCHAR g_listTipText[256];

// Shows the tip for the selected item, or hides it when the list is not clear of the combo, the
// item is not wholly visible, or there is nothing to add to what the list shows. Unlike ItemsAbove
// it takes the height of item 0 for all items.
void UpdateComboListTip(HWND combo, HWND list, HWND tip) {
    const LONG itemHeight = static_cast<LONG>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    const LONG top = static_cast<LONG>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
    const LONG selection = static_cast<LONG>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    const int id = GetDlgCtrlID(combo);
    RECT rl = {}, rc = {};
    GetWindowRect(list, &rl);
    GetWindowRect(combo, &rc);
    const LONG x = id == IDC_WEBSVC_POPUPS_SERVER_SETTING_LIST ? rc.left + 18 : rc.right;
    TTTOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = combo;
    info.uId = reinterpret_cast<UINT_PTR>(combo);
    // The list counts as open when it reaches below or above the combo's own rectangle.
    if (rl.bottom > rc.bottom || rl.top < rc.top) {
        // For a list top of 200, height 16, selection 7 and top index 5, y is 200 + 2 * 16 = 232.
        // With the list's bottom at 280 the limit is 264 and the tip shows; with it at 240 the
        // limit is 224 and the item is cut off, so it does not.
        const LONG y = rl.top + itemHeight * (selection - top);
        if (selection >= 0 && y >= 0 && y >= rl.top && y <= rl.bottom - itemHeight) {
            // Hidden first; every path below that leaves the text empty then simply ends with no
            // tip.
            SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
            g_listTipText[0] = 0;
            // The entry-paper and paper-profile descriptions (combos 3014, 3339) come from the paper
            // source dialogs; any other combo shows an item's own text when the list cuts it.
            if (id == IDC_BASICS_PAPER_PROFILE_LIST) {
                if (selection == 0 || !FormatPaperProfileTip(GetParent(combo), id, selection, g_listTipText,
                                                             GetPageContext(GetParent(combo))))
                    g_listTipText[0] = 0;
            } else if (id == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST) {
                if (!FormatEntryPaperTip(GetParent(combo), id, selection, g_listTipText, 256)) g_listTipText[0] = 0;
            } else if (SendMessageW(combo, CB_GETLBTEXTLEN, selection, 0) < 256) {
                SendMessageW(combo, CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(g_listTipText));
                // An item that fits is already readable in the list and needs no tip.
                if (ComboItemTextFits(combo, list, g_listTipText)) g_listTipText[0] = 0;
            }
            g_listTipText[255] = 0;
            if (g_listTipText[0]) {
                info.lpszText = g_listTipText;
                // Position and text are set before the tip is activated, so it never appears at
                // the old place or with the old text.
                SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
                SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
                SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
                // Raised above the open list without taking the focus, which would close the list.
                SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
            }
            return;
        }
    }
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
}

// The window procedure shared by the subclassed combos. It looks up the combo's original
// procedure, refreshes the tip when the list is about to be drawn, and hands the message on in
// either case.
LRESULT ListTipProc(HWND combo, UINT message, WPARAM wp, LPARAM lp, FrameworkWorkArea* w, bool direct) {
    WNDPROC saved = nullptr;
    if (ComboTipEntry* table = LockTable(w)) {
        // Entries are matched by window: each id is looked up in the combo's parent and compared
        // with this combo.
        for (ComboTipEntry* e = table; e->nControlId != -1; ++e)
            if (GetDlgItem(GetParent(combo), e->nControlId) == combo) saved = e->pfnSaved;
        // Unlocked before the original procedure is called, since that may lead to code that locks
        // or frees the table.
        GlobalUnlock(w->hComboTipTable);
    }
    if (message == WM_CTLCOLORLISTBOX && w) {
        // The list sends this message to its combo, with its own handle in lp, whenever it is
        // about to draw. It serves here as the sign that the selection or the scroll position may
        // have changed.
        if (!w->hComboTip) {
            InitCommonControls();
            w->hComboTip =
                CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, combo, nullptr, nullptr, nullptr);
            if (w->hComboTip && !direct) SendMessageW(w->hComboTip, TTM_SETMAXTIPWIDTH, 0, 1024);
        }
        // The window is shared by the page's combos: each gets its own tool the first time its list
        // opens (one tool for the first combo alone would leave the others without a tip).
        TTTOOLINFOW info = {};
        info.cbSize = sizeof info;
        info.hwnd = combo;
        info.uId = reinterpret_cast<UINT_PTR>(combo);
        // The query fails until this combo has a tool. hwnd and uId are both the combo, the same
        // pair UpdateComboListTip uses to address it.
        if (w->hComboTip && !SendMessageW(w->hComboTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) {
            info.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
            info.lpszText = const_cast<LPWSTR>(u"");
            SendMessageW(w->hComboTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
        if (w->hComboTip) UpdateComboListTip(combo, reinterpret_cast<HWND>(lp), w->hComboTip);
    }
    return saved ? CallWindowProcW(saved, combo, message, wp, lp) : 0;
}

// Finds the work area through the page object of the parent dialog. ComboListTipProcDirect is for
// dialogs that keep the work area pointer itself in DWLP_USER; the kind given to
// SubclassComboForTip chooses between them.
LRESULT CALLBACK ComboListTipProc(HWND combo, UINT message, WPARAM wp, LPARAM lp) {
    SheetPage* session = PageOf(GetParent(combo));
    return ListTipProc(combo, message, wp, lp, FrameworkArea(session), false);
}

LRESULT CALLBACK ComboListTipProcDirect(HWND combo, UINT message, WPARAM wp, LPARAM lp) {
    auto* w = reinterpret_cast<FrameworkWorkArea*>(GetWindowLongPtrW(GetParent(combo), DWLP_USER));
    return ListTipProc(combo, message, wp, lp, w, true);
}

}  // namespace

// Makes room for n combos and an end entry. For n = 3 there are four entries: 0 to 2 are free and
// 3 holds -1. With n = 0 the table is just the end entry, and each later attempt to add a combo is
// refused.
BOOL AllocComboTipTable(FrameworkWorkArea* w, HWND, LONG n) {
    if (!w || n < 0) return FALSE;
    w->nComboTips = 0;
    w->hComboTipTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(n + 1) * sizeof(ComboTipEntry));
    ComboTipEntry* table = LockTable(w);
    if (!table) return FALSE;
    table[n].nControlId = -1;
    GlobalUnlock(w->hComboTipTable);
    return TRUE;
}

// Undoes the subclassing and frees the table. The original procedures are stored nowhere else, so
// they must be put back before GlobalFree. hDlg has to be the dialog the combos were added from,
// as they are found again by id.
void ClearControlTips(FrameworkWorkArea* w, HWND hDlg) {
    if (!w) return;
    w->nComboTips = 0;
    if (w->hComboTip && IsWindow(w->hComboTip)) DestroyWindow(w->hComboTip);
    w->hComboTip = nullptr;
    if (ComboTipEntry* table = LockTable(w)) {
        for (ComboTipEntry* e = table; e->nControlId != -1; ++e)
            if (e->pfnSaved)
                if (HWND combo = GetDlgItem(hDlg, e->nControlId))
                    SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(e->pfnSaved));
        GlobalUnlock(w->hComboTipTable);
    }
    if (w->hComboTipTable) GlobalFree(w->hComboTipTable);
    w->hComboTipTable = nullptr;
}

// Call this before AddComboListTip, with n as the largest number of combos to be added. Tips from
// an earlier round are removed first.
BOOL BeginComboListTips(SheetPage* session, HWND hDlg, LONG n) {
    FrameworkWorkArea* w = FrameworkArea(session);
    if (!w) return FALSE;
    if (w->nComboTips > 0) ClearControlTips(w, hDlg);
    return AllocComboTipTable(w, hDlg, n);
}

BOOL SubclassComboForTip(FrameworkWorkArea* w, HWND hDlg, int id, int kind) {
    ComboTipEntry* table = LockTable(w);
    if (!table) return FALSE;
    ComboTipEntry& e = table[w->nComboTips];
    HWND combo = GetDlgItem(hDlg, id);
    BOOL done = FALSE;
    // nComboTips is the next free slot. Once all n are used it points at the end entry, whose -1
    // refuses the call; this keeps the end mark from being overwritten.
    if (e.nControlId != -1 && combo) {
        e.nControlId = id;
        e.pfnSaved = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kind ? ComboListTipProcDirect : ComboListTipProc)));
        ++w->nComboTips;
        done = TRUE;
    }
    GlobalUnlock(w->hComboTipTable);
    return done;
}

BOOL AddComboListTip(SheetPage* session, HWND hDlg, int id) {
    return SubclassComboForTip(FrameworkArea(session), hDlg, id, 0);
}

// Removes the tip window alone. Table and subclassing stay, so the next drawing of a list creates
// the window again.
void DestroyComboTip(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    if (!w) return;
    if (w->hComboTip && IsWindow(w->hComboTip)) DestroyWindow(w->hComboTip);
    w->hComboTip = nullptr;
}

// Only resets the fields; restoring the procedures and freeing the table is the work of
// ClearControlTips.
void ResetComboTipState(SheetPage* session) {
    if (FrameworkWorkArea* w = FrameworkArea(session)) {
        w->nComboTips = 0;
        w->hComboTipTable = nullptr;
    }
}
