// The middle-server login form. The device describes up to ten fields; the template is written in
// memory from that description, every control is then moved in pixels (rows of 480 pixels that wrap
// into a new column before the form grows past 600 pixels), filled from the user's last input and,
// on OK, stored back as the working input "InterimUITmp" that the print-time login sends. Values are
// kept encoded at all times; the plain texts live only in the controls and in wiped buffers.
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
#include "base/session_accessors.h"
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
#include "texts/message_ids.h"

using namespace middle_server;

namespace {

// ---- the template --------------------------------------------------------------------------------

LONG ControlsOf(const MiddleServerFieldNode* n) {
    // Sizes the template, so each figure must be at least the number of items the builder writes
    // for that kind. A date has 6 labels, 5 edits, 3 separators, a list and a group box, which
    // makes 16.
    switch (n->nKind) {
        case 1:
        case 2:
        case 5:
        case 6:
        case 9:
        case 10: return 2;
        case 3: return 3;
        case 4: return 16;
        default: return 0;
    }
}

// Each kind has its parameters at its own offset in the field. An unlisted kind gets null, so
// pParams may be read only after the kind is known.
const BYTE* ParamsOf(const BYTE* field) {
    switch (field[kKind]) {
        case 1: return field + kParams1;
        case 2: return field + kParams2;
        case 3: return field + kParams3;
        case 4: return field + kParams4;
        case 5: return field + kParams5;
        case 6: return field + kParams6;
        case 9: return field + kParams9;
        case 10: return field + kParams10;
        default: return nullptr;
    }
}

void FreeNodes(MiddleServerFieldNode* n) {
    while (n) {
        MiddleServerFieldNode* next = n->pNext;
        delete n;
        n = next;
    }
}

// Copies the text with its terminating zero and returns the position just after it, without
// aligning it.
BYTE* WriteWide(BYTE* at, const WCHAR* text) {
    const size_t n = static_cast<size_t>(lstrlenW(text)) + 1;
    std::memcpy(at, text, n * sizeof(WCHAR));
    return at + n * sizeof(WCHAR);
}

}  // namespace

