// The device overlay dialog (3108). It edits the twelve DevOvlInfo fields of the sheet's settings and
// keeps the sheet's saved copy for its Cancel.
#include "dialogs/overlay/device_overlay_dialogs.h"
#include "dialogs/overlay/device_overlay_rows.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "device/devcom_area.h"
#include "dialogs/device/popup_layout.h"
#include "device/qrvx_client.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "pages/document/stamp_lists.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "stores/watermark_store.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/strings.h"
#include "ids/layout_popups3_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "texts/message_ids.h"

using namespace stampkit;
using namespace devovl;

// ==== The device overlay dialog (3108) =======================================================

namespace devovl {
namespace {

// The number under which the hook, the constraint engine, the hints and the value changes know
// this dialog.
constexpr WORD kDialog = 3108;
// A caption and the control it belongs to share one help number. The {0, 0} pair closes the list.
const HelpPair kInfoHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_LIST, 13310},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_VIEW, 13310},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO, 13320},
                              {IDC_PROTECT_OVERLAY_POPUPS_FRONT, 13330},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT, 13330},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME, 13340},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, 13340},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_DEV, 13350},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR, 13360},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, 13360},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY, 13370},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, 13370},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_SPIN, 13370},
                              {IDC_PROTECT_OVERLAY_POPUPS_N20_100, 13370},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT, 13380},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST, 13380},
                              {IDC_PROTECT_OVERLAY_POPUPS_BACK, 13400},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT, 13400},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME, 13410},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, 13410},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_DEV, 13420},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR, 13430},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, 13430},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY, 13440},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, 13440},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN, 13440},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_20_100, 13440},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT, 13450},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, 13450},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE, 13460},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES, 13470},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST, 13470},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                              {0, 0}};

// The session is null before WM_INITDIALOG and after WM_DESTROY, and WM_COMMAND is ignored while
// it is. The tooltip window is owned here and destroyed with the dialog.
struct InfoState {
    SheetPage* session = nullptr;
    HWND tip = nullptr;
};
InfoState g_info;  // one device overlay dialog at a time
// The details list's own procedure, kept from InfoStart until WM_DESTROY puts it back.
// DevOvlInfoListProc passes on to it what it does not handle itself.
WNDPROC g_infoListProc = nullptr;

// Points into the sheet's live settings and not at a copy, so an edit through it takes effect at
// once and Cancel has to bring the saved copy back. Null when the session has no settings.
OemDevOverlayInfo* Info(SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    return o ? &o->DevOvlInfo : nullptr;
}

// Assigns the whole record of a side, with its number, colour, density and placement. The print
// switches lie outside that record and stay as they are.
void CopyFrontToBack(OemDevOverlayInfo* i) { i->DevOvlBack = i->DevOvlSurface; }

// The byte a check box or combo box of the dialog edits.
BYTE* FieldOf(OemDevOverlayInfo* i, int id) {
    // The density edits are absent because DensityEdited and TakeDensity deal with them.
    // InfoChange and InfoShow use the result without a null test, so each check box or combo box
    // they handle needs a case here.
    switch (id) {
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT: return &i->bDevOvlSurfacePrint;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST: return &i->DevOvlSurface.nDevOvlNo;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST: return &i->DevOvlSurface.nDevOvlColor;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST: return &i->DevOvlSurface.nDevOvlPlacement;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT: return &i->bDevOvlBackPrint;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST: return &i->DevOvlBack.nDevOvlNo;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST: return &i->DevOvlBack.nDevOvlColor;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST: return &i->DevOvlBack.nDevOvlPlacement;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE: return &i->bDevOvlSameSurface;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST: return &i->nDevOvlPages;
    }
    return nullptr;
}

// The built-in list that fills a combo box. The two number combos give null because
// FillDevOverlayNoCombo fills them in the user's order. WM_COMMAND also takes a name from here as
// the sign of a combo box, so an id added here needs its field in FieldOf as well.
const char* ListOfCombo(int id) {
    switch (id) {
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST: return "DevOvlSurfaceSelColor";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST: return "DevOvlSurfaceSelPlacement";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST: return "DevOvlBackSelColor";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST: return "DevOvlBackSelPlacement";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST: return "DevOvlPages";
    }
    return nullptr;
}

