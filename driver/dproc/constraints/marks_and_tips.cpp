// Marks and stop icons of the relation rows: a holding row with action 1028 disables its target's
// controls, one with action 1031 shows the stop icon beside the target's label, and the icon's tool
// tip collects the rows' ToolChipStr messages (the lead line once per icon). Refusing rows put
// their message on the disabled list item instead.
#include "per_page_records.h"
#include <cstring>
#include <initializer_list>
#include <new>

#include "constraint_data.h"
#include "constraint_internal.h"
#include "device_options.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "texts/message_compose.h"
#include "ui_sink.h"
#include "win/user.h"
#include "ids/per_page_setting_ids.h"
#include "constraints/constraint_work_area.h"

namespace {

// Head of a list owned by this module. BuildStopIconTips frees and rebuilds it, so a pointer from
// ConstraintItemTips must not be kept across that call.
ConstraintItemTip* g_itemTips = nullptr;

// Gives null for a row outside the table. HasAction accepts null, so the two can be chained
// without a test between them.
const ConstraintDataEntry* DataRow(LONG row) {
    return ConstraintData.pRows && row >= 0 && row < ConstraintRelationCount() ? &ConstraintData.pRows[row] : nullptr;
}

// Also checks the range of the feature number; callers index the feature table only after this has
// returned true.
bool OnPage(LONG feature) {
    return g_pass.page && feature >= 0 && feature < ConstraintFeatureCount() &&
           GetDlgItem(g_pass.page, ConstraintFeatureTable()[feature].nControlId);
}

// A row's pairs hold an action code and its argument. The same code may appear more than once,
// which is why the tips walk the pairs themselves.
bool HasAction(const ConstraintDataEntry* e, LONG code) {
    for (LONG a = 0; e && a < e->byPairCount && e->pPairs; ++a)
        if (e->pPairs[a].nFirst == code) return true;
    return false;
}

// The condition columns: all, or all but the last when the target block names an item.
LONG ConditionColumns(const ConstraintDataEntry* e) {
    // In force and per-page rows that name a target item the last column is the target, not a
    // condition: with three names, only the first two are evaluated.
    const LONG n = e->byNameCount;
    return (e->dwKind == CONSTRAINT_KIND_FORCE || e->dwKind == CONSTRAINT_KIND_PER_PAGE) && e->FirstText.szItem[0] &&
                   n > 0
               ? n - 1
               : n;
}

// A per-page row without a column condition does not depend on an entry, so it can be evaluated
// once like an ordinary row.
bool HasColumnCondition(LONG r, LONG columns) {
    for (LONG c = 0; c < columns; ++c) {
        const LONG f = GetConstraintRelationCell(r, c);
        if (f >= 0 && f < ConstraintFeatureCount() && ConstraintFeatureTable()[f].nKind == CONTROL_COLUMN) return true;
    }
    return false;
}

// A row as the marks see it: per-page rows over the entry being edited, or over every entry of the
// sheet's selected list.
LONG EvaluateForMarks(LONG r, BOOL* holds) {
    const ConstraintDataEntry* e = DataRow(r);
    *holds = FALSE;
    if (!e) return ITEM_CODE_NOT_FOUND;
    const LONG columns = ConditionColumns(e);
    if (e->dwKind != CONSTRAINT_KIND_PER_PAGE || !HasColumnCondition(r, columns))
        return EvaluateRelationRow(g_pass.page, g_pass.controlId, r, columns, FALSE, nullptr, holds);
    ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (!w) return ITEM_CODE_NOT_FOUND;
    // The list view on the page shows that entries are being edited there. Then only the edited
    // entry is bound and judged, not the whole list.
    if (g_pass.page && GetDlgItem(g_pass.page, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_VIEW)) {
        BindPerPageColumns(g_pass.page, g_pass.controlId, ConstraintFeatureTable(), w->PerPage.pEditedEntry);
        return EvaluateRelationRow(g_pass.page, g_pass.controlId, r, columns, FALSE, nullptr, holds);
    }
    const LONG n = g_pass.settings ? g_pass.settings->CoverMFP.nPerPageList : 0;
    PerPageList* list = w->PerPage.pLists[n >= 1 && n <= PER_PAGE_LISTS ? n - 1 : 0];
    if (!list || !list->pEntries || !list->dwCount) return ITEM_CODE_NOT_FOUND;
    LONG status = ROW_EVALUATED;
    const LONG count = list->dwCount > PER_PAGE_ENTRIES_MAX ? PER_PAGE_ENTRIES_MAX : static_cast<LONG>(list->dwCount);
    // One entry that meets the condition is enough. But if any entry cannot be evaluated, its
    // status is returned for the whole row, and the callers ignore the row even when another entry
    // held.
    for (LONG j = 0; j < count; ++j) {
        BindPerPageColumns(g_pass.page, g_pass.controlId, ConstraintFeatureTable(),
                           list->pEntries + static_cast<size_t>(j) * PER_PAGE_ENTRY_SIZE);
        BOOL one = FALSE;
        const LONG s = EvaluateRelationRow(g_pass.page, g_pass.controlId, r, columns, FALSE, nullptr, &one);
        if (s != ROW_EVALUATED)
            status = s;
        else if (one)
            *holds = TRUE;
    }
    // The loop leaves the columns bound to the last entry it visited, so they are bound to the
    // edited entry again before anyone else reads them.
    BindPerPageColumns(g_pass.page, g_pass.controlId, ConstraintFeatureTable(), w->PerPage.pEditedEntry);
    return status;
}

// A pass for one device option counts only the rows whose target is that option.
bool CountsForItem(LONG target) {
    // A negative item means the pass is not limited to one device option, so every row counts.
    if (g_pass.item < 0) return true;
    for (const DeviceOptionRow* o = ProcDeviceOptionTable(); o && o->szName[0]; ++o) {
        if (o->nNumber != g_pass.item) continue;
        // The name field is 32 bytes and may have no terminator; the extra zeroed byte supplies
        // one before the name is widened and compared without regard to case.
        char own[33] = {};
        std::memcpy(own, o->szName, 32);
        WCHAR name[32];
        WidenName(name, own);
        return SameName32NoCase(ConstraintFeatureTable()[target].szFeature, name);
    }
    return false;
}

size_t Length(const WCHAR* t, size_t limit) {
    size_t n = 0;
    while (n < limit && t[n]) ++n;
    return n;
}

}  // namespace

