// The engine's own stop-icon slots, hint rows and message boxes, used until the dialog framework
// sets its sink.
#include "ui_sink.h"

#include <cstring>

#include "constraint_internal.h"
#include "win/user.h"

namespace {

// Borrowed: nothing here deletes the sink, so whoever sets one keeps it alive until it is replaced
// or set back to null.
ConstraintUiSink* g_sink = nullptr;

// A null page or id 0 is refused before GetDlgItem is asked.
bool OnPage(HWND page, LONG id) { return page && id && GetDlgItem(page, id); }

}  // namespace

ConstraintUiSink& ConstraintUi() { return g_sink ? *g_sink : DefaultConstraintUi(); }

void SetConstraintUi(ConstraintUiSink* sink) { g_sink = sink; }

RecordingConstraintUi& DefaultConstraintUi() {
    static RecordingConstraintUi ui;
    return ui;
}

void RecordingConstraintUi::ClearStopIcons(HWND page) {
    for (LONG i = 0; i < slotCount_; ++i) {
        Slot& s = slots_[i];
        // The slots of several pages share one table, so those whose control is not on this page
        // keep their state.
        if (!OnPage(page, s.nControlId)) continue;
        s.bShown = 0;
        s.dwLeadBits = 0;
        s.szTip[0] = 0;
    }
}

BOOL RecordingConstraintUi::FindStopIcon(HWND page, LONG id, StopIconSlotRef* ref) {
    if (!ref || !OnPage(page, id)) return FALSE;
    Slot* slot = nullptr;
    for (LONG i = 0; i < slotCount_ && !slot; ++i)
        if (slots_[i].nControlId == id) slot = &slots_[i];
    if (!slot) {
        // With all 240 slots taken, a new control gets FALSE and ref stays unwritten; controls
        // already listed are still found.
        if (slotCount_ >= kSlots) return FALSE;
        slot = &slots_[slotCount_++];
        // Reset lowers only the counter, so a reused slot can still hold the flag and tip of an
        // earlier control.
        std::memset(slot, 0, sizeof *slot);
        slot->nControlId = id;
    }
    *ref = {&slot->bShown, &slot->dwLeadBits, slot->szTip};
    return TRUE;
}

void RecordingConstraintUi::RefreshStopIcons(HWND page) {
    // Without the framework's icons the control itself shows whether its slot is on.
    for (LONG i = 0; i < slotCount_; ++i)
        if (OnPage(page, slots_[i].nControlId))
            ShowWindow(GetDlgItem(page, slots_[i].nControlId), slots_[i].bShown ? SW_SHOW : SW_HIDE);
}

void RecordingConstraintUi::ClearHintRows() { hintCount_ = 0; }

void RecordingConstraintUi::SetHintRow(LONG dialogId, const LONG* values, LONG count) {
    HintRow* row = nullptr;
    for (LONG i = 0; i < hintCount_ && !row; ++i)
        if (hints_[i].nDialogId == dialogId) row = &hints_[i];
    if (!row) {
        if (hintCount_ >= kHintRows) return;
        row = &hints_[hintCount_++];
    }
    row->nDialogId = dialogId;
    // The count is held to 0..100, the size of Values: 150 stores the first 100 and -1 stores an
    // empty row.
    row->nCount = count < 0 ? 0 : count > 100 ? 100 : count;
    for (LONG i = 0; i < row->nCount; ++i) row->Values[i] = values[i];
}

int RecordingConstraintUi::MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    ++boxes_;
    return PlatformConstraintMessageBox(owner, text, caption, type);
}

const RecordingConstraintUi::Slot* RecordingConstraintUi::SlotOf(LONG id) const {
    for (LONG i = 0; i < slotCount_; ++i)
        if (slots_[i].nControlId == id) return &slots_[i];
    return nullptr;
}

const RecordingConstraintUi::HintRow* RecordingConstraintUi::HintRowOf(LONG dialogId) const {
    for (LONG i = 0; i < hintCount_; ++i)
        if (hints_[i].nDialogId == dialogId) return &hints_[i];
    return nullptr;
}

// Slot contents stay in place, so a StopIconSlotRef taken earlier still points into the table and
// will alias whichever control gets that slot next.
void RecordingConstraintUi::Reset() {
    slotCount_ = 0;
    hintCount_ = 0;
    boxes_ = 0;
}
