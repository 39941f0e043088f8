// How every document page cooperates with My Tab: it records where its candidate controls lie so a
// right click can put them on My Tab, refreshes its settings state when it becomes active (they may
// have changed on My Tab), and arms the cloned combo boxes' list tips.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "devoption.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "base/text_compare.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "constraints/finishing_positions.h"
#include "pages/document/mytab/mytab.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/resources.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"

// The staple and punch positions that do not suit the binding, marked for the combo boxes; until the
// finishing rules are part of the library nothing is marked.
LONG MarkFinishingPositions(HWND page, SheetPage* param);

namespace {

// The work area is packed, so its capture slots are reached through the member, never by address.
struct CaptureSlot {
    // Reaches one page's capture pointer in the work area. If there is no work area or the
    // template is not in the page table, the slot is empty: get gives null and set does nothing.
    FrameworkWorkArea* w = nullptr;
    int row = -1;
    CaptureSlot(SheetPage* param, int templateId) : w(FrameworkArea(param)), row(FindMyTabPageIndex(templateId)) {
        // Dropping the work area here keeps the row of -1 from being used as an array index.
        if (row < 0) w = nullptr;
    }
    explicit operator bool() const { return w != nullptr; }
    MyTabCapture* get() const { return w ? w->pMyTabCaptured[row] : nullptr; }
    void set(MyTabCapture* c) const {
        if (w) w->pMyTabCaptured[row] = c;
    }
};

// The template's block of candidate groups, null when the page has none.
const LONG* CandidateBlock(int templateId) {
    const LONG* p = MyTabCandidateList();
    while (*p) {
        // The list is a series of blocks, each a template id, its candidates and -2, with 0 after
        // the last. Ids are compared at block starts only, so an equal number among the candidates
        // cannot match. The result points at the first candidate, and readers must stop at -2 or
        // 0.
        if (*p == templateId) return p + 1;
        while (*p && *p != -2) ++p;
        if (*p == -2) ++p;
    }
    return nullptr;
}

// The caller owns the returned menu and must destroy it.
HMENU LoadMyTabMenu() {
    HMODULE templates = ProcDialogResourceModule();
    return templates ? LoadMenuW(templates, MAKEINTRESOURCEW(900)) : nullptr;
}

void SetMenuText(HMENU menu, UINT item, BOOL byPosition, const DispStringEntry* table, LPCSTR key) {
    const WCHAR* text = DispTableText(table, key);
    // Without a text in the table the item keeps the wording of the menu resource.
    if (!text) return;
    // MENUITEMINFOW takes a writable pointer, hence the copy; the menu keeps its own string once
    // the call returns.
    WCHAR buffer[291] = {};
    CopyWide(buffer, text, 291);
    MENUITEMINFOW mi;
    std::memset(&mi, 0, sizeof mi);
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = buffer;
    SetMenuItemInfoW(menu, item, byPosition, &mi);
}

}  // namespace

// Runs over the candidates twice, first to count the available ones and then to record id and
// rectangle for each. The block lives in the work area until FreeMyTabPageControls or the next
// capture releases it.
void CaptureMyTabPageControls(HWND page, SheetPage* param, int templateId) {
    if (!IsMyTabEnabled(page) || IsPageInMyTab(param)) return;
    const CaptureSlot slot(param, templateId);
    const LONG* block = CandidateBlock(templateId);
    if (!slot || !block) return;
    LONG n = 0;
    for (const LONG* p = block; *p && *p != -2; ++p)
        if (*p > 0 && IsMyTabItemAvailable(*p, param)) ++n;
    // A repeated capture replaces the earlier one, so the old block is released first.
    if (MyTabCapture* old = slot.get()) LocalFree(old);
    // One extra zeroed entry ends the array: 3 available controls take 4 entries, and the reader
    // stops at id 0.
    MyTabCapture* captured =
        static_cast<MyTabCapture*>(LocalAlloc(LPTR, static_cast<SIZE_T>(n + 1) * sizeof(MyTabCapture)));
    // Set even when the allocation failed, so the slot cannot keep pointing at the block just
    // freed.
    slot.set(captured);
    if (!captured) return;
    LONG i = 0;
    // The bound on i protects the closing entry should more candidates be available now than when
    // they were counted.
    for (const LONG* p = block; *p && *p != -2 && i < n; ++p) {
        if (*p <= 0 || !IsMyTabItemAvailable(*p, param)) continue;
        MyTabCapture& c = captured[i++];
        c.id = *p;
        // A control missing from the page keeps its entry with an empty rectangle, which no point
        // can hit.
        if (HWND control = GetDlgItem(page, *p)) {
            GetWindowRect(control, &c.rc);
            // Rectangles are kept in page coordinates, so they remain valid when the dialog is
            // moved; the click is converted the same way before the test.
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&c.rc), 2);
        }
    }
}

