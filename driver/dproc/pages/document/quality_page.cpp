// The Quality page: colour mode, resolution, halftone pattern, image compression, toner save, draft,
// smoothing, thinning, print black, colour separation and glossy mode, with the colour adjustment,
// outline and font popups. Every control edits the sheet's OEMDEV in place; the lists are rebuilt from
// the model at every activation.
#include "pages/document/quality_page.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_lists.h"
#include "framework/mytab_state.h"
#include "texts/ui_texts.h"
#include <vector>
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "win/commctrl.h"
#include "win/prsht.h"

namespace {

constexpr WORD kHook = 196;
constexpr WORD kColorHint = 105;
constexpr WORD kTemplate = 205;
constexpr LONG kAutoSource = 7;

HWND g_toolTip = nullptr;
std::vector<WORD> g_fittedSizes;  // the watermark size that fits at each resolution row

const HelpPair kHelp[] = {
    {1199, DWORD(-1)}, {1236, DWORD(-1)}, {1123, DWORD(-1)}, {1069, DWORD(-1)}, {1135, DWORD(-1)},
    {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1131, 9570}, {1132, 9570}, {1133, 9580},
    {1134, 9590}, {1292, 6010}, {1060, 6010}, {1061, 6010}, {1832, 6500}, {1833, 6500}, {2280, 6500},
    {1834, 6510}, {1835, 6510}, {1295, 6020}, {3495, 6020}, {1117, 6030}, {1019, 6030}, {1028, 6030},
    {1119, 6040}, {1007, 6040}, {3341, 6130}, {3342, 6130}, {1165, 6050}, {1297, 6050}, {1013, 6050},
    {1167, 6082}, {1009, 6082}, {2257, 6061}, {2256, 6061}, {2259, 6062}, {2258, 6062}, {1168, 6070},
    {1310, 6070}, {1299, 6080}, {1300, 6080}, {2544, 6080}, {1301, 6090}, {1129, 6100}, {1304, 6110},
    {1307, 6110}, {2213, 6120}, {1298, 6120}, {2343, 6084}, {2344, 6084}, {2345, 6084}, {2354, 6081},
    {2355, 6081}, {2356, 6081}, {2349, 6083}, {2350, 6083}, {2351, 6085}, {2352, 6085}, {2353, 6085},
    {3285, 6085}, {3284, 6085}, {1201, 9520}, {1130, 11000}, {1032, 9510}, {3150, 9800}, {0, 0}};

const int kNoPermission[] = {1236, 1123, 1130, 1131, 1132, 1133, 1134, 1832, 1833, 1310, 1298, 2344, 2345, 1009,
                             2350, 1165, 1013, 1304, 1307, 1299, 1300, 2352, 2353, 2355, 2356, 1032, 3285, 3284, 0};
// Hidden and disabled at initialisation when My Tab's availability rule says no, in this order.
const int kAvailability[] = {1295, 3495, 1009, 1167, 2350, 2349, 2344, 2343, 2345, 1013, 2352,
                             2351, 2353, 1304, 1307, 1299, 1300, 2544, 2355, 2356, 1301, 0};
// The smoothing and thinning controls that the outline popup takes over (with their group box).
const int kLineControls[] = {2344, 2343, 2345, 2352, 2351, 2353, 3284, 3285, kLineGroup, 0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(const void* param) { return GetDocSettings(param); }

bool CoreSheet(const void* param) {
    const SheetSession* s = SessionOf(param);
    return !s || (s->dwKind & 0xFF) == 0;
}
bool ColorModeShown(const void* param) {
    const ModelData* m = Model();
    return m && (CoreSheet(param) || m->SelectColorUI == 1);
}
// ---- The page's rows ---------------------------------------------------------------------------------

// The head every option row of the model and of the fixed tables starts with; the display text
// follows at byte 48 and the value is at byte 36.
#pragma pack(push, 1)
struct RowHead {
    DWORD dwSize;
    CHAR szName[32];
    LONG nValue;
    LONG nValueHigh;  // set: the constraint engine restricts the row
    WORD wIcon;       // the system icon drawn for a restricted row
    WORD wReserved;
};
#pragma pack(pop)
static_assert(sizeof(RowHead) == 48 && offsetof(RowHead, nValue) == 36);
using Rows = std::vector<const RowHead*>;
const WCHAR* RowText(const RowHead* r) { return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(r) + 48); }

Rows ListRows(const void* list, size_t size) {
    Rows out;
    for (const BYTE* at = static_cast<const BYTE*>(list); at && reinterpret_cast<const RowHead*>(at)->szName[0];
         at += size)
        out.push_back(reinterpret_cast<const RowHead*>(at));
    return out;
}
// A fixed table: the rows of the loaded list in the order of the values given.
Rows FixedRows(LPCSTR name, std::initializer_list<LONG> order) {
    DWORD size = 0;
    const Rows all = ListRows(FindBuiltInList(name, 1, &size), size ? size : sizeof(OptionItem));
    Rows out;
    for (LONG value : order)
        for (const RowHead* r : all)
            if (r->nValue == value) {
                out.push_back(r);
                break;
            }
    return out;
}

Rows ResolutionRows();

// Whether the model offers the control on this page, by the table of the page's controls; My Tab's
// availability rule is asked as well.
bool ModelOffers(int id, const void* param) {
    const ModelData* m = Model();
    if (!m) return false;
    const bool lines = !m->Outline;
    switch (id) {
        case 1832: case 1833: case 2280: return m->SelectColorUI != 0 && ColorModeShown(param);
        case 2354: case 2355: case 2356: return m->PrintWithBlack != 0;
        case 1295: case 3495: return m->Dlg_ColorAdjust != 0;
        case 2343: case 2344: return m->Smoothing && lines;
        case 2345: return m->Smoothing && m->Smoothing_op && lines;
        case 2351: case 2352: return m->Thinning && lines;
        case 2353: return m->Thinning && m->Thinning_op && lines;
        case 3284: case 3285: return m->ThinningArea && lines;
        case 3341: case 3342: return m->Outline != 0;
        case 1013: case 1165: case 1297: return ResolutionRows().size() > 1;
        case 1304: case 1307: return CoreSheet(param) && m->Pattern;
        case 1299: case 1300: case 2544: return CoreSheet(param) && m->ImageCompression;
        case 1009: case 1167: return m->Dnst_TonerSave != 0;
        case 2349: case 2350: return m->Dnst_DraftPrint != 0;
        case 1168: case 1310: return m->ColorSeparation != 0;
        case 1298: case 2213: return m->GlossyMode != 0;
        default: return true;
    }
}
bool Available(int id, const void* param) { return ModelOffers(id, param) && IsMyTabItemAvailable(id, param); }
bool OutlineAvailable(const void* param) { return Available(3341, param); }

void Hide(HWND page, int id) { ShowDlgItem(page, id, FALSE); }
void ShowByAvailability(HWND page, const void* param, int id) { ShowDlgItem(page, id, Available(id, param)); }

Rows ColorRows() { return ListRows(Model() ? Model()->pSelectColor : nullptr, sizeof(OptionItem)); }
Rows SmoothingRows() { return ListRows(Model() ? Model()->pSmoothing_op : nullptr, sizeof(OptionItem)); }
Rows ThinningRows() { return ListRows(Model() ? Model()->pThinning_op : nullptr, sizeof(OptionItem)); }
Rows AreaRows() { return ListRows(Model() ? Model()->pThinningArea : nullptr, sizeof(OptionItem)); }
Rows ResolutionRows() { return ListRows(Model() ? Model()->pResolution : nullptr, sizeof(ResolutionRecord)); }
Rows PatternRows() { return FixedRows("Pattern", {0, 1}); }
Rows CompressionRows() { return FixedRows("ImageCompression", {3, 4}); }
Rows PrintBlackRows() { return FixedRows("PrintWithBlack_op", {2, 0, 1}); }

void FillRows(HWND page, int id, const Rows& rows) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        SendMessageW(c, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(RowText(rows[i])));
        SendMessageW(c, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(rows[i]));
    }
}
const RowHead* RowOfItem(HWND c, LRESULT at) {
    const LRESULT data = at < 0 ? CB_ERR : SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<const RowHead*>(data);
}
void SelectRow(HWND page, int id, LONG value) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i)
        if (const RowHead* r = RowOfItem(c, i); r && r->nValue == value) chosen = i;
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}
const RowHead* SelectedRow(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    return c ? RowOfItem(c, SendMessageW(c, CB_GETCURSEL, 0, 0)) : nullptr;
}
void DrawRow(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const auto* r = reinterpret_cast<const RowHead*>(item->itemData);
    const bool entry = item->itemID != static_cast<UINT>(-1) && r && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (entry && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemBackground(item);
        DrawIconTextItem(item, r->nValueHigh ? r->wIcon : static_cast<WORD>(0), RowText(r));
    }
    const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
    if (!entry || item->itemAction == ODA_FOCUS || focused) DrawItemFocus(item);
}

