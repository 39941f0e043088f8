// The Stamp/Composition page: watermark, overlay forms and device overlays, header/footer, date,
// time and page-number stamps, numbering, copy protection and crop marks, with the buttons of their
// popups. Every control edits the sheet's OEMDEV in place; the lists are rebuilt at every activation.
#include "pages/document/stamp_page.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "base/paper_sizes.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "dialogs/stamps/copy_protect_controls.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_lists.h"
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "device/devcom_area.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/page_frame_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/mytab_ids.h"
#include "ids/overlay_info_ids.h"
#include "ids/stamp_ids.h"
#include "ids/layout_popups2_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "ids/stamp_dialogs_ids.h"
#include "ids/watermark_setting_ids.h"

namespace {

// Runs one property page of the driver's sheet. The kPage table hands Init, Command, SetActive and
// the other handlers to RunDocPage; Init decides which controls the model shows, and SetActive
// fills the lists before it selects in them. Handlers in Command change OEMDEV through ChangeValue
// or RunChange or in a popup, and UpdateOverlayControls then works out from OEMDEV which controls
// are usable. The tooltip window, the sample block, the font list and the popup values are
// file-level state that the accessors at the end give to the popups between Init and Destroy.
constexpr WORD kHook = 104;

// Its address goes into kPage, and the handlers here read the handle to pass it on with their
// changes and constraint runs.
HWND g_toolTip = nullptr;

// The block's size in bytes. FillSamplePaper writes twelve 4-byte integers, 48 bytes, at its
// front, and SetupTextFont is given the same block for the watermark's font.
constexpr size_t kSampleBlock = 300;
WatermarkPopupValues g_popupValues;
BYTE* g_sampleBlock = nullptr;
// Counts the Init calls that have not been matched by Destroy. The first Init allocates the block
// and the last Destroy frees it. The pointer is null outside that time, or when the allocation
// failed, so users test it first.
LONG g_sampleUsers = 0;
COLORREF g_customColours[16];
// The sheet's TrueType faces, from the page's first initialisation to its destruction.
std::vector<std::u16string>* g_fonts = nullptr;

// Keeps TrueType faces that are not device fonts and skips empty names and those starting with
// "@", "&" or "$"; "@" marks the vertical variant of a face. The return value is 1 on every path
// because 0 would end the enumeration.
int CALLBACK CollectTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lp) {
    auto* fonts = reinterpret_cast<std::vector<std::u16string>*>(lp);
    const WCHAR first = font->lfFaceName[0];
    if (!(type & TRUETYPE_FONTTYPE) || (type & DEVICE_FONTTYPE) || !first || first == u'@' || first == u'&' ||
        first == u'$')
        return 1;
    const std::u16string face(font->lfFaceName);
    // With the default character set Windows reports a face once for each character set it
    // supports, so repeated names are dropped here.
    for (const auto& f : *fonts)
        if (f == face) return 1;
    fonts->push_back(face);
    return 1;
}

void UpdateSampleFont(SheetPage* param) {
    if (const OEMDEV* o = GetDocSettings(param); o && g_sampleBlock) SetupTextFont(g_sampleBlock, &o->WmkInfo);
}

// Gathers at the page's start what the watermark popup asks for through StampPopupValues. Without
// a printer handle, both the administrator and the connection answers are false.
void RecordPopupValues(SheetPage* param) {
    HANDLE printer = GetSessionPrinter(param);
    WCHAR name[260] = {};
    g_popupValues.bPrinterAdmin = printer && GetPrinterName(printer, name, 260) && IsPrinterAdmin(name);
    g_popupValues.nBuiltInWatermarks = 0;
    // The built-in list has no stored length; it ends at the record with an empty title.
    for (const WatermarkRecord* r = BuiltInWatermarkList(); r && r->szWmkTitle[0]; ++r)
        ++g_popupValues.nBuiltInWatermarks;
    g_popupValues.bDefaultsEditable = FALSE;
    g_popupValues.bPrinterConnection = printer && IsPrinterConnection(printer);
}

// The sample paper the watermark popup's picture shows: the chosen paper's size in 0.1 mm, hundredths
// of an inch and points, as 32-bit integers.
void FillSamplePaper(SheetPage* param) {
    const ModelData* m = ProcModel();
    const OEMDEV* o = GetDocSettings(param);
    if (!g_sampleBlock || !m || !o) return;
    LONG width = 0, length = 0, area[4] = {};
    DriverDevMode* d = GetSessionPageData(param);
    // If the paper's size cannot be found, the block keeps its earlier content instead of getting
    // zero sizes.
    if (!GetPaperSizeAndArea(m, d ? &d->dmPublic : nullptr, o, o->nPaperSize, FALSE, &width, &length, area)) return;
    // The sizes are taken upright, so an orientation value other than 1 swaps width and length
    // before the conversions.
    if (o->nOrientation != 1) std::swap(width, length);
    // 0.1 mm times 100 / 254 gives hundredths of an inch, and adding 127, half the divisor, rounds
    // to the nearest. A paper of 2100 by 2970 becomes 827 by 1169, and the line below turns that
    // into 595 by 841 points, cut off rather than rounded.
    const LONG inchW = (width * 100 + 127) / 254, inchL = (length * 100 + 127) / 254;
    const LONG values[12] = {0, 0, width, length, 0, 0, inchW, inchL, 0, 0, inchW * 72 / 100, inchL * 72 / 100};
    std::memcpy(g_sampleBlock, values, sizeof values);
}

// Pairs of control and help topic, ended by the zero pair. Controls that belong together share a
// topic, as the watermark check box and its list do with 5010, so a new control needs a row here
// to have help of its own.
const HelpPair kHelp[] = {{IDC_PAGE_FRAME_PREVIEW_FRAME, DWORD(-1)},
                          {IDC_PAGE_FRAME_PREVIEW, DWORD(-1)},
                          {IDC_PAGE_FRAME_FUNCTION_VIEW, DWORD(-1)},
                          {IDC_OVERLAY_INFO_SEPARATOR, DWORD(-1)},
                          {IDC_MYTAB_GUIDE_DIVIDER, DWORD(-1)},
                          {IDC_MYTAB_PREVIEW_DIVIDER, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_LAMP, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_TEXT, DWORD(-1)},
                          {IDC_PAGE_FRAME_EASY_SET, 9570},
                          {IDC_PAGE_FRAME_EASY_SET_LIST, 9570},
                          {IDC_PAGE_FRAME_SAVE_EASY_SET, 9580},
                          {IDC_PAGE_FRAME_EDIT_EASY_SET, 9590},
                          {IDC_STAMP_WATERMARK, 5010},
                          {IDC_STAMP_WATERMARK_LIST, 5010},
                          {IDC_STAMP_WM_ADD_EDIT, 5350},
                          {IDC_STAMP_HEADER_FOOTER, 5360},
                          {IDC_STAMP_HEADER_FOOTER_OP, 5360},
                          {IDC_STAMP_HEADER_FOOTER_DETAIL, 5362},
                          {IDC_STAMP_COPY_PROTECT, 5370},
                          {IDC_STAMP_COPY_PROTECT_LIST, 5370},
                          {IDC_STAMP_COPY_PROTECT_ICON, 5370},
                          {IDC_STAMP_COPY_PROTECT_DETAIL, 5372},
                          {IDC_STAMP_NUMBERING_STAMP, 5520},
                          {IDC_STAMP_DATE_TIME, 5390},
                          {IDC_STAMP_PAGE_NUMBER, 5392},
                          {IDC_STAMP_DATE_TIME_PAGE_DETAIL, 5394},
                          {IDC_STAMP_OVERLAY, 5380},
                          {IDC_STAMP_OVERLAY_ICON, 4020},
                          {IDC_STAMP_OVERLAY_SWITCH_LIST, 4020},
                          {IDC_STAMP_OVL_CREATE, 4050},
                          {IDC_STAMP_OVERLAY_SWITCH, 5381},
                          {IDC_STAMP_OVERLAY_SWITCH_COMBO, 5381},
                          {IDC_STAMP_OVL_INFO, 4080},
                          {IDC_STAMP_OVL_DOWNLOAD, 4080},
                          {IDC_STAMP_OVL_HOST_DEVICE_INFO, 5382},
                          {IDC_STAMP_OVL_PAGES, 4030},
                          {IDC_STAMP_OVL_PAGES_LIST, 4030},
                          {IDC_STAMP_OVL_PLACEMENT, 4040},
                          {IDC_STAMP_OVL_PLACEMENT_LIST, 4040},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {IDC_PAGE_FRAME_DEFAULT, 9510},
                          {IDC_STAMP_DEFAULT_MEDIA_TYPE, 9800},
                          {IDC_STAMP_NUMBERING, 5410},
                          {IDC_STAMP_NUMBERING_DETAIL, 5411},
                          {IDC_STAMP_CROP_MARK_ICON, 40000},
                          {IDC_STAMP_CROP_MARK, 40000},
                          {IDC_STAMP_CROP_MARK_DETAIL, 40001},
                          {0, 0}};

