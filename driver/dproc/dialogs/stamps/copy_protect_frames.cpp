// The pieces both copy-protect frames and their pages share.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "dialogs/stamps/copy_protect_controls.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "dialogs/stamps/stamp_dialogs.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "dialogs/stamps/copy_protect_frames.h"
#include "ids/protect_overlay_popups_ids.h"
#include "ids/stamp_dialogs_ids.h"

namespace cpdlg {

// Helps both copy-protect frames and their pages to fill, follow, check and leave their controls,
// working directly on the settings of the sheet's session. StartPage keeps the session with the
// page's window, ShowPrintItems fills the print items and FollowPrintItems enables what depends on
// them. Each tab holds its page's window handle as its parameter; OnTabNotify reads it back, asks
// the old page whether it may be left and then refreshes and shows the new one. OnPrintItemCheck
// remembers the box unchecked last, which PrintItemCheck needs when none is left checked.
// CancelFrame copies the saved settings back over the edited ones.
LONG DlgType() {
    const ModelData* m = Model();
    return m ? m->CopyProtect_DlgType : 1;
}

OEMDEV* Oem(HWND dlg) { return GetDocSettings(PageOf(dlg)); }
void Keep(HWND dlg, LPARAM lp) { SetWindowLongPtrW(dlg, DWLP_USER, lp); }

// The common texts go in first and the dialog's own table second, so the own text wins for a
// control named in both. An unknown table leaves just the common texts.
void ApplyTexts(HWND dlg, const char* table) {
    ReplaceDlgDispStringCmnItem(dlg, FindDispTable("Property_0"));
    if (const DispStringEntry* own = FindDispTable(table)) ReplaceDlgDispString(dlg, own);
}

// Controls that the template does not have are skipped, so one list can serve several templates.
void Lock(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids)
        if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, FALSE);
}
void Hide(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids) ShowDlgItem(dlg, id, FALSE);
}
void Follow(HWND dlg, std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableIfVisible(dlg, id, on);
}
bool Mono(SheetPage* session) { return IsMonoDriver(GetSessionPrinter(session), nullptr) != FALSE; }
// True only for a version of exactly 0.0.
bool NoReflect(SheetPage* session) { return GetDeviceApiVersion(GetDevOption(session)) == 0.0; }
LONG WholePass(HWND dlg, HWND tip) { return DoConstraintsCore(FALSE, dlg, tip, 0, -1, nullptr, 0); }

void FillAll(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids) cpkit::FillCombo(dlg, id);
}
void SelectAll(HWND dlg, SheetPage* s, std::initializer_list<int> ids) {
    for (int id : ids) cpkit::SelectCombo(dlg, s, id);
}

FrameworkWorkArea* Area(SheetPage* s) { return FrameworkArea(s); }
// Without a work area the answer is -1, the same as when no box is recorded.
LONG LastUnchecked(SheetPage* s) { return Area(s) ? Area(s)->nLastUncheckedItem : -1; }
void SetLastUnchecked(SheetPage* s, LONG id) {
    if (FrameworkWorkArea* w = Area(s)) w->nLastUncheckedItem = id;
}

// The date and time items of the format text, as the date/time dialog shows them.
void Unbracketed(const WCHAR* text, WCHAR* out, int capacity) {
    // Drops the first and the last character, whatever they are, so "[AB]" becomes "AB". A text
    // shorter than two characters gives an empty result.
    out[0] = 0;
    const int n = lstrlenW(text);
    if (n < 2) return;
    // Cuts to the buffer less its terminator: with a capacity of 64, a text of 70 characters keeps
    // 63 of its inner 68.
    const int keep = n - 2 < capacity - 1 ? n - 2 : capacity - 1;
    std::memcpy(out, text + 1, static_cast<size_t>(keep) * sizeof(WCHAR));
    out[keep] = 0;
}

