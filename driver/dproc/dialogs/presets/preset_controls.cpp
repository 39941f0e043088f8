// The preset row of the document pages: the combo shows the sheet's presets (and "Untitled" while the
// settings differ from all of them), choosing one applies it, Save and Edit open their popups, and the
// page that first receives the apply writes the stores.
#include "settings_records.h"
#include "dialogs/presets/preset_controls.h"
#include "framework/page_param.h"
#include "settings/registry_change.h"
#include "stores/sheet_lists.h"
#include "stores/preset_lists.h"

#include <cstring>

#include "sheet_session.h"
#include "constraints/constraint_engine.h"
#include "device/user_store.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/nup_option_list.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "base/sheet_layout_rules.h"
#include "settings/host_items.h"
#include "framework/page_neighbours.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "pages/document/basics_page.h"
#include "pages/document/layout_page.h"
#include "pages/document/page_frame.h"
#include "stores/preset_session.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/page_frame_ids.h"
#include "ids/preset_popups_ids.h"

namespace {

// EasySetPageProc matches commands and owner-draw messages against these ids. The same ids are
// looked up on the My Tab page, so both dialogs must use them for the row.
constexpr int kCombo = IDC_PAGE_FRAME_EASY_SET_LIST, kSave = IDC_PAGE_FRAME_SAVE_EASY_SET,
              kEdit = IDC_PAGE_FRAME_EDIT_EASY_SET;
// Edge in pixels of one square cell in the image strips. The blit offsets, the icon count and the
// row height of the combo all derive from it, so the strips must change together with it.
constexpr int kIcon = 16;
// Posted by the page to itself: the combo reloads only after its own pick has ended.
constexpr UINT kApplyChosenMessage = WM_USER + 0x152;

// Set at each page's initialisation.
BOOL g_editsPrinterDefaults = FALSE;
// UpdateButtons switches off both Save and Edit when this and g_editsPrinterDefaults are set. Both
// are shared by all pages, so the page initialised last decides their values.
BOOL g_printerConnection = FALSE;

// The loader's text may be null or empty. Either case falls back to the built-in word, so the
// entry is never blank.
const WCHAR* UntitledText() {
    const WCHAR* t = LoaderText("EasySetUntitled");
    return t && t[0] ? t : u"Untitled";
}

// Draws one cell of a vertical strip, so index 3 is read from row 48. The mask is ANDed first,
// which blackens the cell's shape and keeps the background elsewhere, and the image is then XORed
// into the hole. Without a mask the image itself is ANDed onto the background; without an image
// nothing is drawn.
void BlitCell(HDC dc, WORD image, WORD mask, int index, int x, int y) {
    HMODULE lib = MarkImageModule();
    HBITMAP bImage = LoadBitmapW(lib, MAKEINTRESOURCEW(image));
    if (!bImage) return;
    HBITMAP bMask = LoadBitmapW(lib, MAKEINTRESOURCEW(mask));
    HDC mem = CreateCompatibleDC(dc);
    // A monochrome mask takes its colours from the target DC: 0 bits become the text colour and 1
    // bits the background colour. Black and white make the AND work bit for bit, so the caller's
    // colours are set aside here and put back at the end.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBack = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(mem, bMask ? bMask : bImage);
    BitBlt(dc, x, y, kIcon, kIcon, mem, 0, index * kIcon, SRCAND);
    if (bMask) {
        SelectObject(mem, bImage);
        BitBlt(dc, x, y, kIcon, kIcon, mem, 0, index * kIcon, SRCINVERT);
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old object goes back
    // before the deletes below.
    SelectObject(mem, old);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    DeleteDC(mem);
    DeleteObject(bImage);
    if (bMask) DeleteObject(bMask);
}

LONG CountEntries(const PresetList* list, int which) {  // 0 shared, 1 private, 2 all
    LONG n = 0;
    // A null list counts as empty. For 0 and 1 a record counts when its private flag agrees with
    // the kind asked for, and any nonzero flag means private.
    for (const PresetRecord* r = list ? list->pHead : nullptr; r; r = r->pNext)
        if (which == 2 || (which == 1) == (r->dwPrivate != 0)) ++n;
    return n;
}

// Callers must expect null, since a page may have no preset row at all. The page's own combo is
// the fallback when the parent has none.
HWND ComboOf(HWND window, SheetPage* param) {
    // Inside My Tab the row belongs to the My Tab page, the parent of the panel.
    if (const MyTabState* s = FindMyTabState(param); s && s->dwTag == MYTAB_TAG)
        if (HWND c = GetDlgItem(GetParent(window), kCombo)) return c;
    return GetDlgItem(window, kCombo);
}

// Finds the current preset by the record pointer kept as item data, not by name, so two presets
// with the same name stay distinct. When there is no current preset, or it is not in the combo,
// the "Untitled" entry is selected.
void SelectCurrentItem(HWND combo, const PresetList* list) {
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (list->pCurrent && reinterpret_cast<PresetRecord*>(
                                  SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == list->pCurrent) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    // Item data of zero marks "Untitled". An entry already present is reused, so repeated changes
    // on a page do not pile up copies of it.
    LRESULT untitled = -1;
    for (LRESULT i = 0; i < n && untitled < 0; ++i)
        if (!SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) untitled = i;
    if (untitled < 0) {
        untitled = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(UntitledText()));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(untitled), 0);
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(untitled), 0);
}

void UpdateButtons(HWND window, HWND combo, SheetPage* param, const PresetList* list) {
    // In My Tab the combo sits on the parent page, and Save and Edit sit beside it. They are
    // therefore looked up from the combo's parent, not from the window passed in.
    HWND owner = combo ? GetParent(combo) : window;
    HWND save = GetDlgItem(owner, kSave), edit = GetDlgItem(owner, kEdit);
    if (!save || !combo) return;
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // With no selection CB_GETCURSEL gives -1, which must not be taken for "Untitled"; Save then
    // stays off.
    const bool untitled = at >= 0 && !SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    // A printer administrator is limited by the total of shared and private presets, any other
    // user by the private ones alone. Save needs a free place, so a count equal to the limit
    // already disables it.
    const bool room = SessionIsPrinterAdmin(param) ? CountEntries(list, 2) < PRESET_ORDER_ENTRIES
                                                   : CountEntries(list, 1) < PRESET_MAX_PRIVATE;
    BOOL enable = untitled && room && HasChangePermission(param);
    if (g_editsPrinterDefaults && g_printerConnection) {
        enable = FALSE;
        if (edit) EnableWindow(edit, FALSE);
    }
    EnableWindow(save, enable);
}

// Appends a tip to the end of the list, cutting the comment to 256 characters. pText points into
// the node itself, so a node must not be copied or moved. If the allocation fails, that entry
// simply has no tip.
void AddTip(PresetTipList* tips, LONG item, const WCHAR* comment) {
    auto* node = static_cast<PresetTipNode*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PresetTipNode)));
    if (!node) return;
    node->nItem = item;
    lstrcpynW(node->szText, comment ? comment : u"", 257);
    node->pText = node->szText;
    PresetTipNode** at = &tips->pHead;
    while (*at) at = &(*at)->pNext;
    *at = node;
}

