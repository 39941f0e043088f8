// The middle-server login form laid out in pixels: rows of 480 pixels that wrap into a new column
// before the form grows past 600 pixels, filled from the user's last input.
#include "dialogs/device/middle_server_dialog.h"
#include "dialogs/device/middle_server_fields.h"

#include <type_traits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "dialogs/device/auth_popups.h"
#include "device/bidi_exports.h"
#include "device/control_info.h"
#include "device/devcom_area.h"
#include "device/qrvx_client.h"
#include "device/user_store.h"
#include "devoption.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "model_data.h"
#include "oemdev.h"
#include "password_codec.h"
#include "proc_state.h"
#include "qrvx_com_block.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/strings.h"
#include "ids/basics_ids.h"

namespace middle_server {

// Position is in client pixels of the dialog. A control missing from the dialog is passed over, so
// callers needn't check. The move asks for no repaint, and the control is shown but not enabled;
// EnableFields settles that later.
void Place(HWND dlg, int id, int x, int y, int cx, int cy) {
    if (HWND c = GetDlgItem(dlg, id)) {
        MoveWindow(c, x, y, cx, cy, FALSE);
        ShowWindow(c, SW_SHOW);
    }
}
// The control is disabled as well as hidden, so a part that was hidden here stays disabled until
// EnableFields lists its id.
void Hide(HWND dlg, int id) {
    if (HWND c = GetDlgItem(dlg, id)) {
        ShowWindow(c, SW_HIDE);
        EnableWindow(c, FALSE);
    }
}

// Width in pixels of the text in the dialog's own font. Without that font selected, the device
// context would measure with its default one and the columns would not fit the labels. Without a
// device context the result is 0, which leaves the minimum widths of MeasureDate in force.
int TextWidth(HWND dlg, const WCHAR* text) {
    HDC dc = GetDC(dlg);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dlg, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    return size.cx;
}

// The text of part code 1 to 8 of the second display table.
void PartText(int code, WCHAR (&out)[DISP_STRING_CHARS + 1]) {
    // The result is an empty string when the table is not found or has no such code. The search
    // ends at the entry whose first id is 0.
    out[0] = 0;
    const DispStringEntry* t = FindDispTable("Dlg_InterimAuthenticSetting", 2);
    for (; t && t->nIds[0] != 0; ++t)
        if (t->nIds[0] == code) {
            lstrcpynW(out, t->szText, DISP_STRING_CHARS + 1);
            return;
        }
}

// Column widths shared by all date fields of the form: part for each of year, month, day, hour and
// minute, zone for the time zone list.
struct DateWidths {
    int part, zone;
};
// Starts from minimum widths and grows them to the widest label, so it measures the label texts of
// codes 1 to 5 for the parts and of code 6 for the zone.
DateWidths MeasureDate(HWND dlg) {
    DateWidths w = {48, 96};
    WCHAR text[DISP_STRING_CHARS + 1];
    for (int code = 1; code <= 5; ++code) {
        PartText(code, text);
        const int cx = TextWidth(dlg, text);
        if (cx > w.part) w.part = cx;
    }
    PartText(6, text);
    const int cx = TextWidth(dlg, text);
    if (cx > w.zone) w.zone = cx;
    // The fixed gaps take 144 pixels. With part 120 and zone 100 the row would need 100 + 600 +
    // 144 = 844, so both fall back to 109, which gives 109 + 545 + 144 = 798 and stays within 800.
    // Longer labels are then cut off by their controls.
    if (w.zone + 5 * w.part + 144 > 800) w.part = w.zone = 109;
    return w;
}

// A date field at column x, row y; its right edge. The bottom is y + 72.
int PlaceDate(HWND dlg, const MiddleServerFieldNode* n, int x, int y, const DateWidths& w) {
    // The parts run from left to right with p as the running edge. With every part present, x = 18
    // and widths 48 and 96, year starts at 24, month at 90, day at 156, hour at 228, minute at 294
    // and the zone at 366.
    const BYTE format = DateFormat(n);
    const int labelY = y + 20, entryY = y + 40, h = 19;
    for (int part = 0; part < 6; ++part)
        if (!HasPart(format, part)) Hide(dlg, DateLabel(n, part)), Hide(dlg, DateEdit(n, part));
    // All three separators are hidden first; those between parts the format has are shown again by
    // the Place calls below.
    for (int s = 0; s < 3; ++s) Hide(dlg, DateSeparator(n, s));
    // Puts a label above its entry. Part 5 is a combo box, whose height includes the dropped list,
    // hence 240 instead of the height of one line.
    auto part = [&](int index, int px, int cx) {
        Place(dlg, DateLabel(n, index), px, labelY, cx, h);
        Place(dlg, DateEdit(n, index), px, entryY, cx, index == 5 ? 240 : h);
    };
    int p = x + 5;
    if (HasPart(format, 0)) part(0, x + 6, w.part), p = x + 6 + w.part;
    if (HasPart(format, 1)) {
        Place(dlg, DateSeparator(n, 0), p + 1, entryY, 16, h);
        p += 17;
        part(1, p + 1, w.part);
        p += w.part + 1;
    }
    if (HasPart(format, 2)) {
        Place(dlg, DateSeparator(n, 1), p + 1, entryY, 16, h);
        p += 17;
        part(2, p + 1, w.part);
        p += w.part + 25;
    }
    if (HasPart(format, 3)) part(3, p, w.part);
    if (HasPart(format, 4)) {
        Place(dlg, DateSeparator(n, 2), p + w.part + 1, entryY, 16, h);
        part(4, p + w.part + 18, w.part);
    }
    if (HasPart(format, 5)) part(5, p + 2 * w.part + 42, w.zone);
    // At least a normal row wide. Room for hour, minute and zone is counted even if the format
    // lacks them. With widths of 109 and x = 18, p ends at 411 and the right edge is 411 + 218 +
    // 109 + 48 = 786 instead of 498.
    const int right = x + kRowWidth > p + 2 * w.part + w.zone + 48 ? x + kRowWidth : p + 2 * w.part + w.zone + 48;
    Place(dlg, n->nGroupId, x, y, right - x, 72);
    return right;
}

// A field at column x, row y: its bottom; *right its right edge.
int PlaceField(HWND dlg, const MiddleServerFieldNode* n, int x, int y, const DateWidths& w, int* right) {
    *right = x + kRowWidth;
    switch (n->nKind) {
        case 1:
        case 2:
        case 9:
        case 10:
            // Nothing is placed, and y - 5 cancels the gap of 5 that Layout adds, so the next
            // field takes this same row.
            if (!HasEdit(n)) return y - 5;
            Place(dlg, n->nLabelId, x, y, kRowWidth, 15);
            Place(dlg, n->nFirstId, x, y + 16, kRowWidth, 19);
            return y + 35;
        case 3:
            Place(dlg, n->nGroupId, x, y, kRowWidth, 65);
            Place(dlg, n->nFirstId, x + 8, y + 18, kRowWidth - 24, 17);
            Place(dlg, n->nFirstId + 1, x + 8, y + 37, kRowWidth - 24, 17);
            return y + 65;
        case 4: *right = PlaceDate(dlg, n, x, y, w); return y + 72;
        case 5:
            Hide(dlg, n->nLabelId);
            Place(dlg, n->nFirstId, x, y, kRowWidth, 15);
            return y + 15;
        case 6: {
            Place(dlg, n->nLabelId, x, y, kRowWidth, 15);
            // The list keeps the height it has now, or gets 19 if that can't be measured. It is
            // measured again after the move because a combo box may settle on a height of its own,
            // and the next field must start below the real one.
            RECT r = {};
            HWND list = GetDlgItem(dlg, n->nFirstId);
            if (list) GetWindowRect(list, &r);
            Place(dlg, n->nFirstId, x, y + 16, kRowWidth, r.bottom - r.top > 0 ? r.bottom - r.top : 19);
            if (list) GetWindowRect(list, &r);
            return y + 16 + (r.bottom - r.top > 0 ? r.bottom - r.top : 19);
        }
        default: return y - 5;
    }
}

// ---- filling -------------------------------------------------------------------------------------

void FillText(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    if (!HasEdit(n)) return;
    // A number gets 11 characters, enough for -2147483648 with its sign.
    SendDlgItemMessageW(dlg, n->nFirstId, EM_LIMITTEXT, n->nKind == 2 ? kNumberChars : kTextChars, 0);
    // At print time a masked value whose attributes call for it is typed again.
    const bool retype = p->bStandalone && Masked(n) && (DisplayAttr(n) == 1 || DisplayAttr(n) == 3) &&
                        (InputAttr(n) == 1 || InputAttr(n) == 3);
    const BYTE* e = StoredEntry(p->pInput, n);
    char value[402] = {};
    if (e && !retype) Decode(p->hPrinter, e, n->nKind == 2 ? kShortSlot : kTextSlot, value);
    // Set even when value is empty, so a field without a stored entry, or one to be typed again,
    // starts with an empty box.
    SetUtf8(dlg, n->nFirstId, value);
    Wipe(value, sizeof value);
}

void FillYesNo(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    WCHAR label[40];
    // The parameters hold two labels of 32 bytes each: bytes 1 to 32 for the first button, 33 to
    // 64 for the second.
    Utf8Text(n->pParams + 1, 32, label, 40);
    SetDlgItemTextW(dlg, n->nFirstId, label);
    Utf8Text(n->pParams + 33, 32, label, 40);
    SetDlgItemTextW(dlg, n->nFirstId + 1, label);
    const BYTE* e = StoredEntry(p->pInput, n);
    char value[402] = {};
    if (e) Decode(p->hPrinter, e, kShortSlot, value);
    // Without a stored entry the first button is chosen. A stored value that reads as 0, including
    // one that decodes to no digits, chooses the second.
    const bool first = !e || std::atoi(value) != 0;
    CheckDlgButton(dlg, n->nFirstId, first ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, n->nFirstId + 1, first ? BST_UNCHECKED : BST_CHECKED);
}

void FillDate(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    const BYTE* e = StoredEntry(p->pInput, n);
    const bool empty = !e && ZoneMode(n) == 1;
    for (int part = 0; part < 5; ++part) {
        // Four characters for the year, two for month, day, hour and minute.
        SendDlgItemMessageW(dlg, DateEdit(n, part), EM_LIMITTEXT, part == 0 ? 4 : 2, 0);
        char value[402] = {};
        if (e && !empty) Decode(p->hPrinter, e, kDateSlots[part], value);
        SetUtf8(dlg, DateEdit(n, part), value);
    }
    HWND zone = GetDlgItem(dlg, DateEdit(n, 5));
    if (!zone) return;
    SendMessageW(zone, CB_RESETCONTENT, 0, 0);
    // Each row carries a pointer to its entry in g_zones, not a copy, so the row's offset can be
    // read from the item data. BuildTimeZones must have run before the texts are added.
    for (TimeZone& z : g_zones) {
        const LRESULT at = SendMessageW(zone, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(z.text));
        if (at >= 0) SendMessageW(zone, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&z));
    }
    // Row 0 stays chosen when there is no entry, the hours are empty or no zone matches.
    LRESULT chosen = 0;
    if (e) {
        char hours[402], minutes[402];
        Decode(p->hPrinter, e, kDateSlots[5], hours);
        Decode(p->hPrinter, e, kDateSlots[6], minutes);
        if (hours[0]) {
            const long h = std::strtol(hours, nullptr, 10);
            long m = std::strtol(minutes, nullptr, 10);
            // The number 0 has lost the minus sign of "-0", so the sign moves to the minutes: "-0"
            // and "30" give -30.
            if (h == 0 && hours[0] == '-') m = -m;
            // Hours and minutes are packed as in TimeZone: 5 and 30 give 0x0005001E. The cast to
            // WORD keeps the sign bits of negative minutes from spilling into the hours.
            const LONG value =
                static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(h)) << 16) | static_cast<WORD>(m));
            // The index into g_zones is used directly as the row to select, so the list has to
            // keep the table's order.
            for (int i = 1; i < 52; ++i)
                if (g_zones[i].value == value) chosen = i;
        }
    }
    SendMessageW(zone, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void FillList(HWND dlg, const MiddleServerDlgParam* p, const MiddleServerFieldNode* n) {
    HWND list = GetDlgItem(dlg, n->nFirstId);
    if (!list) return;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const BYTE* e = StoredEntry(p->pInput, n);
    char key[402] = {};
    if (e) Decode(p->hPrinter, e, kListSlot, key);
    // A stored entry with 0 here stands for no choice: an empty row is added ahead of the items
    // and selected, and the key is not compared.
    const bool blank = e && Read<LONG>(e + 72) == 0;
    // -1 leaves the list without a selection, as when nothing is stored or the stored key matches
    // no item.
    LRESULT chosen = -1;
    if (blank) chosen = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    // The item data 0 tells the empty row apart from real items, whose data is a pointer.
    if (blank && chosen >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(chosen), 0);
    const size_t count = ListCount(n);
    for (size_t i = 0; i < count; ++i) {
        const BYTE* item = ListItem(n, i);
        WCHAR text[130];
        Utf8Text(item + 32, 128, text, 130);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at < 0) continue;
        // The row refers to the item where it lies, so that memory must last as long as the list
        // uses it.
        SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
        // The key may fill all 32 bytes without a terminator; the 33rd byte supplies it for the
        // comparison.
        char itemKey[33] = {};
        std::memcpy(itemKey, item, 32);
        // The row number is taken from the list and not from i, because the two drift apart once
        // an add has failed. If several items match, the last one wins.
        if (e && !blank && key[0] && SameTextNoCase(itemKey, key)) chosen = at;
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void FillValues(HWND dlg, MiddleServerDlgParam* p) {
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_InterimAuthenticSetting", 1));
    // The box is the reverse of the setting: 0 means the public user is chosen. EnableFields reads
    // this box, so it has to be set before.
    CheckDlgButton(dlg, kPublicUser, p->pSettings->bRecipientUser == 0 ? BST_CHECKED : BST_UNCHECKED);
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        switch (n->nKind) {
            case 1:
            case 2:
            case 9:
            case 10: FillText(dlg, p, n); break;
            case 3: FillYesNo(dlg, p, n); break;
            case 4: {
                WCHAR text[DISP_STRING_CHARS + 1];
                // Part numbers start at 0 and text codes at 1, so part 0 takes code 1 and the
                // zone, part 5, takes code 6.
                for (int part = 0; part < 6; ++part)
                    PartText(part + 1, text), SetDlgItemTextW(dlg, DateLabel(n, part), text);
                // Code 7 is the text between year, month and day, code 8 the one between hour and
                // minute.
                PartText(7, text);
                SetDlgItemTextW(dlg, DateSeparator(n, 0), text);
                SetDlgItemTextW(dlg, DateSeparator(n, 1), text);
                PartText(8, text);
                SetDlgItemTextW(dlg, DateSeparator(n, 2), text);
                FillDate(dlg, p, n);
                break;
            }
            case 5: {
                const BYTE* e = StoredEntry(p->pInput, n);
                char value[402] = {};
                if (e) Decode(p->hPrinter, e, kTextSlot, value);
                SetUtf8(dlg, n->nFirstId, value);
                break;
            }
            case 6: FillList(dlg, p, n); break;
            default: break;
        }
    }
}

// Shown or hidden by the field's attributes; disabled while the public user is chosen.
void EnableFields(HWND dlg, const MiddleServerDlgParam* p) {
    const bool publicUser = IsDlgButtonChecked(dlg, kPublicUser) == BST_CHECKED;
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        // A date field needs the most room: 6 labels, 6 entries, 3 separators and the group make
        // 16 ids.
        int ids[20], count = 0;
        switch (n->nKind) {
            case 1:
            case 2:
            case 9:
            case 10:
                if (HasEdit(n)) ids[count++] = n->nLabelId, ids[count++] = n->nFirstId;
                break;
            case 3: ids[count++] = n->nGroupId, ids[count++] = n->nFirstId, ids[count++] = n->nFirstId + 1; break;
            case 4: {
                // Lists just the parts and separators the format has, by the same tests as
                // PlaceDate; any other id would bring back a control that was hidden there.
                const BYTE format = DateFormat(n);
                for (int part = 0; part < 6; ++part)
                    if (HasPart(format, part)) ids[count++] = DateLabel(n, part), ids[count++] = DateEdit(n, part);
                if (HasPart(format, 1)) ids[count++] = DateSeparator(n, 0);
                if (HasPart(format, 2)) ids[count++] = DateSeparator(n, 1);
                if (HasPart(format, 4)) ids[count++] = DateSeparator(n, 2);
                ids[count++] = n->nGroupId;
                break;
            }
            case 5: ids[count++] = n->nFirstId; break;
            case 6: ids[count++] = n->nLabelId, ids[count++] = n->nFirstId; break;
            default: break;
        }
        // An input attribute of 4 leaves the field visible but disabled, as the public user does
        // for all fields.
        const bool hidden = Hidden(n), enabled = !publicUser && InputAttr(n) != 4;
        for (int i = 0; i < count; ++i) {
            HWND c = GetDlgItem(dlg, ids[i]);
            if (!c) continue;
            // Placing a field shows its controls without asking Hidden, so this has to run after
            // Layout.
            ShowWindow(c, hidden ? SW_HIDE : SW_SHOW);
            EnableWindow(c, !hidden && enabled);
        }
    }
}

