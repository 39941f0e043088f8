// The change road of the pages and popups, and the split road of typed counts.
#include "oemdev.h"
#include "framework/change_road.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/page_neighbours.h"
#include "framework/preview/preview_pane.h"
#include "win/commctrl.h"
#include "zeltor_assert.h"
#include "texts/message_ids.h"

// A single byte is read unsigned and two bytes signed: 0xFF gives 255, 0xFFFF gives -1. The
// two-byte case goes through memcpy because a field of the packed record may lie at an odd
// address.
LONG ReadMember(Member m) {
    ZELTOR_ASSERT(m.size == 1 || m.size == 2);
    if (m.size == 1) return *static_cast<const BYTE*>(m.at);
    SHORT v;
    std::memcpy(&v, m.at, sizeof v);
    return v;
}

// Only the low bytes are kept, so 300 written to a one-byte member reads back as 44. Callers that
// need the stored value must read it back.
void WriteMember(Member m, LONG value) {
    ZELTOR_ASSERT(m.size == 1 || m.size == 2);
    if (m.size == 1) {
        *static_cast<BYTE*>(m.at) = static_cast<BYTE>(value);
        return;
    }
    const SHORT v = static_cast<SHORT>(value);
    std::memcpy(m.at, &v, sizeof v);
}

bool TakeDefault(Member member, OEMDEV* o, const OEMDEV* defaults) {
    // The member is a field of o: its place in o is its place in the defaults.
    ZELTOR_ASSERT(static_cast<BYTE*>(member.at) >= reinterpret_cast<BYTE*>(o) &&
                  static_cast<BYTE*>(member.at) + member.size <= reinterpret_cast<BYTE*>(o + 1));
    const BYTE* from =
        reinterpret_cast<const BYTE*>(defaults) + (static_cast<BYTE*>(member.at) - reinterpret_cast<BYTE*>(o));
    // Equal bytes return early, so true means that the record really changed.
    if (std::memcmp(member.at, from, member.size) == 0) return false;
    std::memcpy(member.at, from, member.size);
    return true;
}

LONG PageConstraints(HWND page, HWND toolTip, WORD control, LONG noRepaintControl) {
    return DoConstraintsCore(FALSE, page, toolTip, control, -1, nullptr, noRepaintControl);
}

void MarkChanged(HWND page, SheetPage* param, bool preset) {
    NotifySheetChanged(page, param);
    if (preset) MarkEasySetChanged(page, param);
}

namespace {

void Hold(SheetPage* param, std::initializer_list<HeldValue> held) {
    // The paper flag picks the view whose slot numbering applies; the same number can stand for a
    // slot in either one.
    for (const HeldValue& h : held) {
        if (h.paper)
            HoldPaperViewValue(param, static_cast<PaperViewHeldSlot>(h.slot), h.value);
        else
            HoldPrinterViewValue(param, static_cast<PrinterViewHeldSlot>(h.slot), static_cast<LONG>(h.value));
    }
}

LONG Pass(const ChangeRoad& road, WORD control, LONG noRepaint) {
    return PageConstraints(road.rulesOn ? road.rulesOn : road.page, road.toolTip, control, noRepaint);
}

void Finish(const ChangeRoad& road) {
    if (road.refresh) road.refresh(road.page, road.param);
    if (road.preview) RefreshPreviewPane(road.page);
}

}  // namespace