// Tells the check boxes from the combo boxes, which decides whether a value is read and shown as a
// tick or as a selected item.
bool IsCheck(int id) {
    return id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT ||
           id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT || id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE;
}

// The option item of an overlay number in the front (occurrence 1) or back (2) number list.
const OptionItem* NumberItem(LONG number, bool back) {
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList("DevOvlSurfaceSelName", back ? 2 : 1, &size, &capacity);
    // Records smaller than an OptionItem would be read past their end, so such a list counts as
    // having no match.
    if (!list || size < sizeof(OptionItem)) return nullptr;
    for (DWORD i = 0; i < capacity; ++i) {
        // The step is the record size the list reports, not sizeof(OptionItem), so records with
        // further data behind the known fields are walked correctly.
        const auto* r = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        // An empty name ends the list, even when its capacity is larger.
        if (!r->szName[0]) break;
        if (r->nValue == number) return r;
    }
    return nullptr;
}

}  // namespace
}  // namespace devovl

// Each entry keeps a pointer to its option record as item data, and DrawNumberItem draws from
// that. Emptying the combo also drops its selection, so callers select the number again
// afterwards.
void FillDevOverlayNoCombo(HWND dlg, SheetPage* session, bool back) {
    HWND c = GetDlgItem(dlg, back ? IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST
                                  : IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST);
    if (!c) return;
    SendMessageW(c, WM_SETREDRAW, FALSE, 0);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    LONG order[100];
    ReadOrder(session, order);
    for (LONG n : order) {
        const OptionItem* r = NumberItem(n, back);
        // A number without an option record is left out. A position in the combo therefore says
        // nothing about the number: with the order 5, 2, 9 and no record for 2, number 9 stands at
        // position 1.
        if (!r) continue;
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->szText));
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
    SendMessageW(c, WM_SETREDRAW, TRUE, 0);
}

// Fills the cells that BuildDetailsList laid out: row f for field f, column 1 for the front and
// column 2 for the back. It is called again whenever a number or the device's data changes.
void ShowDevOverlayDetails(HWND dlg, SheetPage* session) {
    const OemDevOverlayInfo* i = Info(session);
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_VIEW);
    const DevOverlayEntry* table = SheetDevOverlayTable(session);
    if (!i || !list) return;
    const LONG numbers[2] = {i->DevOvlSurface.nDevOvlNo, i->DevOvlBack.nDevOvlNo};
    for (int side = 0; side < 2; ++side) {
        // A number out of range leaves that side's cells as they were; they are not emptied.
        if (numbers[side] < 1 || numbers[side] > kNumbers) continue;
        for (int f = 0; f < kFields; ++f) {
            WCHAR text[48];
            RecordText(table, numbers[side], static_cast<Field>(f), text);
            SetCell(list, f, side + 1, text);
        }
    }
}

namespace devovl {
namespace {

// The control enabled while the condition holds, the constraint engine leaves it free and it shows;
// its labels follow it.
bool Follow(HWND dlg, int id, bool on, std::initializer_list<int> labels, int restrictedAs = 0) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return false;
    bool enabled = false;
    // The control's own style bit is tested, not its visibility on screen, so the answer is
    // already right during WM_INITDIALOG, when the dialog itself is not shown yet.
    if (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE)
        enabled = EnableByConstraint(dlg, kDialog, restrictedAs ? restrictedAs : id, ConstraintFeatureTable(), on) != 0;
    EnableWindow(c, enabled);
    for (int label : labels) EnableIfVisible(dlg, label, enabled);
    return enabled;
}

}  // namespace
}  // namespace devovl

