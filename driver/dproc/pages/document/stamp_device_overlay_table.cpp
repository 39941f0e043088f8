// The table of the device's own overlays on the Stamp/Composition page: filled from the device's
// overlay list, its values shown as display texts.
#include "pages/document/stamp_lists.h"

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "device/devcom_area.h"
#include "device/header_footer.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "win/codepage.h"
#include "texts/ui_texts.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/memory.h"
#include "stores/watermark_store.h"
#include "stores/form_files.h"
#include "ids/stamp_ids.h"
#include "pages/document/stamp_lists_sheet.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"

using namespace stamplists;

// Turns the device's raw overlay list into rows of display texts for the sheet's table. A refresh
// first sets each row to the unknown text, then fetches the list into a buffer in the session's
// work area, marks it valid and formats it into the table. Formatting can also run alone on the
// bytes already in that buffer. Reset and format share one filling routine, which tells "no list"
// from "list without this overlay" by whether it gets a list pointer. Without a sheet there is no
// table, and filling then does nothing.
DevOverlayEntry* SheetDevOverlayTable(SheetPage* param) { return param ? ListsOf(param).devOverlays : nullptr; }

namespace {

// Pairs a value as the device spells it with the key of its display text. A row with a null value
// ends each table, and the lookup has no other bound, so new rows go before it.
struct ValueKey {
    const char* value;
    const char* key;
};
const ValueKey kPaperKeys[] = {{"A3", "DevOvlQRVX_A3"},
                               {"B4", "DevOvlQRVX_B4"},
                               {"A4", "DevOvlQRVX_A4"},
                               {"B5", "DevOvlQRVX_B5"},
                               {"A5", "DevOvlQRVX_A5"},
                               {"B6", "DevOvlQRVX_B6"},
                               {"A6", "DevOvlQRVX_A6"},
                               {"Fls1", "DevOvlQRVX_8x13"},
                               {"Fls2", "DevOvlQRVX_8qtr13"},
                               {"Fls3", "DevOvlQRVX_8half13"},
                               {"Fls4", "DevOvlQRVX_220330mm"},
                               {"Fls5", "DevOvlQRVX_8half13half"},
                               {"Fls6", "DevOvlQRVX_8hq13qtr"},
                               {"In11x17", "DevOvlQRVX_11x17inch"},
                               {"In8_1_2x14", "DevOvlQRVX_8half14"},
                               {"In8_1_2x11", "DevOvlQRVX_8half11"},
                               {"In7_1_4x10_1_2", "DevOvlQRVX_7qtr10half"},
                               {"In5_1_2x8_1_2", "DevOvlQRVX_5half8half"},
                               {"JapanesePostCard", "DevOvlQRVX_JpnPostcard"},
                               {"PostCard4x6", "DevOvlQRVX_4x6Postcard"},
                               {"8K_3", "DevOvlQRVX_8K"},
                               {"16K_3", "DevOvlQRVX_16K"},
                               {"PhotoE", "DevOvlQRVX_E_Size"},
                               {"PhotoL", "DevOvlQRVX_L_Sise"},
                               {"9x13", "DevOvlQRVX_9cm13cm"},
                               {"10x15", "DevOvlQRVX_10cm15cm"},
                               {"13x18", "DevOvlQRVX_13cm18cm"},
                               {"In4x6", "DevOvlQRVX_4x6inch"},
                               {"In3x5", "DevOvlQRVX_3x5inch"},
                               {"In225x325", "DevOvlQRVX__2qtr13qtr1"},
                               {"Custom", "DevOvlQRVX_UserPaper"},
                               {"Unknown", "DevOvl_Unknown"},
                               {"Unidentified", "DevOvl_Unknown"},
                               {nullptr, nullptr}};
const ValueKey kOrientationKeys[] = {{"Sef", "DevOvlQRVX_Landscape"},
                                     {"Lef", "DevOvlQRVX_Portrait"},
                                     {"Unidentified", "DevOvl_Unknown"},
                                     {nullptr, nullptr}};
const ValueKey kColorKeys[] = {{"Black", "DevOvlQRVX_Black"},
                               {"FullColor", "DevOvlQRVX_FullColor"},
                               {"Unidentified", "DevOvl_Unknown"},
                               {nullptr, nullptr}};
const ValueKey kResolutionKeys[] = {
    {"Dpi600x600", "DevOvlQRVX_600dpi"}, {"Unidentified", "DevOvl_Unknown"}, {nullptr, nullptr}};

// One record of the device's overlay list.
constexpr size_t kRecord = 184, kRecordsAt = 4;
// Byte offsets inside one record. The texts are 32 bytes wide, so paper at 37 runs up to
// orientation at 69; the two info texts take 8 bytes each. Several numbers start at odd offsets,
// which is why they are read with memcpy. Record r starts at 4 + r * 184, so record 2 is at byte
// 372.
constexpr size_t kNumber = 0, kRegistered = 4, kName = 5, kPaper = 37, kOrientation = 69, kColor = 101,
                 kInfoNumber = 133, kInfoText1 = 135, kInfoText2 = 143, kResolution = 151;

// Searches the built-in list for the row whose nValue is n and leaves the name empty if there is
// none. The step is the row size the list reports, and a size of zero ends the loop, which would
// otherwise never advance.
void DefaultName(LONG n, WCHAR (&out)[48]) {
    std::memset(out, 0, sizeof out);
    DWORD size = 0;
    const BYTE* list = FindBuiltInList("DevOvlSurfaceSelName", 1, &size);
    for (const BYTE* at = list; at && size && reinterpret_cast<const OptionItem*>(at)->szName[0]; at += size) {
        const auto* item = reinterpret_cast<const OptionItem*>(at);
        if (item->nValue == n) {
            CopyWide(out, item->szText, 48);
            return;
        }
    }
}

// Writes one text to all the value columns but leaves szName alone, so the row keeps its name.
void SetTexts(DevOverlayEntry& e, const WCHAR* text) {
    for (WCHAR* field : {e.szPaper, e.szOrientation, e.szColor, e.szInfo, e.szResolution}) CopyWide(field, text, 48);
}

// The field may fill all n bytes without a terminator, so out needs room for n + 1: 33 bytes for a
// 32-byte text, 9 for an 8-byte one.
void CopyField(const BYTE* rec, size_t at, size_t n, char* out) {
    std::memcpy(out, rec + at, n);
    out[n] = 0;
}

}  // namespace

