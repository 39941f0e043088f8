// The overlay form file management dialog: the device's overlays that the driver's list does not name
// yet beside the driver's list of them, moved between the two, added by hand and edited. Each list
// item owns a copy of its entry; OK rebuilds the opener's device overlay list from the two lists.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "constraints/constraint_engine.h"
#include "device/devconfig.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "dialogs/overlay/overlay_dialogs.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"
#include "ids/overlay_info_ids.h"
#include "texts/message_ids.h"

namespace {

constexpr int kAvailLabel = IDC_OVERLAY_INFO_OVL_FORM_AVAILABLE, kAvail = IDC_OVERLAY_INFO_OVL_FORM_AVAILABLE_VIEW,
              kAddSel = IDC_OVERLAY_INFO_OVL_FORM_ADD, kAddAll = IDC_OVERLAY_INFO_OVL_FORM_ADD_ALL,
              kRemove = IDC_OVERLAY_INFO_OVL_FORM_REMOVE, kDrvLabel = IDC_OVERLAY_INFO_OVL_FORM_DRV_LIST,
              kDrv = IDC_OVERLAY_INFO_OVL_FORM_DRV_VIEW, kNew = IDC_OVERLAY_INFO_OVL_FORM_NEW,
              kEditGroup = IDC_OVERLAY_INFO_OVL_FORM_EDIT, kNameLabel = IDC_OVERLAY_INFO_OVL_FORM_FILE_NAME,
              kName = IDC_OVERLAY_INFO_OVL_FORM_FILE_NAME_EDIT, kFormLabel = IDC_OVERLAY_INFO_OVL_FORM_FORM_NAME,
              kForm = IDC_OVERLAY_INFO_OVL_FORM_FORM_NAME_EDIT, kWhereLabel = IDC_OVERLAY_INFO_OVL_FORM_LOCATION,
              kWhere = IDC_OVERLAY_INFO_OVL_FORM_LOCATION_LIST, kWhereStop = IDC_OVERLAY_INFO_OVL_FORM_LOCATION_ICON,
              kHintIcon = IDC_OVERLAY_INFO_HINT_LAMP, kHint = IDC_OVERLAY_INFO_HINT_TEXT,
              kLine = IDC_OVERLAY_INFO_SEPARATOR, kHelp = 9;
// Limits of the two edit fields in characters. The entries hold ANSI bytes, so a limit must be
// changed together with the byte counts in OnEdit.
constexpr int kNameChars = 40, kFormChars = 31;

const HelpPair kHelpTable[] = {{kAvailLabel, 4300},    {kAvail, 4300},      {kAddSel, 4310},    {kAddAll, 4320},
                               {kRemove, 4330},        {kDrvLabel, 4340},   {kDrv, 4340},       {kNew, 4350},
                               {kEditGroup, 4260},     {kNameLabel, 4380},  {kName, 4380},      {kFormLabel, 4360},
                               {kForm, 4360},          {kWhereLabel, 4370}, {kWhereStop, 4370}, {kWhere, 4370},
                               {kHintIcon, DWORD(-1)}, {kHint, DWORD(-1)},  {kLine, DWORD(-1)}, {0, 0}};

// The device's report as the device-dependent library hands it over.
struct DeviceOverlayRow {
    CHAR szDescription[128];
    CHAR szName[128];
    CHAR szLocation[32];
};
// Belongs to the library that returned it and goes back through its own release function, not
// through delete.
struct DeviceOverlayReport {
    LONG nCount;
    DeviceOverlayRow* pRows;
};
// The rows are read straight from the library's memory, so the layout is binding: 128 + 128 + 32
// bytes without padding.
static_assert(sizeof(DeviceOverlayRow) == 288);
// DDProcEntryPoint results are cast to these types unchecked, so parameters and calling convention
// must match the library's exports exactly.
typedef BOOL(WINAPI* PFN_IsModelOK)(const void* address);
typedef DeviceOverlayReport*(WINAPI* PFN_OverlayRequest)(LPCSTR address, LONG kind, LPCSTR community);
typedef void(WINAPI* PFN_FreeOverlayInfo)(void* block);

// Borrowed from the opener. The dialog reads it once, at WM_INITDIALOG.
DevOverlayList* g_managed = nullptr;

// Lives as long as its dialog: adopted at WM_INITDIALOG and released at WM_DESTROY.
struct State {
    SheetPage* session = nullptr;
    HWND dialog = nullptr;
    // May be null; the device is then not asked, both views start empty and OK stores nothing.
    DevOverlayList* list = nullptr;
    // The location given to new entries, and to device overlays whose location the model's table
    // does not know.
    LONG defaultWhere = 0;
    bool whereStopped = false;  // the constraint engine shows the location's stop icon
    bool filling = false;       // edits set by the dialog itself, not typed
};

const ModelData* Model() { return ProcModel(); }
HWND Item(const State& s, int id) { return GetDlgItem(s.dialog, id); }

std::u16string Widen(const CHAR* text, int chars) {
    WCHAR out[300] = {};
    MultiByteToWideChar(CP_ACP, 0, text, chars, out, 299);
    return out;
}

// The buffer must hold bytes + 1, because the clearing and the final zero reach that far.
void Narrow(const WCHAR* text, CHAR* out, int bytes) {
    std::memset(out, 0, static_cast<size_t>(bytes) + 1);
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes, nullptr, nullptr) <= 0) out[0] = 0;
    out[bytes] = 0;
}

