// The Basics page: paper size, output size, zoom, orientation, paper type and source, copies,
// collate, job offset, output method with its popups, paper options and full bleed. Every control
// edits the sheet's OEMDEV in place; the paper size, orientation, source, copies and media type are
// mirrored into the standard DEVMODE fields.
#include "sheet_session.h"
#include "pages/document/basics_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "settings_records.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "base/text_compare.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/popups.h"
#include "framework/postcard_unit.h"
#include "framework/preview/function_view.h"
#include "framework/work_area.h"
#include "device_options.h"
#include "password_codec.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/layout_page.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/page_frame_ids.h"
#include "ids/basics_ids.h"
#include "ids/layout_popups3_ids.h"
#include "ids/mytab_ids.h"
#include "pages/document/basics_page_parts.h"

namespace basics {

// Each row pairs a control id with a help number, and the {0, 0} row closes the table. Controls
// that belong to one setting share a number, so the copies label, edit box, spin button and range
// text all carry 1090. The frame, divider, preview and hint controls carry DWORD(-1) instead of a
// number.
const HelpPair kHelp[] = {{IDC_PAGE_FRAME_PREVIEW_FRAME, DWORD(-1)},
                          {IDC_PAGE_FRAME_PREVIEW, DWORD(-1)},
                          {IDC_PAGE_FRAME_FUNCTION_VIEW, DWORD(-1)},
                          {IDC_LAYOUT_POPUPS3_SEPARATOR, DWORD(-1)},
                          {IDC_MYTAB_GUIDE_DIVIDER, DWORD(-1)},
                          {IDC_MYTAB_PREVIEW_DIVIDER, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_LAMP, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_TEXT, DWORD(-1)},
                          {IDC_PAGE_FRAME_EASY_SET, 9570},
                          {IDC_PAGE_FRAME_EASY_SET_LIST, 9570},
                          {IDC_PAGE_FRAME_SAVE_EASY_SET, 9580},
                          {IDC_PAGE_FRAME_EDIT_EASY_SET, 9590},
                          {IDC_BASICS_OUTPUT_METHOD_ICON, 1110},
                          {IDC_BASICS_OUTPUT_METHOD, 1110},
                          {IDC_BASICS_OUTPUT_METHOD_LIST, 1110},
                          {IDC_BASICS_USER_SETTING, 1130},
                          {IDC_BASICS_ORIENTATION, 1010},
                          {IDC_BASICS_ORIENTATION_PICTURE, 1010},
                          {IDC_BASICS_PORTRAIT, 1020},
                          {IDC_BASICS_LANDSCAPE, 1030},
                          {IDC_BASICS_PAPER_SIZE, 1040},
                          {IDC_BASICS_PAPER_SIZE_LIST, 1040},
                          {IDC_BASICS_OUT_PAPER_SIZE_PICTURE, 1050},
                          {IDC_BASICS_OUT_PAPER_SIZE, 1050},
                          {IDC_BASICS_OUT_PAPER_SIZE_LIST, 1050},
                          {IDC_BASICS_FULL_BLEED, 1055},
                          {IDC_BASICS_ZOOM, 1060},
                          {IDC_BASICS_ZOOM_ICON, 1060},
                          {IDC_BASICS_ZOOM_AUTO, 1060},
                          {IDC_BASICS_ZOOM_MANUAL, 1060},
                          {IDC_BASICS_ZOOM_MANUAL_EDIT, 1060},
                          {IDC_BASICS_ZOOM_MANUAL_SPIN, 1060},
                          {IDC_BASICS_ZOOM_MANUAL_PERCENT, 1060},
                          {IDC_BASICS_COPIES, 1090},
                          {IDC_BASICS_COPIES_EDIT, 1090},
                          {IDC_BASICS_COPIES_SPIN, 1090},
                          {IDC_BASICS_N1_9999, 1090},
                          {IDC_BASICS_COLLATE_ICON, 1100},
                          {IDC_BASICS_COLLATE_PICTURE, 1100},
                          {IDC_BASICS_COLLATE, 1100},
                          {IDC_BASICS_JOB_OFFSET_PICTURE, 1140},
                          {IDC_BASICS_JOB_OFFSET, 1140},
                          {IDC_BASICS_JOB_OFFSET_ICON, 1140},
                          {IDC_BASICS_OFFSET_SETTING, 1145},
                          {IDC_BASICS_MEDIA_TYPE, 1080},
                          {IDC_BASICS_MEDIA_TYPE_LIST, 1080},
                          {IDC_BASICS_MEDIA_TYPE_ICON, 1080},
                          {IDC_BASICS_IN_TRAY_ICON, 1070},
                          {IDC_BASICS_IN_TRAY, 1070},
                          {IDC_BASICS_IN_TRAY_LIST, 1070},
                          {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON, 1075},
                          {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY, 1075},
                          {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, 1075},
                          {IDC_BASICS_AUTO_TRAY, 1160},
                          {IDC_BASICS_TRAYS, 1150},
                          {IDC_BASICS_PAPER_OPTION1_ICON, 1135},
                          {IDC_BASICS_PAPER_OPTION1, 1135},
                          {IDC_BASICS_PAPER_OPTION2_ICON, 1136},
                          {IDC_BASICS_PAPER_OPTION2, 1136},
                          {IDC_BASICS_AUTHENTICATION_SETTING, 1132},
                          {IDC_BASICS_AUTHENTICATION_SETTING_ICON, 1132},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_BASICS_ENTRY_NAME_SELECT, 9810},
                          {IDC_PAGE_FRAME_DEFAULT, 9510},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {IDC_BASICS_DEFAULT_MEDIA_TYPE, 9800},
                          {IDC_BASICS_PAPER_PROFILE_ICON, 1051},
                          {IDC_BASICS_PAPER_PROFILE, 1051},
                          {IDC_BASICS_PAPER_PROFILE_LIST, 1051},
                          {IDC_BASICS_FULL_BLEED_POST_CARD, 40022},
                          {IDC_BASICS_FEED_DIRECTION_ICON, 1502},
                          {IDC_BASICS_FEED_DIRECTION, 1502},
                          {IDC_BASICS_FEED_DIRECTION_LIST, 1502},
                          {0, 0}};

