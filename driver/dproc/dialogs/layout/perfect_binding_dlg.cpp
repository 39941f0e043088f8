// The perfect binding popup (2309) of the Finish page: how the glued book's cover is printed, the
// tray it comes from, its entry paper name or cover size, duplex, trimming, glossy mode and the
// spine width. The Finish page keeps the on/off switch; this dialog edits the cover in place.
#include "per_page_records.h"
#include <cstring>

#include "constraints/constraint_work_area.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/perfect_binding_ids.h"
#include "ids/paper_setting_ids.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;

BOOL GetEntryNameForPBCover(HWND dlg, SheetPage* session);

namespace {

constexpr WORD kDialog = 2309;
enum : int {
    kPicture = IDC_PERFECT_BINDING_PB_PREVIEW,
    kModeLabel = IDC_PERFECT_BINDING_PB_COVER_MODE,
    kMode = IDC_PERFECT_BINDING_PB_COVER_MODE_LIST,
    kTrayLabel = IDC_PERFECT_BINDING_PB_COVER_TRAY,
    kTray = IDC_PERFECT_BINDING_PB_COVER_TRAY_LIST,
    kEntryLabel = IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY,
    kEntry = IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST,
    kSizeLabel = IDC_PERFECT_BINDING_PB_COVER_SIZE,
    kSize = IDC_PERFECT_BINDING_PB_COVER_SIZE_LIST,
    kDuplex = IDC_PERFECT_BINDING_PB_COVER_DUPLEX,
    kTrim = IDC_PERFECT_BINDING_PB_COVER_TRIMING,
    kGlossy = IDC_PERFECT_BINDING_PB_COVER_GLOSSY_MODE,
    kSpineLabel = IDC_PERFECT_BINDING_PB_SPIN_WIDTH,
    kSpine = IDC_PERFECT_BINDING_PB_SPIN_WIDTH_EDIT,
    kSpin = IDC_PERFECT_BINDING_PB_SPIN_WIDTH_SPIN,
    kSpineRange = IDC_PERFECT_BINDING_PB_SPIN_WIDTH_RANGE,
    kEntryStop = IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_ICON,
    kSizeStop = IDC_PERFECT_BINDING_PB_COVER_SIZE_ICON,
    kGlossyStop = IDC_PERFECT_BINDING_PB_COVER_GLOSSY_MODE_ICON,
    kDefault = IDC_PERFECT_BINDING_DEFAULT,
};
// List index of the user-defined cover size. OnCoverSize opens the size dialog for it, and both
// 510 and 0 are stored as a bare index without a copied paper profile.
constexpr SHORT kUserCover = 510;
constexpr WORD kWarningIcon = 32515;
// Controls greyed out when HasChangePermission says no. The closing 0 ends the list, so new ids go
// before it.
const int kLocked[] = {IDC_PERFECT_BINDING_PB_COVER_MODE,
                       IDC_PERFECT_BINDING_PB_COVER_MODE_LIST,
                       IDC_PERFECT_BINDING_PB_COVER_TRAY,
                       IDC_PERFECT_BINDING_PB_COVER_TRAY_LIST,
                       IDC_PERFECT_BINDING_PB_COVER_DUPLEX,
                       IDC_PERFECT_BINDING_PB_COVER_TRIMING,
                       IDC_PERFECT_BINDING_PB_SPIN_WIDTH_EDIT,
                       IDC_PERFECT_BINDING_PB_SPIN_WIDTH_SPIN,
                       IDC_PERFECT_BINDING_DEFAULT,
                       0};
// Owner-drawn stop icons, searched by IsStopIcon up to the closing 0. An icon absent from this
// list falls through DrawItem and is not painted by this dialog.
const int kStopIcons[] = {IDC_PERFECT_BINDING_PB_COVER_DUPLEX_ICON,
                          IDC_PERFECT_BINDING_PB_SPIN_WIDTH_ICON,
                          IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_ICON,
                          IDC_PERFECT_BINDING_PB_COVER_SIZE_ICON,
                          IDC_PERFECT_BINDING_PB_COVER_GLOSSY_MODE_ICON,
                          0};
// Label, control and stop icon of one setting share a help id, so help is the same wherever the
// user asks for it. The {0, 0} pair closes the table.
const HelpPair kHelp[] = {{IDC_PERFECT_BINDING_PB_COVER_MODE, 12380},
                          {IDC_PERFECT_BINDING_PB_COVER_MODE_LIST, 12380},
                          {IDC_PERFECT_BINDING_PB_COVER_TRAY, 12390},
                          {IDC_PERFECT_BINDING_PB_COVER_TRAY_LIST, 12390},
                          {IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_ICON, 12425},
                          {IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY, 12425},
                          {IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST, 12425},
                          {IDC_PERFECT_BINDING_PB_COVER_SIZE, 40011},
                          {IDC_PERFECT_BINDING_PB_COVER_SIZE_LIST, 40011},
                          {IDC_PERFECT_BINDING_PB_COVER_SIZE_ICON, 40011},
                          {IDC_PERFECT_BINDING_PB_COVER_GLOSSY_MODE, 12421},
                          {IDC_PERFECT_BINDING_PB_COVER_DUPLEX, 12400},
                          {IDC_PERFECT_BINDING_PB_COVER_TRIMING, 12410},
                          {IDC_PERFECT_BINDING_PB_SPIN_WIDTH, 12420},
                          {IDC_PERFECT_BINDING_PB_SPIN_WIDTH_ICON, 12420},
                          {IDC_PERFECT_BINDING_PB_SPIN_WIDTH_EDIT, 12420},
                          {IDC_PERFECT_BINDING_PB_SPIN_WIDTH_SPIN, 12420},
                          {IDC_PERFECT_BINDING_PB_SPIN_WIDTH_RANGE, 12420},
                          {IDC_PERFECT_BINDING_SEPARATOR, DWORD(-1)},
                          {IDC_PERFECT_BINDING_PB_PREVIEW, DWORD(-1)},
                          {3298, DWORD(-1)},
                          {IDC_PERFECT_BINDING_DEFAULT, 9510},
                          {0, 0}};

// One preview: the duplex flag (0 or 1) and cover mode (1 to 4) are the key, image and mask are
// bitmap resource ids in the image module.
struct CoverPicture {
    BYTE duplex, mode;
    WORD image, mask;
};
// Mode 1 has the same bitmaps with and without duplex, matching the duplex box being disabled for
// that mode. For mode 2 the flag matters: 11154 with duplex, 11152 without.
const CoverPicture kCoverPictures[] = {
    {1, 1, 11150, 11151}, {1, 2, 11154, 11155}, {1, 3, 11158, 11159}, {1, 4, 11162, 11163},
    {0, 1, 11150, 11151}, {0, 2, 11152, 11153}, {0, 3, 11156, 11157}, {0, 4, 11160, 11161},
};

// One instance runs at a time: the tool tip, the cover-mode rows with their stop marks, the cover
// size items and the Enter toggle of the user cover size.
HWND g_tip = nullptr;
// The mode combo stores the addresses of these rows as item data, so they have to outlive the
// dialog's controls. Writing nValueHigh here therefore changes what the next repaint shows.
OptionItem g_modes[4] = {};
bool g_enterToggle = false;

// Reads a model flag through a member pointer; without a model every feature counts as off.
bool Feature(LONG ModelData::*field) {
    const ModelData* m = Model();
    return m && m->*field != 0;
}
bool CoverSizeOn() { return Feature(&ModelData::PBCoverSize); }

// The tray rows of the model, in list order (null-terminated walk by row size).
template <typename F>
void ForEachTray(F f) {
    const ModelData* m = Model();
    const BYTE* at = m ? reinterpret_cast<const BYTE*>(m->pPBCoverTray) : nullptr;
    for (int guard = 0; at && guard < 64; ++guard) {
        // The const is cast away because MarkCoverTrayStops writes its stop marks into the model's
        // own rows.
        auto* row = const_cast<OptionWideParamItem*>(reinterpret_cast<const OptionWideParamItem*>(at));
        // A row too short for its size field and a 32-byte name ends the walk, as does an empty
        // name. This also catches a dwSize of 0, which would otherwise keep the pointer on the
        // same row until the guard of 64 runs out.
        if (row->dwSize < sizeof(DWORD) + 32 || !row->szName[0]) break;
        // The callback ends the walk early by returning false.
        if (!f(row)) break;
        at += row->dwSize;
    }
}

// The program's four cover modes, their texts from the model's list of the same name.
void LoadCoverModes() {
    static const char* const kNames[4] = {"Cover_Blank", "Cover_Print_1", "Cover_Print_2", "Cover_Print_3"};
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList("PBCoverMode", 1, &size, &capacity);
    for (int i = 0; i < 4; ++i) {
        OptionItem& r = g_modes[i];
        // Clearing the row also drops stop marks from an earlier opening and leaves the copied
        // name null-terminated, since the memcpy below takes the characters without their
        // terminator.
        std::memset(&r, 0, sizeof r);
        r.dwSize = sizeof r;
        std::memcpy(r.szName, kNames[i], std::strlen(kNames[i]));
        // The order of kNames fixes the stored values: Cover_Blank is 1 and Cover_Print_3 is 4.
        // UpdatePerfectBindingControls and kCoverPictures rely on these numbers.
        r.nValue = i + 1;
        r.wMarker = kWarningIcon;
        // The model's list is read only if its row size equals OptionItem; the scan ends at an
        // empty name or at capacity. A mode without a matching row keeps an empty text but stays
        // in the list.
        for (DWORD k = 0; list && size == sizeof(OptionItem) && k < capacity; ++k) {
            OptionItem row;
            std::memcpy(&row, list + k * size, sizeof row);
            if (!row.szName[0]) break;
            if (std::strncmp(row.szName, kNames[i], sizeof row.szName) == 0) {
                std::memcpy(r.szText, row.szText, sizeof r.szText);
                break;
            }
        }
    }
}

// Prefers the list being edited by a dialog and falls back to the stored list with the same index.
// Null when there is no work area or the index is outside 0 to PER_PAGE_LISTS - 1.
PerPageList* CurrentPerPageList(SheetPage* s) {
    const ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(s));
    if (!w || w->PerPage.nCurrentList < 0 || w->PerPage.nCurrentList >= PER_PAGE_LISTS) return nullptr;
    PerPageList* l = w->PerPage.pDialogLists[w->PerPage.nCurrentList];
    return l ? l : w->PerPage.pLists[w->PerPage.nCurrentList];
}

