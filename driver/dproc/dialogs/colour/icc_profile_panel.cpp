// The ICC profile panel (189) of the colour adjust dialog: the RGB source and destination profiles of
// the edited object, and the simulation profile, paper colour matching and gray rendering common to
// all objects. The model's profiles come first in each list; outside a sheet of the user-interface
// core the printer's resident profiles follow them.
#include <cstddef>
#include <cstring>
#include <vector>

#include "dialogs/colour/color_dialogs.h"
#include "device/resident_cache.h"
#include "constraints/constraint_engine.h"
#include "device/devconfig.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "resident_profiles.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "dialogs/overlay/overlay_dialogs.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/icc_profile_ids.h"

namespace {

// Fills the profile combos with model rows followed by resident profiles, and turns a selection
// into a number and a record in the session's settings. Numbers below a list's base name an option
// row; numbers from the base up index g_resident.lists. InitProfilePanel must load those lists
// before filling the combos and select only afterwards, because ItemValue and DrawItem rely on the
// model row count that the filling leaves behind. User changes run through OnChange and Store to
// SetProfile, and SelectAll brings the settings back to the controls. Control values are stored
// only in scope 1.
constexpr UINT kStore = 33770, kRefresh = 33771;
constexpr int kRgbLabel = IDC_ICC_PROFILE_COL_ADJ_RGB_PROF, kRgb = IDC_ICC_PROFILE_COL_ADJ_RGB_PROF_LIST,
              kDestLabel = IDC_ICC_PROFILE_COL_ADJ_DESTINATION_PROF,
              kDest = IDC_ICC_PROFILE_COL_ADJ_DESTINATION_PROF_LIST,
              kSimLabel = IDC_ICC_PROFILE_COL_ADJ_SIMULATION_PROF, kSim = IDC_ICC_PROFILE_COL_ADJ_SIMULATION_PROF_LIST,
              kPaper = IDC_ICC_PROFILE_COL_ADJ_MATCH_PAPER_COLOR, kGrayLabel = IDC_ICC_PROFILE_COL_ADJ_SIMU_CMYK_GRAY,
              kGray = IDC_ICC_PROFILE_COL_ADJ_SIMU_CMYK_GRAY_LIST, kDefault = IDC_ICC_PROFILE_DEFAULT;
constexpr int kStops[] = {IDC_ICC_PROFILE_COL_ADJ_SIMULATION_PROF_ICON, IDC_ICC_PROFILE_COL_ADJ_RGB_PROF_ICON,
                          IDC_ICC_PROFILE_COL_ADJ_DESTINATION_PROF_ICON, IDC_ICC_PROFILE_COL_ADJ_MATCH_PAPER_COLOR_ICON,
                          IDC_ICC_PROFILE_COL_ADJ_SIMU_CMYK_GRAY_ICON};
// The first resident number of each list. An entry's number is the base plus its index, so
// destination entry 2 is 130 and RGB entry 2 is 258. Changing a base would make numbers already
// stored point elsewhere.
constexpr LONG kRgbBase = 256, kDestBase = 128, kSimBase = 128;

// A label and its control carry the same number, so help answers alike on both.
const HelpPair kHelp[] = {{kRgbLabel, 6330},
                          {kRgb, 6330},
                          {kDestLabel, 6331},
                          {kDest, 6331},
                          {kSimLabel, 6332},
                          {kSim, 6332},
                          {kPaper, 6333},
                          {kGrayLabel, 6334},
                          {kGray, 6334},
                          {kDefault, 9510},
                          {0, 0}};

#pragma pack(push, 1)
// A row of the profile lists: an option row with a longer text and a last byte that keeps it out.
struct ProfileOptionItem {
    DWORD dwSize;
    CHAR szName[32];
    LONG nValue;
    // DrawItem only tests this for zero: any other value makes it use wMarker as the row's icon.
    LONG nValueHigh;
    WORD wMarker;
    WORD wReserved;
    // Readers here do not count on a terminator within the 96 characters; they copy the text into
    // a larger zeroed buffer first.
    WCHAR szText[96];
    BYTE bHidden;
};
#pragma pack(pop)
// With one-byte packing the fields add up to 4 + 32 + 4 + 4 + 2 + 2 + 192 + 1 = 241 bytes. Rows
// compares a list's row size with this figure, so resizing a field without the list data makes it
// turn the list down.
static_assert(sizeof(ProfileOptionItem) == 241);

// The values index kLists, both arrays of g_resident and the reader table in LoadResident, so all
// of these must keep the order RGB, destination, simulation.
enum Kind { kRgbKind, kDestKind, kSimKind };

struct ProfileList {
    const char* name;
    LONG base;
    int combo;
};
const ProfileList kLists[3] = {{"ColAdj_RGBProf", kRgbBase, kRgb},
                               {"ColAdj_DestinationProf", kDestBase, kDest},
                               {"ColAdj_SimulationProf", kSimBase, kSim}};

// The resident profiles the panel lists, read for the dialog from the user's stored lists when the
// sheet's work area holds none.
struct Resident {
    // Indexed by kind; an entry's position is its number less the list's base.
    std::vector<ColorProfileRecord> lists[3];
    // How many rows at the top of each combo are model rows. From that position on, an item's data
    // is a number instead of a row pointer.
    LONG modelItems[3] = {};
} g_resident;

// Goes by the first byte of the session, where zero means core. A page without a session gives
// false, so resident profiles are still looked for.
bool IsCore(SheetPage* session) {
    const SheetSession* s = SessionOf(session);
    return s && reinterpret_cast<const BYTE*>(s)[0] == 0;
}

// The -1 for missing settings matches neither scope 0 nor scope 1, so callers that test for those
// do nothing with it.
LONG Scope(SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    return o ? static_cast<int8_t>(o->ColorAdjustMFP.nMatchSettings) : -1;
}

// The rows of a list in table order (the ones kept out included); null without the list.
const ProfileOptionItem* Rows(Kind k, DWORD* count) {
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(kLists[k].name, 1, &size, &capacity);
    *count = 0;
    // Rows of another size cannot be read through ProfileOptionItem, so such a list counts as
    // absent, with *count already 0. Otherwise the rows end at the first empty name or at
    // capacity, whichever comes first.
    if (!list || size != sizeof(ProfileOptionItem)) return nullptr;
    const auto* rows = reinterpret_cast<const ProfileOptionItem*>(list);
    while (*count < capacity && rows[*count].szName[0]) ++*count;
    return rows;
}

// A row stays out of the list when it says so, or when it only stands for a resident number.
bool KeptOut(Kind k, const ProfileOptionItem& row) { return row.bHidden == 1 || row.nValue >= kLists[k].base; }

// Works as Rows does, but on OptionItem rows, which have no byte to keep them out; the gray combo
// therefore takes them all.
const OptionItem* GrayRows(DWORD* count) {
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList("ColAdj_Simu_CMYKGray", 1, &size, &capacity);
    *count = 0;
    if (!list || size != sizeof(OptionItem)) return nullptr;
    const auto* rows = reinterpret_cast<const OptionItem*>(list);
    while (*count < capacity && rows[*count].szName[0]) ++*count;
    return rows;
}

// Chooses the source for each list separately: the work area if it has records for it, otherwise
// the lists stored for the printer. Clearing first drops the entries of an earlier load, and a
// core session ends with empty lists.
void LoadResident(SheetPage* session) {
    for (auto& l : g_resident.lists) l.clear();
    if (IsCore(session)) return;
    const ResidentProfileLists* work = ResidentProfilesOf(GetSessionWorkArea(session));
    const ResidentProfileList* fromWork[3] = {work ? &work->Rgb : nullptr, work ? &work->Destination : nullptr,
                                              work ? &work->Simulation : nullptr};
    HANDLE printer = GetSessionPrinter(session);
    LONG(*const readers[3])
    (HANDLE, ColorProfileRecord**, LONG*) = {ReadRGBSourceProfileList, ReadDestinationProfileList,
                                             ReadSimulationProfileList};
    for (int k = 0; k < 3; ++k) {
        const ResidentProfileList* w = fromWork[k];
        if (w && w->pRecords && w->nCount > 0) {
            // The cap also bounds the resident numbers that can be offered, since an entry's index
            // becomes part of its number.
            const LONG n = w->nCount < PROFILE_RECORD_LIST_ENTRIES ? w->nCount : PROFILE_RECORD_LIST_ENTRIES;
            g_resident.lists[k].assign(w->pRecords, w->pRecords + n);
            continue;
        }
        ColorProfileRecord* records = nullptr;
        LONG count = 0;
        if (printer && readers[k](printer, &records, &count) == ERROR_SUCCESS && records && count > 0)
            g_resident.lists[k].assign(
                records, records + (count < PROFILE_RECORD_LIST_ENTRIES ? count : PROFILE_RECORD_LIST_ENTRIES));
        // Freed even when the reader failed or reported no entries; the vector holds its own
        // copies by now.
        if (records) LocalFree(records);
    }
}

// Searches the model's location table, which ends at an empty name. Without a model, a table or a
// matching value the result is an empty string.
std::u16string ProfileLocation(LONG value) {
    const ModelData* m = ProcModel();
    for (const OptionWideParamItem* it = m ? m->pProf_Location : nullptr; it && it->szName[0]; ++it)
        if (it->nValue == value) {
            WCHAR text[49] = {};
            std::memcpy(text, it->szText, sizeof it->szText);
            return text;
        }
    return {};
}

// ---- settings by object ----

struct Field {
    // Byte offsets into OEMDEV of a profile's number and of its record. They let Number and Put
    // serve all seven settings: three RGB, three destination and one simulation.
    size_t number, record;
};
// Object 1 selects the image fields and object 2 the graphics fields; other values fall to the
// character fields, so every object gets usable offsets. The simulation profile is shared and
// ignores the object.
Field FieldOf(Kind k, LONG object) {
    if (k == kSimKind) return {offsetof(OEMDEV, nSimProfileMode), offsetof(OEMDEV, SimProfile)};
    if (k == kRgbKind) {
        if (object == 1) return {offsetof(OEMDEV, nImageRGBColor), offsetof(OEMDEV, ImageRGBSc)};
        if (object == 2) return {offsetof(OEMDEV, nGraphicsRGBColor), offsetof(OEMDEV, GraphRGBSc)};
        return {offsetof(OEMDEV, nCharRGBColor), offsetof(OEMDEV, CharRGBSc)};
    }
    if (object == 1) return {offsetof(OEMDEV, nImageDestColor), offsetof(OEMDEV, ImageDestSc)};
    if (object == 2) return {offsetof(OEMDEV, nGraphDestColor), offsetof(OEMDEV, GraphDestSc)};
    return {offsetof(OEMDEV, nCharDestColor), offsetof(OEMDEV, CharDestSc)};
}

// The field is reached by a raw offset, and memcpy reads it whatever its alignment.
SHORT Number(const OEMDEV* o, Field f) {
    SHORT v = 0;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(o) + f.number, sizeof v);
    return v;
}
// Number and record are written together so that neither is left describing another profile.
void Put(OEMDEV* o, Field f, SHORT number, const OemProfile& r) {
    std::memcpy(reinterpret_cast<BYTE*>(o) + f.number, &number, sizeof number);
    std::memcpy(reinterpret_cast<BYTE*>(o) + f.record, &r, sizeof r);
}

