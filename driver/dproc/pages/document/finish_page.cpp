// The Finish page: staple with position and width, saddle stitch, punch, fold, center erase, trim,
// divided output with its sheet count, output tray and order, paper arrangement, tab-paper
// ejection, stacking, tandem printing, ring and perfect binding. Every control edits the sheet's
// OEMDEV in place; after every constraint pass the staple and punch positions that do not suit the
// binding position are marked.
#include "pages/document/finish_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_internal.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/doc_page_parts.h"
#include "constraints/finishing_positions.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "startup/standins.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"

namespace {

constexpr WORD kHook = 110;
constexpr WORD kTemplate = 202;

HWND g_toolTip = nullptr;
bool g_validating = false;   // the leave-page check runs: range messages appear only then
bool g_spinPending = false;  // the next edit notice comes from an up-down step
LONG g_divideMin = 1, g_divideMax = 9999;  // the model's "DivideFinish" range when it has one

void LoadDivideRange() {
    LONG low = 0, high = 0;
    g_divideMin = 1, g_divideMax = 9999;
    if (GetSettingRange("DivideFinish", &low, &high) && low <= high) g_divideMin = low, g_divideMax = high;
}

const HelpPair kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1069, DWORD(-1)}, {1135, DWORD(-1)},
    {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1131, 9570}, {1132, 9570}, {1133, 9580},
    {1134, 9590}, {1026, 12190}, {1047, 12190}, {3496, 12191}, {3497, 12191}, {1029, 12200}, {1050, 12200},
    {1780, 12210}, {1781, 12215}, {1037, 12220}, {1053, 12220}, {1044, 12240}, {1182, 12250}, {1021, 12260},
    {1184, 12260}, {1185, 12260}, {1186, 12270}, {1177, 12280}, {1179, 12280}, {1142, 12290}, {1144, 12290},
    {1183, 12300}, {1055, 12310}, {3479, 12500}, {3480, 12510}, {2304, 12330}, {2305, 12340}, {1201, 9520},
    {3010, 9810}, {1130, 11000}, {2117, 12320}, {2118, 12320}, {1032, 9510}, {3150, 9800}, {3355, 12450},
    {0, 0}};

const int kSettingsControls[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1026, 1047, 3496, 3497, 1029,
                                 1050, 1780, 1781, 1037, 1053, 1044, 1182, 1021, 1184, 1186, 1177, 1179,
                                 1142, 1144, 1183, 1055, 3479, 2304, 2117, 2118, 3355, 1032, 0};
// Every control the model may leave out, with its stop icon.
const int kModelControls[] = {1026, 2197, 1047, 3496, 3497, 3498, 1780, 2200, 1029, 2198, 1050, 1037, 2199,
                              1053, 1781, 2201, 1044, 2202, 1182, 2203, 1021, 1184, 1185, 1186, 1177, 1179,
                              2204, 1142, 1144, 2205, 2117, 2118, 2206, 3355, 3354, 1183, 2207, 1055, 2208,
                              3479, 3478, 3480, 2304, 2303, 2305, 0};
const int kFitButtons[] = {3355, 0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(const void* param) { return GetDocSettings(param); }

bool MyTabResync(const void* param) {
    const MyTabState* s = FindMyTabState(param);
    return s && (s->dwFlags & 2);
}

void Mark(HWND page, const void* param) { MarkFinishingPositions(page, param); }

// ---- Lists ------------------------------------------------------------------------------------------

struct ComboList {
    int id;
    const OptionItem* (*rows)(const ModelData&);
    UINT height;
};
const ComboList kCombos[] = {
    {1047, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pStaple); }, 16},
    {1050, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pHolePunch); }, 16},
    {1053, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pFolding); }, 32},
    {1179, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pOutputTray); }, 16},
    {1144, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pOutputOrder); }, 16},
    {2118, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pPaperArrangement); }, 16},
    {3497, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pStapleWidth); }, 16},
};