// Zero-terminated list that Init hands to InitDocPage; the closing 0 has to stay last.
const int kFitButtons[] = {IDC_BASICS_COLLATE, IDC_BASICS_OFFSET_SETTING, 0};
// Controls that Init hides when IsMyTabItemAvailable rejects them. The loop there stops at the
// first 0, so new ids go before it. Being listed here can only hide a control, never show one.
const int kAvailabilityHidden[] = {IDC_BASICS_PAPER_OPTION1,
                                   IDC_BASICS_PAPER_OPTION1_ICON,
                                   IDC_BASICS_PAPER_OPTION2,
                                   IDC_BASICS_PAPER_OPTION2_ICON,
                                   IDC_BASICS_ENTRY_NAME_SELECT,
                                   IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY,
                                   IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
                                   IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON,
                                   IDC_BASICS_PAPER_PROFILE,
                                   IDC_BASICS_PAPER_PROFILE_LIST,
                                   IDC_BASICS_JOB_OFFSET_ICON,
                                   IDC_BASICS_JOB_OFFSET_PICTURE,
                                   IDC_BASICS_JOB_OFFSET,
                                   IDC_BASICS_TRAYS,
                                   IDC_BASICS_AUTHENTICATION_SETTING_ICON,
                                   IDC_BASICS_AUTHENTICATION_SETTING,
                                   IDC_BASICS_OUTPUT_METHOD_ICON,
                                   IDC_BASICS_OUTPUT_METHOD,
                                   IDC_BASICS_OUTPUT_METHOD_LIST,
                                   IDC_BASICS_USER_SETTING,
                                   IDC_BASICS_COLLATE_ICON,
                                   IDC_BASICS_COLLATE_PICTURE,
                                   IDC_BASICS_COLLATE,
                                   IDC_BASICS_FULL_BLEED_ICON,
                                   IDC_BASICS_FULL_BLEED,
                                   IDC_BASICS_FULL_BLEED_POST_CARD_ICON,
                                   IDC_BASICS_FULL_BLEED_POST_CARD,
                                   IDC_BASICS_FEED_DIRECTION_ICON,
                                   IDC_BASICS_FEED_DIRECTION,
                                   IDC_BASICS_FEED_DIRECTION_LIST,
                                   0};

