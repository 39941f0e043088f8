// Three small popups of the Per Page Setting dialog: the list's name (138), and the document's punch
// (139) and staple (153) settings that per-page entries use when they switch those on. Each keeps
// its own undo copy; the Per Page Setting dialog's copies stay untouched.
#include <cstring>

#include "base/locale_paper.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "stores/per_page_entry.h"
#include "dialogs/perpage/perpage_dialog.h"
#include "dialogs/perpage/perpage_handover.h"
#include "dialogs/presets/preset_controls.h"
#include "texts/ui_texts.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/perpage_popups_ids.h"
#include "texts/message_ids.h"

using namespace layout2;

// The list is looked up afresh on each call, so a caller sees a change of nPerPageCurList at once.
// The result is null when there is no work area, when the index is outside 0 to
// PER_PAGE_LIST_COUNT - 1, or when the slot itself is empty, so callers test it before use.
PerPageList* HandOverList(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    if (!w) return nullptr;
    const LONG at = w->nPerPageCurList;
    return at >= 0 && at < PER_PAGE_LIST_COUNT ? w->pPerPageWorkLists[at] : nullptr;
}

// Entries are matched by the number in nIndex and not by their place in the array. If none carries
// nPerPageCurRow, the first entry stands in, so a null result means that the work area or the
// entries are missing, not that the row was not found.
ISPerPage* GetCaptionEntry(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    ISPerPage* entries = PerPageEntries(HandOverList(session));
    if (!w || !entries) return nullptr;
    const DWORD count = HandOverList(session)->dwCount;
    for (DWORD i = 0; i < count; ++i)
        if (entries[i].nIndex == w->nPerPageCurRow) return &entries[i];
    return &entries[0];
}

// Zero picks TabPaper1 and any other value TabPaper2. The result is a copy, so a change to it
// reaches the list only through WriteTabSet with the same set value. The list must not be null.
TabPaper ReadTabSet(const PerPageList* list, LONG set) {
    TabPaper tab;
    std::memcpy(&tab, set ? list->TabPaper2 : list->TabPaper1, sizeof tab);
    return tab;
}

// Counterpart of ReadTabSet with the same choice of set. It overwrites the whole set, so callers
// read it first and change the fields they mean to change.
void WriteTabSet(PerPageList* list, LONG set, const TabPaper& tab) {
    std::memcpy(set ? list->TabPaper2 : list->TabPaper1, &tab, sizeof tab);
}