// Finds the first date row and the first time row whose values match the settings and joins their
// texts with a space.
void SetFormatText(HWND dlg, int id, const OEMDEV* o) {
    const OptionItem* date = nullptr;
    const OptionItem* time = nullptr;
    for (const OptionItem* r : stampkit::ListRows("DateFormat"))
        if (!date && r->nValue == static_cast<LONG>(o->CP_DateTime.wDateFormat)) date = r;
    for (const OptionItem* r : stampkit::ListRows("TimeFormat"))
        if (!time && r->nValue == static_cast<LONG>(o->CP_DateTime.wTimeFormat)) time = r;
    // A missing date row, or a missing time row while the time is wanted, leaves the control's
    // present text alone.
    if (!date || (o->CP_DateTime.bTimeFormat && !time)) return;
    // Large enough for both parts: 63 characters, the space, 63 more and the terminator make 128.
    WCHAR text[130] = {};
    Unbracketed(date->szText, text, 64);
    if (o->CP_DateTime.bTimeFormat) {
        WCHAR part[64] = {};
        Unbracketed(time->szText, part, 64);
        const int n = lstrlenW(text);
        // The space takes the place of the terminator; the copy after it writes a new one.
        text[n] = u' ';
        lstrcpynW(text + n + 1, part, 64);
    }
    SetDlgItemTextW(dlg, id, text);
}

void SetStartNumberText(HWND dlg, int id, const OEMDEV* o) {
    WCHAR text[24] = {};
    // With bDigit set, 42 is shown as "42", otherwise padded with zeros to eight places as
    // "00000042".
    wsprintfW(text, o->bDigit ? u"%d" : u"%08d", static_cast<int>(o->dwStartNumber));
    SetDlgItemTextW(dlg, id, text);
}

// Modal: it returns once the dialog has ended, with the value the callers compare with IDOK. The
// session travels as the start parameter.
LONG Popup(HWND owner, SheetPage* s, WORD id, DLGPROC proc) {
    return MyDialogBox(ProcDialogResourceModule(), owner, id, proc, reinterpret_cast<LPARAM>(s));
}

// Makes sure that at least one print item is on. If one already is, nothing changes; otherwise the
// stamp is turned on with nFixedStamp at 1, and nStampType is reset only when the caller asks for
// it.
void DefaultPrintItem(OEMDEV* o, bool kind) {
    if (o->bStamp || o->bTimeDate || o->bSerialNo || o->bDistributionNumber || o->bJobNumber) return;
    o->bStamp = 1;
    if (kind) o->nStampType = 0;
    o->nFixedStamp = 1;
}

// None checked: the warning, the box unchecked last checked again (its setting too) and false.
bool PrintItemCheck(HWND dlg, SheetPage* s, const PrintItems& p, void (*enable)(HWND, SheetPage*)) {
    for (int id : {p.stamp, p.time, p.serial, p.distribution, p.job})
        if (IsChecked(dlg, id)) return true;
    // When the warning box answers false, the empty choice is let through.
    if (!ShowWarningBox(dlg, 7, 260)) return true;
    OEMDEV* o = GetDocSettings(s);
    const LONG last = LastUnchecked(s);
    // With nothing recorded, the stamp is the box that comes back.
    const int id = last == -1 ? p.stamp : static_cast<int>(last);
    FocusDlgItem(dlg, id);
    SetCheck(dlg, id, TRUE);
    // The setting is changed together with the box, so that the two agree. Without settings just
    // the box is changed.
    if (o) {
        if (id == p.stamp)
            o->bStamp = 1;
        else if (id == p.time)
            o->bTimeDate = 1;
        else if (id == p.serial)
            o->bSerialNo = 1;
        else if (id == p.distribution)
            o->bDistributionNumber = 1;
        else if (id == p.job)
            o->bJobNumber = 1;
    }
    // Comes after the setting is written, so that the caller's function can enable the controls of
    // the item just turned on.
    enable(dlg, s);
    return false;
}

// Unchecking records the box and checking any box clears the record. If time and then serial are
// unchecked, serial is the one PrintItemCheck brings back.
void OnPrintItemCheck(HWND dlg, SheetPage* s, HWND tip, int id) {
    cpkit::ChangeControl(dlg, s, tip, id);
    SetLastUnchecked(s, IsChecked(dlg, id) ? -1 : id);
}

// Windows uses this value only when the dialog procedure itself returns TRUE.
void Answer(HWND dlg, LONG_PTR value) { SetWindowLongPtrW(dlg, DWLP_MSGRESULT, value); }

// Combo boxes' owner-draw and heights, shared by the pages.
bool DrawOrMeasure(HWND dlg, UINT message, LPARAM lp) {
    if (message == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        const UINT h = mi ? cpkit::ItemHeight(static_cast<int>(mi->CtlID)) : 0;
        // A height of 0 means that the control is not one of these lists, and the message counts
        // as not handled.
        if (!h) return false;
        mi->itemHeight = h;
        return true;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (!item) return false;
        // An owner-drawn button is taken to be a stop icon; the other items go to the shared list
        // drawing.
        if (item->CtlType == ODT_BUTTON) {
            ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return true;
        }
        return cpkit::DrawItem(dlg, PageOf(dlg), item);
    }
    return false;
}