void UpdateButtons(HWND dlg, const MiddleServerDlgParam* p) {
    // With neither fields nor a definition there is no other choice to offer, so the public user
    // box is locked in its present state.
    if (!p->pFields && p->bNoDefinition) EnableWindow(GetDlgItem(dlg, kPublicUser), FALSE);
    const ModelData* m = ProcModel();
    HWND verify = GetDlgItem(dlg, kVerify);
    if (m && m->AuthenticationVerify) {
        QrvxComBlock* block = nullptr;
        // The work area is raw bytes, so the block's pointer is copied out instead of read through
        // a cast that would assume alignment. Without a work area block stays null and Verify is
        // disabled.
        if (p->pWorkArea) std::memcpy(&block, p->pWorkArea + PAGE_CONTEXT_COM_BLOCK, sizeof block);
        // Verify needs both cached flags of the block, and either a user authentication kind other
        // than 0 or account tracking switched on.
        const bool on = block && block->bConfigurationCached && block->bCapabilityCached &&
                        (GetUserAuthKind(p->pDevOption) != 0 || IsDevAccountTrackOn(p->pDevOption));
        EnableWindow(verify, on);
    } else {
        ShowWindow(verify, SW_HIDE);
        EnableWindow(verify, FALSE);
    }
    EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
}