// Writes a profile number and its record: a resident entry's copy, or the option row's text.
void SetProfile(Kind k, SheetPage* session, LONG object, LONG number) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    OemProfile r;
    // The record starts out empty and stays so when no option row has the number. The number
    // itself is stored all the same.
    std::memset(&r, 0, sizeof r);
    const LONG base = kLists[k].base;
    const auto& resident = g_resident.lists[k];
    // In a list with base 128, number 130 is resident entry 2, while number 5 is looked up among
    // the option rows.
    if (number >= base) {
        // A resident number beyond the current list keeps an empty record.
        if (static_cast<size_t>(number - base) < resident.size())
            r = resident[static_cast<size_t>(number - base)].Profile;
    } else {
        DWORD count = 0;
        const ProfileOptionItem* rows = Rows(k, &count);
        for (DWORD i = 0; i < count; ++i)
            if (rows[i].nValue == number) {
                WCHAR text[97] = {};
                std::memcpy(text, rows[i].szText, sizeof rows[i].szText);
                // The 41 includes the terminator, so at most 40 of a row's 96 characters reach the
                // record.
                lstrcpynW(r.szProfileName, text, 41);
                break;
            }
    }
    Put(o, FieldOf(k, object), static_cast<SHORT>(number), r);
}

}  // namespace

