// The relation-row steps of the pass: evaluation of a row over the settings, the refusal and its
// warning, the forced values with their confirmation, and the row actions that mark controls,
// place stop icons and give hint values.
#include "per_page_records.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "constraint_data.h"
#include "constraint_internal.h"
#include "base/feature_work_banks.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/user.h"
#include "ids/layout_popups3_ids.h"
#include "ids/media_type_ids.h"
#include "ids/cover_ids.h"
#include "ids/per_page_setting_ids.h"
#include "constraints/constraint_work_area.h"

// Turns the relation rows that hold into effects on the dialog and the settings. One path gathers
// warning texts for the changed control and then refuses the chosen item if it is disabled. The
// other works in steps that must keep their order: ComputeForcedRelationValues parks each forced
// value as pending in the feature table, the user may be asked, and ApplyPendingFeatureValue
// stores and shows it. Both paths evaluate through EvaluateRelationRow and share g_pass and the
// feature table. Some steps rebind fields or change values for a while and put them back
// afterwards.
ConstraintHintRow ConstraintHintTable[CONSTRAINT_HINT_ROWS + 1] = {
    {100}, {101}, {102},  {103},  {104},  {105},  {106},  {107},  {108},  {109},  {110},  {130},  {137},  {156},  {157},
    {161}, {164}, {187},  {190},  {196},  {200},  {201},  {202},  {203},  {204},  {205},  {206},  {207},  {208},  {209},
    {210}, {800}, {2124}, {2288}, {2297}, {2309}, {2531}, {2551}, {2555}, {3154}, {3155}, {3270}, {3356}, {3362}, {0},
};

namespace {

const ConstraintDataEntry* DataRow(LONG row) {
    return ConstraintData.pRows && row >= 0 && row < ConstraintRelationCount() ? &ConstraintData.pRows[row] : nullptr;
}

// The size class of the selected paper of PaperSize or OutPaperSize matches the code.
bool SelectedPaperMatches(LONG feature, LONG code, bool customNever) {
    LONG custom = 0;
    // Indexes the feature table directly, so the caller must pass a valid feature.
    if (!MatchUserPaperClass(g_pass.workArea, ProcModel(), ConstraintFeatureTable()[feature].szFeature, code,
                             g_pass.settings, &custom))
        return false;
    return !(customNever && custom);
}

// The target of a row is the feature of the changed control.
bool TargetIsChanged(LONG target) {
    // With control id 0 no single control was changed, so no target can match.
    if (target < 0 || !g_pass.controlId) return false;
    return FindControlFeature(g_pass.page, g_pass.controlId) == target;
}

// Groups codes that are treated as one paper choice: 541 belongs, 542 does not, and 4097 does
// because it has bit 0x1000.
bool IsUserOrCustomCode(LONG c) { return c == 256 || (c >= 512 && c <= 541) || (c & 0x1000); }

// The stored value of the target equals the row item (user-paper items by the size class).
bool StoredIsItem(LONG target, LONG code) {
    // The target must be a valid index here; callers check it before or get it from a matched
    // feature.
    const ConstraintFeature& f = ConstraintFeatureTable()[target];
    if (!f.pValue) return false;
    LONG stored = LoadFeatureValue(f.pValue, target);
    // The cover trays' entry-name controls show an envelope (270) as a user media (256).
    if ((g_pass.controlId == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST ||
         g_pass.controlId == IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST) &&
        stored == 270)
        stored = 256;
    // A size class is no single value to compare, so the selected paper is measured instead, and a
    // custom paper may match here.
    if (code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_USER) {
        if (target != ConstraintIndices().PaperSize && target != ConstraintIndices().OutPaperSize) return false;
        return SelectedPaperMatches(target, code, false);
    }
    const LONG value = GetFeatureItemValue(target, code);
    // These mark a failed lookup and must not be mistaken for a stored value that happens to be
    // equal.
    if (value == ITEM_VALUE_NONE || value == ITEM_VALUE_NO_LIST) return false;
    if (stored == value) return true;
    // For the two paper-size features, different codes of this group count as equal: stored 520
    // matches an item value of 256.
    return (target == ConstraintIndices().PaperSize || target == ConstraintIndices().OutPaperSize) &&
           IsUserOrCustomCode(stored) && IsUserOrCustomCode(value);
}

// Separates a row without an item (ITEM_CODE_EMPTY) from one that is missing
// (ITEM_CODE_NOT_FOUND); callers test for both.
LONG RowCode(LONG row, LONG target) {
    const ConstraintDataEntry* e = DataRow(row);
    if (!e) return ITEM_CODE_NOT_FOUND;
    return e->SecondText.szItem[0] ? ParseConstraintItemCode(e->SecondText.szItem, target) : ITEM_CODE_EMPTY;
}

}  // namespace