namespace {

constexpr int kNameEdit = IDC_PERPAGE_POPUPS_PER_PAGE_EDIT_LIST_NAME_EDIT;
// Longest name in characters, without a terminator. A name of 16 characters is stored with no zero
// after it, which is why readers copy szName into a larger zeroed buffer before treating it as a
// string.
constexpr LONG kNameChars = 16;
// Help of the List Name Edit popup: the popup's context and the topic of its name.
constexpr DWORD kNameHelpContext = 3410, kNameTopic = 3400;

// ---- List Name Edit (138) ----

PerPageList g_nameBackup;

PerPageList* EditedList(HWND dlg) { return HandOverList(PageOf(dlg)); }

// The zeroed buffer supplies the terminator that a full 16-character name lacks in the list.
void PutName(HWND dlg, const PerPageList* list) {
    WCHAR name[INTER_SHEET_NAME_CHARS] = {};
    std::memcpy(name, list->szName, kNameChars * sizeof(WCHAR));
    SetDlgItemTextW(dlg, kNameEdit, name);
}

// KeepSession comes first because PageOf, and through it EditedList, is used by the steps after
// it. The undo copy is taken before the user can reach Default, which writes into the list
// directly.
void OpenListName(HWND dlg, LPARAM lp) {
    KeepSession(dlg, lp);
    PerPageList* list = EditedList(dlg);
    if (list) std::memcpy(&g_nameBackup, list, sizeof g_nameBackup);
    ApplyTexts(dlg, "Dlg_PerPageEditListName");
    LimitTextBox(dlg, PageOf(dlg), kNameEdit, kNameChars);
    if (list) PutName(dlg, list);
    ShowHintText(dlg, PageOf(dlg), 138, TRUE);
}

// The checks run from the box's own rules to the empty name to the duplicate name, and the list is
// written after they have all passed. A refused name therefore leaves the list unchanged and the
// popup open with the focus ready for a correction.
void NameOK(HWND dlg) {
    PerPageList* list = EditedList(dlg);
    FrameworkWorkArea* w = FrameworkArea(PageOf(dlg));
    if (!list || !w) {
        EndDialog(dlg, IDCANCEL);
        return;
    }
    if (!ValidateTextBox(dlg, PageOf(dlg), kNameEdit, FALSE, 0, 0, kNameChars)) return;
    WCHAR name[INTER_SHEET_NAME_CHARS] = {};
    GetDlgItemTextW(dlg, kNameEdit, name, INTER_SHEET_NAME_CHARS);
    if (!name[0]) {
        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_INFORMATION_MISSING, MSG_PER_PAGE_LIST_NAME_MISSING,
                   MB_OK | MB_ICONWARNING, 0, 0);
        FocusDlgItem(dlg, kNameEdit);
        return;
    }
    // The edited list is skipped, or confirming an unchanged name would be refused as a duplicate
    // of itself. Empty slots are skipped too. lstrcmpW distinguishes case, so "Index" and "index"
    // count as two names.
    for (LONG i = 0; i < PER_PAGE_LIST_COUNT; ++i) {
        const PerPageList* other = w->pPerPageWorkLists[i];
        if (i == w->nPerPageCurList || !other) continue;
        WCHAR otherName[INTER_SHEET_NAME_CHARS] = {};
        std::memcpy(otherName, other->szName, kNameChars * sizeof(WCHAR));
        if (lstrcmpW(otherName, name) != 0) continue;
        MsgBoxByIdEx(dlg, MSG_SETTING_ERROR, MSG_NAME_IN_USE, MSG_PER_PAGE_LIST_NAME_TAKEN, MB_OK | MB_ICONWARNING,
                     name, nullptr);
        FocusDlgItem(dlg, kNameEdit);
        return;
    }
    // The field is cleared first because the copy below brings no terminator. Without this, "Map"
    // written over "Chapters" would read "Mappters".
    std::memset(list->szName, 0, sizeof list->szName);
    std::memcpy(list->szName, name, static_cast<size_t>(lstrlenW(name)) * sizeof(WCHAR));
    EndDialog(dlg, IDOK);
}

// The default name is the text of the built-in item whose value equals the document's
// nPerPageList, or else "List" with the current index, such as "List 3" for index 3. It goes into
// the list at once, and Cancel undoes it from g_nameBackup. A clash with another list's name is
// not tested here but when OK is pressed.
void NameDefault(HWND dlg) {
    PerPageList* list = EditedList(dlg);
    const OEMDEV* o = Settings(dlg);
    FrameworkWorkArea* w = FrameworkArea(PageOf(dlg));
    if (!list || !o || !w) return;
    WCHAR name[64] = {};
    bool found = false;
    DWORD size = 0, capacity = 0;
    if (const BYTE* options = FindBuiltInList("PerPageSetting", 1, &size, &capacity);
        options && size >= sizeof(OptionItem)) {
        // Records lie size bytes apart, which may be more than an OptionItem, so each is copied
        // out at its own offset. The size test above keeps the copy within one record. The walk
        // ends at a match, at an item without a name or at capacity.
        for (DWORD i = 0; i < capacity && !found; ++i) {
            OptionItem item;
            std::memcpy(&item, options + static_cast<size_t>(i) * size, sizeof item);
            if (!item.szName[0]) break;
            if (item.nValue != o->CoverMFP.nPerPageList) continue;
            std::memcpy(name, item.szText, sizeof item.szText);
            found = true;
        }
    }
    if (!found) wnsprintfW(name, 64, u"List %d", static_cast<int>(w->nPerPageCurList));
    // Cuts the text to the 16 characters the list can hold: "Standard Per Page" becomes "Standard
    // Per Pag". The length taken for the copy below relies on this cut.
    name[kNameChars] = 0;
    std::memset(list->szName, 0, sizeof list->szName);
    std::memcpy(list->szName, name, static_cast<size_t>(lstrlenW(name)) * sizeof(WCHAR));
    Constrain(dlg, nullptr, 0);
    ShowHintText(dlg, PageOf(dlg), 138, TRUE);
    PutName(dlg, list);
    FocusDlgItem(dlg, IDC_PERPAGE_POPUPS_DEFAULT);
}

