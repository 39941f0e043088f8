// The Basics page: paper size, output size, zoom, orientation, paper type and source, copies,
// collate, job offset, output method with its popups, paper options and full bleed. Every control
// edits the sheet's OEMDEV in place; the paper size, orientation, source, copies and media type are
// mirrored into the standard DEVMODE fields.
#include "pages/document/basics_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_internal.h"
#include "settings_records.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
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
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "settings/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/basics_ids.h"
#include "ids/layout_popups3_ids.h"
#include "ids/mytab_ids.h"

namespace {

constexpr WORD kHook = 100;
constexpr LONG kUserSize = 256;
constexpr LONG kAutoSource = 7;

HWND g_toolTip = nullptr;
bool g_refreshing = false;  // the activation handler runs: the copies handler skips its pass
// Enter-repeat guards: the second selection notice of one held Enter key opens no popup.
bool g_enterPaper = false, g_enterOutPaper = false, g_enterMethod = false;
bool g_validating = false;  // the leave-page check runs: range messages appear only then
constexpr DWORD kUserSettingBits = FRAMEWORK_FLAG_USER_SETTING_OUTPUT3 | FRAMEWORK_FLAG_USER_SETTING_OTHER;

// The popup-mode bits of the work area that tell a popup why it opened.
void SetPopupBits(const void* param, DWORD mask, DWORD bits) {
    if (FrameworkWorkArea* w = FrameworkArea(param)) w->dwFlags = (w->dwFlags & ~mask) | bits;
}

// The page's lists; item data points into them.
std::vector<PageItem> g_papers, g_outPapers, g_types, g_sources, g_methods, g_feeds;

const HelpPair kHelp[] = {
    {IDC_MYTAB_GROUP_1199, DWORD(-1)}, {IDC_LAYOUT_POPUPS3_PICTURE_1235, DWORD(-1)}, {IDC_MYTAB_PICTURE_1123, DWORD(-1)}, {IDC_LAYOUT_POPUPS3_PICTURE_1069, DWORD(-1)}, {IDC_MYTAB_PICTURE_1135, DWORD(-1)},
    {IDC_MYTAB_PICTURE_1074, DWORD(-1)}, {IDC_LAYOUT_POPUPS3_BUTTON_1015, DWORD(-1)}, {IDC_LAYOUT_POPUPS3_BOOKLET_BORDER_EDIT, DWORD(-1)}, {IDC_MYTAB_EASY_SET, 9570},     {IDC_MYTAB_EASY_SET_LIST, 9570},
    {IDC_MYTAB_SAVE_EASY_SET, 9580},      {IDC_MYTAB_EDIT_EASY_SET, 9590},      {IDC_BASICS_OUTPUT_METHOD_ICON, IDC_BASICS_IN_TRAY_ICON},      {IDC_BASICS_OUTPUT_METHOD, IDC_BASICS_IN_TRAY_ICON},      {IDC_BASICS_OUTPUT_METHOD_LIST, IDC_BASICS_IN_TRAY_ICON},
    {IDC_BASICS_USER_SETTING, IDC_MYTAB_VIEW_PRINTER},      {IDC_BASICS_ORIENTATION, 1010},      {IDC_BASICS_BUTTON_1211, 1010},      {IDC_BASICS_PORTRAIT, IDC_BASICS_PORTRAIT},      {IDC_BASICS_LANDSCAPE, 1030},
    {IDC_BASICS_PAPER_SIZE, IDC_BASICS_OUT_PAPER_SIZE_LIST},      {IDC_BASICS_PAPER_SIZE_LIST, IDC_BASICS_OUT_PAPER_SIZE_LIST},      {IDC_BASICS_BUTTON_1141, 1050},      {IDC_BASICS_OUT_PAPER_SIZE, 1050},      {IDC_BASICS_OUT_PAPER_SIZE_LIST, 1050},
    {IDC_BASICS_FULL_BLEED, 1055},      {IDC_BASICS_ZOOM, 1060},      {IDC_BASICS_ZOOM_ICON, 1060},      {IDC_BASICS_ZOOM_AUTO, 1060},      {IDC_BASICS_ZOOM_MANUAL, 1060},
    {IDC_BASICS_ZOOM_MANUAL_EDIT, 1060},      {IDC_BASICS_ZOOM_MANUAL_SPIN, 1060},      {IDC_BASICS_LABEL_1067, 1060},      {IDC_BASICS_COPIES, 1090},      {IDC_BASICS_COPIES_EDIT, 1090},
    {IDC_BASICS_COPIES_SPIN, 1090},      {IDC_BASICS_N1_9999, 1090},      {IDC_BASICS_COLLATE_ICON, 1100},      {IDC_BASICS_BUTTON_1203, 1100},      {IDC_BASICS_COLLATE, 1100},
    {IDC_BASICS_BUTTON_1145, IDC_BASICS_OUTPUT_METHOD_ICON},      {IDC_BASICS_JOB_OFFSET, IDC_BASICS_OUTPUT_METHOD_ICON},      {IDC_BASICS_JOB_OFFSET_ICON, IDC_BASICS_OUTPUT_METHOD_ICON},      {IDC_BASICS_OFFSET_SETTING, IDC_BASICS_BUTTON_1145},      {IDC_BASICS_MEDIA_TYPE, 1080},
    {IDC_BASICS_MEDIA_TYPE_LIST, 1080},      {IDC_BASICS_MEDIA_TYPE_ICON, 1080},      {IDC_BASICS_IN_TRAY_ICON, 1070},      {IDC_BASICS_IN_TRAY, 1070},      {IDC_BASICS_IN_TRAY_LIST, 1070},
    {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON, 1075},      {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY, 1075},      {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, 1075},      {IDC_BASICS_AUTO_TRAY, 1160},      {IDC_BASICS_TRAYS, 1150},
    {IDC_BASICS_PAPER_OPTION1_ICON, IDC_MYTAB_PICTURE_1135},      {IDC_BASICS_PAPER_OPTION1, IDC_MYTAB_PICTURE_1135},      {IDC_BASICS_PAPER_OPTION2_ICON, IDC_BASICS_OUTPUT_METHOD},      {IDC_BASICS_PAPER_OPTION2, IDC_BASICS_OUTPUT_METHOD},      {IDC_BASICS_AUTHENTICATION_SETTING, IDC_MYTAB_EASY_SET_LIST},
    {IDC_BASICS_AUTHENTICATION_SETTING_ICON, IDC_MYTAB_EASY_SET_LIST},      {IDC_MYTAB_PRINTER_INFO_BT, 9520},      {IDC_BASICS_ENTRY_NAME_SELECT, 9810},      {IDC_LAYOUT_POPUPS3_DEFAULT, 9510},      {IDC_MYTAB_VIEW_PRINTER, 11000},
    {IDC_BASICS_DEFAULT_MEDIA_TYPE, 9800},      {IDC_BASICS_PAPER_PROFILE_ICON, 1051},      {IDC_BASICS_PAPER_PROFILE, 1051},      {IDC_BASICS_PAPER_PROFILE_LIST, 1051},      {IDC_BASICS_FULL_BLEED_POST_CARD, 40022},
    {IDC_BASICS_FEED_DIRECTION_ICON, 1502},      {IDC_BASICS_FEED_DIRECTION, 1502},      {IDC_BASICS_FEED_DIRECTION_LIST, 1502},      {0, 0}};

const int kSettingsControls[] = {IDC_LAYOUT_POPUPS3_PICTURE_1235, IDC_MYTAB_PICTURE_1123, IDC_MYTAB_VIEW_PRINTER, IDC_MYTAB_EASY_SET, IDC_MYTAB_EASY_SET_LIST, IDC_MYTAB_SAVE_EASY_SET, IDC_MYTAB_EDIT_EASY_SET, IDC_BASICS_PAPER_SIZE, IDC_BASICS_PAPER_SIZE_LIST, IDC_BASICS_OUT_PAPER_SIZE, IDC_BASICS_OUT_PAPER_SIZE_LIST, IDC_BASICS_ORIENTATION,
                                 IDC_BASICS_PORTRAIT, IDC_BASICS_LANDSCAPE, IDC_BASICS_MEDIA_TYPE, IDC_BASICS_MEDIA_TYPE_LIST, IDC_BASICS_IN_TRAY, IDC_BASICS_IN_TRAY_LIST, IDC_BASICS_COPIES, IDC_BASICS_COPIES_EDIT, IDC_BASICS_COPIES_SPIN, IDC_BASICS_N1_9999, IDC_BASICS_COLLATE, IDC_BASICS_JOB_OFFSET,
                                 IDC_BASICS_OFFSET_SETTING, IDC_BASICS_ZOOM, IDC_BASICS_ZOOM_AUTO, IDC_BASICS_ZOOM_MANUAL, IDC_BASICS_ZOOM_MANUAL_EDIT, IDC_BASICS_ZOOM_MANUAL_SPIN, IDC_BASICS_LABEL_1067, IDC_BASICS_OUTPUT_METHOD, IDC_BASICS_OUTPUT_METHOD_LIST, IDC_LAYOUT_POPUPS3_DEFAULT, 0};
const int kFitButtons[] = {IDC_BASICS_COLLATE, IDC_BASICS_OFFSET_SETTING, 0};
const int kAvailabilityHidden[] = {IDC_BASICS_PAPER_OPTION1, IDC_BASICS_PAPER_OPTION1_ICON, IDC_BASICS_PAPER_OPTION2, IDC_BASICS_PAPER_OPTION2_ICON, IDC_BASICS_ENTRY_NAME_SELECT, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON, IDC_BASICS_PAPER_PROFILE, IDC_BASICS_PAPER_PROFILE_LIST,
                                   IDC_BASICS_JOB_OFFSET_ICON, IDC_BASICS_BUTTON_1145, IDC_BASICS_JOB_OFFSET, IDC_BASICS_TRAYS, IDC_BASICS_AUTHENTICATION_SETTING_ICON, IDC_BASICS_AUTHENTICATION_SETTING, IDC_BASICS_OUTPUT_METHOD_ICON, IDC_BASICS_OUTPUT_METHOD, IDC_BASICS_OUTPUT_METHOD_LIST, IDC_BASICS_USER_SETTING,
                                   IDC_BASICS_COLLATE_ICON, IDC_BASICS_BUTTON_1203, IDC_BASICS_COLLATE, IDC_BASICS_FULL_BLEED_ICON, IDC_BASICS_FULL_BLEED, IDC_BASICS_FULL_BLEED_POST_CARD_ICON, IDC_BASICS_FULL_BLEED_POST_CARD, IDC_BASICS_FEED_DIRECTION_ICON, IDC_BASICS_FEED_DIRECTION, IDC_BASICS_FEED_DIRECTION_LIST, 0};

const ModelData* Model() { return ProcModel(); }

OEMDEV* Settings(const void* param) { return GetDocSettings(param); }

DEVMODEW* PublicDevMode(const void* param) {
    DriverDevMode* d = GetSessionPageData(param);
    return d ? &d->dmPublic : nullptr;
}

void CopyText(WCHAR (&out)[64], const WCHAR* text) {
    int i = 0;
    for (; text && text[i] && i < 63; ++i) out[i] = text[i];
    out[i] = 0;
}

void ZoomLimits(LONG* min, LONG* max) {
    const ModelData* m = Model();
    const LONG hi = m ? m->Zoom_Max : 0, lo = m ? m->Zoom_Min : 0;
    *max = hi > 0 ? hi : 400;
    *min = lo > 0 ? lo : 25;
}

void CopiesLimits(LONG* min, LONG* max) {
    const ModelData* m = Model();
    *min = m && m->Copies_Min ? m->Copies_Min : 1;
    *max = m && m->Copies_Max ? m->Copies_Max : 9999;
}

// ---- Lists ------------------------------------------------------------------------------------------

template <typename Item>
void LoadList(std::vector<PageItem>& out, const Item* items) {
    out.clear();
    for (const Item* it = items; it && it->szName[0]; ++it) {
        PageItem p{};
        p.code = it->nValue;
        CopyText(p.text, it->szText[0] ? it->szText : nullptr);
        if (!p.text[0])
            for (int i = 0; i < 31 && it->szName[i]; ++i) p.text[i] = static_cast<WCHAR>(it->szName[i]);
        out.push_back(p);
    }
}

void LoadPaperLists(const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    HANDLE printer = GetSessionPrinter(param);
    g_papers.clear();
    PageItem user{};
    bool hasUser = false;
    const LONG n = m && o ? CountOfferedPapers(m, o, nullptr, printer) : 0;
    for (LONG i = 0; i < n; ++i) {
        PageItem p{};
        p.code = GetOfferedPaperCode(m, o, nullptr, printer, i);
        GetOfferedPaperName(m, o, nullptr, printer, i, p.text, 64);
        GetOfferedPaperSize(m, o, nullptr, printer, i, &p.width, &p.length);
        if (p.code == kUserSize) {
            user = p;
            hasUser = true;
            continue;
        }
        g_papers.push_back(p);
    }
    // The user-defined size stands last.
    if (hasUser) g_papers.push_back(user);
    g_outPapers.clear();
    if (!m) return;
    std::vector<PageItem> userOut;
    for (const OutputPaperRecord* r = m->pOutPaperSize; r && r->szName[0]; ++r) {
        PageItem p{};
        p.code = r->nValue;
        CopyText(p.text, r->szText);
        (p.code == kUserSize ? userOut : g_outPapers).push_back(p);
    }
    g_outPapers.insert(g_outPapers.end(), userOut.begin(), userOut.end());
}

void LoadOptionLists() {
    const ModelData* m = Model();
    g_types.clear(), g_sources.clear(), g_methods.clear(), g_feeds.clear();
    if (!m) return;
    LoadList(g_types, m->pMediaType);
    LoadList(g_sources, m->pInTray);
    LoadList(g_methods, m->pOutputMethod);
    LoadList(g_feeds, m->pFeedDirection);
}

void SelectPaper(HWND page, int id, LONG code, LONG fallback) {
    if (!SelectByCode(page, id, code)) SelectByCode(page, id, fallback);
}

// ---- Readers ----------------------------------------------------------------------------------------

void UpdatePaperDimensions(const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    DEVMODEW* dm = PublicDevMode(param);
    if (!m || !o || g_outPapers.empty()) return;
    LONG w = 0, l = 0;
    LONG area[4] = {};
    if (GetPaperSizeAndArea(m, dm, o, FALSE, o->nPaperSize, FALSE, &w, &l, area)) {
        o->sizPaper.cx = static_cast<SHORT>(w);
        o->sizPaper.cy = static_cast<SHORT>(l);
        o->rcMargin.left = static_cast<SHORT>(area[0]);
        o->rcMargin.top = static_cast<SHORT>(area[1]);
        o->rcMargin.right = static_cast<SHORT>(area[2]);
        o->rcMargin.bottom = static_cast<SHORT>(area[3]);
    }
    if (o->nOutPaperSize == 356 || o->nOutPaperSize == 357) {
        o->sizOutPaper = o->sizPaper;
    } else if (GetOutputPaperSize(m, o, &w, &l)) {
        o->sizOutPaper.cx = static_cast<SHORT>(w);
        o->sizOutPaper.cy = static_cast<SHORT>(l);
    } else {
        o->sizOutPaper = o->sizPaper;
    }
    if (dm) {
        dm->dmPaperLength = o->sizPaper.cy;
        dm->dmPaperWidth = o->sizPaper.cx;
    }
}

bool ReadPaperSize(HWND page, const void* param) {
    if (!HasControl(page, IDC_BASICS_PAPER_SIZE_LIST)) return true;
    const PageItem* item = SelectedItem(page, IDC_BASICS_PAPER_SIZE_LIST);
    OEMDEV* o = Settings(param);
    if (!item || !o || g_papers.empty()) return false;
    o->nPaperSize = static_cast<SHORT>(item->code);
    if (DEVMODEW* dm = PublicDevMode(param)) {
        dm->dmPaperSize = static_cast<SHORT>(item->code);
        if (!IsSessionTracking(param)) {
            if (item->code == kUserSize) dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
            else dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
        }
    }
    if (IsCustomOrFormCode(item->code)) {
        o->sizServerPaper.cx = static_cast<SHORT>(item->width);
        o->sizServerPaper.cy = static_cast<SHORT>(item->length);
    }
    UpdatePaperDimensions(param);
    if (DEVMODEW* dm = PublicDevMode(param)) {
        if (item->code == kUserSize) {
            dm->dmPaperLength = o->sizInUserDefPaperMM.cy;
            dm->dmPaperWidth = o->sizInUserDefPaperMM.cx;
        } else {
            dm->dmPaperLength = 0;
            dm->dmPaperWidth = 0;
        }
    }
    return true;
}

bool ReadOutPaperSize(HWND page, const void* param) {
    if (!HasControl(page, IDC_BASICS_OUT_PAPER_SIZE_LIST)) return true;
    const PageItem* item = SelectedItem(page, IDC_BASICS_OUT_PAPER_SIZE_LIST);
    OEMDEV* o = Settings(param);
    if (!o) return false;
    if (item) o->nOutPaperSize = static_cast<SHORT>(item->code);
    UpdatePaperDimensions(param);
    return true;
}

bool ReadZoomMode(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (o && HasControl(page, IDC_BASICS_ZOOM_AUTO)) o->bScaleAuto = IsChecked(page, IDC_BASICS_ZOOM_AUTO) ? 1 : 0;
    return o != nullptr;
}

bool ReadZoomValue(HWND page, const void* param, bool validating) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) return true;
    BOOL ok = FALSE;
    const LONG value = static_cast<LONG>(GetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, &ok, TRUE));
    if (IsPageInMyTab(param) && (!ok || value == 0)) return true;
    LONG min, max;
    ZoomLimits(&min, &max);
    if (validating && !o->bScaleAuto && (!ok || value < min || value > max)) {
        MsgBoxById(page, 1, 2, 10, MB_ICONWARNING | MB_OK, min, max);
        return false;
    }
    if (ok) o->nScale = static_cast<SHORT>(value);
    return true;
}

