// The Watermark Setting dialog: the printer's shared and the user's private watermarks in the user's
// order, each list item holding its own copy, and the editor of the current watermark, which is the
// document's WmkInfo. The sheet's lists change only at OK; Cancel puts back the document's settings.
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "base/watermark_order.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "pages/document/stamp_lists.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "framework/font_names.h"
#include "dialogs/watermark/watermark_dialog_parts.h"
#include "dialogs/watermark/watermark_sample.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/watermark_setting_ids.h"
#include "texts/message_ids.h"

using namespace stampkit;

namespace wmkdlg {
namespace {

// Runs one watermark dialog: the dialog procedure finds its State from the window handle and
// passes each message to a handler. Handlers work on two stores: the document's WmkInfo, which the
// controls and the sample show, and the list rows, each pointing to a heap item with its own
// record. CommitAndSwitch must succeed before another watermark is added or OK is accepted, since
// it brings the edits into the items. OnOk then rebuilds the sheet's lists from the rows, and
// WM_DESTROY frees rows, tips and State.
const HelpPair kHelpTable[] = {{IDC_WATERMARK_SETTING_WM_CURRENT_LIST, 5250},
                               {IDC_WATERMARK_SETTING_WM_CURRENT, 5250},
                               {IDC_WATERMARK_SETTING_WM_UP, 5250},
                               {IDC_WATERMARK_SETTING_WM_DOWN, 5250},
                               {IDC_WATERMARK_SETTING_WM_NAME, 5110},
                               {IDC_WATERMARK_SETTING_WM_NAME_EDIT, 5110},
                               {IDC_WATERMARK_SETTING_WM_STRING, 5120},
                               {IDC_WATERMARK_SETTING_WM_STRING_EDIT, 5120},
                               {IDC_WATERMARK_SETTING_WM_ADD, 5260},
                               {IDC_WATERMARK_SETTING_WM_DELETE, 5270},
                               {IDC_WATERMARK_SETTING_WM_POS_Y_SLIDER, 5190},
                               {IDC_WATERMARK_SETTING_WM_POS_X_SLIDER, 5190},
                               {IDC_WATERMARK_SETTING_N100, 5190},
                               {IDC_WATERMARK_SETTING_WM_POS_Y_SCALE_MIN, 5190},
                               {IDC_WATERMARK_SETTING_WM_POS_X_SCALE_MIN, 5190},
                               {IDC_WATERMARK_SETTING_WM_POS_X_SCALE_MAX, 5190},
                               {IDC_WATERMARK_SETTING_WM_POS_Y_ICON, 5190},
                               {IDC_WATERMARK_SETTING_WM_POS_X_ICON, 5190},
                               {IDC_WATERMARK_SETTING_WM_POSITION, 5200},
                               {IDC_WATERMARK_SETTING_WM_POS_X, 5210},
                               {IDC_WATERMARK_SETTING_WM_POS_X_EDIT, 5210},
                               {IDC_WATERMARK_SETTING_WM_POS_X_SPIN, 5210},
                               {IDC_WATERMARK_SETTING_WM_POS_X_PERCENT, 5210},
                               {IDC_WATERMARK_SETTING_WM_POS_Y, 5220},
                               {IDC_WATERMARK_SETTING_WM_POS_Y_EDIT, 5220},
                               {IDC_WATERMARK_SETTING_WM_POS_Y_SPIN, 5220},
                               {IDC_WATERMARK_SETTING_WM_POS_Y_PERCENT, 5220},
                               {IDC_WATERMARK_SETTING_WM_POS_CENTER, 5230},
                               {IDC_WATERMARK_SETTING_WM_ANGLE, 5160},
                               {IDC_WATERMARK_SETTING_WM_ANGLE_EDIT, 5160},
                               {IDC_WATERMARK_SETTING_WM_ANGLE_SPIN, 5160},
                               {IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE, 5160},
                               {IDC_WATERMARK_SETTING_WM_FONT, 5130},
                               {IDC_WATERMARK_SETTING_WM_FONT_LIST, 5130},
                               {IDC_WATERMARK_SETTING_WM_STYLE, 5150},
                               {IDC_WATERMARK_SETTING_WM_STYLE_LIST, 5150},
                               {IDC_WATERMARK_SETTING_WM_COLOR, 5170},
                               {IDC_WATERMARK_SETTING_WM_COLOR_LIST, 5170},
                               {IDC_WATERMARK_SETTING_WM_SIZE, 5140},
                               {IDC_WATERMARK_SETTING_WM_SIZE_EDIT, 5140},
                               {IDC_WATERMARK_SETTING_WM_SIZE_SPIN, 5140},
                               {IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE, 5140},
                               {IDC_WATERMARK_SETTING_WM_BOX, 5180},
                               {IDC_WATERMARK_SETTING_WM_BOX_LIST, 5180},
                               {IDC_WATERMARK_SETTING_WM_TEXT_DENSITY, 5280},
                               {IDC_WATERMARK_SETTING_WM_TEXT_DENSITY_ICON, 5280},
                               {IDC_WATERMARK_SETTING_WM_TEXT_DENSITY_SLIDER, 5280},
                               {IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT, 5280},
                               {IDC_WATERMARK_SETTING_WM_DENSITY_THICK, 5280},
                               {IDC_WATERMARK_SETTING_WM_DENSITY_THICK_EDIT, 5280},
                               {IDC_WATERMARK_SETTING_WM_DENSITY_THICK_SPIN, 5280},
                               {IDC_WATERMARK_SETTING_WM_SHARING, 5240},
                               {IDC_WATERMARK_SETTING_WM_TRANSPARENT, 5030},
                               {IDC_WATERMARK_SETTING_WM_FIRST_PAGE, 5040},
                               {IDC_WATERMARK_SETTING_WM_REPEAT, 5050},
                               {IDC_WATERMARK_SETTING_DEFAULT, 9510},
                               {IDC_WATERMARK_SETTING_WM_SAMPLE, DWORD(-1)},
                               {IDC_WATERMARK_SETTING_SEPARATOR, DWORD(-1)},
                               {0, 0}};

// ---- The list buttons ----

bool UserMayShare(SheetPage* session) {
    HANDLE printer = GetSessionPrinter(session);
    WCHAR name[MAX_PATH] = {};
    if (!printer || !GetPrinterName(printer, name, MAX_PATH) || !IsPrinterAdmin(name)) return false;
    const SheetSession* sheet = SessionOf(session);
    const bool defaults = sheet && sheet->nSheetMode == SHEET_MODE_USER_DEFAULT;
    return !(defaults && IsPrinterConnection(printer));
}

// Commits the current watermark, appends a row with a fresh item copied from the template, and
// makes that row current. With an empty list there is nothing to commit, so that step is skipped.
void OnAdd(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    if (Count(s) > 0) {
        // A refused commit ends the add before anything is allocated, so the list stays as it was
        // and the rejected edits can still be corrected.
        if (!CommitAndSwitch(s, false)) {
            Reselect(s);
            return;
        }
        RunChange(Road(s, kList), {OEM_MEMBER(o, wWmkListPos)}, nullptr, nullptr);
    }
    // LPTR zeroes the memory, so the item is well defined even when there is no template to copy.
    // Once its pointer is stored as item data the row owns it, and it must be released with
    // LocalFree, as OnDelete does.
    auto* item = static_cast<WatermarkListItem*>(LocalAlloc(LPTR, sizeof(WatermarkListItem)));
    if (!item) return;
    if (const WatermarkRecord* t = NewWatermarkTemplate()) item->record = *t;
    // The count is taken before the new row exists. With one shared watermark fewer than
    // kSharedMax the new one still becomes shared and fills the limit; the next one added is
    // private.
    item->bShared = s.mayShare && CountShared(s, true) < kSharedMax ? 1 : 0;
    const LRESULT at = SendMessageW(List(s), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    // The list box answers a failure with a negative value. The item has no row to own it then, so
    // it is freed here.
    if (at < 0) {
        LocalFree(item);
        return;
    }
    SendMessageW(List(s), LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
    o->wWmkListPos = static_cast<WORD>(at);
    // The flag covers the selecting, refreshing and constraint run for the new row, and must be
    // cleared on leaving. It is a global and not part of State, so a return added in between would
    // leave it set.
    g_adding = true;
    SelectCurrent(s);
    RefreshAll(s);
    // The focus change is posted, so it happens after this handler has finished and the controls
    // have their new state. TRUE says that the first parameter is a window handle and not a
    // direction.
    PostMessageW(s.dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(s, kName)), TRUE);
    Constraints(s, kList);
    g_adding = false;
}

// Asks first, then removes the selected row with its item and loads a neighbour into the document,
// or the template if the list is now empty. No commit is made, because the edits belong to the
// watermark being deleted.
void OnDelete(State& s) {
    OEMDEV* o = Doc(s);
    const LONG at = Selection(s);
    WatermarkListItem* item = ItemAt(s, at);
    if (!o || !item) return;
    // The name the list shows: the item's own copy takes a new or renamed watermark's name only at the
    // next commit.
    WCHAR name[62];
    ListText(List(s), at, name);
    if (MsgBoxByIdEx(s.dlg, MSG_CONFIRM_DELETION, MSG_DELETED_FOR_GOOD, MSG_DELETE_WATERMARK,
                     MB_YESNO | MB_ICONQUESTION, name, nullptr) != IDYES)
        return;
    // The item data is cleared before the item is freed. Removing the row can make the list
    // repaint, and DrawListEntry draws only a focus mark for null data instead of reading freed
    // memory.
    SendMessageW(List(s), LB_SETITEMDATA, static_cast<WPARAM>(at), 0);
    LocalFree(item);
    SendMessageW(List(s), LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    const LONG n = Count(s);
    if (n == 0) {
        o->wWmkListPos = 0;
        if (const WatermarkRecord* t = NewWatermarkTemplate()) o->WmkInfo = *t;
    } else {
        // The row that moved up into the gap becomes current, or the new last row if the last one
        // was deleted. Of three rows, deleting index 0 selects 0, while deleting index 2 leaves n
        // = 2 and selects 1.
        const LONG next = at < n ? at : n - 1;
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the usual switch does not run. The position, the
        // record and the shared state are therefore carried over by hand below.
        SendMessageW(List(s), LB_SETCURSEL, static_cast<WPARAM>(next), 0);
        o->wWmkListPos = static_cast<WORD>(next);
        if (const WatermarkListItem* current = ItemAt(s, next)) {
            o->WmkInfo = current->record;
            // Here 1 stands for shared and 2 for private; OnDefault tests for the 1. The engine
            // has its own copy of the choice and must be told after each change.
            s.sharedBits = current->bShared ? 1 : 2;
            ShareBitsToEngine(s);
        }
    }
    RefreshAll(s);
    DoConstraintsCore(FALSE, s.dlg, s.stopTip, 0, -1, nullptr, 0);
    Hint(s);
    EnableRules(s);
    Constraints(s, kList);
    HWND focus = GetFocus();
    // The button that was pressed may have been disabled by the rules just run, which would leave
    // the keyboard without a usable control. The list takes the focus in that case.
    if (!focus || !IsWindowEnabled(focus) || GetParent(focus) != s.dlg) FocusDlgItem(s.dlg, kList);
}

// Moves the selected row by one place, with direction -1 for up and 1 for down. A missing
// selection or a target outside the list does nothing. The document's record is not touched, so
// uncommitted edits survive the move.
void OnMove(State& s, int direction) {
    OEMDEV* o = Doc(s);
    const LONG at = Selection(s), to = at + direction, n = Count(s);
    if (!o || at < 0 || to < 0 || to >= n) return;
    HWND list = List(s);
    // The pointer and the shown text are fetched first, because deleting the row discards both
    // from the list box. The item itself is not freed; it is only attached to the new row.
    WatermarkListItem* item = ItemAt(s, at);
    WCHAR text[62];
    ListText(list, at, text);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    // The target index is right in both directions although the row is already gone. Moving B down
    // in A, B, C leaves A, C, and inserting at 2 gives A, C, B. LB_INSERTSTRING does not sort, so
    // the user's order is kept.
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    o->wWmkListPos = static_cast<WORD>(to);
    EnableRules(s);
}

// Puts the template's values into the document but keeps the name and text now in the edit boxes.
// A shared watermark whose key matches a built-in one gets that whole record back instead, name
// and text included. The list item is not written here.
void OnDefault(State& s) {
    OEMDEV* o = Doc(s);
    FocusDlgItem(s.dlg, kDefault);
    const WatermarkRecord* t = NewWatermarkTemplate();
    if (!o || !t) return;
    WatermarkRecord w = *t;
    WCHAR name[62] = {}, text[130] = {};
    GetDlgItemTextW(s.dlg, kName, name, 62);
    GetDlgItemTextW(s.dlg, kText, text, 130);
    WriteField(w, offsetof(WatermarkRecord, szWmkTitle), 31, name);
    WriteField(w, offsetof(WatermarkRecord, szWmkStr), 128, text);
    const WatermarkRecord current = o->WmkInfo;
    if (s.sharedBits == 1 && current.szKey[0]) {
        // The key field may fill all 32 bytes without a terminator, so it is copied into a zeroed
        // buffer of 33 before being compared as a string.
        CHAR key[33] = {};
        std::memcpy(key, current.szKey, 32);
        // The built-in list has no count; an entry with an empty title ends it.
        for (const WatermarkRecord* b = BuiltInWatermarkList(); b && b->szWmkTitle[0]; ++b) {
            CHAR builtIn[33] = {};
            std::memcpy(builtIn, b->szKey, 32);
            if (SameTextNoCase(builtIn, key)) {
                w = *b;
                break;
            }
        }
    }
    o->WmkInfo = w;
    DoConstraintsCore(FALSE, s.dlg, s.stopTip, 0, -1, nullptr, 0);
    Hint(s);
    RefreshAll(s);
}

// The font size at the document's resolution, for the hosts that set one (none in a sheet).
bool FontSizeFits(State& s) {
    if (s.coreSheet || !GetMessageById(251)) return true;
    FitWatermarkSize(s.session);
    const ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session));
    if (!area || area->nWatermarkFontSize < 1) return true;
    MsgBoxById(s.dlg, MSG_WARNING, MSG_WATERMARK_SIZE_LIMITED, 0, MB_OK | MB_ICONWARNING,
               area->nWatermarkFontResolution, area->nWatermarkFontSize);
    FocusDlgItem(s.dlg, kSizeEdit);
    return false;
}

// Each check that can refuse comes before the first write to the sheet's lists. A rejected text,
// size or commit therefore leaves the dialog open and those lists unchanged.
void OnOk(State& s) {
    OEMDEV* o = Doc(s);
    if (!o) return;
    if (!ValidateTextBox(s.dlg, s.session, kText, FALSE, 0, 0, TextLimit(s))) return;
    if (!FontSizeFits(s)) return;
    if (!CommitAndSwitch(s, true)) return;
    RunChange(Road(s, kList), {OEM_MEMBER(o, wWmkListPos)}, nullptr, [&s](HWND, SheetPage*) { Reselect(s); });
    // The lists are emptied and rebuilt from the rows, so deletions and moves need no tracking of
    // their own. Rows shared A, private B, shared C give shared {A, C}, own {B} and an order of A,
    // B, C. The records are copied, so the items can be freed with the dialog.
    if (SheetWatermarkLists* lists = SheetWatermarks(s.session)) {
        lists->shared.clear();
        lists->own.clear();
        lists->order.clear();
        for (LONG i = 0, n = Count(s); i < n; ++i) {
            const WatermarkListItem* item = ItemAt(s, i);
            if (!item) continue;
            const WatermarkRecord r = item->record;
            (item->bShared ? lists->shared : lists->own).push_back(r);
            WatermarkOrderEntry e{};
            MakeWatermarkOrderEntry(&e, &r, item->bShared ? 1 : 0);
            lists->order.push_back(e);
        }
        // Set at every OK that reaches this point, even if the lists come out the same as before.
        lists->changed = true;
    }
    if (ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session))) {
        area->nPublicWatermarks = CountShared(s, true);
        area->nPrivateWatermarks = CountShared(s, false);
    }
    EndDialog(s.dlg, IDOK);
    // EndDialog only marks the dialog for closing, and the window is destroyed after this handler
    // returns, so State can still be used here. Clearing both values keeps this size limit from
    // being found by a later reader of the work area.
    if (ConstraintWorkArea* area = WorkAreaFields(GetSessionWorkArea(s.session)))
        area->nWatermarkFontResolution = area->nWatermarkFontSize = 0;
}