// Adds a line to a fixed buffer, with a line break only if there is text already, and cuts off
// what does not fit. With size 8, "abcd" plus "xyz" gives "abcd", the break and "x": seven
// characters and the terminator.
void AppendHintLine(WCHAR* text, size_t size, const WCHAR* line) {
    if (!text || size == 0) return;
    // Terminates the buffer before its length is measured, so the length search stays inside it
    // even if it was full.
    text[size - 1] = 0;
    if (!line) return;
    size_t n = Length(text, size - 1);
    if (n) {
        for (const WCHAR* p = u"\r\n"; *p && n + 1 < size; ++p) text[n++] = *p;
    }
    for (size_t i = 0; line[i] && n + 1 < size; ++i) text[n++] = line[i];
    text[n] = 0;
}

const ConstraintItemTip* ConstraintItemTips() { return g_itemTips; }

void FreeConstraintItemTips() {
    while (g_itemTips) {
        ConstraintItemTip* next = g_itemTips->pNext;
        delete g_itemTips;
        g_itemTips = next;
    }
}

// First collects every feature that a mark or icon row points at, then writes the results in one
// go, and last releases marks that no row stands behind. Nothing is written while rows are still
// being evaluated, so a feature with several rows gets their combined result.
void UpdateConstraintMarks() {
    if (!ConstraintFeatureTable()) return;
    ConstraintUi().ClearStopIcons(g_pass.page);
    // Touched features with their new mark and label flag.
    struct Touch {
        LONG feature;
        bool mark, label;
    };
    // One slot per feature is enough because a target is entered only once, however many rows name
    // it. If memory runs out, the marks stay as they were.
    Touch* touched = new (std::nothrow) Touch[static_cast<size_t>(ConstraintFeatureCount()) + 1];
    if (!touched) return;
    LONG count = 0;
    for (LONG group : {0, 3}) {
        const ConstraintGroup& g = ConstraintGroups()[group];
        for (LONG r = g.nFirst; r < g.nFirst + g.nCount && r < ConstraintRelationCount(); ++r) {
            const ConstraintDataEntry* e = DataRow(r);
            if (!HasAction(e, 1028) && !HasAction(e, 1031)) continue;
            // Only the rows of group 0 depend on whether this is the device sheet; group 3 is
            // always looked up with FALSE.
            const LONG target =
                GetConstraintRelationFeature(ConstraintFeatureTable(), group == 0 ? g_pass.deviceSheet : FALSE, r);
            if (!OnPage(target)) continue;
            Touch* t = nullptr;
            for (LONG i = 0; i < count && !t; ++i)
                if (touched[i].feature == target) t = &touched[i];
            // The feature is entered before its row is evaluated. A row that no longer holds
            // therefore still writes 0 below, which is how an old mark goes away.
            if (!t) {
                t = &touched[count++];
                *t = {target, false, false};
            }
            BOOL holds = FALSE;
            if (EvaluateForMarks(r, &holds) != ROW_EVALUATED || !holds || !CountsForItem(target)) continue;
            // Flags are only ever turned on here, so one holding row is enough. If two rows target
            // the same control and only the second holds, the control is still marked.
            if (HasAction(e, 1028)) t->mark = true;
            if (HasAction(e, 1031)) t->label = true;
        }
    }
    for (LONG i = 0; i < count; ++i) {
        ConstraintFeature& f = ConstraintFeatureTable()[touched[i].feature];
        f.bMarked = touched[i].mark ? 1 : 0;
        StopIconSlotRef slot;
        if (f.nLabelId && ConstraintUi().FindStopIcon(g_pass.page, f.nLabelId, &slot))
            *slot.pShown = touched[i].label ? 1 : 0;
    }
    delete[] touched;
    // Features no row touches any more lose their mark (their rows stopped holding or left the page).
    for (LONG i = 0; i < ConstraintFeatureCount(); ++i) {
        ConstraintFeature& f = ConstraintFeatureTable()[i];
        // Marks of features that are not on this page are left alone, since their controls cannot
        // be enabled from here.
        if (!f.bMarked || !OnPage(i)) continue;
        bool kept = false;
        for (LONG group : {0, 3}) {
            const ConstraintGroup& g = ConstraintGroups()[group];
            // A feature keeps its mark while any 1028 row in the two groups still targets it;
            // whether that row holds was settled above. Otherwise the mark is cleared and the
            // control enabled again.
            for (LONG r = g.nFirst; r < g.nFirst + g.nCount && !kept; ++r)
                kept = HasAction(DataRow(r), 1028) &&
                       GetConstraintRelationFeature(ConstraintFeatureTable(), group == 0 ? g_pass.deviceSheet : FALSE,
                                                    r) == i;
        }
        if (kept) continue;
        f.bMarked = 0;
        SetFeatureControlEnable(g_pass.page, i, ITEM_CODE_EMPTY, true);
    }
}