bool ReadOrientation(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_PORTRAIT)) return o != nullptr;
    o->nOrientation = IsChecked(page, IDC_BASICS_PORTRAIT) ? 1 : 2;
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmOrientation = o->nOrientation;
    return true;
}

// The four settings that mean something only for one orientation follow it.
bool NormalizeForOrientation(const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return false;
    bool changed = NormalizeEdgeByOrientation(o) != FALSE;
    changed = NormalizeSheetKindSetting(m, o) != FALSE || changed;
    changed = NormalizeStaplePosition(m, o) != FALSE || changed;
    changed = NormalizePunchPosition(m, o) != FALSE || changed;
    return changed;
}

LONG SourceEntry(const OEMDEV* o) { return GetTrayEntryIndex(nullptr, o->nDefaultSource, o); }

bool PerSourceType() {
    const ModelData* m = Model();
    return m && m->PaperSourceTraySetting && !m->MediaTypeDetail;
}

void StoreSourceType(OEMDEV* o) {
    const LONG at = SourceEntry(o);
    if (PerSourceType() && at >= 0 && at <= 10) o->PTInfoEach[at].nPaperType2 = o->nMediaType;
}

void LoadSourceType(HWND page, OEMDEV* o) {
    const LONG at = SourceEntry(o);
    if (!PerSourceType() || o->nDefaultSource == kAutoSource || at < 0 || at > 10) return;
    if (o->PTInfoEach[at].nPaperType2) o->nMediaType = o->PTInfoEach[at].nPaperType2;
    SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
}