// Reads the switches from the check boxes and the placements from the settings, so both must be up
// to date before the call. The locks come last because Follow enables controls without knowing
// about them.
void UpdateDevOverlayControls(HWND dlg, SheetPage* session) {
    const OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    const bool front = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT) != 0,
               back = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT) != 0;
    // The back's own controls are live only while the back prints and does not repeat the front.
    // With both boxes ticked, the repeat box stays enabled and the back's number, colour,
    // placement and density are off.
    const bool back2 = back && !IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE);
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, front,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_DEV, front, {});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, front,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST, front,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT});
    // Comes down to: the front prints and its placement is not 2. With placement 2 the density
    // edit, its spin, its caption and its range text all go off together.
    const bool frontDensity = !(front && i->DevOvlSurface.nDevOvlPlacement == 2) && front;
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, frontDensity,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY,
            IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_N20_100});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE, back, {});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, back2,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_DEV, back2, {});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, back2,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, back2,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT});
    // The same rule for the back, based on back2, so a back that repeats the front has its density
    // disabled whatever its placement.
    const bool backDensity = !(back2 && i->DevOvlBack.nDevOvlPlacement == 2) && back2;
    Follow(
        dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, backDensity,
        {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN,
         IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_20_100});
    // The page choice applies to both sides, so one printing side is enough to enable it.
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST, front || back,
           {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES});
    // Without the permission to change settings everything named here goes off, whatever Follow
    // decided above.
    if (!HasChangePermission(session)) {
        Disable(dlg,
                {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_VIEW,
                 IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT});
        // Runs through each id value from the front's print box to the page list. It depends on
        // the numbering of the ids: a control given a number in this range is locked along with
        // the others.
        for (int id = IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT;
             id <= IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST; ++id)
            Disable(dlg, {id});
    }
    // On a monochrome driver the colour choices stay off even while their side prints.
    if (IsMonoDriver(GetSessionPrinter(session), nullptr))
        Disable(dlg, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR,
                      IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST,
                      IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR,
                      IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST});
}

namespace devovl {
namespace {

// Sets the spin's position as well as the text, so that the next click on an arrow continues from
// the value shown.
void ShowDensity(HWND dlg, int edit, int spin, LONG value) {
    if (HWND s = GetDlgItem(dlg, spin)) SendMessageW(s, UDM_SETPOS32, 0, value);
    SetNumber(dlg, edit, value);
}

// Densities, check boxes and selections from the settings (steps 6 of opening).
void InfoShow(HWND dlg, SheetPage* session) {
    const OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    // The details come from the numbers in the settings, not from the combos, so they can be shown
    // before the selections are made.
    ShowDevOverlayDetails(dlg, session);
    ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT,
                IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_SPIN, i->DevOvlSurface.nDevOvlDensity);
    ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT,
                IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN, i->DevOvlBack.nDevOvlDensity);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT, i->bDevOvlSurfacePrint != 0);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT, i->bDevOvlBackPrint != 0);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE, i->bDevOvlSameSurface != 0);
    // FieldOf wants a writable record because InfoChange passes its pointer on for writing; here
    // the byte is only read. Select looks the value up among the entries, so the combos must be
    // filled before this runs.
    for (int id :
         {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST,
          IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST,
          IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST,
          IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST,
          IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST})
        Select(dlg, id, *FieldOf(const_cast<OemDevOverlayInfo*>(i), id));
}

// Lays out an empty grid with one row per record field and columns for the titles, the front and
// the back. ShowDevOverlayDetails fills in the rest.
void BuildDetailsList(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_VIEW);
    if (!list) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Without HDS_BUTTONS the column titles do not behave like push buttons; this list has nothing
    // to sort.
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)))
        SetWindowLongPtrW(header, GWL_STYLE,
                          GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    RECT r{};
    GetClientRect(list, &r);
    // Three pixels are held back before dividing: a client width of 303 gives columns of 100. The
    // 3 to 5 pixels left over are painted as part of the last column by DevOvlInfoListProc.
    const int width = (r.right - r.left - 3) / 3;
    InsertColumn(list, 0, u"", width, LVCFMT_CENTER);
    InsertColumn(list, 1, DialogText("Dlg_DevOverlayInfo", "DevOvlSurface"), width, LVCFMT_CENTER);
    InsertColumn(list, 2, DialogText("Dlg_DevOverlayInfo", "DevOvlBack"), width, LVCFMT_CENTER);
    // The order must follow the Field values, since ShowDevOverlayDetails writes the text of field
    // f into row f.
    const char* rows[kFields] = {"DevOvlName",  "DevOvlPaper",      "DevOvlOrientation",
                                 "DevOvlColor", "DevOvlResolution", "DevOvlDate"};
    for (int f = 0; f < kFields; ++f) InsertRow(list, f, DialogText("Dlg_DevOverlayInfo", rows[f]), f);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// The details list's background: the title column in the button face, each side's column in the
// window colour while that side prints.
}  // namespace
}  // namespace devovl