// Walks the model's table up to the entry with an empty name. A value the table lacks, or no
// model, gives an empty text.
std::u16string LocationText(LONG value) {
    const ModelData* m = Model();
    for (const OptionWideParamItem* it = m ? m->pOvlForm_Location : nullptr; it && it->szName[0]; ++it)
        if (it->nValue == value) {
            WCHAR text[49] = {};
            std::memcpy(text, it->szText, sizeof it->szText);
            return text;
        }
    return {};
}

// Hands out the item's own entry, not a duplicate. The item stays its owner, so the pointer dies
// when the item is deleted; writing through it edits the item.
DevOverlayListEntry* CopyOf(HWND view, int i) {
    if (i < 0) return nullptr;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    if (!SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<DevOverlayListEntry*>(item.lParam);
}

int SelectedIndex(HWND view) {
    return view ? static_cast<int>(SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
}
int Count(HWND view) { return view ? static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0)) : 0; }

void SetText(HWND view, int i, int column, const std::u16string& text) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
}

// Index -1 addresses every item at once. With an empty state under the full mask, that takes
// selection and focus off the whole view.
void SelectItem(HWND view, int i) {
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = i >= 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (i >= 0) SendMessageW(view, LVM_ENSUREVISIBLE, static_cast<WPARAM>(i), FALSE);
}

void ClearSelection(HWND view) {
    if (view) SelectItem(view, -1);
}

// Appends an item owning `copy` (taken over); its index, -1 when it could not be inserted.
int Append(HWND view, DevOverlayListEntry* copy) {
    if (!view) {
        delete copy;
        return -1;
    }
    // The name goes in with the insertion; the other two columns can only be set once the item
    // exists and its index is known.
    const std::u16string name = Widen(copy->szFname, -1);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count(view);
    item.pszText = const_cast<LPWSTR>(name.c_str());
    item.lParam = reinterpret_cast<LPARAM>(copy);
    const int at = static_cast<int>(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // The item that would have owned the entry does not exist, so no LVN_DELETEITEM will come for
    // it and it is freed here.
    if (at < 0) {
        delete copy;
        return -1;
    }
    SetText(view, at, 1, Widen(copy->szFormName, -1));
    SetText(view, at, 2, LocationText(copy->dwSrcType));
    return at;
}

// The links are cut because the copy belongs to a view item and must not point into the opener's
// list. The device mark is carried over, the driver list mark is set by the caller.
DevOverlayListEntry* NewCopy(const DevOverlayListEntry& from, DWORD inDriverList) {
    auto* copy = new (std::nothrow) DevOverlayListEntry(from);
    if (!copy) return nullptr;
    copy->pPrev = copy->pNext = nullptr;
    copy->bInDriverList = inDriverList;
    return copy;
}

// Falls back to 6 pixels when the header is missing or reports no margin.
int BitmapMargin(HWND view) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    const int margin = header ? static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
    return margin > 0 ? margin : 6;
}

// Sizes the first two columns from the widest text in them; the location column keeps the width
// InsertColumns gave it.
void FitColumns(HWND view) {
    if (!view) return;
    const int margin = BitmapMargin(view);
    int widest[2] = {0, 0};
    for (int i = 0, n = Count(view); i < n; ++i)
        for (int c = 0; c < 2; ++c) {
            WCHAR text[300] = {};
            LVITEMW item = {};
            item.iSubItem = c;
            item.pszText = text;
            item.cchTextMax = 300;
            SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            const int w = static_cast<int>(SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
            if (w > widest[c]) widest[c] = w;
        }
    // Never narrower than the column's title, so that no title is cut.
    int titles[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        WCHAR title[80] = {};
        LVCOLUMNW col = {};
        col.mask = LVCF_TEXT;
        col.pszText = title;
        col.cchTextMax = 80;
        if (SendMessageW(view, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)))
            titles[c] = static_cast<int>(SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(title))) +
                        2 * margin;
    }
    // The extra 16 pixels in the first column are the room DrawEntry reserves for the device mark.
    // A widest name of 100 with a margin of 6 needs 122; a title of 118 plus both margins makes
    // 130 and wins. The floor is 50.
    const int w[2] = {widest[0] + margin + 16, widest[1] + margin};
    for (int c = 0; c < 2; ++c) {
        int width = w[c] < 50 ? 50 : w[c];
        if (width < titles[c]) width = titles[c];
        SendMessageW(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), width);
    }
}

