// The Cover Page: front and back covers (mode, tray, entry paper or paper profile), transparency
// interleaving, the inserter's front and back covers with the page they follow, and the per-page
// setting list with the popup that edits the lists. Every control edits the sheet's OEMDEV in place.
#include "pages/document/cover_page.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_internal.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "settings/papers/papers.h"
#include "pages/document/doc_page_parts.h"
#include "constraints/finishing_positions.h"
#include "pages/document/mytab/mytab.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"

// The entry-paper and paper-profile services of the covers (settings/papers/).
BOOL GetEntryNameForFrontCover(HWND dlg, const void* session);
BOOL GetEntryNameForBackCover(HWND dlg, const void* session);
void InitProfileComboFrontCover(HWND dlg, const void* session);
void InitProfileComboBackCover(HWND dlg, const void* session);

namespace {

constexpr WORD kHook = 2288;
constexpr WORD kTemplate = 203;
constexpr WORD kInfoIcon = 32516;

HWND g_toolTip = nullptr;
bool g_spinPending = false;  // the next edit notice comes from an up-down step

// One inserter cover: its check box, tray combo, count edit with up-down and range label, the
// members it edits and the model's range of its count.
struct InsertCount {
    int check, tray, label, edit, spin, range;
    const char* rangeKey;
    PrinterViewHeldSlot heldOn, heldTray;
    LONG low, high;
};
InsertCount g_front = {1216, 1325, 2289, 2290, 2291, 2292, "PIFInsertPage", HELD_FRONT_COVER_ON, HELD_FRONT_COVER_TRAY, 1, 999};
InsertCount g_back = {1157, 1328, 2293, 2294, 2295, 2296, "PIBInsertPage", HELD_BACK_COVER_ON, HELD_BACK_COVER_TRAY, 1, 999};

const HelpPair kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1069, DWORD(-1)}, {1135, DWORD(-1)},
    {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1131, 9570},  {1132, 9570},  {1133, 9580},
    {1134, 9590},      {1217, 3010},      {1148, 3010},      {1305, 3010},  {1151, 3020},  {1308, 3020},
    {1311, 3020},      {3071, 3025},      {3101, 3025},      {3020, 3025},  {3306, 40016}, {3307, 40016},
    {3308, 40016},     {1152, 3030},      {1150, 3030},      {1314, 3030},  {1153, 3040},  {1315, 3040},
    {1316, 3040},      {3072, 3045},      {3100, 3045},      {3023, 3045},  {3309, 40017}, {3310, 40017},
    {3311, 40017},     {1154, 3070},      {1214, 3070},      {1320, 3070},  {1155, 3080},  {1321, 3080},
    {1322, 3080},      {2214, 3100},      {1159, 3100},      {1222, 3100},  {1215, 3110},  {1216, 3120},
    {1325, 3120},      {2289, 3140},      {2290, 3140},      {2291, 3140},  {2292, 3140},  {1157, 3130},
    {1328, 3130},      {2293, 3150},      {2294, 3150},      {2295, 3150},  {2296, 3150},  {1201, 9520},
    {3010, 9810},      {1130, 11000},     {1032, 9510},      {3150, 9800},  {0, 0}};

const int kSettingsControls[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1148, 1305, 1308, 1311,
                                 1150, 1314, 1315, 1316, 1159, 1222, 1214, 1320, 1321, 1322, 1032, 0};
const int kStopIcons[] = {1151, 1152, 1153, 1154, 1155, 1217, 2214, 2277, 2278, 3071, 3072, 3308, 3311};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(const void* param) { return GetDocSettings(param); }
ConstraintWorkArea* Engine(const void* param) { return WorkAreaFields(GetSessionWorkArea(param)); }

bool MyTabResync(const void* param) {
    const MyTabState* s = FindMyTabState(param);
    return s && (s->dwFlags & MYTAB_FLAG_RESYNC);
}

// A sheet of the user-interface core (context kind 0) lists every cover mode and keeps OHP
// interleaving whatever the copies.
bool CoreSheet(const void* param) {
    const SheetSession* s = SessionOf(param);
    return !s || (s->dwKind & 0xFF) == 0;
}

void SetRecheck(const void* param, bool on) {
    if (ConstraintWorkArea* w = Engine(param)) w->bPerPageCheck = on ? 1 : 0;
}

const OptionItem* Rows(const void* list) { return static_cast<const OptionItem*>(list); }
const OptionItem* BuiltIn(const char* name) { return Rows(FindBuiltInList(name)); }

// ---- Lists ------------------------------------------------------------------------------------------

bool KeepWithoutPrintedModes(const OptionItem* row, const void*) { return row->nValue != 2 && row->nValue != 3; }