// Returns a text key, not the text itself; the caller passes it to DevText. Field 0 is paper, 1
// orientation, 2 colour, and other numbers mean resolution. Case is ignored, so (0, "a4") gives
// "DevOvlQRVX_A4".
const char* DevOverlayValueKey(int field, const char* value) {
    const ValueKey* table = field == 0   ? kPaperKeys
                            : field == 1 ? kOrientationKeys
                            : field == 2 ? kColorKeys
                                         : kResolutionKeys;
    // A null value skips the search and ends, like an unmatched one, at the unknown key.
    for (const ValueKey* k = table; value && k->value; ++k)
        if (SameTextNoCase(k->value, value)) return k->key;
    return "DevOvl_Unknown";
}

// Each row starts as unknown under its default name, then registered records overwrite theirs, and
// with a list the rows left over become "off".
void FillDevOverlayTable(DevOverlayEntry* table, const BYTE* list, DWORD size) {
    if (!table) return;
    for (LONG i = 0; i < DEV_OVERLAY_ENTRIES; ++i) {
        DevOverlayEntry& e = table[i];
        e.bPresent = 0;
        DefaultName(i + 1, e.szName);
        SetTexts(e, DevText("DevOvl_Unknown"));
    }
    // The whole fixed-size list must be there before its count is read, because the record offsets
    // below are not checked against size again.
    if (list && size >= DEV_OVERLAY_LIST_BYTES) {
        WORD count = 0;
        std::memcpy(&count, list, 2);
        for (DWORD r = 0; r < count && r < DEV_OVERLAY_ENTRIES; ++r) {
            const BYTE* rec = list + kRecordsAt + r * kRecord;
            LONG number = 0;
            std::memcpy(&number, rec + kNumber, 4);
            // The record's own number picks the row, not its place in the list: a first record
            // numbered 3 fills table[2]. Numbers count from 1, and an unregistered record leaves
            // its row not present. If a number comes twice, the later record wins.
            if (number < 1 || number > DEV_OVERLAY_ENTRIES || !rec[kRegistered]) continue;
            DevOverlayEntry& e = table[number - 1];
            e.bPresent = 1;
            char name[33], value[33];
            CopyField(rec, kName, 32, name);
            std::memset(e.szName, 0, sizeof e.szName);
            // The star marks a name that came from the device. The converted name starts behind
            // it, and 32 UTF-8 bytes give at most 32 characters plus the terminator, well within
            // the 46 allowed.
            e.szName[0] = u'*';
            MultiByteToWideChar(CP_UTF8, 0, name, -1, e.szName + 1, 46);
            e.szName[47] = 0;
            // The order of both arrays must match the field numbers of DevOverlayValueKey, since f
            // serves as index and as field number; resolution is therefore last, as 3.
            const size_t fields[4] = {kPaper, kOrientation, kColor, kResolution};
            WCHAR* out[4] = {e.szPaper, e.szOrientation, e.szColor, e.szResolution};
            for (int f = 0; f < 4; ++f) {
                CopyField(rec, fields[f], 32, value);
                CopyWide(out[f], DevText(DevOverlayValueKey(f, value)), 48);
            }
            WORD infoNumber = 0;
            std::memcpy(&infoNumber, rec + kInfoNumber, 2);
            char t1[9], t2[9];
            CopyField(rec, kInfoText1, 8, t1);
            CopyField(rec, kInfoText2, 8, t2);
            // The info text needs a nonzero number and both texts: 12, "ab" and "cd" become
            // "12/ab/cd". These texts are read in the system's ANSI code page, unlike the UTF-8
            // name. The longest result is 5 + 1 + 8 + 1 + 8 = 23 characters.
            if (infoNumber && t1[0] && t2[0]) {
                WCHAR w1[9] = {}, w2[9] = {};
                MultiByteToWideChar(CP_ACP, 0, t1, -1, w1, 9);
                MultiByteToWideChar(CP_ACP, 0, t2, -1, w2, 9);
                wsprintfW(e.szInfo, u"%d/%s/%s", static_cast<int>(infoNumber), w1, w2);
            } else {
                CopyWide(e.szInfo, DevText("DevOvl_Unknown"), 48);
            }
        }
    }
    // Only with a list can a missing overlay be called off; without one the rows stay unknown.
    for (LONG i = 0; list && i < DEV_OVERLAY_ENTRIES; ++i)
        if (!table[i].bPresent) SetTexts(table[i], DevText("DevOvl_OFF"));
}

