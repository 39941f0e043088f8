// The copy-protect combo boxes, their pictures and change road, the device's string names and the
// password's hand-over to the cipher.
#include "dialogs/stamps/copy_protect_controls.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "device/devcom_area.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "password_codec.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/strings.h"
#include "ids/copy_protect_dialogs_ids.h"

namespace cpkit {
namespace {

constexpr int kStringSlots = COPY_PROTECT_STRING_SLOTS;
// Distance between two items when the string lists are walked in MergeDeviceStampNames.
constexpr size_t kStringItem = sizeof(CopyProtectItem);

// How a combo's value relates to the settings. Plain compares and stores one field, Kind spreads
// over the fixed stamp, record stamp and stamp type, and Pattern accepts machine items alone.
enum class Rule { Plain, Kind, Pattern };
enum class Picture { None, Strip, Swatch, SwatchText, WarnText };

// A strip's cell for a value: angle lists put 0 (+45) at the bottom, the two-value lists their value.
int AngleCell(LONG v) { return v == 0 ? 2 : v == 1 ? 1 : 0; }
// Any value other than 1 falls back to the first cell, so a strange setting still draws a picture.
int TwoCell(LONG v) { return v == 1 ? 1 : 0; }

// One combo box: where its entries come from, which setting it edits and how its items are
// painted. Filling, selecting, storing and drawing all work from this row, so a new combo needs a
// table entry and no code of its own.
struct ComboRow {
    int id;
    const char* list;
    size_t at;    // offset of the setting in OEMDEV
    size_t size;  // 1 unsigned, 2 signed
    Rule rule;
    Picture picture;
    WORD image, mask;
    // Must be set for every row with Picture::Strip, because DrawItem calls it without a check.
    // The other rows leave it null.
    int (*cell)(LONG);
    // Item height handed out by ItemHeight; 0 means the row asks for none.
    UINT height;
};

// Expands to two initialisers, offset and size, which fill the neighbouring members at and size.
// The null pointer is not dereferenced, as sizeof does not evaluate its operand.
#define CP_FIELD(f) offsetof(OEMDEV, f), sizeof(static_cast<OEMDEV*>(nullptr)->f)
// The CPE and CSE combos are separate controls over the same settings, so the list names differ
// while the fields repeat. The CPE string list follows Rule::Kind, but the CSE one is Plain and
// touches nFixedStamp alone.
const ComboRow kCombos[] = {
    {IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, "CPE_String", CP_FIELD(nFixedStamp), Rule::Kind, Picture::None, 0, 0,
     nullptr, 0},
    {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, "CPE_CP_Pattern", CP_FIELD(nBackPattern), Rule::Pattern,
     Picture::None, 0, 0, nullptr, 0},
    {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, "CPE_TextSize", CP_FIELD(nPatternSize), Rule::Plain, Picture::None, 0,
     0, nullptr, 0},
    {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, "CPE_TextAngle", CP_FIELD(nAngle), Rule::Plain, Picture::Strip,
     11100, 11101, AngleCell, 32},
    {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, "CPE_CP_Effect", CP_FIELD(nPattern), Rule::Plain, Picture::Strip,
     11106, 11107, TwoCell, 32},
    {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, "CPE_CP_Placement", CP_FIELD(nCPE_CP_Placement), Rule::Plain,
     Picture::Strip, 11104, 11105, TwoCell, 32},
    {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, "CPE_CP_Color", CP_FIELD(nCPE_CP_Color), Rule::Plain, Picture::Swatch,
     0, 0, nullptr, 16},
    {IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, "CPE_SS_Placement", CP_FIELD(nCPE_SS_Placement), Rule::Plain,
     Picture::Strip, 11104, 11105, TwoCell, 32},
    {IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST, "CPE_SS_Color", CP_FIELD(nCPE_SS_Color), Rule::Plain,
     Picture::SwatchText, 0, 0, nullptr, 16},
    {IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST, "CSE_String", CP_FIELD(nFixedStamp), Rule::Plain, Picture::WarnText, 0,
     0, nullptr, 0},
    {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, "CSE_TextAngle", CP_FIELD(nAngle), Rule::Plain, Picture::Strip,
     11100, 11101, AngleCell, 32},
    {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, "CSE_TextSize", CP_FIELD(nPatternSize), Rule::Plain, Picture::None, 0,
     0, nullptr, 0},
    {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, "CSE_CP_Color", CP_FIELD(nCPE_CP_Color), Rule::Plain, Picture::Swatch,
     0, 0, nullptr, 16},
    {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, "CSE_CP_Placement", CP_FIELD(nCPE_CP_Placement), Rule::Plain,
     Picture::Strip, 11104, 11105, TwoCell, 32},
    {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, "CSE_CP_Pattern", CP_FIELD(nBackPattern), Rule::Pattern,
     Picture::None, 0, 0, nullptr, 0},
    {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST, "CSE_CP_Effect", CP_FIELD(nPattern), Rule::Plain, Picture::Strip,
     11106, 11107, TwoCell, 32},
};

// Check boxes and radio buttons of the pages, and the settings they write.
struct CheckRow {
    int id;
    size_t at;
};
// Each field named here is written as a single byte holding 0 or 1. The last two rows are a radio
// pair on one field: 1 stands for copy protect, 0 for stamp.
const CheckRow kChecks[] = {
    {IDC_COPY_PROTECT_DIALOGS_CPE_STRING, offsetof(OEMDEV, bStamp)},
    {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, offsetof(OEMDEV, bTimeDate)},
    {IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, offsetof(OEMDEV, bSerialNo)},
    {IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, offsetof(OEMDEV, bDistributionNumber)},
    {IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, offsetof(OEMDEV, bJobNumber)},
    {IDC_COPY_PROTECT_DIALOGS_CSE_STRING, offsetof(OEMDEV, bStamp)},
    {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, offsetof(OEMDEV, bTimeDate)},
    {IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, offsetof(OEMDEV, bSerialNo)},
    {IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, offsetof(OEMDEV, bDistributionNumber)},
    {IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER, offsetof(OEMDEV, bJobNumber)},
    {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, offsetof(OEMDEV, bCompositeMethod)},
    {IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, offsetof(OEMDEV, bCompositeMethod)},
};

// Null means the id is not one of the combos here; ChangeControl relies on that to go on to the
// check boxes.
const ComboRow* RowOf(int id) {
    for (const ComboRow& r : kCombos)
        if (r.id == id) return &r;
    return nullptr;
}

// A one-byte field is read as unsigned, 0 to 255, any other as a signed 16-bit value. The copy
// avoids reading a SHORT through a byte pointer.
LONG ReadField(const OEMDEV* o, size_t at, size_t size) {
    const BYTE* p = reinterpret_cast<const BYTE*>(o) + at;
    if (size == 1) return *p;
    SHORT v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteField(OEMDEV* o, size_t at, size_t size, LONG value) {
    BYTE* p = reinterpret_cast<BYTE*>(o) + at;
    if (size == 1) {
        *p = static_cast<BYTE>(value);
        return;
    }
    // Only the low byte goes into a two-byte field too: 0x0102 is stored as 2, and -1 as 255.
    const SHORT v = static_cast<SHORT>(value & 0xFF);
    std::memcpy(p, &v, sizeof v);
}

// A row of the string and pattern lists, whose items carry the device bytes.
const CopyProtectItem* DeviceRow(const OptionItem* item) { return reinterpret_cast<const CopyProtectItem*>(item); }

// The string and pattern lists hold 146-byte items; only those carry the device bytes.
bool HasDeviceBytes(const ComboRow& r) {
    // The CSE string list is Plain in its rule but has the long rows all the same, hence the extra
    // test by id.
    return r.rule != Rule::Plain || r.id == IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST;
}

}  // namespace

bool IsMachineItem(const void* item) { return item && static_cast<const CopyProtectItem*>(item)->bMachine == 1; }

// False means the id has no row here. A missing control or list still returns true, because the id
// was recognised and there is simply nothing to fill.
bool FillCombo(HWND dlg, int id) {
    const ComboRow* r = RowOf(id);
    if (!r) return false;
    HWND c = GetDlgItem(dlg, id);
    if (!c) return true;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(r->list, 1, &size, &capacity);
    if (!list || size < sizeof(OptionItem)) return true;
    // The entry size is checked as well, since reading the device bytes from shorter entries would
    // run into the next one.
    const bool device = HasDeviceBytes(*r) && size >= kStringItem;
    for (DWORD i = 0; i < capacity; ++i) {
        const auto* item = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        if (!item->szName[0]) break;
        WCHAR text[49] = {};
        // Copies at most 47 characters and the terminator, which leaves room for the star added
        // below.
        lstrcpynW(text, item->szText, 48);
        if (device && DeviceRow(item)->bMachine == 1 && DeviceRow(item)->bPresent == 1) {
            // A string the device reported: without a name it is not offered, with one it is marked.
            if (!text[0]) continue;
            WCHAR marked[50] = {u'*'};
            // The star and 47 characters make 48, and with the terminator they fill the 49 places
            // of text exactly.
            lstrcpynW(marked + 1, text, 48);
            lstrcpynW(text, marked, 49);
        }
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at < 0) continue;
        // The pointer leads into the model's list and is not a copy. SelectCombo, StoreCombo and
        // DrawItem get the item back through it.
        SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
        if (r->height == 32) SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(at), 32);
    }
    // Filling leaves nothing selected; SelectCombo then sets the entry that fits the settings.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return true;
}