// The timer hands over only the window and its id, so the tip list is looked up again through the
// page at each tick. If the session has no list, the tick does nothing.
void CALLBACK PresetTipTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    SheetPage* param = PageOf(window);
    if (PresetList* list = SessionPresetList(param)) UpdatePresetTip(&list->tips, window, id);
}

void RefreshConstraints(HWND window) { DoConstraintsCore(FALSE, window, nullptr, 0, -1, nullptr, 0); }

// Applies the entry the combo shows (none for "Untitled") and reloads the page.
void ApplyChosen(HWND page, SheetPage* param, HWND combo) {
    PresetList* list = SessionPresetList(param);
    OEMDEV* o = GetDocSettings(param);
    if (!list || !o) return;
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    PresetRecord* chosen =
        at >= 0 ? reinterpret_cast<PresetRecord*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0))
                : nullptr;
    // Set before the reload below, because RefillPresetCombo selects whatever pCurrent names. Null
    // stands for "Untitled": no settings are applied and the sheet is not marked as changed, but
    // the page is still reloaded.
    list->pCurrent = chosen;
    if (chosen) {
        ApplyPresetToSession(chosen, param);
        ApplyEasySetPaper(page, param);
        RefreshConstraints(page);
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    }
    // A made-up PSN_SETACTIVE lets the page reload itself as if it had just been shown.
    // EasySetPageProc answers it by emptying and refilling the combo, which is why this must not
    // run inside the combo's own notification.
    NMHDR activate = {nullptr, 0, static_cast<UINT>(PSN_SETACTIVE)};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate));
    RefreshPreviewPane(page);
}

