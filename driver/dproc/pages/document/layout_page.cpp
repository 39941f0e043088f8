// The Layout page: pages per sheet and posters, consolidation, rotation, blank pages, chapters,
// one- or two-sided printing and booklets, the binding edge, adhesive binding, the binding margin
// and the image shifts. Every control edits the sheet's OEMDEV in place; the duplex choice is also
// written into the working DEVMODE's dmDuplex.
#include "pages/document/layout_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/preview/function_view.h"
#include "framework/work_area.h"
#include "constraints/constraint_internal.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/doc_page_parts.h"
#include "pages/document/finish_page.h"
#include "constraints/finishing_positions.h"
#include "pages/document/layout_lists.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "settings_records.h"
#include "startup/standins.h"
#include "win/resources.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/codepage.h"
#include "win/memory.h"

namespace {

constexpr WORD kHook = 101;
constexpr WORD kTemplate = 201;
constexpr WORD kFinishHint = 110;

HWND g_toolTip = nullptr;
// Tells the second image shift popup that a booklet or adhesive binding is on.
LONG g_imageShiftBooklet = 0;

const HelpPair kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1069, DWORD(-1)}, {1135, DWORD(-1)},
    {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1131, 9570}, {1132, 9570}, {1133, 9580},
    {1134, 9590}, {1112, 2010}, {1296, 2010}, {1031, 2010}, {1779, 2025}, {1025, 2020}, {1124, 2030},
    {1125, 2030}, {1289, 2040}, {1290, 2050}, {2279, 2050}, {2211, 2500}, {1294, 2500}, {1147, 2500},
    {1035, 2500}, {1065, 2060}, {1113, 2060}, {1286, 2060}, {1230, 2555}, {1128, 2510}, {1049, 2520},
    {1046, 2520}, {2223, 2520}, {1288, 2530}, {2224, 2530}, {1052, 2532}, {2212, 2540}, {1291, 2540},
    {1212, 2542}, {1204, 2550}, {2306, 12350}, {2307, 12360}, {1201, 9520}, {3010, 9810}, {1130, 11000},
    {1032, 9510}, {3150, 9800}, {0, 0}};

const int kSettingsControls[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1779, 1025, 1065, 1286, 1230,
                                 1049, 1046, 1288, 1289, 1290, 1291, 1204, 1294, 1035, 1147, 2306, 1032, 0};
const int kModelHidden[] = {1290, 2279, 2210, 1296, 1031, 1294, 1147, 1035, 2211, 1230, 2209, 1128, 1288,
                            1052, 2224, 1291, 1212, 2212, 1204, 2306, 2307, 1289, 0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(const void* param) { return GetDocSettings(param); }
DEVMODEW* WorkingDevMode(const void* param) {
    DriverDevMode* d = GetSessionPageData(param);
    return d ? &d->dmPublic : nullptr;
}

bool DriverBooklet(const OEMDEV* o) {
    const ModelData* m = Model();
    return (o->nDuplex == 3 || o->nDuplex == 4) && m && m->BookletPrint;
}

// My Tab forwards a synthetic activation while it re-synchronises its clones.
bool MyTabResync(const void* param) {
    const MyTabState* s = FindMyTabState(param);
    return s && (s->dwFlags & 2);
}

void Refresh(HWND page, const void* param) {
    UpdateLayoutControls(page, param);
    RefreshPreviewPane(page);
}

// ---- Setters ----------------------------------------------------------------------------------------

void SetNupCombo(HWND page, const void* param) { SelectRowByValue(page, 1025, Settings(param)->nNup); }
void SetCombinationCombo(HWND page, const void* param) { SelectRowByValue(page, 1031, Settings(param)->nLayoutMode); }
void SetDuplexCombo(HWND page, const void* param) { SelectRowByValue(page, 1286, Settings(param)->nDuplex); }

void SetBindingEdgeCombo(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    HWND c = GetDlgItem(page, 1046);
    if (!c || SelectRowByValue(page, 1046, o->nBinding)) return;
    // A value the list does not offer gives way to the row selected before, or the first one.
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    if (n <= 0) return;
    static LRESULT s_before = 0;
    const LRESULT at = s_before >= 0 && s_before < n ? s_before : 0;
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    if (const OptionItem* row = SelectedRow(page, 1046)) o->nBinding = static_cast<BYTE>(row->nValue);
}

void SetChecks(HWND page, const void* param) {
    const OEMDEV* o = Settings(param);
    SetCheck(page, 1779, o->bNup);
    SetCheck(page, 1296, o->bLayout);
    SetCheck(page, 1230, o->bMusenToji);
    SetCheck(page, 1288, o->bBinding);
    SetCheck(page, 1289, o->bRotate180);
    SetCheck(page, 1290, o->bStopBlankPaper);
    SetCheck(page, 1291, o->bImgShift);
    SetCheck(page, 1294, o->bChapterMode);
    SetCheck(page, 2306, o->bTABImageShift);
}

void SetChapterPagesText(HWND page, const void* param) {
    if (!HasControl(page, 1147)) return;
    WCHAR text[513] = {};
    CopyWide(text, Settings(param)->szChapterPage, 513);
    SetDlgItemTextW(page, 1147, text);
}

// ---- Getters ----------------------------------------------------------------------------------------

void AutoZoom(const void* param) {
    OEMDEV* o = Settings(param);
    if (!o->bScaleAuto) return;
    const LONG zoom = GetAutoZoomPercent(Model(), WorkingDevMode(param), o);
    if (zoom > 0) o->nScale = static_cast<SHORT>(zoom);
}

bool GetNupCheck(HWND page, const void* param) {
    if (HasControl(page, 1779)) Settings(param)->bNup = IsChecked(page, 1779) ? 1 : 0;
    return true;
}

bool GetNupCombo(HWND page, const void* param) {
    if (!HasControl(page, 1025)) return true;
    const OptionItem* row = SelectedRow(page, 1025);
    if (!row) return false;
    OEMDEV* o = Settings(param);
    o->nNup = static_cast<BYTE>(row->nValue);
    o->byPosterPages = row->nValue >= 7 && row->nValue <= 9 ? static_cast<BYTE>(row->nValue - 5) : 1;
    return true;
}

bool GetCombinationCheck(HWND page, const void* param) {
    if (HasControl(page, 1296)) Settings(param)->bLayout = IsChecked(page, 1296) ? 1 : 0;
    AutoZoom(param);
    return true;
}

bool GetCombinationCombo(HWND page, const void* param) {
    if (!HasControl(page, 1031)) return true;
    const OptionItem* row = SelectedRow(page, 1031);
    if (!row) return false;
    Settings(param)->nLayoutMode = static_cast<BYTE>(row->nValue);
    return true;
}

}  // namespace

