// The preset popups: Save Easy Set stores the sheet's settings as a new preset, Edit Easy Set renames,
// reorders, reshares and deletes presets on copies that replace the list only on OK, and the Option
// popup chooses the groups one preset recalls.
#include <cstddef>
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "framework/page_param.h"
#include "settings/registry_change.h"
#include "constraints/constraint_work_area.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "sheet_session.h"
#include "win/memory.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/paper_view.h"
#include "framework/text_rules.h"
#include "settings/text/settings_sections.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "dialogs/presets/preset_controls.h"
#include "dialogs/presets/preset_files.h"
#include "stores/preset_session.h"
#include "dialogs/presets/preset_viewer.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "ids/preset_popups_ids.h"
#include "texts/message_ids.h"

namespace {

// Runs the three preset popups on the session's preset list. Save builds a record from the sheet's
// settings, adds it to the list and stores the part that changed. Edit works on duplicates: each
// list box item owns an EditItem with its own record, g_edit holds the popup's state, and OK
// rebuilds the session's list from the items in their order. While Edit is open the sheet's live
// settings are borrowed to preview the edited entry; InitEdit keeps a copy and EndEdit puts it
// back. Option writes the chosen groups straight into the record of the item being edited.
constexpr int kName = IDC_PRESET_POPUPS_SAVE_EASY2_NAME_EDIT, kComment = IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT_EDIT,
              kIconCheck = IDC_PRESET_POPUPS_SAVE_EASY2_ICON, kIconCombo = IDC_PRESET_POPUPS_SAVE_EASY2_ICON_LIST,
              kShare = IDC_PRESET_POPUPS_SAVE_EASY2_SHARING;
// The group checks have consecutive ids, and ShowGroups and ReadGroups use the distance from
// kGroupFirst as the flag's index. Changing the order of the ids would store the choices under
// other groups.
constexpr int kGroupFirst = IDC_PRESET_POPUPS_SAVE_EASY2_PAPER, kGroupShared = IDC_PRESET_POPUPS_SAVE_EASY2_WM_PUB;
// Chosen to fit the buffers below: 30 characters in WCHAR[32], and 255 with the closing zero in
// WCHAR[256].
constexpr LONG kNameChars = 30, kCommentChars = 255;
// Posted by the Edit popup to itself when the list selection moved.
constexpr UINT kCommitMessage = 0x700;

const HelpPair kSaveHelp[] = {{IDC_PRESET_POPUPS_SAVE_EASY2_NAME, 9600},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_NAME_EDIT, 9600},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT, 9610},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT_EDIT, 9610},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_ICON, 9620},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_ICON_LIST, 9620},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_SHARING, 9630},
                              {IDC_PRESET_POPUPS_SAVE_DIALOG_SHARING_ICON, DWORD(-1)},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_CALL_ITEM, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_PAPER, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_COPIES, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_PAPER_TYPE_LIST, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_OVERLAY_LIST, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_PER_PAGE_LIST, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_WM_LIST, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_WM_PUB, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_SELECT_ALL, 9640},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_DEFAULT, 9640},
                              {0, 0}};
// The popups share control ids but not help topics, hence a table for each: the name edit leads to
// 9600 in Save and to 9700 here.
const HelpPair kEditHelp[] = {{IDC_PRESET_POPUPS_EDIT_EASY_LIST, 9650},
                              {IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST, 9650},
                              {IDC_PRESET_POPUPS_EDIT_EASY_UP, 9660},
                              {IDC_PRESET_POPUPS_EDIT_EASY_DOWN, 9660},
                              {IDC_PRESET_POPUPS_EDIT_EASY_DEL, 9670},
                              {IDC_PRESET_POPUPS_EDIT_EASY_IMPORT, 9680},
                              {IDC_PRESET_POPUPS_EDIT_EASY_EXPORT, 9690},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_NAME, 9700},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_NAME_EDIT, 9700},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT, 9710},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT_EDIT, 9710},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_ICON, 9720},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_ICON_LIST, 9720},
                              {IDC_PRESET_POPUPS_SAVE_EASY2_SHARING, 9730},
                              {IDC_PRESET_POPUPS_EDIT_EASY_OPTION, 9740},
                              {IDC_PRESET_POPUPS_PREVIEW, DWORD(-1)},
                              {IDC_PRESET_POPUPS_PREVIEW_FRAME, DWORD(-1)},
                              {0, 0}};
const HelpPair kOptionHelp[] = {{IDC_PRESET_POPUPS_SAVE_EASY2_CALL_ITEM, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_PAPER, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_COPIES, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_PAPER_TYPE_LIST, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_OVERLAY_LIST, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_PER_PAGE_LIST, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_WM_LIST, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_WM_PUB, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_SELECT_ALL, 9850},
                                {IDC_PRESET_POPUPS_SAVE_EASY2_DEFAULT, 9850},
                                {0, 0}};

// Emptied first, so a control that is not in the dialog yields an empty text.
void GetText(HWND dlg, int id, WCHAR* out, int capacity) {
    out[0] = 0;
    GetDlgItemTextW(dlg, id, out, capacity);
}

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
void Check(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
// A control the dialog lacks is passed over, so callers need not test for it.
void Enable(HWND dlg, int id, bool on) {
    if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on);
}

// A null list counts as empty, and a non-zero dwPrivate of whatever value counts as private.
LONG Count(const PresetList* list, int which) {  // 0 shared, 1 private
    LONG n = 0;
    for (const PresetRecord* r = list ? list->pHead : nullptr; r; r = r->pNext)
        if ((which == 1) == (r->dwPrivate != 0)) ++n;
    return n;
}

// The icon number the selected icon item shows; -1 when none is selected.
LONG SelectedIcon(HWND dlg) {
    // The number is read from the item's text, because position and icon number need not agree
    // when some icons are not offered.
    HWND combo = GetDlgItem(dlg, kIconCombo);
    const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (at < 0) return -1;
    WCHAR text[16] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    LONG n = 0;
    // Digits are gathered from the left, "12" giving 1 and then 12, up to the first other
    // character. The bound on n stops a long row of digits after six; a text without leading
    // digits gives 0.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && n < 100000; ++p) n = n * 10 + (*p - u'0');
    return n;
}

void SetupIcons(HWND dlg, LONG chosen) {
    // Without icons both controls are switched off and the combo stays empty, so SelectedIcon
    // answers -1.
    if (!GetPresetIconCount()) {
        Enable(dlg, kIconCheck, false);
        Enable(dlg, kIconCombo, false);
        return;
    }
    FillPresetIconCombo(dlg, kIconCombo);
    SendDlgItemMessageW(dlg, kIconCombo, CB_SETCURSEL, static_cast<WPARAM>(PresetIconComboIndex(chosen)), 0);
}