// What every copy-protect procedure does first: the device-dependent hook, then the shared combo
// behaviour; true when the hook took the message (*result holds its answer).
bool Offered(WORD hook, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    if (OfferPopupToHook(hook, dlg, message, wp, lp, result)) return true;
    ComboBehaviourProc(dlg, message, wp, lp);
    return false;
}

// Takes the handle by reference and clears it, so a second call does nothing.
void DropTip(HWND& tip) {
    if (tip) DestroyWindow(tip);
    tip = nullptr;
}

// The date/time (on the copy-protect date) or distribution-number dialog; false for another button.
bool OnItemButton(HWND dlg, SheetPage* s, int id, const ItemButtons& b) {
    if (id == b.dateButton) {
        // Set before the dialog opens, so that it starts on the copy-protect date.
        SetDateTimeTarget(s, 1);
        // The text is refreshed only after OK, but the button counts as handled either way.
        if (Popup(dlg, s, IDD_DATE_AND_TIME_FORMAT, DateTimeDlgProc) == IDOK)
            if (const OEMDEV* o = GetDocSettings(s)) SetFormatText(dlg, b.formatText, o);
        return true;
    }
    if (id == b.numberButton) {
        if (Popup(dlg, s, IDD_DISTRIBUTION_NUMBER, ShareNumberDlgProc) == IDOK)
            if (const OEMDEV* o = GetDocSettings(s)) SetStartNumberText(dlg, b.numberText, o);
        return true;
    }
    return false;
}

bool IsOneOf(int id, std::initializer_list<int> ids) {
    for (int i : ids)
        if (i == id) return true;
    return false;
}

// The page shown in a tab control, from the selected tab's parameter.
HWND CurrentPage(HWND dlg, int tab) {
    HWND t = GetDlgItem(dlg, tab);
    const LRESULT at = t ? SendMessageW(t, TCM_GETCURSEL, 0, 0) : -1;
    if (at < 0) return nullptr;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    SendMessageW(t, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    HWND page = reinterpret_cast<HWND>(item.lParam);
    // The tab keeps just the handle value, so a page already destroyed is reported as none.
    return IsWindow(page) ? page : nullptr;
}

// The page asked whether it may be left (with the leave message of its dialog); true: it stays.
bool PageStays(HWND page, UINT leave) {
    if (!page) return false;
    // Cleared first, so that a page which does not answer the leave message counts as free to go.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    SendMessageW(page, leave, 0, 0);
    return GetWindowLongPtrW(page, DWLP_MSGRESULT) != 0;
}

// Tab switching of both frames: leaving asks the page, entering refreshes and shows the new one.
bool OnTabNotify(HWND dlg, int tab, const NMHDR* h, UINT leave, bool focusTab) {
    if (!h || static_cast<int>(h->idFrom) != tab) return false;
    if (h->code == static_cast<UINT>(TCN_SELCHANGING)) {
        // During TCN_SELCHANGING the old tab is still the selected one, so this is the page being
        // left.
        HWND page = CurrentPage(dlg, tab);
        const bool stays = PageStays(page, leave);
        // A page that stays is not hidden, because the answer of 1 also keeps its tab selected.
        if (!stays && page) ShowWindowEnabled(page, FALSE);
        Answer(dlg, stays ? 1 : 0);
        return true;
    }
    if (h->code == static_cast<UINT>(TCN_SELCHANGE)) {
        if (HWND page = CurrentPage(dlg, tab)) {
            // By now the selection is the new tab. The page is told to refresh before it is shown,
            // so its old contents do not appear first.
            SendMessageW(page, TAB_PAGE_SHOW, 0, 0);
            ShowWindowEnabled(page, TRUE);
            // Raised above its sibling windows, since the tab control could otherwise cover it.
            SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        if (focusTab) SetFocus(GetDlgItem(dlg, tab));
        Answer(dlg, 0);
        return true;
    }
    return false;
}

// The text of the display-table entry with that key, or whose first control is that id.
void TableText(const char* table, const char* key, LONG firstId, WCHAR (&out)[DISP_STRING_CHARS + 1]) {
    // Stays empty when no entry matches. A given key alone decides and firstId is then ignored;
    // the table ends at an entry whose first id is 0.
    out[0] = 0;
    for (const DispStringEntry* e = FindDispTable(table); e && e->nIds[0] != 0; ++e)
        if ((key && lstrcmpA(e->szKey, key) == 0) || (!key && e->nIds[0] == firstId)) {
            lstrcpynW(out, e->szText, DISP_STRING_CHARS + 1);
            return;
        }
}

void InsertTab(HWND tab, int at, WCHAR* title, HWND page) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = title;
    // CurrentPage reads the handle back from here, so the parameter must stay the page's window.
    item.lParam = reinterpret_cast<LPARAM>(page);
    if (tab) SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
}

// The start of a page: session, stop icons, texts, tool tips; the page's tool-tip window back.
HWND StartPage(HWND dlg, LPARAM lp, const char* table) {
    // The session is stored before the other steps, so it is already in place for whatever they
    // ask of the window.
    Keep(dlg, lp);
    StoreStopIconRect(dlg, StopIconSlots());
    ApplyTexts(dlg, table);
    CreateStopIconToolTips(dlg);
    return CreateToolTipWnd(dlg);
}

// Shows values only; enabling is left to FollowPrintItems. Without settings the controls stay as
// they are.
void ShowPrintItems(HWND dlg, SheetPage* s, const PrintItemPage& p) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    SetCheck(dlg, p.items.stamp, o->bStamp != 0);
    cpkit::SelectCombo(dlg, s, p.stringList);
    SetCheck(dlg, p.items.time, o->bTimeDate != 0);
    SetFormatText(dlg, p.buttons.formatText, o);
    SetCheck(dlg, p.items.serial, o->bSerialNo != 0);
    SetCheck(dlg, p.items.distribution, o->bDistributionNumber != 0);
    SetStartNumberText(dlg, p.buttons.numberText, o);
    SetCheck(dlg, p.items.job, o->bJobNumber != 0);
}