// A control hidden by its style ends up disabled whatever `on` says, and an id without a control
// is skipped.
void EnableShown(HWND dlg, int id, bool on) {
    // Shown by its own style: the dialog itself is not visible yet while it starts.
    if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on && (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE);
}

// Derives the state of the controls anew from the selections and item counts, so it can be called
// after any change without knowing what changed.
void UpdateButtons(State& s) {
    HWND avail = Item(s, kAvail), drv = Item(s, kDrv);
    EnableShown(s.dialog, kAddSel, SelectedIndex(avail) >= 0);
    EnableShown(s.dialog, kAddAll, Count(avail) > 0);
    const DevOverlayListEntry* chosen = CopyOf(drv, SelectedIndex(drv));
    EnableShown(s.dialog, kRemove, chosen != nullptr);
    EnableShown(s.dialog, kNew, true);
    for (int id : {kAvail, kDrv, IDOK}) EnableShown(s.dialog, id, true);
    // An entry the device reported keeps its file name and location, as these identify it there;
    // only its form name can be edited.
    const bool byHand = chosen && !chosen->bOnDevice;
    EnableShown(s.dialog, kNameLabel, byHand);
    EnableShown(s.dialog, kName, byHand);
    EnableShown(s.dialog, kFormLabel, chosen != nullptr);
    EnableShown(s.dialog, kForm, chosen != nullptr);
    // Choosing a location makes sense only with two or more to choose from, for an entry added by
    // hand, and while no constraint holds the location.
    const bool where = !s.whereStopped && SendMessageW(Item(s, kWhere), CB_GETCOUNT, 0, 0) >= 2 && byHand;
    EnableShown(s.dialog, kWhereLabel, where);
    EnableShown(s.dialog, kWhere, where);
}

// File names are compared without regard to case. Locations are compared by their shown text, so
// two values with the same text count as one place.
bool SameName(const DevOverlayListEntry& a, const DevOverlayListEntry& b) {
    return lstrcmpiA(a.szFname, b.szFname) == 0 && LocationText(a.dwSrcType) == LocationText(b.dwSrcType);
}

// Whether the edited driver entry may stand: a name, unique in both lists at its location, and a
// short file name where the model needs one.
bool Acceptable(State& s) {
    HWND drv = Item(s, kDrv), avail = Item(s, kAvail);
    const int at = SelectedIndex(drv);
    const DevOverlayListEntry* chosen = CopyOf(drv, at);
    // Without a selected driver entry nothing is being edited, so there is nothing to refuse.
    if (!chosen) return true;
    WCHAR name[kNameChars + 2] = {};
    GetDlgItemTextW(s.dialog, kName, name, kNameChars + 1);
    if (!name[0]) return false;
    for (HWND view : {drv, avail})
        for (int i = 0, n = Count(view); i < n; ++i) {
            // The entry itself is left out, or it would be found as its own duplicate.
            if (view == drv && i == at) continue;
            // Compares the stored entries, not the edit field, which is why OnEdit writes the
            // typed text into the entry before it calls Check.
            if (const DevOverlayListEntry* e = CopyOf(view, i); e && SameName(*e, *chosen)) return false;
        }
    const ModelData* m = Model();
    return !(m && m->PrinterOverlay_FileName == 2 && !IsShortFileName(name));
}

// While the entry is not acceptable both lists, the move buttons and OK are disabled, so the
// selection cannot leave it. The edit fields are not touched, and each further change runs the
// check again. Cancel stays available.
void Check(State& s) {
    if (Acceptable(s)) {
        UpdateButtons(s);
    } else {
        for (int id : {kAddSel, kAddAll, kRemove, kNew, IDOK, kAvail, kDrv}) EnableShown(s.dialog, id, false);
    }
    ShowHintText(s.dialog, s.session, 2517, FALSE);
}

// Keeps the place in the list: after removing item 1 of 4 the new item 1 is selected, after
// removing item 3 the last one, index 2. An emptied list hands the focus to OK.
void FocusAfterMove(State& s, HWND from, int position) {
    const int n = Count(from);
    if (n == 0) {
        SetFocus(Item(s, IDOK));
        return;
    }
    SetFocus(from);
    SelectItem(from, position < n ? position : n - 1);
}