// A member of OEMDEV that a list or check box edits, with the rows of its list.
struct Setting {
    WORD control;
    size_t offset;
    Rows (*rows)();
};
BYTE& Byte(OEMDEV* o, size_t offset) { return reinterpret_cast<BYTE*>(o)[offset]; }

const Setting kLists[] = {
    {1833, offsetof(OEMDEV, nColorMode), ColorRows},
    {2345, offsetof(OEMDEV, nSmoothing), SmoothingRows},
    {2353, offsetof(OEMDEV, nThinning), ThinningRows},
    {3284, offsetof(OEMDEV, nThinningArea), AreaRows},
    {1307, offsetof(OEMDEV, nColorPattern), PatternRows},
    {1300, offsetof(OEMDEV, nCompressMode), CompressionRows},
    {2356, offsetof(OEMDEV, nPrintBlack), PrintBlackRows},
    {1013, offsetof(OEMDEV, byResolution), ResolutionRows},
};
const Setting kChecks[] = {
    {1009, offsetof(OEMDEV, bTonerSave), nullptr},      {2350, offsetof(OEMDEV, bDraftPrint), nullptr},
    {2344, offsetof(OEMDEV, bSmoothing), nullptr},      {2352, offsetof(OEMDEV, bThinning), nullptr},
    {2355, offsetof(OEMDEV, bPrintBlack), nullptr},     {1310, offsetof(OEMDEV, bColorSeparation), nullptr},
    {1298, offsetof(OEMDEV, bGlossyMode), nullptr},
};

