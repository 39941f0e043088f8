// The descriptions the combo tips of the paper pages show: an entry paper in five lines, a paper
// profile in eight. Kept apart so that the combo behaviour's own tests can give theirs.
#include <cstring>
#include <string>

#include "base/popup_records.h"
#include "base/text_compare.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "texts/ui_texts.h"
#include "win/user.h"

namespace {
// Reads the entry pointer stored as the item's data. CB_ERR, the combo's answer for an index it
// does not have, becomes null, so callers need a single test.
const PaperProfileEntry* ItemEntry(HWND combo, LRESULT index) {
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<const PaperProfileEntry*>(data);
}
}  // namespace

// Builds the tip from the item data of the hovered row. On FALSE a usable buffer holds an empty
// string, so no text of an earlier tip stays behind.
BOOL FormatEntryPaperTip(HWND dlg, int id, LONG index, WCHAR* buffer, LONG capacity) {
    if (!buffer || capacity <= 0) return FALSE;
    buffer[0] = 0;
    if (index < 0) return FALSE;
    // Row 0 is the "not set" entry and has no paper fields to show. Its tip is one text of the
    // pool, cut at 256 characters even when the buffer is larger.
    if (index == 0) {
        GetPoolText(POOL_TOOLCHIP, 672, buffer, static_cast<DWORD>(capacity < 256 ? capacity : 256));
        return buffer[0] != 0;
    }
    const auto* e = reinterpret_cast<const EntryPaperName*>(
        SendMessageW(GetDlgItem(dlg, id), CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (!e || reinterpret_cast<LRESULT>(e) == CB_ERR) return FALSE;
    WCHAR fields[6][48];
    FormatEntryPaperFields(GetPageContext(dlg), e, fields);
    static const char* const kColumns[] = {"SelectList_No", "SelectList_Type", "SelectList_Weight", "SelectList_Color",
                                           "SelectList_Hole"};
    // FormatEntryPaperFields puts the paper's name at index 1, which the tip leaves out: the
    // second heading, SelectList_Type, therefore takes fields[2].
    const int values[] = {0, 2, 3, 4, 5};
    std::u16string text;
    for (int i = 0; i < 5; ++i) {
        WCHAR heading[48] = {};
        BuiltInItemText("SelectViewName", kColumns[i], heading, 47);
        text += heading;
        text += u": ";
        text += fields[values[i]];
        if (i < 4) text += u"\n";
    }
    CopyWide(buffer, text.c_str(), static_cast<size_t>(capacity));
    return TRUE;
}

namespace {
// Serves both profile tips. No capacity comes in and the final copy may use 256 characters, so the
// buffer must hold at least that many.
BOOL ProfileTip(HWND dlg, int id, LONG index, WCHAR* buffer, bool skipCoverSizes) {
    if (!buffer) return FALSE;
    buffer[0] = 0;
    if (index < 0) return FALSE;
    const PaperProfileEntry* e = ItemEntry(GetDlgItem(dlg, id), index);
    if (!e || (skipCoverSizes && e->Value.nPPFIndex == PROFILE_NUMBER_COVER_SIZE)) return FALSE;
    WCHAR fields[9][48];
    FormatPaperProfileFields(nullptr, e, fields);
    static const char* const kColumns[] = {"PaperProfile_No",    "PaperProfile_Name", "PaperProfile_Size",
                                           "PaperProfile_Dir",   "PaperProfile_Type", "PaperProfile_Weight",
                                           "PaperProfile_Color", "PaperProfile_Hole"};
    // The weight unit has no line of its own: it names the weight's scale.
    const int values[] = {0, 1, 2, 3, 4, 5, 7, 8};
    std::u16string text;
    // Headings and fields part ways after the weight: heading 6, PaperProfile_Color, takes
    // fields[7], because fields[6] is the unit.
    for (int i = 0; i < 8; ++i) {
        WCHAR heading[48] = {};
        BuiltInItemText("PaperProFileViewName", kColumns[i], heading, 47);
        text += heading;
        text += u": ";
        text += fields[values[i]];
        if (i < 7) text += u"\n";
    }
    CopyWide(buffer, text.c_str(), 256);
    return TRUE;
}
}  // namespace

BOOL FormatPaperProfileTip(HWND dlg, int id, LONG index, WCHAR* buffer, SheetPage*) {
    return ProfileTip(dlg, id, index, buffer, false);
}

// Gives no tip for the cover-size profile, where FormatPaperProfileTip does give one.
BOOL FormatPaperProfileTip2(HWND dlg, int id, LONG index, WCHAR* buffer) {
    return ProfileTip(dlg, id, index, buffer, true);
}