// Declared ahead of its body because kPage stores its address while the body itself passes kPage
// to InitDocPage.
INT_PTR Init(HWND page, SheetPage* param);

// Moves the page's values into the settings and decides whether the page may be left: FALSE lets
// it go, TRUE holds it, the sense PSN_KILLACTIVE uses. The steps form a chain on ok, so the first
// failure skips every later read, and settings taken before it stay as they were read.
BOOL KillActive(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    // Stays raised over the whole chain and over the focus move at the end, and is also handed to
    // ReadZoomValue. There is a single exit, so the flag is lowered whether the checks pass or
    // fail.
    g_validating = true;
    int focus = 0;
    bool ok = true;
    if (!ReadPaperSize(page, param)) ok = false, focus = IDC_BASICS_PAPER_SIZE_LIST;
    // Neither call has its result tested, so they cannot hold the page. The zoom mode is read
    // before the zoom value that follows.
    if (ok) ReadOutPaperSize(page, param), ReadZoomMode(page, param);
    if (ok && !ReadZoomValue(page, param, g_validating)) ok = false, focus = IDC_BASICS_ZOOM_MANUAL_EDIT;
    if (ok) ReadOrientation(page, param);
    // With MediaTypeDetail set, the media type is taken through TakeSourceMediaType instead of the
    // list. A failure here leaves focus at 0, so the page is held without moving the focus. If the
    // settings or the model are null, the list is read as on other models.
    if (ok && o && m && m->MediaTypeDetail) {
        ok = TakeSourceMediaType(page, o);
    } else if (ok && !ReadMediaType(page, param)) {
        ok = false, focus = IDC_BASICS_MEDIA_TYPE_LIST;
    }
    if (ok) ReadSource(page, param);
    // The typed number is checked before ReadCopies runs, so a rejected entry does not reach the
    // settings through that call.
    if (ok && !CheckTypedCopies(page)) ok = false, focus = IDC_BASICS_COPIES_EDIT;
    if (ok) ReadCopies(page, param);
    // ReadOutputMethod is skipped when ReadChecks fails. Either failure holds the page without
    // choosing a control to focus.
    if (ok && (!ReadChecks(page, param) || !ReadOutputMethod(page, param))) ok = false;
    // Runs last, once all the reads have gone through. Only the result 2 holds the page; any other
    // value lets it be left.
    if (ok && CheckEnvelopeFusingUnitDepend(GetDevOption(param), o, 1) == 2) ok = false;
    // Non-zero only after a failed paper size, zoom value, media type list or copies check; the
    // other failures leave the focus where it is.
    if (focus) FocusDlgItem(page, focus);
    g_validating = false;
    ClearControlTips(FrameworkArea(param), page);
    return ok ? FALSE : TRUE;
}

// Only the paper dimensions are brought up to date here, and the window handle is not needed for
// it.
void Apply(HWND, SheetPage* param) { UpdatePaperDimensions(param); }

