// The relation-row steps of the pass: evaluation of a row over the settings, the refusal and its
// warning, the forced values with their confirmation, and the row actions that mark controls,
// place stop icons and give hint values. The hand-written rules are stand-ins without effect.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "constraint_data.h"
#include "constraint_internal.h"
#include "dproc_internal.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/user.h"

ConstraintHintRow ConstraintHintTable[CONSTRAINT_HINT_ROWS + 1] = {
    {100}, {101}, {102}, {103}, {104}, {105}, {106}, {107}, {108}, {109}, {110}, {130}, {137}, {156}, {157},
    {161}, {164}, {187}, {190}, {196}, {200}, {201}, {202}, {203}, {204}, {205}, {206}, {207}, {208}, {209},
    {210}, {800}, {2124}, {2288}, {2297}, {2309}, {2531}, {2551}, {2555}, {3154}, {3155}, {3270}, {3356}, {3362},
    {0},
};

namespace {

const ConstraintDataEntry* DataRow(LONG row) {
    return ConstraintData.pRows && row >= 0 && row < ConstraintRelationCount ? &ConstraintData.pRows[row] : nullptr;
}

// The size class of the selected paper of PaperSize or OutPaperSize matches the code.
bool SelectedPaperMatches(LONG feature, LONG code, bool customNever) {
    LONG custom = 0;
    if (!MatchUserPaperClass(g_pass.workArea, ProcModel(), ConstraintFeatureTable[feature].szFeature, code, g_pass.settings,
                             &custom))
        return false;
    return !(customNever && custom);
}

// The target of a row is the feature of the changed control.
bool TargetIsChanged(LONG target) {
    if (target < 0 || !g_pass.controlId) return false;
    return FindControlFeature(g_pass.page, g_pass.controlId) == target;
}

bool IsUserOrCustomCode(LONG c) { return c == 256 || (c >= 512 && c <= 541) || (c & 0x1000); }

// The stored value of the target equals the row item (user-paper items by the size class).
bool StoredIsItem(LONG target, LONG code) {
    const ConstraintFeature& f = ConstraintFeatureTable[target];
    if (!f.pValue) return false;
    const LONG stored = LoadFeatureValue(f.pValue, target);
    if (code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_USER) {
        if (target != ConstraintIndices.PaperSize && target != ConstraintIndices.OutPaperSize) return false;
        return SelectedPaperMatches(target, code, false);
    }
    const LONG value = GetFeatureItemValue(target, code);
    if (value == ITEM_VALUE_NONE || value == ITEM_VALUE_NO_LIST) return false;
    if (stored == value) return true;
    return (target == ConstraintIndices.PaperSize || target == ConstraintIndices.OutPaperSize) &&
           IsUserOrCustomCode(stored) && IsUserOrCustomCode(value);
}

LONG RowCode(LONG row, LONG target) {
    const ConstraintDataEntry* e = DataRow(row);
    if (!e) return ITEM_CODE_NOT_FOUND;
    return e->SecondText.szItem[0] ? ParseConstraintItemCode(e->SecondText.szItem, target) : ITEM_CODE_EMPTY;
}

}  // namespace

LONG BuildConstraintWarningText(WCHAR* text) {
    if (!text || !ConstraintFeatureTable || g_pass.controlId == 1539) return 0;
    LONG seen[64], seenCount = 0, found = 0;
    const ConstraintGroup& g = ConstraintGroups[1];
    for (LONG r = g.nFirst; r < g.nFirst + g.nCount; ++r) {
        const LONG target = GetConstraintRelationFeature(ConstraintFeatureTable, g_pass.deviceSheet, r);
        const ConstraintDataEntry* e = DataRow(r);
        if (!e || !TargetIsChanged(target)) continue;
        BOOL holds = FALSE;
        if (EvaluateRelationRow(r, FALSE, &holds) != ROW_EVALUATED || !holds) continue;
        const LONG code = RowCode(r, target);
        for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a) {
            if (e->pPairs[a].nFirst != 1030) continue;
            found = 1;
            if (code != ITEM_CODE_NOT_FOUND && code != ITEM_CODE_EMPTY && StoredIsItem(target, code))
                AppendConstraintMessage(text, POOL_CST_MESSAGE, e->pPairs[a].nSecond, seen, &seenCount);
        }
    }
    return found;
}