// The duplex kind of the working DEVMODE that goes with nDuplex: booklets the device makes, and
// adhesive binding, bind on the long edge; two-sided pages bind on the long edge when the binding
// edge runs along the sheet.
SHORT DuplexKindOf(const ModelData* m, const OEMDEV* o) {
    if (o->nDuplex == 1) return DMDUP_SIMPLEX;
    if (((o->nDuplex == 3 || o->nDuplex == 4) && !(m && m->BookletPrint)) || (o->bMusenToji && m && m->AdhesiveBind))
        return DMDUP_VERTICAL;
    if (o->nDuplex >= 2 && o->nDuplex <= 4)
        return BindingEdgeSuitsSheet(m, o->nOrientation, o) ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    return 0;
}

// The host's duplex item is chosen by its text, one text of the image library per duplex kind.
std::u16string DuplexHostText(HMODULE images, SHORT kind) {
    const UINT id = kind == DMDUP_SIMPLEX ? 9015 : kind == DMDUP_VERTICAL ? 9016 : kind == DMDUP_HORIZONTAL ? 9017 : 0;
    WCHAR text[64] = {};
    if (id && images && LoadStringW(images, id, text, 64) <= 0) text[0] = 0;
    return text;
}

namespace {

bool GetDuplexCombo(HWND page, const void* param) {
    if (!HasControl(page, 1286)) return true;
    const OptionItem* row = SelectedRow(page, 1286);
    if (!row) return false;
    OEMDEV* o = Settings(param);
    o->nDuplex = static_cast<BYTE>(row->nValue);
    if (!(IsExcelProcess() && GetSheetExcelJobCtrl(GetSessionWorkArea(param)))) {
        const SHORT kind = DuplexKindOf(Model(), o);
        DEVMODEW* dm = WorkingDevMode(param);
        if (kind && dm) {
            dm->dmDuplex = kind;
            dm->dmFields |= DM_DUPLEX;
        }
        SelectHostItemParam(param, 7, DuplexHostText(GetImgResInst(), kind).c_str());
    }
    AutoZoom(param);
    return true;
}

bool GetBindingEdgeCombo(HWND page, const void* param) {
    if (!HasControl(page, 1046)) return true;
    OEMDEV* o = Settings(param);
    const OptionItem* row = SelectedRow(page, 1046);
    if (!row) return o->nDuplex == 3 || o->nDuplex == 4;
    o->nBinding = static_cast<BYTE>(row->nValue);
    return true;
}

bool GetPlainChecks(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (HasControl(page, 1288)) o->bBinding = IsChecked(page, 1288) ? 1 : 0;
    if (HasControl(page, 1289)) o->bRotate180 = IsChecked(page, 1289) ? 1 : 0;
    if (HasControl(page, 1290)) o->bStopBlankPaper = IsChecked(page, 1290) ? 1 : 0;
    if (HasControl(page, 1294)) o->bChapterMode = IsChecked(page, 1294) ? 1 : 0;
    if (HasControl(page, 1291)) o->bImgShift = IsChecked(page, 1291) ? 1 : 0;
    return true;
}

// ---- The change road --------------------------------------------------------------------------------

struct Held {
    PaperViewHeldSlot slot;
    LONG value;
};

// One control change: the members kept, the held preview values, the reader, the constraint pass
// (and a second one for the whole page when asked), restore on refusal; true when a member changed.
bool Change(HWND page, const void* param, WORD control, std::initializer_list<Member> members,
            std::initializer_list<Held> held, bool (*read)(HWND, const void*), void (*show)(HWND, const void*),
            bool secondPass, HWND toolTip = nullptr, WORD hint = kHook) {
    std::vector<std::vector<BYTE>> kept;
    for (const Member& m : members) kept.emplace_back(static_cast<BYTE*>(m.at), static_cast<BYTE*>(m.at) + m.size);
    for (const Held& h : held) HoldPaperViewValue(param, h.slot, h.value);
    ChangeRoad road{page, param, toolTip ? toolTip : g_toolTip, control, hint};
    road.secondPass = secondPass;
    RunChange(road, members, read, show);
    ReleaseHeldValues(param);
    size_t i = 0;
    bool changed = false;
    for (const Member& m : members) changed = changed || std::memcmp(m.at, kept[i++].data(), m.size) != 0;
    return changed;
}

void NormalizeBindingList(HWND page, const void* param) {
    NormalizeSessionBinding(Model(), param);
    InitBindingEdgeCombo(page, param);
    SetBindingEdgeCombo(page, param);
}

void RebuildCombination(HWND page, const void* param) {
    NormalizeSheetKindSetting(Model(), Settings(param));
    InitCombinationCombo(page, param);
    SetCombinationCombo(page, param);
}

INT_PTR OnNupClick(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (Change(page, param, 1779, {OEM_MEMBER(o, bNup)}, {{HELD_NUP_ON, o->bNup}}, GetNupCheck,
               [](HWND p, const void* s) { SetCheck(p, 1779, Settings(s)->bNup); }, false)) {
        NormalizeBindingList(page, param);
        NormalizePageLayout(o);
        RebuildCombination(page, param);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnNupComboChange(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const bool changed = Change(
        page, param, 1025, {OEM_MEMBER(o, nNup), OEM_MEMBER(o, byPosterPages), OEM_MEMBER(o, nPageLayout)},
        {{HELD_NUP, o->nNup}, {HELD_PAGE_LAYOUT, o->nPageLayout}},
        [](HWND p, const void* s) {
            if (!GetNupCombo(p, s)) return false;
            NormalizePageLayout(Settings(s));
            return true;
        },
        SetNupCombo, false);
    if (changed) {
        NormalizeSessionBinding(Model(), param);
        NormalizePageLayout(o);
        RebuildCombination(page, param);
    }
    NormalizeBindingList(page, param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCombinationClick(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (Change(page, param, 1296, {OEM_MEMBER(o, bLayout), OEM_MEMBER(o, nScale)}, {{HELD_LAYOUT_ON, o->bLayout}},
               GetCombinationCheck, [](HWND p, const void* s) { SetCheck(p, 1296, Settings(s)->bLayout); }, true)) {
        RebuildCombination(page, param);
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnCombinationComboChange(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    Change(page, param, 1031, {OEM_MEMBER(o, nLayoutMode)}, {{HELD_LAYOUT_MODE, o->nLayoutMode}}, GetCombinationCombo,
           SetCombinationCombo, false);
    Refresh(page, param);
    return 1;
}

// With a booklet the driver makes and both covers printed by the driver, the back cover comes
// from the front cover's tray.
void CoverTrayRule(const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if ((o->nDuplex == 3 || o->nDuplex == 4) && m && m->BookletPrint && m->FCoverPrint && m->BCoverPrint &&
        o->bFrontCover)
        o->nBackCoverTray = o->nFrontCoverTray;
}

INT_PTR OnDuplexComboChange(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    DEVMODEW* dm = WorkingDevMode(param);
    static DEVMODEW s_none;
    DEVMODEW* keep = dm ? dm : &s_none;
    if (Change(page, param, 1286,
               {OEM_MEMBER(o, nDuplex), OEM_MEMBER(o, nScale),
                Member{&keep->dmDuplex, sizeof keep->dmDuplex}, Member{&keep->dmFields, sizeof keep->dmFields}},
               {{HELD_DUPLEX, o->nDuplex}}, GetDuplexCombo, SetDuplexCombo, true)) {
        NormalizeBindingList(page, param);
        NormalizePageLayout(o);
        NormalizeEdgeByOrientation(o);
        RebuildCombination(page, param);
    }
    CoverTrayRule(param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnBindingEdgeComboChange(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    if (Change(page, param, 1046, {OEM_MEMBER(o, nBinding)}, {{HELD_BINDING, o->nBinding}}, GetBindingEdgeCombo,
               SetBindingEdgeCombo, false)) {
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnPlainCheck(HWND page, const void* param, WORD id) {
    OEMDEV* o = Settings(param);
    Change(page, param, id,
           {OEM_MEMBER(o, bBinding), OEM_MEMBER(o, bRotate180), OEM_MEMBER(o, bStopBlankPaper),
            OEM_MEMBER(o, bChapterMode), OEM_MEMBER(o, bImgShift)},
           {}, GetPlainChecks, SetChecks, false);
    Refresh(page, param);
    return 1;
}

// Adhesive binding and the tab image shift are finishing settings: their pass runs with the
// Finish page's tool-tip window and its hint group, and the staple and punch marks follow.
INT_PTR OnFinishingCheck(HWND page, const void* param, WORD id) {
    OEMDEV* o = Settings(param);
    const bool adhesive = id == 1230;
    ModelData* m = const_cast<ModelData*>(Model());
    std::vector<Member> members;
    const BYTE oldAdhesive = o->bMusenToji, oldShift = o->bTABImageShift;
    const SHORT oldScale = o->nScale;
    if (adhesive) {
        o->bMusenToji = IsChecked(page, 1230) ? 1 : 0;
        AutoZoom(param);
    } else {
        o->bTABImageShift = IsChecked(page, 2306) ? 1 : 0;
    }
    HWND tip = FinishPageToolTip();
    const LONG answer = PageConstraints(page, tip ? tip : g_toolTip, id);
    if (answer == 100 || answer == 101) {
        o->bMusenToji = oldAdhesive, o->bTABImageShift = oldShift, o->nScale = oldScale;
        SetChecks(page, param);
    }
    MarkFinishingPositionsOf(m, o);
    if (adhesive) PageConstraints(page, tip ? tip : g_toolTip, 0);
    ShowHintText(page, param, kFinishHint, TRUE);
    if (o->bMusenToji != oldAdhesive || o->bTABImageShift != oldShift) MarkChanged(page, param, true);
    Refresh(page, param);
    return 1;
}

// ---- Chapter pages ----------------------------------------------------------------------------------

INT_PTR OnChapterPagesEdit(HWND page, const void* param) {
    WCHAR text[513] = {};
    GetDlgItemTextW(page, 1147, text, 513);
    // The job header carries the text in the system code page: at most 511 bytes of it.
    CHAR ansi[1100] = {};
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    if (bytes > 512) {
        int cut = 511;
        // Cut before a lead byte whose trail byte would fall off.
        int i = 0;
        while (i < cut) i += IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) ? 2 : 1;
        if (i > cut) cut = i - 2;
        ansi[cut] = 0;
        WCHAR back[513] = {};
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, 513);
        if (back[0]) {
            DWORD start = 0, end = 0;
            SendDlgItemMessageW(page, 1147, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            SetDlgItemTextW(page, 1147, back);
            SendDlgItemMessageW(page, 1147, EM_SETSEL, start, end);
        }
        CopyWide(text, back, 513);
    }
    const OEMDEV* o = Settings(param);
    if (std::memcmp(text, o->szChapterPage, sizeof o->szChapterPage) != 0) {
        WCHAR stored[513] = {};
        CopyWide(stored, o->szChapterPage, 513);
        if (lstrcmpW(stored, text) != 0) MarkChanged(page, param, true);
    }
    return 1;
}

LONG ChapterMaxCount() {
    const ModelData* m = Model();
    return m && m->ChapterMaxCnt >= 31 && m->ChapterMaxCnt <= 99 ? m->ChapterMaxCnt : 30;
}

LONG ChapterMaxPage() {
    const ModelData* m = Model();
    return m && m->Chapter_Max > 0 ? m->Chapter_Max : 9999;
}

// A message with a place for the pages or the number gets them; others are shown as they are.
void ChapterMessage(HWND page, LONG number, const WCHAR* pages, LONG value) {
    if (pages) MsgBoxByIdEx(page, 1, number, 0, MB_ICONWARNING | MB_OK, pages, nullptr);
    else MsgBoxById(page, 1, number, 0, MB_ICONWARNING | MB_OK, value, 0);
}

}  // namespace

BOOL CheckChapterPages(HWND page, const void* param) {
    const OEMDEV* o = Settings(param);
    if (!HasControl(page, 1147) || !o->bChapterMode) return TRUE;
    WCHAR text[PAGE_RANGE_TEXT_CHARS + 1] = {};
    GetDlgItemTextW(page, 1147, text, PAGE_RANGE_TEXT_CHARS);
    if (!text[0]) {
        MsgBoxById(page, 1, 3, 120, MB_ICONWARNING | MB_OK, 0, 0);
        return FALSE;
    }
    SetPageRangeLimits(ChapterMaxPage(), ChapterMaxCount());
    WCHAR* conflict = nullptr;
    const LONG result = NormalizePageRangeText(text, &conflict);
    SetPageRangeLimits(9999, 9999);
    BOOL ok = TRUE;
    switch (result) {
        case 0: SetDlgItemTextW(page, 1147, text); break;
        case PAGE_RANGE_CONFLICT: ChapterMessage(page, 230, conflict ? conflict : u"", 0), ok = FALSE; break;
        case PAGE_RANGE_ABOVE_MAXIMUM: ChapterMessage(page, 235, nullptr, ChapterMaxPage()), ok = FALSE; break;
        case PAGE_RANGE_ZERO:
        case PAGE_RANGE_EMPTY_NUMBER:
        case PAGE_RANGE_BAD_CHAR:
        case PAGE_RANGE_EMPTY_ELEMENT:
        case PAGE_RANGE_SECOND_DASH: ChapterMessage(page, 232, nullptr, 0), ok = FALSE; break;
        case PAGE_RANGE_TOO_MANY: ChapterMessage(page, 234, nullptr, ChapterMaxCount()), ok = FALSE; break;
        default: break;
    }
    if (conflict) LocalFree(conflict);
    return ok;
}

void UpdateLayoutControls(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    EnableIfVisible(page, 1124, o->bNup != 0);
    EnableIfVisible(page, 1025, o->bNup != 0);
    const bool booklet = DriverBooklet(o);
    if (booklet) {
        if (m->BindingShift && o->bBinding) {
            o->bBinding = 0;
            SetCheck(page, 1288, FALSE);
        }
        for (int id : {1288, 1046, 1052, 1049})
            if (HWND c = GetDlgItem(page, id)) EnableWindow(c, FALSE);
        EnableIfVisible(page, 1128, TRUE);
    } else {
        EnableIfVisible(page, 1288, TRUE);
        for (int id : {1046, 1052, 1049}) EnableIfVisible(page, id, TRUE);
        if (HWND c = GetDlgItem(page, 1128)) EnableWindow(c, FALSE);
    }
    EnableIfVisible(page, 1031, o->bLayout != 0);
    EnableIfVisible(page, 1052, o->bBinding && !booklet);
    EnableIfVisible(page, 1212, o->bImgShift != 0);
    EnableIfVisible(page, 1147, o->bChapterMode != 0);
    EnableIfVisible(page, 1035, o->bChapterMode != 0);
    EnableIfVisible(page, 2307, o->bTABImageShift != 0);
    UpdateDeviceLinkButton(page, param);
    EnablePaperTypeControls(page, param);
    DisableWithoutPermission(page, param, kSettingsControls);
}

LONG ImageShiftBookletFlag() { return g_imageShiftBooklet; }

BOOL IsLayoutItemAvailable(int id, const void* param) {
    const ModelData* m = Model();
    if (!m) return TRUE;
    switch (id) {
        case 1296: case 1031: case 2210: return m->Engine2in1 != 0;
        case 1289: return m->Rotate180 != 0;
        case 1290: case 2279: return IsDocumentSheet(param) && m->SaveBlankPaper;
        case 1294: case 1147: case 1035: case 2211: return m->Chapter != 0;
        case 1230: case 2209: return m->AdhesiveBind != 0;
        case 1128: return m->BookletPrint != 0;
        case 1288: case 1052: case 2224: return m->BindingShift != 0;
        case 1291: case 1212: case 2212: return m->ImageShift != 0;
        case 2306: case 2307: case 3454: return m->TABImageShift != 0;
        case 1204: case 3145: return m->PrintPosition != 0;
        case 3150: return m->DefMediaType_DocPaper2 != 0;
        default: return TRUE;
    }
}

namespace {

// ---- Activation, leaving, Default -------------------------------------------------------------------

LONG EditLimit() {
    LONG digits = 0;
    for (LONG v = ChapterMaxPage(); v > 0; v /= 10) ++digits;
    const LONG c = ChapterMaxCount();
    return digits * (c + 1) + c;
}

void PrintPositionRule(HWND page, const void* param) {
    const ModelData* m = Model();
    if (!m || !m->PrintPositionDepend) return;
    const OEMDEV* o = Settings(param);
    const ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(param));
    const ConstraintSheet sheet = w ? ConstraintSheet{o, w->InCustom, w->nInCustomCount, w->OutCustom, w->nOutCustomCount}
                                    : ConstraintSheet{o, nullptr, 0, nullptr, 0};
    EnableIfVisible(page, 1204, !IsOutputPaperLargerRule(&sheet));
}

void RearmTips(HWND page, const void* param) {
    if (!BeginComboListTips(param, page, 3)) return;
    AddComboListTip(param, page, 1286);
}

INT_PTR SetActive(HWND page, const void* param) {
    FocusSheetTabs(page);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 1, 0, 63);
    } else {
        PageConstraints(page, g_toolTip, 0);
        NoteNormalised(page, param, ResetSessionLayout(param));
        NoteNormalised(page, param, ResetSessionDuplex(param));
        NoteNormalised(page, param, NormalizeSessionBinding(m, param));
        NoteNormalised(page, param, NormalizePageLayout(o));
        NoteNormalised(page, param, NormalizeEdgeByOrientation(o));
        NoteNormalised(page, param, NormalizeSheetKindSetting(m, o));
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
    }
    const bool resync = MyTabResync(param);
    if (!resync) {
        InitNupCombo(page, param);
        InitDuplexCombo(page, param);
        InitBindingEdgeCombo(page, param);
    }
    InitCombinationCombo(page, param);
    SendDlgItemMessageW(page, 1147, EM_LIMITTEXT, static_cast<WPARAM>(EditLimit()), 0);
    SetChecks(page, param);
    SetNupCombo(page, param);
    SetCombinationCombo(page, param);
    SetDuplexCombo(page, param);
    SetBindingEdgeCombo(page, param);
    if (!resync) SetChapterPagesText(page, param);
    PrintPositionRule(page, param);
    UpdateLayoutControls(page, param);
    if (resync) return 0;
    if (IsPageInMyTab(param)) SetMyTabComboListTips(page, param);
    else RearmTips(page, param);
    return 0;
}

BOOL KillActive(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    int focus = 0;
    GetNupCheck(page, param);
    if (!GetNupCombo(page, param)) focus = 1025;
    if (!focus) GetCombinationCheck(page, param);
    if (!focus && !GetCombinationCombo(page, param)) focus = 1031;
    if (!focus && !GetDuplexCombo(page, param)) focus = 1286;
    if (!focus && !GetBindingEdgeCombo(page, param)) focus = 1046;
    if (!focus) GetPlainChecks(page, param);
    if (!focus && !CheckChapterPages(page, param)) focus = 1147;
    if (focus) {
        FocusDlgItem(page, focus);
        return TRUE;
    }
    if (HasControl(page, 1147)) {
        WCHAR text[513] = {};
        GetDlgItemTextW(page, 1147, text, 513);
        CopyWide(o->szChapterPage, text, 512);
    }
    o->bNupBorder = 0, o->byNupPages = 1, o->byBookletOrder = 1, o->bPosterBorder = 0;
    const bool poster = o->bNup && o->nNup >= 7 && o->nNup <= 9;
    if (o->bNup && o->nNup != 0 && !poster) o->bNupBorder = o->bNupBorder_ui ? 1 : 0;
    if (GetOSVersionKind() >= 1) {
        if (DriverBooklet(o)) {
            o->byNupPages = 0;
            o->byBookletOrder = o->nBookletOrder;
            o->bNupBorder = o->bBookletBorder ? 1 : 0;
        }
        if (poster) {
            o->bPosterBorder = o->nPosterMarginLine ? 1 : 0;
            o->bNupBorder = o->nPosterMarginLine ? 2 : 0;
        }
    }
    ClearControlTips(FrameworkArea(param), page);
    return FALSE;
}

INT_PTR Default(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!o || !d) return 1;
    FocusDlgItem(page, 1032);
    bool changed = false;
    const auto* def = reinterpret_cast<const BYTE*>(d);
    auto take = [&](Member member, size_t offset) {
        if (std::memcmp(member.at, def + offset, member.size) == 0) return false;
        std::memcpy(member.at, def + offset, member.size);
        changed = true;
        return true;
    };
#define TAKE(field) take(OEM_MEMBER(o, field), offsetof(OEMDEV, field))
    if (o->bNup == d->bNup) {
        if (o->nNup != d->nNup && HasControl(page, 1025)) {
            TAKE(nNup);
            TAKE(byNupPages);
            SetNupCombo(page, param);
        }
    } else if (HasControl(page, 1779)) {
        TAKE(bNup);
        SetCheck(page, 1779, o->bNup);
        TAKE(nNup);
        TAKE(byNupPages);
        SetNupCombo(page, param);
    }
    if (HasControl(page, 1296) && TAKE(bLayout)) SetCheck(page, 1296, o->bLayout);
    if (TAKE(nLayoutMode)) {
        NormalizeSheetKindSetting(m, o);
        if (HasControl(page, 1031)) {
            InitCombinationCombo(page, param);
            SetCombinationCombo(page, param);
        }
    } else {
        NormalizeSheetKindSetting(m, o);
    }
    const bool outPaper = HasControl(page, 1040);
    if (HasControl(page, 1286) && TAKE(nDuplex)) SetDuplexCombo(page, param);
    if (HasControl(page, 1230) && TAKE(bMusenToji)) SetCheck(page, 1230, o->bMusenToji);
    if (HasControl(page, 1288)) TAKE(bBinding);
    if (outPaper) TAKE(nOutPaperSize);
    const bool edge = TAKE(nBinding);
    NormalizeBinding(m, o);
    if (edge && HasControl(page, 1046)) {
        InitBindingEdgeCombo(page, param);
        SetBindingEdgeCombo(page, param);
    }
    if (HasControl(page, 1289)) TAKE(bRotate180);
    if (HasControl(page, 1290)) TAKE(bStopBlankPaper);
    if (HasControl(page, 1291)) TAKE(bImgShift);
    TAKE(byBindingUnit);
    TAKE(byImageShiftUnit);
    if (HasControl(page, 1294)) TAKE(bChapterMode);
    if (HasControl(page, 1147)) {
        WCHAR shown[513] = {}, wanted[513] = {};
        GetDlgItemTextW(page, 1147, shown, 513);
        CopyWide(wanted, d->szChapterPage, 513);
        if (lstrcmpW(shown, wanted) != 0) {
            TAKE(szChapterPage);
            SetDlgItemTextW(page, 1147, wanted);
            changed = true;
        }
    }
    if (HasControl(page, 2306)) TAKE(bTABImageShift);
    if (GetOSVersionKind() >= 1 && HasControl(page, 1025)) {
        TAKE(byNupPages);
        SetNupCombo(page, param);
        o->byBookletOrder = 1;
        o->bNupBorder = 0;
        TAKE(bPosterBorder);
    }
#undef TAKE
    SetChecks(page, param);
    if (changed) {
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        PageConstraints(page, g_toolTip, 0);
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits |= 1;
    }
    Refresh(page, param);
    return 1;
}

// ---- Popups -----------------------------------------------------------------------------------------

LONG Popup(HWND page, const void* param, WORD id, DLGPROC proc, bool preview) {
    if (preview) SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    if (preview) SetPopupPreviewMode(param, FALSE);
    return answer;
}

void AfterPopup(HWND page, const void* param, LONG answer) {
    if (answer == 1) MarkChanged(page, param, true);
    UpdateLayoutControls(page, param);
    RefreshPreviewPane(page);
}

INT_PTR OnStyleSetting(HWND page, const void* param) {
    const LONG answer = Popup(page, param, 116, StyleSettingDlgProc, true);
    if (!IsPageInMyTab(param)) CreateStopIconToolTips(page);
    if (answer == 1) {
        SetActive(page, param);
        SetNupCombo(page, param);
        OnNupComboChange(page, param);
        NormalizeBindingList(page, param);
        MarkChanged(page, param, true);
    } else {
        SetNupCombo(page, param);
        PageConstraints(page, g_toolTip, 0);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnImageShiftSetting(HWND page, const void* param) {
    const ModelData* m = Model();
    const LONG type = m ? m->ImageShiftType : 0;
    if (type == 1) {
        AfterPopup(page, param, Popup(page, param, 136, ImageShiftDlgProc, true));
    } else if (type == 2) {
        const OEMDEV* o = Settings(param);
        g_imageShiftBooklet = o->nDuplex == 3 || o->nDuplex == 4 || o->bMusenToji == 1 ? 1 : 0;
        AfterPopup(page, param, Popup(page, param, 3366, ImageShiftPodDlgProc, true));
    }
    return 1;
}

INT_PTR OnDefaultPaper(HWND page, const void* param) {
    if (!TakeDefaultPaperType(page, param)) return 1;
    SetActive(page, param);
    UpdateLayoutControls(page, param);
    return 1;
}

INT_PTR Command(HWND page, const void* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    if (!Settings(param)) return 0;
    if (code == CBN_SELENDOK) {
        switch (id) {
            case 1025: return OnNupComboChange(page, param);
            case 1031: return OnCombinationComboChange(page, param);
            case 1046: return OnBindingEdgeComboChange(page, param);
            case 1286: return OnDuplexComboChange(page, param);
            default: return 0;
        }
    }
    if (code == CBN_CLOSEUP && id == 1286) {
        DestroyComboTip(param);
        return 1;
    }
    if (id == 1147) return code == EN_UPDATE ? OnChapterPagesEdit(page, param) : 0;
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case 1032: return Default(page, param);
        case 1133: case 1134: UpdateLayoutControls(page, param); return 1;
        case 1124: return OnStyleSetting(page, param);
        case 1128: AfterPopup(page, param, Popup(page, param, 134, BookletSettingDlgProc, true)); return 1;
        case 1204: AfterPopup(page, param, Popup(page, param, 163, PrintPositionDlgProc, true)); return 1;
        case 1052: AfterPopup(page, param, Popup(page, param, 117, BindingMarginDlgProc, true)); return 1;
        case 1212: return OnImageShiftSetting(page, param);
        case 2307: AfterPopup(page, param, Popup(page, param, 2322, TabImageShiftDlgProc, false)); return 1;
        case 3150: return OnDefaultPaper(page, param);
        case 1779: return OnNupClick(page, param);
        case 1296: return OnCombinationClick(page, param);
        case 1230: case 2306: return OnFinishingCheck(page, param, id);
        case 1288: case 1289: case 1290: case 1291: case 1294: return OnPlainCheck(page, param, id);
        default: return 0;
    }
}

INT_PTR DrawItem(HWND page, const void* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    if (DrawFrameItem(kHook, page, param, g_toolTip, item)) return 1;
    const OEMDEV* o = param ? Settings(param) : nullptr;
    const ModelData* m = Model();
    switch (item->CtlID) {
        case 1025: DrawNupItem(item, o); return 1;
        case 1031: DrawCombinationItem(item, m, o); return 1;
        case 1046: DrawBindingEdgeItem(item, m, o); return 1;
        case 1286: DrawDuplexItem(item, m, o); return 1;
        case 1112: case 1113: case 1125: case 2209: case 2210: case 2211: case 2212: case 2223: case 2224:
        case 2279: case 3145: case 3454:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case 1025: case 1031: case 1046: case 1286: return 32;
        default: return 0;
    }
}

INT_PTR Init(HWND page, const void* param);

const DocPage kPage = {kTemplate, kHook, 2, 2000, kHelp, true, true, true, &g_toolTip, Init, Command, SetActive,
                       KillActive, nullptr, DrawItem, ItemHeight, nullptr, RearmTips};

INT_PTR Init(HWND page, const void* param) {
    InitDocPage(kPage, page, param, "Property_2", nullptr, true);
    ShowHintText(page, param, kHook, TRUE);
    for (const int* id = kModelHidden; *id; ++id) {
        const bool shown = IsMyTabItemAvailable(*id, param) && IsLayoutItemAvailable(*id, param);
        ShowDlgItem(page, *id, shown);
        if (*id == 1204) ShowDlgItem(page, 3145, shown);
    }
    if (!IsLayoutItemAvailable(3150, param)) ShowDlgItem(page, 3150, FALSE);
    for (int id : {3454, 2279})
        if (!IsLayoutItemAvailable(id, param)) ShowDlgItem(page, id, FALSE);
    DisableWithoutPermission(page, param, kSettingsControls);
    ResetComboTipState(param);
    return 0;
}

}  // namespace

DRVEXPORT INT_PTR WINAPI Prc_DocPaper2Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // The custom-paper step runs before the preview step (the frame's order for this page); the
    // page's window outlives nothing: WM_DESTROY answers TRUE.
    const INT_PTR result = RunDocPage(kPage, page, message, wp, lp);
    return message == WM_DESTROY ? TRUE : result;
}