// Both signatures are applied by cast to an address looked up at run time, so the compiler cannot
// check them. Parameter order, types and calling convention must match the entry points exactly.
typedef LONG(WINAPI* PFN_CheckStopPBCoverTray)(const void*, const void*, LONG, LONG, LONG, LONG*, LONG*, LONG*, LONG*,
                                               LONG*, LONG*, LONG*, LONG*, LONG, LONG*);
typedef LONG(WINAPI* PFN_GetMaxCheckValue)(const DeviceOptionRow*, const DEVOPTION*);

// Gives 0 when the entry point is not available; both marking functions take 0 as "nothing to
// check" and leave the marks as they are.
LONG MaxCheckValue(SheetPage* s) {
    auto maximum = reinterpret_cast<PFN_GetMaxCheckValue>(DDProcEntryPoint(DD_lGetMaxCheckValue));
    return maximum ? maximum(ProcDeviceOptionTable(), GetDevOption(s)) : 0;
}

// Asks the engine about one cover tray and hands back its return value, where nonzero means a stop
// to the callers. The detailed results are declined with null pointers, and a missing entry point
// counts as no stop.
LONG CheckCoverTray(SheetPage* s, LONG tray, LONG control, LONG m) {
    auto check = reinterpret_cast<PFN_CheckStopPBCoverTray>(DDProcEntryPoint(DD_CheckStopPBCoverTray));
    if (!check) return 0;
    return check(s, CurrentPerPageList(s), tray, 6, control, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, m, nullptr);
}