void SetRGBSourceProfile(HWND, SheetPage* session, LONG object, LONG number) {
    SetProfile(kRgbKind, session, object, number);
}
void SetDestinationProfile(HWND, SheetPage* session, LONG object, LONG number) {
    SetProfile(kDestKind, session, object, number);
}
// The 0 is only a filler, as FieldOf does not look at the object for this kind.
void SetSimulationProfile(HWND, SheetPage* session, LONG number) { SetProfile(kSimKind, session, 0, number); }

// No length is passed, so out must hold the longest result. That is 41 + 2 + 41 + 2 + 48 = 134
// characters and a terminator: two names cut to 41, the separators, and a location that fits the
// 49-character buffer in ProfileLocation. The callers here pass 300.
BOOL FormatResidentProfileName(const ColorProfileRecord* record, WCHAR* out) {
    if (!record || !out) return 0;
    const ColorProfileRecord r = *record;
    const std::u16string where = ProfileLocation(r.Profile.dwSrcType);
    WCHAR download[42] = {}, name[42] = {};
    lstrcpynW(download, r.Profile.szDownloadName, 42);
    lstrcpynW(name, r.Profile.szProfileName, 42);
    // Without a profile name the parentheses are left out too, instead of showing an empty pair.
    if (name[0])
        wsprintfW(out, u"%s (%s) %s", download, name, where.c_str());
    else
        wsprintfW(out, u"%s %s", download, where.c_str());
    return 1;
}

