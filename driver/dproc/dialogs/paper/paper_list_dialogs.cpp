// The two lists of template 3002: the entry paper names the device registered (select dialog) and
// its paper profiles (profile list). Both show the session's list in a report view whose columns
// the model names, and refresh it from the device; Cancel puts back what the list held at opening.
#include "constraints/constraint_engine.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dproc_exports.h"
#include "base/paper_sizes.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "devoption.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/spooler.h"
#include "win/user.h"
#include "ids/paper_dialogs_ids.h"
#include "texts/message_ids.h"

namespace {

// Control ids used by the three dialog procedures below. A dialog without the separator is
// allowed: LayOut passes over a missing kLine.
constexpr int kList = IDC_PAPER_DIALOGS_ENTRY_NAME_REFRESH_OPTION_VIEW,
              kRefresh = IDC_PAPER_DIALOGS_ENTRY_NAME_REFRESH_OPTION, kHint = IDC_PAPER_DIALOGS_HINT_TEXT,
              kLine = IDC_PAPER_DIALOGS_SEPARATOR, kHelp = 9;
// The part of the settings the select dialog puts back on Cancel: the four selections up to the
// enable bits.
constexpr size_t kSelectionsOffset = offsetof(OEMDEV, TrayEntryNameSetInfo);
constexpr size_t kSelectionsBytes = offsetof(OEMDEV, byEntryPaperNameSet) - kSelectionsOffset;
// The bytes between the two fields are later read back as one OemTrayEntryNameSet. A change of
// layout that alters their distance stops the build here, before the saved selections could be
// read out of step.
static_assert(kSelectionsBytes == 1608);

// key is what the row builders compare to choose a cell's content; heading is the text shown above
// the column.
struct Column {
    std::string key;
    std::u16string heading;
    int fallback;  // pixels, when nothing could be measured
};

// The columns the model names in its list, up to the first without a key.
std::vector<Column> Columns(LPCSTR listName, const std::vector<std::pair<const char*, int>>& fallbacks) {
    std::vector<Column> out;
    DWORD size = 0, capacity = 0;
    // size is the stride from one item to the next and capacity the number of slots. The loop
    // steps by size and not by sizeof(OptionItem), so items may be longer than the struct, but a
    // list with shorter ones gives no columns.
    const BYTE* list = FindBuiltInList(listName, 1, &size, &capacity);
    for (DWORD i = 0; list && size >= sizeof(OptionItem) && i < capacity; ++i) {
        const auto* item = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        if (!item->szName[0]) break;
        // One character more than is copied, and zeroed, so that a name filling all 32 bytes still
        // ends in a terminator.
        CHAR key[33] = {};
        std::memcpy(key, item->szName, 32);
        WCHAR text[49] = {};
        BuiltInItemText(listName, key, text, 48);
        int fallback = 60;
        for (const auto& [name, width] : fallbacks)
            if (SameTextNoCase(key, name)) fallback = width;
        out.push_back({key, text, fallback});
    }
    return out;
}

// A list's rows: the cells of each and the item it stands for.
struct ListRows {
    // cells and data run in parallel: FillRows reads data[r] for every cells[r], so whoever adds a
    // row must push to both.
    std::vector<std::vector<std::u16string>> cells;
    std::vector<LPARAM> data;
};

// The width the list's font needs for the text, plus a fifth, plus pad pixels: a text of 50 pixels
// with pad 12 gives 60 + 12 = 72.
int Measure(HWND list, const std::u16string& text, int pad) {
    const LRESULT w = SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return static_cast<int>(std::lround(static_cast<double>(w) * 1.2)) + pad;
}

// The columns in, each as wide as its heading or its widest cell; a dialog too narrow for them
// grows (at most to maxWidth pixels when given), moving its buttons along.
void LayOut(HWND dlg, const std::vector<Column>& columns, const ListRows& rows, int maxWidth,
            std::initializer_list<int> moved) {
    // The columns are only ever inserted, not cleared first, so this runs once per dialog, and
    // before FillRows, whose cell texts need the columns to be there.
    HWND list = GetDlgItem(dlg, kList);
    // A mask of 0 makes the message set the whole extended style, not just the two bits named.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    int total = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        int width = Measure(list, columns[c].heading, 12);
        // A row may have fewer cells than there are columns; the missing ones do not count towards
        // the width.
        for (const auto& row : rows.cells)
            if (c < row.size()) width = std::max(width, Measure(list, row[c], 6));
        if (width <= 0) width = columns[c].fallback;
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        col.fmt = LVCFMT_LEFT;
        col.cx = width;
        col.pszText = const_cast<LPWSTR>(columns[c].heading.c_str());
        SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
        total += width;
    }
    RECT lr;
    GetClientRect(list, &lr);
    // The excess over the client width plus three pixels per column. Eight columns of 900 pixels
    // together in a list 700 wide give 200 + 24 = 224. Columns that fit leave the dialog at its
    // template size.
    int grow = total > lr.right ? total - lr.right + 3 * static_cast<int>(columns.size()) : 0;
    if (grow <= 0) return;
    RECT dr;
    GetWindowRect(dlg, &dr);
    // Only the part of the growth that still fits under the limit is kept: a dialog 600 wide that
    // wants 224 more grows by 200 when maxWidth is 800. One already at or over the limit gets 0
    // and keeps its width.
    if (maxWidth > 0 && dr.right - dr.left + grow > maxWidth) grow = std::max(0, maxWidth - (dr.right - dr.left));
    SetWindowPos(dlg, nullptr, 0, 0, dr.right - dr.left + grow, dr.bottom - dr.top, SWP_NOMOVE | SWP_NOZORDER);
    // The list and the separator are stretched by the same amount as the dialog, so their right
    // margins stay as the template has them.
    for (int id : {kList, kLine}) {
        RECT r;
        HWND w = GetDlgItem(dlg, id);
        if (!w) continue;
        GetWindowRect(w, &r);
        SetWindowPos(w, nullptr, 0, 0, r.right - r.left + grow, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    for (int id : moved) {
        HWND w = GetDlgItem(dlg, id);
        if (!w) continue;
        RECT r;
        GetWindowRect(w, &r);
        POINT p = {r.left, r.top};
        // GetWindowRect answers in screen coordinates while SetWindowPos places a child in its
        // parent's client coordinates. Without the conversion the buttons would land off by the
        // dialog's position on the screen.
        ScreenToClient(dlg, &p);
        r.left = p.x;
        r.top = p.y;
        SetWindowPos(w, nullptr, r.left + grow, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

// Replaces the rows and leaves the columns alone, so it serves the first filling and every
// refresh. Widths are not measured again for the new rows.
void FillRows(HWND dlg, const ListRows& rows) {
    HWND list = GetDlgItem(dlg, kList);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    const auto& cells = rows.cells;
    for (size_t r = 0; r < cells.size(); ++r) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(r);
        item.pszText = const_cast<LPWSTR>(cells[r].empty() ? u"" : cells[r][0].c_str());
        // The row's item travels as a pointer into the session's own list, not as a copy.
        item.lParam = rows.data[r];
        // The message returns the index the row really got, or -1 on failure. The other cells are
        // written to that index, and a row that could not be inserted gets none.
        const LRESULT at = SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // Cell 0 is the text of the item itself, set by the insertion; the further cells are
        // subitems counted from 1.
        for (size_t c = 1; at >= 0 && c < cells[r].size(); ++c) {
            LVITEMW sub = {};
            sub.iSubItem = static_cast<int>(c);
            sub.pszText = const_cast<LPWSTR>(cells[r][c].c_str());
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
        }
    }
}

// The start of each list dialog: the session kept, the common texts and the dialog's own.
void StartList(HWND dlg, LPARAM lp, const char* table) {
    // The raw lParam goes to DWLP_USER; the dialog's own state goes separately to GWLP_USERDATA at
    // the end of WM_INITDIALOG.
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    ReplaceDlgDispString(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(table));
}

// Help of a list dialog, from its Help button, F1 or the context menu: the dialog's one topic.
bool OnListHelp(HWND dlg, UINT message, WPARAM wp, DWORD topic) {
    // Needs no dialog state, so the procedures can ask it first, before they look theirs up. TRUE
    // means the message is dealt with and the procedure returns at once.
    const bool asked =
        message == WM_HELP || message == WM_CONTEXTMENU || (message == WM_COMMAND && LOWORD(wp) == kHelp);
    if (asked) ShowDriverHelp(dlg, HELP_CONTEXT, topic);
    return asked;
}

// ---- entry paper names ----

struct EntrySelectState {
    SheetPage* session = nullptr;
    std::vector<Column> columns;
    // The device's list as it was at opening, kept on the heap. It is null when the memory was not
    // to be had or the session had no list or settings; Cancel then leaves the list as it is.
    std::unique_ptr<EntryPaperList> savedList;
    // The four selections as they were at opening. OK compares against them to decide which
    // selections may stay.
    BYTE savedSelections[kSelectionsBytes] = {};
};

// Builds one row for each enabled entry of the session's list, in list order. It reads the session
// anew at each call, which is why a refresh needs only to call it again and hand the result to
// FillRows. Without a list or settings there are no rows.
ListRows EntryRows(const EntrySelectState& s) {
    ListRows rows;
    PaperSourceArea* a = PaperSources(s.session);
    const OEMDEV* o = GetDocSettings(s.session);
    if (!a || !o) return rows;
    const LONG stored = a->EntryPapers.nCount;  // read by value: the area is packed
    const LONG count = stored < 0 ? 0 : std::min<LONG>(stored, ENTRY_PAPER_DEVICE_MAX);
    // Entries and enable bits are both counted from 1, so the last index read is count itself. A
    // negative stored count becomes 0 and one that is too large is cut to ENTRY_PAPER_DEVICE_MAX.
    for (LONG k = 1; k <= count; ++k) {
        if (TestBitInSet(o->byEntryPaperNameSet, k) != 1) continue;
        const EntryPaperName* e = &a->EntryPapers.Entries[k];
        WCHAR f[6][48];
        FormatEntryPaperFields(s.session, e, f);
        WCHAR trays[409];
        FormatEntryTrayText(&a->EntryPapers, e, trays, 409);
        std::vector<std::u16string> row;
        for (const Column& c : s.columns) {
            const std::string& key = c.key;
            // The name comes from the entry itself, so f[1] is not used. A key not known here
            // still gets an empty cell; leaving it out would shift the later cells under the wrong
            // headings.
            row.push_back(key == "SelectList_No"       ? f[0]
                          : key == "SelectList_Name"   ? std::u16string(e->szName)
                          : key == "SelectList_Type"   ? f[2]
                          : key == "SelectList_Weight" ? f[3]
                          : key == "SelectList_Color"  ? f[4]
                          : key == "SelectList_Hole"   ? f[5]
                          : key == "SelectList_Tray"   ? std::u16string(trays)
                                                       : std::u16string());
        }
        rows.cells.push_back(row);
        // The pointer leads into the session's list, so a refresh that rewrites the list also
        // changes what older rows point at; the rows have to be built again after it.
        rows.data.push_back(reinterpret_cast<LPARAM>(e));
    }
    return rows;
}

// Any of the four tray selections whose entry is not enabled goes back to index 0 and the model's
// text for "no name set". Enabled selections are not touched.
void ResetDisabledSelections(SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    WCHAR none[128] = {};
    BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", none, 127);
    OemTrayEntryNameSet& set = o->TrayEntryNameSetInfo;
    for (OemTrayEntryName* r : {set.InTaryEntryName, set.PBTaryEntryName, set.FCTaryEntryName, set.BCTaryEntryName}) {
        if (TestBitInSet(o->byEntryPaperNameSet, r->nEntryNameIndex) == 1) continue;
        r->nEntryNameIndex = 0;
        std::memcpy(r->szValueEntryName, none, sizeof r->szValueEntryName);
    }
}

}  // namespace

// The state exists only from the end of WM_INITDIALOG to WM_DESTROY. Messages that arrive earlier,
// such as those caused by laying out the dialog, find s null and must not rely on it.
INT_PTR CALLBACK EntryNameSelectDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    if (OnListHelp(dlg, message, wp, 9825)) return TRUE;
    auto* s = popupkit::StateOf<EntrySelectState>(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            auto state = std::make_unique<EntrySelectState>();
            state->session = PageOf(lp);
            StartList(dlg, lp, "Dlg_EntryNameSelect");
            state->columns = Columns("SelectViewName", {{"SelectList_No", 42},
                                                        {"SelectList_Name", 120},
                                                        {"SelectList_Type", 120},
                                                        {"SelectList_Weight", 110},
                                                        {"SelectList_Color", 48},
                                                        {"SelectList_Hole", 60},
                                                        {"SelectList_Tray", 40}});
            // Built once for both steps: LayOut measures the very rows that FillRows then inserts.
            const ListRows rows = EntryRows(*state);
            // The 0 sets no limit on the width. The refresh button is not among the moved controls
            // and keeps its place.
            LayOut(dlg, state->columns, rows, 0, {IDOK, IDCANCEL, kHelp});
            FillRows(dlg, rows);
            PaperSourceArea* a = PaperSources(state->session);
            OEMDEV* o = GetDocSettings(state->session);
            if (a && o) {
                // Three things are kept from the opening: the list, the whole settings and the
                // four selections. The first two serve Cancel, the third serves OK. They have to
                // be taken before a refresh can change the session.
                state->savedList.reset(new (std::nothrow) EntryPaperList(a->EntryPapers));
                if (OEMDEV* saved = GetSavedDocSettings(state->session)) *saved = *o;
                std::memcpy(state->savedSelections, reinterpret_cast<const BYTE*>(o) + kSelectionsOffset,
                            kSelectionsBytes);
            }
            // Ownership passes to the window here and ends in WM_DESTROY. Until this line the
            // unique_ptr frees the state.
            SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            PaperSourceArea* a = PaperSources(s->session);
            OEMDEV* o = GetDocSettings(s->session);
            switch (LOWORD(wp)) {
                case kRefresh:
                    // The device's answer goes into the session's list, from which the rows are
                    // then built. If the fetch fails the rows shown stay.
                    if (FetchEntryPaperNamesWithWait(dlg, s->session)) FillRows(dlg, EntryRows(*s));
                    return TRUE;
                case IDOK:
                    if (a && o) {
                        // Order matters: selections that are no longer enabled are reset first,
                        // the rest are then validated, and only after that does the loop below
                        // clear what must not survive. Clearing earlier would let the validation
                        // have the last word.
                        ResetDisabledSelections(s->session);
                        ValidateEntryPaperSelections(s->session);
                        OemTrayEntryNameSet saved;
                        // The saved bytes are copied into a real struct and not read in place, as
                        // a byte array promises no alignment for it.
                        std::memcpy(&saved, s->savedSelections, sizeof saved);
                        OemTrayEntryNameSet& now = o->TrayEntryNameSetInfo;
                        // Both arrays name the four trays in the same order; the loop pairs them
                        // by index, so a change to one needs the same change to the other.
                        const OemTrayEntryName* before[] = {saved.InTaryEntryName, saved.PBTaryEntryName,
                                                            saved.FCTaryEntryName, saved.BCTaryEntryName};
                        OemTrayEntryName* after[] = {now.InTaryEntryName, now.PBTaryEntryName, now.FCTaryEntryName,
                                                     now.BCTaryEntryName};
                        // A selection stays only if it was set when the dialog opened and that old
                        // record still matches the list as it is now. One that had index 0 at
                        // opening is cleared, whatever the validation put there.
                        for (int i = 0; i < 4; ++i)
                            if (before[i]->nEntryNameIndex == 0 ||
                                !IsEntryNameRecordCurrent(&a->EntryPapers, before[i]))
                                ClearEntryNameRecord(after[i]);
                    }
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    if (a && o) {
                        // The settings and the list go back first, as the steps after them work on
                        // the restored values: the list is published, the bits are counted from
                        // its nCount, and the selections are checked against both.
                        if (const OEMDEV* saved = GetSavedDocSettings(s->session)) *o = *saved;
                        if (s->savedList) a->EntryPapers = *s->savedList;
                        PublishEntryPapers(s->session);
                        // The enable bits are rebuilt from the restored list rather than taken
                        // from the settings just copied. With nCount 12, the set is emptied and
                        // then filled for 12 entries.
                        std::memset(o->byEntryPaperNameSet, 0, sizeof o->byEntryPaperNameSet);
                        SetAllBitsInSet(o->byEntryPaperNameSet, a->EntryPapers.nCount);
                        ValidateEntryPaperSelections(s->session);
                    }
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY: popupkit::Release<EntrySelectState>(dlg); return FALSE;
    }
    return FALSE;
}

// ---- paper profiles ----

namespace {

// The profile columns of both profile dialogs, with their built-in widths.
std::vector<Column> ProfileColumns() {
    return Columns("PaperProFileViewName", {{"PaperProfile_No", 42},
                                            {"PaperProfile_Name", 120},
                                            {"PaperProfile_Size", 120},
                                            {"PaperProfile_Dir", 60},
                                            {"PaperProfile_Type", 120},
                                            {"PaperProfile_Weight", 110},
                                            {"PaperProfile_Color", 48},
                                            {"PaperProfile_Hole", 60}});
}

// Holds no copy of the profiles, unlike the entry name dialog: Cancel calls LoadPaperProfiles
// instead of putting back a snapshot.
struct ProfileListState {
    SheetPage* session = nullptr;
    std::vector<Column> columns;
};

// Builds a row for every profile of the session, again counted from 1 and with the stored count
// kept within 0 and PAPER_PROFILE_DEVICE_MAX. The import dialog calls it too and filters the
// result through the data pointers.
ListRows ProfileRows(const ProfileListState& s) {
    ListRows rows;
    PaperSourceArea* a = PaperSources(s.session);
    if (!a) return rows;
    const LONG stored = a->Profiles.nCount;  // read by value: the area is packed
    const LONG count = stored < 0 ? 0 : std::min<LONG>(stored, PAPER_PROFILE_DEVICE_MAX);
    for (LONG k = 1; k <= count; ++k) {
        const PaperProfileEntry* e = &a->Profiles.Entries[k];
        WCHAR f[9][48];
        FormatPaperProfileFields(s.session, e, f);
        // Maps a column key to its place among the nine formatted fields. Field 6 has no column,
        // hence the step from 5 to 7. The keys must agree with those in ProfileColumns; one not
        // listed gives an empty cell.
        static const std::pair<const char*, int> kFieldOf[] = {
            {"PaperProfile_No", 0},   {"PaperProfile_Name", 1},   {"PaperProfile_Size", 2},  {"PaperProfile_Dir", 3},
            {"PaperProfile_Type", 4}, {"PaperProfile_Weight", 5}, {"PaperProfile_Color", 7}, {"PaperProfile_Hole", 8}};
        std::vector<std::u16string> row;
        for (const Column& c : s.columns) {
            std::u16string cell;
            for (const auto& [key, field] : kFieldOf)
                if (c.key == key) cell = f[field];
            row.push_back(cell);
        }
        rows.cells.push_back(row);
        rows.data.push_back(reinterpret_cast<LPARAM>(e));
    }
    return rows;
}

}  // namespace

INT_PTR CALLBACK PaperProfileSelectDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    if (OnListHelp(dlg, message, wp, 9840)) return TRUE;
    auto* s = popupkit::StateOf<ProfileListState>(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            auto state = std::make_unique<ProfileListState>();
            state->session = PageOf(lp);
            StartList(dlg, lp, "Dlg_UpdatePaperProFile");
            // The hint is for the import dialog, which shares these control ids; this one has no
            // text for it.
            ShowWindow(GetDlgItem(dlg, kHint), SW_HIDE);
            state->columns = ProfileColumns();
            const ListRows rows = ProfileRows(*state);
            // Growth stops at a dialog width of 800 pixels; columns beyond that are reached by
            // scrolling the list. Here the refresh button moves along with the others.
            LayOut(dlg, state->columns, rows, 800, {IDOK, IDCANCEL, kHelp, kRefresh});
            FillRows(dlg, rows);
            SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (LOWORD(wp)) {
                case kRefresh:
                    // A failed refresh leaves the list empty and the rows as they were.
                    if (FetchPaperProfiles(dlg, s->session, TRUE)) FillRows(dlg, ProfileRows(*s));
                    return TRUE;
                case IDOK:
                    // Save on OK and load on Cancel belong together: a refresh changes the
                    // session's profiles at once, and only OK goes on to store them.
                    SavePaperProfiles(s->session);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    LoadPaperProfiles(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY: popupkit::Release<ProfileListState>(dlg); return FALSE;
    }
    return FALSE;
}

// ---- the import of custom-size profiles as device custom papers ----

namespace {

constexpr int kCustomPaperNameChars = 31;
// The most device papers the block may hold. UpdateImportOk checks it for the selection as a
// whole, ImportSelected again for each paper added.
constexpr LONG kDeviceEntriesMax = 500;
constexpr SHORT kCustomSizePaper = 256;

struct ProfileImportState {
    SheetPage* session = nullptr;
    std::vector<Column> columns;
    // Entry r belongs to row r of the list view, so the view must not be sorted or thinned out on
    // its own. The pointers lead into the session's profiles, which this dialog does not refresh.
    std::vector<const PaperProfileEntry*> rows;
};

// The custom paper a profile becomes: "[number] name", at most 31 characters.
std::u16string ImportName(const PaperProfileEntry& e) {
    // Profile 12 named "Label" becomes "[12] Label". The number counts towards the 31 characters:
    // after "[12] " 26 are left for the name, and two long names can differ only in the number.
    // The bound of 64 covers a name that fills its field without a terminator.
    const OemPaperProfile v = e.Value;  // by value: the entry is packed
    char head[16];
    std::snprintf(head, sizeof head, "[%d] ", static_cast<int>(v.nPPFIndex));
    std::u16string name(head, head + std::strlen(head));
    for (int i = 0; i < 64 && v.szPPFName[i]; ++i) name += v.szPPFName[i];
    if (name.size() > kCustomPaperNameChars) name.resize(kCustomPaperNameChars);
    return name;
}

// Stops at the terminator or after the 36 characters of the field, so a full field is read no
// further than its end.
std::u16string EntryName(const CustomPaperEntry& e) {
    std::u16string name;
    for (int i = 0; i < 36 && e.szName[i]; ++i) name += e.szName[i];
    return name;
}

// The profile number of a device entry: the digits of its name before the first "]" (or all its
// digits without one).
LONG ProfileNumberOf(const CustomPaperEntry& e) {
    // "[12] A5" gives 12, as the 5 lies behind the bracket; "A5 no 3" has no bracket and gives 53.
    // A name without digits gives 0, which ImportSelected takes as no profile number. Digits stop
    // counting once n reaches 100000000, so the largest result, 999999999, still fits a LONG.
    const std::u16string name = EntryName(e);
    const size_t end = name.find(u']');
    LONG n = 0;
    for (size_t i = 0; i < (end == std::u16string::npos ? name.size() : end); ++i)
        if (name[i] >= u'0' && name[i] <= u'9' && n < 100000000) n = n * 10 + (name[i] - u'0');
    return n;
}

struct BlockLists {
    std::vector<CustomPaperEntry> local, device;
};

// Takes the block apart into copies: the local papers lie first in Entries, the device papers
// right behind them. With nLocal 3 and nDevice 2, entries 0 to 2 are local, 3 and 4 device.
// ImportSelected writes the block back in the same order.
BlockLists Split(const CustomPaperBlock& b) {
    BlockLists l;
    const LONG local = std::clamp<LONG>(LONG(b.nLocal), 0, CUSTOM_PAPER_BLOCK_SLOTS);
    // The room left for device papers depends on the local count, so the two together never reach
    // past the last slot, whatever counts are stored.
    const LONG device = std::clamp<LONG>(LONG(b.nDevice), 0, CUSTOM_PAPER_BLOCK_SLOTS - local);
    for (LONG i = 0; i < local; ++i) l.local.push_back(b.Entries[i]);
    for (LONG i = local; i < local + device; ++i) l.device.push_back(b.Entries[i]);
    return l;
}

// Whether the block already holds the profile as it is (name, width and length).
bool HeldAsIs(const BlockLists& l, const PaperProfileEntry& e) {
    // The name is compared in its imported form, number and cut included. A paper of the same name
    // but another size does not count as held, so the dialog selects that profile for import.
    const OemPaperProfile v = e.Value;
    const std::u16string name = ImportName(e);
    for (const auto* list : {&l.local, &l.device})
        for (const CustomPaperEntry& c : *list)
            if (EntryName(c) == name && c.nWidth == v.szPPFPaperSize.cx && c.nLength == v.szPPFPaperSize.cy)
                return true;
    return false;
}

bool PrinterHasForm(HANDLE printer, const std::u16string& name) {
    DWORD needed = 0, count = 0;
    // The first call passes no buffer and only asks for the size. Nothing needed, no memory or a
    // failed second call all end in false, and the import then asks no question about a form.
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    if (!needed) return false;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    if (!buffer || !EnumFormsW(printer, 1, buffer.get(), needed, &needed, &count)) return false;
    // Before the array is walked, the number of forms reported must fit into the bytes received.
    if (static_cast<ULONGLONG>(count) * sizeof(FORM_INFO_1W) > needed) return false;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
    for (DWORD i = 0; i < count; ++i)
        if (forms[i].pName && name == forms[i].pName) return true;
    return false;
}

LRESULT SelectedRows(HWND dlg) { return SendDlgItemMessageW(dlg, kList, LVM_GETSELECTEDCOUNT, 0, 0); }

// OK is offered only with something selected and room for all of it: with 480 device papers held,
// 20 selected rows are accepted and 21 are not. Each row counts as a new paper, even one that
// would replace a paper already held.
void UpdateImportOk(HWND dlg, SheetPage* session) {
    const CustomPaperBlock* b = SessionCustomPaperBlock(session);
    const LONG device = b ? std::clamp<LONG>(LONG(b->nDevice), 0, CUSTOM_PAPER_BLOCK_SLOTS) : 0;
    const LRESULT selected = SelectedRows(dlg);
    // The dialog is not shown yet at its opening: the button's own style says whether it is offered.
    HWND ok = GetDlgItem(dlg, IDOK);
    EnableWindow(
        ok, (GetWindowLongW(ok, GWL_STYLE) & WS_VISIBLE) && selected > 0 && selected + device <= kDeviceEntriesMax);
}

// The smallest device paper code the device entries leave free; 0 when none up to 4095 is.
WORD FreeDeviceCode(const std::vector<CustomPaperEntry>& device) {
    // Gaps are filled first: with the first, second and fourth code in use, the third is returned.
    for (LONG code = PAPER_CODE_DEVICE_FIRST; code <= 4095; ++code) {
        bool used = false;
        for (const CustomPaperEntry& e : device) used = used || e.wPaper == code;
        if (!used) return static_cast<WORD>(code);
    }
    return 0;
}

// Makes the device paper for a profile. The printable area is given as edge positions: left and
// top are the model's margins times 100, right and bottom the paper size less theirs. A width of
// 210000 and a margin value of 42 put the right edge at 205800. Without model data the margins are
// 0.
CustomPaperEntry NewDeviceEntry(const PaperProfileEntry& p, const std::u16string& name, WORD code) {
    const ModelData* m = ProcModel();
    const OemPaperProfile v = p.Value;
    CustomPaperEntry e = {};
    // At most 35 of the 36 characters are written, and the zeroed entry supplies the terminator.
    std::memcpy(e.szName, name.c_str(), std::min<size_t>(name.size(), 35) * sizeof(WCHAR));
    e.nWidth = v.szPPFPaperSize.cx;
    e.nLength = v.szPPFPaperSize.cy;
    e.nImageLeft = m ? m->UserPaper_Area[0] * 100 : 0;
    e.nImageTop = m ? m->UserPaper_Area[1] * 100 : 0;
    e.nImageRight = e.nWidth - (m ? m->UserPaper_Area[2] * 100 : 0);
    e.nImageBottom = e.nLength - (m ? m->UserPaper_Area[3] * 100 : 0);
    e.wPaper = code;
    e.wUnit = 0;
    return e;
}

// Works on copies of the two lists and writes the block only at the end, in one go. For each
// selected profile it looks for a paper of the same name, asks before taking its place, and then
// replaces or adds a device paper.
void ImportSelected(HWND dlg, ProfileImportState& s) {
    CustomPaperBlock* b = SessionCustomPaperBlock(s.session);
    if (!b) return;
    BlockLists l = Split(*b);
    const HANDLE printer = GetSessionPrinter(s.session);
    HWND list = GetDlgItem(dlg, kList);
    // Each search starts behind the row given, so -1 finds the first selected row; -1 as the
    // answer ends the loop.
    for (LRESULT r = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); r >= 0;
         r = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED)) {
        if (static_cast<size_t>(r) >= s.rows.size()) break;
        const PaperProfileEntry& p = *s.rows[static_cast<size_t>(r)];
        const std::u16string name = ImportName(p);
        auto same = [&name](const CustomPaperEntry& e) { return EntryName(e) == name; };
        // Looked up afresh for each profile, because the erase and push_back further down make
        // older iterators invalid. The device papers are searched only when no local paper has the
        // name.
        auto local = std::find_if(l.local.begin(), l.local.end(), same);
        auto device = local == l.local.end() ? std::find_if(l.device.begin(), l.device.end(), same) : l.device.end();
        const bool found = local != l.local.end() || device != l.device.end();
        // Message 449 asks when the block holds the name, 450 when only the printer has a form of
        // that name; 0 asks nothing. An answer other than Yes skips this profile and goes on with
        // the next.
        const int asked = found ? 449 : PrinterHasForm(printer, name) ? 450 : 0;
        if (asked &&
            MsgBoxByIdEx(dlg, MSG_CONFIRMATION, asked, 0, MB_YESNO | MB_ICONQUESTION, name.c_str(), nullptr) != IDYES)
            continue;
        // The device paper about to be replaced still counts as using its code, so its successor
        // gets a different one. If no code is free, 0, the old paper stays.
        const WORD code = FreeDeviceCode(l.device);
        if (device != l.device.end()) {
            if (code) *device = NewDeviceEntry(p, name, code);
            continue;
        }
        if (local != l.local.end()) l.local.erase(local);
        if (!code || l.local.size() + l.device.size() >= CUSTOM_PAPER_BLOCK_SLOTS ||
            static_cast<LONG>(l.device.size()) >= kDeviceEntriesMax)
            continue;
        // The new paper joins the list at once, so the next profile sees its code and its name as
        // taken.
        l.device.push_back(NewDeviceEntry(p, name, code));
    }
    // The block again: the local papers, then the device papers by their profile numbers.
    std::vector<CustomPaperEntry> local, device;
    for (const CustomPaperEntry& e : l.local)
        if (e.wPaper) local.push_back(e);
    // A device paper needs a code and a profile number to be kept; for a local paper the code is
    // enough.
    for (const CustomPaperEntry& e : l.device)
        if (e.wPaper && ProfileNumberOf(e)) device.push_back(e);
    // Stable, so papers with equal numbers keep their order: 12, 3 and another 3 become the first
    // 3, the second 3, then 12.
    std::stable_sort(device.begin(), device.end(), [](const CustomPaperEntry& a, const CustomPaperEntry& c) {
        return ProfileNumberOf(a) < ProfileNumberOf(c);
    });
    // Clears the slots behind the new end as well. It can come only now, as everything worth
    // keeping has been copied out.
    std::memset(b, 0, sizeof *b);
    LONG at = 0;
    for (const auto* part : {&local, &device})
        for (const CustomPaperEntry& e : *part)
            if (at < CUSTOM_PAPER_BLOCK_SLOTS) b->Entries[at++] = e;
    b->nLocal = static_cast<SHORT>(std::min<size_t>(local.size(), CUSTOM_PAPER_BLOCK_SLOTS));
    // Counted from what was really written, so nLocal and nDevice always add up to the slots
    // filled, even if some papers found no room.
    b->nDevice = static_cast<SHORT>(at - b->nLocal);
}

}  // namespace

INT_PTR CALLBACK PaperProfileManageDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    if (OnListHelp(dlg, message, wp, 8350)) return TRUE;
    auto* s = popupkit::StateOf<ProfileImportState>(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            auto state = std::make_unique<ProfileImportState>();
            state->session = PageOf(lp);
            StartList(dlg, lp, "Dlg_DeviceCustomPaper");
            ShowHintText(dlg, state->session, 3002, FALSE);
            // No refresh here: the pointers in state->rows and the preselection are made once and
            // would no longer fit a changed profile list.
            ShowWindow(GetDlgItem(dlg, kRefresh), SW_HIDE);
            state->columns = ProfileColumns();
            const ListRows all = ProfileRows(ProfileListState{state->session, state->columns});
            ListRows rows;
            for (size_t i = 0; i < all.cells.size(); ++i) {
                const auto* e = reinterpret_cast<const PaperProfileEntry*>(all.data[i]);
                const OemPaperProfile v = e->Value;
                // Only profiles of custom size can become custom papers. The row, its pointer and
                // the state's entry are added together, which keeps all three in step.
                if (v.nPPFPaper != kCustomSizePaper) continue;
                rows.cells.push_back(all.cells[i]);
                rows.data.push_back(all.data[i]);
                state->rows.push_back(e);
            }
            LayOut(dlg, state->columns, rows, 800, {IDOK, IDCANCEL, kHelp, kHint});
            FillRows(dlg, rows);
            const CustomPaperBlock* b = SessionCustomPaperBlock(state->session);
            // With no block at hand nothing counts as held, and every row is selected below.
            const BlockLists held = b ? Split(*b) : BlockLists{};
            // Selects the profiles the block does not hold yet, so OK straight away brings in what
            // is new or changed. The rows must already be in the list for this.
            for (size_t r = 0; r < state->rows.size(); ++r) {
                if (HeldAsIs(held, *state->rows[r])) continue;
                LVITEMW item = {};
                item.stateMask = LVIS_SELECTED;
                item.state = LVIS_SELECTED;
                SendDlgItemMessageW(dlg, kList, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&item));
            }
            // Called directly because the notifications from the selections just made came before
            // the state was attached, and WM_NOTIFY passes over them.
            UpdateImportOk(dlg, state->session);
            SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            // The list reports any change to an item this way, not just its selection; the
            // button's state is simply worked out again each time.
            if (s && h && h->idFrom == static_cast<UINT_PTR>(kList) && h->code == LVN_ITEMCHANGED)
                UpdateImportOk(dlg, s->session);
            return FALSE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (LOWORD(wp)) {
                case IDOK:
                    // Must run before EndDialog, as it reads the selection from the list control.
                    ImportSelected(dlg, *s);
                    SavePaperProfiles(s->session);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    LoadPaperProfiles(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM: {
            // Needs no state, so the lamp beside the hint can be drawn at any time in the dialog's
            // life.
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && item->CtlID == IDC_PAPER_DIALOGS_HINT_LAMP) DrawBitmapItem(item);
            return TRUE;
        }
        case WM_DESTROY: popupkit::Release<ProfileImportState>(dlg); return FALSE;
    }
    return FALSE;
}