void MarkCoverModeStops(SheetPage* s) {
    const LONG m = MaxCheckValue(s);
    if (!m) return;
    const LONG stop = CheckCoverTray(s, GetDocSettings(s)->nCoverTray, kMode, m) != 0 ? 1 : 0;
    // The answer depends on the current tray and not on the mode, so one check serves the three
    // printed modes. Row 0, Cover_Blank, is left out and stays unmarked.
    for (int i = 1; i < 4; ++i) g_modes[i].nValueHigh = stop;
}

void MarkCoverTrayStops(SheetPage* s) {
    const LONG m = MaxCheckValue(s);
    if (!m) return;
    ForEachTray([&](OptionWideParamItem* row) {
        // Reaching a value at or above the maximum ends the whole walk, not just this row. With a
        // maximum of 20, a row of value 21 and the rows after it keep the marks they had.
        if (row->nValue >= m) return false;
        row->nValueHigh = CheckCoverTray(s, row->nValue, IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, m) != 0 ? 1 : 0;
        return true;
    });
}

void EntryStops(HWND dlg) { CheckStopEntryPapers(dlg, PageOf(dlg), kEntry); }

void Redraw(HWND dlg, int id) {
    if (HWND w = GetDlgItem(dlg, id)) InvalidateRect(w, nullptr, TRUE);
}

// ---- the cover sizes ----

void InitCustomPaperCombo(HWND dlg, SheetPage* s) { FillPBCoverSizeCombo(dlg, s); }