namespace {

// Model rows get a pointer to their table row as item data, resident rows get their number. The
// table must therefore stay in memory for as long as the combo holds its rows.
void FillProfileCombo(HWND panel, SheetPage* session, Kind k) {
    HWND combo = GetDlgItem(panel, kLists[k].combo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    DWORD count = 0;
    const ProfileOptionItem* rows = Rows(k, &count);
    for (DWORD i = 0; i < count; ++i) {
        // Rows left out here make combo positions differ from table positions, so a row has to be
        // found again through its item data, not its index.
        if (KeptOut(k, rows[i])) continue;
        WCHAR text[97] = {};
        std::memcpy(text, rows[i].szText, sizeof rows[i].szText);
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&rows[i]));
    }
    // Counted from the combo and not from the table, because rows kept out or not added must not
    // count. It has to be read before the first resident row goes in, or that row's number would
    // be taken for a pointer.
    g_resident.modelItems[k] = static_cast<LONG>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    if (IsCore(session)) return;
    const auto& resident = g_resident.lists[k];
    for (size_t i = 0; i < resident.size(); ++i) {
        WCHAR text[300] = {};
        FormatResidentProfileName(&resident[i], text);
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at >= 0)
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at),
                         static_cast<LPARAM>(kLists[k].base + static_cast<LONG>(i)));
    }
}

// The value of an item: its row's option value for model items, else the resident number it holds.
bool ItemValue(HWND panel, Kind k, LRESULT at, LONG* value) {
    HWND combo = GetDlgItem(panel, kLists[k].combo);
    if (at < 0) return false;
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    if (data == CB_ERR) return false;
    // The position decides how the data is read. With four model rows in the destination list,
    // item 3 gives its row's nValue, while item 4 holds the number 128 itself.
    if (at < g_resident.modelItems[k]) {
        if (!data) return false;
        *value = reinterpret_cast<const ProfileOptionItem*>(data)->nValue;
    } else {
        *value = static_cast<LONG>(data);
    }
    return true;
}

// Without a selection CB_GETCURSEL gives -1, which ItemValue turns into false, leaving *value as
// it was.
bool SelectedValue(HWND panel, Kind k, LONG* value) {
    return ItemValue(panel, k, SendMessageW(GetDlgItem(panel, kLists[k].combo), CB_GETCURSEL, 0, 0), value);
}

// has separates a selected row whose value is 0 from no usable selection, as both return 0.
LONG GraySelected(HWND panel, bool* has) {
    HWND combo = GetDlgItem(panel, kGray);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const LRESULT data = at >= 0 ? SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : CB_ERR;
    *has = data != CB_ERR && data != 0;
    return *has ? reinterpret_cast<const OptionItem*>(data)->nValue : 0;
}

LONG Object(SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    return o ? o->ColorAdjustMFP.nMatchType : 0;
}

