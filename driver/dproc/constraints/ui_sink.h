// What the constraint engine fills in the dialog framework: the stop-icon slots beside restricted
// controls (shown flag, lead-line bits, tip text), the hint rows of the dialogs and its message
// boxes. The framework plugs in its own sink with SetConstraintUi; until then (and in tests) the
// engine keeps the slots and hint rows in a recording sink of its own, which shows its boxes with
// the platform's MessageBoxW.
#pragma once
#include "win/types.h"

#define STOP_ICON_TIP_CHARS 4096
#define STOP_ICON_LEAD_LINE 0x1  // the tip begins with the lead line

// The engine's view of one stop-icon slot; the fields stay the sink's.
struct StopIconSlotRef {
    LONG* pShown;
    DWORD* pLeadBits;
    WCHAR* pTip;  // STOP_ICON_TIP_CHARS characters
};

// The tip of a disabled list item that a refusing row explains; the combo-box lists show them.
struct ConstraintItemTip {
    LONG nControlId;
    LONG nValue;
    WCHAR szText[STOP_ICON_TIP_CHARS];
    ConstraintItemTip* pNext;
};
// The tips of the last pass (freed by the next one).
const ConstraintItemTip* ConstraintItemTips();

class ConstraintUiSink {
public:
    virtual ~ConstraintUiSink() = default;
    // Clears the shown flag, lead-line bits and tip of every slot whose icon control is on the page.
    virtual void ClearStopIcons(HWND page) = 0;
    // The first slot of the icon control when the control is on the page.
    virtual BOOL FindStopIcon(HWND page, LONG iconControlId, StopIconSlotRef* slot) = 0;
    // After a pass: places, shows or hides every slot of the page and re-adds its tool tip.
    virtual void RefreshStopIcons(HWND page) = 0;
    // The hint values collected for a dialog in this pass; a pass starts with ClearHintRows.
    virtual void ClearHintRows() = 0;
    virtual void SetHintRow(LONG dialogId, const LONG* values, LONG count) = 0;
    // A message box (MB_OK or MB_YESNO styles); the box's answer.
    virtual int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) = 0;
};

// The sink in use (the engine's recording sink unless another was set); null restores it.
ConstraintUiSink& ConstraintUi();
void SetConstraintUi(ConstraintUiSink* sink);

// The engine's own sink: keeps a slot for every icon control asked for, the hint rows and the
// boxes shown, and shows boxes through the engine's message-box seam.
class RecordingConstraintUi : public ConstraintUiSink {
public:
    struct Slot {
        LONG nControlId;
        LONG bShown;
        DWORD dwLeadBits;
        WCHAR szTip[STOP_ICON_TIP_CHARS];
    };
    struct HintRow {
        LONG nDialogId;
        LONG nCount;
        LONG Values[100];
    };
    static constexpr LONG kSlots = 240;
    static constexpr LONG kHintRows = 64;

    void ClearStopIcons(HWND page) override;
    BOOL FindStopIcon(HWND page, LONG iconControlId, StopIconSlotRef* slot) override;
    void RefreshStopIcons(HWND page) override;
    void ClearHintRows() override;
    void SetHintRow(LONG dialogId, const LONG* values, LONG count) override;
    int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;

    // For tests: the slot of a control (null when never asked for), the hint row of a dialog.
    const Slot* SlotOf(LONG controlId) const;
    const HintRow* HintRowOf(LONG dialogId) const;
    LONG BoxCount() const { return boxes_; }
    void Reset();

private:
    Slot slots_[kSlots] = {};
    LONG slotCount_ = 0;
    HintRow hints_[kHintRows] = {};
    LONG hintCount_ = 0;
    LONG boxes_ = 0;
};
RecordingConstraintUi& DefaultConstraintUi();