// Null covers both a failed query and an item whose stored pointer is 0, so callers need one test.
const PaperProfileEntry* SizeItem(HWND dlg, LRESULT index) {
    const LRESULT data = SendDlgItemMessageW(dlg, kSize, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<const PaperProfileEntry*>(data);
}

void SetCustomPaperCombo(HWND dlg, SheetPage* s) { SelectPBCoverSizeCombo(dlg, s); }

// The cover size is spread over four settings fields. They are kept and put back together, so that
// a cancelled or refused choice cannot leave the index of one size with the dimensions of another.
struct CoverSizeCopy {
    OemPaperProfile value;
    BYTE unit;
    OemSize16 mm;
    OemSize32 inch;
};

CoverSizeCopy KeepCoverSize(const OEMDEV* o) {
    CoverSizeCopy c;
    std::memcpy(&c.value, &o->PBCoverPPFValue, sizeof c.value);
    c.unit = o->byPB_UserPaperUnit;
    c.mm = o->sizPB_UserPaperMM;
    c.inch = o->sizPB_UserPaperIN;
    return c;
}

void PutCoverSize(OEMDEV* o, const CoverSizeCopy& c) {
    std::memcpy(&o->PBCoverPPFValue, &c.value, sizeof c.value);
    o->byPB_UserPaperUnit = c.unit;
    o->sizPB_UserPaperMM = c.mm;
    o->sizPB_UserPaperIN = c.inch;
}

// Of the paper profile only nPPFIndex is compared; the unit and both user sizes are compared in
// full. A user size edited from one width to another thus counts as a change although its index
// stays 510.
bool CoverSizeDiffers(const OEMDEV* o, const CoverSizeCopy& c) {
    const OemSize16 mm = o->sizPB_UserPaperMM;
    const OemSize32 in = o->sizPB_UserPaperIN;
    return o->PBCoverPPFValue.nPPFIndex != c.value.nPPFIndex || o->byPB_UserPaperUnit != c.unit || mm.cx != c.mm.cx ||
           mm.cy != c.mm.cy || in.cx != c.inch.cx || in.cy != c.inch.cy;
}

void NotifyChanged(HWND dlg) {
    if (HWND parent = GetParent(dlg)) SendMessageW(parent, 1128, reinterpret_cast<WPARAM>(dlg), 0);
}

// ---- showing ----

void SelectByValue(HWND dlg, int id, LONG value) {
    const LRESULT n = SendDlgItemMessageW(dlg, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // Tray rows are OptionWideParamItem but are read here as OptionItem. This holds only while
        // the two types keep nValue at the same offset.
        const auto* row = reinterpret_cast<const OptionItem*>(SendDlgItemMessageW(dlg, id, CB_GETITEMDATA, i, 0));
        if (row && reinterpret_cast<LRESULT>(row) != CB_ERR && row->nValue == value) {
            SendDlgItemMessageW(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    SendDlgItemMessageW(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Null when nothing is selected, when the query fails or when the item has no row attached.
const OptionItem* SelectedRow(HWND dlg, int id) {
    const LRESULT sel = SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0);
    if (sel < 0) return nullptr;
    const LRESULT data = SendDlgItemMessageW(dlg, id, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
    return data == CB_ERR || !data ? nullptr : reinterpret_cast<const OptionItem*>(data);
}

// 1.0 to 30.0 mm without the model's record.
TenthsRange SpinWidthLimits() { return ModelTenthsRange("PBSpinWidth", 10, 300); }

void SetupSpinWidthRange(HWND dlg) { SetupTenthsRange(dlg, kSpine, kSpin, kSpineRange, SpinWidthLimits()); }

// Despite its name nSpinWidth_mm counts tenths of a millimetre: 125 stands for 12.5 mm.
void ShowSpinWidth(HWND dlg) { ShowTenths(dlg, kSpine, kSpin, Settings(dlg)->nSpinWidth_mm); }

// 1 when the typed spine width is within the limits and stored.
int StoreSpinWidth(HWND dlg, SheetPage*) {
    WCHAR text[64] = {};
    EditText(dlg, kSpine, text, 64);
    // Hundredths are cut down to tenths without rounding: "12.59" gives 1259 and then 125. Empty
    // text becomes 0, which the default lower limit of 10 rejects.
    const LONG v = text[0] ? ParseHundredths(text) / 10 : 0;
    const TenthsRange r = SpinWidthLimits();
    // On a value out of range the setting keeps its last accepted width.
    if (v < r.lo || v > r.hi) return 0;
    Settings(dlg)->nSpinWidth_mm = static_cast<SHORT>(v);
    return 1;
}

void ShowSpinWidthMessage(HWND dlg, const OEMDEV*, LONG lower, LONG upper) {
    // The message takes whole millimetres, so the default limits of 10 and 300 tenths become 1 and
    // 30. Integer division drops any tenths a model's limit may have.
    const LONG limits[2] = {lower / 10, upper / 10};
    RangeMessage(dlg, 57, limits, 2, true);
}

// Covers the mode, tray, check boxes and spine width. The entry name and cover size combos have
// their own selection calls, which callers add where needed.
void ShowSelections(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    SelectByValue(dlg, kMode, o->nCoverMode);
    SelectByValue(dlg, kTray, o->nCoverTray);
    Check(dlg, kDuplex, o->bCoverDuplex != 0);
    Check(dlg, kTrim, o->bCoverTrim != 0);
    Check(dlg, kGlossy, o->bCoverGlossyMode != 0);
    ShowSpinWidth(dlg);
}

// Derives the enabled state from the current settings, so it is called after each change has been
// settled or taken back.
void UpdatePerfectBindingControls(HWND dlg, SheetPage* s) {
    const OEMDEV* o = GetDocSettings(s);
    // The spine width applies to Cover_Print_2 and Cover_Print_3 only.
    const bool spine = o->nCoverMode == 3 || o->nCoverMode == 4;
    // Walks the numeric ids from the spine label to its range text. These ids must stay
    // consecutive in the resource header, with no unrelated control between them.
    for (int id = kSpineLabel; id <= kSpineRange; ++id) EnableId(dlg, id, spine);
    const BYTE tray = o->nCoverTray;
    // For cover trays 21 to 25 and 31 no entry paper name can be chosen.
    const bool fixedTray = (tray >= 21 && tray <= 25) || tray == 31;
    EnableId(dlg, kEntryLabel, !fixedTray);
    EnableId(dlg, kEntry, !fixedTray);
    EnableId(dlg, kDuplex, o->nCoverMode != 1);
    EnableId(dlg, kSizeLabel, CoverSizeOn());
    EnableId(dlg, kSize, CoverSizeOn());
    // Has to come last: the lines above may have enabled controls that a user without permission
    // must not change.
    if (!HasChangePermission(s)) EnableIds(dlg, kLocked, FALSE);
}

void Hide(HWND dlg, int id) {
    ShowDlgItem(dlg, id, FALSE);
    if (HWND w = GetDlgItem(dlg, id)) EnableWindow(w, FALSE);
}

void Open(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    const ModelData* m = Model();
    ApplyTexts(dlg, "Dlg_PerfectBinding");
    g_tip = StartTips(dlg);
    g_enterToggle = false;

    if (!m || !m->EntryPaperName) {
        Hide(dlg, kEntryLabel);
        Hide(dlg, kEntry);
    }
    // Entry name and cover size exclude each other. Type 1 keeps the entry name and hides the
    // size; any other type, or no model, hides the entry name and shows the size only if the model
    // has PBCoverSize.
    if (m && m->EntryPaperType == 1) {
        for (int id : {kSizeLabel, kSize, kSizeStop}) Hide(dlg, id);
    } else {
        for (int id : {kEntryLabel, kEntry, kEntryStop}) Hide(dlg, id);
        if (!CoverSizeOn())
            for (int id : {kSizeLabel, kSize, kSizeStop}) Hide(dlg, id);
    }
    if (!m || !m->PBCoverGlossyMode) {
        Hide(dlg, kGlossy);
        Hide(dlg, kGlossyStop);
    }

    // The order matters here: LoadCoverModes clears the rows and so must precede the marking, and
    // Constrain may change the settings on which the stop checks and the selections below depend.
    LoadCoverModes();
    Constrain(dlg, g_tip, 0);
    EntryStops(dlg);
    MarkCoverModeStops(s);
    MarkCoverTrayStops(s);

    // Iterates by reference because &r becomes the item data; the address of a loop copy would be
    // dangling once the loop moves on.
    for (OptionItem& r : g_modes) {
        // The index returned by the combo is used, not the loop position, since a sorted list may
        // insert the text elsewhere. Negative results are errors and get no item data.
        const LRESULT at = SendDlgItemMessageW(dlg, kMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.szText));
        if (at >= 0)
            SendDlgItemMessageW(dlg, kMode, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r));
    }
    // Item data points straight at the model's rows, so later marks appear after a repaint without
    // refilling the list.
    ForEachTray([&](OptionWideParamItem* row) {
        const LRESULT at = SendDlgItemMessageW(dlg, kTray, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->szText));
        if (at >= 0)
            SendDlgItemMessageW(dlg, kTray, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
        return true;
    });
    InitEntryPaperNameCombo(dlg, s, kEntry);
    if (CoverSizeOn()) InitCustomPaperCombo(dlg, s);
    // Index 0 sets the height of the list rows, not of the selection field, which would be -1. The
    // 16 matches the WM_MEASUREITEM answer.
    for (int id : {kMode, kTray, kEntry, kSize}) SendDlgItemMessageW(dlg, id, CB_SETITEMHEIGHT, 0, 16);

    for (int id : {kModeLabel, kMode, kTrayLabel, kTray, kTrim}) {
        ShowDlgItem(dlg, id, TRUE);
        EnableId(dlg, id, TRUE);
    }
    SetupSpinWidthRange(dlg);

    ShowSelections(dlg);
    SelectComboByEntryId(dlg, kEntry, &Settings(dlg)->TrayEntryNameSetInfo.PBTaryEntryName[0]);
    if (CoverSizeOn()) SetCustomPaperCombo(dlg, s);
    UpdatePerfectBindingControls(dlg, s);

    SaveCopy(dlg);
    if (!HasChangePermission(s)) EnableIds(dlg, kLocked, FALSE);
}

// ---- changes ----

void AfterMarks(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    MarkCoverModeStops(s);
    MarkCoverTrayStops(s);
    Redraw(dlg, kMode);
    Redraw(dlg, kTray);
}

void OnCoverCombo(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    const OptionItem* row = SelectedRow(dlg, id);
    if (!row) return;
    // A reference into the live settings, not a copy. The callbacks below read through it and so
    // see the value as it stands when they run.
    BYTE& field = id == kMode ? o->nCoverMode : o->nCoverTray;
    // The cover mode's hint comes before the marks, the tray's after them.
    ChangeRoad road = PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id), kDialog, TRUE);
    // For the tray the stop checks run as the settle step of the change; for the mode the same two
    // calls follow after ChangeValue.
    if (id == kTray)
        road.settle = [](HWND d, SheetPage*) {
            EntryStops(d);
            AfterMarks(d);
        };
    // The last argument shows the field again by reselecting whatever value it holds at that
    // moment, so the combo follows the setting if the choice is taken back.
    ChangeValue(road, Member{&field, 1}, static_cast<BYTE>(row->nValue),
                [id, &field](HWND d, SheetPage*) { SelectByValue(d, id, field); });
    if (id == kMode) {
        EntryStops(dlg);
        AfterMarks(dlg);
    }
    // The engine may have moved the other combo's value.
    SelectByValue(dlg, id == kMode ? kTray : kMode, id == kMode ? o->nCoverTray : o->nCoverMode);
    UpdatePerfectBindingControls(dlg, PageOf(dlg));
    // The picture depends on mode and duplex, so a new tray needs no redraw.
    if (id == kMode) Redraw(dlg, kPicture);
}

void OnCheckBox(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    // Any id other than duplex and trim is taken as glossy, which fits the three ids Command
    // passes in.
    BYTE& field = id == kDuplex ? o->bCoverDuplex : id == kTrim ? o->bCoverTrim : o->bCoverGlossyMode;
    const BYTE old = field;
    ChangeRoad road = PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id), kDialog, TRUE);
    // Duplex and trim refresh the stop marks of both combos; glossy mode skips that step.
    if (id != kGlossy) road.settle = [](HWND d, SheetPage*) { AfterMarks(d); };
    ChangeValue(road, Member{&field, 1}, Checked(dlg, id) ? 1 : 0,
                [id, &field](HWND d, SheetPage*) { Check(d, id, field != 0); });
    // Compared after the change has run, so a click that was taken back does not notify the
    // parent.
    if (field != old) NotifyChanged(dlg);
    UpdatePerfectBindingControls(dlg, PageOf(dlg));
    if (id == kDuplex) Redraw(dlg, kPicture);
    // Glossy mode shows in the owner's preview, not in this dialog's own picture.
    if (id == kGlossy)
        if (HWND owner = GetParent(dlg)) RefreshPreviewPane(owner);
}