void OpenSave(HWND page, SheetPage* param) {
    // The page is asked to give up activation, as on a page change, so that it can check its input
    // before the settings are saved as a preset. A nonzero return or a nonzero DWLP_MSGRESULT
    // counts as a refusal, and the popup does not open.
    NMHDR kill = {GetParent(page), 0, static_cast<UINT>(PSN_KILLACTIVE)};
    MyTabState* state = FindMyTabState(param);
    if (state) state->dwFlags |= MYTAB_FLAG_VALIDATE;
    // A dialog's message result keeps its last value, so an old one would look like a refusal
    // below unless it is cleared first.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    const LRESULT refused = SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&kill));
    // The validate flag holds only while the notification is sent and is cleared before the
    // refusal test, so an early return does not leave it set.
    if (state) state->dwFlags &= ~static_cast<DWORD>(MYTAB_FLAG_VALIDATE);
    if (refused || GetWindowLongPtrW(page, DWLP_MSGRESULT)) return;
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, SaveEasySetTemplate(), SaveEasySetDlgProc,
                                    reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    if (answer == IDOK) {
        SyncEasySetKind(page, SessionPresetList(param), GetDocSettings(param));
        RefillPresetCombo(page, param);
        SetFocus(page);
    }
    RefreshConstraints(page);
    SendMessageW(page, WM_REARM_COMBO_TIPS, 0, 167);
}

// Unlike OpenSave, this does not ask the page to validate first. The list is synchronised and the
// combo refilled only after OK, while constraints and preview are refreshed after Cancel too.
void OpenEdit(HWND page, SheetPage* param) {
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, IDD_EDIT_EASY_SET, EditEasySetDlgProc,
                                    reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    if (answer == IDOK) {
        PresetList* list = SessionPresetList(param);
        SyncEasySetKind(page, list, GetDocSettings(param));
        SelectCurrentPreset(param, list, FALSE);
        RefillPresetCombo(page, param);
    }
    RefreshConstraints(page);
    RefreshPreviewPane(page);
}

}  // namespace

// ---- icons ----

LONG GetPresetIconCount() {
    // The icon count comes from the bitmap, so a longer strip adds icons without a code change.
    // The longer side is divided by the cell size: a strip of 16 by 160 gives 10. A strip that
    // fails to load gives 0.
    HBITMAP strip = LoadBitmapW(MarkImageModule(), MAKEINTRESOURCEW(PRESET_ICON_IMAGE));
    if (!strip) return 0;
    BITMAP bm = {};
    GetObjectW(strip, sizeof bm, &bm);
    DeleteObject(strip);
    return (bm.bmWidth > bm.bmHeight ? bm.bmWidth : bm.bmHeight) / kIcon;
}

// Icons 6, 7 and 32 to 43 need a model with stapling, and icons 3 to 5 and 44 to 55 one with hole
// punching. Without model data both groups are withheld; all other numbers are offered.
BOOL IsPresetIconOffered(LONG n) {
    const ModelData* m = ProcModel();
    if (n == 6 || n == 7 || (n >= 32 && n <= 43)) return m && m->Staple;
    if ((n >= 3 && n <= 5) || (n >= 44 && n <= 55)) return m && m->HolePunch;
    return TRUE;
}