// Passed to DisableWithoutPermission as the last step of UpdateOverlayControls. The list ends at
// the zero, so new controls have to be added before it.
const int kNoPermission[] = {IDC_PAGE_FRAME_PREVIEW,        IDC_PAGE_FRAME_FUNCTION_VIEW,
                             IDC_PAGE_FRAME_VIEW_PRINTER,   IDC_PAGE_FRAME_EASY_SET,
                             IDC_PAGE_FRAME_EASY_SET_LIST,  IDC_PAGE_FRAME_SAVE_EASY_SET,
                             IDC_PAGE_FRAME_EDIT_EASY_SET,  IDC_STAMP_OVERLAY_SWITCH_LIST,
                             IDC_STAMP_OVL_PAGES_LIST,      IDC_STAMP_OVL_PLACEMENT_LIST,
                             IDC_STAMP_OVL_CREATE,          IDC_STAMP_OVERLAY,
                             IDC_STAMP_OVERLAY_SWITCH,      IDC_STAMP_OVERLAY_SWITCH_COMBO,
                             IDC_STAMP_OVERLAY_SWITCH_EDIT, IDC_PAGE_FRAME_DEFAULT,
                             IDC_STAMP_WATERMARK,           IDC_STAMP_WATERMARK_LIST,
                             IDC_STAMP_NUMBERING_STAMP,     IDC_STAMP_DATE_TIME,
                             IDC_STAMP_PAGE_NUMBER,         IDC_STAMP_HEADER_FOOTER,
                             IDC_STAMP_HEADER_FOOTER_OP,    IDC_STAMP_COPY_PROTECT,
                             IDC_STAMP_NUMBERING,           IDC_STAMP_COPY_PROTECT_LIST,
                             IDC_STAMP_CROP_MARK,           0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }
// Only the low byte of the session's kind is compared; higher bits do not matter. A page without a
// session counts as core.
bool Core(SheetPage* param) {
    const SheetSession* s = SessionOf(param);
    return !s || (s->dwKind & 0xFF) == 0;
}

// Whether the model offers the control (the page's table of controls); My Tab's rule is asked too.
bool ModelOffers(int id) {
    const ModelData* m = Model();
    if (!m) return false;
    const bool overlay = m->Overlay != 0, two = m->Overlay_DlgType == 2;
    switch (id) {
        case IDC_STAMP_OVERLAY:
        case IDC_STAMP_OVERLAY_ICON: return overlay && !two;
        case IDC_STAMP_OVL_CREATE: return overlay && m->Overlay_DlgType == 1;
        case IDC_STAMP_OVL_CREATE_ICON: return !overlay || !two;
        case IDC_STAMP_OVERLAY_SWITCH:
        case IDC_STAMP_OVERLAY_SWITCH_COMBO:
        case IDC_STAMP_OVERLAY_SWITCH_ICON:
        case IDC_STAMP_OVL_HOST_DEVICE_INFO: return overlay && two;
        case IDC_STAMP_OVERLAY_SWITCH_LIST: return overlay;
        case IDC_STAMP_OVERLAY_SWITCH_EDIT: return overlay && m->Overlay_DlgType != 0;
        case IDC_STAMP_OVL_INFO: return overlay && !two;
        case IDC_STAMP_OVL_DOWNLOAD: return m->PrinterOverlay_DLMgr != 0;
        case IDC_STAMP_COPY_PROTECT:
        case IDC_STAMP_COPY_PROTECT_ICON:
        case IDC_STAMP_COPY_PROTECT_DETAIL: return m->CopyProtect != 0;
        case IDC_STAMP_COPY_PROTECT_LIST: return m->CopyProtect == 256 || m->CopyProtect == 2;
        case IDC_STAMP_DATE_TIME:
        case IDC_STAMP_PAGE_NUMBER:
        case IDC_STAMP_DATE_TIME_PAGE_DETAIL:
        case IDC_STAMP_DATE_TIME_ICON:
        case IDC_STAMP_PAGE_NUMBER_ICON: return m->DateTimePage != 0;
        case IDC_STAMP_NUMBERING_STAMP:
        case IDC_STAMP_NUMBERING_STAMP_ICON: return m->DateTimePage && m->DateTimePage_DlgType == 3;
        case IDC_STAMP_HEADER_FOOTER:
        case IDC_STAMP_HEADER_FOOTER_ICON:
        case IDC_STAMP_HEADER_FOOTER_OP:
        case IDC_STAMP_HEADER_FOOTER_DETAIL: return m->HeaderFooterNumber_HeaderFooter != 0;
        case IDC_STAMP_NUMBERING:
        case IDC_STAMP_NUMBERING_ICON:
        case IDC_STAMP_NUMBERING_DETAIL: return m->HeaderFooterNumber_Number && m->DateTimePage_DlgType != 3;
        case IDC_STAMP_CROP_MARK_ICON:
        case IDC_STAMP_CROP_MARK:
        case IDC_STAMP_CROP_MARK_DETAIL: return m->CropMark != 0;
        case IDC_STAMP_DEFAULT_MEDIA_TYPE: return m->DefMediaType_WaterMark != 0;
        default: return true;
    }
}
bool Available(int id, SheetPage* param) { return ModelOffers(id) && IsMyTabItemAvailable(id, param); }
// Hides but does not show, so a control hidden earlier has to be shown explicitly, as Init does
// for the host/device information button.
void HideUnavailable(HWND page, SheetPage* param, std::initializer_list<int> ids) {
    for (int id : ids)
        if (!Available(id, param)) ShowDlgItem(page, id, FALSE);
}

// The constraint engine holds the control's feature item fixed; a control without one never is.
bool Locked(int control) {
    // A negative index means that the control has no feature; it is tested before the table is
    // indexed.
    const LONG feature = FindConstraintFeatureByControl(control);
    return feature >= 0 && ConstraintFeatureTable() && ConstraintFeatureTable()[feature].bMarked;
}

bool Shared(const ModelData* m) { return m && m->Overlay_Shared == 1; }

// Selects the combo item whose option carries the value, or none.
void SelectOption(HWND page, int id, LONG value) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == value) chosen = i;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// The printer is a connection spooling in EMF on an older system: overlays and copy guard are limited.
bool EmfSpoolConnection(SheetPage* param) {
    const ModelData* m = Model();
    const DEVOPTION* d = GetDevOption(param);
    return m && m->EMFSpool && d && d->nEMFSpool && Core(param) && IsPrinterConnection(GetSessionPrinter(param));
}

LRESULT ListCount(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    return c ? SendMessageW(c, LB_GETCOUNT, 0, 0) : 0;
}

// The information text and the form list share one place on the page. The text control is moved
// over the list's rectangle and the list is hidden; on a page without the list the text appears
// where it stands.
void ShowInfoTextInListPlace(HWND page, SheetPage* param, BOOL enable) {
    HWND list = GetDlgItem(page, IDC_STAMP_OVERLAY_SWITCH_LIST), info = GetDlgItem(page, IDC_STAMP_OVERLAY_SWITCH_EDIT);
    if (!info || !Available(IDC_STAMP_OVERLAY_SWITCH_EDIT, param)) return;
    if (list) {
        RECT r;
        GetWindowRect(list, &r);
        // GetWindowRect gives screen coordinates while MoveWindow on a child wants the page's own,
        // so both corners are converted first.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        MoveWindow(info, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        ShowDlgItem(page, IDC_STAMP_OVERLAY_SWITCH_LIST, FALSE);
    }
    ShowDlgItem(page, IDC_STAMP_OVERLAY_SWITCH_EDIT, TRUE);
    EnableIfVisible(page, IDC_STAMP_OVERLAY_SWITCH_EDIT, enable);
}
void ShowListInPlace(HWND page, SheetPage* param) {
    // Returns before hiding the text when the list is not available, so the page does not lose
    // both controls.
    if (!Available(IDC_STAMP_OVERLAY_SWITCH_LIST, param) || !HasControl(page, IDC_STAMP_OVERLAY_SWITCH_LIST)) return;
    ShowDlgItem(page, IDC_STAMP_OVERLAY_SWITCH_EDIT, FALSE);
    ShowDlgItem(page, IDC_STAMP_OVERLAY_SWITCH_LIST, TRUE);
}

void Enable(HWND page, int id, bool on) { EnableIfVisible(page, id, on); }

// ---- Changes ----------------------------------------------------------------------------------------

void AfterChange(HWND page, SheetPage* param, bool preview) {
    UpdateOverlayControls(page, param);
    if (preview) RefreshPreviewPane(page);
}

// Puts together what a change needs: page, tooltip, control and hook number. UpdateOverlayControls
// is the default refresh; handlers with more work after the change set it to null and call
// AfterChange themselves once that work is done.
ChangeRoad Road(HWND page, SheetPage* param, WORD id, bool preview = true) {
    ChangeRoad road{page, param, g_toolTip, id, kHook};
    road.refresh = UpdateOverlayControls;
    road.preview = preview;
    return road;
}

// A check box that only sets its member.
INT_PTR OnPlainCheck(HWND page, SheetPage* param, WORD id, BYTE* member, bool hint, bool preview = true) {
    ChangeRoad road = Road(page, param, id, preview);
    road.hint = hint;
    ChangeValue(road, Member{member, 1}, IsChecked(page, id) ? 1 : 0,
                [id, member](HWND p, SheetPage*) { SetCheck(p, id, *member); });
    return 1;
}

INT_PTR OnWatermarkCheck(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    ChangeRoad road = Road(page, param, IDC_STAMP_WATERMARK);
    // The refresh is left to AfterChange below, so that the sample font is brought up to date
    // before the controls and the preview are.
    road.refresh = nullptr;
    const ChangeOutcome out = RunChange(
        road, {OEM_MEMBER(o, bWmk), OEM_MEMBER(o, wWmkListPos), OEM_MEMBER(o, WmkInfo)},
        [](HWND p, SheetPage* x) {
            OEMDEV* s = Settings(x);
            s->bWmk = IsChecked(p, IDC_STAMP_WATERMARK) ? 1 : 0;
            // The list's choice is copied into OEMDEV only when the watermark is switched on. The
            // size is fitted afterwards because StoreWatermarkChoice may just have brought in
            // another watermark.
            if (s->bWmk) StoreWatermarkChoice(p, x);
            FitWatermarkSize(x);
            return true;
        },
        [](HWND p, SheetPage* x) { SetCheck(p, IDC_STAMP_WATERMARK, Settings(x)->bWmk); });
    if (out.changed) UpdateSampleFont(param);
    AfterChange(page, param, out.changed);
    return 1;
}