// The group checks 1920 to 1926 from the flags; 1926 only for an administrator and only while 1925 is on.
void ShowGroups(HWND dlg, const BYTE* flags, bool admin) {
    // Null flags clear all the checks, which is how the Default button and a new preset start. The
    // eighth flag has no check and is not shown.
    for (int i = 0; i < 7; ++i) Check(dlg, kGroupFirst + i, flags && flags[i]);
    if (!admin) Check(dlg, kGroupShared, false);
    Enable(dlg, kGroupShared, admin && Checked(dlg, kGroupShared - 1));
}

void ReadGroups(HWND dlg, BYTE* flags, bool admin) {
    // For anyone but an administrator flags[6] keeps its old value. ShowGroups has cleared that
    // check on screen, so reading it would silently drop what an administrator had stored. The
    // eighth flag is not touched either.
    for (int i = 0; i < 6; ++i) flags[i] = Checked(dlg, kGroupFirst + i) ? 1 : 0;
    if (admin) flags[6] = Checked(dlg, kGroupShared) ? 1 : 0;
}

void HideGroupsByModel(HWND dlg) {
    // Hiding does not change a check's state: ReadGroups still reads a hidden one, and Select all
    // sets it too. Without model data only the colour profile control is hidden.
    const ModelData* m = ProcModel();
    ShowDlgItem(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_COLOR_PROFILE, FALSE);
    if (!m) return;
    if (!m->PaperSourceTraySetting) ShowDlgItem(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_PAPER_TYPE_LIST, FALSE);
    if (m->Overlay_DlgType != 1 && m->Overlay_DlgType != 2)
        ShowDlgItem(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_OVERLAY_LIST, FALSE);
    if (!m->PerPageSetting) ShowDlgItem(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_PER_PAGE_LIST, FALSE);
}

// Shared by Save and Edit; Edit draws its own list and preview first and sends the rest here.
void DrawIcons(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item) return;
    if (item->CtlID == kIconCombo)
        DrawPresetIconItem(dlg, item);
    else if (item->CtlID == IDC_PRESET_POPUPS_SAVE_DIALOG_SHARING_ICON ||
             item->CtlID == IDC_PRESET_POPUPS_SAVE_EASY2_SHARING_ICON ||
             item->CtlID == IDC_PRESET_POPUPS_EDIT_EASY_OPTION_ICON)
        ReqDrawStopInfoIconExp(dlg, static_cast<int>(item->CtlID), item);
    else if (item->CtlID == IDC_PRESET_POPUPS_HINT_LAMP)
        DrawBitmapItem(item);
}

void StorePresets(SheetPage* param, const PresetList* list, bool shared, bool priv) {
    PresetNames n;
    if (!list || !GetPresetNames(param, &n)) return;
    // The presets and their order as one change: all of it stored, or (a store failed) all kept as it
    // was. The popups close whatever the stores answer.
    RegistryChange change;
    // Each step runs only if the one before succeeded, and Keep is reached after the order is
    // stored too. Save passes the one kind it added to, Edit passes both, because entries may have
    // changed sides.
    bool ok = change.on;
    if (ok && priv) ok = SerializeUserPresets(list, n.vendor, n.printer, n.driver) != FALSE;
    if (ok && shared) ok = SaveSharedPresetsByName(list, n.printer) != FALSE;
    if (ok && SavePresetOrder(list, n.vendor, n.printer, n.driver)) change.Keep();
}

// ---- Save ----

void InitSave(HWND dlg, SheetPage* param) {
    const WORD templ = SaveEasySetTemplate();
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(templ == 220 ? "Dlg_SaveEasySet2" : "Dlg_SaveEasySet"));
    CreateStopIconToolTips(dlg);
    StoreStopIconRect(dlg, StopIconSlots());
    LinkEnginePresets(param);  // the sharing rule counts the list as it stands now
    // Runs before the states below are set, so the share and icon controls end as this function
    // decides, not as the engine's pass left them.
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
    LimitTextBox(dlg, param, kName, kNameChars);
    SendDlgItemMessageW(dlg, kComment, EM_LIMITTEXT, kCommentChars, 0);
    const bool admin = SessionIsPrinterAdmin(param) != 0;
    const PresetList* list = SessionPresetList(param);
    // With room on both sides an administrator gets the box checked and free to change. Shared
    // full: unchecked and locked; private full: checked and locked. Shared is tested first, so
    // with both full it is unchecked. For everyone else it stays unchecked and locked, which makes
    // the preset private.
    bool share = false, shareEnabled = false;
    if (admin) {
        if (!list)
            share = shareEnabled = true;
        else if (Count(list, 0) >= PRESET_MAX_SHARED)
            share = false;
        else if (Count(list, 1) >= PRESET_MAX_PRIVATE)
            share = true;
        else
            share = shareEnabled = true;
    }
    Check(dlg, kShare, share);
    Enable(dlg, kShare, shareEnabled);
    if (const LONG icons = GetPresetIconCount()) {
        // Icon numbers start at 0, so 56 exists from 57 icons on. With 56 or fewer the first item
        // of the combo is taken instead.
        SetupIcons(dlg, icons > PRESET_ICON_DEFAULT ? PRESET_ICON_DEFAULT : 0);
        if (icons <= PRESET_ICON_DEFAULT) SendDlgItemMessageW(dlg, kIconCombo, CB_SETCURSEL, 0, 0);
        Check(dlg, kIconCheck, true);
    } else {
        SetupIcons(dlg, 0);
    }
    if (!Checked(dlg, kIconCheck)) Enable(dlg, kIconCombo, false);
    // Only the second form has its group checks read on OK, so only there are they prepared.
    if (templ == 220) {
        HideGroupsByModel(dlg);
        ShowGroups(dlg, nullptr, admin);
    }
    CenterWindow(dlg);
}