// Paints one owner-drawn control, chosen by its id. Returns 1 for ids it knows, even when there
// was nothing to paint, and 0 for a null item or an unknown id. A null param leaves o null, in
// which case the orientation, collate and job offset pictures are skipped.
INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    const OEMDEV* o = param ? Settings(param) : nullptr;
    switch (item->CtlID) {
        case IDC_PAGE_FRAME_PREVIEW:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case IDC_PAGE_FRAME_FUNCTION_VIEW: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case IDC_PAGE_FRAME_HINT_LAMP: DrawBitmapItem(item); return 1;
        case IDC_BASICS_PAPER_SIZE_LIST:
        case IDC_BASICS_MEDIA_TYPE_LIST:
        case IDC_BASICS_IN_TRAY_LIST:
        case IDC_BASICS_OUT_PAPER_SIZE_LIST: DrawPageItem(item); return 1;
        // Their items are profile and entry-paper records, drawn with their stop marks.
        case IDC_BASICS_PAPER_PROFILE_LIST:
        case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST: DrawPaperProfileItem(item); return 1;
        case IDC_BASICS_FEED_DIRECTION_LIST: {
            // Windows sends itemID -1 for a combo box with nothing to show, so the item data is
            // used only after both tests. Code 1 picks picture 1139, any other code 1140, and no
            // item gives 0.
            const auto* p = reinterpret_cast<const PageItem*>(item->itemData);
            DrawPageItem(item, p && item->itemID != static_cast<UINT>(-1) ? (p->code == 1 ? 1139 : 1140) : 0);
            return 1;
        }
        case IDC_BASICS_OUTPUT_METHOD_LIST: {
            // The background goes down first and the focus rectangle last, so the picture and text
            // do not cover it. An empty list still gets both of these.
            DrawItemBackground(item);
            const auto* p = reinterpret_cast<const PageItem*>(item->itemData);
            if (p && item->itemID != static_cast<UINT>(-1)) {
                // Used for any code without a case below. The bitmaps come in consecutive pairs
                // and only the first number is chosen here: code 8 gives 773 with 774, code 12
                // gives 11146 with 11147. A marked item adds the pair 779 and 780, an unmarked one
                // passes zeros.
                WORD picture = 767;
                switch (p->code) {
                    case 3: picture = 769; break;
                    case 7: picture = 771; break;
                    case 8: picture = 773; break;
                    case 9: picture = 775; break;
                    case 10: picture = 777; break;
                    case 11: picture = 781; break;
                    case 12: picture = 11146; break;
                    case 13: picture = 11148; break;
                    case 14: picture = 1153; break;
                    case 15: picture = 1155; break;
                    case 16: picture = 1157; break;
                    default: break;
                }
                DrawBitmapListItem(item, picture, static_cast<WORD>(picture + 1), 0, p->mark ? 779 : 0,
                                   p->mark ? 780 : 0, p->text);
            }
            if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
            return 1;
        }
        case IDC_BASICS_ORIENTATION_PICTURE:
            // Only the value 2 selects 408 and 409; every other value falls back to 192 and 193.
            if (o) DrawPagePicture(item, o->nOrientation == 2 ? 408 : 192, o->nOrientation == 2 ? 409 : 193);
            return 1;
        case IDC_BASICS_COLLATE_PICTURE:
            if (o) DrawPagePicture(item, o->bCollate ? 194 : 196, o->bCollate ? 195 : 197);
            return 1;
        case IDC_BASICS_JOB_OFFSET_PICTURE:
            if (o) DrawPagePicture(item, o->bJobOffset ? 6073 : 6075, o->bJobOffset ? 6074 : 6076);
            return 1;
        case IDC_BASICS_OUT_PAPER_SIZE_PICTURE: DrawPagePicture(item, 431, 432); return 1;
        case IDC_BASICS_MEDIA_TYPE_ICON: DrawPagePicture(item, 198, 199); return 1;
        case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON:
        case IDC_BASICS_PAPER_PROFILE_ICON: {
            const ModelData* m = Model();
            // The model's EntryPaperType decides which of the two icons is painted: 1 for the
            // entry name icon, 2 for the paper profile icon. With any other value neither is
            // painted, yet the message still counts as handled.
            if (m && m->EntryPaperType == (item->CtlID == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON ? 1 : 2))
                ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        }
        case IDC_BASICS_IN_TRAY_ICON:
        case IDC_BASICS_COLLATE_ICON:
        case IDC_BASICS_ZOOM_ICON:
        case IDC_BASICS_OUTPUT_METHOD_ICON:
        case IDC_BASICS_PAPER_OPTION1_ICON:
        case IDC_BASICS_PAPER_OPTION2_ICON:
        case IDC_BASICS_JOB_OFFSET_ICON:
        case 2260:
        case IDC_BASICS_AUTHENTICATION_SETTING_ICON:
        case IDC_BASICS_FULL_BLEED_ICON:
        case IDC_BASICS_FULL_BLEED_POST_CARD_ICON:
        case IDC_BASICS_FEED_DIRECTION_ICON:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

// Row heights for the owner-drawn lists; 0 means the id is not one of them. The ids match the
// lists painted in DrawItem, so a list added there needs a height here too. Output method rows are
// twice as tall as the rest, 32 against 16.
UINT ItemHeight(UINT id) {
    switch (id) {
        case IDC_BASICS_PAPER_SIZE_LIST:
        case IDC_BASICS_MEDIA_TYPE_LIST:
        case IDC_BASICS_IN_TRAY_LIST:
        case IDC_BASICS_OUT_PAPER_SIZE_LIST:
        case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST:
        case IDC_BASICS_PAPER_PROFILE_LIST:
        case IDC_BASICS_FEED_DIRECTION_LIST: return 16;
        case IDC_BASICS_OUTPUT_METHOD_LIST: return 32;
        default: return 0;
    }
}

// Gives the page table an entry with the signature it needs; SetActive calls the same routine
// directly when the page is not inside the custom tab.
void Rearm(HWND page, SheetPage* param) { RearmBasicsTips(page, param); }

// Ties the page's data and handlers together for RunDocPage and InitDocPage. The members are
// filled by position, so a handler has to keep its place in the list, and the nullptr marks a slot
// this page leaves empty.
const DocPage kPage = {200,  kHook,   1,         1000,       kHelp, true,     true,       true,    &g_toolTip,
                       Init, Command, SetActive, KillActive, Apply, DrawItem, ItemHeight, nullptr, Rearm};

// Prepares the parts of the page that do not depend on the current choices: input limits, spin
// ranges, captions and which controls are visible. The lists and values are filled in SetActive.
// g_refreshing is raised throughout because setting texts and ranges can make the controls send
// change notifications that are not user edits.
INT_PTR Init(HWND page, SheetPage* param) {
    g_refreshing = true;
    InitDocPage(kPage, page, param, "Property_1", kFitButtons, true);
    ShowHintText(page, param, kHook, TRUE);
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    LONG min, max;
    ZoomLimits(&min, &max);
    // Limits typing to the digit count worked out from the zoom range. This restricts length only,
    // so a number with few enough digits can still be out of range and is left for ReadZoomValue
    // to judge.
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_EDIT, EM_LIMITTEXT,
                        static_cast<WPARAM>(GetMaxDigitCount(min, max)), 0);
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_BASICS_ZOOM_MANUAL_EDIT)), 0);
    // While automatic scaling is on, the lower end drops to 1, so a scale below the manual minimum
    // still lies within the spin range. Without settings the manual minimum is used. The range
    // caption below shows the manual limits in both cases.
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETRANGE32,
                        static_cast<WPARAM>(o && o->bScaleAuto ? 1 : min), max);
    FormatDlgItemRange(page, IDC_BASICS_ZOOM, static_cast<DWORD>(min), static_cast<DWORD>(max));
    if (HasControl(page, IDC_BASICS_ZOOM_MANUAL_PERCENT)) SetDlgItemTextW(page, IDC_BASICS_ZOOM_MANUAL_PERCENT, u"%");
    LONG cmin, cmax;
    CopiesLimits(&cmin, &cmax);
    SendDlgItemMessageW(page, IDC_BASICS_COPIES_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(cmin, cmax)),
                        0);
    SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_BASICS_COPIES_EDIT)), 0);
    // UDM_GETBASE reports the number base of the spin button; it is switched to decimal only if it
    // is not already.
    if (SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_GETBASE, 0, 0) != 10)
        SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(cmin), cmax);
    FormatCopiesRange(page, PageDispTable("Property_1"), cmin, cmax);
    DisableWithoutPermission(page, param, kSettingsControls);
    // Controls missing from this page's template give a null handle and are passed over.
    for (const int* id = kAvailabilityHidden; *id; ++id)
        if (!IsMyTabItemAvailable(*id, param))
            if (HWND c = GetDlgItem(page, *id)) ShowWindow(c, SW_HIDE);
    // A second condition on top of the availability list: these four are hidden if the model has
    // no EntryPaperName, or if there is no model data, even when IsMyTabItemAvailable accepted
    // them.
    if (!m || !m->EntryPaperName)
        for (int id : {IDC_BASICS_ENTRY_NAME_SELECT, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY,
                       IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON})
            if (HWND c = GetDlgItem(page, id)) ShowWindow(c, SW_HIDE);
    if (!m || !m->DefMediaType_DocPaper1)
        if (HWND c = GetDlgItem(page, IDC_BASICS_DEFAULT_MEDIA_TYPE)) ShowWindow(c, SW_HIDE);
    // Unlike the loops above, this one passes the availability result straight on, so it covers
    // the available case as well as the hidden one.
    for (int id : {IDC_BASICS_AUTO_TRAY, IDC_BASICS_MEDIA_TYPE, IDC_BASICS_MEDIA_TYPE_LIST, IDC_BASICS_OFFSET_SETTING,
                   IDC_BASICS_MEDIA_TYPE_ICON})
        ShowDlgItem(page, id, IsMyTabItemAvailable(id, param));
    ResetComboTipState(param);
    g_refreshing = false;
    return 0;
}