void FillCoverModeCombo(HWND page, const void* param, bool front) {
    const ModelData* m = Model();
    if (!m) return;
    const bool driver = front ? m->FCoverPrint != 0 : m->BCoverPrint != 0;
    const OptionItem* rows = driver ? BuiltIn(front ? "FrontCover" : "BackCover") : Rows(front ? m->pFCover : m->pBCover);
    FillRowCombo(page, front ? 1305 : 1314, rows, CoreSheet(param) ? nullptr : KeepWithoutPrintedModes, nullptr, 32);
}

void FillTrayCombo(HWND page, int id) {
    const ModelData* m = Model();
    if (!m) return;
    const OptionItem* rows = id == 1311   ? m->pFCoverTray
                             : id == 1316 ? m->pBCoverTray
                             : id == 1322 ? m->pOHPIntTray
                             : id == 1325 ? m->pPIFrontCover
                                          : m->pPIBackCover;
    FillRowCombo(page, id, rows, nullptr, nullptr, 16);
}

void FillOhpModeCombo(HWND page, const void* param) {
    const ModelData* m = Model();
    if (!m) return;
    FillRowCombo(page, 1320, reinterpret_cast<const OptionItem*>(m->pOHP_Interleave), nullptr, nullptr, 32);
    if (CoreSheet(param)) return;
    EnableIfVisible(page, 1320, TRUE);
    OEMDEV* o = Settings(param);
    if (o && o->nCopies >= 2 && !o->bCollate) {
        o->bOHP = 0;
        if (HWND c = GetDlgItem(page, 1320)) EnableWindow(c, FALSE);
    }
}

// The stored name of per-page list n (1 to 10) when it is loaded and named, else null.
const WCHAR* ListName(const void* param, LONG n) {
    ConstraintWorkArea* w = Engine(param);
    if (!w || n < 1 || n > PER_PAGE_LISTS) return nullptr;
    const PerPageList* l = w->PerPage.pLists[n - 1];
    if (!l) return nullptr;
    static WCHAR name[INTER_SHEET_NAME_CHARS + 1];
    std::memcpy(name, l->szName, sizeof l->szName);
    name[INTER_SHEET_NAME_CHARS] = 0;
    return name[0] ? name : nullptr;
}

void FillPerPageListCombo(HWND page, const void* param) {
    HWND c = GetDlgItem(page, 1222);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (const OptionItem* row = BuiltIn("PerPageSetting"); row && row->szName[0]; row = NextRow(row)) {
        const WCHAR* name = ListName(param, row->nValue);
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : RowText(row)));
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
    }
}

// Every combo by the model's flags; `modesAndTrays` leaves out the cover modes and the cover trays
// (My Tab's re-synchronisation pass keeps what they show).
void FillCombos(HWND page, const void* param, bool modesAndTrays) {
    const ModelData* m = Model();
    if (!m) return;
    if (modesAndTrays) {
        FillCoverModeCombo(page, param, true);
        FillCoverModeCombo(page, param, false);
        FillTrayCombo(page, 1311);
        FillTrayCombo(page, 1316);
    }
    InitEntryPaperNameCombo(page, param, 3020);
    InitEntryPaperNameCombo(page, param, 3023);
    if (m->OHP_Interleave) {
        FillOhpModeCombo(page, param);
        FillTrayCombo(page, 1322);
    }
    if (m->PerPageSetting) FillPerPageListCombo(page, param);
    if (m->PICover) {
        FillTrayCombo(page, 1325);
        FillTrayCombo(page, 1328);
    }
    if (m->FCover_PaperProfile) InitProfileComboFrontCover(page, param);
    if (m->BCover_PaperProfile) InitProfileComboBackCover(page, param);
}

// ---- Showing the settings ---------------------------------------------------------------------------

void ShowCount(HWND page, const InsertCount& c, SHORT value) {
    if (HasControl(page, c.edit)) SetDlgItemInt(page, c.edit, static_cast<UINT>(value), TRUE);
    if (HasControl(page, c.spin)) SendDlgItemMessageW(page, c.spin, UDM_SETPOS32, 0, value);
}

// The list tips of the two cover-mode combos.
void RearmTips(HWND page, const void* param) {
    if (!BeginComboListTips(param, page, 2)) return;
    for (int id : {1305, 1314}) AddComboListTip(param, page, id);
}

void ComboTips(HWND page, const void* param) {
    if (IsPageInMyTab(param)) SetMyTabComboListTips(page, param);
    else RearmTips(page, param);
}