// Returns 1 when some holding row carries a warning action, even if no text was added because the
// stored value is not the row's item. The caller must therefore look at the text as well as the
// result.
LONG BuildConstraintWarningText(WCHAR* text) {
    if (!text || !ConstraintFeatureTable() || g_pass.controlId == IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_VIEW)
        return 0;
    // One list of message numbers serves all rows, so it spans the whole text and not just one
    // row.
    LONG seen[64], seenCount = 0, found = 0;
    const ConstraintGroup& g = ConstraintGroups()[1];
    for (LONG r = g.nFirst; r < g.nFirst + g.nCount; ++r) {
        const LONG target = GetConstraintRelationFeature(ConstraintFeatureTable(), g_pass.deviceSheet, r);
        const ConstraintDataEntry* e = DataRow(r);
        // Just rows aimed at the changed control's feature may warn; this also rules out a
        // negative target before the table is indexed.
        if (!e || !TargetIsChanged(target)) continue;
        // Per-page columns have no fixed field of their own, so they are pointed at the edited
        // entry before the row reads them.
        if (ConstraintFeatureTable()[target].nKind == CONTROL_COLUMN)
            if (const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea))
                BindPerPageColumns(g_pass.page, g_pass.controlId, ConstraintFeatureTable(), w->PerPage.pEditedEntry);
        // A column that cannot be read is false here: the row may still warn through the others.
        BOOL holds = FALSE;
        g_pass.lenientColumns = TRUE;
        const LONG status = EvaluateRelationRow(r, FALSE, &holds);
        // The flag lives in shared state; left on, it would make later evaluations swallow
        // unreadable columns instead of reporting them.
        g_pass.lenientColumns = FALSE;
        if (status != ROW_EVALUATED || !holds) continue;
        const LONG code = RowCode(r, target);
        for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a) {
            if (e->pPairs[a].nFirst != 1030) continue;
            found = 1;
            // The message is added just when the user's present choice is the very item the row
            // speaks of.
            if (code != ITEM_CODE_NOT_FOUND && code != ITEM_CODE_EMPTY && StoredIsItem(target, code))
                AppendConstraintMessage(text, POOL_CST_MESSAGE, e->pPairs[a].nSecond, seen, &seenCount);
        }
    }
    return found;
}

// Needs g_pass.warning already filled by the warning step. Returns CONSTRAINT_REFUSED after
// showing the box, 0xFFFF when the control has no feature, and 0 when there is nothing to refuse.
LONG ShowConstraintRefusal(LONG row, LONG code) {
    const LONG target = GetConstraintRelationFeature(ConstraintFeatureTable(), g_pass.deviceSheet, row);
    if (target < 0 || !g_pass.warning || !g_pass.warning[0]) return 0;
    OptionItem* item = OptionItemAt(ConstraintFeatureTable()[target].pItems, code);
    // An item that is still available is a valid choice and is not refused.
    if (!item || !ItemDisabled(item)) return 0;
    const LONG changed = FindControlFeature(g_pass.page, g_pass.controlId);
    if (changed == 0xFFFF) return 0xFFFF;
    // A disabled item that the user did not pick is no reason for a message.
    if (changed != target || !StoredIsItem(target, code)) return 0;
    // Works in place, so the shared warning text is changed from here on.
    ExpandNewlineEscapes(g_pass.warning);
    ConstraintMessageBox(GetActiveWindow(), g_pass.warning, PoolText(POOL_CST_MESSAGE, 0), MB_OK | MB_ICONWARNING);
    return CONSTRAINT_REFUSED;
}