const Setting* FindSetting(WORD control) {
    for (const Setting& s : kLists)
        if (s.control == control) return &s;
    for (const Setting& s : kChecks)
        if (s.control == control) return &s;
    return nullptr;
}

void InitList(HWND page, WORD control) {
    if (const Setting* s = FindSetting(control); s && s->rows) FillRows(page, control, s->rows());
}

void SetControl(HWND page, const void* param, WORD control) {
    OEMDEV* o = Settings(param);
    const Setting* s = FindSetting(control);
    if (!o || !s || !HasControl(page, control)) return;
    if (s->rows) SelectRow(page, control, Byte(o, s->offset));
    else SetCheck(page, control, Byte(o, s->offset) != 0);
}

// The control into its member: 0 when a list has no selection (the member stays).
bool GetControl(HWND page, const void* param, WORD control) {
    OEMDEV* o = Settings(param);
    const Setting* s = FindSetting(control);
    if (!o || !s || !HasControl(page, control)) return true;
    if (!s->rows) {
        Byte(o, s->offset) = IsChecked(page, control) ? 1 : 0;
        return true;
    }
    const RowHead* row = SelectedRow(page, control);
    if (!row) return false;
    Byte(o, s->offset) = static_cast<BYTE>(row->nValue);
    if (control == 1013) {
        const auto* r = reinterpret_cast<const ResolutionRecord*>(row);
        o->nResoH = r->nResoH;
        o->nResoV = r->nResoV;
        o->nBitsPixel = r->nBitsPixel;
        if (!CoreSheet(param)) {
            if (DriverDevMode* d = GetSessionPageData(param)) {
                d->dmPublic.dmPrintQuality = r->nResoH;
                d->dmPublic.dmYResolution = r->nResoV;
            }
        }
    }
    return true;
}

