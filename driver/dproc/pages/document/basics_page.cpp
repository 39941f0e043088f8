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
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1069, DWORD(-1)}, {1135, DWORD(-1)},
    {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1131, 9570},     {1132, 9570},
    {1133, 9580},      {1134, 9590},      {1140, 1110},      {1136, 1110},      {1138, 1110},
    {1285, 1130},      {1063, 1010},      {1211, 1010},      {1020, 1020},      {1023, 1030},
    {1001, 1040},      {1000, 1040},      {1141, 1050},      {1036, 1050},      {1040, 1050},
    {2500, 1055},      {1178, 1060},      {1115, 1060},      {1227, 1060},      {1228, 1060},
    {1033, 1060},      {1206, 1060},      {1067, 1060},      {1064, 1090},      {1011, 1090},
    {1012, 1090},      {1126, 1090},      {1111, 1100},      {1203, 1100},      {1014, 1100},
    {1145, 1140},      {1018, 1140},      {2242, 1140},      {3051, 1145},      {1005, 1080},
    {1003, 1080},      {1108, 1080},      {1110, 1070},      {1008, 1070},      {1006, 1070},
    {3070, 1075},      {3102, 1075},      {3014, 1075},      {1898, 1160},      {1287, 1150},
    {1195, 1135},      {1193, 1135},      {1196, 1136},      {1194, 1136},      {2170, 1132},
    {2504, 1132},      {1201, 9520},      {3010, 9810},      {1032, 9510},      {1130, 11000},
    {3150, 9800},      {3340, 1051},      {3338, 1051},      {3339, 1051},      {3299, 40022},
    {3351, 1502},      {3352, 1502},      {3353, 1502},      {0, 0}};

const int kSettingsControls[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040, 1063,
                                 1020, 1023, 1005, 1003, 1008, 1006, 1064, 1011, 1012, 1126, 1014, 1018,
                                 3051, 1178, 1227, 1228, 1033, 1206, 1067, 1136, 1138, 1032, 0};
const int kFitButtons[] = {1014, 3051, 0};
const int kAvailabilityHidden[] = {1193, 1195, 1194, 1196, 3010, 3102, 3014, 3070, 3338, 3339,
                                   2242, 1145, 1018, 1287, 2504, 2170, 1140, 1136, 1138, 1285,
                                   1111, 1203, 1014, 2600, 2500, 3300, 3299, 3351, 3352, 3353, 0};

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
    if (!HasControl(page, 1000)) return true;
    const PageItem* item = SelectedItem(page, 1000);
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
    if (!HasControl(page, 1040)) return true;
    const PageItem* item = SelectedItem(page, 1040);
    OEMDEV* o = Settings(param);
    if (!o) return false;
    if (item) o->nOutPaperSize = static_cast<SHORT>(item->code);
    UpdatePaperDimensions(param);
    return true;
}

bool ReadZoomMode(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (o && HasControl(page, 1227)) o->bScaleAuto = IsChecked(page, 1227) ? 1 : 0;
    return o != nullptr;
}

bool ReadZoomValue(HWND page, const void* param, bool validating) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, 1033)) return true;
    BOOL ok = FALSE;
    const LONG value = static_cast<LONG>(GetDlgItemInt(page, 1033, &ok, TRUE));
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
    if (!o || !HasControl(page, 1020)) return o != nullptr;
    o->nOrientation = IsChecked(page, 1020) ? 1 : 2;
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
    SelectByCode(page, 1003, o->nMediaType);
}

bool ReadMediaType(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o || (m && m->MediaTypeDetail) || !HasControl(page, 1003)) return o != nullptr;
    const PageItem* item = SelectedItem(page, 1003);
    if (!item) return true;
    o->nMediaType = static_cast<SHORT>(item->code);
    StoreSourceType(o);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmMediaType = static_cast<DWORD>(item->code);
    return true;
}