bool ReadMediaType(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o || (m && m->MediaTypeDetail) || !HasControl(page, IDC_BASICS_MEDIA_TYPE_LIST)) return o != nullptr;
    const PageItem* item = SelectedItem(page, IDC_BASICS_MEDIA_TYPE_LIST);
    if (!item) return true;
    o->nMediaType = static_cast<SHORT>(item->code);
    StoreSourceType(o);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmMediaType = static_cast<DWORD>(item->code);
    return true;
}

bool ReadSource(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_IN_TRAY_LIST);
    if (!o || !item) return o != nullptr;
    o->nDefaultSource = static_cast<SHORT>(item->code);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmDefaultSource = static_cast<SHORT>(item->code);
    return true;
}

bool ReadCopies(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_COPIES_SPIN)) return o != nullptr;
    BOOL failed = FALSE;
    const LONG pos = static_cast<LONG>(SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
    if (IsPageInMyTab(param) && pos == 0) return true;
    o->nCopies = static_cast<WORD>(pos);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmCopies = static_cast<SHORT>(pos);
    return true;
}

// The typed copy count checked against the limits when the page is left.
bool CheckTypedCopies(HWND page) {
    if (!HasControl(page, IDC_BASICS_COPIES_EDIT)) return true;
    BOOL ok = FALSE;
    const LONG value = static_cast<LONG>(GetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, &ok, FALSE));
    LONG min, max;
    CopiesLimits(&min, &max);
    if (ok && value >= min && value <= max) return true;
    MsgBoxById(page, 1, 2, 11, MB_ICONWARNING | MB_OK, min, max);
    return false;
}

bool ReadChecks(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return false;
    if (HasControl(page, IDC_BASICS_COLLATE)) o->bCollate = IsChecked(page, IDC_BASICS_COLLATE) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_JOB_OFFSET)) o->bJobOffset = IsChecked(page, IDC_BASICS_JOB_OFFSET) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_PAPER_OPTION1)) o->bPaperOption1 = IsChecked(page, IDC_BASICS_PAPER_OPTION1) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_PAPER_OPTION2)) o->bPaperOption2 = IsChecked(page, IDC_BASICS_PAPER_OPTION2) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_FULL_BLEED)) o->nFullBleed = IsChecked(page, IDC_BASICS_FULL_BLEED) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_FULL_BLEED_POST_CARD)) o->bFullBleed_PostCard = IsChecked(page, IDC_BASICS_FULL_BLEED_POST_CARD) ? 1 : 0;
    return true;
}

bool ReadOutputMethod(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_OUTPUT_METHOD_LIST)) return o != nullptr;
    const PageItem* item = SelectedItem(page, IDC_BASICS_OUTPUT_METHOD_LIST);
    if (!item) return false;
    o->nOutputMethod = static_cast<BYTE>(item->code);
    return true;
}

bool ReadFeed(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_FEED_DIRECTION_LIST);
    if (!o || !item) return o != nullptr;
    o->nFeedDirection = static_cast<SHORT>(item->code);
    return true;
}

// ---- Showing the values -----------------------------------------------------------------------------

void ShowZoom(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return;
    LONG min, max;
    ZoomLimits(&min, &max);
    SetCheck(page, IDC_BASICS_ZOOM_AUTO, o->bScaleAuto != 0);
    SetCheck(page, IDC_BASICS_ZOOM_MANUAL, o->bScaleAuto == 0);
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(o->bScaleAuto ? 1 : min), max);
    LONG shown = o->nScale;
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(Model(), PublicDevMode(param), o);
        if (automatic > 0) shown = automatic;
    }
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETPOS32, 0, shown);
    if (HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) SetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, static_cast<UINT>(shown), TRUE);
}

void ShowValues(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o) return;
    SelectPaper(page, IDC_BASICS_PAPER_SIZE_LIST, o->nPaperSize, d ? d->nPaperSize : 0);
    SelectPaper(page, IDC_BASICS_OUT_PAPER_SIZE_LIST, o->nOutPaperSize, d ? d->nOutPaperSize : 0);
    SelectByCode(page, IDC_BASICS_IN_TRAY_LIST, o->nDefaultSource);
    SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
    SelectByCode(page, IDC_BASICS_OUTPUT_METHOD_LIST, o->nOutputMethod);
    SelectByCode(page, IDC_BASICS_FEED_DIRECTION_LIST, o->nFeedDirection);
    if (HasControl(page, IDC_BASICS_PAPER_PROFILE_LIST)) SetPaperProfileCombo(page, param);
    SetCheck(page, IDC_BASICS_PORTRAIT, o->nOrientation != 2);
    SetCheck(page, IDC_BASICS_LANDSCAPE, o->nOrientation == 2);
    SetCheck(page, IDC_BASICS_COLLATE, o->bCollate);
    SetCheck(page, IDC_BASICS_JOB_OFFSET, o->bJobOffset);
    SetCheck(page, IDC_BASICS_PAPER_OPTION1, o->bPaperOption1);
    SetCheck(page, IDC_BASICS_PAPER_OPTION2, o->bPaperOption2);
    SetCheck(page, IDC_BASICS_FULL_BLEED, o->nFullBleed != 0);
    SetCheck(page, IDC_BASICS_FULL_BLEED_POST_CARD, o->bFullBleed_PostCard);
    if (HasControl(page, IDC_BASICS_COPIES_SPIN)) SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETPOS32, 0, o->nCopies);
    if (HasControl(page, IDC_BASICS_COPIES_EDIT)) SetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, o->nCopies, FALSE);
    ShowZoom(page, param);
    const BOOL manual = o->bScaleAuto == 0;
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_EDIT, manual);
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_SPIN, manual);
}