// Paints the background of the whole list in three vertical strips, down to the bottom of the
// client area and so also below the last row. Other messages go to the list's own procedure.
LRESULT CALLBACK DevOvlInfoListProc(HWND list, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_ERASEBKGND && wp) {
        HDC dc = reinterpret_cast<HDC>(wp);
        HWND dlg = GetParent(list);
        RECT client{};
        GetClientRect(list, &client);
        // The strips start below the header. Its rectangle is in screen coordinates, so only its
        // height is used.
        int top = client.top;
        if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0))) {
            RECT hr{};
            GetWindowRect(header, &hr);
            top += hr.bottom - hr.top;
        }
        // Indexed by column. The title column is never on, and the other two follow the check
        // boxes as they stand at the moment of painting.
        const bool on[3] = {false, IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT) != 0,
                            IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT) != 0};
        int left = client.left;
        for (int c = 0; c < 3; ++c) {
            const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
            // The last strip runs to the client edge, whatever its column width. With columns of
            // 100 in a client width of 303 the strips are 0 to 100, 100 to 200 and 200 to 303.
            RECT cell = {left, top, c == 2 ? client.right : left + width, client.bottom};
            FillRect(dc, &cell, GetSysColorBrush(on[c] ? COLOR_WINDOW : COLOR_BTNFACE));
            left += width;
        }
        // TRUE reports the background as erased, and the return keeps the list's own procedure
        // from painting over the strips.
        return TRUE;
    }
    return g_infoListProc ? CallWindowProcW(g_infoListProc, list, message, wp, lp)
                          : DefWindowProcW(list, message, wp, lp);
}