DLGTEMPLATE* BuildMiddleServerDlgTemplate(HWND, MiddleServerDlgParam* param) {
    // Writes the template and, on the way, gives each node its control ids. Validation and storing
    // find their controls through these ids, so they depend on this having run.
    if (!param) return nullptr;
    LONG controls = 0;
    for (const MiddleServerFieldNode* n = param->pFields; n; n = n->pNext) controls += ControlsOf(n);
    // The 6 are the form's own controls: public user, frame, Verify, separator, OK and CANCEL.
    // Each control is allowed 242 bytes and the header 94. One text and one date give (6 + 2 + 16)
    // * 242 + 94 = 5902 bytes. Longer titles or added controls must stay within this, since the
    // writes are not checked against the size.
    const size_t size = static_cast<size_t>(6 + controls) * 242 + 94;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* base = static_cast<BYTE*>(handle ? GlobalLock(handle) : nullptr);
    if (!base) {
        if (handle) GlobalFree(handle);
        return nullptr;
    }
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
    const DWORD exStyle = WS_EX_TOPMOST;
    std::memcpy(base, &style, 4);
    std::memcpy(base + 4, &exStyle, 4);
    // Position and size; the height at offset 16 and the item count at offset 8 are filled in at
    // the end, once the fields are laid out.
    const SHORT box[4] = {22, 17, 180, 23};
    std::memcpy(base + 10, box, 8);
    BYTE* at = base + 18 + 4;  // no menu, the default class
    at = WriteWide(at, u"???");
    const WORD points = 9;
    std::memcpy(at, &points, 2);
    at = WriteWide(at + 2, u"MS Shell Dlg");
    // Windows expects each item on a 4-byte boundary. The header ends at offset 58 here, so the
    // first item starts at 60.
    at = base + ((at - base + 3) & ~static_cast<ptrdiff_t>(3));
    WORD items = 0;
    // These are the predefined class atoms of dialog templates, passed in pointer form and not
    // addresses to read from.
    const void* kButton = reinterpret_cast<const void*>(0x80);
    const void* kEdit = reinterpret_cast<const void*>(0x81);
    const void* kStatic = reinterpret_cast<const void*>(0x82);
    const void* kCombo = reinterpret_cast<const void*>(0x85);
    // Writing through this one helper keeps the item count equal to what was written; a wrong
    // count would drop controls or make Windows read past the last one.
    auto item = [&](const WCHAR* title, int id, const void* cls, DWORD s, SHORT x, SHORT y, SHORT cx, SHORT cy) {
        at = WriteDialogItem(at, title, static_cast<WORD>(id), cls, s, x, y, cx, cy);
        ++items;
    };
    item(u"Public user", kPublicUser, kButton, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 9, 13, 168, 10);
    item(u"", kFrame, kButton, BS_GROUPBOX | WS_VISIBLE, 5, 17, 500, 17);
    // Each kind counts up from its own base. The bases are 500 apart, while ten dates use 100
    // label ids and 60 input ids, so the ranges do not meet. The base for radios must be even for
    // the pairing by lowest bit in Command.
    int labels = 1000, texts = 1500, numbers = 2000, radios = 2500, dates = 3000, lists = 3500, nines = 4500,
        tens = 5000;
    SHORT y = 40;
    for (MiddleServerFieldNode* n = param->pFields; n; n = n->pNext) {
        WCHAR label[80];
        LabelOf(n, label);
        const SHORT labelWidth = static_cast<SHORT>(5 * lstrlenW(label));
        switch (n->nKind) {
            case 1:
            case 2:
            case 9:
            case 10: {
                // A field without an edit gets no controls and its ids stay 0, though it still
                // takes its 24 units of height below.
                if (!HasEdit(n)) break;
                int& counter = n->nKind == 1 ? texts : n->nKind == 2 ? numbers : n->nKind == 9 ? nines : tens;
                n->nFirstId = counter++;
                n->nLabelId = labels++;
                const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (Masked(n) ? ES_PASSWORD : 0);
                item(u"", n->nFirstId, kEdit, edit, 5, static_cast<SHORT>(y - 8), 118, 10);
                item(label, n->nLabelId, kStatic, SS_LEFT, 5, y, labelWidth, 8);
                break;
            }
            case 3: {
                // The group box serves as the label, so both ids name one control.
                n->nGroupId = labels++;
                n->nLabelId = n->nGroupId;
                n->nFirstId = radios;
                radios += 2;
                WCHAR first[40], second[40];
                // The two captions are 32 bytes each, at 1 and 33 in the parameters.
                Utf8Text(n->pParams + 1, 32, first, 40);
                Utf8Text(n->pParams + 33, 32, second, 40);
                item(label, n->nGroupId, kButton, BS_GROUPBOX, 5, y, 118, 30);
                item(first, n->nFirstId, kButton, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 9,
                     static_cast<SHORT>(y + 9), 110, 10);
                item(second, n->nFirstId + 1, kButton, BS_AUTORADIOBUTTON | WS_TABSTOP, 9, static_cast<SHORT>(y + 19),
                     110, 10);
                break;
            }
            case 4: {
                static const WCHAR* const kParts[6] = {u"Year", u"Month", u"Day", u"Hour", u"Minute", u"Timezone"};
                // A date reserves ten label ids and six input ids, whatever its format. If it is
                // the first field, 1000 to 1005 are part labels, 1006 to 1008 separators and 1009
                // the group box, with edits 3000 to 3004 and the zone list 3005; the next date
                // starts at 1010 and 3006. DateLabel, DateSeparator and DateEdit rely on this
                // order.
                n->nLabelId = labels;
                labels += 10;
                n->nGroupId = n->nLabelId + 9;
                n->nFirstId = dates;
                dates += 6;
                for (int part = 0; part < 6; ++part)
                    item(kParts[part], DateLabel(n, part), kStatic, SS_LEFT, static_cast<SHORT>(5 + 22 * part), y, 20,
                         8);
                for (int part = 0; part < 5; ++part)
                    item(u"", DateEdit(n, part), kEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                         static_cast<SHORT>(5 + 22 * part), static_cast<SHORT>(y + 10), part == 0 ? 20 : 12, 10);
                item(u"/", DateSeparator(n, 0), kStatic, SS_CENTER, 27, static_cast<SHORT>(y + 10), 5, 10);
                item(u"/", DateSeparator(n, 1), kStatic, SS_CENTER, 49, static_cast<SHORT>(y + 10), 5, 10);
                item(u":", DateSeparator(n, 2), kStatic, SS_CENTER, 93, static_cast<SHORT>(y + 10), 5, 10);
                item(u"", DateEdit(n, 5), kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 115,
                     static_cast<SHORT>(y + 10), 40, 120);
                item(label, n->nGroupId, kButton, BS_GROUPBOX, 3, static_cast<SHORT>(y - 2), 160, 26);
                // A date has two rows, so it takes 36 units instead of the usual 24.
                y = static_cast<SHORT>(y + 12);
                break;
            }
            case 5:
                n->nLabelId = labels++;
                // The fixed text is a static control, so its id comes from the label range too.
                n->nFirstId = labels++;
                item(label, n->nLabelId, kStatic, SS_LEFT | WS_VISIBLE, 5, y, labelWidth, 8);
                item(u"", n->nFirstId, kStatic, SS_LEFT | WS_VISIBLE, 5, static_cast<SHORT>(y + 8), 118, 8);
                break;
            case 6:
                n->nFirstId = lists++;
                n->nLabelId = labels++;
                // The height of a list includes its dropped part, at 12 units a row: 3 items give
                // 5 rows and 60 units, and 5 or more give 7 rows and 84.
                item(u"", n->nFirstId, kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 5, static_cast<SHORT>(y - 8),
                     118, static_cast<SHORT>(12 * (ListCount(n) < 5 ? ListCount(n) + 2 : 7)));
                item(label, n->nLabelId, kStatic, SS_LEFT, 5, y, labelWidth, 8);
                y = static_cast<SHORT>(y + 12);
                break;
            default: break;
        }
        y = static_cast<SHORT>(y + 24);
    }
    const SHORT last = y;
    item(u"Verify", kVerify, kButton, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 5, last, 50, 14);
    item(u"", kSeparator, kStatic, SS_ETCHEDHORZ, 5, static_cast<SHORT>(last + 16), 170, 1);
    item(u"OK", IDOK, kButton, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 70, static_cast<SHORT>(last + 20), 50, 14);
    item(u"CANCEL", IDCANCEL, kButton, WS_GROUP | WS_TABSTOP, 125, static_cast<SHORT>(last + 20), 50, 14);
    // Replaces the provisional 23. With no fields last is 40 and the height becomes 67.
    SHORT height = 23;
    if (height < last + 22) height = static_cast<SHORT>(last + 27);
    std::memcpy(base + 16, &height, 2);
    std::memcpy(base + 8, &items, 2);
    return reinterpret_cast<DLGTEMPLATE*>(base);
}