void OnEntryName(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OemTrayEntryName& r = Settings(dlg)->TrayEntryNameSetInfo.PBTaryEntryName[0];
    // Remembered before the change, because r refers to the live record and will already hold the
    // new name when the comparison below is made.
    const auto index = r.nEntryNameIndex;
    // The whole record is handed over as the member being changed. The first callback reads the
    // combo into the settings, the second sets the combo from the record.
    const ChangeOutcome out = RunChange(
        PopupRoad(dlg, s, g_tip, kEntry), {Member{&r, sizeof r}},
        [](HWND d, SheetPage* session) { return GetEntryNameForPBCover(d, session) != 0; },
        [&r](HWND d, SheetPage*) { SelectComboByEntryId(d, kEntry, &r); });
    // A stopped change leaves before marks, notification and control states are touched.
    if (out.stopped) return;
    AfterMarks(dlg);
    if (r.nEntryNameIndex != index) {
        NotifyChanged(dlg);
        MarkEasySetChanged(dlg, s);
    }
    UpdatePerfectBindingControls(dlg, s);
}

// Of the two selection notifications one Enter causes, only the first opens the size dialog.
bool MayOpenUserSize() {
    if (!(GetKeyState(VK_RETURN) & 0x8000)) return true;
    // With Enter held down the flag goes false to true, which opens the dialog, then true to
    // false, which does not. A mouse choice returns earlier and leaves the flag alone, and Open
    // resets it for each new popup.
    g_enterToggle = !g_enterToggle;
    return g_enterToggle;
}

