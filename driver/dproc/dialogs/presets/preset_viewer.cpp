// The settings viewer's frame: the row labels, the tabs, the columns, the row and separator
// inserts and the field reader the tabs' row tables (preset_view_*.cpp) are run through.
#include "dialogs/presets/preset_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/presets/preset_view_cells.h"
#include "base/disp_strings.h"
#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "settings/text/oemdev_keys.h"
#include "texts/key_items.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

using namespace preset_view;

namespace {

// Both arrays have a fixed size, so an entry can be zeroed with memset and copied into the vector
// as plain data.
struct LabelEntry {
    CHAR key[260];
    WCHAR text[260];
};
// Owned here and null until a load has succeeded. Lookups treat null as an empty table, so a
// failed load gives blank labels.
std::vector<LabelEntry>* g_labels = nullptr;

// Folds only A to Z, so the result does not depend on the locale: "Prop_A" equals "prop_a", while
// bytes outside ASCII must match exactly. Both pointers must be non-null. A shorter key fails at
// its terminator, because zero then differs from the other character.
bool SameKeyNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

}  // namespace

// ---- the label table ----
void LoadShowSettingLabels() {
    // The old table goes first, so a reload does not leak, and each early return below leaves no
    // table rather than a stale one.
    FreeShowSettingLabels();
    WCHAR path[MAX_PATH + 16] = {};
    WCHAR folder[MAX_PATH] = {};
    if (!ProcModuleFolder(folder)) return;
    lstrcpynW(path, folder, MAX_PATH);
    const WCHAR name[] = u"ZELTOR_D.ZPD";
    const size_t used = static_cast<size_t>(lstrlenW(path));
    // The count of the name includes its terminator: 12 characters plus 1 is 13, so a folder of
    // 247 characters still fits MAX_PATH (260) and one of 248 is refused. No backslash is added
    // between folder and name.
    if (used + sizeof name / sizeof(WCHAR) > MAX_PATH) return;
    std::memcpy(path + used, name, sizeof name);
    ZpdFile* file = ZpdOpen(path);
    if (!file) return;
    auto* labels = new std::vector<LabelEntry>();
    DWORD count = 0;
    ForEachKeyItem(
        file, "Easy_ShowSetting",
        [&](DWORD item, const CHAR* key, DWORD) {
            LabelEntry e;
            // Zeroed first so that an item whose text cannot be read still enters the table, with
            // an empty label.
            std::memset(&e, 0, sizeof e);
            lstrcpynA(e.key, key, sizeof e.key);
            WCHAR text[ZPD_STRING_BUFFER] = {};
            if (ReadItemText(file, item, text)) CopyCell(e.text, text);
            labels->push_back(e);
            return true;
        },
        &count);
    ZpdClose(file);
    // Published only after the whole section has been read and the file closed.
    g_labels = labels;
}

void FreeShowSettingLabels() {
    delete g_labels;
    g_labels = nullptr;
}

void GetShowSettingLabel(LPCSTR key, WCHAR* buffer) {
    if (!buffer) return;
    // Cleared before the checks, so a null key, a missing table or an unknown key all give an
    // empty string. The caller's buffer must hold kCell characters.
    std::memset(buffer, 0, kCell * sizeof(WCHAR));
    if (!key || !g_labels) return;
    for (const LabelEntry& e : *g_labels)
        if (SameKeyNoCase(e.key, key)) {
            // The first match ends the search, so with duplicate keys the earliest entry is used.
            CopyCell(buffer, e.text);
            return;
        }
}