bool ReadSource(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, 1006);
    if (!o || !item) return o != nullptr;
    o->nDefaultSource = static_cast<SHORT>(item->code);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmDefaultSource = static_cast<SHORT>(item->code);
    return true;
}

bool ReadCopies(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, 1012)) return o != nullptr;
    BOOL failed = FALSE;
    const LONG pos = static_cast<LONG>(SendDlgItemMessageW(page, 1012, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
    if (IsPageInMyTab(param) && pos == 0) return true;
    o->nCopies = static_cast<WORD>(pos);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmCopies = static_cast<SHORT>(pos);
    return true;
}

// The typed copy count checked against the limits when the page is left.
bool CheckTypedCopies(HWND page) {
    if (!HasControl(page, 1011)) return true;
    BOOL ok = FALSE;
    const LONG value = static_cast<LONG>(GetDlgItemInt(page, 1011, &ok, FALSE));
    LONG min, max;
    CopiesLimits(&min, &max);
    if (ok && value >= min && value <= max) return true;
    MsgBoxById(page, 1, 2, 11, MB_ICONWARNING | MB_OK, min, max);
    return false;
}

bool ReadChecks(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return false;
    if (HasControl(page, 1014)) o->bCollate = IsChecked(page, 1014) ? 1 : 0;
    if (HasControl(page, 1018)) o->bJobOffset = IsChecked(page, 1018) ? 1 : 0;
    if (HasControl(page, 1193)) o->bPaperOption1 = IsChecked(page, 1193) ? 1 : 0;
    if (HasControl(page, 1194)) o->bPaperOption2 = IsChecked(page, 1194) ? 1 : 0;
    if (HasControl(page, 2500)) o->nFullBleed = IsChecked(page, 2500) ? 1 : 0;
    if (HasControl(page, 3299)) o->bFullBleed_PostCard = IsChecked(page, 3299) ? 1 : 0;
    return true;
}

bool ReadOutputMethod(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, 1138)) return o != nullptr;
    const PageItem* item = SelectedItem(page, 1138);
    if (!item) return false;
    o->nOutputMethod = static_cast<BYTE>(item->code);
    return true;
}

bool ReadFeed(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, 3353);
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
    SetCheck(page, 1227, o->bScaleAuto != 0);
    SetCheck(page, 1228, o->bScaleAuto == 0);
    SendDlgItemMessageW(page, 1206, UDM_SETRANGE32, static_cast<WPARAM>(o->bScaleAuto ? 1 : min), max);
    LONG shown = o->nScale;
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(Model(), PublicDevMode(param), o);
        if (automatic > 0) shown = automatic;
    }
    SendDlgItemMessageW(page, 1206, UDM_SETPOS32, 0, shown);
    if (HasControl(page, 1033)) SetDlgItemInt(page, 1033, static_cast<UINT>(shown), TRUE);
}

void ShowValues(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o) return;
    SelectPaper(page, 1000, o->nPaperSize, d ? d->nPaperSize : 0);
    SelectPaper(page, 1040, o->nOutPaperSize, d ? d->nOutPaperSize : 0);
    SelectByCode(page, 1006, o->nDefaultSource);
    SelectByCode(page, 1003, o->nMediaType);
    SelectByCode(page, 1138, o->nOutputMethod);
    SelectByCode(page, 3353, o->nFeedDirection);
    if (HasControl(page, 3339)) SetPaperProfileCombo(page, param);
    SetCheck(page, 1020, o->nOrientation != 2);
    SetCheck(page, 1023, o->nOrientation == 2);
    SetCheck(page, 1014, o->bCollate);
    SetCheck(page, 1018, o->bJobOffset);
    SetCheck(page, 1193, o->bPaperOption1);
    SetCheck(page, 1194, o->bPaperOption2);
    SetCheck(page, 2500, o->nFullBleed != 0);
    SetCheck(page, 3299, o->bFullBleed_PostCard);
    if (HasControl(page, 1012)) SendDlgItemMessageW(page, 1012, UDM_SETPOS32, 0, o->nCopies);
    if (HasControl(page, 1011)) SetDlgItemInt(page, 1011, o->nCopies, FALSE);
    ShowZoom(page, param);
    const BOOL manual = o->bScaleAuto == 0;
    EnableIfVisible(page, 1033, manual);
    EnableIfVisible(page, 1206, manual);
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
        if (HWND c = GetDlgItem(page, 2500)) EnableWindow(c, FALSE);
    } else {
        EnableIfVisible(page, 2500, !FeatureDisabled(2500));
    }
}