// Selects the item of the stored number; in per-object scope a number no item has becomes the first.
void SelectProfile(HWND panel, SheetPage* session, Kind k) {
    HWND combo = GetDlgItem(panel, kLists[k].combo);
    const LONG scope = Scope(session);
    // Scope 0 only shows the first item and leaves the stored number alone. Scopes other than 0
    // and 1 keep the selection the combo has.
    if (scope == 0) {
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        return;
    }
    if (scope != 1) return;
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const LONG object = Object(session);
    const LONG stored = Number(o, FieldOf(k, object));
    // The search goes by value, since a stored number is not a combo position.
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
        LONG v = 0;
        if (ItemValue(panel, k, i, &v) && v == stored) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    LONG first = 0;
    // Storing the first item's value keeps the settings in step with what the combo now shows.
    // With an empty combo ItemValue fails and the stored number stays.
    if (ItemValue(panel, k, 0, &first)) SetProfile(k, session, object, first);
}

// Follows the same scope rules as SelectProfile, but the gray setting is a bare number without a
// record, so it is written straight to the settings.
void SelectGray(HWND panel, SheetPage* session) {
    HWND combo = GetDlgItem(panel, kGray);
    const LONG scope = Scope(session);
    if (scope == 0) {
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        return;
    }
    OEMDEV* o = GetDocSettings(session);
    if (scope != 1 || !o) return;
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
        const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == o->nSimCMYKGray) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, 0, 0);
    if (data != CB_ERR && data) o->nSimCMYKGray = static_cast<SHORT>(reinterpret_cast<const OptionItem*>(data)->nValue);
}

// This can also write: a stored number that no item has is replaced in scope 1. The combos must be
// filled from the current lists beforehand, or a number that is still valid could be lost.
void SelectAll(HWND panel, SheetPage* session) {
    for (Kind k : {kRgbKind, kDestKind, kSimKind}) SelectProfile(panel, session, k);
    const OEMDEV* o = GetDocSettings(session);
    CheckDlgButton(panel, kPaper, o && o->bMatchPaperColor ? BST_CHECKED : BST_UNCHECKED);
    SelectGray(panel, session);
}

// Handles one control per call, chosen by id, so a change to one list does not rewrite the others.
// A list without a usable selection leaves its setting as it is.
void Store(HWND panel, SheetPage* session, int id) {
    OEMDEV* o = GetDocSettings(session);
    if (!o || Scope(session) != 1) return;
    const LONG object = Object(session);
    LONG v = 0;
    if (id == kRgb && SelectedValue(panel, kRgbKind, &v)) SetProfile(kRgbKind, session, object, v);
    if (id == kDest && SelectedValue(panel, kDestKind, &v)) SetProfile(kDestKind, session, object, v);
    if (id == kSim && SelectedValue(panel, kSimKind, &v)) SetProfile(kSimKind, session, 0, v);
    if (id == kPaper) o->bMatchPaperColor = IsDlgButtonChecked(panel, kPaper) == BST_CHECKED ? 1 : 0;
    bool has = false;
    if (id == kGray) {
        const LONG g = GraySelected(panel, &has);
        if (has) o->nSimCMYKGray = static_cast<SHORT>(g);
    }
}

// PSM_CHANGED makes the property sheet enable its Apply button; the page handle tells it which
// page has changed.
void Changed(HWND panel, SheetPage* session) {
    SendMessageW(GetParent(panel), PSM_CHANGED, reinterpret_cast<WPARAM>(panel), 0);
    MarkEasySetChanged(panel, session);
}

void OnChange(HWND panel, int id) {
    SheetPage* session = PageOf(panel);
    OEMDEV* o = GetDocSettings(session);
    if (o && Scope(session) == 1) {
        // The first function writes the changed control to the settings, the second selects all
        // controls again from the settings. Both get panel and session as arguments, and id is
        // captured by value.
        const ChangeOutcome out = RunChange(
            PopupRoad(panel, session, nullptr, static_cast<WORD>(id)), {Member{o, sizeof *o}},
            [id](HWND p, SheetPage* s) {
                Store(p, s, id);
                return true;
            },
            [](HWND p, SheetPage* s) { SelectAll(p, s); });
        if (out.changed) Changed(panel, session);
    }
    // Runs in every scope, even when nothing was stored.
    UpdateColorPanels(GetParent(panel), session);
}