// ---- State ------------------------------------------------------------------------------------------

void UpdateQualityControlsImpl(HWND page, const void* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o) return;
    if (m->Smoothing && m->Smoothing_op)
        EnableIfVisible(page, 2345, o->bSmoothing && SmoothingRows().size() != 1);
    if (m->Thinning && m->Thinning_op)
        EnableIfVisible(page, 2353, o->bThinning && ThinningRows().size() != 1);
    if (m->ThinningArea) {
        EnableIfVisible(page, 3284, o->bThinning);
        EnableIfVisible(page, 3285, o->bThinning);
    }
    EnableIfVisible(page, 2356, o->bPrintBlack);
    const bool noCompression = CoreSheet(param) && m->ImageCompression && o->nColorMode == 1;
    EnableIfVisible(page, 1299, !noCompression);
    EnableIfVisible(page, 1300, !noCompression);
    EnablePaperTypeControls(page, param);
    UpdateDeviceLinkButton(page, param);
    DisableWithoutPermission(page, param, kNoPermission);
}

WORD HintOf(WORD control) { return control == 1833 || control == 1310 || control == 1298 ? kColorHint : kHook; }

// One change of a check box or list: keep, read, ask the constraint engine, restore on refusal, hint,
// notices, state and (for the check boxes and the colour mode) the preview.
INT_PTR OnChange(HWND page, const void* param, WORD control) {
    OEMDEV* o = Settings(param);
    const Setting* s = FindSetting(control);
    if (!o || !s) return 1;
    BYTE* at = &Byte(o, s->offset);
    const BYTE old = *at;
    const SHORT oldH = o->nResoH, oldV = o->nResoV, oldBits = o->nBitsPixel;
    if (!GetControl(page, param, control)) return 1;
    // A host-built context notes the watermark sizes that fit at each resolution.
    if (control == 1013 && !CoreSheet(param)) FitWatermarkSizes(param, &g_fittedSizes);
    const LONG answer = PageConstraints(page, g_toolTip, control);
    if (answer == 100 || answer == 101) {
        *at = old;
        if (control == 1013) o->nResoH = oldH, o->nResoV = oldV, o->nBitsPixel = oldBits;
        SetControl(page, param, control);
    }
    ShowHintText(page, param, HintOf(control), TRUE);
    if (*at != old) MarkChanged(page, param, true);
    UpdateQualityControlsImpl(page, param);
    if (!s->rows || control == 1833) RefreshPreviewPane(page);
    return 1;
}

// ---- Popups -----------------------------------------------------------------------------------------

LONG Popup(HWND page, const void* param, WORD id, DLGPROC proc) {
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    return answer;
}