namespace devovl {
namespace {

// Draws one entry of a number combo from the record kept as its item data. An entry number of -1,
// empty item data or CB_ERR means there is no record, and then only background and focus are
// drawn.
void DrawNumberItem(SheetPage* session, const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    const OptionItem* r =
        item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)
            ? reinterpret_cast<const OptionItem*>(item->itemData)
            : nullptr;
    if (r) {
        // The name the device reports comes first, and the text of the option list is used when
        // that name is empty. Because it is looked up on each drawing, fresh device data needs
        // only a repaint, not a refill.
        WCHAR name[48];
        RecordText(SheetDevOverlayTable(session), r->nValue, kName, name);
        // An icon appears only when nValueHigh is set: the record's own marker, or 32515 when it
        // has none.
        DrawIconTextItem(item, r->nValueHigh ? (r->wMarker ? r->wMarker : WORD(32515)) : WORD(0),
                         name[0] ? name : r->szText);
    }
    if (!r || item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

void InfoDraw(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    switch (item->CtlID) {
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_VIEW:
            if (item->itemID == static_cast<UINT>(-1)) {
                DrawItemFocus(item);
                return;
            }
            // No row is filled here and no selection colour is used, because the strips painted by
            // DevOvlInfoListProc are the background. Three is the number of columns made in
            // BuildDetailsList.
            SetTextColor(item->hDC, GetSysColor(COLOR_WINDOWTEXT));
            DrawRowTexts(item, 3);
            return;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST:
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST: DrawNumberItem(g_info.session, item); return;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_ICON:
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_ICON:
            ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return;
        default: DrawOption(item); return;
    }
}

// The dialog's parent is the property page and the page's parent is the sheet. PSM_CHANGED tells
// the sheet that this page has unsaved changes, which enables its Apply button.
void MarkSheetChanged(HWND dlg) {
    HWND page = GetParent(dlg);
    if (HWND sheet = page ? GetParent(page) : nullptr)
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// Shows a stored byte in its control, as a tick or as the selected entry. InfoChange hands this to
// ChangeValue as the way to redraw the control.
void ShowControl(HWND dlg, int id, BYTE value) {
    if (IsCheck(id))
        SetCheck(dlg, id, value != 0);
    else
        Select(dlg, id, value);
}

// A check box clicked or a combo choice confirmed.
void InfoChange(HWND dlg, SheetPage* session, int id) {
    OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    BYTE* field = FieldOf(i, id);
    // The old value is kept to see afterwards whether the field really changed. If it ends up as
    // it was, the follow-up work below is skipped and only the controls are refreshed.
    const BYTE kept = *field;
    LONG value = 0;
    if (IsCheck(id)) {
        value = IsChecked(dlg, id) ? 1 : 0;
    } else {
        const OptionItem* r = Selected(dlg, id);
        if (!r) return;
        // The settings field is one byte wide, so only the low byte of the record's value is
        // taken.
        value = r->nValue & 0xFF;
    }
    // The callback holds the pointer to the field, not the new value, so it shows whatever is
    // stored at the time it runs. Member{field, 1} describes a field of one byte.
    ChangeValue(PopupRoad(dlg, session, g_info.tip, static_cast<WORD>(id), kDialog), Member{field, 1}, value,
                [id, field](HWND d, SheetPage*) { ShowControl(d, id, *field); });
    HWND page = GetParent(dlg);
    // Read after the change, so for a click on the repeat box this is already its new state.
    const bool same = i->bDevOvlSameSurface != 0;
    if (*field != kept) switch (id) {
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT:
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT: MarkSheetChanged(dlg); break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE:
                // Switching the repetition on overwrites the back with the front and shows each
                // copied value. Switching it off copies nothing, so the back keeps the values it
                // last took over.
                if (same) {
                    CopyFrontToBack(i);
                    ShowDevOverlayDetails(dlg, session);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, i->DevOvlBack.nDevOvlNo);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, i->DevOvlBack.nDevOvlColor);
                    ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT,
                                IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN, i->DevOvlBack.nDevOvlDensity);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST,
                           i->DevOvlBack.nDevOvlPlacement);
                    // The copy wrote the back's fields directly, not through ChangeValue, so the
                    // constraints are run once more.
                    Constraints(dlg, g_info.tip, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE);
                }
                MarkSheetChanged(dlg);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST:
                // The copy takes the whole side, but colour, density and placement were already
                // kept equal, so only the back's number has to be selected again.
                if (same)
                    CopyFrontToBack(i),
                        Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, i->DevOvlBack.nDevOvlNo);
                MarkEasySetChanged(page, session);
                // The details depend on the two numbers alone, which is why the colour and
                // placement cases do not refresh them.
                ShowDevOverlayDetails(dlg, session);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST:
                if (same)
                    CopyFrontToBack(i),
                        Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, i->DevOvlBack.nDevOvlColor);
                MarkEasySetChanged(page, session);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST:
                if (same) {
                    CopyFrontToBack(i);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST,
                           i->DevOvlBack.nDevOvlPlacement);
                    Constraints(dlg, g_info.tip, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST);
                }
                MarkEasySetChanged(page, session);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST:
                MarkEasySetChanged(page, session);
                ShowDevOverlayDetails(dlg, session);
                break;
            default: MarkEasySetChanged(page, session); break;
        }
    // Runs for an unchanged field as well, since the click may have altered a check box that
    // decides what is enabled.
    UpdateDevOverlayControls(dlg, session);
}

// Called on each change of a density edit. Typing 50 passes through 5, which is below the lower
// limit and not stored, and then 50 is. An edit of the back stores nothing here; TakeDensity reads
// it at OK.
void DensityEdited(HWND dlg, SheetPage* session, int id) {
    OemDevOverlayInfo* i = Info(session);
    LONG value = 0;
    const bool number = ReadDigits(dlg, id, &value);
    if (i && id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT && number && value >= kDensityLow &&
        value <= kDensityHigh) {
        i->DevOvlSurface.nDevOvlDensity = static_cast<BYTE>(value);
        if (i->bDevOvlSameSurface) {
            CopyFrontToBack(i);
            // Showing the copied value may raise a change notice for the back edit, but that id
            // has no storing branch above, so it cannot start another copy.
            ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT,
                        IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN, i->DevOvlBack.nDevOvlDensity);
        }
    }
    UpdateDevOverlayControls(dlg, session);
}

// Runs when a density edit loses the focus. A result of 100 from Constraints sends the user back
// to the edit; with other results the hint text is refreshed.
void DensityLeft(HWND dlg, SheetPage* session, int id) {
    if (Constraints(dlg, nullptr, static_cast<WORD>(id)) == 100)
        FocusDlgItem(dlg, id);
    else
        ShowHintText(dlg, session, kDialog, FALSE);
}