void OnCoverSize(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Settings(dlg);
    // Taken before the first write, because the choice is put into the settings at once and may
    // have to be undone after the size dialog or after Constrain.
    const CoverSizeCopy kept = KeepCoverSize(o);
    const LRESULT sel = SendDlgItemMessageW(dlg, kSize, CB_GETCURSEL, 0, 0);
    const PaperProfileEntry* e = sel < 0 ? nullptr : SizeItem(dlg, sel);
    // Leaves while the settings are still untouched if no item or no entry is selected.
    if (!e) return;
    OemPaperProfile& v = o->PBCoverPPFValue;
    const SHORT id = e->Value.nPPFIndex;
    // An ordinary paper brings its complete profile. For 0 and 510 the profile is zeroed and only
    // the index kept, so nothing of the previously chosen paper remains; the user size itself
    // lives in separate fields.
    if (id != 0 && id != kUserCover) {
        std::memcpy(&v, &e->Value, sizeof v);
    } else {
        std::memset(&v, 0, sizeof v);
        v.nPPFIndex = id;
    }
    if (id == kUserCover && MayOpenUserSize()) {
        // Popup preview mode is on only while the nested size dialog runs, and is switched off for
        // OK and cancel alike.
        SetPopupPreviewMode(s, TRUE);
        const LONG answer = MyDialogBox(ProcDialogResourceModule(), dlg, IDD_COVER_PAPER_SIZE, UserDefinedPaperDlgProc,
                                        reinterpret_cast<LPARAM>(s));
        SetPopupPreviewMode(s, FALSE);
        if (answer == IDOK) {
            NotifyChanged(dlg);
            MarkEasySetChanged(dlg, s);
        } else {
            // Anything but OK restores index, unit and both sizes, then moves the combo back to
            // the earlier item.
            PutCoverSize(o, kept);
            SetCustomPaperCombo(dlg, s);
        }
    }
    // Runs after a cancelled size dialog too. A refusal puts the kept size back, so the comparison
    // below finds no difference and the parent is not told.
    if (Refused(Constrain(dlg, g_tip, kSize))) {
        PutCoverSize(o, kept);
        SetCustomPaperCombo(dlg, s);
    }
    if (CoverSizeDiffers(o, kept)) {
        NotifyChanged(dlg);
        MarkEasySetChanged(dlg, s);
    }
    UpdatePerfectBindingControls(dlg, s);
}