void ShowSettings(HWND page, const void* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o) return;
    SetCheck(page, 1148, o->bFrontCover);
    SelectRowByValue(page, 1305, o->nFrontCoverMode);
    SelectRowByValue(page, 1311, o->nFrontCoverTray);
    SetCheck(page, 1150, o->bBackCover);
    SelectRowByValue(page, 1314, o->nBackCoverMode);
    SelectRowByValue(page, 1316, o->nBackCoverTray);
    if (m->OHP_Interleave) {
        SetCheck(page, 1214, o->bOHP);
        SelectRowByValue(page, 1320, o->nOHPMode);
        SelectRowByValue(page, 1322, o->nOHPTray);
    }
    const OemCoverMfp mfp = o->CoverMFP;
    if (m->PerPageSetting) {
        SetCheck(page, 1159, mfp.bUsePerPageSet);
        SelectRowByValue(page, 1222, mfp.nPerPageList);
    }
    if (m->PICover) {
        SetCheck(page, 1216, mfp.bPIFCover);
        SetCheck(page, 1157, mfp.bPIBCover);
        SelectRowByValue(page, 1325, mfp.nPIFCoverTray);
        SelectRowByValue(page, 1328, mfp.nPIBCoverTray);
        ShowCount(page, g_front, mfp.nPIFCoverNum);
        ShowCount(page, g_back, mfp.nPIBCoverNum);
    }
    SelectComboByEntryId(page, 3020, o->TrayEntryNameSetInfo.FCTaryEntryName);
    SelectComboByEntryId(page, 3023, o->TrayEntryNameSetInfo.BCTaryEntryName);
    if (m->FCover_PaperProfile) SetProfileRefCombo(page, 3307, &o->FCoverPPFValue);
    if (m->BCover_PaperProfile) SetProfileRefCombo(page, 3310, &o->BCoverPPFValue);
}

void CheckStops(HWND page, const void* param) {
    CheckStopEntryPapers(page, param, 3020);
    CheckStopEntryPapers(page, param, 3023);
}

void Refresh(HWND page, const void* param) {
    DocCoverPageControlState(page, param);
    RefreshPreviewPane(page);
}

// ---- Arrangement ------------------------------------------------------------------------------------

void HideUnlessAvailable(HWND page, const void* param, std::initializer_list<int> ids) {
    for (int id : ids)
        if (!IsMyTabItemAvailable(id, param)) ShowDlgItem(page, id, FALSE);
}

void Hide(HWND page, std::initializer_list<int> ids) {
    for (int id : ids) ShowDlgItem(page, id, FALSE);
}