ConstraintSheet SheetOf(const void* param) {
    const ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(param));
    const OEMDEV* o = Settings(param);
    if (!w) return {o, nullptr, 0, nullptr, 0};
    return {o, w->InCustom, w->nInCustomCount, w->OutCustom, w->nOutCustomCount};
}

// The constraint engine disables the controls of restricted features in its own pass; the page
// enables none of them again.
bool FeatureDisabled(LONG control) {
    const LONG feature = FindConstraintFeatureByControl(control);
    return feature > 0 && ConstraintFeatureTable[feature].bMarked != 0;
}

void FullBleedAvailability(HWND page, const void* param, bool clear) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    const ConstraintSheet sheet = SheetOf(param);
    if (clear && IsFullBleedConflict(&sheet)) o->nFullBleed = 0;
    if (m && m->FullBleedDepend && IsFullBleedPaperTooSmall(&sheet)) {
        if (HWND c = GetDlgItem(page, IDC_BASICS_FULL_BLEED)) EnableWindow(c, FALSE);
    } else {
        EnableIfVisible(page, IDC_BASICS_FULL_BLEED, !FeatureDisabled(2500));
    }
}

void ZoomFullBleedCoupling(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    if (m && m->FullBleedDepend && o->nFullBleed) {
        if (HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) SetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, 100, TRUE);
        for (int id : {IDC_BASICS_ZOOM_AUTO, IDC_BASICS_ZOOM_MANUAL, IDC_BASICS_ZOOM_MANUAL_EDIT, IDC_BASICS_ZOOM_MANUAL_SPIN, IDC_BASICS_LABEL_1067})
            if (HWND c = GetDlgItem(page, id)) EnableWindow(c, FALSE);
        return;
    }
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(m, PublicDevMode(param), o);
        if (automatic > 0 && HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) SetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, static_cast<UINT>(automatic), TRUE);
    }
    EnableIfVisible(page, IDC_BASICS_ZOOM_AUTO, TRUE);
}

bool FixedSecurePrint(const void* param) {
    return IsSecurePrintFixedOnPrinter(GetSessionPrinter(param), Model(), GetDevOption(param), ProcDeviceOptionTable()) !=
           FALSE;
}

bool AuthButtonBlocked(const void* param) {
    const ModelData* m = Model();
    const DEVOPTION* d = GetDevOption(param);
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    if (!m || !d || IsVistaOrLater() || !IsPrinterConnection(GetSessionPrinter(param)) || !m->EMFSpool ||
        !d->nEMFSpool)
        return false;
    return IsDevOptionValue(d, table, "DevUserAuthentication", "DevUserAuthentic_Engin") ||
           IsDevOptionValue(d, table, "DevUserAuthentication", "DevUserAuthentic_GeneralSV") ||
           IsDevOptionValue(d, table, "DevUserAuthentication", "DevUserAuthentic_InterSV") ||
           IsDevOptionValue(d, table, "DevAccountTrack", "DevAccountTrack_Ena");
}

}  // namespace

void UpdateBasicsControls(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    const BOOL manual = o->bScaleAuto == 0;
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_EDIT, manual);
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_SPIN, manual);
    EnablePaperTypeControls(page, param);
    UpdateDeviceLinkButton(page, param);
    if (HasControl(page, IDC_BASICS_AUTHENTICATION_SETTING)) EnableIfVisible(page, IDC_BASICS_AUTHENTICATION_SETTING, !AuthButtonBlocked(param) && !FeatureDisabled(2170));
    if (m && m->JobRetention)
        EnableIfVisible(page, IDC_BASICS_OUTPUT_METHOD_LIST, !FeatureDisabled(1138) && !FixedSecurePrint(param));
    const BOOL profileOff = m && m->EntryPaperName && m->EntryPaperType == 2 && o->nOutPaperSize == 357;
    EnableIfVisible(page, IDC_BASICS_PAPER_PROFILE, !profileOff);
    EnableIfVisible(page, IDC_BASICS_PAPER_PROFILE_LIST, !profileOff);
    if (m && m->OffsetSetting) EnableIfVisible(page, IDC_BASICS_OFFSET_SETTING, IsChecked(page, IDC_BASICS_JOB_OFFSET));
    EnableIfVisible(page, IDC_BASICS_ENTRY_NAME_SELECT, TRUE);
    const BOOL feedOff = m && m->FeedDirection && o->InTrayPPFValue.nPPFIndex != 0;
    EnableIfVisible(page, IDC_BASICS_FEED_DIRECTION, !feedOff);
    EnableIfVisible(page, IDC_BASICS_FEED_DIRECTION_LIST, !feedOff);
    FullBleedAvailability(page, param, false);
    DisableWithoutPermission(page, param, kSettingsControls);
    if (m && m->FullBleed_PostCard) {
        const FrameworkWorkArea* w = FrameworkArea(param);
        const bool ok = w && w->FullBleedPostcardOk == 1;
        EnableIfVisible(page, IDC_BASICS_FULL_BLEED_POST_CARD, ok);
        if (HWND icon = GetDlgItem(page, IDC_BASICS_FULL_BLEED_POST_CARD_ICON)) ShowWindow(icon, ok ? SW_HIDE : SW_SHOW);
    }
}