// Selects the first entry that fits the settings and clears the selection when none does. The
// result tells whether one was found.
bool SelectCombo(HWND dlg, SheetPage* session, int id) {
    const ComboRow* r = RowOf(id);
    const OEMDEV* o = GetDocSettings(session);
    HWND c = GetDlgItem(dlg, id);
    if (!r || !o || !c) return false;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == CB_ERR || !data) continue;
        const auto* item = reinterpret_cast<const OptionItem*>(data);
        bool match = false;
        switch (r->rule) {
            case Rule::Kind:
                // Fixed and machine strings may share a number, so the stamp type picks the field
                // and the item's kind must agree. With type 1 and record stamp 2, a fixed string
                // of value 2 does not match.
                match = o->nStampType ? IsMachineItem(item) && item->nValue == o->nRecordStamp
                                      : !IsMachineItem(item) && item->nValue == o->nFixedStamp;
                break;
            case Rule::Pattern: match = IsMachineItem(item) && item->nValue == ReadField(o, r->at, r->size); break;
            case Rule::Plain: match = item->nValue == ReadField(o, r->at, r->size); break;
        }
        if (match) chosen = i;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    return chosen >= 0;
}

// Returns 0 when the row, settings, control or selection is missing, and 1 otherwise. A pattern
// that is not a machine item also gives 1, though nothing is written for it.
int StoreCombo(HWND dlg, SheetPage* session, int id) {
    const ComboRow* r = RowOf(id);
    OEMDEV* o = GetDocSettings(session);
    const OptionItem* item = r && o && GetDlgItem(dlg, id) ? stampkit::Selected(dlg, id) : nullptr;
    if (!item) return 0;
    switch (r->rule) {
        case Rule::Kind:
            if (IsMachineItem(item)) {
                o->nRecordStamp = static_cast<BYTE>(item->nValue);
                o->nStampType = 1;
            } else {
                o->nFixedStamp = static_cast<BYTE>(item->nValue);
                o->nStampType = 0;
            }
            break;
        case Rule::Pattern:
            if (IsMachineItem(item)) WriteField(o, r->at, r->size, item->nValue);
            break;
        case Rule::Plain: WriteField(o, r->at, r->size, item->nValue); break;
    }
    return 1;
}