// Moves available item i to the driver list; false when there was none or memory ran out.
bool MoveToDriver(State& s, int i) {
    HWND avail = Item(s, kAvail), drv = Item(s, kDrv);
    const DevOverlayListEntry* e = CopyOf(avail, i);
    if (!e) return false;
    // Copied before the item is deleted, as LVN_DELETEITEM frees the entry behind `e`; after the
    // deletion `e` must not be used.
    DevOverlayListEntry* copy = NewCopy(*e, 1);
    if (!copy) return false;
    SendMessageW(avail, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
    const int at = Append(drv, copy);
    if (at >= 0) SelectItem(drv, at);
    return at >= 0;
}

void OnAddSel(State& s) {
    HWND avail = Item(s, kAvail), drv = Item(s, kDrv);
    // The old choice is dropped first, so that the moved entry becomes the one selected and shown
    // in the edit fields.
    ClearSelection(drv);
    const int i = SelectedIndex(avail);
    if (i < 0 || !MoveToDriver(s, i)) return;
    FitColumns(drv);
    FocusAfterMove(s, avail, i);
    UpdateButtons(s);
}

void OnAddAll(State& s) {
    HWND avail = Item(s, kAvail), drv = Item(s, kDrv);
    ClearSelection(drv);
    // Drawing is held back during the moves; the view must be invalidated afterwards to show them.
    SendMessageW(drv, WM_SETREDRAW, FALSE, 0);
    // Index 0 each time, since the remaining items move up. A failed move has to end the loop,
    // because it may have left the count unchanged.
    while (Count(avail) > 0 && MoveToDriver(s, 0)) {}
    SendMessageW(drv, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(drv, nullptr, TRUE);
    FitColumns(drv);
    UpdateButtons(s);
}

void OnRemove(State& s) {
    HWND avail = Item(s, kAvail), drv = Item(s, kDrv);
    ClearSelection(avail);
    const int i = SelectedIndex(drv);
    const DevOverlayListEntry* e = CopyOf(drv, i);
    if (!e) return;
    // The question shows the texts of the edit fields, which OnDriverChoice filled from the
    // selected entry. The form name goes in as (Logo), or as nothing when empty.
    WCHAR name[kNameChars + 1] = {}, form[kFormChars + 1] = {};
    GetDlgItemTextW(s.dialog, kName, name, kNameChars + 1);
    GetDlgItemTextW(s.dialog, kForm, form, kFormChars + 1);
    if (MsgBoxByIdEx(s.dialog, MSG_CONFIRM_DELETION, MSG_DELETED_FOR_GOOD, MSG_DELETE_OVERLAY_FORM,
                     MB_ICONQUESTION | MB_YESNO, name,
                     form[0] ? (std::u16string(u"(") + form + u")").c_str() : u"") == IDNO)
        return;
    // An entry the device holds returns to the available list; one added by hand disappears. The
    // copy is made before the deletion frees the original, and without memory for it the removal
    // is called off.
    DevOverlayListEntry* back = e->bOnDevice ? NewCopy(*e, 0) : nullptr;
    if (e->bOnDevice && !back) return;
    SendMessageW(drv, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
    // Emptying the fields raises EN_CHANGE, which OnEdit would take for typing.
    s.filling = true;
    SetDlgItemTextW(s.dialog, kName, u"");
    SetDlgItemTextW(s.dialog, kForm, u"");
    s.filling = false;
    if (back) {
        const int at = Append(avail, back);
        if (at >= 0) SelectItem(avail, at);
        FitColumns(avail);
    }
    FocusAfterMove(s, drv, i);
    UpdateButtons(s);
}

// Looks for the value in the item data, not for a position, so the order of the combo box does not
// matter. CB_SETCURSEL raises no notification, hence OnEdit does not run; an unknown value leaves
// the selection alone.
void SelectWhere(State& s, LONG value) {
    HWND combo = Item(s, kWhere);
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
}

void OnNew(State& s) {
    HWND avail = Item(s, kAvail), drv = Item(s, kDrv);
    ClearSelection(avail);
    // Starts zeroed, so the device mark is off and name and location can be edited.
    auto* copy = new (std::nothrow) DevOverlayListEntry{};
    if (!copy) return;
    copy->bInDriverList = 1;
    // Set before Append, which fills the location column from it.
    copy->dwSrcType = s.defaultWhere;
    const int at = Append(drv, copy);
    if (at < 0) return;
    SelectWhere(s, s.defaultWhere);
    // The selection notification arrives during this call and runs OnDriverChoice, which clears
    // the edit fields and enables them. Check follows afterwards: the name is still empty, so it
    // locks the lists until one is typed.
    SelectItem(drv, at);
    FitColumns(drv);
    Check(s);
    SetFocus(Item(s, kName));
}

void OnEdit(State& s, int id) {
    // Changes made by the dialog itself would otherwise be written back into the selected entry.
    if (s.filling) return;
    ClearSelection(Item(s, kAvail));
    HWND drv = Item(s, kDrv);
    const int at = SelectedIndex(drv);
    DevOverlayListEntry* e = CopyOf(drv, at);
    if (e) {
        WCHAR text[261] = {};
        if (id == kName || id == kForm) {
            GetDlgItemTextW(s.dialog, id, text, 261);
            // The view shows the typed Unicode text, while the entry keeps its ANSI form for the
            // comparison and for OK.
            SetText(drv, at, id == kName ? 0 : 1, text);
            if (id == kName)
                Narrow(text, e->szFname, 40);
            else
                Narrow(text, e->szFormName, 63);
            FitColumns(drv);
        } else {
            const LRESULT pick = SendMessageW(Item(s, kWhere), CB_GETCURSEL, 0, 0);
            // With no location picked the entry keeps the one it has.
            if (pick >= 0) {
                e->dwSrcType =
                    static_cast<LONG>(SendMessageW(Item(s, kWhere), CB_GETITEMDATA, static_cast<WPARAM>(pick), 0));
                SetText(drv, at, 2, LocationText(e->dwSrcType));
            }
        }
    }
    Check(s);
}

// Copies the newly selected entry into the edit fields. They are set under `filling`, so showing
// an entry does not count as editing it.
void OnDriverChoice(State& s) {
    HWND drv = Item(s, kDrv);
    const int at = SelectedIndex(drv);
    if (const DevOverlayListEntry* e = CopyOf(drv, at)) {
        s.filling = true;
        SetDlgItemTextW(s.dialog, kName, Widen(e->szFname, -1).c_str());
        SetDlgItemTextW(s.dialog, kForm, Widen(e->szFormName, -1).c_str());
        s.filling = false;
        if (SendMessageW(Item(s, kWhere), CB_GETCOUNT, 0, 0) > 0) SelectWhere(s, e->dwSrcType);
    }
    UpdateButtons(s);
}

// The overlays the device holds, added to the list (found again by name and location) and marked.
void AskDevice(State& s) {
    auto modelOk = reinterpret_cast<PFN_IsModelOK>(DDProcEntryPoint(DD_MIB_IsModelOK));
    auto request = reinterpret_cast<PFN_OverlayRequest>(DDProcEntryPoint(DD_MIB_OverlayRequest));
    auto release = reinterpret_cast<PFN_FreeOverlayInfo>(DDProcEntryPoint(DD_MIB_FreeOverlayInfo));
    // All functions are needed together: without the release function a report could not be given
    // back, so the device is not asked.
    if (!modelOk || !request || !release || !s.list) return;
    CHAR address[64] = {}, community[SNMP_COMMUNITY_CHARS + 1] = {};
    if (!OpenDeviceQuery(s.dialog, s.session, address, community)) return;
    DeviceOverlayReport* report = modelOk(address) ? request(address, 1, community) : nullptr;
    // Wiped right after the request, ahead of the early return for a missing report.
    WipeSecret(community, sizeof community);
    if (!report) return;
    const ModelData* m = Model();
    // An empty or negative count skips the loop only; the report itself is still released below.
    const LONG rows = report->nCount > 0 && report->pRows ? report->nCount : 0;
    for (LONG i = 0; i < rows; ++i) {
        DeviceOverlayRow row;
        std::memcpy(&row, &report->pRows[i], sizeof row);
        // Each text may fill its field completely, so the last byte is made a terminator in the
        // local copy before any text function reads it.
        row.szName[127] = row.szDescription[127] = row.szLocation[31] = 0;
        LONG number = s.defaultWhere;
        for (const OptionWideParamItem* it = m ? m->pOvlForm_Location : nullptr; it && it->szName[0]; ++it)
            if (std::strncmp(it->szName, row.szLocation, sizeof it->szName) == 0) {
                number = it->nValue;
                break;
            }
        // Names are cut to 40 bytes before both the search and the insertion. A name of 45 bytes
        // is thus found again by its cut form the next time, not added twice.
        CHAR name[41] = {};
        lstrcpynA(name, row.szName, 41);
        DevOverlayListEntry* e = FindDevOverlayEntry(s.list, name, number);
        if (!e) {
            // The device's description becomes the form name of a new entry only; an entry already
            // in the list keeps the name it has.
            e = AddDevOverlayEntry(s.list, name, number);
            if (e) {
                std::memset(e->szFormName, 0, sizeof e->szFormName);
                lstrcpynA(e->szFormName, row.szDescription, 64);
            }
        }
        if (e) e->bOnDevice = 1;
    }
    release(report);
}

void InsertColumns(HWND view) {
    if (!view) return;
    // Without this style the headers do not act as buttons; the dialog handles no header clicks.
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0)))
        SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) & ~HDS_BUTTONS);
    const DispStringEntry* table = FindDispTable("Dlg_ManageOvlForm");
    const char* const keys[3] = {"OvlForm_FileNameList", "OvlForm_FormNameList", "OvlForm_LocationList"};
    const char16_t* const own[3] = {u"File Name", u"Overlay Name", u"Location"};
    const int margin = BitmapMargin(view);
    for (int c = 0; c < 3; ++c) {
        // A missing or empty translation falls back to the built-in title.
        const WCHAR* t = DispTableText(table, keys[c]);
        const WCHAR* title = t && t[0] ? t : own[c];
        LVCOLUMNW col = {};
        col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.pszText = const_cast<LPWSTR>(title);
        int width = static_cast<int>(SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(title)));
        // The location column keeps its width: room for the longest location from the start.
        const ModelData* m = Model();
        for (const OptionWideParamItem* it = m && c == 2 ? m->pOvlForm_Location : nullptr; it && it->szName[0]; ++it) {
            WCHAR text[49] = {};
            std::memcpy(text, it->szText, sizeof it->szText);
            const int w = static_cast<int>(SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
            if (w > width) width = w;
        }
        // A margin on either side: 60 pixels of text with a margin of 6 make 72.
        col.cx = width + 2 * margin;
        col.iSubItem = c;
        SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
}