INT_PTR OnPopup(HWND page, const void* param, WORD id, DLGPROC proc, bool refresh) {
    if (Popup(page, param, id, proc) == 1) {
        MarkChanged(page, param, true);
        UpdateQualityControlsImpl(page, param);
    }
    if (refresh) RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnColorAdjustment(HWND page, const void* param) {
    const ModelData* m = Model();
    const bool tabbed = m && m->Dlg_ColorAdjustType == 3;
    return OnPopup(page, param, tabbed ? 228 : 197, tabbed ? ColorAdjustTabDlgProc : ColorAdjustDlgProc, true);
}

INT_PTR SetActive(HWND page, const void* param);

INT_PTR OnDefaultPaper(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const ModelData* m = Model();
    if (!o) return 1;
    if (Popup_DefaultPaperDlg(page, param) != 1) return 1;
    if (m && !m->MediaTypeDetail && o->nDefaultSource != kAutoSource) {
        const LONG at = GetTrayEntryIndex(nullptr, o->nDefaultSource, o);
        if (at >= 0 && at <= 10) o->nMediaType = o->PTInfoEach[at].nPaperType2;
    }
    MarkChanged(page, param, true);
    UpdateQualityControlsImpl(page, param);
    return 1;
}

// ---- Activation, defaults, leaving ------------------------------------------------------------------

// Every setter of an existing control under the model conditions of the activation.
void ShowAll(HWND page, const void* param) {
    const ModelData* m = Model();
    if (!m) return;
    if (ColorModeShown(param)) SetControl(page, param, 1833);
    for (WORD id : {1310, 1298}) SetControl(page, param, id);
    if (m->Smoothing) {
        SetControl(page, param, 2344);
        if (m->Smoothing_op) SetControl(page, param, 2345);
    }
    if (m->Dnst_DraftPrint) SetControl(page, param, 2350);
    if (m->Dnst_TonerSave) SetControl(page, param, 1009);
    if (m->Thinning) {
        SetControl(page, param, 2352);
        if (m->Thinning_op) SetControl(page, param, 2353);
        if (m->ThinningArea) SetControl(page, param, 3284);
    }
    if (CoreSheet(param)) {
        if (m->Pattern) SetControl(page, param, 1307);
        if (m->ImageCompression) SetControl(page, param, 1300);
    }
    for (WORD id : {1013, 2355, 2356}) SetControl(page, param, id);
}

INT_PTR SetActive(HWND page, const void* param) {
    FocusSheetTabs(page);
    const ModelData* m = Model();
    if (!m) return 0;
    RefreshActivatedPage(page, param, g_toolTip, kHook);
    if (m->Smoothing && m->Smoothing_op) InitList(page, 2345);
    if (m->Thinning && m->Thinning_op) InitList(page, 2353);
    if (m->Thinning && m->ThinningArea) InitList(page, 3284);
    if (CoreSheet(param)) {
        if (m->Pattern) InitList(page, 1307);
        if (m->ImageCompression) InitList(page, 1300);
    }
    InitList(page, 1013);
    InitList(page, 2356);
    if (ColorModeShown(param)) InitList(page, 1833);
    ShowAll(page, param);
    UpdateQualityControlsImpl(page, param);
    return 0;
}

BOOL KillActive(HWND page, const void* param) {
    const ModelData* m = Model();
    if (!m) return FALSE;
    const bool lines = !OutlineAvailable(param);
    if (lines && m->Smoothing) {
        GetControl(page, param, 2344);
        if (m->Smoothing_op) GetControl(page, param, 2345);
    }
    if (m->Dnst_DraftPrint) GetControl(page, param, 2350);
    if (m->Dnst_TonerSave) GetControl(page, param, 1009);
    if (lines && m->Thinning) {
        GetControl(page, param, 2352);
        if (m->Thinning_op) GetControl(page, param, 2353);
        if (m->ThinningArea) GetControl(page, param, 3284);
    }
    if (CoreSheet(param)) {
        if (m->Pattern) GetControl(page, param, 1307);
        if (m->ImageCompression) GetControl(page, param, 1300);
    }
    for (WORD id : {1013, 2355, 2356}) GetControl(page, param, id);
    if (ColorModeShown(param)) GetControl(page, param, 1833);
    GetControl(page, param, 1310);
    GetControl(page, param, 1298);
    return FALSE;
}

INT_PTR OnDefaults(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!o || !d) return 1;
    FocusDlgItem(page, 1032);
    bool changed = false;
    auto take = [&](Member member) { changed = TakeDefault(member, o, d) || changed; };
    const bool lines = !OutlineAvailable(param);
    if (HasControl(page, 1833)) take(OEM_MEMBER(o, nColorMode));
    if (HasControl(page, 1310)) take(OEM_MEMBER(o, bColorSeparation));
    if (HasControl(page, 1298)) take(OEM_MEMBER(o, bGlossyMode));
    if (lines && HasControl(page, 2344)) take(OEM_MEMBER(o, bSmoothing));
    if (lines && HasControl(page, 2345)) take(OEM_MEMBER(o, nSmoothing));
    if (HasControl(page, 2350)) take(OEM_MEMBER(o, bDraftPrint));
    if (HasControl(page, 1013)) {
        take(OEM_MEMBER(o, byResolution));
        take(OEM_MEMBER(o, nResoH));
        take(OEM_MEMBER(o, nResoV));
        take(OEM_MEMBER(o, nBitsPixel));
    }
    if (HasControl(page, 1009)) take(OEM_MEMBER(o, bTonerSave));
    if (HasControl(page, 1300)) {
        take(OEM_MEMBER(o, nCompressMode));
        take(OEM_MEMBER(o, nJpegCompressRatio));
        take(OEM_MEMBER(o, nJpegSamplingRate));
    }
    if (HasControl(page, 1307)) take(OEM_MEMBER(o, nColorPattern));
    if (lines && HasControl(page, 2352)) take(OEM_MEMBER(o, bThinning));
    if (HasControl(page, 2353)) {
        take(OEM_MEMBER(o, nThinning));
        take(OEM_MEMBER(o, nThinningArea));
    }
    if (HasControl(page, 2355)) take(OEM_MEMBER(o, bPrintBlack));
    if (HasControl(page, 2356)) take(OEM_MEMBER(o, nPrintBlack));
    if (changed) {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* state = FindMyTabState(param)) state->dwChangeBits = 1;
    }
    ShowAll(page, param);
    UpdateQualityControlsImpl(page, param);
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR Command(HWND page, const void* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    if (code == CBN_SELENDOK) {
        switch (id) {
            case 1013: case 1300: case 1307: case 1833: case 2345: case 2353: case 2356: case 3284:
                return OnChange(page, param, id);
            default: return 0;
        }
    }
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case 1009: case 1298: case 1310: case 2344: case 2350: case 2352: case 2355: return OnChange(page, param, id);
        case 1032: return OnDefaults(page, param);
        case 1133: case 1134: UpdateQualityControlsImpl(page, param); return 1;
        case 1295: return OnColorAdjustment(page, param);
        case 1301: return OnPopup(page, param, 121, FontSettingDlgProc, false);
        case 3341: return OnPopup(page, param, 227, OutLineDlgProc, false);
        case 3150: return OnDefaultPaper(page, param);
        default: return 0;
    }
}