// ---- Initialisation ----

void FillFonts(State& s) {
    HWND combo = Item(s, kFont);
    const std::vector<std::u16string>* fonts = SheetTrueTypeFonts();
    // Declared outside the branch because fonts may point to it, and it has to live until the
    // combo box is filled. The names are copied into it, since the enumerated nodes belong to a
    // list local to the branch.
    std::vector<std::u16string> own;
    if (!fonts) {
        FontNameList faces;
        if (HDC dc = GetDC(s.dlg)) {
            LOGFONTW want{};
            want.lfCharSet = DEFAULT_CHARSET;
            EnumFontFamiliesExW(dc, &want, EnumTrueTypeFaceProc, reinterpret_cast<LPARAM>(&faces), 0);
            ReleaseDC(s.dlg, dc);
        }
        for (const FontNameNode* n = faces.First(); n; n = n->pNext) own.emplace_back(n->font.lfFaceName);
        fonts = &own;
    }
    for (const std::u16string& face : *fonts)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
}

void FillColours(State& s) {
    HWND combo = Item(s, kColour);
    const OEMDEV* o = Doc(s);
    const DWORD current = o ? static_cast<DWORD>(o->WmkInfo.crColor) : 0;
    for (const OptionItem* row : ListRows("WM_Color")) {
        DWORD value = static_cast<DWORD>(row->nValue);
        // The row for a freely picked colour carries the document's picked value in place of its
        // own, so that this colour can be selected and drawn. This needs the document's record to
        // be settled before the combo box is filled, as Init does.
        if (value >= kPickedColour && current >= kPickedColour) value = current;
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->szText));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
    }
}