void Init(State& s) {
    ApplyCmnItemDispStrings(s.dialog, FindDispTable("Property_0"));
    if (const DispStringEntry* table = FindDispTable("Dlg_ManageOvlForm")) ReplaceDlgDispString(s.dialog, table);
    CreateStopIconToolTips(s.dialog);
    StoreStopIconRect(s.dialog, StopIconSlots());
    OEMDEV* o = GetDocSettings(s.session);
    const OEMDEV* d = GetDefaultSettings(Model(), s.session);
    // The location goes back to its default before the constraints run, so that they judge the
    // same value that defaultWhere takes over.
    if (o && d) o->dwOvlSrcType = d->dwOvlSrcType;
    s.defaultWhere = o ? o->dwOvlSrcType : 0;
    DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
    // The constraint engine shows the location's stop icon when it restricts the location.
    HWND stop = Item(s, kWhereStop);
    // Can be read only after the constraint run above, which decides whether the icon is shown.
    s.whereStopped = stop && (GetWindowLongW(stop, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(stop);
    InsertColumns(Item(s, kAvail));
    InsertColumns(Item(s, kDrv));
    SendDlgItemMessageW(s.dialog, kName, EM_LIMITTEXT, kNameChars, 0);
    SendDlgItemMessageW(s.dialog, kForm, EM_LIMITTEXT, kFormChars, 0);
    // Comes before the views are filled, since the loop below sorts the entries by the device mark
    // set here.
    AskDevice(s);
    // An entry on the driver's list goes there whether or not the device holds it. One with
    // neither mark appears in no view, and OK therefore leaves it out of the rebuilt list.
    for (const DevOverlayListEntry* e = s.list ? s.list->pFirst : nullptr; e; e = e->pNext) {
        if (e->bInDriverList)
            Append(Item(s, kDrv), NewCopy(*e, 1));
        else if (e->bOnDevice)
            Append(Item(s, kAvail), NewCopy(*e, 0));
    }
    s.filling = true;
    SetDlgItemTextW(s.dialog, kName, u"");
    SetDlgItemTextW(s.dialog, kForm, u"");
    s.filling = false;
    FitColumns(Item(s, kAvail));
    FitColumns(Item(s, kDrv));
    const ModelData* m = Model();
    HWND combo = Item(s, kWhere);
    for (const OptionWideParamItem* it = m ? m->pOvlForm_Location : nullptr; it && it->szName[0]; ++it) {
        WCHAR text[49] = {};
        std::memcpy(text, it->szText, sizeof it->szText);
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The value travels as item data under the index the combo box returned; SelectWhere and
        // OnEdit rely on it.
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), it->nValue);
    }
    SelectWhere(s, s.defaultWhere);
    UpdateButtons(s);
    ShowHintText(s.dialog, s.session, 2516, FALSE);
}