LONG ShowConstraintRefusal(LONG row, LONG code) {
    const LONG target = GetConstraintRelationFeature(ConstraintFeatureTable, g_pass.deviceSheet, row);
    if (target < 0 || !g_pass.warning || !g_pass.warning[0]) return 0;
    OptionItem* item = OptionItemAt(ConstraintFeatureTable[target].pItems, code);
    if (!item || !ItemDisabled(item)) return 0;
    const LONG changed = FindControlFeature(g_pass.page, g_pass.controlId);
    if (changed == 0xFFFF) return 0xFFFF;
    if (changed != target || !StoredIsItem(target, code)) return 0;
    ExpandNewlineEscapes(g_pass.warning);
    ConstraintMessageBox(GetActiveWindow(), g_pass.warning, PoolText(POOL_CST_MESSAGE, 0), MB_OK | MB_ICONWARNING);
    return CONSTRAINT_REFUSED;
}

void ComputeForcedRelationValues(WCHAR* change) {
    if (!ConstraintFeatureTable) return;
    LONG seen[64], seenCount = 0;
    for (LONG group : {0, 3}) {
        if (group == 3 && !g_pass.documentSheet) break;
        const ConstraintGroup& g = ConstraintGroups[group];
        for (LONG r = g.nFirst; r < g.nFirst + g.nCount; ++r) {
            const LONG target = GetConstraintRelationFeature(ConstraintFeatureTable, group == 0 ? g_pass.deviceSheet : FALSE, r);
            if (target < 0 || ConstraintFeatureTable[target].nKind == CONTROL_COLUMN) continue;
            const LONG code = RowCode(r, target);
            if (code == ITEM_CODE_NOT_FOUND || (code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_DEFAULT_PAPER)) continue;
            BOOL holds = FALSE;
            if (EvaluateRelationRow(r, g_pass.changed, &holds) != ROW_EVALUATED || !holds) continue;
            ConstraintFeature& f = ConstraintFeatureTable[target];
            const LONG value = GetFeatureItemValue(target, code);
            if (value == ITEM_VALUE_NONE || value == ITEM_VALUE_NO_LIST || !f.pValue ||
                LoadFeatureValue(f.pValue, target) == value)
                continue;
            f.nPendingValue = value;
            g_pass.forced[r] = 1;
            const ConstraintDataEntry* e = DataRow(r);
            for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a)
                if (e->pPairs[a].nFirst == 1029)
                    AppendConstraintMessage(change, POOL_CHG_MESSAGE, e->pPairs[a].nSecond, seen, &seenCount);
        }
    }
}