// Choosing a watermark copies its record into OEMDEV and fits its size. The preview is redrawn
// only while watermarks are switched on, since the choice is not visible otherwise.
INT_PTR OnWatermarkChoice(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    ChangeRoad road = Road(page, param, IDC_STAMP_WATERMARK_LIST);
    road.refresh = nullptr;
    RunChange(
        road, {OEM_MEMBER(o, wWmkListPos), OEM_MEMBER(o, WmkInfo)},
        [](HWND p, SheetPage* x) {
            // When the choice cannot be stored, the list is built again, the position goes back to
            // 0, the list is brought in line with it and storing is tried once more. The order
            // matters: the store step reads the selection that the reconciling step makes.
            if (!StoreWatermarkChoice(p, x)) {
                FillWatermarkList(p, x);
                Settings(x)->wWmkListPos = 0;
                ReconcileWatermarkChoice(p, x);
                StoreWatermarkChoice(p, x);
            }
            FitWatermarkSize(x);
            return true;
        },
        ReconcileWatermarkChoice);
    UpdateSampleFont(param);
    AfterChange(page, param, o->bWmk != 0);
    return 1;
}

INT_PTR OnHeaderFooterSetting(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    HWND c = GetDlgItem(page, IDC_STAMP_HEADER_FOOTER_OP);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : CB_ERR;
    // CB_ERR is negative, so this covers both a missing combo and a combo without a selection; the
    // setting then stays as it is.
    if (at < 0) return 1;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    if (data == CB_ERR || !data) return 1;
    ChangeValue(Road(page, param, IDC_STAMP_HEADER_FOOTER_OP), OEM_MEMBER(o, nHFE_DevSetting),
                reinterpret_cast<const OptionItem*>(data)->nValue, [](HWND p, SheetPage* x) {
                    SelectOption(p, IDC_STAMP_HEADER_FOOTER_OP, Settings(x)->nHFE_DevSetting);
                });
    return 1;
}

INT_PTR OnOverlayCheck(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    ChangeRoad road = Road(page, param, IDC_STAMP_OVERLAY);
    road.refresh = nullptr;
    RunChange(
        road, {OEM_MEMBER(o, bOverlay), OEM_MEMBER(o, nFormListPos)},
        [old = o->bOverlay](HWND p, SheetPage* x) {
            OEMDEV* s = Settings(x);
            s->bOverlay = IsChecked(p, IDC_STAMP_OVERLAY) ? 1 : 0;
            // Switching on with entries present but no position stored takes the first one: -1
            // becomes 0. The list selection has to be set before StoreOverlaySelection, which
            // reads the position back from the list box.
            if (s->bOverlay && !old && ListCount(p, IDC_STAMP_OVERLAY_SWITCH_LIST) > 0) {
                if (s->nFormListPos == -1) s->nFormListPos = 0;
                SendDlgItemMessageW(p, IDC_STAMP_OVERLAY_SWITCH_LIST, LB_SETCURSEL,
                                    static_cast<WPARAM>(s->nFormListPos), 0);
            }
            StoreOverlaySelection(p, x);
            return true;
        },
        [](HWND p, SheetPage* x) { SetCheck(p, IDC_STAMP_OVERLAY, Settings(x)->bOverlay); });
    // Filled again after the change because the list's content depends on bOverlay: with type 1
    // and two-page forms it switches between the plain list and the two-page view.
    FillOverlayList(page, param);
    SelectOverlayListEntry(page, param);
    AfterChange(page, param, true);
    return 1;
}

INT_PTR OnOverlaySelection(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    // Kept before the change, because StoreOverlaySelection overwrites nFormListPos and the
    // callback needs the earlier position.
    const SHORT old = o->nFormListPos;
    RunChange(
        Road(page, param, IDC_STAMP_OVERLAY_SWITCH_LIST),
        {OEM_MEMBER(o, nFormListPos), OEM_MEMBER(o, dwOvlSrcType), OEM_MEMBER(o, szOvlFname_PS)},
        [](HWND p, SheetPage* x) { return StoreOverlaySelection(p, x) != FALSE; },
        [old](HWND p, SheetPage*) {
            SendDlgItemMessageW(p, IDC_STAMP_OVERLAY_SWITCH_LIST, LB_SETCURSEL, static_cast<WPARAM>(old), 0);
        });
    return 1;
}

// For combos filled by FillOptions, whose item data are option rows; `member` must be a one-byte
// OEMDEV field. Both preview and refresh are off here, so a caller that needs them, such as
// OnOverlayMode, does them afterwards.
INT_PTR OnOptionCombo(HWND page, SheetPage* param, WORD id, BYTE* member) {
    HWND c = GetDlgItem(page, id);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : CB_ERR;
    const LRESULT data = at >= 0 ? SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : CB_ERR;
    // Without a selection or a row behind it there is no value to take, and the setting is left
    // alone.
    if (data == CB_ERR || !data) return 1;
    ChangeRoad road = Road(page, param, id, false);
    road.refresh = nullptr;
    ChangeValue(road, Member{member, 1}, reinterpret_cast<const OptionItem*>(data)->nValue,
                [id, member](HWND p, SheetPage*) { SelectOption(p, id, *member); });
    return 1;
}

INT_PTR OnOverlayMode(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const BYTE old = o->nOverlay_Switch_op;
    OnOptionCombo(page, param, IDC_STAMP_OVERLAY_SWITCH_COMBO, &o->nOverlay_Switch_op);
    // Only the step into mode 3 from another mode can trigger a fetch from the printer, and then
    // only with automatic acquisition on and no valid overlay list held yet. Choosing mode 3 again
    // does not contact the device.
    if (o->nOverlay_Switch_op == 3 && old != 3) {
        const DEVOPTION* d = GetDevOption(param);
        void* context = GetSessionWorkArea(param);
        DevcomArea* a = DevcomAreaOf(context);
        if (d && d->nAutoAcquisition && a && !a->bOverlayValid) {
            // Lives to the end of this block, so the wait cursor covers just the fetch.
            WaitCursor wait;
            RefreshDevOverlayInfo(page, param, 0);
        }
    }
    // From here on everything reads the new mode. The list is filled before an entry is selected
    // in it, and the controls come last because their state depends on the number of entries.
    SetOverlayInfoText(page, param);
    FillOverlayList(page, param);
    SelectOverlayListEntry(page, param);
    AfterChange(page, param, true);
    return 1;
}

// Opens a modal dialog with the sheet's parameter as its creation value and returns its answer,
// where the callers take 1 as OK. Preview mode is switched on and off around the call, so both
// lines have to stay under the same condition.
LONG Popup(HWND page, SheetPage* param, WORD id, DLGPROC proc, bool preview = true) {
    if (preview) SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    if (preview) SetPopupPreviewMode(param, FALSE);
    return answer;
}