bool SaveOk(HWND dlg, SheetPage* param) {
    // Each false return keeps the popup open.
    if (!ValidateTextBox(dlg, param, kName, FALSE, 0, 0, kNameChars) ||
        !ValidateTextBox(dlg, param, kComment, FALSE, 0, 0, kCommentChars))
        return false;
    WCHAR name[32], comment[256];
    GetText(dlg, kName, name, 32);
    GetText(dlg, kComment, comment, 256);
    if (!name[0]) {
        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_INFORMATION_MISSING, MSG_PRESET_NAME_MISSING, MB_ICONWARNING | MB_OK, 0,
                   0);
        FocusDlgItem(dlg, kName);
        return false;
    }
    PresetList* list = SessionPresetList(param);
    const bool shared = Checked(dlg, kShare);
    if (!list) return false;
    // Names are unique within the shared or within the private presets, not across them: a private
    // "Draft" may stand beside a shared "Draft".
    if (FindPreset(list, name, shared ? 0 : 1)) {
        MsgBoxByIdEx(dlg, MSG_SETTING_ERROR, MSG_NAME_IN_USE, MSG_PRESET_NAME_TAKEN, MB_ICONWARNING | MB_OK, name,
                     nullptr);
        FocusDlgItem(dlg, kName);
        return false;
    }
    const LONG icon = SelectedIcon(dlg);
    // A missing icon stops the save only when the combo can be used. With the icon switched off or
    // no icons at all, number 0 is stored.
    if (icon < 0 && IsWindowEnabled(GetDlgItem(dlg, kIconCombo))) {
        FocusDlgItem(dlg, kIconCombo);
        return false;
    }
    // The default groups (none), or those the second form's checks chose.
    BYTE groups[SETTINGS_GROUP_FLAGS] = {};
    if (SaveEasySetTemplate() == 220) ReadGroups(dlg, groups, SessionIsPrinterAdmin(param) != 0);
    PresetRecord* r = BuildPresetRecord(name, comment, groups, 0, Checked(dlg, kIconCheck) ? 1 : 0,
                                        static_cast<WORD>(icon < 0 ? 0 : icon), GetSessionPrinter(param),
                                        GetDocSettings(param), param);
    if (!r) return false;
    // Once added, the record belongs to the list; if the list refuses it, it is still ours and
    // must be freed here.
    if (!AddPresetToList(list, r, shared ? 0 : 1)) {
        FreePresetRecord(r);
        return false;
    }
    // The new preset becomes the sheet's current one.
    list->pCurrent = r;
    StorePresets(param, list, shared, !shared);
    return true;
}

// ---- Edit ----

// The constraint engine's stop-icon rules read the entry's default mark, private flag and header at
// the front of each item of list 1907: the item keeps a copy of them in step with its record.
struct EditItem {
    // Must stay the first member: the list drawing, and HasPrivateItemNamed in the file dialog,
    // read the item data as a PresetItemHead.
    PresetItemHead head;
    // Owned by the item and released in FreeItem. It is a duplicate, so changes do not reach the
    // session's list before OK.
    PresetRecord* record;
    // Marks the entry that was current when the popup opened. It travels with the item when that
    // is moved, so EditOk can point pCurrent at the right copy again.
    BOOL current;
};
// Two DWORDs come before the header, hence 4 and 8; a member added in front would fail here
// instead of shifting what the readers see.
static_assert(offsetof(EditItem, head) == 0 && offsetof(PresetItemHead, dwPrivate) == 4 &&
              offsetof(PresetItemHead, header) == 8);

void SyncItem(EditItem* it) {
    // The record is the master and the head a copy, so this must follow each change of the
    // record's flags or header. Null is accepted, because callers pass on what ItemAt gave them.
    if (!it || !it->record) return;
    it->head.dwDefaultEntry = it->record->dwDefaultEntry;
    it->head.dwPrivate = it->record->dwPrivate;
    std::memcpy(&it->head.header, &it->record->header, sizeof it->head.header);
}

struct EditState {
    SheetPage* param;
    // The index whose settings the fields show; -1 for none, and then CommitEdited has nothing to
    // do. For a short time after a click it differs from the list's selection, until
    // kCommitMessage is handled.
    LONG edited = -1;
    bool admin = false;
};
// Set by InitEdit and deleted by EndEdit, so one Edit popup can be open at a time. Null before and
// after, which the dialog procedure tests.
EditState* g_edit = nullptr;