// Brings the page up to date whenever it becomes active. The order matters: constraints are
// settled first, then the lists are loaded and filled, then the values shown, and only after that
// are the dependent controls updated. g_refreshing covers all of it, so filling the controls is
// not mistaken for user input.
INT_PTR SetActive(HWND page, SheetPage* param) {
    g_refreshing = true;
    FocusSheetTabs(page);
    OEMDEV* o = Settings(param);
    // With the custom tab enabled, RefreshPageSettingsState does the settling, leaving finishing
    // out of the normalisation. Otherwise the constraints run directly, and the source type is
    // stored only if there are settings.
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 1, 0, NORMALISE_ALL_BUT_FINISHING);
    } else {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        if (o) StoreSourceType(o);
    }
    // Both checks come before the calls further down that fill the same two lists.
    CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
    MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
    // The lists have to be loaded before the FillCombo calls that put g_papers, g_sources and the
    // others into the combo boxes.
    LoadPaperLists(param);
    LoadOptionLists();
    FillCombo(page, IDC_BASICS_PAPER_SIZE_LIST, g_papers);
    FillCombo(page, IDC_BASICS_OUT_PAPER_SIZE_LIST, g_outPapers);
    FillCombo(page, IDC_BASICS_IN_TRAY_LIST, g_sources);
    FillCombo(page, IDC_BASICS_MEDIA_TYPE_LIST, g_types);
    FillCombo(page, IDC_BASICS_OUTPUT_METHOD_LIST, g_methods);
    FillCombo(page, IDC_BASICS_FEED_DIRECTION_LIST, g_feeds);
    InitPaperProfileCombo(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
    InitEntryPaperNameCombo(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
    // Comes after every list is filled, since a combo box can only select an item it already
    // holds.
    ShowValues(page, param);
    if (!IsMyTabEnabled(page)) {
        const ModelData* m = Model();
        // Each call stands to the left of || so that it runs every time. Written as changed ||
        // call, a TRUE from ResetSessionLayout would short-circuit and the duplex, binding, edge
        // and sheet kind steps would be skipped.
        bool changed = ResetSessionLayout(param) != FALSE;
        changed = ResetSessionDuplex(param) != FALSE || changed;
        changed = NormalizeSessionBinding(m, param) != FALSE || changed;
        if (o) {
            changed = NormalizeEdgeByOrientation(o) != FALSE || changed;
            changed = NormalizeSheetKindSetting(m, o) != FALSE || changed;
        }
        // PSM_CHANGED tells the property sheet that the page has unsaved changes, which enables
        // Apply. It is sent once for all the steps and only if one of them changed something, so
        // merely opening the page does not mark it.
        if (changed) {
            SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
            MarkEasySetChanged(page, param);
        }
    }
    // Full bleed availability and its coupling with zoom are worked out before
    // UpdateBasicsControls, which therefore sees the final state.
    FullBleedAvailability(page, param, true);
    ZoomFullBleedCoupling(page, param);
    UpdateBasicsControls(page, param);
    g_refreshing = false;
    // This asks whether this page is shown inside the custom tab, which is a different test from
    // IsMyTabEnabled above. Either way the tips are set after the lists are filled.
    if (IsPageInMyTab(param))
        SetMyTabComboListTips(page, param);
    else
        RearmBasicsTips(page, param);
    return 0;
}

}  // namespace basics