// In clip test mode the button runs the check of the popup's controls between a start and an end
// trace, and no help opens.
void NameHelp(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(u"Per Page List Name Dialog", TRUE);
        for (int id : {IDC_PERPAGE_POPUPS_PER_PAGE_EDIT_LIST_NAME, IDOK, IDCANCEL, IDC_PERPAGE_POPUPS_DEFAULT, 9})
            ClipTest_CheckItem(dlg, id, id == IDC_PERPAGE_POPUPS_PER_PAGE_EDIT_LIST_NAME ? 2 : 1, 0);
        ClipTest_Trace(u"Per Page List Name Dialog", FALSE);
        return;
    }
    ShowHelpTopic(dlg, kNameHelpContext);
}

// The label and the edit box share one topic, so help answers the same on either. The zero pair
// closes the table.
const HelpPair kNameHelp[] = {{IDC_PERPAGE_POPUPS_PER_PAGE_EDIT_LIST_NAME, kNameTopic},
                              {kNameEdit, kNameTopic},
                              {IDC_PERPAGE_POPUPS_DEFAULT, 9510},
                              {0, 0}};

// ---- Punch (139) and Staple (153) Setting ----

struct FinishingPopup {
    // Number of the dialog, used for the hook in FinishingProc and again as the context of the
    // hint text.
    WORD dialog;
    const char* table;
    int label, combo;
    DWORD helpTopic, comboTopic;
    const char16_t* traceTitle;
    const char16_t* comboName;
    // The single settings byte the popup edits. As a pointer to member it lets the same functions
    // serve punch and staple.
    BYTE OEMDEV::*field;
    // Picks the popup's item list out of the model data. RowsOf calls it only when there is a
    // model.
    const OptionItem* (*rows)(const ModelData&);
    // Called by SelectCurrent before the lookup, so the combo is matched against the adjusted
    // value.
    BOOL (*normalise)(const ModelData*, OEMDEV*);
    bool firstWhenNoMatch;  // Default: select and store the first item when the default is not listed
    bool marksPreset;       // a change that stays marks the current preset as changed
};

// Punch insists on a listed value after Default and leaves the preset mark alone.
const FinishingPopup kPunch = {139,
                               "Dlg_PerPagePunch",
                               IDC_PERPAGE_POPUPS_PER_PAGE_PUNCH,
                               IDC_PERPAGE_POPUPS_PER_PAGE_PUNCH_LIST,
                               3500,
                               3510,
                               u"Hole-Punch Settings Dialog",
                               u"PerPagePunch Combo",
                               &OEMDEV::nPunchNum,
                               [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pHolePunch); },
                               NormalizePunchPosition,
                               true,
                               false};
// Staple is the reverse of punch in both flags: an unlisted default leaves the combo without a
// selection and the value in place, and a changed value marks the preset.
const FinishingPopup kStaple = {153,
                                "Dlg_PerPageStaple",
                                IDC_PERPAGE_POPUPS_PER_PAGE_STAPLE,
                                IDC_PERPAGE_POPUPS_PER_PAGE_STAPLE_LIST,
                                3700,
                                3710,
                                u"Staple Settings Dialog",
                                u"PerPageStaple Combo",
                                &OEMDEV::nStapleMode,
                                [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pStaple); },
                                NormalizeStaplePosition,
                                false,
                                true};

// Undo copy of the whole settings, shared by the punch and staple popups, so the two must not be
// open together.
OEMDEV g_finishingBackup;
// Tip window from StartTips, handed to Constrain and PopupRoad. It is valid from OpenFinishing
// until WM_DESTROY.
HWND g_finishingTip = nullptr;

const OptionItem* RowsOf(const FinishingPopup& p) {
    const ModelData* m = Model();
    return m ? p.rows(*m) : nullptr;
}