namespace {

bool IsMediaName(const WCHAR* n) {
    return WideIs(n, "MediaType") || WideIs(n, "MediaWeight") || WideIs(n, "MediaPrePunched");
}

// A kind-1025 row outside the per-page dialog: the row holds when it holds for some entry of some list.
LONG EvaluateOverPerPageEntries(LONG r, BOOL* held) {
    ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    *held = FALSE;
    // Without a work area there are no entries, so the row is judged as not holding rather than as
    // an error.
    if (!w) return ROW_EVALUATED;
    for (LONG l = 0; l < PER_PAGE_LISTS; ++l) {
        PerPageList* list = w->PerPage.pLists[l];
        if (!list || !list->pEntries) continue;
        const LONG count =
            list->dwCount > PER_PAGE_ENTRIES_MAX ? PER_PAGE_ENTRIES_MAX : static_cast<LONG>(list->dwCount);
        // Once an entry satisfies the row, held stops this loop and those of the remaining lists
        // at their first test.
        for (LONG j = 0; j < count && !*held; ++j) {
            // The evaluator reads through bound fields, so each entry has to be bound before its
            // turn.
            BindPerPageColumns(g_pass.page, g_pass.controlId, ConstraintFeatureTable(),
                               list->pEntries + static_cast<size_t>(j) * PER_PAGE_ENTRY_SIZE);
            BOOL holds = FALSE;
            // An entry for which the row cannot be evaluated counts as not holding, and the search
            // goes on.
            if (EvaluateRelationRow(g_pass.page, g_pass.controlId, r, DataRow(r)->byNameCount, FALSE, nullptr,
                                    &holds) == ROW_EVALUATED &&
                holds)
                *held = TRUE;
        }
    }
    // Binds the edited entry again; otherwise later reads and writes would reach the last list
    // entry tried.
    BindPerPageColumns(g_pass.page, g_pass.controlId, ConstraintFeatureTable(), w->PerPage.pEditedEntry);
    return ROW_EVALUATED;
}

// Evaluates a row with the edited tray value in the bound field of a feature for the time of it.
LONG EvaluateWithEditedValue(LONG r, LONG feature, LONG value, BOOL* held) {
    if (feature < 0 || feature >= ConstraintFeatureCount() || !ConstraintFeatureTable()[feature].pValue)
        return ITEM_CODE_NOT_FOUND;
    ConstraintFeature& f = ConstraintFeatureTable()[feature];
    // The real value is kept and written back whatever the status, so the settings are unchanged
    // after the call. In between, anything that reads this field sees the edited value.
    const LONG old = LoadFeatureValue(f.pValue, feature);
    StoreFeatureValue(feature, f.pValue, value);
    const LONG status =
        EvaluateRelationRow(g_pass.page, g_pass.controlId, r, DataRow(r)->byNameCount, FALSE, nullptr, held);
    StoreFeatureValue(feature, f.pValue, old);
    return status;
}

// Rows of kind 1022 while the Default Paper Setting dialog edits a tray.
LONG EvaluateForDefaultPaperDialog(LONG r, LONG target, BOOL* held) {
    const ConstraintDataEntry* e = DataRow(r);
    const OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    const bool targetMedia = target >= 0 && IsMediaName(ConstraintFeatureTable()[target].szFeature);
    // True when the edited tray is not the selected source and the row aims at something other
    // than media.
    const bool trayCounts = !targetMedia && o && ConstraintTrayEdit.nSource != o->nDefaultSource;
    OemTrayEntryName main;
    // Filled just when settings exist; the next test checks o before it reads the index.
    if (o) std::memcpy(&main, o->TrayEntryNameSetInfo.InTaryEntryName, sizeof main);
    const bool entryPaper = m && m->EntryPaperName && o && main.nEntryNameIndex != 0;
    const WCHAR* targetName = target >= 0 ? ConstraintFeatureTable()[target].szFeature : u"";
    // Evaluates plainly when the normal condition is met or the row targets this same media
    // feature. Otherwise the edited value is lent to the bound field for the evaluation.
    auto edited = [&](LONG controlId, LONG value, const char* name, bool normal) {
        if (normal || WideIs(targetName, name)) return EvaluateRelationRow(r, FALSE, held);
        return EvaluateWithEditedValue(r, FindControlFeature(g_pass.page, controlId), value, held);
    };
    switch (g_pass.controlId) {
        // With no single control changed, a media column is tried with the edited tray's value for
        // that attribute, and a row without media columns is evaluated as usual.
        case 0: {
            LONG status = ROW_EVALUATED;
            bool media = false;
            for (LONG c = 0; c < e->byNameCount; ++c) {
                const LONG f = GetConstraintRelationCell(r, c);
                if (f < 0) continue;
                const WCHAR* n = ConstraintFeatureTable()[f].szFeature;
                // A row that depends on the selected tray says nothing about a tray that is merely
                // being edited.
                if (WideIs(n, "InTray") && trayCounts) return ROW_NOT_CONCERNED;
                const LONG value = WideIs(n, "MediaType")     ? ConstraintTrayEdit.nMediaType
                                   : WideIs(n, "MediaWeight") ? ConstraintTrayEdit.nMediaWeight
                                                              : (ConstraintTrayEdit.nMediaPunch & 0xFF);
                // The value above is computed before this test, so for a non-media column it is
                // meaningless and is dropped here.
                if (!IsMediaName(n)) continue;
                media = true;
                status = EvaluateWithEditedValue(r, f, value, held);
            }
            return media ? status : EvaluateRelationRow(r, FALSE, held);
        }
        case IDC_LAYOUT_POPUPS3_MEDIA_TYPE_LIST:
            return edited(IDC_LAYOUT_POPUPS3_MEDIA_TYPE_LIST, ConstraintTrayEdit.nMediaType, "MediaType",
                          !trayCounts && !entryPaper);
        case IDC_LAYOUT_POPUPS3_MEDIA_WEIGHT_LIST:
            return edited(IDC_LAYOUT_POPUPS3_MEDIA_WEIGHT_LIST, ConstraintTrayEdit.nMediaWeight, "MediaWeight",
                          o && ConstraintTrayEdit.nSource == o->nDefaultSource && !entryPaper);
        case IDC_MEDIA_TYPE_HOLE_LIST:
            return edited(IDC_MEDIA_TYPE_HOLE_LIST, ConstraintTrayEdit.nMediaPunch & 0xFF, "MediaPrePunched",
                          o && ConstraintTrayEdit.nSource == o->nDefaultSource && !entryPaper);
        // Switching the tray within the dialog judges no rows by itself.
        case IDC_LAYOUT_POPUPS3_IN_TRAY_LIST: return ROW_NOT_CONCERNED;
        default: return EvaluateRelationRow(r, FALSE, held);
    }
}

}  // namespace