// The settings must not be null. Serial number and job number have no controls that depend on
// them, so they do not appear here.
void FollowPrintItems(HWND dlg, const OEMDEV* o, const PrintItemPage& p) {
    EnableIfVisible(dlg, p.stringList, o->bStamp != 0);
    Follow(dlg, {p.buttons.formatText, p.formatLabel, p.buttons.dateButton}, o->bTimeDate != 0);
    Follow(dlg, {p.buttons.numberText, p.numberLabel, p.buttons.numberButton}, o->bDistributionNumber != 0);
}

// Takes over the print items alone and leaves the rest of the settings, nStampType among them, as
// they are. Neither pointer may be null.
void DefaultPrintItems(OEMDEV* o, const OEMDEV* d) {
    o->bStamp = d->bStamp;
    o->nFixedStamp = d->nFixedStamp;
    o->bTimeDate = d->bTimeDate;
    o->CP_DateTime = d->CP_DateTime;
    o->bSerialNo = d->bSerialNo;
    o->bDistributionNumber = d->bDistributionNumber;
    o->dwStartNumber = d->dwStartNumber;
    o->bDigit = d->bDigit;
    o->bJobNumber = d->bJobNumber;
}

void FetchIfAutoAcquiring(HWND dlg, SheetPage* s) {
    const DEVOPTION* d = GetDevOption(s);
    // Without automatic acquisition the device is not asked and the lists stay as they were.
    if (!d || !d->nAutoAcquisition) return;
    HCURSOR was = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RefreshDeviceFileLists(dlg, s, 0);
    SetCursor(was);
}

void CancelFrame(HWND dlg, SheetPage* s) {
    // The whole structure is copied back, so changes made on either page are undone together. With
    // no saved copy the settings stay, but the dialog still closes.
    if (OEMDEV* o = GetDocSettings(s))
        if (const OEMDEV* saved = GetSavedDocSettings(s)) *o = *saved;
    EndDialog(dlg, IDCANCEL);
}

void DestroyPages(HWND (&pages)[2]) {
    for (HWND& p : pages) {
        // A page may already be gone with its parent window, so the handle is tested first. It is
        // cleared in either case, which makes a second call harmless.
        if (p && IsWindow(p)) DestroyWindow(p);
        p = nullptr;
    }
}

}  // namespace cpdlg