ChangeOutcome RunChange(const ChangeRoad& road, std::initializer_list<Member> members, const ChangeReader& read,
                        const ChangeShower& show, std::initializer_list<HeldValue> held) {
    // The bytes are copied before the reader runs, in list order. The undo and the final
    // comparison both walk the members in that same order.
    std::vector<std::vector<BYTE>> kept;
    for (const Member& m : members) {
        const BYTE* at = static_cast<const BYTE*>(m.at);
        kept.emplace_back(at, at + m.size);
    }
    ChangeOutcome out{0, false, false};
    Hold(road.param, held);
    // This exit releases the held slots but puts no member back, so a reader must return false
    // before it writes anything.
    if (read && !read(road.page, road.param)) {
        if (held.size()) ReleaseHeldValues(road.param);
        out.stopped = true;
        return out;
    }
    out.answer = Pass(road, road.control, road.noRepaint);
    if (road.afterPass) road.afterPass(road.page, road.param);
    out.refused = RefusedAnswer(out.answer);
    // The members go back first because the shower sets the control from OEMDEV. With 2 changed to
    // 3 and an answer of 100, the 2 is restored and shown, and the sheet is not marked unless a
    // later step alters the member.
    if (out.refused) {
        size_t i = 0;
        for (const Member& m : members) std::memcpy(m.at, kept[i++].data(), m.size);
        if (show) show(road.page, road.param);
    }
    // Released before Finish, so that the closing preview refresh no longer draws the old values.
    if (held.size()) ReleaseHeldValues(road.param);
    if (road.settle) road.settle(road.page, road.param);
    // The answer of this pass is dropped: it neither sets the refused flag nor undoes anything.
    if (road.secondPass) Pass(road, 0, 0);
    if (road.hint) ShowHintText(road.page, road.param, road.hintId, road.hintMyTab);
    size_t i = 0;
    // Compared only after the passes and the settle step, so their edits to the listed members
    // count too. A change they make to another member is not noticed here.
    for (const Member& m : members) out.changed = out.changed || std::memcmp(m.at, kept[i++].data(), m.size) != 0;
    if (out.changed && !road.popup) MarkChanged(road.page, road.param, road.preset);
    Finish(road);
    return out;
}

ChangeOutcome ChangeValue(const ChangeRoad& road, Member member, LONG value, const ChangeShower& show,
                          std::initializer_list<HeldValue> held) {
    // The lambda may capture by reference because RunChange calls it before returning.
    return RunChange(
        road, {member},
        [&](HWND, SheetPage*) {
            WriteMember(member, value);
            return true;
        },
        show, held);
}

// ---- Typed counts -----------------------------------------------------------------------------------

LONG TypedNumber(HWND page, const TypedCount& c) {
    BOOL ok = FALSE;
    const UINT n = GetDlgItemInt(page, c.edit, &ok, FALSE);
    // An empty box counts as 0, which is out of range whenever the lower limit is above 0.
    return ok ? static_cast<LONG>(n) : 0;
}

bool CountInRange(const TypedCount& c, LONG n) { return n >= c.low && n <= c.high; }

void CountTyped(const ChangeRoad& road, const TypedCount& c, Member member) {
    // The up-down follows a number within its range only: one outside would be cut to the range and
    // written back over the typed text.
    const LONG n = TypedNumber(road.page, c);
    if (CountInRange(c, n)) SendDlgItemMessageW(road.page, c.spin, UDM_SETPOS32, 0, n);
    const LONG old = ReadMember(member);
    BOOL ok = FALSE;
    const INT typed = static_cast<INT>(GetDlgItemInt(road.page, c.edit, &ok, TRUE));
    // Without a readable number the member keeps its last value, so clearing the box to retype
    // does not store 0.
    if (ok) WriteMember(member, typed);
    // The stored values are compared, not the typed one, since the write may have cut the number.
    if (ReadMember(member) != old && !road.popup) MarkChanged(road.page, road.param, road.preset);
    Finish(road);
}

bool CountLeft(const ChangeRoad& road, const TypedCount& c) {
    const LONG answer = Pass(road, static_cast<WORD>(c.edit), c.spin);
    if (road.afterPass) road.afterPass(road.page, road.param);
    // Only 100 holds the user on the edit; 101 continues to the hint and refresh. The typed number
    // stays in the member, as no old value is kept here.
    if (answer == 100) {
        FocusDlgItem(road.page, c.edit);
        SetDlgMsgResultTrue(road.page, road.param);
        return true;
    }
    if (road.hint) ShowHintText(road.page, road.param, road.hintId, road.hintMyTab);
    Finish(road);
    return false;
}

void CountStepped(HWND page, const TypedCount& c, LONG position, LONG delta) {
    LONG low = 0, high = 0;
    SendDlgItemMessageW(page, c.spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    // The limits come from the up-down itself, not from the TypedCount. With a range of 1 to 99,
    // position 99 and a step of 1 give 100, which is cut to 99.
    LONG value = position + delta;
    if (value > high) value = high;
    if (value < low) value = low;
    SetDlgItemInt(page, c.edit, static_cast<UINT>(value), TRUE);
}

bool CountAcceptable(HWND page, const TypedCount& c) {
    // A page without this edit box passes; otherwise the missing number would read as 0 and could
    // block leaving the page.
    if (!GetDlgItem(page, c.edit) || CountInRange(c, TypedNumber(page, c))) return true;
    MsgBoxById(page, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, c.rangeMessage, MB_ICONWARNING | MB_OK, c.low, c.high);
    return false;
}