HWND EditList(HWND dlg) { return GetDlgItem(dlg, IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST); }
LONG ItemCount(HWND dlg) { return static_cast<LONG>(SendMessageW(EditList(dlg), LB_GETCOUNT, 0, 0)); }
// Answers null for -1 and for an index past the end, so the result of Selected can be passed
// straight in.
EditItem* ItemAt(HWND dlg, LONG i) {
    if (i < 0 || i >= ItemCount(dlg)) return nullptr;
    const LRESULT data = SendMessageW(EditList(dlg), LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<EditItem*>(data);
}
LONG Selected(HWND dlg) { return static_cast<LONG>(SendMessageW(EditList(dlg), LB_GETCURSEL, 0, 0)); }

// The items in step with their records and the engine told the edited index, then its pass.
void RefreshEditConstraints(HWND dlg);

// Counts the popup's items, not the session's list, so the limits take account of entries deleted,
// imported or reshared but not yet confirmed.
LONG CountItems(HWND dlg, int which) {
    LONG n = 0;
    for (LONG i = 0; i < ItemCount(dlg); ++i)
        if (EditItem* it = ItemAt(dlg, i); it && (which == 1) == (it->record->dwPrivate != 0)) ++n;
    return n;
}

// Marked and default entries are fixed for everyone; a shared one can be changed by an
// administrator only.
bool Editable(const EditState& s, const EditItem* it) {
    return it && !it->record->header.wDefaultMark && !it->record->dwDefaultEntry && (it->record->dwPrivate || s.admin);
}

void UpdateEditButtons(HWND dlg) {
    EditState& s = *g_edit;
    const LONG sel = Selected(dlg), count = ItemCount(dlg);
    const EditItem* it = ItemAt(dlg, sel);
    const bool editable = Editable(s, it);
    for (int id :
         {IDC_PRESET_POPUPS_SAVE_EASY2_NAME, IDC_PRESET_POPUPS_SAVE_EASY2_NAME_EDIT,
          IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT, IDC_PRESET_POPUPS_SAVE_EASY2_COMMENT_EDIT,
          IDC_PRESET_POPUPS_SAVE_EASY2_ICON, IDC_PRESET_POPUPS_EDIT_EASY_DEL, IDC_PRESET_POPUPS_EDIT_EASY_OPTION})
        Enable(dlg, id, editable);
    // editable is false when there is no item, so the header is read only through a valid pointer.
    Enable(dlg, kIconCombo, editable && it->record->header.wIconShown && GetPresetIconCount());
    bool share = false;
    // Changing sides needs room on the other one: a private entry may become shared while fewer
    // than PRESET_MAX_SHARED are shared, and the reverse likewise.
    if (s.admin && it && !it->record->header.wDefaultMark && !it->record->dwDefaultEntry)
        share =
            it->record->dwPrivate ? CountItems(dlg, 0) < PRESET_MAX_SHARED : CountItems(dlg, 1) < PRESET_MAX_PRIVATE;
    Enable(dlg, kShare, share);
    WCHAR typed[32];
    GetText(dlg, kName, typed, 32);
    // Import adds a private entry and first commits the fields, so it needs room among the private
    // ones and a name in the field.
    Enable(dlg, IDC_PRESET_POPUPS_EDIT_EASY_IMPORT, typed[0] && CountItems(dlg, 1) < PRESET_MAX_PRIVATE);
    Enable(dlg, IDC_PRESET_POPUPS_EDIT_EASY_EXPORT, typed[0] && it && editable);
    HWND focus = GetFocus();
    for (auto [id, on] : {std::pair<int, bool>{IDC_PRESET_POPUPS_EDIT_EASY_UP, sel > 0},
                          {IDC_PRESET_POPUPS_EDIT_EASY_DOWN, sel >= 0 && sel < count - 1}}) {
        HWND b = GetDlgItem(dlg, id);
        if (!b) continue;
        // A disabled button that keeps the focus would leave the keyboard without a target. So it
        // is released from its pressed state and the list gets the focus before the button goes
        // off.
        if (!on && focus == b) {
            SendMessageW(b, BM_SETSTATE, FALSE, 0);
            SetFocus(EditList(dlg));
        }
        EnableWindow(b, on);
    }
    WCHAR format[DISP_STRING_CHARS + 1] = {}, text[DISP_STRING_CHARS + 32] = {};
    FindDispStringByKey(FindDispTable("Dlg_EditEasySet"), "EditEasy_Num", format, DISP_STRING_CHARS + 1);
    // An administrator sees what is left of the whole order table, others what is left of their
    // private presets: with 4 private items, PRESET_MAX_PRIVATE - 4.
    const FormatArg arg = {false, s.admin ? PRESET_ORDER_ENTRIES - count : PRESET_MAX_PRIVATE - CountItems(dlg, 1),
                           nullptr};
    FormatChecked(text, DISP_STRING_CHARS + 32, format, &arg, 1);
    SetDlgItemTextW(dlg, IDC_PRESET_POPUPS_EDIT_EASY_NUM, text);
}

constexpr int kViewButton = IDC_PRESET_POPUPS_EDIT_EASY_SHOW_SETTING,
              kViewTabs = IDC_PRESET_POPUPS_EDIT_EASY_SHOW_SETTING_TABS,
              kViewList = IDC_PRESET_POPUPS_EDIT_EASY_SHOW_SETTING_VIEW;

RECT ChildRect(HWND dlg, HWND child) {
    RECT r = {};
    GetWindowRect(child, &r);
    // The rectangle is passed as two points, so both corners are converted from screen to dialog
    // coordinates.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The settings viewer below the buttons is shown or folded away; the popup grows or shrinks with it.
void ToggleViewer(HWND dlg) {
    HWND tabs = GetDlgItem(dlg, kViewTabs), list = GetDlgItem(dlg, kViewList), button = GetDlgItem(dlg, kViewButton);
    if (!tabs || !list || !button) return;
    RECT client = {};
    GetClientRect(dlg, &client);
    const RECT t = ChildRect(dlg, tabs), b = ChildRect(dlg, button);
    // The state is not stored anywhere but read from the layout: the viewer counts as shown while
    // its tabs end inside the client area.
    const bool shown = t.bottom <= client.bottom;
    // Folding puts the lower buttons level with the view button; unfolding puts them 5 below the
    // tabs.
    const LONG top = shown ? b.top : t.bottom + 5;
    LONG bottom = top;
    for (int id : {IDOK, IDCANCEL, 9})
        if (HWND c = GetDlgItem(dlg, id)) {
            const RECT r = ChildRect(dlg, c);
            SetWindowPos(c, nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            bottom = top + (r.bottom - r.top);
        }
    // The new lower edge of the client area. Unfolding from a client height of 300, with tabs
    // ending at 400 and buttons 23 high: top 405, bottom 428, end 445, so the window grows by 145.
    const LONG end = shown ? b.bottom + 12 : bottom + 17;
    RECT w = {};
    GetWindowRect(dlg, &w);
    SetWindowPos(dlg, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) + end - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(tabs, shown ? SW_HIDE : SW_SHOW);
    ShowWindow(list, shown ? SW_HIDE : SW_SHOW);
    WCHAR text[DISP_STRING_CHARS + 1] = {};
    // The button names what the next click does, hence the show text after folding.
    FindDispStringByKey(FindDispTable("Dlg_EditEasySet"), shown ? "EditEasy_ShowSetting" : "EditEasy_HideSetting", text,
                        DISP_STRING_CHARS + 1);
    SetWindowTextW(button, text);
}

LONG ViewerTab(HWND dlg) {
    HWND tabs = GetDlgItem(dlg, kViewTabs);
    const LRESULT sel = tabs ? SendMessageW(tabs, TCM_GETCURSEL, 0, 0) : -1;
    // With no tab selected the viewer falls back to 1. Otherwise the value comes from the tab's
    // own parameter, so it does not depend on the tab's position.
    if (sel < 0) return 1;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(&item));
    return static_cast<LONG>(item.lParam);
}

// The preview and the settings viewer show the edited entry's settings.
void ShowEditedSettings(HWND dlg) {
    EditState& s = *g_edit;
    OEMDEV* o = GetDocSettings(s.param);
    const SheetSession* session = SessionOf(s.param);
    if (!o || !session) return;
    // Each entry is laid over the settings saved at opening, not over the previous entry's, so
    // what one preset changed does not leak into the next preview. Without an edited entry the
    // saved settings are simply back.
    std::memcpy(o, &session->SavedOemDev, sizeof(OEMDEV));
    // All of the entry's settings, whatever groups it recalls.
    if (EditItem* it = ItemAt(dlg, s.edited))
        if (SettingsWork* work = BuildSettingsFromPresetAll(GetSessionPrinter(s.param), &it->record->header, o)) {
            FillPresetView(s.param, GetDlgItem(dlg, kViewList), work, ViewerTab(dlg));
            // Two releases: first what the work structure holds, then its own block.
            FreeSettingsWork(work);
            HeapFree(GetProcessHeap(), 0, work);
        }
    // Drawn again in WM_DRAWITEM from the live settings, so they must be filled before this.
    if (HWND summary = GetDlgItem(dlg, IDC_PRESET_POPUPS_PREVIEW)) InvalidateRect(summary, nullptr, TRUE);
}

void ShowFields(HWND dlg) {
    EditState& s = *g_edit;
    const EditItem* it = ItemAt(dlg, s.edited);
    WCHAR name[32] = {}, comment[257] = {};
    if (it) {
        // These copies are one unit larger than needed for the edit limits; lstrcpynW cuts and
        // ends the text in either case.
        lstrcpynW(name, it->record->header.name, 32);
        lstrcpynW(comment, it->record->header.comment, 257);
    }
    // Setting the text can raise EN_CHANGE, whose handler writes the name into the entry at
    // s.edited. So s.edited must already name the entry shown here, or the previous entry would
    // get its name.
    SetDlgItemTextW(dlg, kName, name);
    SetDlgItemTextW(dlg, kComment, comment);
    Check(dlg, kIconCheck, it && it->record->header.wIconShown);
    if (GetPresetIconCount())
        SendDlgItemMessageW(dlg, kIconCombo, CB_SETCURSEL,
                            static_cast<WPARAM>(PresetIconComboIndex(it ? it->record->header.wIconNumber : 0)), 0);
    Check(dlg, kShare, it && !it->record->dwPrivate);
    UpdateEditButtons(dlg);
    ShowEditedSettings(dlg);
}

// The fields into the edited entry; false (the entry stays edited) for an empty or doubled name.
bool CommitEdited(HWND dlg) {
    EditState& s = *g_edit;
    EditItem* it = ItemAt(dlg, s.edited);
    // Nothing edited, or an entry that may not be changed, counts as success, so the caller can go
    // on to another one.
    if (!it) return true;
    if (!Editable(s, it)) return true;
    WCHAR name[32], comment[256];
    GetText(dlg, kName, name, 32);
    GetText(dlg, kComment, comment, 256);
    // An empty name is refused without a box, just by returning to the field; a doubled one is
    // explained first.
    bool refused = !name[0];
    for (LONG i = 0; !refused && i < ItemCount(dlg); ++i) {
        const EditItem* other = ItemAt(dlg, i);
        // Compared within the same kind only, as in Save, and with the entry itself left out.
        if (i != s.edited && other && (other->record->dwPrivate != 0) == (it->record->dwPrivate != 0) &&
            lstrcmpW(other->record->header.name, name) == 0) {
            MsgBoxByIdEx(dlg, MSG_SETTING_ERROR, MSG_NAME_IN_USE, MSG_ITEM_NAME_TAKEN, MB_ICONWARNING | MB_OK, name,
                         nullptr);
            refused = true;
        }
    }
    if (refused) {
        // The list may already show the newly clicked item, so the selection goes back to the
        // entry that is still being edited.
        SendMessageW(EditList(dlg), LB_SETCURSEL, static_cast<WPARAM>(s.edited), 0);
        FocusDlgItem(dlg, kName);
        return false;
    }
    SettingsFileHeader& h = it->record->header;
    lstrcpynW(h.name, name, 32);
    lstrcpynW(h.comment, comment, 256);
    h.wIconShown = Checked(dlg, kIconCheck) ? 1 : 0;
    const LONG icon = SelectedIcon(dlg);
    h.wIconNumber = static_cast<WORD>(icon < 0 ? 0 : icon);
    // The record may be replaced here, so h and other pointers into the old record are not to be
    // used afterwards. On failure the old record stays in place, with its header already changed.
    if (PresetRecord* r = WritePresetHeader(it->record)) it->record = r;
    SyncItem(it);
    InvalidateRect(EditList(dlg), nullptr, TRUE);
    return true;
}

void FreeItem(EditItem* it) {
    // Null is expected: MoveItem clears the item data before it takes a string out, and the list
    // still reports the deletion.
    if (!it) return;
    FreePresetRecord(it->record);
    HeapFree(GetProcessHeap(), 0, it);
}

// Works on a duplicate, so the caller keeps its record and must free it where it owns it. Returns
// the index, or -1 with nothing left allocated.
LONG AddItem(HWND dlg, const PresetRecord* record, BOOL current) {
    auto* it = static_cast<EditItem*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(EditItem)));
    if (!it) return -1;
    it->record = DuplicatePresetRecord(record);
    if (!it->record) {
        HeapFree(GetProcessHeap(), 0, it);
        return -1;
    }
    it->current = current;
    SyncItem(it);
    WCHAR name[32];
    lstrcpynW(name, record->header.name, 32);
    const LRESULT at = SendMessageW(EditList(dlg), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The item is not yet attached to the list, so no WM_DELETEITEM will free it.
    if (at < 0) {
        FreeItem(it);
        return -1;
    }
    SendMessageW(EditList(dlg), LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(it));
    return static_cast<LONG>(at);
}

void RefreshEditConstraints(HWND dlg) {
    // The engine reads the heads and the index, not the records, so both are brought up to date
    // before its pass. A caller that changes the edited entry sets g_edit->edited first.
    for (LONG i = 0; i < ItemCount(dlg); ++i) SyncItem(ItemAt(dlg, i));
    if (BYTE* area = GetSessionWorkArea(g_edit->param)) WorkAreaFields(area)->nEditPresetIndex = g_edit->edited;
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
}

bool InitEdit(HWND dlg, SheetPage* param) {
    g_edit = new EditState;
    g_edit->param = param;
    g_edit->admin = SessionIsPrinterAdmin(param) != 0;
    // Must come before the first ShowFields, which writes a preset's settings over the live ones.
    // EndEdit restores from this copy.
    if (const OEMDEV* o = GetDocSettings(param))
        if (SheetSession* s = const_cast<SheetSession*>(SessionOf(param)))
            std::memcpy(&s->SavedOemDev, o, sizeof(OEMDEV));
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_EditEasySet"));
    // The popup has no hint text for the lamp to stand beside.
    ShowDlgItem(dlg, IDC_PRESET_POPUPS_HINT_LAMP, FALSE);
    ToggleViewer(dlg);
    if (HWND tabs = GetDlgItem(dlg, kViewTabs)) InitPresetViewTabs(tabs);
    if (HWND list = GetDlgItem(dlg, kViewList)) InitPresetViewColumns(list);
    CreateStopIconToolTips(dlg);
    StoreStopIconRect(dlg, StopIconSlots());
    LimitTextBox(dlg, param, kName, kNameChars);
    SendDlgItemMessageW(dlg, kComment, EM_LIMITTEXT, kCommentChars, 0);
    const PresetList* list = SessionPresetList(param);
    for (const PresetRecord* r = list ? list->pHead : nullptr; r; r = r->pNext)
        if (AddItem(dlg, r, r == list->pCurrent) < 0) return false;
    if (GetPresetIconCount()) {
        FillPresetIconCombo(dlg, kIconCombo);
        SendDlgItemMessageW(dlg, kIconCombo, CB_SETCURSEL, 0, 0);
    } else {
        Enable(dlg, kIconCheck, false);
        Enable(dlg, kIconCombo, false);
    }
    // Opens on the current preset, or on the first when none is current. An empty list gives -1,
    // which also clears the selection.
    LONG edited = 0;
    for (LONG i = 0; i < ItemCount(dlg); ++i)
        if (EditItem* it = ItemAt(dlg, i); it && it->current) {
            edited = i;
            break;
        }
    g_edit->edited = ItemCount(dlg) ? edited : -1;
    SendMessageW(EditList(dlg), LB_SETCURSEL, static_cast<WPARAM>(g_edit->edited), 0);
    SendMessageW(EditList(dlg), LB_SETTOPINDEX, 0, 0);
    RefreshEditConstraints(dlg);
    // Loaded before ShowFields fills the viewer; EndEdit releases them.
    LoadShowSettingLabels();
    ShowFields(dlg);
    CenterWindow(dlg);
    // Holds because the dialog procedure answers FALSE to WM_INITDIALOG, so the system does not
    // set the focus itself.
    FocusDlgItem(dlg, IDC_PRESET_POPUPS_PREVIEW_FRAME);
    return true;
}

void EditSelectionChanged(HWND dlg) {
    EditState& s = *g_edit;
    const LONG sel = Selected(dlg);
    // Also ends the case where a refused commit has put the selection back.
    if (sel == s.edited) return;
    if (!CommitEdited(dlg)) return;
    // Moved only after the commit, which needs the old index, and before the two calls below,
    // which need the new one.
    s.edited = sel;
    RefreshEditConstraints(dlg);
    ShowFields(dlg);
}

void MoveItem(HWND dlg, int by) {
    HWND list = EditList(dlg);
    const LONG sel = Selected(dlg), to = sel + by;
    // Covers no selection, the first item moved up and the last moved down.
    if (sel < 0 || to < 0 || to >= ItemCount(dlg)) return;
    // Done before the item is fetched, so a refused name leaves the order alone.
    if (!CommitEdited(dlg)) return;
    EditItem* it = ItemAt(dlg, sel);
    WCHAR text[64] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    // Taken out without WM_DELETEITEM freeing it: the item data is cleared first.
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(sel), 0);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    // The target index is right in both directions because the item is already out: A, B, C with A
    // moved down leaves B, C, and inserting at 1 gives B, A, C.
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(it));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    // The same entry stays edited at its new place, so the fields need no refill.
    g_edit->edited = to;
    UpdateEditButtons(dlg);
}