INT_PTR OnWatermarkSetting(HWND page, SheetPage* param) {
    // In My Tab the page's tips are removed before the popup and set again after it. The second
    // part stands outside the OK branch, so a cancelled popup gets them back too.
    if (IsPageInMyTab(param)) ClearControlTips(FrameworkArea(param), page);
    if (Popup(page, param, IDD_WATERMARK, WatermarkSettingDlgProc) == 1) {
        // The popup can edit the watermark lists, so the list box is built anew before the choice
        // is matched to it. Constraints, sample font and preview follow, as they work on the
        // choice that results.
        FillWatermarkList(page, param);
        ReconcileWatermarkChoice(page, param);
        PageConstraints(page, g_toolTip, IDC_STAMP_WM_ADD_EDIT);
        UpdateOverlayControls(page, param);
        UpdateSampleFont(param);
        RefreshPreviewPane(page);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    if (IsPageInMyTab(param)) SetMyTabComboListTips(page, param);
    return 1;
}

// For popups that need no more than a refresh of the controls. The preview is redrawn after Cancel
// as well, while the sheet is marked as changed only after OK.
INT_PTR OnSimplePopup(HWND page, SheetPage* param, WORD id, DLGPROC proc) {
    if (Popup(page, param, id, proc) == 1) {
        UpdateOverlayControls(page, param);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnDateTimeSetting(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const LONG type = m ? m->DateTimePage_DlgType : 1;
    // The dialog follows the model's type: 2055 for type 1, 223 for type 3 and 191 for the others.
    // Without a model type 1 is assumed.
    if (Popup(page, param, type == 1 ? 2055 : type == 3 ? 223 : 191, StampEditDlgProc) == 1) {
        SetCheck(page, IDC_STAMP_DATE_TIME, o->DateTimePageNo.bDateTime);
        SetCheck(page, IDC_STAMP_PAGE_NUMBER, o->DateTimePageNo.bPageNo);
        if (type == 3) SetCheck(page, IDC_STAMP_NUMBERING_STAMP, o->DateTimePageNo.bNumbering);
        // The popup's new values go through the constraints here. The crop mark box is set again
        // afterwards, because its setting can have been changed by that pass.
        DoConstraintsCore(FALSE, page, nullptr, 0, -1, nullptr, 0);
        SetCheck(page, IDC_STAMP_CROP_MARK, o->bCropMark);
        UpdateOverlayControls(page, param);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnCopyProtectSetting(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    // Type 3 has one pattern dialog whatever CopyProtect says, so it is handled before the dialog
    // is chosen by kind.
    if (m && m->CopyProtect_DlgType == 3) {
        if (Popup(page, param, IDD_COPY_PROTECTION_PATTERN, CopyProtectPatternDlgProc) == 1) {
            MarkChanged(page, param, true);
            UpdateOverlayControls(page, param);
        }
        return 1;
    }
    const LONG kind = m ? m->CopyProtect : 0;
    // Dialog number and procedure are picked by the same tests and must stay a pair: 256 takes
    // 3270 with CopyProtectDrvEditDlgProc, 2 takes 215 with CopyProtectDlgProc, and the rest take
    // 2124 with CopyProtectEditDlgProc. Kind 2 also runs without preview mode.
    const WORD id = kind == 256 ? 3270 : kind == 2 ? 215 : 2124;
    const DLGPROC proc = kind == 256 ? CopyProtectDrvEditDlgProc
                         : kind == 2 ? CopyProtectDlgProc
                                     : CopyProtectEditDlgProc;
    if (Popup(page, param, id, proc, kind != 2) == 1) {
        // The dialog for kind 2 can change the copy-guard kind that the page's own combo shows, so
        // the combo is set from OEMDEV again.
        if (kind == 2 && HasControl(page, IDC_STAMP_COPY_PROTECT_LIST))
            SetCopyGuardCombo(page, param, IDC_STAMP_COPY_PROTECT_LIST);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnDefaultPaper(HWND page, SheetPage* param);
INT_PTR SetActive(HWND page, SheetPage* param);

// The copy-guard kind that needs a password: met by a stored password of the rule's length, else by
// the password dialog's OK.
bool CopyPasswordMet(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    WCHAR password[73] = {};
    DecodeCopyProtectPassword(GetSessionPrinter(param), o->byCopyProtectPassword, o->nCopyProtectPasswordLen, 73,
                              password);
    const TextBoxRule* rule = GetTextBoxRule(IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT);
    // Without a rule, or with a rule that has no minimum, one character is enough. With a minimum
    // of 4, a stored password of 3 characters opens the dialog and one of 4 does not.
    const LONG minimum = rule && rule->nMinLength > 0 ? rule->nMinLength : 1;
    const LONG length = lstrlenW(password);
    // Wiped as soon as the length is known. Writing through a volatile reference keeps the
    // compiler from dropping the loop as a store that nothing reads.
    for (volatile WCHAR& c : password) c = 0;
    if (length >= minimum) return true;
    // The request flag is set only around the dialog and cleared whatever the answer, so a later
    // normal opening does not run as a password request.
    SetCopyProtectPasswordRequest(param, 1);
    const bool ok = Popup(page, param, IDD_COPY_SECURITY_SETTINGS, CopyProtectDlgProc, false) == 1;
    SetCopyProtectPasswordRequest(param, 0);
    if (ok && HasControl(page, IDC_STAMP_COPY_PROTECT_LIST))
        SetCopyGuardCombo(page, param, IDC_STAMP_COPY_PROTECT_LIST);
    return ok;
}

// Switching on copy protection can be taken back: if the chosen kind is 2 and no password results,
// the settle step clears both the setting and the check box. The controls and the preview are
// refreshed in either case.
INT_PTR OnCopyProtectCheck(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    ChangeRoad road = Road(page, param, IDC_STAMP_COPY_PROTECT);
    road.refresh = nullptr;
    // Copy guard by password needs one.
    road.settle = [](HWND p, SheetPage* x) {
        OEMDEV* s = Settings(x);
        if (s->bCopyProtect && s->nCSE_CopyProtectOp == 2 && !CopyPasswordMet(p, x)) {
            s->bCopyProtect = 0;
            SetCheck(p, IDC_STAMP_COPY_PROTECT, FALSE);
        }
    };
    const ChangeOutcome out =
        ChangeValue(road, OEM_MEMBER(o, bCopyProtect), IsChecked(page, IDC_STAMP_COPY_PROTECT) ? 1 : 0,
                    [](HWND p, SheetPage* x) { SetCheck(p, IDC_STAMP_COPY_PROTECT, Settings(x)->bCopyProtect); });
    if (out.changed) UpdateSampleFont(param);
    AfterChange(page, param, true);
    return 1;
}

INT_PTR OnCopyGuardKind(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    ChangeRoad road = Road(page, param, IDC_STAMP_COPY_PROTECT_LIST);
    // The kind before the change, captured by value. A refused password puts it back, and the
    // password is only asked for when the kind moves to 2 from another one, not when 2 is chosen
    // again.
    const BYTE was = o->nCSE_CopyProtectOp;
    road.settle = [was](HWND p, SheetPage* x) {
        OEMDEV* s = Settings(x);
        if (s->nCSE_CopyProtectOp == 2 && was != 2 && !CopyPasswordMet(p, x)) {
            s->nCSE_CopyProtectOp = was;
            SetCopyGuardCombo(p, x, IDC_STAMP_COPY_PROTECT_LIST);
        }
    };
    RunChange(
        road, {OEM_MEMBER(o, nCSE_CopyProtectOp)},
        [](HWND p, SheetPage* x) {
            GetCopyGuardCombo(p, x, IDC_STAMP_COPY_PROTECT_LIST);
            return true;
        },
        [](HWND p, SheetPage* x) { SetCopyGuardCombo(p, x, IDC_STAMP_COPY_PROTECT_LIST); });
    return 1;
}

INT_PTR OnDownloadManager(HWND page, SheetPage* param) {
    if (!RunDLManager()) {
        WCHAR text[LONG_TEXT_CHARS] = {}, caption[LONG_TEXT_CHARS] = {};
        GetMessageStr(241, text, LONG_TEXT_CHARS);
        GetMessageStr(244, caption, LONG_TEXT_CHARS);
        // Each backslash and the character after it become a line break.
        WCHAR shown[2 * LONG_TEXT_CHARS] = {};
        // One pass writes at most two characters. Stopping at 2 * LONG_TEXT_CHARS - 3 leaves room
        // for both and for the zero that ends the text. The sequence a, backslash, n, b becomes a,
        // space, line feed, b; a backslash at the very end has no partner and is copied as it is.
        for (int i = 0, k = 0; text[i] && k < 2 * LONG_TEXT_CHARS - 3; ++i) {
            if (text[i] == u'\\' && text[i + 1]) {
                shown[k++] = u' ', shown[k++] = u'\n', ++i;
            } else {
                shown[k++] = text[i];
            }
        }
        MessageBoxW(page, shown, caption, MB_ICONWARNING | MB_OK);
    }
    (void)param;
    RefreshPreviewPane(page);
    return 1;
}

// ---- Restore defaults -------------------------------------------------------------------------------

INT_PTR OnDefaults(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!m || !o || !d) return 1;
    FocusDlgItem(page, IDC_PAGE_FRAME_DEFAULT);
    bool changed = false;
    // Collects whether a default was taken. TakeDefault runs before the `||`, so an earlier change
    // does not keep a later member from being reset.
    auto take = [&](Member member) {
        const bool took = TakeDefault(member, o, d);
        changed = changed || took;
        return took;
    };
    const LONG type = m->DateTimePage_DlgType;
    if (HasControl(page, IDC_STAMP_WATERMARK)) take(OEM_MEMBER(o, bWmk));
    // The watermark record goes with its list position: it is taken only if the position took its
    // default.
    if (HasControl(page, IDC_STAMP_WATERMARK_LIST) && take(OEM_MEMBER(o, wWmkListPos))) take(OEM_MEMBER(o, WmkInfo));
    if (HasControl(page, IDC_STAMP_HEADER_FOOTER)) take(OEM_MEMBER(o, bHeadFooter));
    if (HasControl(page, IDC_STAMP_NUMBERING)) take(OEM_MEMBER(o, bNumbering));
    if (type == 3 && HasControl(page, IDC_STAMP_NUMBERING_STAMP)) take(OEM_MEMBER(o, DateTimePageNo.bNumbering));
    if (HasControl(page, IDC_STAMP_HEADER_FOOTER_OP)) take(OEM_MEMBER(o, nHFE_DevSetting));
    if (HasControl(page, IDC_STAMP_COPY_PROTECT)) take(OEM_MEMBER(o, bCopyProtect));
    if (HasControl(page, IDC_STAMP_COPY_PROTECT_LIST)) take(OEM_MEMBER(o, nCSE_CopyProtectOp));
    // The built-in definitions are put back before the list is filled, so that the new entries
    // show them. The choice is matched to the list after that.
    if (HasControl(page, IDC_STAMP_WATERMARK)) ResetBuiltInWatermarks(page, param);
    FillWatermarkList(page, param);
    SetCheck(page, IDC_STAMP_WATERMARK, o->bWmk);
    ReconcileWatermarkChoice(page, param);
    SetCheck(page, IDC_STAMP_HEADER_FOOTER, o->bHeadFooter);
    SetCheck(page, IDC_STAMP_COPY_PROTECT, o->bCopyProtect);
    if (m->CopyProtect == 2 && HasControl(page, IDC_STAMP_COPY_PROTECT_LIST))
        SetCopyGuardCombo(page, param, IDC_STAMP_COPY_PROTECT_LIST);
    SetCheck(page, IDC_STAMP_NUMBERING, o->bNumbering);
    if (type == 3) SetCheck(page, IDC_STAMP_NUMBERING_STAMP, o->DateTimePageNo.bNumbering);
    SelectOption(page, IDC_STAMP_HEADER_FOOTER_OP, o->nHFE_DevSetting);
    if (HasControl(page, IDC_STAMP_OVERLAY_SWITCH_COMBO) && take(OEM_MEMBER(o, nOverlay_Switch_op)))
        SetOverlayInfoText(page, param);
    if (HasControl(page, IDC_STAMP_OVERLAY)) take(OEM_MEMBER(o, bOverlay));
    if (m->Overlay_DlgType == 2 && HasControl(page, IDC_STAMP_OVERLAY_SWITCH_COMBO))
        take(OEM_MEMBER(o, nOverlay_Switch_op));
    // Both tests read the values after the defaults above were taken, so it is the default mode
    // that decides whether the form position is reset.
    if (HasControl(page, IDC_STAMP_OVERLAY_SWITCH_LIST) &&
        ((m->Overlay_DlgType == 1 && o->bOverlay) || (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 2)))
        take(OEM_MEMBER(o, nFormListPos));
    if (m->Overlay_DlgType == 1) {
        if (HasControl(page, IDC_STAMP_OVL_PAGES_LIST)) take(OEM_MEMBER(o, nOverlay));
        if (HasControl(page, IDC_STAMP_OVL_PLACEMENT_LIST)) take(OEM_MEMBER(o, nFormLaying));
        if (HasControl(page, IDC_STAMP_OVL_CREATE)) take(OEM_MEMBER(o, bCreateForm));
        SetCheck(page, IDC_STAMP_OVERLAY, o->bOverlay);
        SelectOverlayListEntry(page, param);
        SelectOption(page, IDC_STAMP_OVL_PAGES_LIST, o->nOverlay);
        SelectOption(page, IDC_STAMP_OVL_PLACEMENT_LIST, o->nFormLaying);
        SetCheck(page, IDC_STAMP_OVL_CREATE, o->bCreateForm);
    } else if (m->Overlay_DlgType == 0) {
        // The device form's name is compared without regard to case, so a name that differs only
        // in upper and lower case is not counted as a change.
        if (HasControl(page, IDC_STAMP_OVERLAY_SWITCH_LIST) && !SameWideNoCase(o->szOvlFname_PS, d->szOvlFname_PS)) {
            std::memcpy(o->szOvlFname_PS, d->szOvlFname_PS, sizeof o->szOvlFname_PS);
            changed = true;
        }
        if (HasControl(page, IDC_STAMP_OVL_PAGES_LIST)) take(OEM_MEMBER(o, nOverlay));
        SetCheck(page, IDC_STAMP_OVERLAY, o->bOverlay);
        SelectOverlayListEntry(page, param);
        SelectOption(page, IDC_STAMP_OVL_PAGES_LIST, o->nOverlay);
    } else {
        SelectOption(page, IDC_STAMP_OVERLAY_SWITCH_COMBO, o->nOverlay_Switch_op);
        SelectOverlayListEntry(page, param);
    }
    if (HasControl(page, IDC_STAMP_DATE_TIME)) take(OEM_MEMBER(o, DateTimePageNo.bDateTime));
    if (HasControl(page, IDC_STAMP_PAGE_NUMBER)) take(OEM_MEMBER(o, DateTimePageNo.bPageNo));
    SetCheck(page, IDC_STAMP_DATE_TIME, o->DateTimePageNo.bDateTime);
    SetCheck(page, IDC_STAMP_PAGE_NUMBER, o->DateTimePageNo.bPageNo);
    if (HasControl(page, IDC_STAMP_CROP_MARK)) take(OEM_MEMBER(o, bCropMark));
    SetCheck(page, IDC_STAMP_CROP_MARK, o->bCropMark);
    if (changed) {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits = MYTAB_CHANGED;
    }
    UpdateOverlayControls(page, param);
    RefreshPreviewPane(page);
    // An ordinary page brings its sample font up to date in any case, a My Tab page only when a
    // default was taken.
    if (changed || !IsPageInMyTab(param)) UpdateSampleFont(param);
    return 1;
}

// The whole wParam is compared, not just the control number. A button click has notification code
// 0, so its value equals the plain identifier; list and combo notifications carry their code in
// the high word and need MAKEWPARAM. A case without it therefore answers clicks only. The result 0
// means that the command is not handled here.
INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    switch (wp) {
        case IDC_PAGE_FRAME_DEFAULT: return OnDefaults(page, param);
        case IDC_STAMP_WATERMARK: return OnWatermarkCheck(page, param);
        case IDC_STAMP_HEADER_FOOTER: {
            const BYTE was = o->bHeadFooter;
            OnPlainCheck(page, param, IDC_STAMP_HEADER_FOOTER, &o->bHeadFooter, true, false);
            // Compared after the change has gone through, so the device is asked only when the
            // setting really went from off to on and stayed on.
            if (o->bHeadFooter && !was) FetchDeviceHeaderFooter(page, param);
            if (o->bHeadFooter != was) UpdateSampleFont(param);
            return 1;
        }
        case IDC_STAMP_NUMBERING: return OnPlainCheck(page, param, IDC_STAMP_NUMBERING, &o->bNumbering, false);
        case IDC_STAMP_NUMBERING_STAMP:
            return OnPlainCheck(page, param, IDC_STAMP_NUMBERING_STAMP, &o->DateTimePageNo.bNumbering, false);
        case IDC_STAMP_DATE_TIME:
            return OnPlainCheck(page, param, IDC_STAMP_DATE_TIME, &o->DateTimePageNo.bDateTime, false);
        case IDC_STAMP_PAGE_NUMBER:
            return OnPlainCheck(page, param, IDC_STAMP_PAGE_NUMBER, &o->DateTimePageNo.bPageNo, false);
        case IDC_STAMP_CROP_MARK: return OnPlainCheck(page, param, IDC_STAMP_CROP_MARK, &o->bCropMark, false);
        case IDC_STAMP_COPY_PROTECT: return OnCopyProtectCheck(page, param);
        case IDC_STAMP_OVL_CREATE: {
            OnPlainCheck(page, param, IDC_STAMP_OVL_CREATE, &o->bCreateForm, true);
            // The form list is built again after the creation setting has changed, and the
            // selection has to be restored because filling empties the list box.
            FillOverlayList(page, param);
            SelectOverlayListEntry(page, param);
            return 1;
        }
        case IDC_STAMP_OVERLAY: return OnOverlayCheck(page, param);
        case IDC_STAMP_WM_ADD_EDIT: return OnWatermarkSetting(page, param);
        case IDC_STAMP_DATE_TIME_PAGE_DETAIL: return OnDateTimeSetting(page, param);
        case IDC_STAMP_HEADER_FOOTER_DETAIL: {
            if (Popup(page, param, IDD_HEADER_FOOTER_DETAIL, HeaderFooterDlgProc) == 1) {
                SelectOption(page, IDC_STAMP_HEADER_FOOTER_OP, o->nHFE_DevSetting);
                MarkChanged(page, param, true);
                UpdateOverlayControls(page, param);
            }
            RefreshPreviewPane(page);
            return 1;
        }
        case IDC_STAMP_NUMBERING_DETAIL: {
            const ModelData* m = Model();
            // Type 3 of the date/time stamps has its own numbering dialog, 224; other types and a
            // missing model use 193.
            return OnSimplePopup(page, param, m && m->DateTimePage_DlgType == 3 ? 224 : 193, NumberingDlgProc);
        }
        case IDC_STAMP_CROP_MARK_DETAIL: return OnSimplePopup(page, param, IDD_CROP_MARKS, CropmarkDlgProc);
        case IDC_STAMP_COPY_PROTECT_DETAIL: return OnCopyProtectSetting(page, param);
        case IDC_STAMP_OVL_INFO:
        case IDC_STAMP_OVL_HOST_DEVICE_INFO: OpenOverlayInformation(page, param); return 1;
        case IDC_STAMP_DEFAULT_MEDIA_TYPE: return OnDefaultPaper(page, param);
        case IDC_STAMP_OVL_DOWNLOAD: return OnDownloadManager(page, param);
        case IDC_PAGE_FRAME_SAVE_EASY_SET:
        case IDC_PAGE_FRAME_EDIT_EASY_SET: UpdateOverlayControls(page, param); return 1;
        case MAKEWPARAM(IDC_STAMP_WATERMARK_LIST, LBN_SELCHANGE): return OnWatermarkChoice(page, param);
        case MAKEWPARAM(IDC_STAMP_OVERLAY_SWITCH_LIST, LBN_SELCHANGE): return OnOverlaySelection(page, param);
        case MAKEWPARAM(IDC_STAMP_HEADER_FOOTER_OP, CBN_SELENDOK): return OnHeaderFooterSetting(page, param);
        case MAKEWPARAM(IDC_STAMP_OVERLAY_SWITCH_COMBO, CBN_SELENDOK): return OnOverlayMode(page, param);
        case MAKEWPARAM(IDC_STAMP_COPY_PROTECT_LIST, CBN_SELENDOK): return OnCopyGuardKind(page, param);
        case MAKEWPARAM(IDC_STAMP_OVL_PAGES_LIST, CBN_SELENDOK):
            return OnOptionCombo(page, param, IDC_STAMP_OVL_PAGES_LIST, &o->nOverlay);
        case MAKEWPARAM(IDC_STAMP_OVL_PLACEMENT_LIST, CBN_SELENDOK):
            return OnOptionCombo(page, param, IDC_STAMP_OVL_PLACEMENT_LIST, &o->nFormLaying);
        default: return 0;
    }
}

// After OK the page is activated again, so that its controls show what the popup changed. A
// different answer leaves the page as it is.
INT_PTR OnDefaultPaper(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const ModelData* m = Model();
    if (Popup_DefaultPaperDlg(page, param) != 1 || !o) return 1;
    if (m && !m->MediaTypeDetail && o->nDefaultSource != 7) {
        const LONG at = GetTrayEntryIndex(o->nDefaultSource, o);
        // The index is tested against 0 to 10 before the tray table is read. A source that has no
        // entry, or that is 7, keeps the media type already set.
        if (at >= 0 && at <= 10) o->nMediaType = o->PTInfoEach[at].nPaperType2;
    }
    MarkChanged(page, param, true);
    SetActive(page, param);
    UpdateOverlayControls(page, param);
    return 1;
}

// ---- Activation and leaving -------------------------------------------------------------------------

// A printer connection spooling in EMF on an older system cannot use the password kind.
void ResetCopyGuardForSpooledConnection(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o || !d || IsVistaOrLater() || !EmfSpoolConnection(param) || o->bCopyProtect || o->nCSE_CopyProtectOp != 2)
        return;
    HWND c = GetDlgItem(page, IDC_STAMP_COPY_PROTECT_LIST);
    const LRESULT n = c ? SendMessageW(c, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == 2) {
            o->nCSE_CopyProtectOp = d->nCSE_CopyProtectOp;
            return;
        }
    }
}

// The option rows of a built-in list, in the order of the values given (all, in list order, without).
std::vector<const OptionItem*> OptionRows(LPCSTR name, std::initializer_list<LONG> order = {}) {
    DWORD size = 0;
    const BYTE* list = FindBuiltInList(name, 1, &size);
    std::vector<const OptionItem*> all;
    // The step is the row size reported by the lookup, and a row with an empty name ends the list.
    // A size of 0 stops the loop, which would otherwise stay on the same row for ever.
    for (const BYTE* at = list; at && size && reinterpret_cast<const OptionItem*>(at)->szName[0]; at += size)
        all.push_back(reinterpret_cast<const OptionItem*>(at));
    if (order.size() == 0) return all;
    std::vector<const OptionItem*> out;
    for (LONG v : order)
        for (const OptionItem* r : all)
            if (r->nValue == v) {
                out.push_back(r);
                break;
            }
    return out;
}

// Item data are the row pointers themselves, so the caller's temporary vector may go once the
// combo is filled. SelectOption, OnOptionCombo and Draw all depend on these pointers.
void FillOptions(HWND page, int id, const std::vector<const OptionItem*>& rows) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        SendMessageW(c, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(rows[i]->szText));
        SendMessageW(c, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(rows[i]));
    }
}

// Brings every part of the page in line with OEMDEV, which other pages may have changed. For each
// list and combo the entries come before the selection, as an empty one has nothing to select.
// OnDefaultPaper calls it as well, so it has to work on a page that is already filled.
INT_PTR SetActive(HWND page, SheetPage* param) {
    FocusSheetTabs(page);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o) return 0;
    // The folder's state is checked early, since FillOverlayList reads the result to decide
    // whether shared forms are listed and can be created.
    if (Shared(m) && GetDevOption(param) && GetDevOption(param)->nOverlayShared == 1)
        CheckSharedFolder(GetDevOption(param));
    FitWatermarkSize(param);
    RefreshActivatedPage(page, param, g_toolTip, kHook);
    FillSamplePaper(param);
    UpdateSampleFont(param);
    // The list is filled, the check box set, and then the stored choice is matched to the new
    // entries; matching first would work on entries that are about to be replaced.
    FillWatermarkList(page, param);
    SetCheck(page, IDC_STAMP_WATERMARK, o->bWmk);
    ReconcileWatermarkChoice(page, param);
    SetCheck(page, IDC_STAMP_HEADER_FOOTER, o->bHeadFooter);
    SetCheck(page, IDC_STAMP_COPY_PROTECT, o->bCopyProtect);
    SetCheck(page, IDC_STAMP_NUMBERING, o->bNumbering);
    if (m->DateTimePage_DlgType == 3) SetCheck(page, IDC_STAMP_NUMBERING_STAMP, o->DateTimePageNo.bNumbering);
    if (m->CopyProtect == 2 && HasControl(page, IDC_STAMP_COPY_PROTECT_LIST)) {
        InitCopyGuardCombo(page, param, IDC_STAMP_COPY_PROTECT_LIST);
        ResetCopyGuardForSpooledConnection(page, param);
        SetCopyGuardCombo(page, param, IDC_STAMP_COPY_PROTECT_LIST);
    }
    const MyTabState* state = FindMyTabState(param);
    // While My Tab has its resync flag set, the overlay list is left as it stands and not filled
    // again.
    if (!state || !(state->dwFlags & MYTAB_FLAG_RESYNC)) FillOverlayList(page, param);
    if (m->Overlay_DlgType == 2)
        FillOptions(page, IDC_STAMP_OVERLAY_SWITCH_COMBO, OptionRows("Overlay_Switch", {0, 4, 1, 2, 3}));
    FillOptions(page, IDC_STAMP_OVL_PAGES_LIST, OptionRows("Ovl_Pages"));
    FillOptions(page, IDC_STAMP_OVL_PLACEMENT_LIST, OptionRows("Ovl_Placement"));
    if (HWND c = GetDlgItem(page, IDC_STAMP_HEADER_FOOTER_OP)) {
        // The device's names are applied before the combo is filled, so the texts copied below
        // include them.
        ShowDeviceHeaderFooter(page, param);
        SendMessageW(c, CB_RESETCONTENT, 0, 0);
        const std::vector<HeaderFooterItem>& items = SheetHeaderFooterItems(param);
        for (size_t i = 0; i < items.size(); ++i) {
            WCHAR text[48] = {};
            HeaderFooterText(items[i], text);
            SendMessageW(c, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text));
            // The combo points into the sheet's vector of items. That vector must not grow or be
            // rebuilt while these entries exist; resetting the combo and filling it again renews
            // the pointers.
            SendMessageW(c, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(&items[i]));
        }
    }
    if (m->Overlay_DlgType == 2) {
        SelectOption(page, IDC_STAMP_OVERLAY_SWITCH_COMBO, o->nOverlay_Switch_op);
    } else {
        SetCheck(page, IDC_STAMP_OVL_CREATE, o->bCreateForm);
        SetCheck(page, IDC_STAMP_OVERLAY, o->bOverlay);
    }
    // This can correct a position past the end of the list, so it comes after the filling and
    // before UpdateOverlayControls.
    SelectOverlayListEntry(page, param);
    SetOverlayInfoText(page, param);
    SelectOption(page, IDC_STAMP_OVL_PAGES_LIST, o->nOverlay);
    SelectOption(page, IDC_STAMP_OVL_PLACEMENT_LIST, o->nFormLaying);
    SetCheck(page, IDC_STAMP_DATE_TIME, o->DateTimePageNo.bDateTime);
    SetCheck(page, IDC_STAMP_PAGE_NUMBER, o->DateTimePageNo.bPageNo);
    SelectOption(page, IDC_STAMP_HEADER_FOOTER_OP, o->nHFE_DevSetting);
    SetCheck(page, IDC_STAMP_CROP_MARK, o->bCropMark);
    UpdateOverlayControls(page, param);
    return 0;
}