INT_PTR CALLBACK MiddleServerAuthenticDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: return Init(dlg, lp);
        case WM_COMMAND: return Command(dlg, wp);
        case WM_ACTIVATE:
            // Shown again only when it is not: showing activates, which would come back here.
            if (LOWORD(wp) != WA_INACTIVE) {
                if (!IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOW);
                if (!IsWindowEnabled(dlg)) EnableWindow(dlg, TRUE);
            }
            return FALSE;
        case WM_ACTIVATEAPP:
            // The template makes the form topmost, so it gives that up when another program
            // becomes active and would otherwise stay above that program's windows.
            if (!wp) SetWindowPos(dlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return FALSE;
        default: return FALSE;
    }
}

// Runs the form once, from reading the setting to wiping the buffers. With a session the input
// record lives in the session's device area and is edited in place; without one it is read from
// InterimUITmp into a private buffer. All outcomes other than OK come back as IDCANCEL.
LONG ShowMiddleServerAuthentic(SheetPage* session, HWND owner, OEMDEV* o, DEVOPTION* d, HANDLE printer,
                               QrvxComBlock* block, BYTE* workArea) {
    if (!o) return IDCANCEL;
    // Taken before the failure path below can force the field to 0, so that a cancelled form can
    // put it back.
    const BYTE kept = o->bRecipientUser;
    BYTE* area = session ? GetSessionWorkArea(session) : workArea;
    if (area) std::memcpy(area + PAGE_CONTEXT_COM_BLOCK, &block, sizeof block);
    std::unique_ptr<BYTE[]> setting(new (std::nothrow) BYTE[MS_SETTING_SIZE]());
    if (!setting) return IDCANCEL;
    MiddleServerDlgParam param = {};
    bool userTypeSet = false;
    DWORD renewal = 0;
    DevcomArea* devcom = session ? DevcomAreaOf(area) : nullptr;
    if (LoadControlInfo(printer, setting.get()) && ReadRenewalFlag(printer, &renewal)) {
        DWORD count = 0;
        // The session's record is read again only when the printer's update count differs from the
        // one last seen. With 3 seen and 3 read, the values entered in this session stay; with 4
        // they are replaced.
        if (devcom && ReadUpdateCount(printer, &count) && count != devcom->dwUpdateCountSeen) {
            devcom->dwUpdateCountSeen = count;
            ReadInterimUI(printer, devcom->MiddleServerInput);
        }
    } else {
        MsgBoxById(owner, MSG_WARNING, MSG_LOGIN_SETTINGS_NOT_READ, 0, MB_OK | MB_SYSTEMMODAL | MB_ICONWARNING, 0, 0);
        // Without a readable setting the form still opens, for a public user and with no fields.
        // The setting is zeroed so that nothing from a partial read is used.
        o->bRecipientUser = 0;
        userTypeSet = true;
        param.bNoDefinition = 1;
        std::memset(setting.get(), 0, MS_SETTING_SIZE);
    }
    const SHORT fields = param.bNoDefinition ? 0 : Read<SHORT>(setting.get() + 32);
    // A record has room for kMaxFields entries, so a longer description is refused. Nothing needs
    // restoring here, as the path that changes bRecipientUser has 0 fields.
    if (fields > SHORT(kMaxFields)) return IDCANCEL;
    std::unique_ptr<BYTE[]> own, copy(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
    BYTE* input = nullptr;
    if (devcom) {
        input = devcom->MiddleServerInput;
    } else {
        own.reset(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
        input = own.get();
        // A failed read ends the call, except without a definition, where there are no fields to
        // fill from the record.
        if (input && !ReadInterimUITmp(printer, input) && !param.bNoDefinition) input = nullptr;
    }
    std::unique_ptr<OEMDEV> settingsCopy(new (std::nothrow) OEMDEV);
    if (!input || !copy || !settingsCopy) {
        if (userTypeSet) o->bRecipientUser = kept;
        if (own) Wipe(own.get(), MIDDLE_SERVER_INPUT_SIZE);
        return IDCANCEL;
    }
    std::memcpy(copy.get(), input, MIDDLE_SERVER_INPUT_SIZE);
    // This copy may already hold the forced 0 in bRecipientUser, so Cancel in the form cannot
    // bring back the caller's value; the end of this function does that from kept.
    std::memcpy(settingsCopy.get(), o, sizeof(OEMDEV));
    // tail points at the link to fill next, which keeps the nodes in the setting's order and needs
    // no special case for the first.
    MiddleServerFieldNode** tail = &param.pFields;
    bool nodes = true;
    for (SHORT i = 0; i < fields && nodes; ++i) {
        const BYTE* field = setting.get() + MS_SETTING_FIELDS_AT + MS_SETTING_FIELD_SIZE * static_cast<size_t>(i);
        auto* n = new (std::nothrow) MiddleServerFieldNode();
        if (!n) {
            nodes = false;
            break;
        }
        n->nKind = field[kKind];
        // The node borrows pointers into the setting's buffer, which must therefore outlive the
        // list.
        n->pName = field + kName;
        n->pField = field;
        n->pParams = ParamsOf(field);
        *tail = n;
        tail = &n->pNext;
    }
    param.hPrinter = printer;
    param.pSettings = o;
    param.pSettingsCopy = settingsCopy.get();
    param.pSetting = setting.get();
    param.dwRenewal = renewal;
    param.pInput = input;
    param.pInputCopy = copy.get();
    param.pDevOption = d;
    param.pWorkArea = area;
    param.bStandalone = session ? 0 : 1;
    INT_PTR result = IDCANCEL;
    // If a node could not be allocated, the form is not shown with part of its fields; the result
    // stays IDCANCEL and the nodes made so far are freed below.
    if (nodes) {
        if (DLGTEMPLATE* tmpl = BuildMiddleServerDlgTemplate(owner, &param)) {
            // The call is modal, so param and the buffers it points to stay alive while the form
            // uses them. A failure to create the dialog gives a value other than IDOK and ends as
            // a cancel.
            result = DialogBoxIndirectParamW(ProcOwnModule(), tmpl, owner, MiddleServerAuthenticDlgProc,
                                             reinterpret_cast<LPARAM>(&param));
            // The template came back locked and as a plain pointer, so its handle is looked up and
            // unlocked before it is freed.
            HGLOBAL handle = GlobalHandle(tmpl);
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
    FreeNodes(param.pFields);
    Wipe(copy.get(), MIDDLE_SERVER_INPUT_SIZE);
    // Only the private record is wiped; the session's record stays for the next time the form
    // opens.
    if (own) Wipe(own.get(), MIDDLE_SERVER_INPUT_SIZE);
    Wipe(setting.get(), MS_SETTING_SIZE);
    if (result != IDOK) {
        if (userTypeSet) o->bRecipientUser = kept;
        return IDCANCEL;
    }
    return IDOK;
}

DRVEXPORT LONG WINAPI Popup_MiddleServerAuthenticDlg(AuthPopupBlock* block) {
    if (!block || !block->oem || !block->printer) return IDCANCEL;
    // This entry has no session, so a zeroed page context stands in for one and carries the
    // communication block's pointer to Verify. It lasts for this call alone.
    auto* area = static_cast<BYTE*>(std::calloc(1, PAGE_CONTEXT_SIZE));
    if (!area) return 5;
    const LONG result = ShowMiddleServerAuthentic(nullptr, GetActiveWindow(), block->oem, block->devOption,
                                                  *block->printer, block->webBlock, area);
    Wipe(area, PAGE_CONTEXT_SIZE);
    std::free(area);
    return result == IDOK ? IDOK : IDCANCEL;
}

// Stops the build if this function's signature drifts from the type used for such popups.
static_assert(std::is_same_v<decltype(&Popup_MiddleServerAuthenticDlg), AuthPopupProc>);