LONG ClientTop(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    if (!c) return 0;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

void ArrangeCoverPageControls(HWND page, const void* param) {
    const ModelData* m = Model();
    if (!m) return;
    if (!m->OHP_Interleave || m->OHP_Interleave_op) {
        HideUnlessAvailable(page, param, {1154, 1214, 1320, 1155, 1321, 1322});
    } else {
        // Without a mode choice the tray row takes the mode combo's place.
        if (!IsPageInMyTab(param) && HasControl(page, 1320)) {
            const LONG top = ClientTop(page, 1320);
            LONG shift = 0;
            bool first = true;
            for (int id : {1155, 1321, 1322}) {
                if (!HasControl(page, id)) continue;
                const LONG d = ClientTop(page, id) - top;
                if (first || d < shift) shift = d;
                first = false;
            }
            for (int id : {1155, 1321, 1322}) {
                HWND c = GetDlgItem(page, id);
                if (!c) continue;
                RECT r;
                GetWindowRect(c, &r);
                MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
                SetWindowPos(c, nullptr, r.left, r.top - shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
            }
        }
        Hide(page, {1320});
    }
    HideUnlessAvailable(page, param, {2214, 1159, 1222, 1215, 1216, 1325, 2277, 1157, 1328, 2278, 2289, 2290, 2291,
                                      2292, 2293, 2294, 2295, 2296});
    if (!m->EntryPaperName) Hide(page, {3010, 3101, 3020, 3100, 3023});
    if (!m->DefMediaType_Cover) Hide(page, {3150});
    if (m->EntryPaperType == 1) {
        Hide(page, {3306, 3307, 3308, 3309, 3310, 3311});
    } else {
        Hide(page, {3071, 3101, 3020, 3072, 3100, 3023});
        HideUnlessAvailable(page, param, {3306, 3307, 3308, 3309, 3310, 3311});
    }
}

// ---- Change handlers --------------------------------------------------------------------------------

// After the pass of a change: hint (not for the paper name and profile combos), the changed marks,
// the state refresher and the preview.
void Finish(HWND page, const void* param, bool changed, bool hint = true) {
    if (hint) ShowHintText(page, param, kHook, TRUE);
    if (changed) MarkChanged(page, param, true);
    Refresh(page, param);
}

bool Refused(LONG answer) { return answer == 100 || answer == 101; }

LONG Pass(HWND page, const void* param, WORD control) {
    const LONG answer = PageConstraints(page, g_toolTip, control);
    MarkFinishingPositions(page, param);
    return answer;
}

// A check box or combo on the common road: the member's bytes kept, the new value written, the pass,
// the old bytes back on refusal. Returns whether the member changed.
// Members are 8 or 16 bits wide; the record is packed, so they are read and written as bytes.
LONG Read(Member m) {
    if (m.size == 1) return *static_cast<const BYTE*>(m.at);
    SHORT v;
    std::memcpy(&v, m.at, sizeof v);
    return v;
}

void Write(Member m, LONG value) {
    if (m.size == 1) {
        *static_cast<BYTE*>(m.at) = static_cast<BYTE>(value);
        return;
    }
    const SHORT v = static_cast<SHORT>(value);
    std::memcpy(m.at, &v, sizeof v);
}

bool Change(HWND page, const void* param, WORD control, Member member, LONG value, bool held = false,
            PrinterViewHeldSlot slot = PRINTER_VIEW_HELD_SLOTS) {
    const LONG old = Read(member);
    if (held) HoldPrinterViewValue(param, slot, old);
    Write(member, value);
    if (Refused(Pass(page, param, control))) {
        Write(member, old);
        ShowSettings(page, param);
    }
    if (held) ReleaseHeldValues(param);
    return Read(member) != old;
}

LONG CountNow(HWND page, const InsertCount& c) {
    BOOL ok = FALSE;
    return static_cast<LONG>(GetDlgItemInt(page, c.edit, &ok, FALSE));
}

bool InRange(const InsertCount& c, LONG n) { return n >= c.low && n <= c.high; }

Member CountMember(OEMDEV* o, const InsertCount& c) {
    return &c == &g_front ? OEM_MEMBER(o, CoverMFP.nPIFCoverNum) : OEM_MEMBER(o, CoverMFP.nPIBCoverNum);
}

INT_PTR OnInsertCover(HWND page, const void* param, const InsertCount& c) {
    OEMDEV* o = Settings(param);
    const Member on = &c == &g_front ? OEM_MEMBER(o, CoverMFP.bPIFCover) : OEM_MEMBER(o, CoverMFP.bPIBCover);
    const bool changed =
        Change(page, param, static_cast<WORD>(c.check), on, IsChecked(page, c.check) ? 1 : 0, true, c.heldOn);
    ShowHintText(page, param, kHook, TRUE);
    if (changed) MarkChanged(page, param, true);
    if (HWND tray = GetDlgItem(page, c.tray)) InvalidateRect(tray, nullptr, TRUE);
    // A count left out of range while the cover is off takes the default again.
    if (!IsChecked(page, c.check) && HasControl(page, c.edit) && !InRange(c, CountNow(page, c))) {
        if (const OEMDEV* d = GetDefaultSettings(Model(), param)) TakeDefault(CountMember(o, c), o, d);
        ShowCount(page, c, static_cast<SHORT>(Read(CountMember(o, c))));
        Pass(page, param, 0);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnCheck(HWND page, const void* param, WORD id) {
    OEMDEV* o = Settings(param);
    const BYTE value = IsChecked(page, id) ? 1 : 0;
    bool changed = false;
    switch (id) {
        case 1148: changed = Change(page, param, id, OEM_MEMBER(o, bFrontCover), value); break;
        case 1150: changed = Change(page, param, id, OEM_MEMBER(o, bBackCover), value); break;
        case 1214: changed = Change(page, param, id, OEM_MEMBER(o, bOHP), value); break;
        case 1159:
            changed = Change(page, param, id, OEM_MEMBER(o, CoverMFP.bUsePerPageSet), value);
            if (changed) SetCheck(page, 1148, o->bFrontCover);
            break;
        default: return 0;
    }
    Finish(page, param, changed);
    return 1;
}

INT_PTR OnRowCombo(HWND page, const void* param, WORD id, Member member, bool held = false,
                   PrinterViewHeldSlot slot = PRINTER_VIEW_HELD_SLOTS) {
    const OptionItem* row = SelectedRow(page, id);
    if (!row) return 1;
    const bool changed = Change(page, param, id, member, row->nValue, held, slot);
    OEMDEV* o = Settings(param);
    if (id == 1311 || id == 1316) CheckStopEntryPapers(page, param, id == 1311 ? 3020 : 3023);
    // Both covers of a booklet come from one tray.
    if (id == 1311 && changed && (o->nDuplex == 3 || o->nDuplex == 4)) {
        o->nBackCoverTray = o->nFrontCoverTray;
        SelectRowByValue(page, 1316, o->nBackCoverTray);
    }
    Finish(page, param, changed);
    return 1;
}

INT_PTR OnPerPageList(HWND page, const void* param) {
    const OptionItem* row = SelectedRow(page, 1222);
    if (!row) return 1;
    OEMDEV* o = Settings(param);
    ConstraintWorkArea* w = Engine(param);
    const Member list = OEM_MEMBER(o, CoverMFP.nPerPageList);
    const LONG old = Read(list);
    Write(list, row->nValue);
    if (w) w->PerPage.nCurrentList = row->nValue - 1;
    if (Refused(Pass(page, param, 1222))) {
        Write(list, old);
        if (w) w->PerPage.nCurrentList = old - 1;
        ShowSettings(page, param);
    }
    Finish(page, param, Read(list) != old);
    return 1;
}

INT_PTR OnEntryName(HWND page, const void* param, bool front) {
    OEMDEV* o = Settings(param);
    OemTrayEntryName* record = front ? o->TrayEntryNameSetInfo.FCTaryEntryName : o->TrayEntryNameSetInfo.BCTaryEntryName;
    OemTrayEntryName kept;
    std::memcpy(&kept, record, sizeof kept);
    const BOOL stored = front ? GetEntryNameForFrontCover(page, param) : GetEntryNameForBackCover(page, param);
    if (!stored) return 0;
    const int id = front ? 3020 : 3023;
    if (Refused(Pass(page, param, static_cast<WORD>(id)))) {
        std::memcpy(record, &kept, sizeof kept);
        SelectComboByEntryId(page, id, record);
    }
    OemTrayEntryName now;
    std::memcpy(&now, record, sizeof now);
    Finish(page, param, now.nEntryNameIndex != kept.nEntryNameIndex, false);
    return 1;
}

INT_PTR OnProfile(HWND page, const void* param, bool front) {
    OEMDEV* o = Settings(param);
    OemPaperProfile* ref = front ? &o->FCoverPPFValue : &o->BCoverPPFValue;
    OemPaperProfile kept;
    std::memcpy(&kept, ref, sizeof kept);
    const int id = front ? 3307 : 3310;
    if (!GetProfileRefCombo(page, id, ref)) return 0;
    if (Refused(Pass(page, param, static_cast<WORD>(id)))) {
        std::memcpy(ref, &kept, sizeof kept);
        SetProfileRefCombo(page, id, ref);
    }
    OemPaperProfile now;
    std::memcpy(&now, ref, sizeof now);
    Finish(page, param, now.nPPFIndex != kept.nPPFIndex, false);
    return 1;
}

INT_PTR OnCountTyped(HWND page, const void* param, const InsertCount& c) {
    if (g_spinPending) {
        g_spinPending = false;
    } else {
        SendDlgItemMessageW(page, c.spin, UDM_SETPOS32, 0, CountNow(page, c));
    }
    OEMDEV* o = Settings(param);
    const LONG old = Read(CountMember(o, c));
    BOOL ok = FALSE;
    const INT typed = static_cast<INT>(GetDlgItemInt(page, c.edit, &ok, TRUE));
    if (ok) {
        Write(CountMember(o, c), typed);
        if (Read(CountMember(o, c)) != old) MarkChanged(page, param, true);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnCountLeft(HWND page, const void* param, const InsertCount& c) {
    const LONG answer = PageConstraints(page, g_toolTip, static_cast<WORD>(c.edit), c.spin);
    MarkFinishingPositions(page, param);
    if (answer == 100) {
        FocusDlgItem(page, c.edit);
        SetDlgMsgResultTrue(page, param);
        return 1;
    }
    ShowHintText(page, param, kHook, TRUE);
    Refresh(page, param);
    return 1;
}

INT_PTR OnSpin(HWND page, const NMUPDOWN* step) {
    if (!step) return 1;
    const InsertCount* c = step->hdr.idFrom == static_cast<UINT_PTR>(g_front.spin)  ? &g_front
                           : step->hdr.idFrom == static_cast<UINT_PTR>(g_back.spin) ? &g_back
                                                                                   : nullptr;
    if (!c) return 1;
    LONG low = 0, high = 0;
    SendDlgItemMessageW(page, c->spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    LONG value = step->iPos + step->iDelta;
    if (value > high) value = high;
    if (value < low) value = low;
    SetDlgItemInt(page, c->edit, static_cast<UINT>(value), TRUE);
    g_spinPending = true;
    return 1;
}

INT_PTR Activate(HWND page, const void* param);

LONG Popup(HWND page, const void* param, WORD id, DLGPROC proc) {
    return MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
}

void ReselectEntryPapers(HWND page, const void* param) {
    const OEMDEV* o = Settings(param);
    CheckStops(page, param);
    InitEntryPaperNameCombo(page, param, 3020);
    InitEntryPaperNameCombo(page, param, 3023);
    SelectComboByEntryId(page, 3020, o->TrayEntryNameSetInfo.FCTaryEntryName);
    SelectComboByEntryId(page, 3023, o->TrayEntryNameSetInfo.BCTaryEntryName);
}

INT_PTR EditPerPageLists(HWND page, const void* param) {
    if (ConstraintWorkArea* w = Engine(param)) w->PerPage.nEditedIndex = 0;
    SetPopupPreviewMode(param, TRUE);
    const LONG result = Popup(page, param, 2297, PerPageSettingDlgProc);
    SetPopupPreviewMode(param, FALSE);
    ReselectEntryPapers(page, param);
    if (result == 1) {
        const OEMDEV* o = Settings(param);
        FillPerPageListCombo(page, param);
        SelectRowByValue(page, 1222, o->CoverMFP.nPerPageList);
        SetCheck(page, 1148, o->bFrontCover);
        SetCheck(page, 1216, o->CoverMFP.bPIFCover);
        MarkChanged(page, param, true);
        Pass(page, param, 0);
        DocCoverPageControlState(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnEntryNameSelect(HWND page, const void* param) {
    const ModelData* m = Model();
    if (m && m->EntryPaperType == 1) {
        GetEntryNameForFrontCover(page, param);
        GetEntryNameForBackCover(page, param);
        if (Popup(page, param, 3002, EntryNameSelectDlgProc) == 2) ReselectEntryPapers(page, param);
        else Activate(page, param);
    } else {
        Popup(page, param, 3002, PaperProfileSelectDlgProc);
        Activate(page, param);
    }
    return 1;
}

INT_PTR OnDefaultPaper(HWND page, const void* param) {
    TakeDefaultPaperType(page, param);
    Activate(page, param);
    DocCoverPageControlState(page, param);
    return 1;
}

INT_PTR DocCoverPageDefault(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o || !d) return 1;
    FocusDlgItem(page, 1032);
    bool changed = false;
    auto take = [&](int control, Member member) {
        if (HasControl(page, control) && TakeDefault(member, o, d)) changed = true;
    };
    take(1148, OEM_MEMBER(o, bFrontCover));
    take(1305, OEM_MEMBER(o, nFrontCoverMode));
    take(1311, OEM_MEMBER(o, nFrontCoverTray));
    take(1150, OEM_MEMBER(o, bBackCover));
    take(1314, OEM_MEMBER(o, nBackCoverMode));
    take(1316, OEM_MEMBER(o, nBackCoverTray));
    if (ClearEntryNameRecord(o->TrayEntryNameSetInfo.FCTaryEntryName)) changed = true;
    if (ClearEntryNameRecord(o->TrayEntryNameSetInfo.BCTaryEntryName)) changed = true;
    if (HasControl(page, 3307) && ClearPaperProfileRef(&o->FCoverPPFValue)) changed = true;
    if (HasControl(page, 3310) && ClearPaperProfileRef(&o->BCoverPPFValue)) changed = true;
    take(1214, OEM_MEMBER(o, bOHP));
    take(1320, OEM_MEMBER(o, nOHPMode));
    take(1322, OEM_MEMBER(o, nOHPTray));
    take(1159, OEM_MEMBER(o, CoverMFP.bUsePerPageSet));
    take(1222, OEM_MEMBER(o, CoverMFP.nPerPageList));
    take(1216, OEM_MEMBER(o, CoverMFP.bPIFCover));
    take(1325, OEM_MEMBER(o, CoverMFP.nPIFCoverTray));
    take(1157, OEM_MEMBER(o, CoverMFP.bPIBCover));
    take(1328, OEM_MEMBER(o, CoverMFP.nPIBCoverTray));
    take(2290, OEM_MEMBER(o, CoverMFP.nPIFCoverNum));
    take(2294, OEM_MEMBER(o, CoverMFP.nPIBCoverNum));
    ShowSettings(page, param);
    if (changed) {
        SetRecheck(param, true);
        Pass(page, param, 0);
        SetRecheck(param, false);
        CheckStops(page, param);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits |= 1;
    }
    Refresh(page, param);
    return 1;
}

INT_PTR DocCoverPageCommand(HWND page, const void* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    if (code == CBN_SELENDOK) {
        switch (id) {
            case 1305: return OnRowCombo(page, param, id, OEM_MEMBER(o, nFrontCoverMode));
            case 1311: return OnRowCombo(page, param, id, OEM_MEMBER(o, nFrontCoverTray));
            case 1314: return OnRowCombo(page, param, id, OEM_MEMBER(o, nBackCoverMode));
            case 1316: return OnRowCombo(page, param, id, OEM_MEMBER(o, nBackCoverTray));
            case 1320: return OnRowCombo(page, param, id, OEM_MEMBER(o, nOHPMode));
            case 1322: return OnRowCombo(page, param, id, OEM_MEMBER(o, nOHPTray));
            case 1325: return OnRowCombo(page, param, id, OEM_MEMBER(o, CoverMFP.nPIFCoverTray), true, g_front.heldTray);
            case 1328: return OnRowCombo(page, param, id, OEM_MEMBER(o, CoverMFP.nPIBCoverTray), true, g_back.heldTray);
            case 1222: return OnPerPageList(page, param);
            case 3020: return OnEntryName(page, param, true);
            case 3023: return OnEntryName(page, param, false);
            case 3307: return OnProfile(page, param, true);
            case 3310: return OnProfile(page, param, false);
            default: return 0;
        }
    }
    if (code == CBN_CLOSEUP && (id == 1305 || id == 1314)) {
        DestroyComboTip(param);
        return 1;
    }
    for (const InsertCount* c : {&g_front, &g_back})
        if (id == c->edit) return code == EN_CHANGE ? OnCountTyped(page, param, *c)
                                  : code == EN_KILLFOCUS ? OnCountLeft(page, param, *c)
                                                         : 0;
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case 1148: case 1150: case 1214: case 1159: return OnCheck(page, param, id);
        case 1216: return OnInsertCover(page, param, g_front);
        case 1157: return OnInsertCover(page, param, g_back);
        case 1215: return EditPerPageLists(page, param);
        case 3010: return OnEntryNameSelect(page, param);
        case 3150: return OnDefaultPaper(page, param);
        case 1032: return DocCoverPageDefault(page, param);
        case 1133: case 1134: DocCoverPageControlState(page, param); return 1;
        default: return 0;
    }
}

// ---- Activation and leaving -------------------------------------------------------------------------

INT_PTR Activate(HWND page, const void* param) {
    SetRecheck(param, true);
    FocusSheetTabs(page);
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 1, 1, 0x03);
        FillCombos(page, param, !MyTabResync(param));
        ShowSettings(page, param);
        Pass(page, param, 0);
        CheckStops(page, param);
        ShowHintText(page, param, kHook, TRUE);
        DocCoverPageControlState(page, param);
        if (MyTabResync(param)) {
            SetRecheck(param, false);
            return 0;
        }
    } else {
        PageConstraints(page, g_toolTip, 0);
        CheckStops(page, param);
        ShowHintText(page, param, kHook, TRUE);
        FillCombos(page, param, true);
        ShowSettings(page, param);
        NoteNormalised(page, param, ResetSessionLayout(param));
        NoteNormalised(page, param, ResetSessionDuplex(param));
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        DocCoverPageControlState(page, param);
    }
    ComboTips(page, param);
    SetRecheck(param, false);
    return 0;
}

BOOL DocCoverPageValidate(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    int bad = 0;
    for (const InsertCount* c : {&g_front, &g_back}) {
        if (bad || !HasControl(page, c->edit)) continue;
        const LONG n = CountNow(page, *c);
        if (!InRange(*c, n)) {
            MsgBoxById(page, 1, 2, 54, MB_ICONWARNING | MB_OK, c->low, c->high);
            bad = c->edit;
        }
    }
    if (!bad) {
        for (const InsertCount* c : {&g_front, &g_back})
            if (HasControl(page, c->edit)) {
                Write(CountMember(o, *c), CountNow(page, *c));
            }
    } else {
        FocusDlgItem(page, bad);
    }
    if (param) ClearControlTips(FrameworkArea(param), page);
    return bad ? TRUE : FALSE;
}

// The cover mode's cell of the picture strip.
int CoverModeCell(LONG value) {
    switch (value) {
        case 1: case 4: return 1;
        case 2: return 3;
        case 3: return 4;
        case 5: case 6: return 2;
        default: return 0;
    }
}

const OptionItem* ItemRow(const DRAWITEMSTRUCT* item) {
    if (item->itemID == static_cast<UINT>(-1) || item->itemData == static_cast<ULONG_PTR>(CB_ERR)) return nullptr;
    return reinterpret_cast<const OptionItem*>(item->itemData);
}

void DrawPerPageListItem(HWND page, const void* param, const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    if (const OptionItem* row = ItemRow(item)) {
        WCHAR text[64] = {};
        SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
        const WCHAR* shown = text;
        for (const OptionItem* r = BuiltIn("PerPageSetting"); r && r->szName[0]; r = NextRow(r))
            if (std::u16string_view(RowText(r)) == std::u16string_view(text)) {
                if (const WCHAR* name = ListName(param, r->nValue)) shown = name;
                break;
            }
        DrawIconTextItem(item, RowMark(row) ? kInfoIcon : static_cast<WORD>(0), shown);
    }
    DrawRowFocus(item);
    (void)page;
}

INT_PTR DrawItem(HWND page, const void* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    if (DrawFrameItem(kHook, page, param, g_toolTip, item)) return 1;
    const UINT id = item->CtlID;
    for (int icon : kStopIcons)
        if (static_cast<UINT>(icon) == id) {
            ReqDrawStopInfoIcon(page, icon, item, StopIconSlots());
            return 1;
        }
    switch (id) {
        case 1311: case 1316: case 1322: case 1325: case 1328: DrawRowItem(item); return 1;
        case 1305: case 1314: case 1320: {
            DrawItemBackground(item);
            if (const OptionItem* row = ItemRow(item)) {
                if (id == 1320) {
                    DrawListItemText(item, 183, 184, row->nValue == 1 ? 1 : row->nValue == 2 ? 2 : 0, RowText(row));
                } else {
                    const bool marked = RowMark(row) != 0;
                    DrawBitmapListItem(item, id == 1305 ? 178 : 181, id == 1305 ? 180 : 182, CoverModeCell(row->nValue),
                                       marked ? 779 : 0, marked ? 780 : 0, RowText(row));
                }
            }
            DrawRowFocus(item);
            return 1;
        }
        case 1222: DrawPerPageListItem(page, param, item); return 1;
        case 3020: case 3023: case 3307: case 3310: DrawPaperProfileItem(param, item); return 1;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case 1222: case 1311: case 1316: case 1322: case 1325: case 1328: case 3020: case 3023: case 3307: case 3310:
            return 16;
        case 1305: case 1314: case 1320: return 32;
        default: return 0;
    }
}

void LoadRange(InsertCount& c) {
    LONG low = 0, high = 0;
    if (GetSettingRange(c.rangeKey, &low, &high) && low <= high) c.low = low, c.high = high;
}

void SetUpCount(HWND page, const InsertCount& c) {
    FormatDlgItemRange(page, c.range, static_cast<DWORD>(c.low), static_cast<DWORD>(c.high));
    SendDlgItemMessageW(page, c.edit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(c.low, c.high)), 0);
    if (SendDlgItemMessageW(page, c.spin, UDM_GETBASE, 0, 0) != 10) SendDlgItemMessageW(page, c.spin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(page, c.spin, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
}

INT_PTR DocCoverPageInit(HWND page, const void* param);

// The per-page lists of the sheet go with the page.
void Destroy(HWND, const void* param) {
    ConstraintWorkArea* w = param ? Engine(param) : nullptr;
    if (!w) return;
    for (PerPageList*& l : w->PerPage.pLists)
        if (l) {
            FreeInterSheetList(l);
            l = nullptr;
        }
}

const DocPage kPage = {kTemplate, kHook, 3,       3002,    kHelp,   true,         true,     true,
                       &g_toolTip, DocCoverPageInit, DocCoverPageCommand, Activate, DocCoverPageValidate,
                       nullptr,    DrawItem, ItemHeight, Destroy, RearmTips, nullptr, true};

INT_PTR DocCoverPageInit(HWND page, const void* param) {
    InitDocPage(kPage, page, param, "Property_3", nullptr, false);
    ShowHintText(page, param, kHook, TRUE);
    LoadRange(g_front);
    LoadRange(g_back);
    SetUpCount(page, g_front);
    SetUpCount(page, g_back);
    ArrangeCoverPageControls(page, param);
    CaptureMyTabPageControls(page, param, kTemplate);
    ResetComboTipState(param);
    return 0;
}

}  // namespace

void DocCoverPageControlState(HWND page, const void* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o) return;
    const BOOL front = IsChecked(page, 1148);
    for (int id : {1305, 1308, 1311}) EnableIfVisible(page, id, front);
    for (int id : {3101, 3020, 3306, 3307}) EnableIfVisible(page, id, front);
    HWND backBox = GetDlgItem(page, 1150);
    const BOOL back = backBox && IsWindowEnabled(backBox) && IsChecked(page, 1150);
    for (int id : {1314, 1315, 1316, 3100, 3023, 3309, 3310}) EnableIfVisible(page, id, back);
    const BOOL ohp = IsChecked(page, 1214);
    if (m->OHPPrint) EnableIfVisible(page, 1214, OhpInterleaveEnabled != 0);
    if (m->OHP_Interleave_op) EnableIfVisible(page, 1320, ohp);
    EnableIfVisible(page, 1321, ohp);
    EnableIfVisible(page, 1322, ohp);
    // A connection to a printer of an older system that spools EMF cannot take per-page settings.
    const DEVOPTION* d = GetDevOption(param);
    if (m->EMFSpool && !IsVistaOrLater() && IsPrinterConnection(GetSessionPrinter(param)) && CoreSheet(param) && d &&
        d->nEMFSpool)
        if (HWND c = GetDlgItem(page, 1159)) EnableWindow(c, FALSE);
    const BOOL perPage = IsChecked(page, 1159);
    EnableIfVisible(page, 1222, perPage);
    EnableIfVisible(page, 1215, perPage);
    const BOOL piFront = IsChecked(page, 1216), piBack = IsChecked(page, 1157);
    for (int id : {1325, 2289, 2290, 2291, 2292}) EnableIfVisible(page, id, piFront);
    for (int id : {1328, 2293, 2294, 2295, 2296}) EnableIfVisible(page, id, piBack);
    UpdateDeviceLinkButton(page, param);
    EnablePaperTypeControls(page, param);
    EnableIfVisible(page, 3010, TRUE);
    DisableWithoutPermission(page, param, kSettingsControls);
}

DRVEXPORT INT_PTR WINAPI Prc_DocCoverPageProc_T3(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // The up-downs of the insert pages step within their ranges before the edits hear of it.
    if (message == WM_NOTIFY && lp && reinterpret_cast<const NMHDR*>(lp)->code == UDN_DELTAPOS) {
        RunDocPage(kPage, page, message, wp, lp);
        return OnSpin(page, reinterpret_cast<const NMUPDOWN*>(lp));
    }
    const INT_PTR result = RunDocPage(kPage, page, message, wp, lp);
    return message == WM_DESTROY ? TRUE : result;
}