// The density of one side at OK: stored when 20 to 100; otherwise refused while that side prints and
// clamped silently while it does not.
bool TakeDensity(HWND dlg, int id, bool printing, BYTE* density) {
    // A value of -1 lies below the range, so text that cannot be read as a number is treated like
    // a number out of range.
    LONG value = -1;
    if (!ReadNumber(dlg, id, &value)) value = -1;
    if (value >= kDensityLow && value <= kDensityHigh) {
        *density = static_cast<BYTE>(value);
        return true;
    }
    // Only a printing side has to have a proper entry. For the other side the typed text is
    // dropped and the stored byte is brought into range instead: 10 becomes 20, 120 becomes 100
    // and 60 stays.
    if (printing) {
        // The box is shown only when message 96 has a text. Only its first character is looked at,
        // so a buffer of four is enough. The focus goes to the edit and the OK is refused in
        // either case.
        WCHAR own[4] = {};
        GetMessageStr(96, own, 4);
        if (own[0])
            MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_OVERLAY_DENSITY_RANGE, MB_OK | MB_ICONWARNING,
                       kDensityLow, kDensityHigh);
        FocusDlgItem(dlg, id);
        return false;
    }
    *density = static_cast<BYTE>(*density < kDensityLow    ? kDensityLow
                                 : *density > kDensityHigh ? kDensityHigh
                                                           : *density);
    return true;
}

// Stores the value of the selected entry. With nothing selected the field stays untouched, the
// focus goes to the combo and the caller has to stop.
bool TakeSelection(HWND dlg, int id, BYTE* field) {
    const OptionItem* r = Selected(dlg, id);
    if (!r) return FocusDlgItem(dlg, id), false;
    *field = static_cast<BYTE>(r->nValue & 0xFF);
    return true;
}

// Moves the contents of the dialog into the settings; false keeps the dialog open. Fields taken
// before a refusal stay written, which does no harm to Cancel because that restores the copy made
// at the start.
bool InfoOk(HWND dlg, SheetPage* session) {
    OemDevOverlayInfo* i = Info(session);
    if (!i) return true;
    // The back controls are read again below and write these fields once more. InfoChange and
    // DensityEdited keep them in step with the front, so both sources agree.
    if (i->bDevOvlSameSurface) CopyFrontToBack(i);
    const bool front = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT) != 0,
               back = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT) != 0;
    // An overlay that prints on neither side is refused before any control is read.
    if (!front && !back) {
        MsgBoxById(dlg, MSG_WARNING, MSG_SIDE_NOT_SELECTED, 0, MB_OK | MB_ICONWARNING, 0, 0);
        return false;
    }
    i->bDevOvlSurfacePrint = front ? 1 : 0;
    // The chain stops at the first refusal, so one press of OK gives at most one message and moves
    // the focus to the first control in trouble. The front is complete before the back is looked
    // at.
    if (!TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, &i->DevOvlSurface.nDevOvlNo) ||
        !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST,
                       &i->DevOvlSurface.nDevOvlColor) ||
        !TakeDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, front,
                     &i->DevOvlSurface.nDevOvlDensity) ||
        !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST,
                       &i->DevOvlSurface.nDevOvlPlacement))
        return false;
    i->bDevOvlBackPrint = back ? 1 : 0;
    if (!TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, &i->DevOvlBack.nDevOvlNo) ||
        !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, &i->DevOvlBack.nDevOvlColor) ||
        !TakeDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, back,
                     &i->DevOvlBack.nDevOvlDensity) ||
        !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST,
                       &i->DevOvlBack.nDevOvlPlacement))
        return false;
    i->bDevOvlSameSurface = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE) ? 1 : 0;
    // The page list comes last, and its selection decides whether the dialog may close.
    return TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST, &i->nDevOvlPages);
}