void OnSpineTyped(HWND dlg) {
    EditIntoSpin(dlg, kSpine, kSpin, true, false);
    // The result is ignored while typing, as half-typed numbers may be out of range. With the
    // default limits "5" stores 50, and adding a 0 gives 500, which is refused; 50 stays stored
    // until OnOK reports the range.
    StoreSpinWidth(dlg, PageOf(dlg));
}

void OnSpin(HWND dlg, const NMUPDOWN* ud) { SpinIntoEdit(dlg, ud, kSpin, kSpine, 1); }

// The settings were edited in place, so only the spine text still has to be checked. If it is out
// of range the dialog stays open, names the limits and returns the focus to the field.
void OnOK(HWND dlg) {
    if (StoreSpinWidth(dlg, PageOf(dlg))) {
        EndDialog(dlg, IDOK);
        return;
    }
    const TenthsRange r = SpinWidthLimits();
    ShowSpinWidthMessage(dlg, Settings(dlg), r.lo, r.hi);
    FocusDlgItem(dlg, kSpine);
}

void OnDefault(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Settings(dlg);
    FocusDlgItem(dlg, kDefault);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    // Without default settings the steps below still run, but they show and constrain the current
    // values; only the entry name record is cleared.
    if (d) {
        o->nCoverMode = d->nCoverMode;
        o->nCoverTray = d->nCoverTray;
        o->bCoverDuplex = d->bCoverDuplex;
        o->bCoverTrim = d->bCoverTrim;
        o->nSpinWidth_mm = d->nSpinWidth_mm;
        o->bCoverGlossyMode = d->bCoverGlossyMode;
    }
    SetupSpinWidthRange(dlg);
    ShowSelections(dlg);
    if (ClearEntryNameRecord(&o->TrayEntryNameSetInfo.PBTaryEntryName[0]))
        SelectComboByEntryId(dlg, kEntry, &o->TrayEntryNameSetInfo.PBTaryEntryName[0]);
    if (d) {
        o->byPB_UserPaperUnit = d->byPB_UserPaperUnit;
        const SHORT current = o->PBCoverPPFValue.nPPFIndex, fallback = d->PBCoverPPFValue.nPPFIndex;
        // Nothing to reset if both indexes are 0. Otherwise the profile is cleared, and only a
        // default of 510 is carried over: a current 9 with default 510 becomes 510, with any other
        // default 0. The user sizes in mm and inch are not touched.
        if (current != 0 || fallback != 0) {
            std::memset(&o->PBCoverPPFValue, 0, sizeof o->PBCoverPPFValue);
            o->PBCoverPPFValue.nPPFIndex = fallback == kUserCover ? kUserCover : 0;
            SetCustomPaperCombo(dlg, s);
        }
    }
    EntryStops(dlg);
    Constrain(dlg, g_tip, 0);
    AfterMarks(dlg);
    // Shown a second time because Constrain may have changed the defaults just written.
    ShowSelections(dlg);
    ShowHintText(dlg, s, kDialog, TRUE);
    UpdatePerfectBindingControls(dlg, s);
    Redraw(dlg, kPicture);
}

// ---- drawing ----

void DrawModeOrTray(const DRAWITEMSTRUCT* item) {
    // An empty combo sends itemID -1, which is unsigned in the structure; the cast makes it
    // negative, so no row is read and only the focus step can run.
    if (static_cast<LONG>(item->itemID) >= 0 && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemBackground(item);
        const auto* row = reinterpret_cast<const OptionItem*>(item->itemData);
        if (row) {
            const WCHAR* text =
                item->CtlID == kTray ? reinterpret_cast<const OptionWideParamItem*>(row)->szText : row->szText;
            // The warning icon appears only while the row's stop mark is set.
            DrawIconTextItem(item, row->nValueHigh ? row->wMarker : static_cast<WORD>(0), text);
        }
    }
    if (item->itemAction & ODA_FOCUS) DrawItemFocus(item);
}

void BlitMasked(HDC dc, HDC mem, HBITMAP image, HBITMAP mask, int x, int y, int w, int h) {
    // With a one-bit mask, 0 bits are drawn in the text colour and 1 bits in the background
    // colour. Black and white make SRCAND clear the picture's shape and keep the rest; SRCINVERT
    // then fills the shape, provided the image is black outside it.
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(mem, mask);
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCAND);
    SelectObject(mem, image);
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCINVERT);
    // Both bitmaps must be out of the memory DC when the caller deletes them, and the target DC
    // gets its own colours back.
    SelectObject(mem, old);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