void SetupTrack(const State& s, int id, LONG low, LONG high, LONG page) {
    HWND bar = Item(s, id);
    SendMessageW(bar, TBM_SETRANGEMIN, FALSE, low);
    SendMessageW(bar, TBM_SETRANGEMAX, TRUE, high);
    SendMessageW(bar, TBM_SETPAGESIZE, 0, page);
    SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
}

// Leaves the handle null when the dialog has no such icon, and WM_DESTROY skips null handles.
void AddInfoTip(HWND dlg, HWND* tip, int id, LONG entry) {
    HWND icon = GetDlgItem(dlg, id);
    *tip = icon ? CreateToolTipWnd(dlg) : nullptr;
    if (*tip) AddToolChipTip(icon, *tip, entry);
}

// Prepares the dialog in an order that matters: flags and texts first, then the copy for Cancel,
// then the document's record, then lists and ranges, and the selection last. The selection needs
// filled lists and set ranges to show its values.
void Init(State& s) {
    const ModelData* m = ProcModel();
    const SheetSession* session = SessionOf(s.session);
    s.coreSheet = !session || (session->dwKind & 0xFF) == 0;
    // This flag decides whether the density controls or the colour list are used; the other set is
    // hidden and not filled.
    s.grey = m && m->WatermarkColor == 2;
    s.mayShare = UserMayShare(s.session);
    const DispStringEntry* table = FindDispTable("Dlg_Watermark");
    ApplyCmnItemDispStrings(s.dlg, table);
    if (table) ReplaceDlgDispString(s.dlg, table);
    CreateStopIconToolTips(s.dlg);
    s.stopTip = CreateToolTipWnd(s.dlg);
    AddInfoTip(s.dlg, &s.yTip, kYInfo, 180);
    AddInfoTip(s.dlg, &s.xTip, kXInfo, 181);
    StoreStopIconRect(s.dlg, StopIconSlots());
    Constraints(s, 0);
    Hint(s);
    OEMDEV* o = Doc(s);
    if (!o) return;
    // Must come before any change to the record below. Cancel copies this back, so a later copy
    // would bring back the template instead of the document's own watermark.
    if (OEMDEV* saved = GetSavedDocSettings(s.session)) *saved = *o;
    // Makes the document's colour one of the 16 custom colours. If none of them equals it, it
    // replaces the first; the mask removes the high byte, which is not part of the colour.
    if (COLORREF* custom = WatermarkCustomColours()) {
        const COLORREF colour = static_cast<COLORREF>(o->WmkInfo.crColor) & 0xFFFFFF;
        bool known = false;
        for (int i = 0; i < 16; ++i) known = known || custom[i] == colour;
        if (!known) custom[0] = colour;
    }
    const SheetWatermarkLists* lists = SheetWatermarks(s.session);
    // With no watermarks in the sheet the editor starts from the template and not from whatever
    // record the document still carries.
    if ((!lists || lists->order.empty()) && NewWatermarkTemplate()) o->WmkInfo = *NewWatermarkTemplate();
    SetupTextFont(WatermarkSampleBlock(), &o->WmkInfo);
    if (s.grey) {
        ShowDlgItem(s.dlg, kColourLabel, FALSE);
        ShowDlgItem(s.dlg, kColour, FALSE);
    } else {
        for (int id : {int(kDensityLabel), int(kSwatch), IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT,
                       IDC_WATERMARK_SETTING_WM_DENSITY_THICK, int(kDensityBar), int(kDensityEdit), int(kDensitySpin)})
            ShowDlgItem(s.dlg, id, FALSE);
    }
    // Even the longer limit of 60 characters fits the 62-character name buffers used in this
    // dialog, with room for the terminator.
    SendMessageW(Item(s, kName), EM_SETLIMITTEXT, IsSessionTracking(s.session) ? 60 : 30, 0);
    LimitTextBox(s.dlg, s.session, kText, TextLimit(s));
    FillList(s);
    FillFonts(s);
    SetupSpin(s.dlg, kSizeEdit, kSizeSpin, 7, 600);
    SendMessageW(Item(s, kSizeEdit), EM_SETLIMITTEXT, 3, 0);
    Fill(s.dlg, kStyle, ListRows("WM_Style"));
    SetupSpin(s.dlg, kAngleEdit, kAngleSpin, -180, 180);
    // Four characters are enough for the longest value, -180. The position boxes below have the
    // same limit for -100.
    SendMessageW(Item(s, kAngleEdit), EM_SETLIMITTEXT, 4, 0);
    if (s.grey) {
        SetupTrack(s, kDensityBar, 0, 255, 32);
        SendMessageW(Item(s, kDensityBar), TBM_SETTICFREQ, 32, 0);
        SetupSpin(s.dlg, kDensityEdit, kDensitySpin, 0, 255);
    } else {
        FillColours(s);
    }
    Fill(s.dlg, kFrame, ListRows("WM_Box"));
    SetupSpin(s.dlg, kXEdit, kXSpin, -100, 100);
    SetupSpin(s.dlg, kYEdit, kYSpin, -100, 100);
    SendMessageW(Item(s, kXEdit), EM_SETLIMITTEXT, 4, 0);
    SendMessageW(Item(s, kYEdit), EM_SETLIMITTEXT, 4, 0);
    SetupTrack(s, kXBar, -100, 100, 10);
    SetupTrack(s, kYBar, -100, 100, 10);
    SelectCurrent(s);
    ShowEdits(s);
    ShowControls(s);
    if (!HasChangePermission(s.session))
        for (const int* id = kPermissionSet; *id; ++id) Enable(s, *id, false);
    SwitchToSelected(s);
    Constraints(s, kList);
    ResetComboTipState(s.session);
    if (BeginComboListTips(s.session, s.dlg, 1)) AddComboListTip(s.session, s.dlg, kFont);
}