// Only action 1032 writes to holds, so the caller may read it only when evaluated comes back TRUE.
void RunRelationRowActions(LONG row, LONG target, LONG itemCode, BOOL* evaluated, BOOL* holds) {
    *evaluated = FALSE;
    const ConstraintDataEntry* e = DataRow(row);
    if (!e) return;
    for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a) {
        const LONG code = e->pPairs[a].nFirst;
        // Enabling follows bMarked, which UpdateConstraintMarks computes, so the marks must be up
        // to date before the actions run.
        if (code == 1028 && target >= 0)
            SetFeatureControlEnable(g_pass.page, target, itemCode, !ConstraintFeatureTable()[target].bMarked);
        else if (code == 1032 && !*evaluated)
            *evaluated = EvaluateRelationRow(row, FALSE, holds) == ROW_EVALUATED;
    }
}

// Must run after UpdateConstraintMarks, because an icon only gets text while its shown flag is
// set. Rows of groups 0 and 3 write to the icon beside the label; rows of group 1 write to tips
// for single list items.
void BuildStopIconTips() {
    FreeConstraintItemTips();
    if (!ConstraintFeatureTable()) return;
    struct Pair {
        LONG slot;
        LONG message;
    };
    // Remembers which message went to which label, so two rows with the same message give one line
    // in the tip.
    Pair pairs[20];
    LONG pairCount = 0;
    for (LONG group : {0, 1, 3}) {
        const ConstraintGroup& g = ConstraintGroups()[group];
        for (LONG r = g.nFirst; r < g.nFirst + g.nCount && r < ConstraintRelationCount(); ++r) {
            const ConstraintDataEntry* e = DataRow(r);
            if (!HasAction(e, 1031)) continue;
            const LONG target =
                GetConstraintRelationFeature(ConstraintFeatureTable(), group == 3 ? FALSE : g_pass.deviceSheet, r);
            if (!OnPage(target)) continue;
            BOOL holds = FALSE;
            if (EvaluateForMarks(r, &holds) != ROW_EVALUATED || !holds) continue;
            const ConstraintFeature& f = ConstraintFeatureTable()[target];
            // Every 1031 pair of the row is used, and its second number selects the message. A
            // number without a text in the pool is skipped.
            for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a) {
                if (e->pPairs[a].nFirst != 1031) continue;
                const LONG number = e->pPairs[a].nSecond;
                const WCHAR* message = PoolText(POOL_TOOLCHIP, number);
                if (!message) continue;
                if (group == 1) {
                    // The tip of each disabled item the row refuses.
                    for (const OptionItem* item = f.pItems; item && item->szName[0]; item = NextOptionItem(item)) {
                        char own[33] = {};
                        std::memcpy(own, item->szName, 32);
                        char wanted[33];
                        NarrowName(wanted, e->SecondText.szItem);
                        // The item must be disabled at this moment and carry the name in the row's
                        // second text; an item that can still be chosen gets no tip.
                        if (!ItemDisabled(const_cast<OptionItem*>(item)) || !SameTextNoCase(own, wanted)) continue;
                        ConstraintItemTip* tip = nullptr;
                        // Tips are identified by control and item value. A second row that refuses
                        // the same item finds the existing tip and adds its message on a new line.
                        for (ConstraintItemTip* t = g_itemTips; t && !tip; t = t->pNext)
                            if (t->nControlId == f.nControlId && t->nValue == item->nValue) tip = t;
                        if (!tip) {
                            tip = new (std::nothrow) ConstraintItemTip();
                            if (!tip) continue;
                            tip->nControlId = f.nControlId;
                            tip->nValue = item->nValue;
                            tip->pNext = g_itemTips;
                            g_itemTips = tip;
                        }
                        AppendHintLine(tip->szText, STOP_ICON_TIP_CHARS, message);
                    }
                    continue;
                }
                StopIconSlotRef slot;
                // A feature without a label, without an icon on this page, or with its icon hidden
                // gets no tip text.
                if (!f.nLabelId || !ConstraintUi().FindStopIcon(g_pass.page, f.nLabelId, &slot) || !*slot.pShown)
                    continue;
                bool added = false;
                for (LONG p = 0; p < pairCount && !added; ++p)
                    added = pairs[p].slot == f.nLabelId && pairs[p].message == number;
                if (added) continue;
                AddStopIconLine(slot, message, 1);
                if (pairCount < 20) pairs[pairCount++] = {f.nLabelId, number};
            }
        }
    }
    AddStopIconRuleTexts(g_pass.page);
}