// Turns an icon number into its place in the combo by counting the offered icons before it. On a
// model that punches but does not staple, icon 8 has eight numbers before it, of which 6 and 7 are
// left out, so its index is 6. The order and filter must match FillPresetIconCombo.
LONG PresetIconComboIndex(LONG icon) {
    const LONG count = GetPresetIconCount();
    if (icon < 0 || icon >= count || !IsPresetIconOffered(icon)) return count - 1;
    LONG index = 0;
    for (LONG n = 0; n < icon; ++n) index += IsPresetIconOffered(n) ? 1 : 0;
    return index;
}

void FillPresetIconCombo(HWND window, int id) {
    HWND combo = GetDlgItem(window, id);
    if (!combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const LONG count = GetPresetIconCount();
    for (LONG n = 0; n < count; ++n) {
        if (!IsPresetIconOffered(n)) continue;
        WCHAR text[8];
        // The item text is the icon number itself, as in "012". DrawPresetIconItem reads it back
        // to choose the cell, so the text must stay plain digits.
        wnsprintfW(text, 8, u"%03d", n);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

void DrawPresetIconItem(HWND, const DRAWITEMSTRUCT* item) {
    // An item id of -1 means the combo is empty and has no entry to draw.
    if (!item || item->itemID == static_cast<UINT>(-1)) return;
    DrawItemBackground(item);
    WCHAR text[16] = {};
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    LONG n = 0;
    // Reads the leading digits, so "012" gives 12. The limit on n stops the loop after at most six
    // significant digits, long before a LONG could overflow.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && n < 100000; ++p) n = n * 10 + (*p - u'0');
    const RECT& r = item->rcItem;
    BlitCell(item->hDC, PRESET_ICON_IMAGE, PRESET_ICON_MASK, static_cast<int>(n), (r.left + r.right - kIcon) / 2,
             (r.top + r.bottom - kIcon) / 2);
    if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

// Serves two controls: mode 1 is a combo whose item data is a PresetRecord, mode 0 a list box
// whose item data is a PresetItemHead. A wrong mode would read the data as the wrong type. Zero
// item data means an entry without a record, such as "Untitled".
void DrawPresetItem(HWND window, const DRAWITEMSTRUCT* item, int mode) {
    if (!item || item->itemID == static_cast<UINT>(-1)) return;
    // When only the focus has moved, the focus mark alone is drawn and the rest of the row is left
    // as it is.
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        if (item->itemAction & ODA_FOCUS) DrawItemFocus(item);
        return;
    }
    DrawItemBackground(item);
    // Both kinds of item data carry the private flag and the header.
    struct Shown {
        DWORD dwPrivate;
        const SettingsFileHeader* pHeader;
    } shown = {0, nullptr};
    const Shown* record = nullptr;
    if (mode == 1 && item->itemData) {
        const auto* r = reinterpret_cast<const PresetRecord*>(item->itemData);
        shown = {r->dwPrivate, &r->header};
        record = &shown;
    } else if (mode == 0 && item->itemData) {
        const auto* h = reinterpret_cast<const PresetItemHead*>(item->itemData);
        shown = {h->dwPrivate, &h->header};
        record = &shown;
    }
    const int d = LOWORD(GetDialogBaseUnits()) / 2;
    const RECT& rc = item->rcItem;
    // The private or shared mark comes first and the preset's icon 18 pixels further right, which
    // leaves a gap of two pixels between the cells. Both are centred vertically.
    const int x1 = rc.left + d, x2 = x1 + 18, y = rc.top + (rc.bottom - rc.top - kIcon) / 2;
    if (record) {
        BlitCell(item->hDC, PRESET_MARK_IMAGE, PRESET_MARK_MASK, record->dwPrivate ? 1 : 0, x1, y);
        if (record->pHeader->wIconShown)
            BlitCell(item->hDC, PRESET_ICON_IMAGE, PRESET_ICON_MASK, record->pHeader->wIconNumber, x2, y);
    }
    const UINT state = item->itemState;
    SetTextColor(item->hDC, GetSysColor(state & ODS_SELECTED   ? COLOR_HIGHLIGHTTEXT
                                        : state & ODS_DISABLED ? COLOR_GRAYTEXT
                                                               : COLOR_WINDOWTEXT));
    SetBkMode(item->hDC, TRANSPARENT);
    // In the dropped list names start after the icon column even if a preset has no icon, so they
    // line up. The closed field closes the gap instead. With d = 4 and rc.left = 0, list names
    // start at 42; in the field the text starts at 42 with an icon, 24 with only the mark and 4
    // without a record.
    int left = d + x2 + kIcon;
    if (state & ODS_COMBOBOXEDIT)
        left = !record ? d + rc.left : record->pHeader->wIconShown ? d + x2 + kIcon : d + x1 + kIcon;
    WCHAR text[256] = {};
    if (record)
        lstrcpynW(text, record->pHeader->name, 32);
    else if (mode == 1)
        SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    else
        SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    RECT tr = rc;
    tr.left = left;
    DrawTextW(item->hDC, text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if ((item->itemAction & ODA_FOCUS) || ((state & ODS_FOCUS) && GetFocus() == item->hwndItem)) DrawItemFocus(item);
    (void)window;
}

// ---- the combo ----

void FreeTooltipList(PresetTipList* tips) {
    if (!tips) return;
    for (PresetTipNode* n = tips->pHead; n;) {
        // The link is read before its node is freed. The head is cleared at the end, so the list
        // can be filled again or freed twice.
        PresetTipNode* next = n->pNext;
        HeapFree(GetProcessHeap(), 0, n);
        n = next;
    }
    tips->pHead = nullptr;
}

// Rebuilds the combo and the tip list together, because a tip finds its entry by combo index. The
// item data points at the session's own records, so the combo must be refilled whenever records
// are removed or replaced.
void RefillPresetCombo(HWND page, SheetPage* param) {
    PresetList* list = SessionPresetList(param);
    HWND combo = ComboOf(page, param);
    if (!list || !combo) return;
    FreeTooltipList(&list->tips);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    LONG index = 0;
    for (PresetRecord* r = list->pHead; r; r = r->pNext, ++index) {
        WCHAR name[32];
        lstrcpynW(name, r->header.name, 32);
        // CB_INSERTSTRING puts the name at the given index even in a sorted combo, which keeps the
        // list's order and keeps the tip indexes valid.
        const LRESULT at =
            SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
        WCHAR comment[257];
        lstrcpynW(comment, r->header.comment, 257);
        AddTip(&list->tips, index, comment);
    }
    SelectCurrentItem(combo, list);
    UpdateButtons(page, combo, param, list);
}

void SyncEasySetKind(HWND page, PresetList* list, OEMDEV* o) {
    // The property sheet is told of a change only when SyncPresetKind reports one, so a popup that
    // altered nothing here does not enable Apply.
    if (list && o && SyncPresetKind(list, o))
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

void MarkEasySetChanged(HWND window, SheetPage* param) {
    PresetList* list = SessionPresetList(param);
    OEMDEV* o = GetDocSettings(param);
    if (!list || !o) return;
    // Without a window only the session is updated. The combo then catches up at the next refill,
    // for instance when a page becomes active.
    HWND combo = window ? ComboOf(window, param) : nullptr;
    // Any change shows "Untitled", even one that gives a preset's values back.
    list->pCurrent = nullptr;
    SyncPresetKind(list, o);
    if (!combo) return;
    SelectCurrentItem(combo, list);
    UpdateButtons(window, combo, param, list);
}

void MarkEasySetChanged(SheetPage* param) { MarkEasySetChanged(nullptr, param); }

// ---- the comment tips ----

void HandleComboTooltip(PresetTipList* tips, HWND page, WPARAM wp) {
    if (!tips) return;
    switch (HIWORD(wp)) {
        case CBN_DROPDOWN:
            // No entry has index -1, so the first tick on a real entry counts as a change.
            tips->nLastItem = -1;
            // The owner is kept with the timer id because KillTimer needs both, and the timer may
            // be stopped from the close notification or from WM_DESTROY.
            tips->hTimerOwner = page;
            tips->hCombo = GetDlgItem(page, LOWORD(wp));
            tips->uTimer = SetTimer(page, LOWORD(wp) + GetTickCount(), 100, PresetTipTimerProc);
            break;
        case CBN_CLOSEUP:
            if (tips->hTip) DestroyWindow(tips->hTip);
            if (tips->uTimer) KillTimer(tips->hTimerOwner, tips->uTimer);
            tips->hTip = nullptr;
            tips->uTimer = 0;
            tips->hTimerOwner = nullptr;
            break;
        default: break;
    }
}

void UpdatePresetTip(PresetTipList* tips, HWND page, UINT_PTR timer) {
    // A tick already queued when the list closed can still arrive. By then uTimer is 0 or belongs
    // to a newer timer, so the id comparison drops it.
    if (!tips || timer != tips->uTimer || !tips->hCombo) return;
    const LONG index = static_cast<LONG>(SendMessageW(tips->hCombo, CB_GETCURSEL, 0, 0));
    const bool changed = index != tips->nLastItem;
    tips->nLastItem = index;
    const WCHAR* text = nullptr;
    // "Untitled" has no tip node, and a preset may have an empty comment. Both lead to the branch
    // below, which removes a tip left from the previous entry.
    for (const PresetTipNode* n = tips->pHead; n; n = n->pNext)
        if (n->nItem == index) text = n->pText;
    if (!text || !text[0]) {
        if (tips->hTip) DestroyWindow(tips->hTip);
        tips->hTip = nullptr;
        return;
    }
    RECT drop = {};
    SendMessageW(tips->hCombo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&drop));
    const LONG top = static_cast<LONG>(SendMessageW(tips->hCombo, CB_GETTOPINDEX, 0, 0));
    const LONG height = static_cast<LONG>(SendMessageW(tips->hCombo, CB_GETITEMHEIGHT, 0, 0));
    RECT combo = {};
    GetWindowRect(tips->hCombo, &combo);
    const LONG listTop = combo.bottom;
    // The tip goes to the right of the dropped list, level with the selected row, in screen
    // coordinates. With the list starting at 100, rows of 18, top entry 2 and selection 5, y is
    // 100 + 3 * 18 = 154.
    const LONG y = listTop + (index - top) * height, x = drop.right;
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    // The tool is identified by this window and a zero uId, so every later message must carry the
    // same pair to reach it.
    ti.hwnd = page;
    ti.lpszText = const_cast<WCHAR*>(text);
    if (!tips->hTip) {
        tips->hTip = CreateWindowExW(0, u"tooltips_class32", nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, page,
                                     nullptr, nullptr, nullptr);
        if (!tips->hTip) return;
        // Setting a maximum width also lets the tooltip break long comments over several lines.
        SendMessageW(tips->hTip, TTM_SETMAXTIPWIDTH, 0, 1024);
        SendMessageW(tips->hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    } else if (changed) {
        SendMessageW(tips->hTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        SendMessageW(tips->hTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // The tip shows only while the row lies wholly inside the list, since the list may be scrolled
    // away from the selection. If the control reports no usable bottom, eight rows are assumed:
    // from 100 with rows of 18 the limit is 244, which the eighth row just meets.
    const bool visible = index >= top && y + height <= (drop.bottom > listTop ? drop.bottom : listTop + 8 * height);
    SendMessageW(tips->hTip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    SendMessageW(tips->hTip, TTM_TRACKACTIVATE, visible, reinterpret_cast<LPARAM>(&ti));
}

// ---- the page procedure's share ----

void EasySetPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // During WM_INITDIALOG the window does not yet hold its parameter, so it is taken from lp;
    // later messages read it from the window.
    SheetPage* param = message == WM_INITDIALOG ? PageOf(lp) : PageOf(page);
    switch (message) {
        case WM_INITDIALOG: {
            // The My Tab panel passes its page's messages on with the page's own parameter.
            if (!PageOf(page)) SetWindowLongPtrW(page, DWLP_USER, lp);
            // The presets belong to the session, not to the page. Only the first page to get here
            // loads them, which keeps records another page's combo may point to.
            if (!SessionPresetList(param)) LoadSessionPresets(param);
            LoadSheetPerPageLists(param);
            const SheetSession* s = SessionOf(param);
            g_editsPrinterDefaults = s && s->nSheetMode == SHEET_MODE_ADVANCED_DOCUMENT;
            g_printerConnection = IsPrinterConnection(GetSessionPrinter(param));
            return;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // Rows must hold a 16-pixel icon with a pixel above and below, hence at least 18. A
            // larger height from the font is kept.
            if (m && m->CtlID == kCombo && m->itemHeight < kIcon + 2) m->itemHeight = kIcon + 2;
            return;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && item->CtlID == kCombo) DrawPresetItem(page, item, 1);
            return;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || !param) return;
            if (h->code == static_cast<UINT>(PSN_SETACTIVE) && GetDlgItem(page, kCombo)) {
                // A panel destroyed inside the sheet (My Tab's) frees the list: it is read again.
                if (!SessionPresetList(param)) LoadSessionPresets(param);
                RefillPresetCombo(page, param);
                if (OEMDEV* o = GetDocSettings(param)) NormalizePunchPosition(ProcModel(), o);
            } else if (h->code == static_cast<UINT>(PSN_APPLY) && IsPresetWriterPage(param, page)) {
                // Every store of the sheet as one change: a failed one leaves all of them as they were.
                RegistryChange change;
                PresetNames n;
                // Each step runs only while the earlier ones succeeded, and Keep is reached only
                // at the end. A missing list, missing names or missing settings skip their step
                // without counting as a failure.
                bool ok = change.on;
                if (PresetList* list = SessionPresetList(param); ok && list && GetPresetNames(param, &n))
                    ok = SavePresetOrder(list, n.vendor, n.printer, n.driver) != FALSE;
                // The user's own settings (output method, secure print, box, credentials) go to the
                // per-user store that the print path reads.
                if (const OEMDEV* o = GetDocSettings(param); ok && o)
                    ok = SaveUserSettingsToReg(GetSessionPrinter(param), o) != FALSE;
                ok = ok && StorePresetWorkLists(param);
                ok = ok && StoreSheetPerPageLists(param);
                if (ok) change.Keep();
            }
            return;
        }
        case WM_COMMAND:
            if (!param) return;
            if (LOWORD(wp) == kCombo) {
                PresetList* list = SessionPresetList(param);
                if (list) HandleComboTooltip(&list->tips, page, wp);
                if (HIWORD(wp) == CBN_SELENDOK) PostMessageW(page, kApplyChosenMessage, 0, lp);
            } else if (LOWORD(wp) == kSave && HIWORD(wp) == BN_CLICKED) {
                OpenSave(page, param);
            } else if (LOWORD(wp) == kEdit && HIWORD(wp) == BN_CLICKED) {
                OpenEdit(page, param);
            }
            return;
        case kApplyChosenMessage:
            // lp is the combo handle passed on from WM_COMMAND, so the pick is read from the
            // control that raised it, even when that control lies outside this page.
            if (param && lp) ApplyChosen(page, param, reinterpret_cast<HWND>(lp));
            return;
        case WM_DESTROY:
            if (PresetList* list = SessionPresetList(param)) {
                // The tip window and the timer are reachable only through the list, so they must
                // go before FreeSessionPresets releases it.
                if (list->tips.hTip) DestroyWindow(list->tips.hTip);
                if (list->tips.uTimer) KillTimer(list->tips.hTimerOwner, list->tips.uTimer);
                FreeTooltipList(&list->tips);
            }
            FreePresetWorkLists(param);
            FreeSessionPresets(param);
            FreeSheetPerPageLists(param);
            return;
        default: return;
    }
}

namespace {

// Finds the display text for a code in a model table that ends with an empty szName. A null table
// or an unknown code gives null, and the callers then leave the host's item alone.
template <typename Row>
const WCHAR* RowText(const Row* rows, LONG code) {
    for (const Row* r = rows; r && r->szName[0]; ++r)
        if (r->nValue == code) return r->szText;
    return nullptr;
}

}  // namespace

// Carries the session's settings over to the host's own property items and, where there is page
// data, to the public DEVMODE. It does nothing unless the host built the context. ApplyChosen
// calls it after the preset is applied, since it reads the settings that the preset has just
// filled in.
void ApplyEasySetPaper(HWND page, SheetPage* param) {
    const ModelData* m = ProcModel();
    const OEMDEV* o = IsHostBuiltContext(param) ? GetDocSettings(param) : nullptr;
    if (!m || !o) return;
    DriverDevMode* data = GetSessionPageData(param);
    DEVMODEW* dm = data ? &data->dmPublic : nullptr;
    // Size 256 has no table lookup and selects the last form item. The public paper size below is
    // written in every case, even when no form name was found.
    if (o->nPaperSize == 256)
        SelectLastFormItem(param);
    else if (const WCHAR* form = RowText(m->pPaperSize, o->nPaperSize))
        SelectHostItemParam(param, DMPUB_FORMNAME, form);
    if (dm) dm->dmPaperSize = o->nPaperSize;
    SelectHostItemParam(param, DMPUB_ORIENTATION,
                        MAKEINTRESOURCEW(o->nOrientation == 1 ? IDS_CPSUI_PORTRAIT : IDS_CPSUI_LANDSCAPE));
    if (dm) dm->dmOrientation = o->nOrientation;
    if (const WCHAR* type = RowText(m->pMediaType, o->nMediaType)) SelectHostItemParam(param, DMPUB_MEDIATYPE, type);
    if (const WCHAR* tray = RowText(m->pInTray, o->nDefaultSource)) SelectHostItemParam(param, DMPUB_DEFSOURCE, tray);
    if (dm) dm->dmDefaultSource = o->nDefaultSource;
    ResetCopiesDependent(page, param);
    SetHostItemSel(param, DMPUB_COPIES_COLLATE, o->nCopies);
    ResetCopiesDependent(page, param);
    SetCollateCheck(param, DMPUB_COPIES_COLLATE, o->bCollate);
    // Both N-up switched off and a layout without a host id end as the host's normal setting.
    const WORD nup = o->bNup ? NupHostId(o->nNup) : 0;
    SelectHostItemParam(param, DMPUB_NUP, MAKEINTRESOURCEW(nup ? nup : IDS_CPSUI_NUP_NORMAL));
    // Only layouts 1 to 5 are passed on to this item; layout 6, or N-up switched off, gives 0.
    if (GetOSVersionKind() == 0) SetHostItem464Sel(param, o->bNup && o->nNup >= 1 && o->nNup <= 5 ? o->nNup : 0);
    // When Excel controls the job, the host's duplex item is left untouched, and
    // UpdateStandardDuplex is told so.
    const BOOL excelJobs = IsExcelProcess() && GetSheetExcelJobCtrl(GetSessionWorkArea(param));
    if (!excelJobs)
        SelectHostItemParam(param, DMPUB_DUPLEX, DuplexHostText(GetImgResInst(), DuplexKindOf(m, o)).c_str());
    // Only a page data that carries the duplex field follows the settings' two-sided printing.
    if (dm && (dm->dmFields & DM_DUPLEX)) UpdateStandardDuplex(m, dm, o, excelJobs);
    SetHostItemSel(param, DMPUB_ICMMETHOD, 0);
    // The stored intent counts from 1 and the host's items from 0, so intent 1 selects item 0.
    SetHostItemSel(param, DMPUB_ICMINTENT, static_cast<LONG>(o->ColorICM.nIntent) - 1);
    SetHostItemSel(param, DMPUB_TTOPTION, o->nTTFont ? 1 : 0);
    SetHostItemSel(param, DMPUB_PRINTQUALITY, o->byResolution);
}