void OnDefault(HWND panel) {
    SheetPage* session = PageOf(panel);
    FocusDlgItem(panel, kDefault);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (!o || !d || Scope(session) != 1) return;
    // The object comes from the parent's list here, not from nMatchType as in Store. A negative
    // result means there is no object to reset, and nothing is changed.
    const LONG object = ColorListedObject(GetParent(panel));
    if (object < 0) return;
    // A copy of the whole block shows whether the reset changed anything. Constraints and the
    // change mark follow only if a byte differs.
    const OEMDEV before = *o;
    // Only the numbers come from the defaults; SetProfile builds the records anew from the current
    // lists.
    SetProfile(kRgbKind, session, object, Number(d, FieldOf(kRgbKind, object)));
    SetProfile(kDestKind, session, object, Number(d, FieldOf(kDestKind, object)));
    SetProfile(kSimKind, session, 0, d->nSimProfileMode);
    o->bMatchPaperColor = d->bMatchPaperColor;
    o->nSimCMYKGray = d->nSimCMYKGray;
    SelectAll(panel, session);
    if (std::memcmp(&before, o, sizeof before) != 0) {
        DoConstraintsCore(FALSE, panel, nullptr, 0, -1, nullptr, 0);
        Changed(panel, session);
    }
    UpdateColorPanels(panel, session);
}

void DrawItem(HWND panel, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    // Item -1 is how Windows asks for drawing without a row, as in an empty combo, so there is no
    // item data to read.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    Kind k = kRgbKind;
    bool profile = false;
    // A control that is none of the three profile combos leaves profile false, and its data is
    // then read as an OptionItem, the row type of the gray list.
    for (int i = 0; i < 3; ++i)
        if (item->CtlID == static_cast<UINT>(kLists[i].combo)) k = static_cast<Kind>(i), profile = true;
    // A change of focus alone needs no repaint of the row; only the focus drawing below applies.
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DrawItemBackground(item);
        WCHAR text[300] = {};
        WORD icon = 0;
        // The same boundary as in ItemValue: from here on the data is a number and must not be
        // used as a pointer. For destination data 130 the entry is 130 - 128 = 2, and a number
        // outside the list is drawn with empty text.
        if (profile && static_cast<LONG>(item->itemID) >= g_resident.modelItems[k]) {
            const LONG number = static_cast<LONG>(item->itemData) - kLists[k].base;
            const auto& resident = g_resident.lists[k];
            if (number >= 0 && static_cast<size_t>(number) < resident.size())
                FormatResidentProfileName(&resident[static_cast<size_t>(number)], text);
        } else if (profile && item->itemData) {
            const auto* row = reinterpret_cast<const ProfileOptionItem*>(item->itemData);
            std::memcpy(text, row->szText, sizeof row->szText);
            icon = row->nValueHigh ? row->wMarker : 0;
        } else if (item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
            const auto* row = reinterpret_cast<const OptionItem*>(item->itemData);
            std::memcpy(text, row->szText, sizeof row->szText);
            icon = row->nValueHigh ? row->wMarker : 0;
        }
        DrawIconTextItem(item, icon, text);
    }
    if ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem) DrawItemFocus(item);
    (void)panel;
}

}  // namespace

void FillRGBSourceCombo(HWND panel, SheetPage* session) { FillProfileCombo(panel, session, kRgbKind); }
void FillDestinationCombo(HWND panel, SheetPage* session) { FillProfileCombo(panel, session, kDestKind); }
void FillSimulationCombo(HWND panel, SheetPage* session) { FillProfileCombo(panel, session, kSimKind); }

// Can be called again at each refresh, because every combo is emptied before it is filled and no
// rows pile up.
void InitProfilePanel(HWND panel, SheetPage* session) {
    LoadResident(session);
    FillRGBSourceCombo(panel, session);
    FillDestinationCombo(panel, session);
    FillSimulationCombo(panel, session);
    HWND gray = GetDlgItem(panel, kGray);
    SendMessageW(gray, CB_RESETCONTENT, 0, 0);
    DWORD count = 0;
    const OptionItem* rows = GrayRows(&count);
    for (DWORD i = 0; i < count; ++i) {
        const LRESULT at = SendMessageW(gray, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].szText));
        if (at >= 0) SendMessageW(gray, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&rows[i]));
    }
    // Has to come last, as it searches the rows added above.
    SelectAll(panel, session);
}