namespace {

void Refresh(HWND page, const void* param) {
    UpdateBasicsControls(page, param);
    RefreshPreviewPane(page);
}

void Repaint(HWND page, int id) {
    if (HWND c = GetDlgItem(page, id)) InvalidateRect(c, nullptr, TRUE);
}

ChangeRoad Road(HWND page, const void* param, WORD control, WORD hint = kHook) {
    ChangeRoad r{page, param, g_toolTip, control, hint};
    return r;
}

INT_PTR Init(HWND page, const void* param);
INT_PTR SetActive(HWND page, const void* param);

// Runs the activation refresh again (after a popup that changed settings).
void Reactivate(HWND page, const void* param) { SetActive(page, param); }

// True when this selection notice is the second of one held Enter key.
bool EnterRepeat(bool& guard) {
    if (!(GetKeyState(VK_RETURN) & 0x8000)) return false;
    const bool wasSet = guard;
    guard = !guard;
    return wasSet;
}

LONG Popup(HWND page, const void* param, WORD id, DLGPROC proc) {
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    return answer;
}

INT_PTR OnPaperSize(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_PAPER_SIZE_LIST);
    if (!o || !item) return 1;
    const SHORT oldCode = o->nPaperSize;
    const bool repeat = EnterRepeat(g_enterPaper);
    std::vector<Member> kept{OEM_MEMBER(o, nPaperSize), OEM_MEMBER(o, sizInUserDefPaperMM),
                             OEM_MEMBER(o, sizInUserDefPaperIN), OEM_MEMBER(o, sizServerPaper)};
    std::vector<std::vector<BYTE>> copies;
    for (const Member& m : kept) copies.emplace_back(static_cast<BYTE*>(m.at), static_cast<BYTE*>(m.at) + m.size);
    auto restore = [&] {
        for (size_t i = 0; i < kept.size(); ++i) std::memcpy(kept[i].at, copies[i].data(), kept[i].size);
        SelectByCode(page, IDC_BASICS_PAPER_SIZE_LIST, o->nPaperSize);
        UpdatePaperDimensions(param);
    };
    bool popupAccepted = false;
    if (item->code == kUserSize) {
        if (!repeat) {
            SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0);
            o->nPaperSize = kUserSize;
            if (Popup(page, param, 151, CustomSizeDlgProc) == 1) {
                popupAccepted = true;
            } else {
                restore();
                return 1;
            }
        }
        ReadPaperSize(page, param);
    } else {
        if (item->code == oldCode) return 1;
        ReadPaperSize(page, param);
    }
    if (!repeat) {
        HoldPaperViewValue(param, HELD_PAPER_SIZE, oldCode);
        const LONG answer = PageConstraints(page, g_toolTip, 1000);
        ReleaseHeldValues(param);
        if (RefusedAnswer(answer)) {
            restore();
            if (popupAccepted) Reactivate(page, param);
            else PageConstraints(page, g_toolTip, 0);
        }
    }
    if (IsEnterKeyFree(page, param)) ShowHintText(page, param, kHook, TRUE);
    if (o->nPaperSize != oldCode || popupAccepted) {
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
        MarkChanged(page, param, true);
    }
    FullBleedAvailability(page, param, true);
    ZoomFullBleedCoupling(page, param);
    if (o->bScaleAuto) ShowZoom(page, param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnOutPaperSize(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_OUT_PAPER_SIZE_LIST);
    if (!o || !item) return 1;
    const SHORT oldCode = o->nOutPaperSize;
    if (EnterRepeat(g_enterOutPaper)) {
        MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
        return 1;
    }
    if (item->code == oldCode && item->code != kUserSize) return 1;
    if (item->code == kUserSize) {
        SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0x02);
        const LONG answer = Popup(page, param, 151, CustomSizeDlgProc);
        SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0);
        if (answer != 1) {
            SelectPaper(page, IDC_BASICS_OUT_PAPER_SIZE_LIST, oldCode, oldCode);
            return 1;
        }
    }
    RunChange(Road(page, param, IDC_BASICS_OUT_PAPER_SIZE_LIST),
              {OEM_MEMBER(o, nOutPaperSize), OEM_MEMBER(o, sizOutPaper), OEM_MEMBER(o, sizOutUserDefPaperMM)},
              ReadOutPaperSize,
              [](HWND p, const void* s) {
                  SelectByCode(p, IDC_BASICS_OUT_PAPER_SIZE_LIST, Settings(s)->nOutPaperSize);
                  UpdatePaperDimensions(s);
              },
              {HeldPaper(HELD_OUT_PAPER_SIZE, oldCode)});
    MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
    if (o->nOutPaperSize != oldCode) {
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnZoomMode(HWND page, const void* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const BYTE old = o->bScaleAuto;
    RunChange(Road(page, param, static_cast<WORD>(id), static_cast<WORD>(id)), {OEM_MEMBER(o, bScaleAuto)},
              ReadZoomMode, ShowZoom);
    if (o->bScaleAuto != old) {
        LONG min, max;
        ZoomLimits(&min, &max);
        if (!o->bScaleAuto && (o->nScale < min || o->nScale > max)) o->nScale = 100;
        ShowZoom(page, param);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnZoomTyped(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    // The page itself writes the edit while it shows the settings.
    if (!o || o->bScaleAuto || g_refreshing) return 1;
    const SHORT old = o->nScale;
    ReadZoomValue(page, param, false);
    if (o->nScale != old) {
        MarkChanged(page, param, true);
        Refresh(page, param);
        ValidateCtrlRect(param, page, 1206);
    }
    return 1;
}

INT_PTR OnZoomLeft(HWND page, const void* param) {
    if (PageConstraints(page, g_toolTip, 1033, 1206) == 100) {
        FocusDlgItem(page, IDC_BASICS_ZOOM_MANUAL_EDIT);
        SetDlgMsgResultTrue(page, param);
        return 1;
    }
    ShowHintText(page, param, kHook, TRUE);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCopies(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    // While the page fills its own controls the count shown comes from the settings: the up-down's
    // first range (1) must not be read back as the copy count.
    if (!o || g_refreshing) return 1;
    const WORD old = o->nCopies;
    ReadCopies(page, param);
    if (!g_refreshing && PageConstraints(page, g_toolTip, 1011, 1012) == 100) {
        o->nCopies = old;
        SetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, old, FALSE);
        FocusDlgItem(page, IDC_BASICS_COPIES_EDIT);
        SetDlgMsgResultTrue(page, param);
    }
    if (o->nCopies != old) MarkChanged(page, param, true);
    UpdateBasicsControls(page, param);
    RefreshPreviewPane(IsPageInMyTab(param) ? GetParent(page) : page);
    ValidateCtrlRect(param, page, 1012);
    return 1;
}

INT_PTR OnOrientation(HWND page, const void* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const BYTE old = o->nOrientation;
    RunChange(Road(page, param, static_cast<WORD>(id)), {OEM_MEMBER(o, nOrientation)}, ReadOrientation,
              [](HWND p, const void* s) {
                  SetCheck(p, IDC_BASICS_PORTRAIT, Settings(s)->nOrientation != 2);
                  SetCheck(p, IDC_BASICS_LANDSCAPE, Settings(s)->nOrientation == 2);
              },
              {HeldPaper(HELD_ORIENTATION, old)});
    if (o->nOrientation != old && NormalizeForOrientation(param)) MarkChanged(page, param, true);
    Repaint(page, IDC_BASICS_BUTTON_1211);
    Refresh(page, param);
    return 1;
}

INT_PTR OnMediaType(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    RunChange(Road(page, param, IDC_BASICS_MEDIA_TYPE_LIST), {OEM_MEMBER(o, nMediaType), OEM_MEMBER(o, PTInfoEach)}, ReadMediaType,
              [](HWND p, const void* s) { SelectByCode(p, IDC_BASICS_MEDIA_TYPE_LIST, Settings(s)->nMediaType); });
    Refresh(page, param);
    return 1;
}

INT_PTR OnSource(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const SHORT old = o->nDefaultSource;
    RunChange(Road(page, param, IDC_BASICS_IN_TRAY_LIST), {OEM_MEMBER(o, nDefaultSource), OEM_MEMBER(o, nMediaType)},
              [](HWND p, const void* s) {
                  if (!ReadSource(p, s)) return false;
                  LoadSourceType(p, Settings(s));
                  return true;
              },
              [](HWND p, const void* s) {
                  SelectByCode(p, IDC_BASICS_IN_TRAY_LIST, Settings(s)->nDefaultSource);
                  SelectByCode(p, IDC_BASICS_MEDIA_TYPE_LIST, Settings(s)->nMediaType);
              },
              {HeldPrinter(HELD_DEFAULT_SOURCE, old)});
    CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
    if (o->nDefaultSource != old) LoadSourceType(page, o);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCheck(HWND page, const void* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const bool bleed = id == IDC_BASICS_FULL_BLEED || id == IDC_BASICS_FULL_BLEED_POST_CARD;
    auto show = [](HWND p, const void* s) {
        const OEMDEV* x = Settings(s);
        SetCheck(p, IDC_BASICS_COLLATE, x->bCollate);
        SetCheck(p, IDC_BASICS_JOB_OFFSET, x->bJobOffset);
        SetCheck(p, IDC_BASICS_PAPER_OPTION1, x->bPaperOption1);
        SetCheck(p, IDC_BASICS_PAPER_OPTION2, x->bPaperOption2);
        SetCheck(p, IDC_BASICS_FULL_BLEED, x->nFullBleed != 0);
        SetCheck(p, IDC_BASICS_FULL_BLEED_POST_CARD, x->bFullBleed_PostCard);
    };
    RunChange(Road(page, param, static_cast<WORD>(id), bleed ? 200 : kHook),
              {OEM_MEMBER(o, bCollate), OEM_MEMBER(o, bJobOffset), OEM_MEMBER(o, bPaperOption1),
               OEM_MEMBER(o, bPaperOption2), OEM_MEMBER(o, nFullBleed), OEM_MEMBER(o, bFullBleed_PostCard)},
              ReadChecks, show);
    if (id == IDC_BASICS_COLLATE || id == IDC_BASICS_PAPER_OPTION1 || id == IDC_BASICS_PAPER_OPTION2) Repaint(page, IDC_BASICS_BUTTON_1203);
    if (id == IDC_BASICS_JOB_OFFSET) Repaint(page, IDC_BASICS_BUTTON_1145);
    if (bleed) ZoomFullBleedCoupling(page, param);
    Refresh(page, param);
    return 1;
}

bool MethodNeedsPopup(const void* param, const OEMDEV* o) {
    const ModelData* m = Model();
    if (!m) return false;
    switch (o->nOutputMethod) {
        case 3: {
            const DEVOPTION* d = GetDevOption(param);
            BYTE password[80] = {};
            std::memcpy(password, o->bySecPassword, sizeof o->bySecPassword);
            const LONG length = o->nSecPasswordLen > 0
                                    ? DecryptUIPassword(GetSessionPrinter(param), password, o->nSecPasswordLen,
                                                        sizeof password)
                                    : 0;
            for (volatile BYTE& b : password) b = 0;
            const bool noId = m->SecurePrintId == 1 && o->szSecurePrintId[0] == 0;
            if (d && d->nPopupUserSettingDlg == 0 && d->nSecurePrintModeChoice) return noId || length <= 0;
            return noId;
        }
        case 7:
        case 8: return m->BoxSave && o->szBoxNum[0] == 0;
        case 15:
        case 16: return m->HDDSave != 0;
        default: return false;
    }
}

INT_PTR OnOutputMethod(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const BYTE old = o->nOutputMethod;
    const bool repeat = EnterRepeat(g_enterMethod);
    RunChange(Road(page, param, IDC_BASICS_OUTPUT_METHOD_LIST), {OEM_MEMBER(o, nOutputMethod)}, ReadOutputMethod,
              [](HWND p, const void* s) { SelectByCode(p, IDC_BASICS_OUTPUT_METHOD_LIST, Settings(s)->nOutputMethod); });
    if (o->nOutputMethod != old && !repeat && MethodNeedsPopup(param, o)) {
        SetPopupBits(param, kUserSettingBits,
                     o->nOutputMethod == 3 ? FRAMEWORK_FLAG_USER_SETTING_OUTPUT3 : FRAMEWORK_FLAG_USER_SETTING_OTHER);
        SetPopupPreviewMode(param, TRUE);
        const LONG answer = MyDialogBoxUserSetting(page, reinterpret_cast<LPARAM>(param));
        SetPopupPreviewMode(param, FALSE);
        SetPopupBits(param, kUserSettingBits, 0);
        if (answer == 1) {
            MarkChanged(page, param, true);
        } else {
            o->nOutputMethod = old;
            SelectByCode(page, IDC_BASICS_OUTPUT_METHOD_LIST, old);
        }
    }
    CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
    Refresh(page, param);
    return 1;
}

INT_PTR OnFeed(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    RunChange(Road(page, param, IDC_BASICS_FEED_DIRECTION_LIST), {OEM_MEMBER(o, nFeedDirection)}, ReadFeed,
              [](HWND p, const void* s) { SelectByCode(p, IDC_BASICS_FEED_DIRECTION_LIST, Settings(s)->nFeedDirection); });
    Refresh(page, param);
    return 1;
}

// The profile chosen in 3339: its block becomes the in-tray profile.
bool ReadPaperProfile(HWND page, const void* param) {
    HWND combo = GetDlgItem(page, IDC_BASICS_PAPER_PROFILE_LIST);
    const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (at < 0) return false;
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    if (data == CB_ERR || data == 0) return false;
    OEMDEV* o = Settings(param);
    const auto* e = reinterpret_cast<const PaperProfileEntry*>(data);
    std::memcpy(reinterpret_cast<BYTE*>(o) + offsetof(OEMDEV, InTrayPPFValue),
                reinterpret_cast<const BYTE*>(e) + offsetof(PaperProfileEntry, Value), sizeof(OemPaperProfile));
    // A profile can carry a postcard size.
    CheckFullBleedPostcard(param);
    SetCheck(page, IDC_BASICS_FULL_BLEED_POST_CARD, o->bFullBleed_PostCard);
    return true;
}

INT_PTR OnPaperProfile(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    RunChange(Road(page, param, IDC_BASICS_PAPER_PROFILE_LIST), {OEM_MEMBER(o, InTrayPPFValue), OEM_MEMBER(o, bFullBleed_PostCard)},
              ReadPaperProfile, [](HWND p, const void* s) {
                  SetPaperProfileCombo(p, s);
                  SetCheck(p, IDC_BASICS_FULL_BLEED_POST_CARD, Settings(s)->bFullBleed_PostCard);
              });
    FullBleedAvailability(page, param, false);
    ZoomFullBleedCoupling(page, param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnUserSetting(HWND page, const void* param) {
    SetPopupBits(param, kUserSettingBits, 0);
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBoxUserSetting(page, reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    if (answer == 1) MarkChanged(page, param, true);
    SetPopupBits(param, kUserSettingBits, 0);
    Refresh(page, param);
    return 1;
}

INT_PTR OnAuthentication(HWND page, const void* param) {
    RefreshAuthFromDevice(page, param);
    if (!IsDevUserAuthenticInterSV(param)) {
        ClearControlTips(FrameworkArea(param), page);
        if (Popup(page, param, 2171, UserAuthenticDlgProc) == 1) {
            NotifySheetChanged(page, param);
            UpdateBasicsControls(page, param);
        }
        RefreshPreviewPane(page);
        if (IsPageInMyTab(param)) SetMyTabComboListTips(page, param);
        else RearmBasicsTips(page, param);
    } else if (ShowMiddleServerAuthentic(page, param) == 1) {
        NotifySheetChanged(page, param);
        Refresh(page, param);
    }
    return 1;
}

// After a popup closed with its result: on OK the media type shown follows the settings (when asked)
// and the sheet learns of the change; then the page is shown again.
INT_PTR AfterPopup(HWND page, const void* param, OEMDEV* o, INT_PTR result, bool resyncType) {
    if (result == 1) {
        if (resyncType) {
            SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
            LoadSourceType(page, o);
        }
        MarkChanged(page, param, true);
    }
    Reactivate(page, param);
    UpdateBasicsControls(page, param);
    return 1;
}

INT_PTR OnPopupAndRefresh(HWND page, const void* param, WORD id, DLGPROC proc, bool resyncType) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    return AfterPopup(page, param, o, Popup(page, param, id, proc), resyncType);
}

INT_PTR OnDefaultPaper(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    StoreSourceType(o);
    const INT_PTR result = Popup_DefaultPaperDlg(page, param);
    const ModelData* m = Model();
    return AfterPopup(page, param, o, result, !m || !m->MediaTypeDetail);
}

INT_PTR OnEntryNameSelect(HWND page, const void* param) {
    const ModelData* m = Model();
    if (m && m->EntryPaperType == 1) {
        GetEntryNameForPaper1(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
        if (Popup(page, param, 3002, EntryNameSelectDlgProc) == 2) {
            CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
            InitEntryPaperNameCombo(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
        } else {
            Reactivate(page, param);
        }
    } else if (m && m->EntryPaperType == 2) {
        Popup(page, param, 3002, PaperProfileSelectDlgProc);
        Reactivate(page, param);
    }
    return 1;
}

INT_PTR OnDefaults(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!o || !d) return 1;
    FocusDlgItem(page, IDC_LAYOUT_POPUPS3_DEFAULT);
    bool changed = false;
    auto take = [&](Member member, const void* from) {
        if (std::memcmp(member.at, from, member.size) == 0) return;
        std::memcpy(member.at, from, member.size);
        changed = true;
    };
    const auto* def = reinterpret_cast<const BYTE*>(d);
#define TAKE(field)                                              \
    take(OEM_MEMBER(o, field), def + offsetof(OEMDEV, field))
    if (HasControl(page, IDC_BASICS_FULL_BLEED)) TAKE(nFullBleed);
    if (HasControl(page, IDC_BASICS_PAPER_SIZE_LIST)) TAKE(nPaperSize);
    if (HasControl(page, IDC_BASICS_OUT_PAPER_SIZE_LIST)) {
        TAKE(nOutPaperSize);
        TAKE(nOutputMode);
    }
    TAKE(byUnitInUserDefPaper);
    TAKE(byUnitOutUserDefPaper);
    if (HasControl(page, IDC_BASICS_IN_TRAY_LIST)) TAKE(nDefaultSource);
    if (!m || !m->PaperSourceTraySetting || HasControl(page, IDC_BASICS_IN_TRAY_LIST) || o->nDefaultSource == kAutoSource) TAKE(nMediaType);
    if (HasControl(page, IDC_BASICS_COPIES_EDIT)) {
        BOOL ok = FALSE;
        if (GetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, &ok, FALSE) != d->nCopies) changed = true;
        TAKE(nCopies);
    }
    if (HasControl(page, IDC_BASICS_COLLATE)) TAKE(bCollate);
    if (HasControl(page, IDC_BASICS_JOB_OFFSET)) TAKE(bJobOffset);
    if (HasControl(page, IDC_BASICS_PORTRAIT) && o->nOrientation != d->nOrientation) {
        TAKE(nOrientation);
        NormalizeForOrientation(param);
    }
    if (HasControl(page, IDC_BASICS_ZOOM_AUTO)) TAKE(bScaleAuto);
    if (!o->bScaleAuto && HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) TAKE(nScale);
    if (HasControl(page, IDC_BASICS_OUTPUT_METHOD_LIST) && !FixedSecurePrint(param)) TAKE(nOutputMethod);
    if (HasControl(page, IDC_BASICS_PAPER_OPTION1)) TAKE(bPaperOption1);
    if (HasControl(page, IDC_BASICS_PAPER_OPTION2)) TAKE(bPaperOption2);
    if (HasControl(page, IDC_BASICS_FEED_DIRECTION_LIST)) TAKE(nFeedDirection);
    if (HasControl(page, IDC_BASICS_FULL_BLEED_POST_CARD)) TAKE(bFullBleed_PostCard);
#undef TAKE
    if (changed) {
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        PageConstraints(page, g_toolTip, 0);
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
        MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
        ShowHintText(page, param, kHook, TRUE);
    }
    bool scaleChanged = false;
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(m, PublicDevMode(param), o);
        if (automatic > 0 && automatic != o->nScale) {
            o->nScale = static_cast<SHORT>(automatic);
            scaleChanged = true;
        }
    }
    UpdatePaperDimensions(param);
    ShowValues(page, param);
    Repaint(page, IDC_BASICS_BUTTON_1203);
    Repaint(page, IDC_BASICS_BUTTON_1145);
    Repaint(page, IDC_BASICS_BUTTON_1211);
    if (changed || scaleChanged) MarkChanged(page, param, true);
    FullBleedAvailability(page, param, false);
    ZoomFullBleedCoupling(page, param);
    Refresh(page, param);
    return 1;
}

INT_PTR Command(HWND page, const void* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    if (code == CBN_SELENDOK) {
        switch (id) {
            case IDC_BASICS_PAPER_SIZE_LIST: return OnPaperSize(page, param);
            case IDC_BASICS_OUT_PAPER_SIZE_LIST: return OnOutPaperSize(page, param);
            case IDC_BASICS_MEDIA_TYPE_LIST: return OnMediaType(page, param);
            case IDC_BASICS_IN_TRAY_LIST: return OnSource(page, param);
            case IDC_BASICS_OUTPUT_METHOD_LIST: return OnOutputMethod(page, param);
            case IDC_BASICS_FEED_DIRECTION_LIST: return OnFeed(page, param);
            case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST:
                if (!GetEntryNameForPaper1(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST)) return 0;
                Refresh(page, param);
                return 1;
            case IDC_BASICS_PAPER_PROFILE_LIST: return OnPaperProfile(page, param);
            default: return 0;
        }
    }
    if (code == CBN_CLOSEUP && (id == IDC_BASICS_OUTPUT_METHOD_LIST || id == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST || id == IDC_BASICS_PAPER_PROFILE_LIST)) {
        DestroyComboTip(param);
        return 1;
    }
    if (id == IDC_BASICS_COPIES_EDIT) return code == EN_CHANGE ? OnCopies(page, param) : code == EN_KILLFOCUS ? 1 : 0;
    if (id == IDC_BASICS_ZOOM_MANUAL_EDIT) return code == EN_CHANGE ? OnZoomTyped(page, param) : code == EN_KILLFOCUS ? OnZoomLeft(page, param) : 0;
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case IDC_BASICS_COLLATE: case IDC_BASICS_JOB_OFFSET: case IDC_BASICS_PAPER_OPTION1: case IDC_BASICS_PAPER_OPTION2: case IDC_BASICS_FULL_BLEED: case IDC_BASICS_FULL_BLEED_POST_CARD: return OnCheck(page, param, id);
        case IDC_BASICS_PORTRAIT: case IDC_BASICS_LANDSCAPE: return OnOrientation(page, param, id);
        case IDC_BASICS_ZOOM_AUTO: case IDC_BASICS_ZOOM_MANUAL: return OnZoomMode(page, param, id);
        case IDC_LAYOUT_POPUPS3_DEFAULT: return OnDefaults(page, param);
        case IDC_MYTAB_SAVE_EASY_SET: case IDC_MYTAB_EDIT_EASY_SET: UpdateBasicsControls(page, param); return 1;
        case IDC_BASICS_USER_SETTING: return OnUserSetting(page, param);
        case IDC_BASICS_AUTHENTICATION_SETTING: return OnAuthentication(page, param);
        case IDC_BASICS_OFFSET_SETTING: return OnPopupAndRefresh(page, param, 217, OffsetSettingDlgProc, false);
        case IDC_BASICS_ENTRY_NAME_SELECT: return OnEntryNameSelect(page, param);
        case IDC_BASICS_DEFAULT_MEDIA_TYPE: return OnDefaultPaper(page, param);
        case IDC_BASICS_TRAYS: return OnPopupAndRefresh(page, param, 130, PaperSettingDlgProc, true);
        case IDC_BASICS_AUTO_TRAY: return OnPopupAndRefresh(page, param, 164, AutoTrayPaperDlgProc, false);
        default: return 0;
    }
}

INT_PTR Init(HWND page, const void* param);

BOOL KillActive(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    g_validating = true;
    int focus = 0;
    bool ok = true;
    if (!ReadPaperSize(page, param)) ok = false, focus = IDC_BASICS_PAPER_SIZE_LIST;
    if (ok) ReadOutPaperSize(page, param), ReadZoomMode(page, param);
    if (ok && !ReadZoomValue(page, param, g_validating)) ok = false, focus = IDC_BASICS_ZOOM_MANUAL_EDIT;
    if (ok) ReadOrientation(page, param);
    if (ok && o && m && m->MediaTypeDetail) {
        const LONG at = SourceEntry(o);
        if (o->nDefaultSource == kAutoSource) o->nMediaType = o->PTInfoAuto.nPaperType2;
        else if (at >= 0 && at <= 10) o->nMediaType = o->PTInfoEach[at].nPaperType2;
        else ok = false;
    } else if (ok) {
        ReadMediaType(page, param);
    }
    if (ok) ReadSource(page, param);
    if (ok && !CheckTypedCopies(page)) ok = false, focus = IDC_BASICS_COPIES_EDIT;
    if (ok) ReadCopies(page, param);
    if (ok && (!ReadChecks(page, param) || !ReadOutputMethod(page, param))) ok = false;
    if (ok && CheckEnvelopeFusingUnitDepend(GetDevOption(param), o, 1) == 2) ok = false;
    if (focus) FocusDlgItem(page, focus);
    g_validating = false;
    ClearControlTips(FrameworkArea(param), page);
    return ok ? FALSE : TRUE;
}

void Apply(HWND, const void* param) { UpdatePaperDimensions(param); }

INT_PTR DrawItem(HWND page, const void* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    const OEMDEV* o = param ? Settings(param) : nullptr;
    switch (item->CtlID) {
        case IDC_LAYOUT_POPUPS3_PICTURE_1235:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case IDC_MYTAB_PICTURE_1123: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case IDC_LAYOUT_POPUPS3_BUTTON_1015: DrawBitmapItem(page, item); return 1;
        case IDC_BASICS_PAPER_SIZE_LIST: case IDC_BASICS_MEDIA_TYPE_LIST: case IDC_BASICS_IN_TRAY_LIST: case IDC_BASICS_OUT_PAPER_SIZE_LIST: DrawPageItem(item); return 1;
        // Their items are profile and entry-paper records, drawn with their stop marks.
        case IDC_BASICS_PAPER_PROFILE_LIST: case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST: DrawPaperProfileItem(nullptr, item); return 1;
        case IDC_BASICS_FEED_DIRECTION_LIST: {
            const auto* p = reinterpret_cast<const PageItem*>(item->itemData);
            DrawPageItem(item, p && item->itemID != static_cast<UINT>(-1) ? (p->code == 1 ? 1139 : 1140) : 0);
            return 1;
        }
        case IDC_BASICS_OUTPUT_METHOD_LIST: {
            DrawItemBackground(item);
            const auto* p = reinterpret_cast<const PageItem*>(item->itemData);
            if (p && item->itemID != static_cast<UINT>(-1)) {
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
        case IDC_BASICS_BUTTON_1211:
            if (o) DrawPagePicture(item, o->nOrientation == 2 ? 408 : 192, o->nOrientation == 2 ? 409 : 193);
            return 1;
        case IDC_BASICS_BUTTON_1203:
            if (o) DrawPagePicture(item, o->bCollate ? 194 : 196, o->bCollate ? 195 : 197);
            return 1;
        case IDC_BASICS_BUTTON_1145:
            if (o) DrawPagePicture(item, o->bJobOffset ? 6073 : 6075, o->bJobOffset ? 6074 : 6076);
            return 1;
        case IDC_BASICS_BUTTON_1141: DrawPagePicture(item, 431, 432); return 1;
        case IDC_BASICS_MEDIA_TYPE_ICON: DrawPagePicture(item, 198, 199); return 1;
        case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON:
        case IDC_BASICS_PAPER_PROFILE_ICON: {
            const ModelData* m = Model();
            if (m && m->EntryPaperType == (item->CtlID == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON ? 1 : 2))
                ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        }
        case IDC_BASICS_IN_TRAY_ICON: case IDC_BASICS_COLLATE_ICON: case IDC_BASICS_ZOOM_ICON: case IDC_BASICS_OUTPUT_METHOD_ICON: case IDC_BASICS_PAPER_OPTION1_ICON: case IDC_BASICS_PAPER_OPTION2_ICON: case IDC_BASICS_JOB_OFFSET_ICON: case 2260: case IDC_BASICS_AUTHENTICATION_SETTING_ICON:
        case IDC_BASICS_FULL_BLEED_ICON: case IDC_BASICS_FULL_BLEED_POST_CARD_ICON: case IDC_BASICS_FEED_DIRECTION_ICON:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case IDC_BASICS_PAPER_SIZE_LIST: case IDC_BASICS_MEDIA_TYPE_LIST: case IDC_BASICS_IN_TRAY_LIST: case IDC_BASICS_OUT_PAPER_SIZE_LIST: case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST: case IDC_BASICS_PAPER_PROFILE_LIST: case IDC_BASICS_FEED_DIRECTION_LIST: return 16;
        case IDC_BASICS_OUTPUT_METHOD_LIST: return 32;
        default: return 0;
    }
}

void Rearm(HWND page, const void* param) { RearmBasicsTips(page, param); }

const DocPage kPage = {200, kHook, 1, 1000, kHelp, true, true, true, &g_toolTip, Init, Command, SetActive,
                       KillActive, Apply, DrawItem, ItemHeight, nullptr, Rearm};

INT_PTR Init(HWND page, const void* param) {
    g_refreshing = true;
    InitDocPage(kPage, page, param, "Property_1", kFitButtons, true);
    ShowHintText(page, param, kHook, TRUE);
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    LONG min, max;
    ZoomLimits(&min, &max);
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(min, max)), 0);
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_BASICS_ZOOM_MANUAL_EDIT)), 0);
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(o && o->bScaleAuto ? 1 : min), max);
    FormatDlgItemRange(page, IDC_BASICS_ZOOM, static_cast<DWORD>(min), static_cast<DWORD>(max));
    if (HasControl(page, IDC_BASICS_LABEL_1067)) SetDlgItemTextW(page, IDC_BASICS_LABEL_1067, u"%");
    LONG cmin, cmax;
    CopiesLimits(&cmin, &cmax);
    SendDlgItemMessageW(page, IDC_BASICS_COPIES_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(cmin, cmax)), 0);
    SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_BASICS_COPIES_EDIT)), 0);
    if (SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_GETBASE, 0, 0) != 10) SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(cmin), cmax);
    FormatCopiesRange(page, PageDispTable("Property_1"), cmin, cmax);
    DisableWithoutPermission(page, param, kSettingsControls);
    for (const int* id = kAvailabilityHidden; *id; ++id)
        if (!IsMyTabItemAvailable(*id, param))
            if (HWND c = GetDlgItem(page, *id)) ShowWindow(c, SW_HIDE);
    if (!m || !m->EntryPaperName)
        for (int id : {IDC_BASICS_ENTRY_NAME_SELECT, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON})
            if (HWND c = GetDlgItem(page, id)) ShowWindow(c, SW_HIDE);
    if (!m || !m->DefMediaType_DocPaper1)
        if (HWND c = GetDlgItem(page, IDC_BASICS_DEFAULT_MEDIA_TYPE)) ShowWindow(c, SW_HIDE);
    for (int id : {IDC_BASICS_AUTO_TRAY, IDC_BASICS_MEDIA_TYPE, IDC_BASICS_MEDIA_TYPE_LIST, IDC_BASICS_OFFSET_SETTING, IDC_BASICS_MEDIA_TYPE_ICON}) ShowDlgItem(page, id, IsMyTabItemAvailable(id, param));
    ResetComboTipState(param);
    g_refreshing = false;
    return 0;
}