// Emptying the list first loses nothing, as the view items own separate copies.
void OnOk(State& s) {
    if (!s.list) return;
    while (s.list->pFirst) RemoveDevOverlayEntry(s.list, s.list->pFirst);
    // The available view comes first, so if both hold the same name and location the driver's
    // entry is written last and its marks and form name stand.
    for (HWND view : {Item(s, kAvail), Item(s, kDrv)})
        for (int i = 0, n = Count(view); i < n; ++i) {
            const DevOverlayListEntry* c = CopyOf(view, i);
            if (!c) continue;
            DevOverlayListEntry* e = FindDevOverlayEntry(s.list, c->szFname, c->dwSrcType);
            if (!e) e = AddDevOverlayEntry(s.list, c->szFname, c->dwSrcType);
            if (!e) continue;
            std::memcpy(e->szFormName, c->szFormName, sizeof e->szFormName);
            e->bOnDevice = c->bOnDevice;
            e->bInDriverList = c->bInDriverList;
            e->dwSrcType = c->dwSrcType;
        }
}

// Only the user's list stays in memory: what the device holds beyond it goes again.
void DropDeviceOnly(DevOverlayList* list) {
    for (DevOverlayListEntry* e = list ? list->pFirst : nullptr; e;) {
        // Fetched before the removal, after which `e` can no longer lead on.
        DevOverlayListEntry* next = e->pNext;
        if (e->bOnDevice && !e->bInDriverList) RemoveDevOverlayEntry(list, e);
        e = next;
    }
}