// settings must be the block that GetDocSettings returns for this session. SetProfile writes
// through the session, while the other fields and the comparison use the pointer. The result is
// TRUE only if a byte changed.
BOOL ResetProfileValues(HWND panel, SheetPage* session, OEMDEV* settings, const OEMDEV* defaults) {
    if (!settings || !defaults) return FALSE;
    const OEMDEV before = *settings;
    const LONG object = settings->ColorAdjustMFP.nMatchType;
    SetProfile(kRgbKind, session, object, Number(defaults, FieldOf(kRgbKind, object)));
    SetProfile(kDestKind, session, object, Number(defaults, FieldOf(kDestKind, object)));
    SetProfile(kSimKind, session, 0, defaults->nSimProfileMode);
    settings->bMatchPaperColor = defaults->bMatchPaperColor;
    settings->nSimCMYKGray = defaults->nSimCMYKGray;
    (void)panel;
    return std::memcmp(&before, settings, sizeof before) != 0;
}

// The lists and the paper box can only lose their enabled state here: one that is already disabled
// stays so, and must be enabled before this call to remain usable.
void EnableProfilePanel(HWND panel, SheetPage* session, LONG state) {
    if (!panel) return;
    for (int id : kStops) ShowWindow(GetDlgItem(panel, id), state == 5 ? SW_SHOW : SW_HIDE);
    const bool each = Scope(session) == 1;
    // The paper box has no separate label, so its first entry is 0 and the label step is skipped.
    const int rows[][2] = {{kRgbLabel, kRgb}, {kDestLabel, kDest}, {kSimLabel, kSim}, {0, kPaper}, {kGrayLabel, kGray}};
    for (const auto& r : rows) {
        HWND c = GetDlgItem(panel, r[1]);
        // The style bit tells whether the control itself is shown. IsWindowVisible would also be
        // false while a parent is hidden and would disable everything then.
        const bool on = each && IsWindowEnabled(c) && (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE);
        EnableWindow(c, on ? TRUE : FALSE);
        if (r[0]) EnableWindow(GetDlgItem(panel, r[0]), on ? TRUE : FALSE);
    }
    HWND def = GetDlgItem(panel, kDefault);
    // Unlike the rows, the button's earlier state is not asked for, so it is enabled again
    // whenever it is shown and the scope is 1.
    EnableWindow(def, each && (GetWindowLongW(def, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE);
    // Stays last so that missing permission overrides whatever was enabled above.
    if (!HasChangePermission(session))
        for (int id : {kRgbLabel, kRgb, kDestLabel, kDest, kSimLabel, kSim, kPaper, kGrayLabel, kGray, kDefault})
            EnableWindow(GetDlgItem(panel, id), FALSE);
}

// The printer's resident profiles asked of the device and kept in the user's lists; the panel lists
// them at its next refresh. False when the device could not be asked.
BOOL FetchResidentColorProfiles(HWND window, SheetPage* session) {
    typedef BOOL(WINAPI * PFN_IsModelOK)(const void*);
    struct Entry {
        CHAR szName[128];
        CHAR szDownload[128];
        CHAR szLocation[32];
        LONG nColorSpace;
    };
    struct Head {
        LONG nCount;
        Entry* pEntries;
#if !(defined(__LP64__) || defined(_WIN64))
        BYTE reserved[8];
#endif
    };
    struct Report {
        Head lists[3];
    };
    // An entry is 128 + 128 + 32 + 4 = 292 bytes. A head is 16 bytes in both builds: 4 + 4 + 8
    // reserved with 32-bit pointers, 4 + 4 padding + 8 with 64-bit ones. Three heads make 48.
    static_assert(sizeof(Entry) == 292 && sizeof(Report) == 48);
    typedef Report*(WINAPI * PFN_ProfileRequest)(LPCSTR, LPCSTR);
    typedef void(WINAPI * PFN_Free)(void*);
    auto modelOk = reinterpret_cast<PFN_IsModelOK>(DDProcEntryPoint(DD_MIB_IsModelOK));
    auto request = reinterpret_cast<PFN_ProfileRequest>(DDProcEntryPoint(DD_MIB_ProfileRequest));
    auto release = reinterpret_cast<PFN_Free>(DDProcEntryPoint(DD_MIB_FreeProfileInfo));
    HANDLE printer = GetSessionPrinter(session);
    // The entry points are all tested before the device is asked, since a report obtained without
    // the release function could not be given back.
    CHAR address[64] = {}, community[SNMP_COMMUNITY_CHARS + 1] = {};
    if (!modelOk || !request || !release || !printer || !OpenDeviceQuery(window, session, address, community))
        return FALSE;
    Report* report = modelOk(address) ? request(address, community) : nullptr;
    // Wiped as soon as the request is over and before the report is tested, so that the return for
    // a missing report is covered too.
    WipeSecret(community, sizeof community);
    if (!report) return FALSE;
    const ModelData* m = ProcModel();
    // The device's order of lists: RGB source, simulation, destination.
    LONG(*const writers[3])
    (HANDLE, const ColorProfileRecord*, LONG) = {WriteRGBSourceProfileList, WriteSimulationProfileList,
                                                 WriteDestinationProfileList};
    for (int l = 0; l < 3; ++l) {
        std::vector<ColorProfileRecord> records;
        const Head head = report->lists[l];
        // A null pointer or a negative count is treated as an empty list.
        const LONG n = head.pEntries && head.nCount > 0 ? head.nCount : 0;
        for (LONG i = 0; i < n && records.size() < PROFILE_RECORD_LIST_ENTRIES; ++i) {
            Entry e;
            // Works on a copy, so the report stays unaltered. The forced terminators keep the
            // conversions and the comparison inside their arrays even if a text fills its field
            // completely.
            std::memcpy(&e, &head.pEntries[i], sizeof e);
            e.szName[127] = e.szDownload[127] = e.szLocation[31] = 0;
            ColorProfileRecord r;
            std::memset(&r, 0, sizeof r);
            MultiByteToWideChar(CP_ACP, 0, e.szName, -1, r.Profile.szProfileName, 40);
            MultiByteToWideChar(CP_ACP, 0, e.szDownload, -1, r.Profile.szDownloadName, 40);
            // Translates the location name into the model's value. If no name matches, dwSrcType
            // keeps the 0 from the memset.
            for (const OptionWideParamItem* it = m ? m->pProf_Location : nullptr; it && it->szName[0]; ++it)
                if (std::strncmp(it->szName, e.szLocation, sizeof it->szName) == 0) {
                    r.Profile.dwSrcType = it->nValue;
                    break;
                }
            records.push_back(r);
        }
        // Also called with no records, so a list the device reports as empty is handed on as empty
        // and not skipped.
        writers[l](printer, records.data(), static_cast<LONG>(records.size()));
    }
    // Only after the last list, because head.pEntries points to memory that belongs to the report.
    release(report);
    return TRUE;
}

INT_PTR CALLBACK ProfilePanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        // The combos are not filled here but on kRefresh. Returning FALSE stops the dialog manager
        // from setting the keyboard focus itself.
        case WM_INITDIALOG: RegisterColorPanel(panel, lp, 189); return FALSE;
        case WM_MEASUREITEM:
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            // The icons have to be sorted out before DrawItem, which would take an unknown control
            // for the gray list.
            for (int id : kStops)
                if (item->CtlID == static_cast<UINT>(id)) {
                    ReqDrawStopInfoIcon(panel, id, item, StopIconSlots());
                    return TRUE;
                }
            DrawItem(panel, item);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            // CB_SETCURSEL sends no such notification, so the reselecting done by SelectAll does
            // not lead back into OnChange.
            if ((id == kRgb || id == kDest || id == kSim || id == kGray) && code == CBN_SELENDOK)
                OnChange(panel, id);
            else if (id == kPaper && code == BN_CLICKED)
                OnChange(panel, id);
            else if (id == kDefault && code == BN_CLICKED)
                OnDefault(panel);
            else
                return FALSE;
            return TRUE;
        }
        case kStore: {
            // Outside scope 1 each call returns without writing, and the sender still gets 1.
            for (int id : {kRgb, kDest, kSim, kPaper, kGray}) Store(panel, PageOf(panel), id);
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        case kRefresh: {
            ApplyCmnItemDispStrings(panel, FindDispTable("Property_0"));
            ReplaceDlgDispString(panel, FindDispTable("Dlg_ColorAdjust", 4));
            InitProfilePanel(panel, PageOf(panel));
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp) ? TRUE : FALSE;
        case WM_DESTROY: ForgetColorPanel(189); return FALSE;
        default: return FALSE;
    }
}