// Replaces the overlay fields with the defaults and shows them. If either set of settings is
// missing, the values stay and the display is still refreshed.
void InfoDefault(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (o && d) {
        o->DevOvlInfo = d->DevOvlInfo;
        // The defaults may ask for repetition while their two sides differ, so the front is copied
        // to keep the rule that a repeating back equals it.
        if (o->DevOvlInfo.bDevOvlSameSurface) CopyFrontToBack(&o->DevOvlInfo);
    }
    InfoShow(dlg, session);
    DoConstraintsCore(FALSE, dlg, g_info.tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, kDialog, FALSE);
    // Has to follow InfoShow, because it reads the check boxes that InfoShow has just set.
    UpdateDevOverlayControls(dlg, session);
}

// True once the session's work area holds valid overlay data; a missing area counts as not
// fetched.
bool OverlaysFetched(SheetPage* session) {
    const DevcomArea* a = DevcomAreaOf(GetSessionWorkArea(session));
    return a && a->bOverlayValid;
}

// Brings the device address up to date first, then asks the device. If the refresh fails, the
// details and names already shown stay.
void GetDeviceInformation(HWND dlg, SheetPage* session) {
    UpdateDeviceAddress(dlg, session);
    if (RefreshDevOverlayInfo(dlg, session, 1)) {
        ShowDevOverlayDetails(dlg, session);
        // A repaint is enough for the combos, as DrawNumberItem looks up the device's names each
        // time it draws.
        for (int id : {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST,
                       IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST})
            if (HWND c = GetDlgItem(dlg, id)) InvalidateRect(c, nullptr, TRUE);
    }
    UpdateDevOverlayControls(dlg, session);
}

// Opens the file table and takes over its choice. The number travels both ways through g_chosenNo:
// set here so that the table can select its row, and read back after OK.
void ChooseFromFiles(HWND dlg, SheetPage* session, bool back) {
    OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    g_chosenNo = back ? i->DevOvlBack.nDevOvlNo : i->DevOvlSurface.nDevOvlNo;
    // The device is asked only when no overlay data is there yet. The inner block ends the wait
    // cursor before the table opens.
    if (!OverlaysFetched(session)) {
        WaitCursor wait;
        RefreshDevOverlayInfo(dlg, session, 0);
    }
    if (MyDialogBox(ProcDialogResourceModule(), dlg, IDD_DEVICE_OVERLAY_FILES, DevOverlayFileDlgProc,
                    reinterpret_cast<LPARAM>(session)) == IDOK) {
        // A number outside 1 to 100 is replaced by 1, so the byte stored is a valid overlay
        // number.
        const BYTE chosen = static_cast<BYTE>(g_chosenNo >= 1 && g_chosenNo <= kNumbers ? g_chosenNo : 1);
        if (back)
            i->DevOvlBack.nDevOvlNo = chosen;
        else
            i->DevOvlSurface.nDevOvlNo = chosen;
        // Copying goes from front to back only; a number chosen for the back leaves the front
        // alone.
        if (!back && i->bDevOvlSameSurface) CopyFrontToBack(i);
        // The table may have stored a new order at OK, so both combos are filled again, not just
        // the one of the chosen side. Filling empties their selections, and both are set anew
        // right after.
        FillDevOverlayNoCombo(dlg, session, false);
        FillDevOverlayNoCombo(dlg, session, true);
        Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, i->DevOvlSurface.nDevOvlNo);
        Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, i->DevOvlBack.nDevOvlNo);
        ShowDevOverlayDetails(dlg, session);
        MarkEasySetChanged(GetParent(dlg), session);
    }
    UpdateDevOverlayControls(dlg, session);
}