// Draws a whole row, as the view leaves all columns to its owner. The item data is the entry that
// Append stored with the item, used here for the device mark; the texts come from the view.
void DrawEntry(const DRAWITEMSTRUCT* item) {
    HWND view = item->hwndItem;
    const bool enabled = IsWindowEnabled(view) != FALSE;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int background =
        selected ? (enabled ? COLOR_HIGHLIGHT : COLOR_INACTIVECAPTION) : (enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(GetSysColor(background));
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
    const auto* e = reinterpret_cast<const DevOverlayListEntry*>(item->itemData);
    const COLORREF colour = !enabled   ? GetSysColor(COLOR_GRAYTEXT)
                            : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                       : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF oldColour = SetTextColor(item->hDC, colour);
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    // A quarter of the average character width as indent: a base unit of 8 gives 2 pixels.
    const int quarter = LOWORD(GetDialogBaseUnits()) / 4;
    int left = item->rcItem.left;
    for (int c = 0; c < 3; ++c) {
        const int width = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        RECT r = {left, item->rcItem.top, left + width, item->rcItem.bottom};
        left += width;
        if (c == 0) {
            if (e && e->bOnDevice) {
                HMODULE lib = MarkImageModule();
                HBITMAP mask = LoadBitmapW(lib, MAKEINTRESOURCEW(188)), image = LoadBitmapW(lib, MAKEINTRESOURCEW(189));
                if (mask && image) {
                    HDC mem = CreateCompatibleDC(item->hDC);
                    // Centres the 16 pixel mark in the row: a row 20 high puts it 2 below the top.
                    const int y = r.top + (r.bottom - r.top - 16) / 2;
                    HGDIOBJ old = SelectObject(mem, mask);
                    // The mask is combined first to black out the mark's shape and keep the
                    // background around it; the image is then laid into that shape. Swapping the
                    // two would spoil the result.
                    BitBlt(item->hDC, r.left, y, 16, 16, mem, 0, 0, SRCAND);
                    SelectObject(mem, image);
                    BitBlt(item->hDC, r.left, y, 16, 16, mem, 0, 0, SRCINVERT);
                    // The first bitmap goes back before the context is deleted, since a bitmap
                    // still selected into one cannot be deleted below.
                    SelectObject(mem, old);
                    DeleteDC(mem);
                }
                // Loaded anew for each drawing, so they are freed here; separately, as one may
                // have loaded without the other.
                if (mask) DeleteObject(mask);
                if (image) DeleteObject(image);
            }
            // Reserved in every row, marked or not, so that the names line up.
            r.left += 16;
        }
        WCHAR text[300] = {};
        LVITEMW it = {};
        it.iSubItem = c;
        it.pszText = text;
        it.cchTextMax = 300;
        SendMessageW(view, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&it));
        r.left += quarter;
        DrawTextW(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SetBkMode(item->hDC, oldMode);
    SetTextColor(item->hDC, oldColour);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

}  // namespace

bool OpenDeviceQuery(HWND window, SheetPage* session, CHAR (&address)[64],
                     CHAR (&community)[SNMP_COMMUNITY_CHARS + 1]) {
    // The community is fetched only once an address is known, so after a false result the caller
    // has nothing to wipe.
    if (!ResolveDeviceNetworkAddress(window, session, address) || !address[0]) return false;
    GetSnmpCommunity(GetSessionPrinter(session), community, sizeof community);
    return true;
}

// Has to be called before the dialog opens; a dialog already running keeps the list it read at its
// start.
void SetManagedOverlayList(DevOverlayList* list) { g_managed = list; }
DevOverlayList* ManagedOverlayList() { return g_managed; }

// Lengths count ANSI bytes, so a double-byte character weighs two. LOGO.OVL gives 4 and 3 and
// passes; letterhead.ovl fails with 10 before the dot, a name without a dot or with two fails as
// well.
bool IsShortFileName(const WCHAR* name) {
    CHAR text[260] = {};
    if (!name || WideCharToMultiByte(CP_ACP, 0, name, -1, text, 259, nullptr, nullptr) <= 0) return false;
    static const char kRefused[] = "\"*+,/:;<=>?[\\]|";
    int base = 0, extension = 0, dots = 0;
    for (const CHAR* p = text; *p; ++p) {
        if (std::strchr(kRefused, *p)) return false;
        if (*p == '.') {
            if (++dots > 1) return false;
            continue;
        }
        (dots ? extension : base) += 1;
    }
    return dots == 1 && base >= 1 && base <= 8 && extension >= 1 && extension <= 3;
}

INT_PTR CALLBACK OverlayFormDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    const ModelData* m = Model();
    INT_PTR hooked = 0;
    // A hook that takes the message ends its handling here with its own result.
    if (OfferPopupToHook(m && m->PrinterOverlay_MgrType == 2 ? 194 : 127, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    // Null until WM_INITDIALOG has adopted the state, and messages do arrive before that; hence
    // the tests below.
    auto* s = popupkit::StateOf<State>(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            State* state = popupkit::Adopt<State>(dlg, lp);
            // Window and list must be in place before Init, which looks up the controls and fills
            // the views from them.
            state->dialog = dlg;
            state->list = g_managed;
            Init(*state);
            return TRUE;
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi) return FALSE;
            // The height of the device mark. It is fixed and needs no state, as this message can
            // arrive before WM_INITDIALOG.
            mi->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || !item->hDC) return FALSE;
            if (item->CtlID == static_cast<UINT>(kAvail) || item->CtlID == static_cast<UINT>(kDrv)) {
                DrawEntry(item);
                return TRUE;
            }
            if (item->CtlID == static_cast<UINT>(kWhere)) {
                WCHAR text[64] = {};
                // An empty combo box is drawn with item -1, for which there is no text to ask.
                if (item->itemID != static_cast<UINT>(-1))
                    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
                DrawItemBackground(item);
                DrawIconTextItem(item, 0, text);
                if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
                return TRUE;
            }
            if (item->CtlID == static_cast<UINT>(kHintIcon))
                DrawBitmapItem(item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!s || !h) return FALSE;
            if (h->code == LVN_DELETEITEM) {
                // Frees the entry an item owns, whichever way the item goes: moved, removed or
                // cleared at the end. Code that deletes an item must therefore not free its entry
                // too.
                delete reinterpret_cast<DevOverlayListEntry*>(reinterpret_cast<const NMLISTVIEW*>(lp)->lParam);
                return TRUE;
            }
            if (h->code == LVN_ITEMCHANGED) {
                const auto* lv = reinterpret_cast<const NMLISTVIEW*>(lp);
                // Reacts only when an item becomes selected, not when the selection or focus
                // leaves one.
                if (h->idFrom == static_cast<UINT_PTR>(kDrv) && (lv->uNewState & LVIS_SELECTED) &&
                    !(lv->uOldState & LVIS_SELECTED))
                    OnDriverChoice(*s);
                else if (h->idFrom == static_cast<UINT_PTR>(kAvail))
                    UpdateButtons(*s);
                return TRUE;
            }
            // LVN_DELETEALLITEMS has to end up here: answering it with TRUE would suppress the
            // LVN_DELETEITEM of the single items, and their entries would stay allocated.
            return FALSE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            switch (id) {
                case kAddSel:
                    if (code == BN_CLICKED) OnAddSel(*s);
                    return TRUE;
                case kAddAll:
                    if (code == BN_CLICKED) OnAddAll(*s);
                    return TRUE;
                case kRemove:
                    if (code == BN_CLICKED) OnRemove(*s);
                    return TRUE;
                case kNew:
                    if (code == BN_CLICKED) OnNew(*s);
                    return TRUE;
                case kName:
                case kForm:
                    if (code == EN_CHANGE) OnEdit(*s, id);
                    return TRUE;
                case kWhere:
                    if (code == CBN_SELENDOK) OnEdit(*s, id);
                    return TRUE;
                case IDOK:
                    // Tested again here and not left to the button's disabled state alone.
                    if (!Acceptable(*s)) return TRUE;
                    // Must precede EndDialog, because the views it reads are emptied when the
                    // dialog is destroyed.
                    OnOk(*s);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                // Without OnOk the edits stay in the items' copies and vanish with them.
                case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 4190); return TRUE;
                default: return FALSE;
            }
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpTable) ? TRUE : FALSE;
        case WM_DESTROY:
            // The order matters: clearing the views sends LVN_DELETEITEM back to this procedure,
            // which ignores notifications without a state, so the state is released last. The list
            // is trimmed after OK and Cancel alike.
            if (s) {
                // The items' copies go with the items.
                for (int id : {kAvail, kDrv})
                    if (HWND view = GetDlgItem(dlg, id)) SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
                DropDeviceOnly(s->list);
            }
            popupkit::Release<State>(dlg);
            return FALSE;
    }
    return FALSE;
}