void DeleteItem(HWND dlg) {
    EditState& s = *g_edit;
    const LONG sel = Selected(dlg);
    EditItem* it = ItemAt(dlg, sel);
    if (!it || !Editable(s, it)) return;
    // The name is copied because the confirmation box uses it as a plain text, apart from the
    // record.
    WCHAR name[32];
    lstrcpynW(name, it->record->header.name, 32);
    if (MsgBoxByIdEx(dlg, MSG_CONFIRM_DELETION, MSG_DELETED_FOR_GOOD, MSG_DELETE_PRESET, MB_ICONQUESTION | MB_YESNO,
                     name, nullptr) != IDYES)
        return;
    // The list answers with WM_DELETEITEM, which frees the item; the pointer must not be used from
    // here on.
    SendMessageW(EditList(dlg), LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    // Set before the fields are emptied, so that the change message for the name finds no entry to
    // write the empty text into.
    s.edited = -1;
    SetDlgItemTextW(dlg, kName, u"");
    SetDlgItemTextW(dlg, kComment, u"");
    RefreshEditConstraints(dlg);
    const LONG count = ItemCount(dlg);
    if (!count) {
        UpdateEditButtons(dlg);
        FocusDlgItem(dlg, IDOK);
        return;
    }
    // The entry that moved up is taken, or the last one: deleting index 2 of 3 leaves 2 items and
    // selects 1, deleting index 0 selects 0 again.
    const LONG next = sel < count ? sel : count - 1;
    SendMessageW(EditList(dlg), LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    s.edited = next;
    ShowFields(dlg);
}

void EditOk(HWND dlg) {
    EditState& s = *g_edit;
    if (!CommitEdited(dlg)) return;
    PresetList* list = SessionPresetList(s.param);
    if (list) {
        // The list object stays and is filled again in the order of the items. Pointers to its old
        // records, pCurrent among them, are void from here.
        FreePresetList(list);
        for (LONG i = 0; i < ItemCount(dlg); ++i) {
            EditItem* it = ItemAt(dlg, i);
            // The list gets copies of its own; the items stay with the list box, which has them
            // freed when it is destroyed.
            PresetRecord* copy = it ? DuplicatePresetRecord(it->record) : nullptr;
            if (!copy) continue;
            if (!AddPresetToList(list, copy, copy->dwPrivate)) {
                FreePresetRecord(copy);
                continue;
            }
            if (it->current) list->pCurrent = copy;
        }
        StorePresets(s.param, list, true, true);
    }
    // With no edited entry, messages that still arrive while the popup closes have nothing to
    // write to.
    s.edited = -1;
    EndDialog(dlg, IDOK);
}

void EditOptions(HWND dlg) {
    EditItem* it = ItemAt(dlg, Selected(dlg));
    if (!it || !Editable(*g_edit, it)) return;
    if (!CommitEdited(dlg)) return;
    it = ItemAt(dlg, Selected(dlg));
    // Built after the commit, because that may have replaced the record this pointer leads into.
    // The Option popup writes through it when closed with OK, and it stays valid as long as the
    // modal popup runs.
    EasySetOptionParam p = {g_edit->param, it->record->header.groupFlags};
    if (MyDialogBox(ProcDialogResourceModule(), dlg, IDD_EASY_SET_OPTIONS, EasySetOptionDlgProc,
                    reinterpret_cast<LPARAM>(&p)) == IDOK) {
        // The flags travel in the text's header as well.
        if (PresetRecord* r = WritePresetHeader(it->record)) it->record = r;
        ShowEditedSettings(dlg);
    }
}

// A box with the popup's caption and the message's text (none when the text is empty).
void TellInPopup(HWND dlg, LONG number) {
    WCHAR caption[256] = {}, text[MESSAGE_POOL_CHARS] = {};
    GetMessageStr(number, text, MESSAGE_POOL_CHARS);
    // Without a message text there is no box, so the caller goes on silently.
    if (!text[0]) return;
    GetWindowTextW(dlg, caption, 256);
    MessageBoxW(dlg, text, caption, MB_ICONWARNING | MB_OK);
}

void FillRequest(HWND dlg, EasySetFileRequest* r, PresetNames* names, DWORD mode) {
    // The cleared request also leaves szPath empty, so the file dialog opens without a suggested
    // name.
    std::memset(r, 0, sizeof *r);
    r->dwMode = mode;
    if (GetPresetNames(g_edit->param, names)) {
        // These point into the caller's names, which must therefore live as long as the request
        // does.
        r->pVendor = names->vendor;
        r->pPrinterName = names->printer;
    }
    r->hwndOwner = dlg;
    r->hPrinter = GetSessionPrinter(g_edit->param);
    // Lets the import check search this popup's list for a private entry of the same name,
    // including entries not yet confirmed.
    r->hwndEditEasySet = dlg;
}

void ImportPreset(HWND dlg) {
    if (!CommitEdited(dlg)) return;
    if (CountItems(dlg, 1) >= PRESET_MAX_PRIVATE) return;
    EasySetFileRequest r;
    PresetNames names;
    FillRequest(dlg, &r, &names, 1);
    if (!ImportExportEasySet(&r)) return;
    // Takes the name and comment typed in the dialog instead of those in the file.
    PresetRecord* record = LoadWholePresetFile(r.szPath, r.szName, r.szComment);
    if (!record) {
        TellInPopup(dlg, 242);
        return;
    }
    // An import is private whoever runs it; an administrator can share it afterwards.
    record->dwPrivate = 1;
    record->dwDefaultEntry = 0;
    const LONG at = AddItem(dlg, record, FALSE);
    // AddItem has made its own duplicate, so this one is released whether or not that worked.
    FreePresetRecord(record);
    if (at < 0) {
        TellInPopup(dlg, 242);
        return;
    }
    SendMessageW(EditList(dlg), LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // Set before the refresh and ShowFields, both of which work on the edited index.
    g_edit->edited = at;
    RefreshEditConstraints(dlg);
    ShowFields(dlg);
}

void ExportPreset(HWND dlg) {
    if (!CommitEdited(dlg)) return;
    // Fetched after the commit, which writes the fields into the header and the record's text; it
    // is that text which goes into the file.
    const EditItem* it = ItemAt(dlg, g_edit->edited);
    if (!it || !Editable(*g_edit, it)) return;
    EasySetFileRequest r;
    PresetNames names;
    FillRequest(dlg, &r, &names, 0);
    lstrcpynW(r.szName, it->record->header.name, 32);
    lstrcpynW(r.szComment, it->record->header.comment, 256);
    // Asked again until a file is written or the person cancels.
    while (ImportExportEasySet(&r)) {
        if (WritePresetFile(it->record, r.szPath)) return;
        TellInPopup(dlg, 243);
    }
}

void EndEdit(HWND) {
    if (!g_edit) return;
    const SheetSession* session = SessionOf(g_edit->param);
    // Undoes the preview after OK as well as after Cancel: editing presets does not change the
    // sheet's own settings.
    if (OEMDEV* o = GetDocSettings(g_edit->param); o && session) std::memcpy(o, &session->SavedOemDev, sizeof(OEMDEV));
    delete g_edit;
    g_edit = nullptr;
    FreeShowSettingLabels();
}

}  // namespace

WORD SaveEasySetTemplate() {
    const ModelData* m = ProcModel();
    // Without model data the first form is used.
    return m && m->Dlg_EasySet == 2 ? 220 : 167;
}

INT_PTR CALLBACK SaveEasySetDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    const WORD templ = SaveEasySetTemplate();
    // The hook sees each message first and may answer it in this procedure's place.
    if (OfferPopupToHook(templ, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    // At WM_INITDIALOG the page comes from the message, because DWLP_USER is only set in the case
    // below.
    SheetPage* param = message == WM_INITDIALOG ? PageOf(lp) : PageOf(dlg);
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            InitSave(dlg, param);
            return TRUE;
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (m && m->CtlID == kIconCombo) m->itemHeight = 18;
            return TRUE;
        }
        case WM_DRAWITEM: DrawIcons(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kSaveHelp);
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case IDOK:
                    if (SaveOk(dlg, param)) EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, templ == 220 ? 9596 : 9595); return TRUE;
                case IDC_PRESET_POPUPS_SAVE_EASY2_DEFAULT:
                    FocusDlgItem(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_DEFAULT);
                    ShowGroups(dlg, nullptr, SessionIsPrinterAdmin(param) != 0);
                    return TRUE;
                case IDC_PRESET_POPUPS_SAVE_EASY2_SELECT_ALL: {
                    // The first seven are the checks on screen; the eighth has none. ShowGroups
                    // takes the seventh back for anyone who is not an administrator.
                    static const BYTE kAll[SETTINGS_GROUP_FLAGS] = {1, 1, 1, 1, 1, 1, 1, 0};
                    ShowGroups(dlg, kAll, SessionIsPrinterAdmin(param) != 0);
                    return TRUE;
                }
                case kIconCheck: Enable(dlg, kIconCombo, Checked(dlg, kIconCheck)); return TRUE;
                case IDC_PRESET_POPUPS_SAVE_EASY2_WM_LIST:
                    Enable(dlg, kGroupShared,
                           Checked(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_WM_LIST) && SessionIsPrinterAdmin(param));
                    return TRUE;
                case kName:
                    if (HIWORD(wp) == EN_CHANGE) CheckTextBoxChars(dlg, param, kName, kNameChars);
                    return TRUE;
                case kComment:
                    if (HIWORD(wp) == EN_CHANGE) CheckTextBoxChars(dlg, param, kComment, kCommentChars);
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

INT_PTR CALLBACK EditEasySetDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    ComboBehaviourProc(dlg, message, wp, lp);
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        // A failed start closes the popup at once; the items made so far are freed when the list
        // is destroyed.
        if (!InitEdit(dlg, PageOf(lp))) EndDialog(dlg, IDCANCEL);
        return FALSE;
    }
    // Handled ahead of the g_edit test below, since EndEdit has already deleted the state when the
    // list goes.
    if (message == WM_DELETEITEM) {
        // Also after WM_DESTROY, when the list is destroyed with its items.
        const auto* d = reinterpret_cast<const DELETEITEMSTRUCT*>(lp);
        if (d && d->CtlID == IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST) FreeItem(reinterpret_cast<EditItem*>(d->itemData));
        return TRUE;
    }
    if (message == WM_MEASUREITEM) {
        // Asked while the controls are made, before WM_INITDIALOG.
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (m && (m->CtlID == kIconCombo || m->CtlID == IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST)) m->itemHeight = 18;
        return TRUE;
    }
    // Everything below uses the popup's state, so messages from before InitEdit or after EndEdit
    // stop here.
    if (!g_edit) return FALSE;
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID == IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST)
                DrawPresetItem(dlg, item, 0);
            else if (item->CtlID == IDC_PRESET_POPUPS_PREVIEW) {
                // The live settings: they hold the edited entry's. Always the paper view, whichever
                // view the sheet's own pane shows.
                DrawPaperView(item->hDC, &item->rcItem, g_edit->param, FALSE);
            } else
                DrawIcons(dlg, item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kEditHelp);
        case kCommitMessage: EditSelectionChanged(dlg); return TRUE;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (n && n->idFrom == kViewTabs && n->code == TCN_SELCHANGE) ShowEditedSettings(dlg);
            return FALSE;
        }
        case WM_DESTROY: EndEdit(dlg); return FALSE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            EditItem* it = ItemAt(dlg, g_edit->edited);
            switch (id) {
                case IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST:
                    // Posted, not called, so the list finishes its own click first; the commit may
                    // open a box or put the selection back.
                    if (HIWORD(wp) == LBN_SELCHANGE) PostMessageW(dlg, kCommitMessage, 0, 0);
                    return TRUE;
                case kName:
                    if (HIWORD(wp) == EN_CHANGE) {
                        WCHAR name[32];
                        GetText(dlg, kName, name, 32);
                        // The name goes into the record at each keystroke, so the list shows it
                        // while it is typed. The record's text follows later, in CommitEdited.
                        if (it && Editable(*g_edit, it)) lstrcpynW(it->record->header.name, name, 32);
                        SyncItem(it);
                        // With an empty name the ways out of the entry are closed: list, moving,
                        // OK, import and export. Cancel stays available.
                        Enable(dlg, IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST, name[0] != 0);
                        Enable(dlg, IDC_PRESET_POPUPS_EDIT_EASY_UP, name[0] && Selected(dlg) > 0);
                        Enable(dlg, IDC_PRESET_POPUPS_EDIT_EASY_DOWN, name[0] && Selected(dlg) < ItemCount(dlg) - 1);
                        Enable(dlg, IDOK, name[0] != 0);
                        Enable(dlg, IDC_PRESET_POPUPS_EDIT_EASY_IMPORT,
                               name[0] && CountItems(dlg, 1) < PRESET_MAX_PRIVATE);
                        Enable(dlg, IDC_PRESET_POPUPS_EDIT_EASY_EXPORT, name[0] && it && Editable(*g_edit, it));
                        InvalidateRect(EditList(dlg), nullptr, TRUE);
                        CheckTextBoxChars(dlg, g_edit->param, kName, kNameChars);
                    }
                    return TRUE;
                case kComment:
                    if (HIWORD(wp) == EN_CHANGE) CheckTextBoxChars(dlg, g_edit->param, kComment, kCommentChars);
                    return TRUE;
                case kIconCheck:
                    // Changes the record's header at once for the list to draw; CommitEdited later
                    // reads the check again and writes the record's text.
                    if (it && Editable(*g_edit, it)) it->record->header.wIconShown = Checked(dlg, kIconCheck) ? 1 : 0;
                    SyncItem(it);
                    Enable(dlg, kIconCombo, Checked(dlg, kIconCheck) && it && Editable(*g_edit, it));
                    InvalidateRect(EditList(dlg), nullptr, TRUE);
                    return TRUE;
                case kIconCombo:
                    if (HIWORD(wp) == CBN_SELENDOK && it && SelectedIcon(dlg) >= 0) {
                        it->record->header.wIconNumber = static_cast<WORD>(SelectedIcon(dlg));
                        SyncItem(it);
                        InvalidateRect(EditList(dlg), nullptr, TRUE);
                    }
                    return TRUE;
                case kShare:
                    // Changing sides alters both counts, so the engine's pass and the buttons'
                    // limits are worked out again below.
                    if (it) it->record->dwPrivate = Checked(dlg, kShare) ? 0 : 1;
                    RefreshEditConstraints(dlg);
                    UpdateEditButtons(dlg);
                    InvalidateRect(EditList(dlg), nullptr, TRUE);
                    return TRUE;
                case IDC_PRESET_POPUPS_EDIT_EASY_UP: MoveItem(dlg, -1); return TRUE;
                case IDC_PRESET_POPUPS_EDIT_EASY_DOWN: MoveItem(dlg, 1); return TRUE;
                case IDC_PRESET_POPUPS_EDIT_EASY_DEL: DeleteItem(dlg); return TRUE;
                case IDC_PRESET_POPUPS_EDIT_EASY_IMPORT: ImportPreset(dlg); return TRUE;
                case IDC_PRESET_POPUPS_EDIT_EASY_EXPORT: ExportPreset(dlg); return TRUE;
                case IDC_PRESET_POPUPS_EDIT_EASY_OPTION: EditOptions(dlg); return TRUE;
                case kViewButton: ToggleViewer(dlg); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 9645); return TRUE;
                case IDOK: EditOk(dlg); return TRUE;
                case IDCANCEL:
                    // The edits were made on copies, so they vanish with the items, and the
                    // session's list is as it was.
                    g_edit->edited = -1;
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}