// Handles a change of one combo, check box or radio button. It passes RunChange the bytes the
// change may touch, a function that reads the control into the settings and one that shows the
// settings in the control. Unknown ids do nothing.
void ChangeControl(HWND dlg, SheetPage* session, HWND tip, int id) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const ChangeRoad road = PopupRoad(dlg, session, tip, static_cast<WORD>(id));
    if (const ComboRow* r = RowOf(id)) {
        // Both functions capture the id alone and take the dialog and session as arguments from
        // RunChange.
        const auto read = [id](HWND d, SheetPage* s) { return StoreCombo(d, s, id) != 0; };
        const auto show = [id](HWND d, SheetPage* s) { SelectCombo(d, s, id); };
        // The kind is spread over the stamp fields.
        if (r->rule == Rule::Kind)
            RunChange(road, {OEM_MEMBER(o, nFixedStamp), OEM_MEMBER(o, nRecordStamp), OEM_MEMBER(o, nStampType)}, read,
                      show);
        else
            RunChange(road, {Member{reinterpret_cast<BYTE*>(o) + r->at, r->size}}, read, show);
        return;
    }
    for (const CheckRow& c : kChecks) {
        if (c.id != id) continue;
        // Points straight into the live settings, so both functions below work on the byte that is
        // named in the Member.
        BYTE* field = reinterpret_cast<BYTE*>(o) + c.at;
        const bool radio = id == IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT || id == IDC_COPY_PROTECT_DIALOGS_CPE_STAMP;
        RunChange(
            road, {Member{field, 1}},
            [&](HWND d, SheetPage*) {
                // The pair is set from the id that was clicked before it is read, so exactly one
                // button is on whichever of the two sent the message.
                if (radio) {
                    SetCheck(d, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT,
                             id == IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT);
                    SetCheck(d, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, id == IDC_COPY_PROTECT_DIALOGS_CPE_STAMP);
                    *field = IsChecked(d, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT) ? 1 : 0;
                } else {
                    *field = IsChecked(d, id) ? 1 : 0;
                }
                return true;
            },
            [&](HWND d, SheetPage*) {
                // Both buttons are set from the one byte, so they cannot disagree after a value
                // has been put back.
                if (radio) {
                    SetCheck(d, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, *field != 0);
                    SetCheck(d, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, *field == 0);
                } else {
                    SetCheck(d, id, *field != 0);
                }
            });
        return;
    }
}