// Parks forced values in nPendingValue without storing them. The result says whether a message was
// gathered, not whether anything is pending: with g_pass.messages off it is 0 although values
// wait.
LONG ComputeForcedRelationValues(WCHAR* change) {
    if (!ConstraintFeatureTable()) return 0;
    LONG seen[64], seenCount = 0;
    bool message = false;
    ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    // An open dialog is recognised by one of its controls being present on the page.
    const bool dialogOpen = g_pass.page && GetDlgItem(g_pass.page, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_VIEW);
    const bool defaultPaperDialog =
        g_pass.page && GetDlgItem(g_pass.page, IDC_LAYOUT_POPUPS3_MEDIA_TYPE_LIST) && w && w->bDefaultPaperDialog;
    for (LONG group : {0, 3}) {
        // The per-page group runs just after a change and on the document sheet.
        if (group == 3 && (!g_pass.changed || !g_pass.documentSheet)) break;
        const ConstraintGroup& g = ConstraintGroups()[group];
        for (LONG r = g.nFirst; r < g.nFirst + g.nCount && r < ConstraintRelationCount(); ++r) {
            const ConstraintDataEntry* e = DataRow(r);
            const LONG target =
                GetConstraintRelationFeature(ConstraintFeatureTable(), group == 0 ? g_pass.deviceSheet : FALSE, r);
            if (!e) continue;
            BOOL held = FALSE;
            LONG status = ROW_EVALUATED;
            // If no branch below applies, held stays FALSE while the status stays good, so the row
            // forces nothing.
            if (group == 3) {
                if (dialogOpen) {
                    if (g_pass.controlId == IDC_PER_PAGE_SETTING_CHANGE_LIST)
                        status = EvaluateRelationRow(r, FALSE, &held);
                } else if ((g_pass.controlId == IDC_COVER_PER_PAGE_SETTING ||
                            g_pass.controlId == IDC_COVER_PER_PAGE_SETTING_LIST) &&
                           target >= 0 && ConstraintFeatureTable()[target].nKind != CONTROL_COLUMN) {
                    status = EvaluateOverPerPageEntries(r, &held);
                }
            } else if (defaultPaperDialog) {
                status = EvaluateForDefaultPaperDialog(r, target, &held);
            } else {
                // With g_pass.changed set, rows that do not speak of the changed control are left
                // out; otherwise every row of the group is evaluated.
                status = EvaluateRelationRow(g_pass.page, g_pass.controlId, r, e->byNameCount, g_pass.changed, nullptr,
                                             &held);
            }
            if (status != ROW_EVALUATED || target < 0) continue;
            ConstraintFeature& f = ConstraintFeatureTable()[target];
            if (!f.pValue || !e->SecondText.szItem[0]) continue;
            const LONG code = ParseConstraintItemCode(e->SecondText.szItem, target);
            // A size class covers many papers and gives no single value that could be stored.
            if ((code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_USER) || code == ITEM_CODE_EMPTY ||
                code == ITEM_CODE_NOT_FOUND)
                continue;
            const LONG value = GetFeatureItemValue(target, code);
            if (value == ITEM_VALUE_NONE || value == ITEM_VALUE_NO_LIST || !held) continue;
            // The later row wins: if an earlier row parked 5 while 3 is stored, and this row
            // forces 3, the pending 5 is withdrawn.
            if (LoadFeatureValue(f.pValue, target) == value) {
                f.nPendingValue = -1;
                continue;
            }
            // Replaces whatever an earlier row left pending for the same feature.
            f.nPendingValue = value;
            // Marks the row as one that forces a value, also when messages are switched off.
            g_pass.forced[r] = 1;
            if (!g_pass.messages) continue;
            for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a)
                if (e->pPairs[a].nFirst == 1029) {
                    message = true;
                    AppendConstraintMessage(change, POOL_CHG_MESSAGE, e->pPairs[a].nSecond, seen, &seenCount);
                }
        }
    }
    return message ? 1 : 0;
}