// Opens the dialog in a fixed order: state and saved copy, texts and tooltips, empty controls,
// lists, values, constraints, and at last what is enabled. The later steps read what the earlier
// ones set up.
void InfoStart(HWND dlg, SheetPage* session) {
    g_info = {session, nullptr};
    if (HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_VIEW))
        g_infoListProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DevOvlInfoListProc)));
    // The copy for Cancel has to be taken before the controls get their values, because setting
    // the front density can already lead to DensityEdited, which writes to the settings.
    TakeSessionCopy(session);
    ApplyTexts(dlg, FindDispTable("Dlg_DevOverlayInfo"));
    StoreStopIconRect(dlg, StopIconSlots());
    CreateStopIconToolTips(dlg);
    g_info.tip = CreateToolTipWnd(dlg);
    for (auto [edit, spin] : {std::pair{IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT,
                                        IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_SPIN},
                              std::pair{IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT,
                                        IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN}}) {
        // Three digits are enough for the upper limit of 100.
        if (HWND e = GetDlgItem(dlg, edit)) SendMessageW(e, EM_SETLIMITTEXT, 3, 0);
        if (HWND s = GetDlgItem(dlg, spin)) {
            if (SendMessageW(s, UDM_GETBASE, 0, 0) != 10) SendMessageW(s, UDM_SETBASE, 10, 0);
            SendMessageW(s, UDM_SETRANGE32, kDensityLow, kDensityHigh);
        }
    }
    BuildDetailsList(dlg);
    // The number combos go through the user's order, while the others take their rows from the
    // built-in list that ListOfCombo names.
    FillDevOverlayNoCombo(dlg, session, false);
    for (int id : {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST,
                   IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST})
        Fill(dlg, id, ListRows(ListOfCombo(id)));
    FillDevOverlayNoCombo(dlg, session, true);
    for (int id :
         {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST,
          IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST})
        Fill(dlg, id, ListRows(ListOfCombo(id)));
    // Needs the filled combos and the rows of the details list, and has to come before
    // UpdateDevOverlayControls, which reads the check boxes set here.
    InfoShow(dlg, session);
    DoConstraintsCore(FALSE, dlg, g_info.tip, 0, -1, nullptr, 0);
    UpdateDevOverlayControls(dlg, session);
    // With a device API version of 0 the button that asks the device for its data is hidden.
    if (GetDeviceApiVersion(GetDevOption(session)) == 0)
        ShowDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO, FALSE);
}

}  // namespace
}  // namespace devovl

// Offers each message to the hook first. Changes go into the live settings as they are made, so OK
// only has to check and complete them, while Cancel has to undo them.
INT_PTR CALLBACK DevOverlayInfoDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    SheetPage* session = g_info.session;
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kInfoHelp) ? TRUE : FALSE;
        // Arrives while the controls are being created, before WM_INITDIALOG, so it uses nothing
        // from g_info. Each owner-drawn control gets the same height.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m) return FALSE;
            m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: InfoDraw(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            InfoStart(dlg, PageOf(lp));
            return TRUE;
        case WM_COMMAND: {
            // Controls can send notices before InfoStart has set the session; those are ignored.
            if (!session) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            // The two number combos have no list name in ListOfCombo, so they are named here.
            const bool combo = id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST ||
                               id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST ||
                               ListOfCombo(id) != nullptr;
            // CBN_SELENDOK comes from a choice the user confirms and not from a selection set by
            // the program, so the Select calls in InfoChange do not lead back here.
            if ((IsCheck(id) && code == BN_CLICKED) || (combo && code == CBN_SELENDOK)) {
                InfoChange(dlg, session, id);
                return TRUE;
            }
            if ((id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT ||
                 id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT) &&
                code == EN_CHANGE) {
                DensityEdited(dlg, session, id);
                return TRUE;
            }
            if ((id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT ||
                 id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT) &&
                code == EN_KILLFOCUS) {
                DensityLeft(dlg, session, id);
                return TRUE;
            }
            // From here on only button clicks count. Enter and Escape arrive with the same code of
            // 0 and so reach IDOK and IDCANCEL.
            if (code != BN_CLICKED) return FALSE;
            switch (id) {
                case IDOK:
                    if (InfoOk(dlg, session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    // The settings were edited in place, so they are put back before the dialog
                    // closes.
                    RestoreSessionCopy(session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEFAULT: InfoDefault(dlg, session); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 13300); return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO: GetDeviceInformation(dlg, session); return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_DEV: ChooseFromFiles(dlg, session, false); return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_DEV: ChooseFromFiles(dlg, session, true); return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The list still receives messages after this one, so its own procedure is put back
            // before the saved pointer is cleared.
            if (HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_VIEW); list && g_infoListProc)
                SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_infoListProc));
            g_infoListProc = nullptr;
            if (g_info.tip) DestroyWindow(g_info.tip);
            // Clearing the session makes WM_COMMAND ignore notices that arrive while the controls
            // are being destroyed.
            g_info = {};
            return FALSE;
    }
    return FALSE;
}