void FillCombos(HWND page, const void* param) {
    const ModelData* m = Model();
    if (!m) return;
    for (const ComboList& c : kCombos) {
        if (c.id == 1053 && MyTabResync(param)) continue;
        if (c.id == 2118 && !m->PaperArrangement) continue;
        if (c.id == 3497 && !m->StapleWidth) continue;
        FillRowCombo(page, c.id, c.rows(*m), nullptr, nullptr, c.height);
    }
}

// ---- Showing the settings ---------------------------------------------------------------------------

void ShowCount(HWND page, const void* param) {
    const OEMDEV* o = Settings(param);
    if (HasControl(page, 1184)) SetDlgItemInt(page, 1184, static_cast<UINT>(o->nPageLoopNum), TRUE);
    if (HasControl(page, 1185)) SendDlgItemMessageW(page, 1185, UDM_SETPOS32, 0, o->nPageLoopNum);
}

void ShowSettings(HWND page, const void* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    SetCheck(page, 1026, o->bStaple);
    SelectRowByValue(page, 1047, o->nStapleMode);
    SetCheck(page, 1029, o->bPunch);
    SelectRowByValue(page, 1050, o->nPunchNum);
    SetCheck(page, 1780, o->bCenterStapleFold);
    SetCheck(page, 1781, o->bCenterErase);
    SetCheck(page, 1037, o->bFolding);
    SelectRowByValue(page, 1053, o->nFoldingMode);
    SetCheck(page, 1044, o->bTrim);
    SetCheck(page, 1182, o->bPageLoop);
    ShowCount(page, param);
    SelectRowByValue(page, 1179, o->nOutBin);
    SelectRowByValue(page, 1144, o->nOutputMode);
    SetCheck(page, 1183, o->bPileMode);
    SetCheck(page, 1055, o->bTandem);
    SetCheck(page, 3479, o->bRingBinding != 0);
    SetCheck(page, 2304, o->bPerfectBinding != 0);
    if (m && m->PaperArrangement) SelectRowByValue(page, 2118, o->bPaperArrangement);
    if (m && m->StapleWidth) SelectRowByValue(page, 3497, o->nStapleWidth);
    SetCheck(page, 3355, o->nTabPaperEjection);
}

void RearmTips(HWND page, const void* param) {
    if (!BeginComboListTips(param, page, 3)) return;
    for (int id : {1053, 1179, 1144}) AddComboListTip(param, page, id);
}

// ---- Readers ----------------------------------------------------------------------------------------

// The members edited through check boxes, by control.
struct CheckMember {
    int id;
    size_t offset;
    PrinterViewHeldSlot printerHeld;
    PaperViewHeldSlot paperHeld;
    bool held;
    bool paper;
};
#define CHECK_MEMBER(id, field) id, offsetof(OEMDEV, field)
const CheckMember kChecks[] = {
    {CHECK_MEMBER(1026, bStaple), PRINTER_VIEW_HELD_SLOTS, HELD_STAPLE_ON, true, true},
    {CHECK_MEMBER(1029, bPunch), PRINTER_VIEW_HELD_SLOTS, HELD_PUNCH_ON, true, true},
    {CHECK_MEMBER(1780, bCenterStapleFold), HELD_CENTER_STAPLE_FOLD, PAPER_VIEW_HELD_SLOTS, true, false},
    {CHECK_MEMBER(1781, bCenterErase), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(1037, bFolding), HELD_FOLDING_ON, PAPER_VIEW_HELD_SLOTS, true, false},
    {CHECK_MEMBER(1044, bTrim), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(1182, bPageLoop), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(1183, bPileMode), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(1055, bTandem), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(3355, nTabPaperEjection), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(3479, bRingBinding), HELD_RING_BINDING, PAPER_VIEW_HELD_SLOTS, true, false},
    {CHECK_MEMBER(2304, bPerfectBinding), HELD_PERFECT_BINDING, PAPER_VIEW_HELD_SLOTS, true, false},
};