void ResetDevOverlayTable(HWND, SheetPage* param) { FillDevOverlayTable(SheetDevOverlayTable(param), nullptr, 0); }

// Makes no device request; a missing buffer gives the same result as a reset.
void FormatDevOverlayInfo(HWND, SheetPage* param) {
    void* context = GetSessionWorkArea(param);
    BYTE* list = PageContextOverlayList(context);
    FillDevOverlayTable(SheetDevOverlayTable(param), list, list ? DEV_OVERLAY_LIST_BYTES : 0);
}

// The reset comes first so that a missing buffer or a failed fetch leaves unknown texts instead of
// those of an earlier list. A nonzero variant picks the fetch that comes with messages. TRUE means
// the table was filled from a newly fetched list.
BOOL RefreshDevOverlayInfo(HWND page, SheetPage* param, LONG variant) {
    ResetDevOverlayTable(page, param);
    BYTE* context = GetSessionWorkArea(param);
    BYTE* list = PageContextOverlayList(context);
    if (!list) return FALSE;
    QrvxComBlock* block = PageContextComBlock(context);
    const BOOL ok = variant ? FetchOverlayListWithMessages(page, GetSessionPrinter(param), block, GetDevOption(param),
                                                           Settings(param), context, list)
                            : FetchOverlayList(page, GetSessionPrinter(param), block, GetDevOption(param),
                                               Settings(param), context, list);
    if (!ok) return FALSE;
    // Set only after a successful fetch; a failure leaves the flag as it was. Formatting goes on
    // even if there is no area to mark.
    if (DevcomArea* a = DevcomAreaOf(context)) a->bOverlayValid = 1;
    FormatDevOverlayInfo(page, param);
    return TRUE;
}