// The position value normalised for the feed direction, then the item of the field's value.
bool SelectCurrent(HWND dlg, const FinishingPopup& p) {
    OEMDEV* o = Settings(dlg);
    p.normalise(Model(), o);
    if (SelectRowByValue(dlg, p.combo, o->*p.field)) return true;
    // Clears the selection, so that the combo does not go on showing an earlier item that no
    // longer matches the value.
    SendDlgItemMessageW(dlg, p.combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return false;
}

void OpenFinishing(HWND dlg, LPARAM lp, const FinishingPopup& p) {
    KeepSession(dlg, lp);
    ApplyTexts(dlg, p.table);
    g_finishingTip = StartTips(dlg);
    // The marks sit in the model's own rows, hence the const_cast, and outlive the dialog. They
    // are zeroed before Constrain runs and the combo is filled, so nothing carries over from an
    // earlier use.
    for (const OptionItem* row = RowsOf(p); row; row = NextRow(row)) RowMark(const_cast<OptionItem*>(row)) = 0;
    Constrain(dlg, g_finishingTip, 0);
    ShowHintText(dlg, PageOf(dlg), p.dialog, TRUE);
    FillRowCombo(dlg, p.combo, RowsOf(p), nullptr, nullptr, 16);
    SelectCurrent(dlg, p);
    // Taken after SelectCurrent has normalised the value, so Cancel returns to the settings as the
    // popup first showed them.
    if (const OEMDEV* o = Settings(dlg)) std::memcpy(&g_finishingBackup, o, sizeof g_finishingBackup);
    // Without permission the setting can be looked at but not changed. OK, Cancel and help stay
    // enabled.
    if (!HasChangePermission(PageOf(dlg)))
        for (int id : {p.label, p.combo, IDC_PERPAGE_POPUPS_DEFAULT}) EnableWindow(GetDlgItem(dlg, id), FALSE);
}

// The old value is kept before the change, and the preset is marked only if the field differs once
// the change has settled. Picking the same item again, or a choice that is taken back, leaves the
// preset unmarked. The last callback selects the item of whatever value the field then has. The
// lambdas hold p by reference, which works because kPunch and kStaple live as long as the program.
void FinishingChosen(HWND dlg, const FinishingPopup& p) {
    OEMDEV* o = Settings(dlg);
    const OptionItem* row = SelectedRow(dlg, p.combo);
    if (!row) return;
    const BYTE kept = o->*p.field;
    ChangeRoad road = PopupRoad(dlg, PageOf(dlg), g_finishingTip, static_cast<WORD>(p.combo), p.dialog, TRUE);
    road.settle = [&p, o, kept](HWND, SheetPage* session) {
        if (p.marksPreset && o->*p.field != kept) MarkEasySetChanged(session);
    };
    ChangeValue(road, Member{&(o->*p.field), 1}, static_cast<BYTE>(row->nValue),
                [&p](HWND d, SheetPage*) { SelectCurrent(d, p); });
}

// Copies the default byte, lets SelectCurrent normalise and show it, and then runs Constrain. The
// comparison for the preset mark comes last, so it sees the value that remains after these steps.
void FinishingDefault(HWND dlg, const FinishingPopup& p) {
    OEMDEV* o = Settings(dlg);
    const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg));
    FocusDlgItem(dlg, IDC_PERPAGE_POPUPS_DEFAULT);
    const BYTE kept = o->*p.field;
    if (d) o->*p.field = d->*p.field;
    // If the default is, say, 3 and the rows list only 0 and 2, nothing matches. Punch then
    // selects the first row and stores its value 0 below, so that combo and settings agree.
    if (!SelectCurrent(dlg, p) && p.firstWhenNoMatch) SendDlgItemMessageW(dlg, p.combo, CB_SETCURSEL, 0, 0);
    if (p.firstWhenNoMatch)
        if (const OptionItem* row = SelectedRow(dlg, p.combo)) o->*p.field = static_cast<BYTE>(row->nValue);
    Constrain(dlg, g_finishingTip, 0);
    ShowHintText(dlg, PageOf(dlg), p.dialog, TRUE);
    if (p.marksPreset && o->*p.field != kept) MarkEasySetChanged(PageOf(dlg));
}