// ---- layout --------------------------------------------------------------------------------------

void Layout(HWND dlg, const MiddleServerDlgParam* p) {
    Place(dlg, kPublicUser, 10, 17, kRowWidth, 15);
    RECT window = {}, check = {};
    GetWindowRect(dlg, &window);
    GetWindowRect(GetDlgItem(dlg, kPublicUser), &check);
    // Distance from the window's outer top edge to the check box. As the box lies at client row
    // 17, this carries the height of the caption and border into the limits below.
    const int checkTop = check.top - window.top;
    const DateWidths widths = MeasureDate(dlg);
    // widest and lowest collect the extent over all columns. lowest starts so that a form without
    // fields still gets its button row, with c = 57.
    int x = 18, y = kTop, widest = 0, lowest = kTop - 5;
    for (const MiddleServerFieldNode* n = p->pFields; n; n = n->pNext) {
        int right = 0;
        // Placed first and judged afterwards, since the height is known only then. If checkTop is
        // 40, a field wraps once its bottom passes 536. One that already stands at the top of a
        // column stays there, however tall it is.
        int bottom = PlaceField(dlg, n, x, y, widths, &right);
        // A field that would reach past the limit moves whole to the top of a new column.
        if (y != kTop && bottom + 5 + checkTop + 19 > kColumnLimit) {
            // The new column clears the widest field so far and the one being moved: a right edge
            // of 498 puts it at 518.
            x = (widest > right ? widest : right) + 20;
            y = kTop;
            // The second call moves the same controls again and replaces both bottom and right
            // with their values in the new column.
            bottom = PlaceField(dlg, n, x, y, widths, &right);
        }
        if (right > widest) widest = right;
        if (bottom > lowest) lowest = bottom;
        y = bottom + 5;
    }
    // One column ends at 498, so the frame takes its minimum of 500 and the window 525. A second
    // column ending at 998 gives 996 and 1021.
    const int frameWidth = widest - 2 < 500 ? 500 : widest - 2;
    const int width = p->pFields ? frameWidth + 25 : 498;
    const int c = lowest + 5;
    // The frame ends above Verify and inside the dialog, also when the form has no fields.
    Place(dlg, kFrame, 10, 37, p->pFields ? frameWidth : width - 35, c + 5 - 37);
    Place(dlg, kVerify, width - 195, c + 10, 170, 19);
    Place(dlg, kSeparator, 10, c + 39, width - 35, 1);
    Place(dlg, IDOK, width - 195, c + 45, 80, 19);
    Place(dlg, IDCANCEL, width - 105, c + 45, 80, 19);
    // c + 64 is the lower edge of OK and Cancel; checkTop - 5 adds the caption and border above
    // the client area plus 12 pixels for the space below.
    const int height = checkTop - 5 + c + 64;
    RECT desk = {};
    GetWindowRect(GetDesktopWindow(), &desk);
    SetWindowPos(dlg, nullptr, desk.left + ((desk.right - desk.left) - width) / 2,
                 desk.top + ((desk.bottom - desk.top) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR Init(HWND dlg, LPARAM lp) {
    // Kept hidden and disabled while the controls are filled and moved, so the intermediate states
    // don't show.
    ShowWindow(dlg, SW_HIDE);
    EnableWindow(dlg, FALSE);
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    auto* p = reinterpret_cast<MiddleServerDlgParam*>(lp);
    // Every later step reads the parameter record, so without it or its settings the dialog ends
    // as cancelled.
    if (!p || !p->pSettings) return EndDialog(dlg, IDCANCEL), TRUE;
    // Comes before the filling, which copies the zone texts into the lists.
    BuildTimeZones();
    FillValues(dlg, p);  // the part labels first: the date layout measures them
    Layout(dlg, p);
    EnableFields(dlg, p);
    UpdateButtons(dlg, p);
    SetCursor(old);
    ShowWindow(dlg, SW_SHOW);
    EnableWindow(dlg, TRUE);
    return TRUE;
}

}  // namespace middle_server