void AddStopIconLine(const StopIconSlotRef& slot, const WCHAR* message, LONG lead) {
    // The bit in the slot records that the lead line has been written, so only the first call with
    // a nonzero lead adds it. With lead 0 the message is appended alone and the bit stays as it
    // is.
    if (lead && !(*slot.pLeadBits & STOP_ICON_LEAD_LINE)) {
        // The lead line, then the first message on the next line.
        WCHAR line[2 * MESSAGE_POOL_CHARS + 1] = {}, first[MESSAGE_POOL_CHARS + 1] = {};
        if (const WCHAR* l = PoolText(POOL_TOOLCHIP, lead))
            for (size_t i = 0; i < MESSAGE_POOL_CHARS && l[i]; ++i) line[i] = l[i];
        ExpandNewlineEscapes(line);
        for (size_t i = 0; message[i] && i < MESSAGE_POOL_CHARS; ++i) first[i] = message[i];
        AppendMessagePart(line, 2 * MESSAGE_POOL_CHARS + 1, first, kMessageNextLine);
        // Lead and message go in as one piece, so AppendHintLine puts at most one line break
        // before the pair and cuts it to the tip size if needed.
        AppendHintLine(slot.pTip, STOP_ICON_TIP_CHARS, line);
        *slot.pLeadBits |= STOP_ICON_LEAD_LINE;
        return;
    }
    AppendHintLine(slot.pTip, STOP_ICON_TIP_CHARS, message);
}