// Works like NameHelp, with the titles and control ids taken from the popup's description.
void FinishingHelp(HWND dlg, const FinishingPopup& p) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(p.traceTitle, TRUE);
        ClipTest_CheckItem(dlg, p.label, 2, 0);
        ClipTest_CheckComboItems(dlg, p.combo, p.comboName, 20, 0);
        for (int id : {IDOK, IDCANCEL, IDC_PERPAGE_POPUPS_DEFAULT, 9}) ClipTest_CheckItem(dlg, id, 1, 0);
        ClipTest_Trace(p.traceTitle, FALSE);
        return;
    }
    ShowHelpTopic(dlg, p.helpTopic);
}

void DrawFinishingItem(HWND dlg, const DRAWITEMSTRUCT* item, const FinishingPopup& p) {
    if (item->CtlID == ID_HINT_LAMP)
        DrawBitmapItem(item);
    else if (static_cast<int>(item->CtlID) == p.combo)
        DrawRowItem(item);
    else
        ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
}

// The hook is offered each message first, and one it answers goes no further. ComboBehaviourProc
// then sees the rest, and its result is not used, so the switch still decides what the dialog
// returns.
INT_PTR FinishingProc(const FinishingPopup& p, HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferToHook(p.dialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        case WM_INITDIALOG: OpenFinishing(dlg, lp, p); return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: {
            // Built for each message because the control ids come from p.
            const HelpPair help[] = {{static_cast<DWORD>(p.label), p.comboTopic},
                                     {static_cast<DWORD>(p.combo), p.comboTopic},
                                     {IDC_PERPAGE_POPUPS_DEFAULT, 9510},
                                     {0, 0}};
            return AnswerHelp(message, wp, lp, help);
        }
        case WM_MEASUREITEM:
            // Windows can send this before WM_INITDIALOG, when no session has been kept yet. Hence
            // this branch relies on p alone and does not ask for Settings.
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp); m && static_cast<int>(m->CtlID) == p.combo) {
                m->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp); item && Settings(dlg)) {
                DrawFinishingItem(dlg, item, p);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND: {
            // Cancel and the handlers below dereference the settings without a test of their own,
            // so this check has to stay ahead of them.
            if (!Settings(dlg)) return FALSE;
            const int id = LOWORD(wp);
            if (id == IDOK)
                EndDialog(dlg, IDOK);
            else if (id == IDCANCEL) {
                // Restores the whole structure and not just the edited byte, since normalising and
                // Constrain are given the full settings and may touch other fields.
                std::memcpy(Settings(dlg), &g_finishingBackup, sizeof g_finishingBackup);
                EndDialog(dlg, IDCANCEL);
            } else if (id == IDC_PERPAGE_POPUPS_DEFAULT)
                FinishingDefault(dlg, p);
            else if (id == 9)
                FinishingHelp(dlg, p);
            else if (id == p.combo && HIWORD(wp) == CBN_SELENDOK)
                FinishingChosen(dlg, p);
            else
                return FALSE;
            return TRUE;
        }
        // Drops the handle with the dialog, so that no later call is given a window that is gone.
        case WM_DESTROY: g_finishingTip = nullptr; return FALSE;
        default: return FALSE;
    }
}

}  // namespace

INT_PTR CALLBACK ListNameEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferToHook(138, dlg, message, wp, lp, &hooked)) return hooked;
    switch (message) {
        case WM_INITDIALOG: OpenListName(dlg, lp); return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelp(message, wp, lp, kNameHelp);
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp); item && item->CtlID == ID_HINT_LAMP) {
                DrawBitmapItem(item);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case kNameEdit:
                    // EN_UPDATE arrives before the box shows the altered text, so the characters
                    // are checked before the user sees them.
                    if (HIWORD(wp) == EN_UPDATE) CheckTextBoxChars(dlg, PageOf(dlg), kNameEdit, kNameChars);
                    return TRUE;
                case IDOK: NameOK(dlg); return TRUE;
                case IDCANCEL:
                    // The full list is put back because Default may already have written a name
                    // into it.
                    if (PerPageList* list = EditedList(dlg)) std::memcpy(list, &g_nameBackup, sizeof g_nameBackup);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case IDC_PERPAGE_POPUPS_DEFAULT: NameDefault(dlg); return TRUE;
                case 9: NameHelp(dlg); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

INT_PTR CALLBACK PunchSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return FinishingProc(kPunch, dlg, message, wp, lp);
}

INT_PTR CALLBACK StapleSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return FinishingProc(kStaple, dlg, message, wp, lp);
}