void ZoomFullBleedCoupling(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    if (m && m->FullBleedDepend && o->nFullBleed) {
        if (HasControl(page, 1033)) SetDlgItemInt(page, 1033, 100, TRUE);
        for (int id : {1227, 1228, 1033, 1206, 1067})
            if (HWND c = GetDlgItem(page, id)) EnableWindow(c, FALSE);
        return;
    }
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(m, PublicDevMode(param), o);
        if (automatic > 0 && HasControl(page, 1033)) SetDlgItemInt(page, 1033, static_cast<UINT>(automatic), TRUE);
    }
    EnableIfVisible(page, 1227, TRUE);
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
    EnableIfVisible(page, 1033, manual);
    EnableIfVisible(page, 1206, manual);
    EnablePaperTypeControls(page, param);
    UpdateDeviceLinkButton(page, param);
    if (HasControl(page, 2170)) EnableIfVisible(page, 2170, !AuthButtonBlocked(param) && !FeatureDisabled(2170));
    if (m && m->JobRetention)
        EnableIfVisible(page, 1138, !FeatureDisabled(1138) && !FixedSecurePrint(param));
    const BOOL profileOff = m && m->EntryPaperName && m->EntryPaperType == 2 && o->nOutPaperSize == 357;
    EnableIfVisible(page, 3338, !profileOff);
    EnableIfVisible(page, 3339, !profileOff);
    if (m && m->OffsetSetting) EnableIfVisible(page, 3051, IsChecked(page, 1018));
    EnableIfVisible(page, 3010, TRUE);
    const BOOL feedOff = m && m->FeedDirection && o->InTrayPPFValue.nPPFIndex != 0;
    EnableIfVisible(page, 3352, !feedOff);
    EnableIfVisible(page, 3353, !feedOff);
    FullBleedAvailability(page, param, false);
    DisableWithoutPermission(page, param, kSettingsControls);
    if (m && m->FullBleed_PostCard) {
        const FrameworkWorkArea* w = FrameworkArea(param);
        const bool ok = w && w->FullBleedPostcardOk == 1;
        EnableIfVisible(page, 3299, ok);
        if (HWND icon = GetDlgItem(page, 3300)) ShowWindow(icon, ok ? SW_HIDE : SW_SHOW);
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
    const PageItem* item = SelectedItem(page, 1000);
    if (!o || !item) return 1;
    const SHORT oldCode = o->nPaperSize;
    const bool repeat = EnterRepeat(g_enterPaper);
    std::vector<Member> kept{OEM_MEMBER(o, nPaperSize), OEM_MEMBER(o, sizInUserDefPaperMM),
                             OEM_MEMBER(o, sizInUserDefPaperIN), OEM_MEMBER(o, sizServerPaper)};
    std::vector<std::vector<BYTE>> copies;
    for (const Member& m : kept) copies.emplace_back(static_cast<BYTE*>(m.at), static_cast<BYTE*>(m.at) + m.size);
    auto restore = [&] {
        for (size_t i = 0; i < kept.size(); ++i) std::memcpy(kept[i].at, copies[i].data(), kept[i].size);
        SelectByCode(page, 1000, o->nPaperSize);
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
        const LONG answer = PageConstraints(page, g_toolTip, 1000);
        if (answer == 100 || answer == 101) {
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
    const PageItem* item = SelectedItem(page, 1040);
    if (!o || !item) return 1;
    const SHORT oldCode = o->nOutPaperSize;
    if (EnterRepeat(g_enterOutPaper)) {
        MarkPaperProfileMismatches(page, param, 3339);
        return 1;
    }
    if (item->code == oldCode && item->code != kUserSize) return 1;
    if (item->code == kUserSize) {
        SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0x02);
        const LONG answer = Popup(page, param, 151, CustomSizeDlgProc);
        SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0);
        if (answer != 1) {
            SelectPaper(page, 1040, oldCode, oldCode);
            return 1;
        }
    }
    const LONG answer = RunChange(Road(page, param, 1040), {OEM_MEMBER(o, nOutPaperSize), OEM_MEMBER(o, sizOutPaper),
                                                            OEM_MEMBER(o, sizOutUserDefPaperMM)},
                                  ReadOutPaperSize, [](HWND p, const void* s) {
                                      SelectByCode(p, 1040, Settings(s)->nOutPaperSize);
                                      UpdatePaperDimensions(s);
                                  });
    (void)answer;
    MarkPaperProfileMismatches(page, param, 3339);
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
        FocusDlgItem(page, 1033);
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
        SetDlgItemInt(page, 1011, old, FALSE);
        FocusDlgItem(page, 1011);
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
                  SetCheck(p, 1020, Settings(s)->nOrientation != 2);
                  SetCheck(p, 1023, Settings(s)->nOrientation == 2);
              });
    if (o->nOrientation != old && NormalizeForOrientation(param)) MarkChanged(page, param, true);
    Repaint(page, 1211);
    Refresh(page, param);
    return 1;
}