INT_PTR SetActive(HWND page, const void* param) {
    g_refreshing = true;
    FocusSheetTabs(page);
    OEMDEV* o = Settings(param);
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 1, 0, 0x3F);
    } else {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        if (o) StoreSourceType(o);
    }
    CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
    MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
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
    ShowValues(page, param);
    if (!IsMyTabEnabled(page)) {
        const ModelData* m = Model();
        bool changed = ResetSessionLayout(param) != FALSE;
        changed = ResetSessionDuplex(param) != FALSE || changed;
        changed = NormalizeSessionBinding(m, param) != FALSE || changed;
        if (o) {
            changed = NormalizeEdgeByOrientation(o) != FALSE || changed;
            changed = NormalizeSheetKindSetting(m, o) != FALSE || changed;
        }
        if (changed) {
            SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
            MarkEasySetChanged(page, param);
        }
    }
    FullBleedAvailability(page, param, true);
    ZoomFullBleedCoupling(page, param);
    UpdateBasicsControls(page, param);
    g_refreshing = false;
    if (IsPageInMyTab(param)) SetMyTabComboListTips(page, param);
    else RearmBasicsTips(page, param);
    return 0;
}

}  // namespace

void FormatCopiesRange(HWND page, const DispStringEntry* table, LONG min, LONG max) {
    if (!HasControl(page, IDC_BASICS_N1_9999)) return;
    WCHAR format[DISP_STRING_CHARS] = u"[%d...%d]";
    for (const DispStringEntry* e = table; e && e->nIds[0] != 0; ++e)
        if (e->nIds[0] == -1 && StartsWithNoCase(e->szKey, "CopiesRange")) {
            if (e->szText[0]) CopyWide(format, e->szText, DISP_STRING_CHARS);
            break;
        }
    WCHAR text[128] = {};
    wsprintfW(text, format, static_cast<int>(min), static_cast<int>(max));
    SetDlgItemTextW(page, IDC_BASICS_N1_9999, text);
}

void RearmBasicsTips(HWND page, const void* param) {
    if (!BeginComboListTips(param, page, 3)) return;
    for (int id : {IDC_BASICS_OUTPUT_METHOD_LIST, IDC_BASICS_PAPER_PROFILE_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST}) AddComboListTip(param, page, id);
}

DRVEXPORT INT_PTR WINAPI Prc_DocPaper1Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