INT_PTR CALLBACK EasySetOptionDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(170, dlg, message, wp, lp, &hooked)) return hooked;
    // At WM_INITDIALOG the parameter arrives in lp, later from DWLP_USER. It is a local of
    // EditOptions, valid because that function waits for this popup.
    const auto* p =
        reinterpret_cast<const EasySetOptionParam*>(message == WM_INITDIALOG ? lp : GetWindowLongPtrW(dlg, DWLP_USER));
    if (!p) return FALSE;
    const bool admin = SessionIsPrinterAdmin(p->param) != 0;
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
            ReplaceDlgDispString(dlg, FindDispTable("Dlg_EasySetOpt"));
            ShowGroups(dlg, p->groupFlags, admin);
            HideGroupsByModel(dlg);
            CenterWindow(dlg);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kOptionHelp);
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case IDOK:
                    // The flags are written on OK alone, so Cancel leaves the entry's groups
                    // unchanged.
                    if (p->groupFlags) ReadGroups(dlg, p->groupFlags, admin);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 9845); return TRUE;
                case IDC_PRESET_POPUPS_SAVE_EASY2_DEFAULT:
                    FocusDlgItem(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_DEFAULT);
                    ShowGroups(dlg, nullptr, admin);
                    return TRUE;
                case IDC_PRESET_POPUPS_SAVE_EASY2_SELECT_ALL: {
                    static const BYTE kAll[SETTINGS_GROUP_FLAGS] = {1, 1, 1, 1, 1, 1, 1, 0};
                    ShowGroups(dlg, kAll, admin);
                    return TRUE;
                }
                case IDC_PRESET_POPUPS_SAVE_EASY2_WM_LIST:
                    Enable(dlg, kGroupShared, Checked(dlg, IDC_PRESET_POPUPS_SAVE_EASY2_WM_LIST) && admin);
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}