void DrawCoverPreview(HWND dlg, const DRAWITEMSTRUCT* item) {
    HMODULE module = ProcImageResourceModule();
    if (!module) return;
    RECT r = item->rcItem;
    r.left += 2, r.top += 2, r.right -= 2, r.bottom -= 2;
    HDC mem = CreateCompatibleDC(item->hDC);
    if (!mem) return;
    if (HBITMAP tile = LoadBitmapW(module, MAKEINTRESOURCEW(11169))) {
        BITMAP info = {};
        GetObjectW(tile, sizeof info, &info);
        HGDIOBJ old = SelectObject(mem, tile);
        if (info.bmWidth > 0 && info.bmHeight > 0)
            for (LONG y = r.top; y < r.bottom; y += info.bmHeight)
                for (LONG x = r.left; x < r.right; x += info.bmWidth) {
                    // The last tile of a row or column is cut to the space left: in an area 100
                    // wide, tiles of 32 end with a strip of 4.
                    const LONG w = r.right - x < info.bmWidth ? r.right - x : info.bmWidth;
                    const LONG h = r.bottom - y < info.bmHeight ? r.bottom - y : info.bmHeight;
                    BitBlt(item->hDC, x, y, w, h, mem, 0, 0, SRCCOPY);
                }
        // The tile is deselected first, as DeleteObject fails for a bitmap still selected into a
        // DC.
        SelectObject(mem, old);
        DeleteObject(tile);
    }
    const OEMDEV* o = Settings(dlg);
    const CoverPicture* pick = nullptr;
    // The duplex setting is reduced to 0 or 1 to match the table: duplex with mode 3 picks 11158
    // and 11159. A mode outside 1 to 4 finds nothing and leaves just the tiled background.
    for (const CoverPicture& p : kCoverPictures)
        if (p.duplex == (o->bCoverDuplex ? 1 : 0) && p.mode == o->nCoverMode) pick = &p;
    if (pick) {
        HBITMAP image = LoadBitmapW(module, MAKEINTRESOURCEW(pick->image));
        HBITMAP mask = LoadBitmapW(module, MAKEINTRESOURCEW(pick->mask));
        if (image && mask) {
            BITMAP info = {};
            GetObjectW(image, sizeof info, &info);
            // Centres the image: 120 pixels in a width of 200 start 40 from the left edge.
            const int x = r.left + (r.right - r.left - info.bmWidth) / 2;
            const int y = r.top + (r.bottom - r.top - info.bmHeight) / 2;
            BlitMasked(item->hDC, mem, image, mask, x, y, info.bmWidth, info.bmHeight);
        }
        // Tested one by one, since one bitmap may have loaded when the other did not.
        if (image) DeleteObject(image);
        if (mask) DeleteObject(mask);
    }
    DeleteDC(mem);
}

bool IsStopIcon(int id) {
    for (const int* s = kStopIcons; *s; ++s)
        if (*s == id) return true;
    return false;
}

INT_PTR DrawItem(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item) return FALSE;
    const int id = static_cast<int>(item->CtlID);
    if (id == kPicture)
        DrawCoverPreview(dlg, item);
    else if (id == kMode || id == kTray)
        DrawModeOrTray(item);
    else if (id == kEntry || id == kSize)
        DrawPaperProfileItem(item);
    else if (IsStopIcon(id))
        ReqDrawStopInfoIcon(dlg, id, item, StopIconSlots());
    else
        return FALSE;
    return TRUE;
}

const ButtonRow kButtons = {OnOK, 12370, nullptr, kDefault, OnDefault};
const PopupShell kShell = {kDialog, true, Open, TRUE, kHelp};

INT_PTR Command(HWND dlg, WPARAM wp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    // The shared button row gets the command first; the switch sees only ids it did not handle.
    if (OnButtonRow(dlg, id, kButtons)) return TRUE;
    switch (id) {
        case kMode:
        case kTray:
            // Other notifications of a known control are answered with TRUE but change nothing.
            if (code == CBN_SELENDOK) OnCoverCombo(dlg, id);
            return TRUE;
        case kEntry:
            if (code == CBN_SELENDOK) OnEntryName(dlg);
            return TRUE;
        case kSize:
            if (code == CBN_SELENDOK) OnCoverSize(dlg);
            return TRUE;
        case kDuplex:
        case kTrim:
        case kGlossy:
            if (code == BN_CLICKED) OnCheckBox(dlg, id);
            return TRUE;
        case kSpine:
            if (code == EN_UPDATE) OnSpineTyped(dlg);
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

// The common popup shell, which also calls Open, is offered each message first. This procedure
// adds the owner drawing, the spin control and the commands of the dialog's own controls.
INT_PTR CALLBACK PerfectBindingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || (m->CtlID != kMode && m->CtlID != kTray && m->CtlID != kEntry && m->CtlID != kSize)) return FALSE;
            m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: return DrawItem(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            // Filters for the spine spin's own step message and ignores it while no settings are
            // attached to the dialog.
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || h->idFrom != kSpin || !Settings(dlg)) return FALSE;
            OnSpin(dlg, reinterpret_cast<const NMUPDOWN*>(lp));
            return TRUE;
        }
        case WM_COMMAND:
            // Controls can send notifications while the dialog is being set up; without page or
            // settings there is nothing to edit, and the handlers use both without checking.
            if (!PageOf(dlg) || !Settings(dlg)) return FALSE;
            return Command(dlg, wp);
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}