INT_PTR OnMediaType(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    RunChange(Road(page, param, 1003), {OEM_MEMBER(o, nMediaType), OEM_MEMBER(o, PTInfoEach)}, ReadMediaType,
              [](HWND p, const void* s) { SelectByCode(p, 1003, Settings(s)->nMediaType); });
    Refresh(page, param);
    return 1;
}

INT_PTR OnSource(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const SHORT old = o->nDefaultSource;
    RunChange(Road(page, param, 1006), {OEM_MEMBER(o, nDefaultSource), OEM_MEMBER(o, nMediaType)},
              [](HWND p, const void* s) {
                  if (!ReadSource(p, s)) return false;
                  LoadSourceType(p, Settings(s));
                  return true;
              },
              [](HWND p, const void* s) {
                  SelectByCode(p, 1006, Settings(s)->nDefaultSource);
                  SelectByCode(p, 1003, Settings(s)->nMediaType);
              });
    CheckStopEntryPapers(page, param, 3014);
    if (o->nDefaultSource != old) LoadSourceType(page, o);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCheck(HWND page, const void* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const bool bleed = id == 2500 || id == 3299;
    auto show = [](HWND p, const void* s) {
        const OEMDEV* x = Settings(s);
        SetCheck(p, 1014, x->bCollate);
        SetCheck(p, 1018, x->bJobOffset);
        SetCheck(p, 1193, x->bPaperOption1);
        SetCheck(p, 1194, x->bPaperOption2);
        SetCheck(p, 2500, x->nFullBleed != 0);
        SetCheck(p, 3299, x->bFullBleed_PostCard);
    };
    RunChange(Road(page, param, static_cast<WORD>(id), bleed ? 200 : kHook),
              {OEM_MEMBER(o, bCollate), OEM_MEMBER(o, bJobOffset), OEM_MEMBER(o, bPaperOption1),
               OEM_MEMBER(o, bPaperOption2), OEM_MEMBER(o, nFullBleed), OEM_MEMBER(o, bFullBleed_PostCard)},
              ReadChecks, show);
    if (id == 1014 || id == 1193 || id == 1194) Repaint(page, 1203);
    if (id == 1018) Repaint(page, 1145);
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
    RunChange(Road(page, param, 1138), {OEM_MEMBER(o, nOutputMethod)}, ReadOutputMethod,
              [](HWND p, const void* s) { SelectByCode(p, 1138, Settings(s)->nOutputMethod); });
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
            SelectByCode(page, 1138, old);
        }
    }
    CheckStopEntryPapers(page, param, 3014);
    Refresh(page, param);
    return 1;
}