INT_PTR DrawItem(HWND page, const void* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    switch (item->CtlID) {
        case 1013: case 1300: case 1307: case 1833: case 2345: case 2353: case 2356: case 3284:
            DrawRow(item);
            return 1;
        case 1015: DrawBitmapItem(page, item); return 1;
        case 1123: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case 1236:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case 1167: case 1168: case 1297: case 2213: case 2280: case 2343: case 2349: case 2351: case 2354:
        case 2544: case 3495:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case 1013: case 1300: case 1307: case 1833: case 2345: case 2353: case 2356: case 3284: return 16;
        default: return 0;
    }
}

INT_PTR Init(HWND page, const void* param);

const DocPage kPage = {kTemplate, kHook, 6, 6000, kHelp, true, true, true, &g_toolTip, Init, Command,
                       SetActive, KillActive, nullptr, DrawItem, ItemHeight, nullptr, nullptr};

INT_PTR Init(HWND page, const void* param) {
    InitDocPage(kPage, page, param, "Property_6", nullptr, true);
    ShowHintText(page, param, kHook, TRUE);
    const ModelData* m = Model();
    for (const int* id = kAvailability; *id; ++id) {
        if (Available(*id, param)) continue;
        Hide(page, *id);
        if (*id == 1013) Hide(page, 1297), Hide(page, 1165);
    }
    for (int id : {1832, 1833, 2280}) ShowByAvailability(page, param, id);
    if (OutlineAvailable(param)) {
        for (const int* id = kLineControls; *id; ++id) Hide(page, *id);
    } else {
        Hide(page, 3341), Hide(page, 3342);
    }
    for (int id : {1168, 1310, 2213, 1298})
        if (!Available(id, param)) Hide(page, id);
    if (!m || !m->DefMediaType_Quality) Hide(page, 3150);
    if (!m || !m->ThinningArea) Hide(page, 3284), Hide(page, 3285);
    return 0;
}

}  // namespace

void UpdateQualityControls(HWND page, const void* param) { UpdateQualityControlsImpl(page, param); }

DRVEXPORT INT_PTR WINAPI Prc_DocQualityMonoProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