// Copies a fixed number of characters, so change must be a buffer of at least
// CONSTRAINT_TEXT_CHARS_MAX and not a short string. The extra zeroed character ends the copy, and
// the caller's text stays unexpanded.
BOOL ConfirmConstraintChange(const WCHAR* change) {
    WCHAR text[CONSTRAINT_TEXT_CHARS_MAX + 1] = {};
    std::memcpy(text, change, CONSTRAINT_TEXT_CHARS_MAX * sizeof(WCHAR));
    ExpandNewlineEscapes(text);
    return ConstraintMessageBox(GetActiveWindow(), text, PoolText(POOL_CHG_MESSAGE, 0), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

namespace {

// The combo box item whose data is the option row of the feature's list that carries the value.
LRESULT ComboItemOf(HWND combo, const ConstraintFeature& f, LONG value) {
    // Combo items carry a pointer to their option record, so an item must match by address and by
    // value. Returns -1 when the combo has no such item.
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        for (const OptionItem* item = f.pItems; item && item->szName[0]; item = NextOptionItem(item))
            if (reinterpret_cast<LRESULT>(item) == data && item->nValue == value) return i;
    }
    return -1;
}

// The DoubleSides combo: several items of its list may carry one value; every combo item whose
// entry has the value and may be chosen is selected in turn, so the last one stays.
LRESULT LastAvailableComboItemOf(HWND combo, const ConstraintFeature& f, LONG value) {
    LRESULT found = -1;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        for (OptionItem* item = f.pItems; item && item->szName[0]; item = const_cast<OptionItem*>(NextOptionItem(item)))
            if (reinterpret_cast<LRESULT>(item) == data && item->nValue == value && !ItemDisabled(item)) {
                // Selecting is part of the search, so the caller must not select again; when
                // nothing fits, the old selection stays.
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                found = i;
            }
    }
    return found;
}

// kDropped means the control has no fitting item and still counts as handled; kUnknownKind alone
// makes ApplyPendingFeatureValue return 0.
enum class Shown { kDone, kDropped, kUnknownKind };

// Shows a forced value in the feature's control by its kind.
Shown ShowForcedValue(LONG feature, LONG value) {
    const ConstraintFeature& f = ConstraintFeatureTable()[feature];
    HWND control = g_pass.page ? GetDlgItem(g_pass.page, f.nControlId) : nullptr;
    // With no control to update, or in a pass over a single item, there is nothing to show. This
    // counts as done because the value has already been stored.
    if (!control || g_pass.item >= 0) return Shown::kDone;
    switch (f.nKind) {
        case CONTROL_COMBO: {
            if (WideIs(f.szFeature, "DoubleSides"))
                return LastAvailableComboItemOf(control, f, value) >= 0 ? Shown::kDone : Shown::kDropped;
            const LRESULT i = ComboItemOf(control, f, value);
            if (i < 0) return Shown::kDropped;
            SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return Shown::kDone;
        }
        case CONTROL_LIST: {
            const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
            // List box items hold the value itself as data, unlike the combo items, which hold a
            // pointer.
            for (LRESULT i = 0; i < count; ++i)
                if (SendMessageW(control, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
                    SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                    return Shown::kDone;
                }
            return Shown::kDropped;
        }
        case CONTROL_RADIO:
            // Every button of the feature: checked when its item carries the value.
            for (LONG j = 0; j < ConstraintFeatureCount(); ++j) {
                const ConstraintFeature& b = ConstraintFeatureTable()[j];
                // Each button has its own table entry; entries sharing the feature name form the
                // group.
                if (b.nKind != CONTROL_RADIO || !SameName32(b.szFeature, f.szFeature)) continue;
                for (const OptionItem* item = b.pItems; item && item->szName[0]; item = NextOptionItem(item)) {
                    WCHAR name[32];
                    // The 33rd byte stays zero and ends a name that fills all 32 bytes.
                    char narrow[33] = {};
                    std::memcpy(narrow, item->szName, 32);
                    WidenName(name, narrow);
                    // The option name links a button to its item. Buttons with another value are
                    // unchecked, so the group does not keep two marks.
                    if (!SameName32NoCase(b.szOption, name)) continue;
                    if (HWND button = GetDlgItem(g_pass.page, b.nControlId))
                        SendMessageW(button, BM_SETCHECK, item->nValue == value ? BST_CHECKED : BST_UNCHECKED, 0);
                    break;
                }
            }
            return Shown::kDone;
        case CONTROL_EDIT:
            // Set before the text is written, because SetWindowTextW can notify the parent window
            // at once.
            if (ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea)) w->dwFlags |= CONSTRAINT_EDIT_FLAG;
            // For the paper dimensions the text is left alone and just the flag is set.
            if (!WideIs(f.szFeature, "Paper_Width") && !WideIs(f.szFeature, "Paper_Length")) {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
                WCHAR text[16] = {};
                // Digits and a minus sign are plain ASCII, so widening them one by one is enough;
                // stopping at 15 keeps the final zero.
                for (size_t i = 0; digits[i] && i < 15; ++i) text[i] = static_cast<unsigned char>(digits[i]);
                SetWindowTextW(control, text);
            }
            return Shown::kDone;
        // The value serves directly as the check state, 0 for clear and 1 for checked.
        case CONTROL_CHECK: SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0); return Shown::kDone;
        default: return Shown::kUnknownKind;
    }
}

}  // namespace