using namespace basics;

// Clears bOHP when two or more copies are printed uncollated. With 3 copies, collate off and bOHP
// set, it becomes 0 and the sheet, controls and preview are told; with 1 copy, or with collate on,
// nothing happens. Outside a host-built context o stays null and the call returns at once.
void ResetCopiesDependent(HWND page, SheetPage* param) {
    OEMDEV* o = IsHostBuiltContext(param) ? Settings(param) : nullptr;
    if (!o || o->nCopies < 2 || o->bCollate || !o->bOHP) return;
    o->bOHP = 0;
    NotifySheetChanged(page, param);
    MarkEasySetChanged(page, param);
    UpdateBasicsControls(page, param);
    RefreshPreviewPane(page);
}

// Writes the allowed copies range next to the edit box, or does nothing if the page lacks that
// control. The built-in format turns 1 and 9999 into [1...9999]. A replacement text from the table
// must take two integers, minimum first.
void FormatCopiesRange(HWND page, const DispStringEntry* table, LONG min, LONG max) {
    if (!HasControl(page, IDC_BASICS_N1_9999)) return;
    WCHAR format[DISP_STRING_CHARS] = u"[%d...%d]";
    // The walk ends at an entry whose first id is 0, and a null table is simply skipped. Entries
    // with first id -1 are looked up by key, compared without regard to case. The search stops at
    // the first match even if its text is empty, which keeps the built-in format.
    for (const DispStringEntry* e = table; e && e->nIds[0] != 0; ++e)
        if (e->nIds[0] == -1 && StartsWithNoCase(e->szKey, "CopiesRange")) {
            if (e->szText[0]) CopyWide(format, e->szText, DISP_STRING_CHARS);
            break;
        }
    WCHAR text[128] = {};
    wsprintfW(text, format, static_cast<int>(min), static_cast<int>(max));
    SetDlgItemTextW(page, IDC_BASICS_N1_9999, text);
}

// Sets list tips for the three combo boxes named below. If BeginComboListTips declines, no tip is
// added.
void RearmBasicsTips(HWND page, SheetPage* param) {
    if (!BeginComboListTips(param, page, 3)) return;
    for (int id :
         {IDC_BASICS_OUTPUT_METHOD_LIST, IDC_BASICS_PAPER_PROFILE_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST})
        AddComboListTip(param, page, id);
}

// Exported dialog procedure of the page. It keeps no logic of its own: every message goes to
// RunDocPage, with kPage supplying the handlers.
DRVEXPORT INT_PTR WINAPI Prc_DocPaper1Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