// ---- Drawing ----

void DrawColourItem(const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    if (item->itemID != static_cast<UINT>(-1)) {
        const DWORD value = static_cast<DWORD>(item->itemData);
        const OptionItem* shown = nullptr;
        for (const OptionItem* row : ListRows("WM_Color")) {
            const DWORD rowValue = static_cast<DWORD>(row->nValue);
            // Any picked colour matches the picked-colour row, whatever its exact value, so it
            // gets that row's text while the swatch shows the real colour.
            if (rowValue == value || (rowValue >= kPickedColour && value >= kPickedColour)) shown = row;
        }
        RECT swatch{item->rcItem.left + 2, item->rcItem.top + 2, item->rcItem.left + 14, item->rcItem.bottom - 2};
        // The high byte is cut off because GDI reads it as a flag for the kind of colour; what
        // remains is a plain RGB value.
        HBRUSH fill = CreateSolidBrush(value & 0xFFFFFF);
        FillRect(item->hDC, &swatch, fill);
        DeleteObject(fill);
        FrameRect(item->hDC, &swatch, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        // The text is drawn from a copy shifted 16 pixels to the right, so the caller's rectangle
        // stays whole for the focus mark.
        DRAWITEMSTRUCT text = *item;
        text.rcItem.left += 16;
        if (shown) DrawIconTextItem(&text, 0, shown->szText);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

void DrawGreySwatch(const State& s, const DRAWITEMSTRUCT* item) {
    // Density runs opposite to brightness: 0 gives white, 64 gives grey 191 and 255 gives black.
    // The bar's range of 0 to 255, set in Init, keeps the value within one byte.
    const LONG g = 255 - static_cast<LONG>(SendMessageW(Item(s, kDensityBar), TBM_GETPOS, 0, 0));
    HBRUSH fill = CreateSolidBrush(RGB(g, g, g));
    FillRect(item->hDC, &item->rcItem, fill);
    DeleteObject(fill);
    FrameRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void DrawListEntry(const DRAWITEMSTRUCT* item) {
    const auto* data =
        item->itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<const WatermarkListItem*>(item->itemData);
    // A row can be painted before its item is attached, as between adding the string and setting
    // its data in OnAdd, or after its data is cleared in OnDelete. Such a row, and an empty list,
    // get only the focus mark.
    if (!data || item->itemData == static_cast<ULONG_PTR>(LB_ERR)) {
        DrawItemFocus(item);
        return;
    }
    WCHAR text[62];
    ListText(item->hwndItem, static_cast<LONG>(item->itemID), text);
    DrawSharedIconItem(item, text, true, data->bShared != 0);
}

// Chooses the drawing by control id. False means that the control is not drawn here, and the
// dialog procedure passes that on as its answer.
bool Draw(State& s, const DRAWITEMSTRUCT* item) {
    switch (item->CtlID) {
        case kList: DrawListEntry(item); return true;
        case kColour: DrawColourItem(item); return true;
        case kStyle:
        case kFrame: DrawOption(item); return true;
        case kYInfo: DrawMarkItem(item, 405, 406); return true;
        case kXInfo: DrawMarkItem(item, 200, 201); return true;
        case kSwatch: DrawGreySwatch(s, item); return true;
        case kSample:
            if (OEMDEV* o = Doc(s)) DrawWatermarkSample(WatermarkSampleBlock(), s.dlg, o);
            return true;
        case IDC_WATERMARK_SETTING_WM_DELETE_ICON:
        case IDC_WATERMARK_SETTING_WM_NAME_ICON:
        case IDC_WATERMARK_SETTING_WM_SHARING_ICON:
        case IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE_ICON:
        case IDC_WATERMARK_SETTING_WM_CURRENT_ICON:
            ReqDrawStopInfoIcon(s.dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return true;
    }
    return false;
}

// The clipped-text diagnostic of the dialog's texts, run instead of help in the diagnostic mode.
bool ClipTest(const State& s) {
    const LONG mode = IsClipTestMode(s.dlg, GetSessionPrinter(s.session));
    if (!mode) return false;
    // The low word is the average width of a system font character. Halving and doubling rounds an
    // odd width down: 7 gives 3, and 3 * 2 + 16 passes 22 for the list.
    const LONG half = LOWORD(GetDialogBaseUnits()) / 2;
    ClipTest_Trace(u"Edit Watermark Tab", TRUE);
    ClipTest_CheckListItems(s.dlg, kList, u"Watermark List", half * 2 + 16, mode);
    ClipTest_CheckComboItems(s.dlg, kFont, u"WM_Font Combo", 0, mode);
    ClipTest_CheckComboItems(s.dlg, kStyle, u"WM_Style Combo", 20, mode);
    ClipTest_CheckComboItems(s.dlg, kColour, u"WM_Color Combo", 20, mode);
    ClipTest_CheckComboItems(s.dlg, kFrame, u"WM_Box Combo", 20, mode);
    for (int id : {IDC_WATERMARK_SETTING_WM_NAME,
                   IDC_WATERMARK_SETTING_WM_STRING,
                   IDC_WATERMARK_SETTING_WM_FONT,
                   IDC_WATERMARK_SETTING_WM_STYLE,
                   IDC_WATERMARK_SETTING_WM_COLOR,
                   IDC_WATERMARK_SETTING_WM_SIZE,
                   IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE,
                   IDC_WATERMARK_SETTING_WM_ANGLE,
                   IDC_WATERMARK_SETTING_WM_ANGLE_DEGREE,
                   IDC_WATERMARK_SETTING_WM_BOX,
                   IDC_WATERMARK_SETTING_WM_TEXT_DENSITY,
                   IDC_WATERMARK_SETTING_WM_DENSITY_LIGHT,
                   IDC_WATERMARK_SETTING_WM_DENSITY_THICK,
                   IDC_WATERMARK_SETTING_WM_POS_X,
                   IDC_WATERMARK_SETTING_WM_POS_Y,
                   IDC_WATERMARK_SETTING_WM_POS_X_PERCENT,
                   IDC_WATERMARK_SETTING_WM_POS_Y_PERCENT,
                   IDC_WATERMARK_SETTING_N100,
                   IDC_WATERMARK_SETTING_WM_POS_Y_SCALE_MIN,
                   IDC_WATERMARK_SETTING_WM_POS_X_SCALE_MIN,
                   IDC_WATERMARK_SETTING_WM_POS_X_SCALE_MAX})
        ClipTest_CheckItem(s.dlg, id, 2, mode);
    for (int id :
         {IDC_WATERMARK_SETTING_WM_UP, IDC_WATERMARK_SETTING_WM_DOWN, IDC_WATERMARK_SETTING_WM_ADD,
          IDC_WATERMARK_SETTING_WM_DELETE, IDC_WATERMARK_SETTING_WM_POS_CENTER, 1, 2, IDC_WATERMARK_SETTING_DEFAULT, 9})
        ClipTest_CheckItem(s.dlg, id, 1, mode);
    for (int id : {IDC_WATERMARK_SETTING_WM_TRANSPARENT, IDC_WATERMARK_SETTING_WM_FIRST_PAGE,
                   IDC_WATERMARK_SETTING_WM_REPEAT, IDC_WATERMARK_SETTING_WM_SHARING})
        ClipTest_CheckItem(s.dlg, id, 3, mode);
    for (int id : {IDC_WATERMARK_SETTING_WM_CURRENT, IDC_WATERMARK_SETTING_WM_POSITION})
        ClipTest_CheckItem(s.dlg, id, 4, mode);
    ClipTest_Trace(u"Edit Watermark Tab", FALSE);
    return true;
}

INT_PTR OnCommand(State& s, WPARAM wp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    switch (id) {
        case IDOK: OnOk(s); return TRUE;
        case IDCANCEL:
            if (OEMDEV* o = Doc(s))
                if (const OEMDEV* saved = GetSavedDocSettings(s.session)) *o = *saved;
            EndDialog(s.dlg, IDCANCEL);
            return TRUE;
        case kHelp:
            if (!ClipTest(s)) ShowDriverHelp(s.dlg, HELP_CONTEXT, 5000);
            return TRUE;
        case kList:
            // The switch is posted, so it runs after the list box has finished its own handling of
            // the click or key. A commit can then move the selection back or show a message
            // without interfering.
            if (code == LBN_SELCHANGE) PostMessageW(s.dlg, kSwitchMessage, 0, 0);
            return TRUE;
        case kAdd:
            if (code == BN_CLICKED) OnAdd(s);
            return TRUE;
        case kDelete:
            if (code == BN_CLICKED) OnDelete(s);
            return TRUE;
        case kUp:
            if (code == BN_CLICKED) OnMove(s, -1);
            return TRUE;
        case kDown:
            if (code == BN_CLICKED) OnMove(s, 1);
            return TRUE;
        case kDefault:
            if (code == BN_CLICKED) OnDefault(s);
            return TRUE;
        case kCenter:
            if (code == BN_CLICKED) {
                // Writing the edit boxes raises EN_CHANGE for each, so centring takes the same
                // path through OnNumber as typed numbers.
                SetDlgItemTextW(s.dlg, kXEdit, u"0");
                SetDlgItemTextW(s.dlg, kYEdit, u"0");
            }
            return TRUE;
        case kTransparent:
        case kFirstPage:
        case kRepeat:
            if (code == BN_CLICKED) OnCheckBox(s, id);
            return TRUE;
        case kShared:
            if (code == BN_CLICKED) OnShared(s);
            return TRUE;
        case kName:
            if (code == EN_CHANGE) OnName(s);
            return TRUE;
        case kText:
            if (code == EN_CHANGE) OnText(s);
            return TRUE;
        case kSizeEdit:
        case kAngleEdit:
        case kXEdit:
        case kYEdit:
        case kDensityEdit:
            if (code == EN_CHANGE) OnNumber(s, id);
            return TRUE;
        case kFont:
            // The filling flag holds back selections made while the program itself loads the combo
            // boxes, which would otherwise count as the user's choice. The tip for long font names
            // is removed when the list closes, with or without a choice.
            if (code == CBN_SELENDOK && !s.filling)
                OnFont(s);
            else if (code == CBN_CLOSEUP)
                DestroyComboTip(s.session);
            return TRUE;
        case kStyle:
        case kFrame:
            if (code == CBN_SELENDOK && !s.filling) OnOption(s, id);
            return TRUE;
        case kColour:
            if (code == CBN_SELENDOK && !s.filling) OnColour(s);
            return TRUE;
    }
    return FALSE;
}

}  // namespace
}  // namespace wmkdlg

using namespace wmkdlg;

// Counts the rows of the open dialog, so additions and deletions not yet confirmed by OK are
// included. A temporary State with only the window handle is enough, as the rows are reached
// through the dialog.
LONG CountPublicWatermarks(HWND dlg) {
    State s;
    s.dlg = dlg;
    return CountShared(s, true);
}

LONG CountPrivateWatermarks(HWND dlg) {
    State s;
    s.dlg = dlg;
    return CountShared(s, false);
}

// The hook sees each message first and can answer it alone. State exists only from WM_INITDIALOG
// to WM_DESTROY, and other messages can arrive outside that span, which is why the cases that use
// it test the pointer.
INT_PTR CALLBACK WatermarkSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<State>(dlg);
    switch (message) {
        case WM_INITDIALOG:
            s = Adopt<State>(dlg, lp);
            s->dlg = dlg;
            Init(*s);
            // FALSE tells the system not to set the default focus.
            return FALSE;
        // Windows sends this for owner-drawn combo boxes while the dialog is being created, before
        // WM_INITDIALOG. It must therefore work without State.
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi || (mi->CtlID != static_cast<UINT>(kColour) && mi->CtlID != static_cast<UINT>(kStyle) &&
                        mi->CtlID != static_cast<UINT>(kFrame)))
                return FALSE;
            mi->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            return s && item && item->hDC && Draw(*s, item) ? TRUE : FALSE;
        }
        case WM_COMMAND: return s ? OnCommand(*s, wp) : FALSE;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (!s || !hdr || hdr->code != static_cast<UINT>(UDN_DELTAPOS)) return FALSE;
            const auto* delta = reinterpret_cast<const NMUPDOWN*>(lp);
            // The notice comes before the spin control changes its value, so the new position is
            // worked out here and limited to the bar's range: 98 with a step of 5 becomes 100.
            LONG pos = delta->iPos + delta->iDelta;
            pos = pos < -100 ? -100 : pos > 100 ? 100 : pos;
            if (hdr->idFrom == static_cast<UINT_PTR>(kXSpin))
                SendMessageW(GetDlgItem(dlg, kXBar), TBM_SETPOS, TRUE, pos);
            else if (hdr->idFrom == static_cast<UINT_PTR>(kYSpin))
                SendMessageW(GetDlgItem(dlg, kYBar), TBM_SETPOS, TRUE, -pos);
            else
                return FALSE;
            return TRUE;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            // The second parameter is the track bar's handle; it is null when the message comes
            // from a window's own scroll bar.
            if (s && lp) OnTrack(*s, reinterpret_cast<HWND>(lp));
            return TRUE;
        case kSwitchMessage:
            if (s) SwitchToSelected(*s);
            return TRUE;
        case WM_HELP:
        // The table ends with a pair of zeros, and the value -1 marks controls that have no help
        // topic.
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpTable) ? TRUE : FALSE;
        case WM_DESTROY:
            if (s) {
                // The order matters. The parent gets WM_DESTROY while its child windows still
                // exist, so the items can still be reached through the list. Tips and session are
                // read from State, so Release must come last.
                FreeItems(*s);
                ClearControlTips(FrameworkArea(s->session), dlg);
                for (HWND tip : {s->stopTip, s->yTip, s->xTip})
                    if (tip) DestroyWindow(tip);
                Release<State>(dlg);
            }
            return FALSE;
    }
    return FALSE;
}