// Holds the user on the page when an overlay of host forms is chosen, type 2 in mode 2, but there
// is neither a registered nor a shared form. A message is shown and TRUE returned; in other cases
// FALSE lets the page go.
BOOL KillActive(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o || m->Overlay_DlgType != 2 || o->nOverlay_Switch_op != 2) return FALSE;
    const OverlayFormList* forms = SheetOverlayForms(param);
    if (forms && (!forms->own.empty() || !forms->shared.empty())) return FALSE;
    WCHAR text[LONG_TEXT_CHARS] = {}, caption[LONG_TEXT_CHARS] = {};
    GetMessageStr(295, text, LONG_TEXT_CHARS);
    GetMessageStr(7, caption, LONG_TEXT_CHARS);
    MessageBoxW(page, text, caption, MB_ICONWARNING | MB_OK);
    return TRUE;
}

void Draw(const DRAWITEMSTRUCT* item) {
    const auto* r = reinterpret_cast<const OptionItem*>(item->itemData);
    // Item number -1 stands for a combo with nothing selected, and item data can be null or CB_ERR
    // when no row was attached. Only an item that passes these tests is read as an OptionItem.
    const bool entry = item->itemID != static_cast<UINT>(-1) && r && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (entry && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemBackground(item);
        DrawIconTextItem(item, r->nValueHigh ? r->wMarker : static_cast<WORD>(0), r->szText);
    }
    // The focus is drawn for an empty item, for a pure focus change, and after a full drawing if
    // this combo holds the focus, since the background just painted has covered the earlier focus
    // mark.
    if (!entry || item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

// Sends each owner-drawn control to its painter by control number; 1 reports the item as drawn.
// The combos drawn by Draw must have option rows as item data, while the watermark, copy-guard,
// header/footer and overlay lists have painters of their own for their different item data.
INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    const ModelData* m = Model();
    switch (item->CtlID) {
        case IDC_PAGE_FRAME_HINT_LAMP: DrawBitmapItem(item); return 1;
        case IDC_PAGE_FRAME_FUNCTION_VIEW: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case IDC_PAGE_FRAME_PREVIEW:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case IDC_STAMP_OVL_PAGES_LIST:
        case IDC_STAMP_OVL_PLACEMENT_LIST:
        case IDC_STAMP_OVERLAY_SWITCH_COMBO: Draw(item); return 1;
        case IDC_STAMP_HEADER_FOOTER_OP: DrawHeaderFooterItem(page, item); return 1;
        case IDC_STAMP_WATERMARK_LIST: DrawWatermarkItem(page, item); return 1;
        case IDC_STAMP_COPY_PROTECT_LIST: DrawCopyGuardItem(page, item); return 1;
        case IDC_STAMP_OVERLAY_SWITCH_LIST: DrawOverlayFormItem(page, item); return 1;
        case IDC_STAMP_COPY_PROTECT_ICON:
        case IDC_STAMP_DATE_TIME_ICON:
        case IDC_STAMP_HEADER_FOOTER_ICON:
        case IDC_STAMP_NUMBERING_ICON:
        case IDC_STAMP_NUMBERING_STAMP_ICON: {
            // These icons belong to functions a model may lack. Without the function nothing is
            // drawn and the result is 0.
            const bool shown =
                m &&
                ((item->CtlID == IDC_STAMP_COPY_PROTECT_ICON && m->CopyProtect) ||
                 (item->CtlID == IDC_STAMP_DATE_TIME_ICON && m->DateTimePage) ||
                 (item->CtlID == IDC_STAMP_HEADER_FOOTER_ICON && m->HeaderFooterNumber_HeaderFooter) ||
                 (item->CtlID == IDC_STAMP_NUMBERING_ICON && m->HeaderFooterNumber_Number) ||
                 (item->CtlID == IDC_STAMP_NUMBERING_STAMP_ICON && m->DateTimePage && m->DateTimePage_DlgType == 3));
            if (!shown) return 0;
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        }
        case IDC_STAMP_OVERLAY_ICON:
        case IDC_STAMP_PAGE_NUMBER_ICON:
        case IDC_STAMP_WATERMARK_ICON:
        case IDC_STAMP_WATERMARK_CHECK_ICON:
        case IDC_STAMP_WM_ADD_EDIT_ICON:
        case IDC_STAMP_OVL_CREATE_ICON:
        case IDC_STAMP_CROP_MARK_ICON:
        case IDC_STAMP_OVERLAY_SWITCH_ICON:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        case IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_ICON:
            ReqDrawStopInfoIcon(page, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_ICON, item, StopIconSlots());
            return 0;
        default: return 0;
    }
}

// Gives fixed heights for the owner-drawn combos; 0 means that no height is set here, as for the
// watermark and overlay list boxes.
UINT ItemHeight(UINT id) {
    switch (id) {
        case IDC_STAMP_OVL_PAGES_LIST:
        case IDC_STAMP_OVL_PLACEMENT_LIST:
        case IDC_STAMP_HEADER_FOOTER_OP:
        case IDC_STAMP_OVERLAY_SWITCH_COMBO: return 16;
        case IDC_STAMP_COPY_PROTECT_LIST: return 32;
        default: return 0;
    }
}

INT_PTR Init(HWND page, SheetPage* param);

// The clipped-text diagnostic of the page's texts, run instead of help in the diagnostic mode.
BOOL ClipTest(HWND page, SheetPage* param) {
    const LONG mode = IsClipTestMode(page, GetSessionPrinter(param));
    if (!mode) return FALSE;
    // Half the system font's average width, in whole pixels, so the allowances below follow the
    // font. A width of 8 gives 4, and the favourites combo then loses 4 * 2 + 34 = 42 pixels and
    // the watermark list 24.
    const LONG half = LOWORD(GetDialogBaseUnits()) / 2;
    ClipTest_Trace(u"Stamp/Composition Tab", TRUE);
    ClipTest_CheckItem(page, IDC_PAGE_FRAME_EASY_SET, 2, mode);
    for (int id :
         {IDC_PAGE_FRAME_SAVE_EASY_SET, IDC_PAGE_FRAME_EDIT_EASY_SET, IDC_STAMP_WM_ADD_EDIT, IDC_STAMP_OVL_INFO,
          IDC_STAMP_COPY_PROTECT_DETAIL, IDC_STAMP_DATE_TIME_PAGE_DETAIL, IDC_STAMP_HEADER_FOOTER_DETAIL,
          IDC_PAGE_FRAME_DEFAULT, IDC_PAGE_FRAME_VIEW_PRINTER, IDC_PAGE_FRAME_PRINTER_INFO_BT})
        ClipTest_CheckItem(page, id, 1, mode);
    for (int id : {IDC_STAMP_WATERMARK, IDC_STAMP_OVL_CREATE, IDC_STAMP_OVERLAY, IDC_STAMP_COPY_PROTECT,
                   IDC_STAMP_DATE_TIME, IDC_STAMP_PAGE_NUMBER, IDC_STAMP_HEADER_FOOTER})
        ClipTest_CheckItem(page, id, 3, mode);
    ClipTest_CheckComboItems(page, IDC_PAGE_FRAME_EASY_SET_LIST, u"EasySet Combo", half * 2 + 34, mode);
    ClipTest_CheckComboItems(page, IDC_STAMP_HEADER_FOOTER_OP, u"HeaderFooter Combo", 20, mode);
    ClipTest_CheckListItems(page, IDC_STAMP_WATERMARK_LIST, u"Watermark List", half * 2 + 16, mode);
    ClipTest_CheckListItems(page, IDC_STAMP_OVERLAY_SWITCH_LIST, u"Overlay List", 0, mode);
    ClipTest_Trace(u"Stamp/Composition Tab", FALSE);
    return TRUE;
}

// The sheet's settings are stored: so are its edited watermark lists.
void Apply(HWND, SheetPage* param) { StoreSheetWatermarks(param); }

// The counterpart of Init. The font list is deleted and its pointer cleared, so the next Init
// collects the faces again; the sample block goes when its last user leaves. The count is tested
// first and so cannot drop below zero.
void Destroy(HWND, SheetPage*) {
    delete g_fonts;
    g_fonts = nullptr;
    if (g_sampleUsers > 0 && --g_sampleUsers == 0) {
        std::free(g_sampleBlock);
        g_sampleBlock = nullptr;
    }
}

// The values are matched to DocPage's fields by position alone, so their order must follow that
// type. The table stands after the handlers it names; Init, which needs the table itself, is
// declared earlier and defined below.
const DocPage kPage = {204,     kHook,     4,          4000,  kHelp,    true,       true,    true,    &g_toolTip, Init,
                       Command, SetActive, KillActive, Apply, DrawItem, ItemHeight, Destroy, nullptr, ClipTest};

// Sets up the page once: shared state first, then the check of the stored forms, then the controls
// the model lacks are hidden. No list is filled here; that is left to SetActive.
INT_PTR Init(HWND page, SheetPage* param) {
    InitDocPage(kPage, page, param, "Property_4", nullptr, true);
    const ModelData* m = Model();
    if (IsPageInMyTab(param)) {
        const int fit[] = {IDC_STAMP_NUMBERING, 0};
        FitControlTextsToWidth(page, fit);
    } else {
        ShowHintText(page, param, kHook, TRUE);
    }
    HideUnavailable(page, param, {IDC_STAMP_COPY_PROTECT_ICON, IDC_STAMP_HEADER_FOOTER_ICON});
    RecordPopupValues(param);
    // The faces are enumerated once and kept until Destroy. The list exists even if no screen
    // device context was to be had, and is then empty rather than null.
    if (!g_fonts) {
        g_fonts = new std::vector<std::u16string>;
        if (HDC screen = GetDC(nullptr)) {
            LOGFONTW all{};
            // With an empty face name, DEFAULT_CHARSET makes Windows report the faces of all
            // character sets.
            all.lfCharSet = DEFAULT_CHARSET;
            EnumFontFamiliesExW(screen, &all, CollectTrueTypeFace, reinterpret_cast<LPARAM>(g_fonts), 0);
            ReleaseDC(nullptr, screen);
        }
    }
    // The custom colours start as white and are set again at each initialisation.
    for (COLORREF& c : g_customColours) c = 0xFFFFFF;
    // Zeroed, so the popup finds zero sizes and not random ones if FillSamplePaper has not been
    // able to write. The count goes up even when the allocation fails, which keeps it in step with
    // Destroy.
    if (g_sampleUsers == 0) g_sampleBlock = static_cast<BYTE*>(std::calloc(1, kSampleBlock));
    ++g_sampleUsers;
    // Types 1 and 2 choose among host forms, whose files can be gone since the settings were
    // saved. The stored positions are put right before a list is filled from them.
    if (m && (m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2)) CheckChosenOverlayForms(page, param);
    HideUnavailable(page, param,
                    {IDC_STAMP_COPY_PROTECT, IDC_STAMP_COPY_PROTECT_ICON, IDC_STAMP_COPY_PROTECT_LIST,
                     IDC_STAMP_COPY_PROTECT_DETAIL, IDC_STAMP_DATE_TIME, IDC_STAMP_DATE_TIME_ICON,
                     IDC_STAMP_PAGE_NUMBER, IDC_STAMP_PAGE_NUMBER_ICON, IDC_STAMP_DATE_TIME_PAGE_DETAIL,
                     IDC_STAMP_HEADER_FOOTER, IDC_STAMP_HEADER_FOOTER_ICON, IDC_STAMP_HEADER_FOOTER_OP,
                     IDC_STAMP_HEADER_FOOTER_DETAIL, IDC_STAMP_NUMBERING, IDC_STAMP_NUMBERING_ICON,
                     IDC_STAMP_NUMBERING_DETAIL, IDC_STAMP_NUMBERING_STAMP, IDC_STAMP_NUMBERING_STAMP_ICON});
    if (m && m->Overlay && m->Overlay_DlgType == 2) {
        HideUnavailable(page, param,
                        {IDC_STAMP_OVERLAY_SWITCH_EDIT, IDC_STAMP_OVL_CREATE_ICON, IDC_STAMP_OVL_CREATE,
                         IDC_STAMP_OVERLAY_ICON, IDC_STAMP_OVERLAY, IDC_STAMP_OVL_HOST_DEVICE_INFO});
        // Shown explicitly when available, because HideUnavailable can only hide.
        ShowDlgItem(page, IDC_STAMP_OVL_HOST_DEVICE_INFO, Available(IDC_STAMP_OVL_HOST_DEVICE_INFO, param));
        HideUnavailable(page, param, {IDC_STAMP_OVL_INFO});
    } else {
        HideUnavailable(page, param,
                        {IDC_STAMP_OVERLAY_SWITCH_ICON, IDC_STAMP_OVERLAY_SWITCH, IDC_STAMP_OVERLAY_SWITCH_COMBO,
                         IDC_STAMP_OVERLAY_SWITCH_EDIT, IDC_STAMP_OVL_CREATE, IDC_STAMP_OVERLAY_ICON, IDC_STAMP_OVERLAY,
                         IDC_STAMP_OVL_HOST_DEVICE_INFO, IDC_STAMP_OVL_INFO, IDC_STAMP_OVERLAY_SWITCH_LIST});
    }
    HideUnavailable(page, param, {IDC_STAMP_DEFAULT_MEDIA_TYPE, IDC_STAMP_OVL_DOWNLOAD});
    // The table is cleared first and then filled from the device list only if the session already
    // holds a valid one, so no names of an earlier state remain. Nothing is fetched here.
    ResetDevOverlayTable(page, param);
    if (DevcomArea* a = DevcomAreaOf(GetSessionWorkArea(param)); a && a->bOverlayValid)
        FormatDevOverlayInfo(page, param);
    // Only kinds 256 and 2 have a list of copy-guard kinds. For the others the list is hidden and
    // the detail button moves up into the gap.
    if (m && m->CopyProtect != 256 && m->CopyProtect != 2) {
        ShowDlgItem(page, IDC_STAMP_COPY_PROTECT_LIST, FALSE);
        HWND protect = GetDlgItem(page, IDC_STAMP_COPY_PROTECT),
             button = GetDlgItem(page, IDC_STAMP_COPY_PROTECT_DETAIL);
        if (protect && button) {
            RECT p, b;
            GetWindowRect(protect, &p);
            GetWindowRect(button, &b);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&p), 2);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&b), 2);
            // The button keeps its size and goes 5 pixels below the check box, at its left edge: a
            // check box ending at 120 puts the button at 125.
            MoveWindow(button, p.left, p.bottom + 5, b.right - b.left, b.bottom - b.top, FALSE);
        }
    }
    HideUnavailable(page, param, {IDC_STAMP_CROP_MARK_ICON, IDC_STAMP_CROP_MARK, IDC_STAMP_CROP_MARK_DETAIL});
    // Done before the first activation, so the mode combo does not show a creation mode whose
    // folder cannot be written to.
    CheckSharedOverlayCreateMode(param);
    return 0;
}

}  // namespace