// Returns 0 for an index outside the table or a control kind that cannot be shown, otherwise 1,
// also when nothing was pending.
LONG ApplyPendingFeatureValue(LONG feature, LONG* forcedRow) {
    if (!ConstraintFeatureTable() || feature < 0 || feature >= ConstraintFeatureCount()) return 0;
    ConstraintFeature& f = ConstraintFeatureTable()[feature];
    LONG handled = 1;
    // -1 means nothing is pending, so it cannot itself be a forced value.
    if (f.nPendingValue != -1) {
        // Stored before it is shown, so the setting changes even when the page lacks the control
        // or a fitting item.
        StoreFeatureValue(feature, f.pValue, f.nPendingValue);
        handled = ShowForcedValue(feature, f.nPendingValue) == Shown::kUnknownKind ? 0 : 1;
    }
    // Cleared on every path, so a second call does not apply the value again.
    f.nPendingValue = -1;
    if (forcedRow) *forcedRow = 0;
    return handled;
}

// TRUE just when the user answers yes. Without a work area it returns FALSE with no question asked
// and no refusal recorded.
BOOL ConfirmPerPageChange() {
    ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (!w) return FALSE;
    WCHAR text[CONSTRAINT_TEXT_CHARS_MAX] = {};
    // The question, then each message on a line of its own.
    AppendConstraintLine(text, PoolText(POOL_CHG_MESSAGE, 147));
    // The messages of the current entry: its state record's, else those the dialog left.
    const LONG* numbers = w->PerPageMessages;
    // Kept between 0 and 16 so that a bad count cannot run past the message list.
    LONG count = w->nPerPageMessages < 0 ? 0 : w->nPerPageMessages > 16 ? 16 : w->nPerPageMessages;
    FeatureWorkEntry* banks = FeatureWorkBanks();
    // The edited index counts from 1, so 1 becomes entry 0, while 0 becomes -1 and fails the range
    // test below.
    const LONG list = w->PerPage.nCurrentList, entry = w->PerPage.nEditedIndex - 1;
    if (banks && list >= 0 && list < PER_PAGE_LISTS && entry >= 0 && entry < PER_PAGE_ENTRIES_MAX) {
        // The banks lie one after another, so entry 3 of list 1 is at WORK_BANK_SLOTS + 3.
        const FeatureWorkEntry& s = banks[list * WORK_BANK_SLOTS + entry];
        // A state record without messages leaves the dialog's own list in use.
        if (s.pRelationValues && s.nCounter2 > 0) {
            numbers = s.pRelationValues;
            count = s.nCounter2 < ConstraintRelationCount() ? s.nCounter2 : ConstraintRelationCount();
        }
    }
    for (LONG m = 0; m < count; ++m) AppendConstraintLine(text, PoolText(POOL_CHG_MESSAGE, numbers[m]));
    ExpandNewlineEscapes(text);
    if (ConstraintMessageBox(GetActiveWindow(), text, PoolText(POOL_CHG_MESSAGE, 0), MB_YESNO | MB_ICONQUESTION) ==
        IDYES)
        return TRUE;
    // A refusal is noted twice: in the entry itself, as a 16-bit 1, and in the work area for the
    // dialog as a whole.
    if (BYTE* edited = w->PerPage.pEditedEntry) {
        const SHORT one = 1;
        std::memcpy(edited + PP_DECLINED, &one, 2);
    }
    w->bPerPageDeclined = 1;
    return FALSE;
}