// ---- frame ----
void InitPresetViewTabs(HWND tab) {
    // The order here must match kFillers in FillPresetView, since a tab is tied to its filler by
    // position alone.
    static const struct {
        const char* table;
        const char* key;
    } kTabs[] = {{"Property_1", "Prop_Basic"},           {"Property_2", "Prop_Layout"},
                 {"Property_12", "Prop_Finisher"},       {"Property_3", "Prop_CoverPage"},
                 {"Property_4", "Prop_WatermarksForms"}, {"Property_6", "Prop_Quality"},
                 {"Property_Other", "Prop_Other"}};
    for (int i = 0; i < 7; ++i) {
        WCHAR text[DISP_STRING_CHARS + 1] = {}, title[DISP_STRING_CHARS + 1] = {};
        FindDispStringByKey(FindDispTable(kTabs[i].table), kTabs[i].key, text, DISP_STRING_CHARS + 1);
        // "&" markers go; a doubled one shows one, a last one stays.
        int n = 0;
        // "&Basic" becomes "Basic", "A&&B" becomes "A&B" and "A&" is kept. n never passes k, so
        // title cannot outgrow text, and its zero fill supplies the terminator.
        for (int k = 0; text[k]; ++k) {
            if (text[k] == u'&' && text[k + 1]) ++k;
            title[n++] = text[k];
        }
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        // One-based: the first tab carries 1 and the seventh 7, the values FillPresetView accepts.
        item.lParam = i + 1;
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

void InitPresetViewColumns(HWND list) {
    static const char* const kKeys[] = {"EditEasy_Control", "EditEasy_Value1", "EditEasy_Value2"};
    const DispStringEntry* table = FindDispTable("Dlg_EditEasySet");
    RECT client = {};
    GetClientRect(list, &client);
    // The third column takes what the first two leave: a client width of 600 gives 350, and one of
    // 200 gives 0 instead of a negative width.
    const LONG widths[] = {150, 100, client.right - client.left - 250 > 0 ? client.right - client.left - 250 : 0};
    for (int i = 0; i < 3; ++i) {
        WCHAR title[DISP_STRING_CHARS + 1] = {};
        // The last entry of the key wins.
        for (const DispStringEntry* e = table; e && e->nIds[0]; ++e)
            if (std::strncmp(e->szKey, kKeys[i], sizeof e->szKey) == 0) CopyCell(title, e->szText, DISP_STRING_CHARS);
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        col.fmt = LVCFMT_LEFT;
        col.cx = widths[i];
        col.pszText = title;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    if (HIMAGELIST__* images = LoadStopIconImageList())
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    // The mask of -1 covers every extended style, so this turns on full-row selection and clears
    // any other extended style set earlier.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(-1), LVS_EX_FULLROWSELECT);
}

void InsertPresetViewRow(HWND list, LPCSTR key, LONG indent, BOOL check, LONG value, LONG index) {
    WCHAR label[kCell] = {};
    if (key && key[0]) GetShowSettingLabel(key, label);
    // Picture 0 is for rows without a check box, 1 for a clear box and 2 for a ticked one. Any
    // non-zero value ticks, negative ones included. A null or empty key still inserts a row, with
    // a blank label.
    InsertItem(list, label, check ? (value ? 2 : 1) : 0, 0, static_cast<int>(indent), index);
}

// The 1 marks the row as a separator, where ordinary rows pass 0. FillPresetViewSeparators later
// recognises these rows by an item parameter of 1.
void InsertPresetViewSeparator(HWND list, LONG index) { InsertItem(list, u"", 0, 1, 0, index); }

// Each column is fitted to the wider of its heading and its cells, and the last one also takes the
// remaining width. Dashes already in the list count as cell text, so running this after
// FillPresetViewSeparators would widen columns to the 60 dashes. Without a header nothing happens.
void AutoSizePresetViewColumns(HWND list) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const LONG columns = header ? static_cast<LONG>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (LONG i = 0; i < columns; ++i)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), static_cast<LPARAM>(LVSCW_AUTOSIZE_USEHEADER));
}

// Works column by column in two passes: the first looks for a separator row and for some text, the
// second writes the dashes. Run it once the rows are complete, because a column still empty at
// that moment gets no dashes.
void FillPresetViewSeparators(HWND list) {
    const LONG rows = static_cast<LONG>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    WCHAR dashes[61];
    for (int i = 0; i < 60; ++i) dashes[i] = u'-';
    dashes[60] = 0;
    for (int col = 0; col < 3; ++col) {
        bool separator = false, text = false;
        for (LONG r = 0; r < rows && !(separator && text); ++r) {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = r;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (item.lParam == 1) separator = true;
            WCHAR cell[kCell] = {};
            LVITEMW get = {};
            get.iSubItem = col;
            get.pszText = cell;
            get.cchTextMax = static_cast<int>(kCell);
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&get));
            if (cell[0]) text = true;
        }
        // A column without any text stays blank on separator rows too, so an unused value column
        // shows no stray dashes.
        if (!separator || !text) continue;
        for (LONG r = 0; r < rows; ++r) {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = r;
            SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (item.lParam == 1) SetCell(list, r, col, dashes);
        }
    }
}

// The key table supplies the type, which decides width and sign: a byte of 0xFF reads as 255 under
// T_U8 but as -1 under T_I8. Wider fields are copied with memcpy because their address need not be
// aligned.
LONG PresetViewField(const OEMDEV* settings, LPCSTR key, LONG index) {
    const OemDevKey* k = FindKey(key);
    const BYTE* p = FieldAt(settings, k, index);
    if (!p) return 0;
    switch (k->type) {
        case T_U8: return *p;
        case T_I8: return static_cast<signed char>(*p);
        case T_U16: {
            WORD v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case T_I16: {
            SHORT v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case T_I32: {
            LONG v;
            std::memcpy(&v, p, 4);
            return v;
        }
        // A known key of any other type also reads as 0.
        default: return 0;
    }
}

// Lets a caller tell a key that is absent from one whose field really holds 0, as PresetViewField
// returns 0 for both.
BOOL PresetViewKeyKnown(LPCSTR key) { return FindKey(key) ? TRUE : FALSE; }

void FillPresetView(SheetPage* param, HWND list, const SettingsWork* work, LONG tab) {
    using Filler = void (*)(SheetPage*, HWND, const SettingsWork*);
    static const Filler kFillers[] = {FillPresetViewBasic,     FillPresetViewLayout,     FillPresetViewFinisher,
                                      FillPresetViewCoverPage, FillPresetViewWatermarks, FillPresetViewQuality,
                                      FillPresetViewOther};
    // Tab 1 picks entry 0 and tab 7 entry 6. Any other number leaves the list untouched.
    if (tab >= 1 && tab <= 7) kFillers[tab - 1](param, list, work);
}
