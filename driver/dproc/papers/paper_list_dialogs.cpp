// The two lists of template 3002: the entry paper names the device registered (select dialog) and
// its paper profiles (profile list). Both show the session's list in a report view whose columns
// the model names, and refresh it from the device; Cancel puts back what the list held at opening.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "constraints/constraint_internal.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "model_data.h"
#include "pages/page_neighbours.h"
#include "papers/papers.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/user.h"

namespace {

// The control ids shared by both dialogs. Code that looks up an id which one of them may lack
// checks the window handle before using it.
constexpr int kList = 3008, kRefresh = 3146, kHint = 1016, kLine = 1069, kHelp = 9;
// The part of the settings the select dialog puts back on Cancel: the four selections up to the
// enable bits.
constexpr size_t kSelectionsOffset = offsetof(OEMDEV, TrayEntryNameSetInfo);
// The field after the selections serves as the end marker, so anything inserted between the two
// would be counted in the span as well.
constexpr size_t kSelectionsBytes = offsetof(OEMDEV, byEntryPaperNameSet) - kSelectionsOffset;
// Stops the build when the layout of OEMDEV shifts, because the selections are saved and read back
// as raw bytes and would otherwise change meaning silently.
static_assert(kSelectionsBytes == 1608);

// One report column. The key decides which field of an entry fills the cells, and the heading is
// the text shown above them.
struct Column {
    std::string key;
    std::u16string heading;
    int fallback;                    // pixels, when nothing could be measured
};

// The columns the model names in its list, up to the first without a key.
std::vector<Column> Columns(LPCSTR listName, const std::vector<std::pair<const char*, int>>& fallbacks) {
    // Stays empty when the model has no such list, and the dialogs then show no columns.
    std::vector<Column> out;
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(listName, 1, &size, &capacity);
    // Entries are stepped over by the size the list reports, not by sizeof(OptionItem), so longer
    // records still line up. Records shorter than OptionItem are not read at all, since the cast
    // below would reach past their end.
    for (DWORD i = 0; list && size >= sizeof(OptionItem) && i < capacity; ++i) {
        const auto* item = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        if (!item->szName[0]) break;
        // The name field is copied as 32 bytes that need not end in a zero; the 33rd byte, which
        // the copy leaves alone, ends the string.
        CHAR key[33] = {};
        std::memcpy(key, item->szName, 32);
        // One element more than the length passed on, and cleared first, so the heading starts out
        // as an empty string.
        WCHAR text[49] = {};
        BuiltInItemText(listName, key, text, 48);
        int fallback = 60;
        for (const auto& [name, width] : fallbacks)
            if (SameTextNoCase(key, name)) fallback = width;
        out.push_back({key, text, fallback});
    }
    return out;
}

// Pixel width of a text in the list's own font, with a fifth added as margin and then the fixed
// pad. A text of 50 pixels with a pad of 12 gives 60 + 12 = 72.
int Measure(HWND list, const std::u16string& text, int pad) {
    const LRESULT w = SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return static_cast<int>(std::lround(static_cast<double>(w) * 1.2)) + pad;
}

// The columns in, each as wide as its heading or its widest cell; a dialog too narrow for them
// grows (at most to maxWidth pixels when given), moving its buttons along.
void LayOut(HWND dlg, const std::vector<Column>& columns, const std::vector<std::vector<std::u16string>>& rows,
            int maxWidth, std::initializer_list<int> moved) {
    // Runs once, at opening and before FillRows, because sub-item texts can only be set for
    // columns that exist.
    HWND list = GetDlgItem(dlg, kList);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    int total = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        int width = Measure(list, columns[c].heading, 12);
        // Rows may be shorter than the column list, hence the check on c. Cells get a smaller pad
        // than the heading, so a heading as long as the widest cell decides the width.
        for (const auto& row : rows)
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
    // A client rectangle starts at 0, so its right edge is the usable width. Three extra pixels
    // per column are added to the shortfall: five columns of 500 pixels in all, in a list 400
    // wide, give 100 + 15 = 115.
    int grow = total > lr.right ? total - lr.right + 3 * static_cast<int>(columns.size()) : 0;
    if (grow <= 0) return;
    RECT dr;
    GetWindowRect(dlg, &dr);
    // The limit applies to the whole dialog, frame included. With a limit of 800, a dialog 720
    // wide that wants 115 more gets 80; one already at or over the limit gets 0 and is not shrunk.
    if (maxWidth > 0 && dr.right - dr.left + grow > maxWidth) grow = std::max(0, maxWidth - (dr.right - dr.left));
    SetWindowPos(dlg, nullptr, 0, 0, dr.right - dr.left + grow, dr.bottom - dr.top, SWP_NOMOVE | SWP_NOZORDER);
    // The list and the line are stretched by the same amount as the dialog and keep their left
    // edge, while the controls in moved keep their size and shift right.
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
        // GetWindowRect answers in screen coordinates, but a child window is placed in its
        // parent's client coordinates, so the corner has to be converted before the shift.
        POINT p = {r.left, r.top};
        ScreenToClient(dlg, &p);
        r.left = p.x;
        r.top = p.y;
        SetWindowPos(w, nullptr, r.left + grow, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

// Replaces all rows but leaves the columns alone, so a refresh can call it by itself; the widths
// then remain those measured at opening. The two vectors run in parallel, and data must have an
// element for each row.
void FillRows(HWND dlg, const std::vector<std::vector<std::u16string>>& rows, const std::vector<LPARAM>& data) {
    HWND list = GetDlgItem(dlg, kList);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(r);
        // The insert sets only the first cell; the other cells belong to sub-items and follow one
        // by one once the row exists.
        item.pszText = const_cast<LPWSTR>(rows[r].empty() ? u"" : rows[r][0].c_str());
        item.lParam = data[r];
        const LRESULT at = SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The index the list returned is used instead of r, as a list that sorts itself may put
        // the row elsewhere. A failed insert returns -1 and its remaining cells are skipped.
        for (size_t c = 1; at >= 0 && c < rows[r].size(); ++c) {
            LVITEMW sub = {};
            sub.iSubItem = static_cast<int>(c);
            sub.pszText = const_cast<LPWSTR>(rows[r][c].c_str());
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
        }
    }
}

// ---- entry paper names ----

struct EntrySelectState {
    // The session is borrowed from the caller and must outlive the dialog. The list and the
    // selections below are copies taken at opening: Cancel needs the first, OK compares against
    // the second.
    const void* session = nullptr;
    std::vector<Column> columns;
    std::unique_ptr<EntryPaperList> savedList;
    BYTE savedSelections[kSelectionsBytes] = {};
};

// Builds one row for each registered paper whose enable bit is set, with the cells in the order of
// the columns. Both vectors are appended to, so callers pass them empty. Without a paper area or
// settings they stay untouched.
void EntryRows(const EntrySelectState& s, std::vector<std::vector<std::u16string>>& rows, std::vector<LPARAM>& data) {
    PaperSourceArea* a = PaperSources(s.session);
    const OEMDEV* o = GetDocSettings(s.session);
    if (!a || !o) return;
    const LONG stored = a->EntryPapers.nCount;  // read by value: the area is packed
    // The stored count is held between 0 and the device maximum, so a bad value cannot lead the
    // loop outside the table.
    const LONG count = stored < 0 ? 0 : std::min<LONG>(stored, ENTRY_PAPER_DEVICE_MAX);
    // Entries and their enable bits are numbered from 1, and slot 0 is passed over. With three
    // entries and bit 2 off, rows 0 and 1 show entries 1 and 3, so a row's position does not tell
    // the entry number.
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
            // The name comes straight from the entry and the tray text from its own, longer
            // buffer; the rest are formatted fields. An unknown key still gets an empty cell,
            // which keeps the later cells under their headings.
            row.push_back(key == "SelectList_No" ? f[0] : key == "SelectList_Name" ? std::u16string(e->szName)
                          : key == "SelectList_Type"   ? f[2]
                          : key == "SelectList_Weight" ? f[3]
                          : key == "SelectList_Color"  ? f[4]
                          : key == "SelectList_Hole"   ? f[5]
                          : key == "SelectList_Tray"   ? std::u16string(trays)
                                                       : std::u16string());
        }
        rows.push_back(row);
        // The row carries a pointer into the session's paper area, not a copy, so it is tied to
        // that area's current contents. A successful refresh therefore rebuilds the rows.
        data.push_back(reinterpret_cast<LPARAM>(e));
    }
}