HWND StampToolTip() { return g_toolTip; }
const WatermarkPopupValues& StampPopupValues() { return g_popupValues; }
// Null before the first Init, after the last Destroy, or if the allocation failed; the block stays
// the page's property and callers must not free it.
BYTE* WatermarkSampleBlock() { return g_sampleBlock; }
COLORREF* WatermarkCustomColours() { return g_customColours; }
// Null outside the time between Init and Destroy. The pointer is to the page's own list, so it
// must not be kept beyond the page.
const std::vector<std::u16string>* SheetTrueTypeFonts() { return g_fonts; }

// Works out the usable controls from OEMDEV, the model, the constraint locks and the printer.
// Later steps deliberately override earlier ones, so the order counts: general state, overlay
// type, spooling limits, and permission last. It is called after nearly every change and can
// itself alter the overlay choice when the list shows none.
void UpdateOverlayControls(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o || !page) return;
    // A lock of the header/footer feature takes the check box and both detail controls together;
    // otherwise the two follow the check box.
    if (Locked(IDC_STAMP_HEADER_FOOTER)) {
        for (int id : {IDC_STAMP_HEADER_FOOTER, IDC_STAMP_HEADER_FOOTER_OP, IDC_STAMP_HEADER_FOOTER_DETAIL})
            Enable(page, id, false);
    } else {
        Enable(page, IDC_STAMP_HEADER_FOOTER_OP, o->bHeadFooter);
        Enable(page, IDC_STAMP_HEADER_FOOTER_DETAIL, o->bHeadFooter);
    }
    Enable(page, IDC_STAMP_COPY_PROTECT_DETAIL, o->bCopyProtect);
    UpdateDeviceLinkButton(page, param);
    if (HWND list = GetDlgItem(page, IDC_STAMP_WATERMARK_LIST)) EnableWindow(list, o->bWmk);
    Enable(page, IDC_STAMP_WM_ADD_EDIT, o->bWmk);
    const BYTE mode = o->nOverlay_Switch_op;
    if (m->Overlay_DlgType == 2) {
        Enable(page, IDC_STAMP_OVERLAY_SWITCH_COMBO, !Locked(IDC_STAMP_OVERLAY_SWITCH_COMBO));
        // In type 2 the text and the list take turns in one place. Modes 0 and 3 show the text,
        // mode 2 shows it only with two-page forms, and modes 1 and 4 show the list, which the
        // next test then disables.
        if (mode == 0 || mode == 3 || (mode == 2 && o->bEnable2p))
            ShowInfoTextInListPlace(page, param, TRUE);
        else
            ShowListInPlace(page, param);
        if (mode == 1 || mode == 3 || mode == 4) {
            Enable(page, IDC_STAMP_OVERLAY_SWITCH_LIST, false);
        } else {
            const bool locked = Locked(IDC_STAMP_OVERLAY_SWITCH_LIST);
            Enable(page, IDC_STAMP_OVERLAY_SWITCH_LIST, !locked);
            HWND list = GetDlgItem(page, IDC_STAMP_OVERLAY_SWITCH_LIST);
            // The entry shown chosen is the one the job prints with.
            if (!locked && list && ListCount(page, IDC_STAMP_OVERLAY_SWITCH_LIST) > 0 &&
                SendMessageW(list, LB_GETCURSEL, 0, 0) < 0) {
                SendMessageW(list, LB_SETCURSEL, 0, 0);
                // The position is remembered before the first entry is stored, so the sheet is
                // marked as changed only if it moved. With -1 stored and entries present it
                // becomes 0 and is marked; a stored 0 is merely shown again.
                const SHORT before = o->nFormListPos;
                StoreOverlaySelection(page, param);
                if (o->nFormListPos != before) MarkChanged(page, param, true);
            }
        }
        Enable(page, IDC_STAMP_OVERLAY_SWITCH_EDIT,
               mode == 3 ? !Locked(IDC_STAMP_OVERLAY_SWITCH_EDIT) : (o->bEnable2p && mode == 2));
        Enable(page, IDC_STAMP_OVL_HOST_DEVICE_INFO,
               !(mode == 0 || mode == 1 || mode == 4) && !Locked(IDC_STAMP_OVL_HOST_DEVICE_INFO));
    } else {
        Enable(page, IDC_STAMP_OVERLAY_SWITCH_LIST, o->bOverlay);
        if (!o->bOverlay || !o->bEnable2p)
            ShowListInPlace(page, param);
        else
            ShowInfoTextInListPlace(page, param, o->bOverlay);
    }
    // Creating a form is ruled out for a spooled EMF connection only before Vista. Printing with
    // an overlay is ruled out on such a connection in either case, and from Vista on also when a
    // watermark, or copy protection of kind 256, is active on a core sheet of a connection.
    const bool legacy = !IsVistaOrLater();
    const bool createAllowed = !(legacy && EmfSpoolConnection(param));
    Enable(page, IDC_STAMP_OVL_CREATE, createAllowed);
    const bool overlayAllowed = !(EmfSpoolConnection(param) ||
                                  (IsVistaOrLater() && IsPrinterConnection(GetSessionPrinter(param)) && Core(param) &&
                                   m->EMFSpool && (o->bWmk || (o->bCopyProtect && m->CopyProtect == 256))));
    Enable(page, IDC_STAMP_OVERLAY, overlayAllowed);
    // Creating a form and printing with one exclude each other: each box is disabled while the
    // other is ticked. The overlay box also needs at least one entry in the list. Both lines run
    // only where the limits above allow the control, so they cannot undo them.
    if (createAllowed) Enable(page, IDC_STAMP_OVL_CREATE, !o->bOverlay);
    if (overlayAllowed)
        Enable(page, IDC_STAMP_OVERLAY, !o->bCreateForm && ListCount(page, IDC_STAMP_OVERLAY_SWITCH_LIST) > 0);
    if (m->Overlay_DlgType != 2) {
        // Replaces the state set in the branch above: an empty list stays enabled even with the
        // overlay off.
        Enable(page, IDC_STAMP_OVERLAY_SWITCH_LIST, o->bOverlay || ListCount(page, IDC_STAMP_OVERLAY_SWITCH_LIST) == 0);
        const bool off = m->SoftOverlay_DlgType == 2 ? (!o->bOverlay && o->bEnable2p) : o->bCreateForm != 0;
        Enable(page, IDC_STAMP_OVL_INFO, !off);
    }
    Enable(page, IDC_STAMP_HEADER_FOOTER_DETAIL, o->bHeadFooter);
    Enable(page, IDC_STAMP_COPY_PROTECT_LIST, o->bCopyProtect && m->CopyProtect == 2);
    Enable(page, IDC_STAMP_COPY_PROTECT_DETAIL, o->bCopyProtect);
    Enable(page, IDC_STAMP_DATE_TIME_PAGE_DETAIL,
           o->DateTimePageNo.bDateTime || o->DateTimePageNo.bPageNo ||
               (m->DateTimePage_DlgType == 3 && o->DateTimePageNo.bNumbering));
    // Touched only on models with numbering, as the detail button has no function elsewhere.
    if (m->HeaderFooterNumber_Number) Enable(page, IDC_STAMP_NUMBERING_DETAIL, o->bNumbering);
    EnablePaperTypeControls(page, param);
    Enable(page, IDC_STAMP_CROP_MARK_DETAIL, o->bCropMark);
    // Has to stay last: a control enabled by a step above is disabled again if the user may not
    // change the settings.
    DisableWithoutPermission(page, param, kNoPermission);
}