UINT ItemHeight(int id) {
    const ComboRow* r = RowOf(id);
    return r ? r->height : 0;
}

// Returns false when this table does not paint the item, so the caller can handle it. An item
// without usable data still gets its background and focus frame.
bool DrawItem(HWND dlg, SheetPage*, const DRAWITEMSTRUCT* item) {
    const ComboRow* r = item ? RowOf(static_cast<int>(item->CtlID)) : nullptr;
    if (!r || r->picture == Picture::None || !item->hDC) return false;
    DrawItemBackground(item);
    const OptionItem* option = nullptr;
    if (item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR))
        option = reinterpret_cast<const OptionItem*>(item->itemData);
    if (option) {
        const WORD warning = option->nValueHigh ? WORD(32515) : WORD(0);
        WCHAR text[64] = {};
        HWND c = GetDlgItem(dlg, static_cast<int>(item->CtlID));
        // The text is taken from the combo because FillCombo may have put a star before it, which
        // the list's own text lacks. The list text serves when the combo cannot supply one.
        if (!c || SendMessageW(c, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text)) == CB_ERR)
            lstrcpynW(text, option->szText, 48);
        switch (r->picture) {
            case Picture::Strip: DrawListItemText(item, r->image, r->mask, r->cell(option->nValue), text); break;
            case Picture::Swatch:
                DrawListItem(item, warning ? warning : WORD(NO_ICON_COLUMN), warning ? 16 : 0,
                             stampkit::ColourSwatch(option->nValue, false), 1063, 0, 16, 16, text);
                break;
            case Picture::SwatchText:
                // The warning icon takes the place of the swatch here, whereas Picture::Swatch
                // shows the two side by side.
                if (warning)
                    DrawIconTextItem(item, warning, text);
                else
                    DrawListItem(item, NO_ICON_COLUMN, 0, stampkit::ColourSwatch(option->nValue, false), 1063, 0, 16,
                                 16, text);
                break;
            case Picture::WarnText: DrawIconTextItem(item, warning, text); break;
            case Picture::None: break;
        }
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
    return true;
}

}  // namespace cpkit

// Writes the names reported by the device into the live string list. Every slot first goes back to
// its pristine text and present flag, so names from an earlier fetch disappear; then each device
// entry fills the machine item it is numbered for. Both lists must hold kStringSlots items.
void MergeDeviceStampNames(const BYTE* deviceList, BYTE* liveList, const BYTE* pristineCopy) {
    using namespace cpkit;
    if (!liveList || !pristineCopy) return;
    for (int i = 0; i < kStringSlots; ++i) {
        auto* live = reinterpret_cast<CopyProtectItem*>(liveList + static_cast<size_t>(i) * kStringItem);
        const auto* pristine =
            reinterpret_cast<const CopyProtectItem*>(pristineCopy + static_cast<size_t>(i) * kStringItem);
        std::memcpy(live->szText, pristine->szText, sizeof live->szText);
        live->bPresent = pristine->bPresent;
    }
    // Without a device list the call is a plain reset.
    if (!deviceList) return;
    WORD count = 0;
    std::memcpy(&count, deviceList, sizeof count);
    // The count comes from the device data, so it is held to eight entries before it drives the
    // loop.
    if (count > 8) count = 8;
    for (int e = 0; e < count; ++e) {
        // Entries start at offset 4 and are 48 bytes apart, so the second begins at 52. Each holds
        // a four-byte number, a byte that must be nonzero, and 43 bytes of name.
        const BYTE* entry = deviceList + 4 + 48 * e;
        DWORD number = 0;
        std::memcpy(&number, entry, sizeof number);
        if (!entry[4] || number == 0) continue;
        DWORD machine = 0;
        for (int i = 0; i < kStringSlots; ++i) {
            auto* live = reinterpret_cast<CopyProtectItem*>(liveList + static_cast<size_t>(i) * kStringItem);
            if (!live->szName[0]) break;  // the item with the empty name ends the list
            // Only machine items advance the counter, and numbers start at 1. In a list of fixed,
            // machine, fixed, machine, number 2 means the fourth item.
            if (live->bMachine != 1 || ++machine != number) continue;
            CHAR name[44] = {};
            // Copies 43 bytes into 44 zeroed ones, so the name is terminated even if the device
            // filled its whole field.
            std::memcpy(name, entry + 5, 43);
            WCHAR wide[32] = {};
            const int n = MultiByteToWideChar(65001, 0, name, -1, wide, 32);
            // A name that cannot be converted becomes empty. The item is still marked present
            // below, and FillCombo leaves out a present item without a name.
            if (n <= 0) wide[0] = 0;
            wide[31] = 0;
            WCHAR field[sizeof(CopyProtectItem::szText) / sizeof(WCHAR)] = {};
            // The zeroed field is copied as a whole afterwards, so nothing of a longer earlier
            // text remains behind the terminator.
            lstrcpynW(field, wide, static_cast<int>(std::size(field)));
            std::memcpy(live->szText, field, sizeof field);
            live->bPresent = 1;
            break;
        }
    }
}