// Turns each of the four tray selections whose paper is not enabled into index 0 with the model's
// "not set" text. Selections whose bit is set are left as they are.
void ResetDisabledSelections(const void* session) {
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

// Dialog procedure of the entry paper list; lp of WM_INITDIALOG must be the session. The session's
// live data is changed while the dialog is open, so OK only has to tidy the selections, whereas
// Cancel has to undo.
INT_PTR CALLBACK EntryNameSelectDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has finished and again after WM_DESTROY, so each use has to allow
    // for that.
    auto* s = reinterpret_cast<EntrySelectState*>(GetWindowLongPtrW(dlg, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG: {
            auto state = std::make_unique<EntrySelectState>();
            state->session = reinterpret_cast<const void*>(lp);
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            ReplaceDlgDispString(dlg, FindDispTable("Property_0"));
            ReplaceDlgDispString(dlg, FindDispTable("Dlg_EntryNameSelect"));
            state->columns = Columns("SelectViewName", {{"SelectList_No", 42}, {"SelectList_Name", 120},
                                                        {"SelectList_Type", 120}, {"SelectList_Weight", 110},
                                                        {"SelectList_Color", 48}, {"SelectList_Hole", 60},
                                                        {"SelectList_Tray", 40}});
            std::vector<std::vector<std::u16string>> rows;
            std::vector<LPARAM> data;
            EntryRows(*state, rows, data);
            LayOut(dlg, state->columns, rows, 0, {IDOK, IDCANCEL, kHelp});
            FillRows(dlg, rows, data);
            PaperSourceArea* a = PaperSources(state->session);
            OEMDEV* o = GetDocSettings(state->session);
            if (a && o) {
                // An allocation failure leaves savedList null instead of throwing through the
                // window procedure; Cancel then skips restoring the list.
                state->savedList.reset(new (std::nothrow) EntryPaperList(a->EntryPapers));
                // The whole settings go to the session's own saved copy for Cancel, while the
                // selections are also kept in the dialog's state for the comparison on OK.
                if (OEMDEV* saved = GetSavedDocSettings(state->session)) *saved = *o;
                std::memcpy(state->savedSelections, reinterpret_cast<const BYTE*>(o) + kSelectionsOffset, kSelectionsBytes);
            }
            // Ownership passes to the window here and ends in WM_DESTROY. Storing the pointer last
            // means that commands sent while the controls are being set up find null and are
            // ignored.
            SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            PaperSourceArea* a = PaperSources(s->session);
            OEMDEV* o = GetDocSettings(s->session);
            switch (LOWORD(wp)) {
                case kRefresh:
                    // The rows are rebuilt only after a successful fetch; otherwise the list keeps
                    // showing what it had.
                    if (FetchEntryPaperNamesWithWait(dlg, s->session)) {
                        std::vector<std::vector<std::u16string>> rows;
                        std::vector<LPARAM> data;
                        EntryRows(*s, rows, data);
                        FillRows(dlg, rows, data);
                    }
                    return TRUE;
                case IDOK:
                    if (a && o) {
                        // Selections of disabled papers are dropped first, so the validation that
                        // follows already sees them as not set.
                        ResetDisabledSelections(s->session);
                        ValidateEntryPaperSelections(s->session, FALSE);
                        OemTrayEntryNameSet saved;
                        // The saved bytes are copied into a real object rather than cast in place,
                        // since a byte array does not promise the alignment the structure needs.
                        std::memcpy(&saved, s->savedSelections, sizeof saved);
                        OemTrayEntryNameSet& now = o->TrayEntryNameSetInfo;
                        const OemTrayEntryName* before[] = {saved.InTaryEntryName, saved.PBTaryEntryName,
                                                            saved.FCTaryEntryName, saved.BCTaryEntryName};
                        OemTrayEntryName* after[] = {now.InTaryEntryName, now.PBTaryEntryName, now.FCTaryEntryName,
                                                     now.BCTaryEntryName};
                        // Judged by the selection held at opening, not the present one: a tray
                        // that had none then, or whose paper no longer matches the list, is
                        // cleared. If a tray held entry 3 and the refreshed list has a different
                        // paper there, its selection goes.
                        for (int i = 0; i < 4; ++i)
                            if (before[i]->nEntryNameIndex == 0 || !IsEntryNameRecordCurrent(&a->EntryPapers, before[i]))
                                ClearEntryNameRecord(after[i]);
                    }
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    if (a && o) {
                        // The settings go back first, because the steps after this one rework the
                        // enable bits and selections inside them. The list must be back before it
                        // is published and before its count is used.
                        if (const OEMDEV* saved = GetSavedDocSettings(s->session)) *o = *saved;
                        if (s->savedList) a->EntryPapers = *s->savedList;
                        PublishEntryPapers(s->session);
                        // Cleared before setting, so that no bit beyond the restored count
                        // survives. The bits then follow the count, and the selections are
                        // validated against them last.
                        std::memset(o->byEntryPaperNameSet, 0, sizeof o->byEntryPaperNameSet);
                        SetAllBitsInSet(o->byEntryPaperNameSet, a->EntryPapers.nCount);
                        ValidateEntryPaperSelections(s->session, FALSE);
                    }
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 9825); return TRUE;
            }
            return FALSE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: ShowDriverHelp(dlg, HELP_CONTEXT, 9825); return TRUE;
        // Frees the state whichever way the dialog closed; deleting null is harmless if it was
        // never stored. The pointer is then zeroed so that later messages cannot reach the freed
        // state.
        case WM_DESTROY:
            delete s;
            SetWindowLongPtrW(dlg, GWLP_USERDATA, 0);
            return FALSE;
    }
    return FALSE;
}

// ---- paper profiles ----

namespace {

// Holds no copy of the list, unlike the state of the entry paper dialog, because Cancel loads the
// profiles again instead.
struct ProfileListState {
    const void* session = nullptr;
    std::vector<Column> columns;
};

// The counterpart of EntryRows for profiles: also numbered from 1 and with a limited count, but
// without enable bits, so every counted profile gets a row.
void ProfileRows(const ProfileListState& s, std::vector<std::vector<std::u16string>>& rows, std::vector<LPARAM>& data) {
    PaperSourceArea* a = PaperSources(s.session);
    if (!a) return;
    const LONG stored = a->Profiles.nCount;  // read by value: the area is packed
    const LONG count = stored < 0 ? 0 : std::min<LONG>(stored, PAPER_PROFILE_DEVICE_MAX);
    for (LONG k = 1; k <= count; ++k) {
        const PaperProfileEntry* e = &a->Profiles.Entries[k];
        WCHAR f[9][48];
        FormatPaperProfileFields(s.session, e, f);
        // Maps column keys to positions in the formatted fields. The numbers are not consecutive:
        // 6 has no column, so colour is 7 and hole is 8.
        static const std::pair<const char*, int> kFieldOf[] = {
            {"PaperProfile_No", 0},   {"PaperProfile_Name", 1},   {"PaperProfile_Size", 2},  {"PaperProfile_Dir", 3},
            {"PaperProfile_Type", 4}, {"PaperProfile_Weight", 5}, {"PaperProfile_Color", 7}, {"PaperProfile_Hole", 8}};
        std::vector<std::u16string> row;
        for (const Column& c : s.columns) {
            std::u16string cell;
            for (const auto& [key, field] : kFieldOf)
                if (c.key == key) cell = f[field];
            // Pushed even when no key matched, so that the cells stay aligned with the columns.
            row.push_back(cell);
        }
        rows.push_back(row);
        data.push_back(reinterpret_cast<LPARAM>(e));
    }
}

}  // namespace

// Dialog procedure of the profile list; lp of WM_INITDIALOG must be the session, and the state's
// lifetime follows the same pattern as in EntryNameSelectDlgProc.
INT_PTR CALLBACK PaperProfileSelectDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    auto* s = reinterpret_cast<ProfileListState*>(GetWindowLongPtrW(dlg, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG: {
            auto state = std::make_unique<ProfileListState>();
            state->session = reinterpret_cast<const void*>(lp);
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            ReplaceDlgDispString(dlg, FindDispTable("Property_0"));
            ReplaceDlgDispString(dlg, FindDispTable("Dlg_UpdatePaperProFile"));
            ShowWindow(GetDlgItem(dlg, kHint), SW_HIDE);
            state->columns = Columns("PaperProFileViewName",
                                     {{"PaperProfile_No", 42}, {"PaperProfile_Name", 120}, {"PaperProfile_Size", 120},
                                      {"PaperProfile_Dir", 60}, {"PaperProfile_Type", 120}, {"PaperProfile_Weight", 110},
                                      {"PaperProfile_Color", 48}, {"PaperProfile_Hole", 60}});
            std::vector<std::vector<std::u16string>> rows;
            std::vector<LPARAM> data;
            ProfileRows(*state, rows, data);
            // Growth stops at a dialog width of 800 pixels; columns that still do not fit are
            // reached by scrolling. The refresh button moves along with the others here.
            LayOut(dlg, state->columns, rows, 800, {IDOK, IDCANCEL, kHelp, kRefresh});
            FillRows(dlg, rows, data);
            SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (LOWORD(wp)) {
                case kRefresh:
                    // A failed refresh leaves the list empty and the rows as they were.
                    if (FetchPaperProfiles(dlg, s->session, TRUE)) {
                        std::vector<std::vector<std::u16string>> rows;
                        std::vector<LPARAM> data;
                        ProfileRows(*s, rows, data);
                        FillRows(dlg, rows, data);
                    }
                    return TRUE;
                case IDOK:
                    // A refresh changes only the session's working list; this call keeps it, and
                    // Cancel replaces it by loading the profiles again.
                    SavePaperProfiles(s->session);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    LoadPaperProfiles(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 9840); return TRUE;
            }
            return FALSE;
        case WM_HELP:
        case WM_CONTEXTMENU: ShowDriverHelp(dlg, HELP_CONTEXT, 9840); return TRUE;
        case WM_DESTROY:
            delete s;
            SetWindowLongPtrW(dlg, GWLP_USERDATA, 0);
            return FALSE;
    }
    return FALSE;
}
