// The device's header and footer settings turned into the tables of the header/footer dialogs.
#include "device/header_footer.h"

#include <cstring>

#include "base/session_accessors.h"
#include "sheet_session.h"
#include "win/codepage.h"

// Turns the device's packed list of fixed-size entries into a device table and a selection table,
// which the dialogs reach through plain pointers. ConvertHeaderFooterSetting finds the list in the
// sheet's work area and passes it to ConvertHeaderFooterList, which restores the selection from
// the default names and then converts the entries that are on. Both tables are process-wide, so
// converting for one sheet replaces what any other sheet sees. The asserts tie the packed struct
// to the byte offsets of the list.
static_assert(offsetof(HeaderFooterDeviceEntry, szName) == 34);
static_assert(offsetof(HeaderFooterDeviceEntry, szDateFormat) == 360);
static_assert(offsetof(HeaderFooterDeviceEntry, szText1) == 424);
static_assert(offsetof(HeaderFooterDeviceEntry, szText2) == 712);
static_assert(offsetof(HeaderFooterDeviceEntry, szText2Switch) == 872);

namespace {

HeaderFooterDeviceRow g_device[HF_DEVICE_ROWS];  // UI thread only
HeaderFooterSelectionRow g_selection[HF_SELECTION_ROWS];

// The names the selection offers until the device names its settings; the last row ends the list.
struct DefaultSelection {
    HeaderFooterSelectionRow rows[HF_SELECTION_ROWS];
    // Zeroing all rows first gives the last one its bSelectable of 0, and the others a terminated
    // name and a bFromDevice of 0.
    DefaultSelection() : rows() {
        for (int i = 0; i < HF_DEVICE_ROWS; ++i) {
            WCHAR name[] = u"Dev Setting 00";
            // The digits are characters 12 and 13 of the name, so row 0 reads Dev Setting 01 and
            // row 19 Dev Setting 20.
            name[12] = static_cast<WCHAR>(u'0' + (i + 1) / 10);
            name[13] = static_cast<WCHAR>(u'0' + (i + 1) % 10);
            rows[i].bSelectable = 1;
            std::memcpy(rows[i].szName, name, sizeof name);
        }
    }
};
const DefaultSelection g_defaults;

// The text of a fixed field: its bytes up to the first NUL, never past the field.
size_t FieldLength(const CHAR* field, size_t size) {
    const void* end = std::memchr(field, 0, size);
    return end ? static_cast<size_t>(static_cast<const CHAR*>(end) - field) : size;
}

template <size_t N>
bool FieldIs(const CHAR (&field)[N], const char* text) {
    const size_t n = std::strlen(text);
    // Equal length is required as well as equal bytes, so On does not match Only; case counts too.
    return FieldLength(field, N) == n && std::memcmp(field, text, n) == 0;
}

// UTF-8 field to UTF-16, cut to chars - 1 characters (no half surrogate pair left at the cut). The
// rows are packed, so the text goes in by bytes.
template <size_t N>
void Utf8Field(const CHAR (&field)[N], void* out, size_t chars) {
    WCHAR wide[N + 1];
    const int n = static_cast<int>(FieldLength(field, N));
    // UTF-8 never yields more UTF-16 units than it has bytes, so N units are room enough; the
    // extra one in wide is for the terminator.
    int units = n > 0 ? MultiByteToWideChar(CP_UTF8, 0, field, n, wide, static_cast<int>(N)) : 0;
    if (units < 0) units = 0;
    // With chars 32 and 40 converted units, keep is 31; if wide[30] is a high surrogate, its other
    // half would be lost, so keep drops to 30.
    size_t keep = static_cast<size_t>(units) < chars - 1 ? static_cast<size_t>(units) : chars - 1;
    if (keep > 0 && keep < static_cast<size_t>(units) && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
    wide[keep] = 0;
    std::memcpy(out, wide, (keep + 1) * sizeof(WCHAR));
}

SHORT DateFormat(const HeaderFooterDeviceEntry& e) {
    static const char* const kNames[] = {"Date1", "Date2", "Date3", "Date4", "Date5"};
    for (SHORT i = 0; i < 5; ++i)
        if (FieldIs(e.szDateFormat, kNames[i])) return i;
    // An unknown or empty name gives the same 0 as Date1.
    return 0;
}

SHORT TimeFormat(const HeaderFooterDeviceEntry& e) {
    return FieldIs(e.szTimeFormat, "Time1") ? 1 : FieldIs(e.szTimeFormat, "Time2") ? 2 : 0;
}

void ConvertEntry(const HeaderFooterDeviceEntry& e, HeaderFooterDeviceRow& row) {
    Utf8Field(e.szName, row.szName, HF_NAME_CHARS);
    row.nDateFormat = DateFormat(e);
    row.nTimeFormat = TimeFormat(e);
    Utf8Field(e.szText1, row.szText1, HF_TEXT_CHARS);
    Utf8Field(e.szText2, row.szText2, HF_TEXT_CHARS);
    for (int k = 0; k < 4; ++k) {
        row.bText1Switch[k] = FieldIs(e.szText1Switch[k], "On") ? 1 : 0;
        row.bText2Switch[k] = FieldIs(e.szText2Switch[k], "On") ? 1 : 0;
    }
}

}  // namespace

HeaderFooterDeviceRow* HeaderFooterDeviceTable() { return g_device; }
HeaderFooterSelectionRow* HeaderFooterSelectionTable() { return g_selection; }
const HeaderFooterSelectionRow* DefaultHeaderFooterSelection() { return g_defaults.rows; }

BOOL ConvertHeaderFooterList(const BYTE* list, size_t size, const HeaderFooterSelectionRow* defaults,
                             HeaderFooterDeviceRow* device, HeaderFooterSelectionRow* selection) {
    if (!defaults || !device || !selection) return FALSE;
    // Done before the list is checked, so that a missing or short list still leaves the default
    // names and not those of an earlier conversion.
    std::memcpy(selection, defaults, HF_SELECTION_ROWS * sizeof(HeaderFooterSelectionRow));
    if (!list || size < sizeof(SHORT)) return FALSE;
    SHORT count;
    std::memcpy(&count, list, sizeof count);
    // Counts whole entries only: 2,500 bytes give (2500 - 4) / 1000 = 2. The test against the
    // start keeps the unsigned subtraction from wrapping.
    const size_t fit = size < HF_DEVICE_ENTRY_START ? 0 : (size - HF_DEVICE_ENTRY_START) / HF_DEVICE_ENTRY_SIZE;
    size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    if (n > HF_DEVICE_ROWS) n = HF_DEVICE_ROWS;
    if (n > fit) n = fit;
    bool naming = true;
    for (size_t i = 0; i < n; ++i) {
        HeaderFooterDeviceEntry e;
        std::memcpy(&e, list + HF_DEVICE_ENTRY_START + i * HF_DEVICE_ENTRY_SIZE, sizeof e);
        device[i].bInUse = 0;
        // An entry that is off does not end the list; its selection row keeps the default name.
        if (!FieldIs(e.szState, "On")) continue;
        device[i].bInUse = 1;
        ConvertEntry(e, device[i]);
        if (!naming) continue;
        // The first unselectable default row ends the renaming for good, while later entries still
        // go into the device table.
        if (!selection[i].bSelectable) {
            naming = false;
            continue;
        }
        Utf8Field(e.szName, selection[i].szName, HF_SELECTION_NAME_CHARS);
        selection[i].bFromDevice = 1;
    }
    // Judges the count as sent, not n: a list that announces 3 entries but has room for none is
    // not reported as empty.
    return count <= 0;
}

void ConvertHeaderFooterSetting(SheetPage* sheet) {
    BYTE* area = sheet ? GetSessionWorkArea(sheet) : nullptr;
    if (!area) return;
    DWORD size, valid;
    const BYTE* list;
    std::memcpy(&size, area + PAGE_CONTEXT_HEADER_FOOTER_SIZE, sizeof size);
    std::memcpy(&list, area + PAGE_CONTEXT_HEADER_FOOTER, sizeof list);
    std::memcpy(&valid, area + PAGE_CONTEXT_HEADER_FOOTER_VALID, sizeof valid);
    if (!list || !valid) return;
    if (ConvertHeaderFooterList(list, size, DefaultHeaderFooterSelection(), g_device, g_selection)) {
        const DWORD empty = 1;
        std::memcpy(area + PAGE_CONTEXT_HEADER_FOOTER_EMPTY, &empty, sizeof empty);
    }
}