void FreeMyTabPageControls(HWND page, SheetPage* param, int templateId) {
    if (!IsMyTabEnabled(page) || IsPageInMyTab(param)) return;
    const CaptureSlot slot(param, templateId);
    MyTabCapture* captured = slot.get();
    if (!captured) return;
    LocalFree(captured);
    // Clearing the slot makes a second call harmless and stops the context menu from reading freed
    // memory.
    slot.set(nullptr);
}

BOOL OnMyTabPageContextMenu(HWND page, int templateId, HWND control, LPARAM lp) {
    if (!IsMyTabEnabled(page)) return FALSE;
    SheetPage* param = PageOf(page);
    HWND sheet = GetParent(page);
    if (!FindMyTabState(param) && sheet) {
        // Showing My Tab once makes its state and layout.
        if (SendMessageW(sheet, PSM_SETCURSELID, 0, 800)) {
            // Returns to the page that was clicked, by its index in the sheet. If My Tab could not
            // be shown there is still no state, and ShowMyTabContextMenu returns FALSE.
            const LRESULT index = SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0);
            SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
    }
    const MyTabCapture* captured = CaptureSlot(param, templateId).get();
    if (captured && lp != -1) {
        // The casts to SHORT keep the sign, since coordinates are negative on a monitor left of or
        // above the main one.
        POINT at{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
        ScreenToClient(page, &at);
        for (const MyTabCapture* c = captured; c->id; ++c)
            if (PtInRect(&c->rc, at)) {
                // The first captured rectangle that holds the click decides the control and
                // overrides the one passed in. A keyboard request, with lp of -1, skips this
                // search.
                if (HWND found = GetDlgItem(page, c->id)) control = found;
                break;
            }
    }
    return ShowMyTabContextMenu(page, control, lp);
}

BOOL MyTabEditAllowed(const MyTabState* state) {
    if (!state || !state->pPrinterFlags) return TRUE;
    const BYTE open = state->pPrinterFlags[0], edit = state->pPrinterFlags[1];
    // Editing needs open 1 with edit 1 or 2, open 2 with edit 2, or any open above 2. So open 2
    // with edit 1 is refused, and so is open 0. Flags not yet read count as allowed.
    return (open == 1 && (edit == 1 || edit == 2)) || (open == 2 && edit == 2) || open > 2;
}

// Applies one menu command to the layout in place: 902 and 903 add to the left or right column,
// 904 and 905 move up or down, 906 removes. TRUE means the array changed, and the caller stores it
// only then.
BOOL EditMyTabLayout(LONG* layout, LONG capacity, LONG key, UINT command) {
    // Keys must be positive because 0 and -1 are the array's own end mark and divider.
    if (!layout || capacity < 2 || key <= 0) return FALSE;
    LONG n = 0, at = -1, split = -1;
    // Finds the end, the divider and the key in one pass. Afterwards n is the index of the
    // terminating zero and at most capacity - 1.
    while (n < capacity - 1 && layout[n]) {
        if (layout[n] == -1 && split < 0) split = n;
        if (layout[n] == key) at = n;
        ++n;
    }
    const bool inLeft = at >= 0 && (split < 0 || at < split);
    const bool inRight = at >= 0 && split >= 0 && at > split;
    auto removeAt = [&](LONG i) {
        // The n - i values moved include the terminating zero. Removing index 1 from 5, 7, -1, 9,
        // 0 moves three values and gives 5, -1, 9, 0, with split going from 2 to 1.
        std::memmove(layout + i, layout + i + 1, static_cast<size_t>(n - i) * sizeof(LONG));
        --n;
        if (split > i) --split;
    };
    switch (command) {
        case 904:
            // The neighbour must be a group: the divider is negative, so the top of the right
            // column cannot slip into the left one.
            if (at > 0 && layout[at - 1] > 0) {
                std::swap(layout[at], layout[at - 1]);
                return TRUE;
            }
            return FALSE;
        case 905:
            // Both the divider and the end mark fail this test, so the last group of either column
            // stays put.
            if (at >= 0 && layout[at + 1] > 0) {
                std::swap(layout[at], layout[at + 1]);
                return TRUE;
            }
            return FALSE;
        case 906:
            if (at < 0) return FALSE;
            removeAt(at);
            return TRUE;
        case 902:
        case 903: {
            if ((command == 902 && inLeft) || (command == 903 && inRight)) return FALSE;
            // Taking the key out of the other column first keeps it from appearing twice.
            if (at >= 0) removeAt(at);
            // One place is reserved for the terminating zero and another for the divider if it
            // does not exist yet. With capacity 10, 8 values and a divider, room is 1.
            const LONG room = capacity - 1 - n - (split < 0 ? 1 : 0);
            if (room < 1) return FALSE;
            if (command == 902) {
                const LONG to = split < 0 ? 0 : split;
                // Opens a gap at the divider, so the key becomes the last of the left column: 5,
                // -1, 9, 0 with key 7 becomes 5, 7, -1, 9, 0.
                std::memmove(layout + to + 1, layout + to, static_cast<size_t>(n - to + 1) * sizeof(LONG));
                layout[to] = key;
                ++n;
                if (split < 0) {
                    // Makes the missing divider: an empty layout with key 7 is 7, 0 at this point
                    // and becomes 7, -1, 0.
                    std::memmove(layout + 2, layout + 1, static_cast<size_t>(n) * sizeof(LONG));
                    layout[1] = -1;
                    ++n;
                }
            } else {
                // The right column needs a divider before it, so 5, 0 with key 9 becomes 5, -1, 9,
                // 0.
                if (split < 0) layout[n++] = -1;
                layout[n++] = key;
                layout[n] = 0;
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

// FALSE means no menu was offered. Once the menu has been put up the result is TRUE, even if the
// user dismissed it or the command changed nothing.
BOOL ShowMyTabContextMenu(HWND window, HWND control, LPARAM lp) {
    SheetPage* param = PageOf(window);
    MyTabState* state = FindMyTabState(param);
    if (!state || !state->pItemTable) return FALSE;
    if (!MyTabEditAllowed(state) && !IsMyTabAdminOverride(param)) return FALSE;
    const LONG id = control ? GetDlgCtrlID(control) : 0;
    if (!id) return FALSE;
    // The control is translated to its group's key, so a click on a member of a group edits the
    // group as a whole.
    const LONG key = FindMyTabGroupKey(state->pItemTable, id, nullptr);
    if (!key) return FALSE;
    HMENU menu = LoadMyTabMenu();
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu) DestroyMenu(menu);
        return FALSE;
    }
    const DispStringEntry* texts = FindDispTable("MyTab_Right_Menu");
    SetMenuText(popup, 0, TRUE, texts, "MRM_Help");
    SetMenuText(popup, 2, TRUE, texts, "MRM_MyTab");
    SetMenuText(popup, 902, FALSE, texts, "MRM_AddLeft");
    SetMenuText(popup, 903, FALSE, texts, "MRM_AddRight");
    SetMenuText(popup, 904, FALSE, texts, "MRM_Up");
    SetMenuText(popup, 905, FALSE, texts, "MRM_Down");
    SetMenuText(popup, 906, FALSE, texts, "MRM_Delete");
    if (IsVistaOrLater()) {
        // Position 1 goes before position 0, because deleting 0 first would renumber the rest. The
        // texts above are set earlier for the same reason, as they use positions 0 and 2.
        DeleteMenu(popup, 1, MF_BYPOSITION);
        DeleteMenu(popup, 0, MF_BYPOSITION);
    }
    if (state->dwTag != MYTAB_TAG)
        for (UINT command : {904u, 905u, 906u}) DeleteMenu(popup, command, MF_BYCOMMAND);
    POINT at{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
    if (lp == -1) {
        RECT r;
        GetWindowRect(control, &r);
        // A keyboard request has no mouse point, so the menu opens half the control's height in
        // from its left edge and at mid-height. A control from (100, 200) to (180, 220) gives
        // (110, 210).
        at = {r.left + (r.bottom - r.top) / 2, (r.top + r.bottom) / 2};
    }
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and 0 when nothing was
    // chosen.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, at.x, at.y, 0, control, nullptr));
    DestroyMenu(menu);
    if (command == 0) return TRUE;
    if (command == 901) {
        HELPINFO info;
        std::memset(&info, 0, sizeof info);
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = id;
        info.hItemHandle = control;
        SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return TRUE;
    }
    if (EditMyTabLayout(state->pLayout, MyTabLayoutCapacity(state), key, command)) {
        SaveMyTabLayout(param);
        // Marks the state for rebuilding, since its stored layout no longer matches what was built
        // before.
        state->dwFlags |= MYTAB_FLAG_REBUILD;
    }
    return TRUE;
}

BOOL ReadMyTabPrinterFlags(SheetPage* session) {
    MyTabState* state = FindMyTabState(session);
    if (!state) return FALSE;
    // The flags are worked out once per state; later calls return at once with the bytes already
    // there.
    if (state->pPrinterFlags) return TRUE;
    state->pPrinterFlags = static_cast<BYTE*>(LocalAlloc(LPTR, 3));
    if (!state->pPrinterFlags) return FALSE;
    const LONG context = MyTabAccessContext(GetSessionPrinter(session));
    const MyTabModes modes = ApplyMyTabManagement(ProcModel(), GetDevOption(session));
    // The access context picks one entry from both mode arrays. MyTabEditAllowed reads bytes 0 and
    // 1; byte 2 keeps the context itself.
    state->pPrinterFlags[0] = modes.open[context];
    state->pPrinterFlags[1] = modes.edit[context];
    state->pPrinterFlags[2] = static_cast<BYTE>(context);
    return TRUE;
}

BOOL IsMyTabAdminOverride(SheetPage* session) {
    const ModelData* m = ProcModel();
    const DEVOPTION* d = session ? GetDevOption(session) : nullptr;
    // The override needs a model with My Tab management and both of these mode bytes set; a
    // missing session, model or device option refuses it.
    if (!m || !m->MyTab_Management || !d || !d->byMyTabMode[1] || !d->byMyTabMode[2]) return FALSE;
    // A connection that the user may also administer.
    const HANDLE printer = GetSessionPrinter(session);
    return IsPrinterConnection(printer) && MyTabOpensForAdministration(printer);
}

void RefreshPageSettingsState(HWND page, SheetPage* param, WORD hintPage, BOOL hintFirst, LONG runAgain, DWORD mask) {
    // Nothing is refreshed while My Tab is resynchronising or activating this session.
    if (const MyTabState* state = FindMyTabState(param))
        if (state->dwFlags & (MYTAB_FLAG_RESYNC | MYTAB_FLAG_ACTIVATING)) return;
    const ModelData* m = ProcModel();
    OEMDEV* o = GetDocSettings(param);
    // The rules set the staple and punch marks afresh on every pass.
    ClearFinishingMarks(const_cast<ModelData*>(m));
    CreateStopIconToolTips(page);
    static HWND tip = nullptr;
    // One static handle serves all pages, so the previous tip is destroyed before a new one is
    // made. IsWindow covers a tip that has already gone.
    if (tip && IsWindow(tip)) DestroyWindow(tip);
    tip = CreateToolTipWnd(page);
    DoConstraintsCore(FALSE, page, tip, 0, -1, nullptr, 0);
    if (hintFirst) ShowHintText(page, param, hintPage, TRUE);
    // Runs the requested normalisers from the lowest bit to NORMALISE_PUNCH, so the values of the
    // constants fix their order. A mask of 5 visits bits 1 and 4.
    for (DWORD bit = 1; bit <= NORMALISE_PUNCH; bit <<= 1) {
        if (!(mask & bit)) continue;
        BOOL changed = FALSE;
        switch (bit) {
            case NORMALISE_HOST_LAYOUT: changed = ResetSessionLayout(param); break;
            case NORMALISE_HOST_DUPLEX: changed = ResetSessionDuplex(param); break;
            case NORMALISE_PAGE_LAYOUT: changed = o && NormalizePageLayout(o); break;
            case NORMALISE_BINDING: changed = NormalizeSessionBinding(m, param); break;
            case NORMALISE_EDGE: changed = o && NormalizeEdgeByOrientation(o); break;
            case NORMALISE_SHEET_KIND: changed = o && m && NormalizeSheetKindSetting(m, o); break;
            case NORMALISE_STAPLE: changed = o && m && NormalizeStaplePosition(m, o); break;
            case NORMALISE_PUNCH: changed = o && m && NormalizePunchPosition(m, o); break;
            default: break;
        }
        // A moved staple or punch position leaves the preset only when the preset says so.
        if (changed) NoteNormalised(page, param, changed, bit < NORMALISE_STAPLE || PresetMarksFinishingChanges(param));
    }
    // The normalisers may have changed settings after the first pass, so the caller can ask for
    // the rules to be applied again.
    if (runAgain) DoConstraintsCore(FALSE, page, tip, 0, -1, nullptr, 0);
    MarkFinishingPositions(page, param);
    if (runAgain) ShowHintText(page, param, hintPage, TRUE);
}

void SetMyTabComboListTips(HWND window, SheetPage* param) {
    static const int kCombos[] = {
        IDC_BASICS_OUTPUT_METHOD_LIST, IDC_BASICS_PAPER_PROFILE_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
        IDC_LAYOUT_DOUBLE_SIDES_LIST,  IDC_FINISH_FOLDING_LIST,       IDC_FINISH_OUTPUT_TRAY_LIST,
        IDC_FINISH_OUTPUT_ORDER_LIST,  IDC_COVER_FRONT_COVER_LIST,    IDC_COVER_BACK_COVER_LIST};
    LONG n = 0;
    // BeginComboListTips needs the number of combo boxes up front, so those present in this window
    // are counted first. The second loop uses the same test and adds as many as announced.
    for (int id : kCombos)
        if (GetDlgItem(window, id)) ++n;
    if (!n || !BeginComboListTips(param, window, n)) return;
    for (int id : kCombos)
        if (GetDlgItem(window, id)) AddComboListTip(param, window, id);
}
