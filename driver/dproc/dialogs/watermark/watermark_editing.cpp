// The Watermark Setting dialog's checks and edits of the current watermark: every control read and
// checked, the switch to another item, and each control's change stored through the constraint engine.
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "pages/document/stamp_lists.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "framework/font_names.h"
#include "dialogs/watermark/watermark_dialog_parts.h"
#include "dialogs/watermark/watermark_sample.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/watermark_setting_ids.h"
#include "texts/message_ids.h"

using namespace stampkit;

namespace wmkdlg {

// ---- Checks ----

void SetSharedBits(State& s, DWORD bits) {
    // Bit value 1 stands for shared and 2 for not shared. The dialog state, the engine and the
    // current item's flag change together here, so a later constraint check or switch of item
    // works from one answer.
    s.sharedBits = bits;
    ShareBitsToEngine(s);
    if (const OEMDEV* o = Doc(s))
        if (WatermarkListItem* item = ItemAt(s, o->wWmkListPos)) item->bShared = bits == 1;
}

// Runs before the other checks and writes the title straight into the current record. An empty
// name or one equal to another item's is refused with its own message. lstrcmpW tells upper from
// lower case, so "Draft" and "DRAFT" may stand side by side.
bool CheckName(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return false;
    WCHAR name[62] = {};
    GetDlgItemTextW(s.dlg, kName, name, 62);
    if (!name[0]) {
        Warn(s, 3, 140, 0, 0);
        return false;
    }
    for (LONG i = 0, n = Count(s); i < n; ++i) {
        const WatermarkListItem* item = ItemAt(s, i);
        // The current watermark is skipped because its own item may still hold the same title,
        // which would make an unchanged name look like a duplicate.
        if (i == o->wWmkListPos || !item) continue;
        WCHAR other[32];
        TitleOf(item->record, other);
        if (lstrcmpW(other, name) == 0) {
            MsgBoxByIdEx(s.dlg, MSG_SETTING_ERROR, MSG_NAME_IN_USE, MSG_WATERMARK_NAME_TAKEN, MB_OK | MB_ICONWARNING,
                         name, nullptr);
            return false;
        }
    }
    WatermarkRecord w = o->WmkInfo;
    WriteField(w, offsetof(WatermarkRecord, szWmkTitle), 31, name);
    o->WmkInfo = w;
    return true;
}

// A whole number of the edit within the limits, or the warning with the focus on the edit.
bool CheckedNumber(State& s, int id, LONG low, LONG high, LONG message, LONG* value) {
    // Both limits are allowed values: with 7 to 600, 600 passes and 601 warns. The range is tested
    // only after ReadNumber succeeds, so the caller's value is not judged when the text was no
    // number.
    if (ReadNumber(s.dlg, id, value) && *value >= low && *value <= high) return true;
    Warn(s, 2, message, low, high);
    FocusDlgItem(s.dlg, id);
    return false;
}

// Every control read into the current watermark, in order; the first failure keeps the focus there.
bool ValidateAll(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return false;
    if (!CheckName(s)) {
        FocusDlgItem(s.dlg, kName);
        return false;
    }
    // Copied after CheckName, which has already stored the title; an earlier copy would bring the
    // old title back when it is written. From here on changes gather in `w`, so a failed check
    // leaves the rest of the record as it was.
    WatermarkRecord w = o->WmkInfo;
    WCHAR text[130] = {};
    GetDlgItemTextW(s.dlg, kText, text, 130);
    if (!text[0]) {
        Warn(s, 3, 141, 0, 0);
        FocusDlgItem(s.dlg, kText);
        return false;
    }
    WriteField(w, offsetof(WatermarkRecord, szWmkStr), 128, text);
    HWND font = Item(s, kFont);
    const LRESULT face = SendMessageW(font, CB_GETCURSEL, 0, 0);
    // A list without a selection, or a face name longer than 32 characters, leaves the record's
    // font as it is and does not fail the check.
    if (face >= 0 && SendMessageW(font, CB_GETLBTEXTLEN, static_cast<WPARAM>(face), 0) <= LF_FACESIZE) {
        WCHAR name[LF_FACESIZE + 1] = {};
        SendMessageW(font, CB_GETLBTEXT, static_cast<WPARAM>(face), reinterpret_cast<LPARAM>(name));
        WriteField(w, offsetof(WatermarkRecord, szFontName), 31, name);
    }
    LONG v = 0;
    if (!CheckedNumber(s, kSizeEdit, 7, 600, 70, &v)) return false;
    w.wSize = static_cast<WORD>(v);
    // With no row selected the record keeps its style; the frame below is treated the same way.
    if (const OptionItem* style = Selected(s.dlg, kStyle)) w.nStyle = static_cast<SHORT>(style->nValue);
    if (!CheckedNumber(s, kAngleEdit, -180, 180, 71, &v)) return false;
    w.nAngle = static_cast<SHORT>(v);
    if (s.grey) {
        if (!CheckedNumber(s, kDensityEdit, 0, 255, 74, &v)) return false;
        // Density runs against brightness: 0 gives white (255), 255 gives black (0), and 55 gives
        // the grey level 200.
        const LONG g = 255 - v;
        w.crColor = static_cast<LONG>(RGB(g, g, g));
    } else if (HWND colour = Item(s, kColour); colour) {
        const LRESULT at = SendMessageW(colour, CB_GETCURSEL, 0, 0);
        if (at >= 0) w.crColor = static_cast<LONG>(SendMessageW(colour, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    }
    if (const OptionItem* frame = Selected(s.dlg, kFrame)) w.wFrame = static_cast<WORD>(frame->nValue);
    if (!CheckedNumber(s, kXEdit, -100, 100, 72, &v)) return false;
    w.ptWmkPos.x = v;
    if (!CheckedNumber(s, kYEdit, -100, 100, 72, &v)) return false;
    w.ptWmkPos.y = v;
    // This takes effect at once instead of waiting in `w`, so it comes after the last check that
    // can fail; a refused number then leaves the shared state alone.
    SetSharedBits(s, Checked(s, kShared) ? 1 : 2);
    w.bBkGrnd = Checked(s, kTransparent);
    w.bFstPg = Checked(s, kFirstPage);
    w.bMultiStamp = Checked(s, kRepeat);
    o->WmkInfo = w;
    return true;
}

// The current watermark checked and kept in its item; with `take`, the selected item becomes current.
bool CommitAndSwitch(State& s, bool take) {
    OEMDEV* o = Doc(s);
    if (!o) return false;
    // An empty list has nothing to check, so it counts as success, whereas a filled list without a
    // selection stops the caller.
    if (Count(s) == 0) return true;
    const LONG sel = Selection(s);
    if (sel < 0) return false;
    if (!ValidateAll(s)) return false;
    // The edits go to the item at the stored position, not to the selected one, which may already
    // be the new item. This must come before the load below, which overwrites WmkInfo with the
    // other record.
    if (WatermarkListItem* item = ItemAt(s, o->wWmkListPos)) {
        item->record = o->WmkInfo;
        item->bShared = s.sharedBits == 1;
    }
    // Without `take` the position and the current record stay, and only the item is brought up to
    // date.
    if (take)
        if (WatermarkListItem* item = ItemAt(s, sel)) {
            o->WmkInfo = item->record;
            o->wWmkListPos = static_cast<WORD>(sel);
            s.sharedBits = item->bShared ? 1 : 2;
            ShareBitsToEngine(s);
        }
    return true;
}

void SwitchToSelected(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    // Only the list position is named to RunChange as a changed member, but the switch also
    // replaces the record and the shared bits. The second callback therefore loads those again
    // from the item at that position.
    const ChangeOutcome out = RunChange(
        Road(s, kList), {OEM_MEMBER(o, wWmkListPos)}, [&s](HWND, SheetPage*) { return CommitAndSwitch(s, true); },
        [&s, o](HWND, SheetPage*) {
            // The watermark that was current stays so, with its own values.
            if (const WatermarkListItem* item = ItemAt(s, o->wWmkListPos)) {
                o->WmkInfo = item->record;
                s.sharedBits = item->bShared ? 1 : 2;
                ShareBitsToEngine(s);
            }
            Reselect(s);
        });
    // The list shows the clicked row before the checks have run, so a stopped switch has to set
    // the selection back to the watermark that is still current.
    if (out.stopped) {
        Reselect(s);
        return;
    }
    RefreshAll(s);
}

// ---- Editing ----

// A control's change stored, checked by the constraint engine and put back when refused.
template <class Store>
void Attribute(State& s, int id, Store store, bool sample) {
    OEMDEV* o = Doc(s);
    // `filling` is nonzero while the dialog writes its own controls; the notifications this causes
    // must not be stored as edits by the user.
    if (!o || s.filling) return;
    ChangeRoad road = Road(s, static_cast<WORD>(id));
    // With `sample` false the caller redraws the sample itself, as OnCheckBox does once it knows
    // whether the record really changed.
    if (sample) road.settle = [&s](HWND, SheetPage*) { Sample(s); };
    if (RunChange(
            road, {OEM_MEMBER(o, WmkInfo)},
            [&](HWND, SheetPage*) {
                // `store` works on a copy, so when it returns false WmkInfo has not been touched.
                WatermarkRecord w = o->WmkInfo;
                if (!store(w)) return false;
                o->WmkInfo = w;
                return true;
            },
            [&s](HWND, SheetPage*) { ShowControls(s); })
            .stopped)
        return;
    EnableRules(s);
}

void OnCheckBox(State& s, int id) {
    OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    // Kept because Attribute returns nothing: comparing the record before and after is how a
    // refused change is told from a stored one.
    const WatermarkRecord before = o->WmkInfo;
    const BYTE on = Checked(s, id) ? 1 : 0;
    Attribute(
        s, id,
        [&](WatermarkRecord& w) {
            if (id == kTransparent)
                w.bBkGrnd = on;
            else if (id == kFirstPage)
                w.bFstPg = on;
            else
                w.bMultiStamp = on;
            return true;
        },
        false);
    if (!SameRecord(before, o->WmkInfo)) {
        TellChanged(s);
        // The sample picture depends on the transparent and repeat flags but not on the first-page
        // flag, so that box needs no redraw.
        if (id != kFirstPage) Sample(s);
    }
}

void OnColour(State& s) {
    HWND combo = Item(s, kColour);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    OEMDEV* o = Doc(s);
    if (at < 0 || !o) return;
    DWORD colour = static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    // Entries from kPickedColour upward open the colour dialog; the others carry their colour in
    // the item data and are stored directly.
    if (colour >= kPickedColour) {
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = s.dlg;
        cc.rgbResult = static_cast<COLORREF>(o->WmkInfo.crColor) & 0xFFFFFF;
        cc.lpCustColors = WatermarkCustomColours();
        cc.Flags = CC_RGBINIT;
        // The combo box already shows the picked entry at this point, so cancelling has to select
        // the record's colour again.
        if (!ChooseColorW(&cc)) {
            SelectColour(s);
            return;
        }
        // The top byte is set to FF, so a picked black becomes 0xFF000000 and differs from a plain
        // 0. The byte also reaches crColor, so code that needs the bare colour must mask it off,
        // as done for rgbResult above.
        colour = (cc.rgbResult & 0xFFFFFF) | 0xFF000000u;
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(colour));
        InvalidateRect(combo, nullptr, TRUE);
    }
    Attribute(
        s, kColour,
        [&](WatermarkRecord& w) {
            w.crColor = static_cast<LONG>(colour);
            return true;
        },
        true);
}

void OnOption(State& s, int id) {
    const OptionItem* row = Selected(s.dlg, id);
    if (!row) return;
    const LONG value = row->nValue;
    Attribute(
        s, id,
        [&](WatermarkRecord& w) {
            // Any id other than kStyle is stored as the frame, so a new option list needs its own
            // branch here.
            if (id == kStyle)
                w.nStyle = static_cast<SHORT>(value);
            else
                w.wFrame = static_cast<WORD>(value);
            return true;
        },
        true);
}

void OnFont(State& s) {
    HWND font = Item(s, kFont);
    const LRESULT at = SendMessageW(font, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is tested first: 32 characters and the
    // terminator just fill the 33 places of `face`.
    if (at < 0 || SendMessageW(font, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) > LF_FACESIZE) return;
    WCHAR face[LF_FACESIZE + 1] = {};
    SendMessageW(font, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
    Attribute(
        s, kFont,
        [&](WatermarkRecord& w) {
            WriteField(w, offsetof(WatermarkRecord, szFontName), 31, face);
            return true;
        },
        true);
}

void OnShared(State& s) {
    if (s.filling) return;
    const DWORD old = s.sharedBits;
    // The shared state lies outside WatermarkRecord, so Attribute cannot handle it. The new bits
    // are set first because the constraints are asked about the new state; a refusal puts both the
    // bits and the check box back.
    SetSharedBits(s, Checked(s, kShared) ? 1 : 2);
    if (Refused(Constraints(s, kShared))) {
        SetSharedBits(s, old);
        CheckDlgButton(s.dlg, kShared, old == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    InvalidateRect(List(s), nullptr, TRUE);
    Hint(s);
    EnableRules(s);
}

// The edit's text cut at its first character that is no digit (nor minus, when signed), read when whole.
bool TrimmedNumber(State& s, int id, bool sign, LONG* value) {
    WCHAR text[16] = {};
    GetDlgItemTextW(s.dlg, id, text, 16);
    size_t i = 0;
    while (text[i] && ((text[i] >= u'0' && text[i] <= u'9') || (sign && text[i] == u'-'))) ++i;
    // The scan ends early only at a foreign character: "12a" stops at index 2 and is trimmed,
    // "123" is left alone. A minus passes at any place when signed, so "1-2" is left for
    // ReadNumber to judge.
    if (text[i]) {
        // Rewriting the edit's text raises a change notification; the raised count makes OnNumber
        // ignore it instead of running again inside itself.
        ++s.filling;
        TrimNumericEditText(s.dlg, id, text, sign, FALSE);
        --s.filling;
    }
    return ReadNumber(s.dlg, id, value);
}

void OnNumber(State& s, int id) {
    OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    LONG v = 0;
    const bool sign = id != kSizeEdit && id != kDensityEdit;
    // Runs while the user is typing, so bad values are passed over without a message. Typing 12 as
    // the size first gives 1, which is below 7 and skipped, then 12, which is stored. ValidateAll
    // gives the warnings later.
    if (!TrimmedNumber(s, id, sign, &v)) return;
    WatermarkRecord w = o->WmkInfo;
    switch (id) {
        case kSizeEdit:
            if (v < 7 || v > 600) return;
            w.wSize = static_cast<WORD>(v);
            break;
        case kAngleEdit:
            if (v < -180 || v > 180) return;
            w.nAngle = static_cast<SHORT>(v);
            break;
        case kXEdit:
            if (v < -100 || v > 100) return;
            w.ptWmkPos.x = v;
            SendMessageW(Item(s, kXBar), TBM_SETPOS, TRUE, v);
            break;
        case kYEdit:
            if (v < -100 || v > 100) return;
            w.ptWmkPos.y = v;
            // A vertical track bar has its smallest position at the top, while a larger y moves
            // the watermark up, so the sign is turned: y = 30 puts the bar at -30.
            SendMessageW(Item(s, kYBar), TBM_SETPOS, TRUE, -v);
            break;
        case kDensityEdit: {
            if (v < 0 || v > 255) return;
            const LONG g = 255 - v;
            w.crColor = static_cast<LONG>(RGB(g, g, g));
            SendMessageW(Item(s, kDensityBar), TBM_SETPOS, TRUE, v);
            RedrawSwatch(s);
            break;
        }
        default: return;
    }
    o->WmkInfo = w;
    Sample(s);
}

void OnName(State& s) {
    const OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    HWND list = List(s);
    const LONG pos = o->wWmkListPos;
    WatermarkListItem* item = ItemAt(s, pos);
    if (!item) return;
    WCHAR name[62] = {}, shown[62];
    GetDlgItemTextW(s.dlg, kName, name, 62);
    ListText(list, pos, shown);
    // Only the list row is brought in line with the edit here; the record's title waits for
    // CheckName. Equal text ends early and spares the row's replacement.
    if (lstrcmpW(name, shown) == 0) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // A list box cannot change a row's text in place, so the row is deleted and inserted again.
    // That loses its item pointer and the selection, and both are set again before drawing is
    // switched back on.
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(pos), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(name));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(pos), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

LONG TextLimit(const State& s) { return IsSessionTracking(s.session) ? 256 : 128; }

void OnText(State& s) {
    OEMDEV* o = Doc(s);
    if (!o || s.filling) return;
    CheckTextBoxChars(s.dlg, s.session, kText, TextLimit(s));
    WCHAR text[130] = {};
    // Read after CheckTextBoxChars, so what that check leaves in the box is what gets stored.
    // Empty text is accepted while typing and refused only by ValidateAll.
    GetDlgItemTextW(s.dlg, kText, text, 130);
    WatermarkRecord w = o->WmkInfo;
    WriteField(w, offsetof(WatermarkRecord, szWmkStr), 128, text);
    o->WmkInfo = w;
    Sample(s);
}

// A track bar moved: its up-down and edit follow, and the value is stored.
void OnTrack(State& s, HWND bar) {
    const LONG pos = static_cast<LONG>(SendMessageW(bar, TBM_GETPOS, 0, 0));
    if (bar == Item(s, kXBar)) {
        SetSpin(s, kXSpin, pos);
        SetNumber(s.dlg, kXEdit, pos);
    } else if (bar == Item(s, kYBar)) {
        // The bar's position is the negated y, as in OnNumber: a bar at -30 shows 30 in the edit.
        SetSpin(s, kYSpin, -pos);
        SetNumber(s.dlg, kYEdit, -pos);
    } else if (bar == Item(s, kDensityBar)) {
        SetSpin(s, kDensitySpin, pos);
        SetNumber(s.dlg, kDensityEdit, pos);
    }
}

}  // namespace wmkdlg
