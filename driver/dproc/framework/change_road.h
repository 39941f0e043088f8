// The one road a control change takes on every page and popup: the old value kept (and held in the
// preview's slots, so that a repaint during the constraint pass shows it), the control read into
// OEMDEV, the constraint pass for the control, the old value back when the pass refuses (100, 101),
// the hint, the sheet and the preset marked changed when the value really changed, then the page's
// state refresher and the preview. A popup takes the same road without notifying the sheet. Typed counts split the
// road: typing stores the number without a range check, leaving the edit runs the pass, leaving the page checks the
// range.
#pragma once
#include "win/types.h"
#include <cstddef>
#include <functional>
#include <initializer_list>

#include "framework/preview/preview_pane_state.h"

struct SheetPage;
struct OEMDEV;

// One member of OEMDEV as bytes (the record is packed: no typed pointer into it).
struct Member {
    void* at;
    size_t size;
};
#define OEM_MEMBER(o, field) \
    Member { reinterpret_cast<BYTE*>(o) + offsetof(OEMDEV, field), sizeof(static_cast<OEMDEV*>(nullptr)->field) }
// An 8- or 16-bit member's value, and the low bytes of a value written into it.
LONG ReadMember(Member m);
void WriteMember(Member m, LONG value);
// Copies the member of `o` from the same place of the default record when the bytes differ; true then.
bool TakeDefault(Member member, OEMDEV* o, const OEMDEV* defaults);

// A held-value slot of the preview with the value from before the change.
struct HeldValue {
    bool paper;
    int slot;
    LONGLONG value;
};
inline HeldValue HeldPaper(PaperViewHeldSlot slot, LONGLONG value) { return {true, slot, value}; }
inline HeldValue HeldPrinter(PrinterViewHeldSlot slot, LONG value) { return {false, slot, value}; }

using ChangeReader = std::function<bool(HWND, SheetPage*)>;  // false: nothing to store, the road stops
using ChangeShower = std::function<void(HWND, SheetPage*)>;  // sets the control again from OEMDEV
using PageStep = void (*)(HWND, SheetPage*);

struct ChangeRoad {
    HWND page;
    SheetPage* param;
    HWND toolTip;
    WORD control;
    WORD hintId;
    LONG noRepaint = 0;
    bool preset = true;       // a change also marks the preset changed
    bool secondPass = false;  // a pass for the whole page follows the control's own
    bool hint = true;
    ChangeShower afterPass;      // the work after each pass (a page's finishing marks)
    ChangeShower settle;         // the page's own step after a refusal was undone, before the hint
    PageStep refresh = nullptr;  // the page's state refresher, then the preview
    bool preview = false;        // RefreshPreviewPane at the end
    bool popup = false;          // a popup's change: the sheet and the preset hear of it at its OK
    HWND rulesOn = nullptr;      // the window the pass runs on when not the page (a panel's dialog)
    BOOL hintMyTab = TRUE;       // the hint's My Tab check (popups mostly show theirs without)
};
// The road of a popup's change: no sheet to notify, the hint (0: none) with or without the My Tab check.
inline ChangeRoad PopupRoad(HWND dlg, SheetPage* session, HWND toolTip, WORD control, WORD hintId = 0,
                            BOOL hintMyTab = FALSE) {
    ChangeRoad road{dlg, session, toolTip, control, hintId};
    road.popup = true;
    road.hint = hintId != 0;
    road.hintMyTab = hintMyTab;
    return road;
}
struct ChangeOutcome {
    LONG answer;
    bool changed;
    bool refused;
    bool stopped = false;  // the reader had nothing to store: no pass ran
};
// Runs the road for the members the control edits. `held` names the preview slots the members
// have; `read` writes the control into OEMDEV, `show` sets it again after a refusal.
ChangeOutcome RunChange(const ChangeRoad& road, std::initializer_list<Member> members, const ChangeReader& read,
                        const ChangeShower& show, std::initializer_list<HeldValue> held = {});
// A single 8- or 16-bit member set to `value` (a check box's state, a list row's value).
ChangeOutcome ChangeValue(const ChangeRoad& road, Member member, LONG value, const ChangeShower& show,
                          std::initializer_list<HeldValue> held = {});
// The refused answers of the constraint engine.
inline bool RefusedAnswer(LONG answer) { return answer == 100 || answer == 101; }

// The constraint pass for one control with the page's tool-tip window (control 0: the refresh pass).
LONG PageConstraints(HWND page, HWND toolTip, WORD control, LONG noRepaintControl = 0);
// The sheet and, when asked, the preset marked changed.
void MarkChanged(HWND page, SheetPage* param, bool preset);

// A typed count: an edit box with its up-down buddy and range, and the message of the range
// (MessageStr number) shown when the page is left with the count outside it.
struct TypedCount {
    int edit;
    int spin;
    LONG low;
    LONG high;
    WORD rangeMessage;
};
// The number in the edit box (0 when it holds none).
LONG TypedNumber(HWND page, const TypedCount& c);
bool CountInRange(const TypedCount& c, LONG n);
// EN_CHANGE: the typed number into the member without a range check (the text stays as typed), the
// sheet marked changed; then the refresher and the preview.
void CountTyped(const ChangeRoad& road, const TypedCount& c, Member member);
// EN_KILLFOCUS: the pass with the up-down as the no-repaint control; a refusal puts the focus back
// on the edit and keeps the sheet on the page. True when the pass refused.
bool CountLeft(const ChangeRoad& road, const TypedCount& c);
// UDN_DELTAPOS: the step, kept within the range, into the edit box.
void CountStepped(HWND page, const TypedCount& c, LONG position, LONG delta);
// PSN_KILLACTIVE: false, with the range message, when the count in the edit box is out of range.
bool CountAcceptable(HWND page, const TypedCount& c);