// Fetches the device's file list and merges its names into both string lists. The result reports
// the fetch alone; the lists are reset even when it is 0, unless the buffer could not be
// allocated.
LONG RefreshDeviceFileLists(HWND dlg, SheetPage* session, LONG explicitFetch) {
    std::unique_ptr<BYTE[]> list(new (std::nothrow) BYTE[QRVX_FILE_LIST_SIZE]());
    if (!list) return 0;
    BYTE* context = GetSessionWorkArea(session);
    BOOL ok = FALSE;
    // Without a work area there is no communication block to use, so the fetch is skipped and
    // counts as failed.
    if (context) {
        QrvxComBlock* block = PageContextComBlock(context);
        // An explicit fetch uses the variant with messages, the other one the plain call.
        ok = explicitFetch
                 ? FetchDeviceFileListWithMessages(dlg, GetSessionPrinter(session), block, GetDevOption(session),
                                                   GetDocSettings(session), context, list.get())
                 : FetchDeviceFileList(dlg, GetSessionPrinter(session), block, GetDevOption(session),
                                       GetDocSettings(session), context, list.get());
    }
    // A failed fetch leaves the zeroed list: the merge then only removes earlier names.
    for (BOOL security : {FALSE, TRUE}) {
        DWORD size = 0, capacity = 0;
        BYTE* live = FindBuiltInList(security ? "CSE_String" : "CPE_String", 1, &size, &capacity);
        // The merge walks items of exactly kStringItem bytes, so a list with another entry size is
        // left alone.
        if (live && size == cpkit::kStringItem && capacity + 1 >= cpkit::kStringSlots)
            MergeDeviceStampNames(list.get(), live, CopyProtectStringCopy(security));
    }
    return ok ? 1 : 0;
}

// Encrypts the text and stores it with its length in the settings. An empty or null text clears
// the password and succeeds; false means there are no settings or the cipher gave nothing for a
// real password.
bool EncodeCopyProtectPassword(HANDLE printer, const WCHAR* text, OEMDEV* o) {
    if (!o) return false;
    BYTE buffer[74] = {};
    WCHAR cut[73] = {};
    // Keeps at most 72 characters. Code page 1252 uses one byte for each, so they fit the 72 bytes
    // allowed below and a zero byte follows.
    if (text) lstrcpynW(cut, text, 73);
    const int chars = lstrlenW(cut);
    if (chars > 0) WideCharToMultiByte(1252, 0, cut, chars, reinterpret_cast<CHAR*>(buffer), 72, nullptr, nullptr);
    const DWORD n = EncryptUIPassword(printer, buffer, 73);
    // A password the cipher refused is not stored as none: the old one stays and the caller says so.
    const bool ok = n > 0 || chars == 0;
    if (ok) {
        // The whole field is cleared first, so no bytes of a longer earlier password stay behind
        // the new one.
        std::memset(o->byCopyProtectPassword, 0, sizeof o->byCopyProtectPassword);
        std::memcpy(o->byCopyProtectPassword, buffer, n < 73 ? n : 73);
        o->nCopyProtectPasswordLen = static_cast<SHORT>(n);
    }
    // Both buffers held the password in the clear. The volatile writes keep the compiler from
    // dropping the wipe as a store nobody reads.
    for (volatile BYTE& b : buffer) b = 0;
    for (volatile WCHAR& c : cut) c = 0;
    return ok;
}