struct ComboMember {
    int id;
    size_t offset;
    size_t size;
    PrinterViewHeldSlot printerHeld;
    PaperViewHeldSlot paperHeld;
    bool held;
    bool paper;
};
#define COMBO_MEMBER(id, field) id, offsetof(OEMDEV, field), sizeof(static_cast<OEMDEV*>(nullptr)->field)
const ComboMember kComboMembers[] = {
    {COMBO_MEMBER(1047, nStapleMode), PRINTER_VIEW_HELD_SLOTS, HELD_STAPLE_MODE, true, true},
    {COMBO_MEMBER(1050, nPunchNum), PRINTER_VIEW_HELD_SLOTS, HELD_PUNCH_NUM, true, true},
    {COMBO_MEMBER(1053, nFoldingMode), HELD_FOLDING_MODE, PAPER_VIEW_HELD_SLOTS, true, false},
    {COMBO_MEMBER(1179, nOutBin), HELD_OUT_BIN, PAPER_VIEW_HELD_SLOTS, true, false},
    {COMBO_MEMBER(1144, nOutputMode), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {COMBO_MEMBER(2118, bPaperArrangement), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {COMBO_MEMBER(3497, nStapleWidth), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
};

BYTE* At(OEMDEV* o, size_t offset) { return reinterpret_cast<BYTE*>(o) + offset; }

// The low bytes of the row's value (8 or 16 bits, as the member is wide).
void StoreValue(BYTE* at, size_t size, LONG value) {
    if (size == 1) *at = static_cast<BYTE>(value);
    else {
        const SHORT v = static_cast<SHORT>(value);
        std::memcpy(at, &v, sizeof v);
    }
}

LONG ReadValue(const BYTE* at, size_t size) {
    if (size == 1) return *at;
    SHORT v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// A combo reader: false when the combo exists without a selection.
bool ReadCombo(HWND page, const void* param, const ComboMember& c) {
    if (!HasControl(page, c.id)) return true;
    const OptionItem* row = SelectedRow(page, c.id);
    if (!row) return false;
    StoreValue(At(Settings(param), c.offset), c.size, row->nValue);
    return true;
}

// The typed count, read as an unsigned number.
bool TypedCount(HWND page, LONG* value) {
    BOOL ok = FALSE;
    const UINT n = GetDlgItemInt(page, 1184, &ok, FALSE);
    *value = static_cast<LONG>(n);
    return ok != FALSE;
}

bool CountInRange(LONG n) { return n >= g_divideMin && n <= g_divideMax; }

// The count reset to the default settings' value, then a refresh pass.
void ResetCount(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (d) o->nPageLoopNum = d->nPageLoopNum;
    ShowCount(page, param);
    PageConstraints(page, g_toolTip, 0);
    Mark(page, param);
    ShowHintText(page, param, kHook, TRUE);
    MarkChanged(page, param, true);
}

bool CountOutOfRange(HWND page, const void* param) {
    LONG n = Settings(param)->nPageLoopNum;
    if (HasControl(page, 1184)) TypedCount(page, &n);
    return !CountInRange(n);
}

void Refresh(HWND page, const void* param) {
    DocFinishingControlState(page, param);
    RefreshPreviewPane(page);
}

// ---- Change handlers --------------------------------------------------------------------------------

// The road of one control: kept bytes and held preview values, the reader, the pass and the marks,
// restore on refusal, hint and notices. Returns the pass's answer.
LONG Road(HWND page, const void* param, WORD control, BYTE* at, size_t size, bool held, bool paper,
          PaperViewHeldSlot paperSlot, PrinterViewHeldSlot printerSlot, LONG newValue, bool* changed) {
    std::vector<BYTE> kept(at, at + size);
    const LONG old = ReadValue(at, size);
    if (held) {
        if (paper) HoldPaperViewValue(param, paperSlot, old);
        else HoldPrinterViewValue(param, printerSlot, old);
    }
    StoreValue(at, size, newValue);
    const LONG answer = PageConstraints(page, g_toolTip, control);
    Mark(page, param);
    const bool refused = answer == 100 || answer == 101;
    if (refused) {
        std::memcpy(at, kept.data(), size);
        ShowSettings(page, param);
    }
    ReleaseHeldValues(param);
    ShowHintText(page, param, kHook, TRUE);
    *changed = std::memcmp(at, kept.data(), size) != 0;
    if (*changed) MarkChanged(page, param, true);
    return answer;
}

INT_PTR OnCheck(HWND page, const void* param, const CheckMember& c) {
    OEMDEV* o = Settings(param);
    const LONG value = IsChecked(page, c.id) ? 1 : 0;
    if (c.id == 1182 && value == 0 && CountOutOfRange(page, param)) {
        o->bPageLoop = 0;
        ResetCount(page, param);
    }
    bool changed = false;
    const LONG answer = Road(page, param, static_cast<WORD>(c.id), At(o, c.offset), 1, c.held, c.paper, c.paperHeld,
                             c.printerHeld, value, &changed);
    if (c.id == 1026 && answer != 100 && answer != 101 && !o->bStaple && !o->bPageLoop && CountOutOfRange(page, param))
        ResetCount(page, param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCombo(HWND page, const void* param, const ComboMember& c) {
    const OptionItem* row = SelectedRow(page, c.id);
    if (!row) return 1;
    bool changed = false;
    Road(page, param, static_cast<WORD>(c.id), At(Settings(param), c.offset), c.size, c.held, c.paper, c.paperHeld,
         c.printerHeld, row->nValue, &changed);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCountTyped(HWND page, const void* param) {
    if (g_spinPending) {
        g_spinPending = false;
    } else {
        LONG n = 0;
        TypedCount(page, &n);
        SendDlgItemMessageW(page, 1185, UDM_SETPOS32, 0, n);
    }
    OEMDEV* o = Settings(param);
    const SHORT old = o->nPageLoopNum;
    BOOL ok = FALSE;
    const INT typed = static_cast<INT>(GetDlgItemInt(page, 1184, &ok, TRUE));
    if (ok) o->nPageLoopNum = static_cast<SHORT>(typed);
    if (o->nPageLoopNum != old) MarkChanged(page, param, true);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCountLeft(HWND page, const void* param) {
    const LONG answer = PageConstraints(page, g_toolTip, 1184, 1185);
    Mark(page, param);
    if (answer == 100) {
        FocusDlgItem(page, 1184);
        SetDlgMsgResultTrue(page, param);
        return 1;
    }
    ShowHintText(page, param, kHook, TRUE);
    Refresh(page, param);
    return 1;
}

INT_PTR OnSpin(HWND page, const NMUPDOWN* step) {
    if (!step || step->hdr.idFrom != 1185) return 1;
    LONG low = 0, high = 0;
    SendDlgItemMessageW(page, 1185, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    LONG value = step->iPos + step->iDelta;
    if (value > high) value = high;
    if (value < low) value = low;
    SetDlgItemInt(page, 1184, static_cast<UINT>(value), TRUE);
    g_spinPending = true;
    return 1;
}

INT_PTR SetActive(HWND page, const void* param);

LONG Popup(HWND page, const void* param, WORD id, DLGPROC proc) {
    return MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
}

INT_PTR OnBindingPopup(HWND page, const void* param, WORD id, DLGPROC proc) {
    if (Popup(page, param, id, proc) == 1) {
        MarkChanged(page, param, true);
        SetActive(page, param);
    } else {
        PageConstraints(page, g_toolTip, 0);
        Mark(page, param);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnDefaultPaper(HWND page, const void* param) {
    if (TakeDefaultPaperType(page, param)) DocFinishingControlState(page, param);
    SetActive(page, param);
    return 1;
}

INT_PTR OnEntryNameSelect(HWND page, const void* param) {
    const ModelData* m = Model();
    if (m && m->EntryPaperType == 1) {
        if (Popup(page, param, 3002, EntryNameSelectDlgProc) != 2) {
            SetActive(page, param);
            InitEntryPaperNameCombo(page, param, 3017);
        }
    } else {
        Popup(page, param, 3002, PaperProfileSelectDlgProc);
        SetActive(page, param);
    }
    return 1;
}

INT_PTR Default(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!o || !d) return 1;
    FocusDlgItem(page, 1032);
    bool changed = false;
    const auto* def = reinterpret_cast<const BYTE*>(d);
    auto take = [&](int control, size_t offset, size_t size) {
        if (!HasControl(page, control) || std::memcmp(At(o, offset), def + offset, size) == 0) return false;
        std::memcpy(At(o, offset), def + offset, size);
        changed = true;
        return true;
    };
#define TAKE(control, field) take(control, offsetof(OEMDEV, field), sizeof(o->field))
    TAKE(1026, bStaple);
    if (TAKE(1047, nStapleMode)) NormalizeStaplePosition(m, o);
    else if (HasControl(page, 1047) && SelectedRow(page, 1047) && SelectedRow(page, 1047)->nValue != o->nStapleMode)
        changed = true;
    TAKE(1029, bPunch);
    if (TAKE(1050, nPunchNum)) NormalizePunchPosition(m, o);
    else if (HasControl(page, 1050) && SelectedRow(page, 1050) && SelectedRow(page, 1050)->nValue != o->nPunchNum)
        changed = true;
    TAKE(1780, bCenterStapleFold);
    TAKE(1781, bCenterErase);
    TAKE(1037, bFolding);
    TAKE(1053, nFoldingMode);
    TAKE(1044, bTrim);
    TAKE(1182, bPageLoop);
    TAKE(1185, nPageLoopNum);
    TAKE(1179, nOutBin);
    TAKE(1144, nOutputMode);
    TAKE(1183, bPileMode);
    TAKE(1055, bTandem);
    TAKE(3479, bRingBinding);
    TAKE(3497, nStapleWidth);
    TAKE(2304, bPerfectBinding);
    TAKE(2118, bPaperArrangement);
    TAKE(3355, nTabPaperEjection);
#undef TAKE
    ShowSettings(page, param);
    if (changed) {
        PageConstraints(page, g_toolTip, 0);
        Mark(page, param);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits |= 1;
    }
    Refresh(page, param);
    return 1;
}

INT_PTR Command(HWND page, const void* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    if (!Settings(param)) return 0;
    if (code == CBN_SELENDOK) {
        for (const ComboMember& c : kComboMembers)
            if (c.id == id) return OnCombo(page, param, c);
        return 0;
    }
    if (code == CBN_CLOSEUP && (id == 1053 || id == 1144 || id == 1179)) {
        DestroyComboTip(param);
        return 1;
    }
    if (id == 1184) return code == EN_CHANGE ? OnCountTyped(page, param) : code == EN_KILLFOCUS ? OnCountLeft(page, param) : 0;
    if (code != BN_CLICKED) return 0;
    for (const CheckMember& c : kChecks)
        if (c.id == id) return OnCheck(page, param, c);
    switch (id) {
        case 1032: return Default(page, param);
        case 1133: case 1134: DocFinishingControlState(page, param); return 1;
        case 3480: return OnBindingPopup(page, param, 232, RingBindingDlgProc);
        case 2305: return OnBindingPopup(page, param, 2309, PerfectBindingDlgProc);
        case 3150: return OnDefaultPaper(page, param);
        case 3010: return OnEntryNameSelect(page, param);
        default: return 0;
    }
}

// ---- Activation and leaving -------------------------------------------------------------------------

INT_PTR SetActive(HWND page, const void* param) {
    FocusSheetTabs(page);
    ModelData* m = const_cast<ModelData*>(Model());
    OEMDEV* o = Settings(param);
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 0, 1, 0xC3);
    } else {
        ClearFinishingMarks(m);
        PageConstraints(page, g_toolTip, 0);
        NoteNormalised(page, param, ResetSessionLayout(param));
        NoteNormalised(page, param, ResetSessionDuplex(param));
        // A moved staple or punch position leaves the preset only when the preset says so.
        const bool preset = PresetMarksFinishingChanges(param) != FALSE;
        NoteNormalised(page, param, NormalizeStaplePosition(m, o), preset);
        NoteNormalised(page, param, NormalizePunchPosition(m, o), preset);
        PageConstraints(page, g_toolTip, 0);
        Mark(page, param);
        ShowHintText(page, param, kHook, TRUE);
    }
    FillCombos(page, param);
    ShowSettings(page, param);
    DocFinishingControlState(page, param);
    if (MyTabResync(param)) return 0;
    if (IsPageInMyTab(param)) SetMyTabComboListTips(page, param);
    else RearmTips(page, param);
    return 0;
}

BOOL KillActive(HWND page, const void* param) {
    const ModelData* m = Model();
    g_validating = true;
    int bad = 0;
    for (int id : {1047, 1050, 1179, 1144, 1053, 3497}) {
        if (id == 3497 && !(m && m->StapleWidth)) continue;
        for (const ComboMember& c : kComboMembers)
            if (c.id == id && !bad && !ReadCombo(page, param, c)) bad = id;
    }
    if (!bad && HasControl(page, 1184)) {
        LONG n = 0;
        TypedCount(page, &n);
        if (!CountInRange(n)) {
            MsgBoxById(page, 1, 2, 50, MB_ICONWARNING | MB_OK, g_divideMin, g_divideMax);
            bad = 1184;
        } else {
            Settings(param)->nPageLoopNum = static_cast<SHORT>(n);
        }
    }
    if (!bad) {
        OEMDEV* o = Settings(param);
        if (HasControl(page, 3479)) o->bRingBinding = IsChecked(page, 3479) ? 1 : 0;
        if (HasControl(page, 2304)) o->bPerfectBinding = IsChecked(page, 2304) ? 1 : 0;
        if (HasControl(page, 3355)) o->nTabPaperEjection = IsChecked(page, 3355) ? 1 : 0;
    }
    if (bad) FocusDlgItem(page, bad);
    ClearControlTips(FrameworkArea(param), page);
    g_validating = false;
    return bad ? TRUE : FALSE;
}

// The fold list's picture by fold value.
void FoldPicture(LONG value, WORD* image, WORD* mask) {
    struct Pic {
        LONG value;
        WORD image, mask;
    };
    static constexpr Pic kPics[] = {{1, 1002, 1003}, {2, 1002, 1003}, {17, 1002, 1003}, {3, 988, 979},
                                    {4, 990, 991},   {5, 992, 993},   {6, 994, 995},    {7, 1004, 1005},
                                    {8, 1006, 999},  {9, 980, 981},   {10, 982, 983},   {11, 984, 985},
                                    {12, 986, 987},  {13, 998, 989},  {14, 1000, 1001}, {15, 996, 997},
                                    {16, 1141, 1142}};
    *image = 178, *mask = 180;
    for (const Pic& p : kPics)
        if (p.value == value) *image = p.image, *mask = p.mask;
}

INT_PTR DrawItem(HWND page, const void* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    if (DrawFrameItem(kHook, page, param, g_toolTip, item)) return 1;
    switch (item->CtlID) {
        case 1047: case 1050: case 1144: case 1179: case 2118: case 3497: DrawRowItem(item); return 1;
        case 1053: {
            DrawItemBackground(item);
            const auto* row = reinterpret_cast<const OptionItem*>(item->itemData);
            if (row && item->itemID != static_cast<UINT>(-1) && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
                WORD image, mask;
                FoldPicture(row->nValue, &image, &mask);
                DrawListItemText(item, image, mask, 0, RowText(row));
            }
            DrawRowFocus(item);
            return 1;
        }
        default:
            if ((item->CtlID >= 2197 && item->CtlID <= 2208) || item->CtlID == 2303 || item->CtlID == 3354 ||
                item->CtlID == 3478 || item->CtlID == 3498) {
                ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
                return 1;
            }
            return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case 1047: case 1050: case 1144: case 1179: case 2118: case 3497: return 16;
        case 1053: return 32;
        default: return 0;
    }
}

INT_PTR Init(HWND page, const void* param);

const DocPage kPage = {kTemplate, kHook, 2, 12001, kHelp, true, true, true, &g_toolTip, Init, Command, SetActive,
                       KillActive, nullptr, DrawItem, ItemHeight, nullptr, RearmTips};

INT_PTR Init(HWND page, const void* param) {
    InitDocPage(kPage, page, param, "Property_12", kFitButtons, true);
    LoadDivideRange();
    ShowHintText(page, param, kHook, TRUE);
    SendDlgItemMessageW(page, 1184, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(g_divideMin, g_divideMax)), 0);
    SendDlgItemMessageW(page, 1185, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, 1184)), 0);
    if (SendDlgItemMessageW(page, 1185, UDM_GETBASE, 0, 0) != 10) SendDlgItemMessageW(page, 1185, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(page, 1185, UDM_SETRANGE32, static_cast<WPARAM>(g_divideMin), g_divideMax);
    FormatDlgItemRange(page, 1186, static_cast<DWORD>(g_divideMin), static_cast<DWORD>(g_divideMax));
    for (const int* id = kModelControls; *id; ++id)
        ShowDlgItem(page, *id, IsMyTabItemAvailable(*id, param) && IsFinishItemAvailable(*id, param));
    const ModelData* m = Model();
    if (!m || !m->DefMediaType_Finish) ShowDlgItem(page, 3150, FALSE);
    if (!m || !m->EntryPaperName || !m->PerfectBinding) ShowDlgItem(page, 3010, FALSE);
    DisableWithoutPermission(page, param, kSettingsControls);
    ResetComboTipState(param);
    return 0;
}

}  // namespace

HWND FinishPageToolTip() { return g_toolTip && IsWindow(g_toolTip) ? g_toolTip : nullptr; }

BOOL IsFinishItemAvailable(int id, const void* param) {
    (void)param;
    const ModelData* m = Model();
    if (!m) return TRUE;
    switch (id) {
        case 1026: case 2197: case 1047: return m->Staple != 0;
        case 3496: case 3497: case 3498: return m->StapleWidth != 0;
        case 1780: case 2200: return m->CenterStaple != 0;
        case 1029: case 2198: case 1050: return m->HolePunch != 0;
        case 1037: case 2199: case 1053: return m->Folding != 0;
        case 1781: case 2201: return m->CenterErase != 0;
        case 1044: case 2202: return m->Trim != 0;
        case 1182: case 2203: case 1021: case 1184: case 1185: case 1186: return m->DivideOutput != 0;
        case 1177: case 1179: case 2204: return m->OutputTray != 0;
        case 1142: case 1144: case 2205: return m->OutputOrder != 0;
        case 2117: case 2118: case 2206: return m->PaperArrangement != 0;
        case 3355: case 3354: return m->TabPaperEjection != 0;
        case 1183: case 2207: return m->PileMode != 0;
        case 1055: case 2208: return m->Tandem != 0;
        case 3479: case 3478: case 3480: return m->RingBinding != 0;
        case 2304: case 2303: case 2305: return m->PerfectBinding != 0;
        default: return TRUE;
    }
}

void DocFinishingControlState(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    EnableIfVisible(page, 1047, o->bStaple != 0);
    EnableIfVisible(page, 1050, o->bPunch != 0);
    EnableIfVisible(page, 1053, o->bFolding != 0);
    for (int id : {1021, 1184, 1185, 1186}) EnableIfVisible(page, id, o->bPageLoop != 0);
    EnableIfVisible(page, 3480, o->bRingBinding != 0);
    EnableIfVisible(page, 2305, o->bPerfectBinding != 0);
    UpdateDeviceLinkButton(page, param);
    EnablePaperTypeControls(page, param);
    EnableIfVisible(page, 3010, TRUE);
    if (m && m->FeedDirection) {
        LONG staple = 0, punch = 0;
        LookupBindingRule(o, &staple, &punch);
        if (staple)
            if (HWND c = GetDlgItem(page, 1780)) EnableWindow(c, FALSE);
        if (punch)
            if (HWND c = GetDlgItem(page, 1029)) EnableWindow(c, FALSE);
    }
    DisableWithoutPermission(page, param, kSettingsControls);
}

DRVEXPORT INT_PTR WINAPI Prc_DocFinishingProc_T2(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // The up-down of the sheet count steps within its range before the edit hears of it.
    if (message == WM_NOTIFY && lp && reinterpret_cast<const NMHDR*>(lp)->code == UDN_DELTAPOS) {
        RunDocPage(kPage, page, message, wp, lp);
        return OnSpin(page, reinterpret_cast<const NMUPDOWN*>(lp));
    }
    const INT_PTR result = RunDocPage(kPage, page, message, wp, lp);
    return message == WM_DESTROY ? TRUE : result;
}