// Mode 4 creates a form in the shared folder. If sharing is off or a file cannot be created there,
// the mode falls back to 1; other modes are not touched and the folder is not tried.
void CheckSharedOverlayCreateMode(SheetPage* param) {
    OEMDEV* o = Settings(param);
    DEVOPTION* d = GetDevOption(param);
    if (!o || o->nOverlay_Switch_op != 4) return;
    bool usable = d && d->nOverlayShared == 1;
    if (usable) {
        // Room for a folder path of MAX_PATH characters with the terminator, plus the 13
        // characters of the backslash and file name.
        WCHAR probe[MAX_PATH + 16];
        wsprintfW(probe, u"%s\\~wr@tst~.tmp", d->szOverlaySharedPath);
        // Creating a file is the test, since it answers for the user's real rights in the folder.
        // CREATE_NEW does not overwrite an existing file, and FILE_FLAG_DELETE_ON_CLOSE removes
        // the probe when the handle is closed below, so nothing remains in the folder.
        HANDLE f = CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        usable = f != INVALID_HANDLE_VALUE;
        if (usable) CloseHandle(f);
    }
    if (!usable) o->nOverlay_Switch_op = 1;
}

// The exported dialog procedure. It adds nothing but kPage, through which the common page code
// reaches the handlers above.
DRVEXPORT INT_PTR WINAPI Prc_DocWOProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