BOOL ConfirmConstraintChange(const WCHAR* change) {
    WCHAR text[CONSTRAINT_TEXT_CHARS_MAX + 1] = {};
    std::memcpy(text, change, CONSTRAINT_TEXT_CHARS_MAX * sizeof(WCHAR));
    ExpandNewlineEscapes(text);
    return ConstraintMessageBox(GetActiveWindow(), text, PoolText(POOL_CHG_MESSAGE, 0), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

namespace {

// The combo box item whose data is the option row of the feature's list that carries the value.
LRESULT ComboItemOf(HWND combo, const ConstraintFeature& f, LONG value) {
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        for (const OptionItem* item = f.pItems; item && item->szName[0]; item = NextOptionItem(item))
            if (reinterpret_cast<LRESULT>(item) == data && item->nValue == value) return i;
    }
    return -1;
}

// Shows a forced value in the feature's control by its kind.
void ShowForcedValue(LONG feature, LONG value) {
    const ConstraintFeature& f = ConstraintFeatureTable[feature];
    HWND control = g_pass.page ? GetDlgItem(g_pass.page, f.nControlId) : nullptr;
    if (!control || g_pass.item >= 0) return;
    switch (f.nKind) {
    case CONTROL_COMBO: {
        const LRESULT i = ComboItemOf(control, f, value);
        if (i >= 0) SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        break;
    }
    case CONTROL_LIST: {
        const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            if (SendMessageW(control, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
                SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                break;
            }
        break;
    }
    case CONTROL_RADIO:
        // Every button of the feature: checked when its item carries the value.
        for (LONG j = 0; j < ConstraintFeatureCount; ++j) {
            const ConstraintFeature& b = ConstraintFeatureTable[j];
            if (b.nKind != CONTROL_RADIO || !SameName32(b.szFeature, f.szFeature)) continue;
            for (const OptionItem* item = b.pItems; item && item->szName[0]; item = NextOptionItem(item)) {
                WCHAR name[32];
                char narrow[33] = {};
                std::memcpy(narrow, item->szName, 32);
                WidenName(name, narrow);
                if (!SameName32NoCase(b.szOption, name)) continue;
                if (HWND button = GetDlgItem(g_pass.page, b.nControlId))
                    SendMessageW(button, BM_SETCHECK, item->nValue == value ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            }
        }
        break;
    case CONTROL_EDIT:
        if (ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea)) w->dwFlags |= CONSTRAINT_EDIT_FLAG;
        if (!WideIs(f.szFeature, "Paper_Width") && !WideIs(f.szFeature, "Paper_Length")) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
            WCHAR text[16] = {};
            for (size_t i = 0; digits[i] && i < 15; ++i) text[i] = static_cast<unsigned char>(digits[i]);
            SetWindowTextW(control, text);
        }
        break;
    case CONTROL_CHECK:
        SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
        break;
    default:
        break;
    }
}

}  // namespace

void ApplyPendingFeatureValue(LONG feature) {
    if (!ConstraintFeatureTable || feature < 0 || feature >= ConstraintFeatureCount) return;
    ConstraintFeature& f = ConstraintFeatureTable[feature];
    if (f.nPendingValue == -1) return;
    StoreFeatureValue(feature, f.pValue, f.nPendingValue);
    ShowForcedValue(feature, f.nPendingValue);
    f.nPendingValue = -1;
}

void UpdateConstraintMarks() {
    for (LONG i = 0; ConstraintFeatureTable && i < ConstraintFeatureCount; ++i) {
        ConstraintFeature& f = ConstraintFeatureTable[i];
        if (!f.bMarked) continue;
        f.bMarked = 0;
        SetFeatureControlEnable(g_pass.page, i, ITEM_CODE_EMPTY, true);
    }
}

void RunRelationRowActions(LONG row, LONG target, LONG itemCode, BOOL* evaluated, BOOL* holds) {
    *evaluated = EvaluateRelationRow(row, FALSE, holds) == ROW_EVALUATED;
    const ConstraintDataEntry* e = DataRow(row);
    if (!*evaluated || !*holds || !e || target < 0) return;
    ConstraintFeature& f = ConstraintFeatureTable[target];
    for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a) {
        const LONG code = e->pPairs[a].nFirst;
        if (code == 1028) {
            f.bMarked = 1;
            SetFeatureControlEnable(g_pass.page, target, itemCode, false);
        } else if (code == 1031 && g_pass.stopCount < CONSTRAINT_STOP_SLOTS) {
            g_pass.stops[g_pass.stopCount++] = {f.nControlId, e->pPairs[a].nSecond};
        }
    }
}

// The hand-written rules, the paper and finishing change rules and the stop-icon texts are the
// next steps of the engine; until they are built these stand-ins report nothing.
__attribute__((weak)) LONG CheckHandRules(WCHAR*) { return 0; }
__attribute__((weak)) LONG CheckPaperFinishingChanges(WCHAR*) { return 0; }
__attribute__((weak)) void BuildStopIconTips() {}

BOOL ConfirmPerPageChange() {
    ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (!w) return FALSE;
    WCHAR text[CONSTRAINT_TEXT_CHARS_MAX] = {};
    size_t n = 0;
    auto add = [&](const WCHAR* part) {
        for (size_t i = 0; part && part[i] && i < MESSAGE_POOL_CHARS && n + 1 < CONSTRAINT_TEXT_CHARS_MAX; ++i)
            text[n++] = part[i];
    };
    add(PoolText(POOL_CHG_MESSAGE, 147));
    if (!(n >= 2 && text[n - 2] == u'\\' && text[n - 1] == u'n')) add(u"\n");
    const LONG count = w->nPerPageMessages < 0 ? 0 : w->nPerPageMessages > 16 ? 16 : w->nPerPageMessages;
    for (LONG m = 0; m < count && n + 1 < CONSTRAINT_TEXT_CHARS_MAX; ++m) {
        add(PoolText(POOL_CHG_MESSAGE, w->PerPageMessages[m]));
        add(u"\n");
    }
    ExpandNewlineEscapes(text);
    if (ConstraintMessageBox(GetActiveWindow(), text, PoolText(POOL_CHG_MESSAGE, 0), MB_YESNO | MB_ICONQUESTION) == IDYES)
        return TRUE;
    w->bPerPageDeclined = 1;
    return FALSE;
}