INT_PTR OnFeed(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    RunChange(Road(page, param, 3353), {OEM_MEMBER(o, nFeedDirection)}, ReadFeed,
              [](HWND p, const void* s) { SelectByCode(p, 3353, Settings(s)->nFeedDirection); });
    Refresh(page, param);
    return 1;
}

// The profile chosen in 3339: its block becomes the in-tray profile.
bool ReadPaperProfile(HWND page, const void* param) {
    HWND combo = GetDlgItem(page, 3339);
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
    SetCheck(page, 3299, o->bFullBleed_PostCard);
    return true;
}

INT_PTR OnPaperProfile(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    RunChange(Road(page, param, 3339), {OEM_MEMBER(o, InTrayPPFValue), OEM_MEMBER(o, bFullBleed_PostCard)},
              ReadPaperProfile, [](HWND p, const void* s) {
                  SetPaperProfileCombo(p, s);
                  SetCheck(p, 3299, Settings(s)->bFullBleed_PostCard);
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
            SelectByCode(page, 1003, o->nMediaType);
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
        GetEntryNameForPaper1(page, param, 3014);
        if (Popup(page, param, 3002, EntryNameSelectDlgProc) == 2) {
            CheckStopEntryPapers(page, param, 3014);
            InitEntryPaperNameCombo(page, param, 3014);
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
    FocusDlgItem(page, 1032);
    bool changed = false;
    auto take = [&](Member member, const void* from) {
        if (std::memcmp(member.at, from, member.size) == 0) return;
        std::memcpy(member.at, from, member.size);
        changed = true;
    };
    const auto* def = reinterpret_cast<const BYTE*>(d);
#define TAKE(field)                                              \
    take(OEM_MEMBER(o, field), def + offsetof(OEMDEV, field))
    if (HasControl(page, 2500)) TAKE(nFullBleed);
    if (HasControl(page, 1000)) TAKE(nPaperSize);
    if (HasControl(page, 1040)) {
        TAKE(nOutPaperSize);
        TAKE(nOutputMode);
    }
    TAKE(byUnitInUserDefPaper);
    TAKE(byUnitOutUserDefPaper);
    if (HasControl(page, 1006)) TAKE(nDefaultSource);
    if (!m || !m->PaperSourceTraySetting || HasControl(page, 1006) || o->nDefaultSource == kAutoSource) TAKE(nMediaType);
    if (HasControl(page, 1011)) {
        BOOL ok = FALSE;
        if (GetDlgItemInt(page, 1011, &ok, FALSE) != d->nCopies) changed = true;
        TAKE(nCopies);
    }
    if (HasControl(page, 1014)) TAKE(bCollate);
    if (HasControl(page, 1018)) TAKE(bJobOffset);
    if (HasControl(page, 1020) && o->nOrientation != d->nOrientation) {
        TAKE(nOrientation);
        NormalizeForOrientation(param);
    }
    if (HasControl(page, 1227)) TAKE(bScaleAuto);
    if (!o->bScaleAuto && HasControl(page, 1033)) TAKE(nScale);
    if (HasControl(page, 1138) && !FixedSecurePrint(param)) TAKE(nOutputMethod);
    if (HasControl(page, 1193)) TAKE(bPaperOption1);
    if (HasControl(page, 1194)) TAKE(bPaperOption2);
    if (HasControl(page, 3353)) TAKE(nFeedDirection);
    if (HasControl(page, 3299)) TAKE(bFullBleed_PostCard);
#undef TAKE
    if (changed) {
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        PageConstraints(page, g_toolTip, 0);
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        CheckStopEntryPapers(page, param, 3014);
        MarkPaperProfileMismatches(page, param, 3339);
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
    Repaint(page, 1203);
    Repaint(page, 1145);
    Repaint(page, 1211);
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
            case 1000: return OnPaperSize(page, param);
            case 1040: return OnOutPaperSize(page, param);
            case 1003: return OnMediaType(page, param);
            case 1006: return OnSource(page, param);
            case 1138: return OnOutputMethod(page, param);
            case 3353: return OnFeed(page, param);
            case 3014:
                if (!GetEntryNameForPaper1(page, param, 3014)) return 0;
                Refresh(page, param);
                return 1;
            case 3339: return OnPaperProfile(page, param);
            default: return 0;
        }
    }
    if (code == CBN_CLOSEUP && (id == 1138 || id == 3014 || id == 3339)) {
        DestroyComboTip(param);
        return 1;
    }
    if (id == 1011) return code == EN_CHANGE ? OnCopies(page, param) : code == EN_KILLFOCUS ? 1 : 0;
    if (id == 1033) return code == EN_CHANGE ? OnZoomTyped(page, param) : code == EN_KILLFOCUS ? OnZoomLeft(page, param) : 0;
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case 1014: case 1018: case 1193: case 1194: case 2500: case 3299: return OnCheck(page, param, id);
        case 1020: case 1023: return OnOrientation(page, param, id);
        case 1227: case 1228: return OnZoomMode(page, param, id);
        case 1032: return OnDefaults(page, param);
        case 1133: case 1134: UpdateBasicsControls(page, param); return 1;
        case 1285: return OnUserSetting(page, param);
        case 2170: return OnAuthentication(page, param);
        case 3051: return OnPopupAndRefresh(page, param, 217, OffsetSettingDlgProc, false);
        case 3010: return OnEntryNameSelect(page, param);
        case 3150: return OnDefaultPaper(page, param);
        case 1287: return OnPopupAndRefresh(page, param, 130, PaperSettingDlgProc, true);
        case 1898: return OnPopupAndRefresh(page, param, 164, AutoTrayPaperDlgProc, false);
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
    if (!ReadPaperSize(page, param)) ok = false, focus = 1000;
    if (ok) ReadOutPaperSize(page, param), ReadZoomMode(page, param);
    if (ok && !ReadZoomValue(page, param, g_validating)) ok = false, focus = 1033;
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
    if (ok && !CheckTypedCopies(page)) ok = false, focus = 1011;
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
        case 1235:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case 1123: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case 1015: DrawBitmapItem(page, item); return 1;
        case 1000: case 1003: case 1006: case 1040: DrawPageItem(item); return 1;
        // Their items are profile and entry-paper records, drawn with their stop marks.
        case 3339: case 3014: DrawPaperProfileItem(nullptr, item); return 1;
        case 3353: {
            const auto* p = reinterpret_cast<const PageItem*>(item->itemData);
            DrawPageItem(item, p && item->itemID != static_cast<UINT>(-1) ? (p->code == 1 ? 1139 : 1140) : 0);
            return 1;
        }
        case 1138: {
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
        case 1211:
            if (o) DrawPagePicture(item, o->nOrientation == 2 ? 408 : 192, o->nOrientation == 2 ? 409 : 193);
            return 1;
        case 1203:
            if (o) DrawPagePicture(item, o->bCollate ? 194 : 196, o->bCollate ? 195 : 197);
            return 1;
        case 1145:
            if (o) DrawPagePicture(item, o->bJobOffset ? 6073 : 6075, o->bJobOffset ? 6074 : 6076);
            return 1;
        case 1141: DrawPagePicture(item, 431, 432); return 1;
        case 1108: DrawPagePicture(item, 198, 199); return 1;
        case 3070:
        case 3340: {
            const ModelData* m = Model();
            if (m && m->EntryPaperType == (item->CtlID == 3070 ? 1 : 2))
                ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        }
        case 1110: case 1111: case 1115: case 1140: case 1195: case 1196: case 2242: case 2260: case 2504:
        case 2600: case 3300: case 3351:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case 1000: case 1003: case 1006: case 1040: case 3014: case 3339: case 3353: return 16;
        case 1138: return 32;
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
    SendDlgItemMessageW(page, 1033, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(min, max)), 0);
    SendDlgItemMessageW(page, 1206, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, 1033)), 0);
    SendDlgItemMessageW(page, 1206, UDM_SETRANGE32, static_cast<WPARAM>(o && o->bScaleAuto ? 1 : min), max);
    FormatDlgItemRange(page, 1178, static_cast<DWORD>(min), static_cast<DWORD>(max));
    if (HasControl(page, 1067)) SetDlgItemTextW(page, 1067, u"%");
    LONG cmin, cmax;
    CopiesLimits(&cmin, &cmax);
    SendDlgItemMessageW(page, 1011, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(cmin, cmax)), 0);
    SendDlgItemMessageW(page, 1012, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, 1011)), 0);
    if (SendDlgItemMessageW(page, 1012, UDM_GETBASE, 0, 0) != 10) SendDlgItemMessageW(page, 1012, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(page, 1012, UDM_SETRANGE32, static_cast<WPARAM>(cmin), cmax);
    FormatCopiesRange(page, PageDispTable("Property_1"), cmin, cmax);
    DisableWithoutPermission(page, param, kSettingsControls);
    for (const int* id = kAvailabilityHidden; *id; ++id)
        if (!IsMyTabItemAvailable(*id, param))
            if (HWND c = GetDlgItem(page, *id)) ShowWindow(c, SW_HIDE);
    if (!m || !m->EntryPaperName)
        for (int id : {3010, 3102, 3014, 3070})
            if (HWND c = GetDlgItem(page, id)) ShowWindow(c, SW_HIDE);
    if (!m || !m->DefMediaType_DocPaper1)
        if (HWND c = GetDlgItem(page, 3150)) ShowWindow(c, SW_HIDE);
    for (int id : {1898, 1005, 1003, 3051, 1108}) ShowDlgItem(page, id, IsMyTabItemAvailable(id, param));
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
    CheckStopEntryPapers(page, param, 3014);
    MarkPaperProfileMismatches(page, param, 3339);
    LoadPaperLists(param);
    LoadOptionLists();
    FillCombo(page, 1000, g_papers);
    FillCombo(page, 1040, g_outPapers);
    FillCombo(page, 1006, g_sources);
    FillCombo(page, 1003, g_types);
    FillCombo(page, 1138, g_methods);
    FillCombo(page, 3353, g_feeds);
    InitPaperProfileCombo(page, param, 3339);
    InitEntryPaperNameCombo(page, param, 3014);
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
    if (!HasControl(page, 1126)) return;
    WCHAR format[DISP_STRING_CHARS] = u"[%d...%d]";
    for (const DispStringEntry* e = table; e && e->nIds[0] != 0; ++e)
        if (e->nIds[0] == -1 && StartsWithNoCase(e->szKey, "CopiesRange")) {
            if (e->szText[0]) CopyWide(format, e->szText, DISP_STRING_CHARS);
            break;
        }
    WCHAR text[128] = {};
    wsprintfW(text, format, static_cast<int>(min), static_cast<int>(max));
    SetDlgItemTextW(page, 1126, text);
}

void RearmBasicsTips(HWND page, const void* param) {
    if (!BeginComboListTips(param, page, 3)) return;
    for (int id : {1138, 3339, 3014}) AddComboListTip(param, page, id);
}

DRVEXPORT INT_PTR WINAPI Prc_DocPaper1Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
