// The shared part of the colour adjust dialog and its panels: the option rows, the settings group
// the scope and object address, the combo and slider helpers and a panel's start and Default.
#include <cstring>

#include "dialogs/colour/color_dialogs.h"
#include "dialogs/colour/color_panel_kit.h"
#include "dialogs/colour/color_tone.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/nup_option_list.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/color_adjust_objects_ids.h"
#include "texts/message_ids.h"

namespace colpanel {

// Carries values between the colour panels' controls and the settings group they edit. GroupFor
// turns a scope and object into pointers straight into a settings block, so a write through them
// changes that block at once. A panel starts with CommonInit; slider and edit changes then pass
// through RowValue and StoreRow, combo changes through OnComboChange, and Default through
// DefaultGroups and AfterDefault. The option rows are shared by the whole program and combo items
// hold pointers to them, so the arrays must stay where they are while a combo is filled.
FrameState g_frame;

// Only the keys are set here; the rows start as zeros and are filled by g_rowsInit further down,
// then again by LoadColorAdjustOptionTexts.
OptionRows g_objects{"ColAdj_EachObject", {}}, g_types{"ColAdj_ColorMatchType", {}},
    g_pureBlack{"ColAdj_GrayCompensation", {}}, g_screens{"ColAdj_Screen", {}}, g_smoothing{"ColAdj_Smoothing", {}},
    g_matchBalance{"ColAdj_MatchBalance", {}}, g_screenSmooth{"ColAdj_ScreenSmooth", {}};

// Without a model both this and Icc answer false, so GroupFor then has no third object.
bool Type2() {
    const ModelData* m = ProcModel();
    return m && m->Dlg_ColorAdjustType == 2;
}
bool Icc() {
    const ModelData* m = ProcModel();
    return m && m->ColorAdjustIccProf == 1;
}
// Looks at the very first byte of the session object, so that byte has to keep its place in the
// layout. No session counts as not core.
bool IsCore(SheetPage* session) {
    const SheetSession* s = SessionOf(session);
    return s && reinterpret_cast<const BYTE*>(s)[0] == 0;
}
const DispStringEntry* Table(int occurrence) {
    return FindDispTable("Dlg_ColorAdjust", static_cast<DWORD>(occurrence));
}

// Scope 0 ignores the object; scope 1 takes object 0, 1 or 2, the last only when Type2 holds. All
// other pairs give three null pointers, for example scope 1 with object 2 on a model whose type is
// 1, so callers must test a pointer before they write.
Edited GroupFor(OEMDEV* o, LONG scope, LONG object) {
    Edited e;
    if (!o) return e;
    OemColorAdjustMfp& c = o->ColorAdjustMFP;
    if (scope == 0) return Edited{&c.MatchAll, &c.BalanceAll, &c.OthersAll};
    if (scope != 1) return e;
    OemColorAdjustObject* x = object == 0              ? &c.EachText
                              : object == 1            ? &c.EachPhoto
                              : object == 2 && Type2() ? &c.EachEtcType2
                                                       : nullptr;
    return x ? Edited{&x->Match, &x->Balance, &x->Others} : e;
}

Edited EditedGroup(SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    return o ? GroupFor(o, o->ColorAdjustMFP.nMatchSettings, o->ColorAdjustMFP.nMatchType) : Edited{};
}

// The low byte is read as signed, so 0xFF comes out as -1, the same answer as without settings;
// neither equals scope 0 or 1.
LONG Scope(SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    return o ? static_cast<int8_t>(o->ColorAdjustMFP.nMatchSettings) : -1;
}

// The object chosen in the dialog's list (its row's value); -1 with no selection.
LONG ListedObject(HWND dialog) {
    HWND list = GetDlgItem(dialog, kObjects);
    // A missing list is given the LB_ERR value, which is negative, so it takes the same way out as
    // a list without a selection.
    const LRESULT at = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (at < 0) return -1;
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    // The item data is a pointer to an OptionItem. Both the error value and zero have to be turned
    // away before it is dereferenced.
    if (data == LB_ERR || !data) return -1;
    return reinterpret_cast<const OptionItem*>(data)->nValue;
}

// Enabled only when shown; the control's own visibility, not its parents' (a panel may be hidden).
void EnableIfShown(HWND w, BOOL on) {
    // The conditional applies to the whole of the && expression. A control without WS_VISIBLE is
    // therefore disabled even when on is TRUE.
    if (w) EnableWindow(w, on && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE);
}

void EnableIds(HWND w, std::initializer_list<int> ids, BOOL on) {
    for (int id : ids) EnableWindow(GetDlgItem(w, id), on);
}
void ShowIds(HWND w, std::initializer_list<int> ids, BOOL on) {
    for (int id : ids) ShowWindow(GetDlgItem(w, id), on ? SW_SHOW : SW_HIDE);
}

// Fills a combo box with its rows and selects the one of the value; none when no row has it.
void FillCombo(HWND w, int id, const OptionRows& list, LONG value, bool select) {
    HWND c = GetDlgItem(w, id);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    LRESULT chosen = -1;
    for (const OptionItem& o : list.rows) {
        // The first empty name ends the list. Fill zeroes unused rows for this reason; a list
        // using all 8 rows ends with the array instead.
        if (!o.szName[0]) break;
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o.szText));
        // The item keeps the address of the row, not a copy, and ComboValue and DrawComboItem read
        // through it later. The list passed in must therefore outlive the combo's contents.
        SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&o));
        // With duplicate values the first row wins. If none matches, chosen stays -1, and
        // CB_SETCURSEL with -1 clears the selection.
        if (chosen < 0 && o.nValue == value) chosen = at;
    }
    if (select) SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// The option value of the selected item; false with no selection.
bool ComboValue(HWND w, int id, LONG* value) {
    HWND c = GetDlgItem(w, id);
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    // On each false return the caller's value is left untouched, so a caller has to initialise it
    // or test the result.
    if (at < 0) return false;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    if (data == CB_ERR || !data) return false;
    *value = reinterpret_cast<const OptionItem*>(data)->nValue;
    return true;
}

void DrawComboItem(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    // An empty combo box is drawn with itemID -1 and no usable row, so the item data may only be
    // followed when all three tests hold.
    const bool has =
        item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (has && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        const auto* o = reinterpret_cast<const OptionItem*>(item->itemData);
        DrawItemBackground(item);
        // wReserved is passed on as the icon only when wMarker is set; otherwise 0 is passed in
        // its place.
        DrawIconTextItem(item, o->wMarker ? o->wReserved : static_cast<WORD>(0), o->szText);
    }
    // Painting the background covers an earlier focus frame, so the frame is drawn again after a
    // full redraw if the combo has the focus. An ODA_FOCUS action gets there whether the focus
    // came or went, as itemState is not tested for it.
    const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
    if (!has || item->itemAction == ODA_FOCUS || focused) DrawItemFocus(item);
}

void Changed(HWND panel, SheetPage* session) {
    SendMessageW(GetParent(panel), PSM_CHANGED, reinterpret_cast<WPARAM>(panel), 0);
    MarkEasySetChanged(panel, session);
}

// The row number is the position in the panel's SliderRow array, so that array must be in the
// order used here: row 2 is yellow with balance set and saturation without it. The number is not
// checked: it must be 0 to 3 for balance and 0 to 2 for match. Null means that no group is
// addressed.
int8_t* RowField(const Edited& e, bool balance, int row) {
    if (balance) {
        if (!e.balance) return nullptr;
        int8_t* f[4] = {&e.balance->nCyan, &e.balance->nMagenta, &e.balance->nYellow, &e.balance->nBlack};
        return f[row];
    }
    if (!e.match) return nullptr;
    int8_t* f[3] = {&e.match->nBrightness, &e.match->nContrast, &e.match->nSaturation};
    return f[row];
}

void SetUpRow(HWND w, const SliderRow& r) {
    SendDlgItemMessageW(w, r.edit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCountL(-9, 9)), 0);
    SendDlgItemMessageW(w, r.spin, UDM_SETRANGE32, static_cast<WPARAM>(-9), 9);
    HWND slider = GetDlgItem(w, r.slider);
    // The minimum is set without a redraw and the maximum with one, so the slider is painted once,
    // with both ends in place.
    SendMessageW(slider, TBM_SETRANGEMIN, FALSE, -9);
    SendMessageW(slider, TBM_SETRANGEMAX, TRUE, 9);
    SendMessageW(slider, TBM_SETTICFREQ, 1, 0);
    SendMessageW(slider, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
    WCHAR text[16];
    wnsprintfW(text, 16, u"%d", -9);
    SetDlgItemTextW(w, r.low, text);
    wnsprintfW(text, 16, u"+%d", 9);
    SetDlgItemTextW(w, r.high, text);
    // One acceleration entry, a step of 1 from second 0, replaces the control's default speeding
    // up. Holding an arrow down keeps moving by 1, which suits a range of only 19 values.
    UDACCEL accel = {0, 1};
    SendDlgItemMessageW(w, r.spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

// Brings spin, edit box and slider to the same stored value. With a null field, as RowField gives
// when no group is addressed, the controls keep what they show.
void ShowRowValue(HWND w, const SliderRow& r, const int8_t* field) {
    if (!field) return;
    // Widening to LONG keeps the sign, so a stored -5 reaches the controls as -5, and the last
    // argument of SetDlgItemInt makes it print the minus.
    const LONG v = *field;
    SendDlgItemMessageW(w, r.spin, UDM_SETPOS32, 0, v);
    SetDlgItemInt(w, r.edit, static_cast<UINT>(v), TRUE);
    SendDlgItemMessageW(w, r.slider, TBM_SETPOS, TRUE, v);
}

// A signed whole number of -9..9 of the edit box; the text is first cut at its first character
// that is neither a digit nor a minus when filter is set.
bool RowValue(HWND w, const SliderRow& r, LONG* out, bool filter) {
    WCHAR text[64] = {};
    GetDlgItemTextW(w, r.edit, text, 64);
    if (filter) {
        // For "5a" the scan stops at n = 1 and the text is cut to "5". A minus passes the scan at
        // any position, so "5-" is not cut here but fails the digit test below.
        int n = 0;
        while (text[n] && ((text[n] >= u'0' && text[n] <= u'9') || text[n] == u'-')) ++n;
        if (text[n]) {
            text[n] = 0;
            TrimNumericEditText(w, r.edit, text, TRUE, FALSE);
            GetDlgItemTextW(w, r.edit, text, 64);
            // The box is read again after trimming, and its text may still be longer than wanted,
            // so the buffer is cut once more at the same place.
            text[n] = 0;
        }
    }
    int i = text[0] == u'-' ? 1 : 0;
    // Allows one or two characters after an optional minus, which also keeps v from overflowing.
    // An empty text, "-" and "007" fail here, "07" passes as 7, and "12" passes but fails the
    // range test at the end.
    if (!text[i] || (text[i + 1] && text[i + 2])) return false;
    LONG v = 0;
    for (; text[i]; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + (text[i] - u'0');
    }
    if (text[0] == u'-') v = -v;
    if (v < -9 || v > 9) return false;
    *out = v;
    return true;
}

// Stores a valid edit value into the edited group and moves the slider; nothing otherwise.
bool StoreRow(HWND w, const SliderRow& r, int8_t* field, bool filter) {
    LONG v = 0;
    // RowValue runs before the field is tested, so with filter set the edit text is trimmed even
    // when there is no group to store into.
    if (!RowValue(w, r, &v, filter) || !field) return false;
    *field = static_cast<int8_t>(v);
    SendDlgItemMessageW(w, r.slider, TBM_SETPOS, TRUE, v);
    // Has the picture button repainted after the new value is stored; a button id of 0 marks a row
    // without one.
    if (r.button) InvalidateRect(GetDlgItem(w, r.button), nullptr, TRUE);
    return true;
}

// The store check of a panel's rows, in order; the first invalid one is reported.
bool CheckRows(HWND w, const SliderRow* rows, int count, bool balance) {
    const Edited e = EditedGroup(PageOf(w));
    if (!RowField(e, balance, 0)) return true;  // no group addressed: nothing to check or store
    for (int i = 0; i < count; ++i) {
        LONG v = 0;
        // The values are read without the filter, so the user's text stays as typed. Rows before
        // the first bad one are already stored when it is found: with "3", "-2" and "12" the first
        // two are written, the third is reported and gets the focus, and the result is false.
        if (RowValue(w, rows[i], &v, false)) {
            if (int8_t* f = RowField(e, balance, i)) *f = static_cast<int8_t>(v);
            continue;
        }
        MsgBoxById(w, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, rows[i].message, MB_OK | MB_ICONWARNING, -9, 9);
        FocusDlgItem(w, rows[i].edit);
        return false;
    }
    return true;
}

// Returns -1 for an id outside the rows, which OnSlider takes as a message from some other control
// and ignores.
int RowOf(const SliderRow* rows, int count, int id, bool slider) {
    for (int i = 0; i < count; ++i)
        if ((slider ? rows[i].slider : rows[i].edit) == id) return i;
    return -1;
}

void OnSlider(HWND w, const SliderRow* rows, int count, bool balance, HWND from) {
    const int i = RowOf(rows, count, GetDlgCtrlID(from), true);
    if (i < 0) return;
    const LRESULT pos = SendDlgItemMessageW(w, rows[i].slider, TBM_GETPOS, 0, 0);
    SendDlgItemMessageW(w, rows[i].spin, UDM_SETPOS32, 0, pos);
    // The edit box has to be set before StoreRow, which takes the value from its text and not from
    // the slider.
    SetDlgItemInt(w, rows[i].edit, static_cast<UINT>(static_cast<int>(pos)), TRUE);
    StoreRow(w, rows[i], RowField(EditedGroup(PageOf(w)), balance, i), false);
}

// The index is the panel's place in the enum and not its template number: 0 for 147, 2 for 148. It
// must be below kPanels, as it is used on the array without a check.
void CommonInit(HWND panel, LPARAM lp, int index) {
    SetWindowLongPtrW(panel, DWLP_USER, lp);
    g_frame.panels[index] = panel;
    CreateStopIconToolTips(panel);
    StoreStopIconRect(panel, StopIconSlots());
    if (index != P148) DoConstraintsCore(FALSE, panel, nullptr, 0, -1, nullptr, 0);
}

void ApplyTexts(HWND panel, int occurrence) {
    ApplyCmnItemDispStrings(panel, FindDispTable("Property_0"));
    ReplaceDlgDispString(panel, Table(occurrence));
}

void AfterDefault(HWND panel, SheetPage* session, bool changed, WORD hint, bool refreshDialog) {
    HWND dialog = GetParent(panel);
    // The dialog's scope buttons and object list are brought up to date before the panel
    // refreshes. SendMessageW returns only after kRefresh is handled, so the constraints below run
    // after the controls have been refreshed.
    if (refreshDialog) {
        ShowColorMatchScopeRadio(dialog, session);
        SelectColorMatchObjectItem(dialog, session);
    }
    SendMessageW(panel, kRefresh, 0, 0);
    // When the fields already held the defaults, the controls are still refreshed, but no
    // constraint runs, no hint appears and the page is not marked as changed.
    if (changed) {
        DoConstraintsCore(FALSE, panel, nullptr, 0, -1, nullptr, 0);
        if (hint) ShowHintText(panel, session, hint, TRUE);
        Changed(panel, session);
    }
    UpdateColorPanels(panel, session);
    // A hint of 0 also leaves the preview alone; otherwise it is repainted if the panel has one.
    if (hint)
        if (HWND preview = GetDlgItem(panel, ID_PREVIEW)) InvalidateRect(preview, nullptr, TRUE);
}

// The defaults' group of the object chosen in the dialog (per-object scope) or of all objects.
bool DefaultGroups(HWND panel, Edited* now, Edited* def) {
    SheetPage* session = PageOf(panel);
    OEMDEV* o = GetDocSettings(session);
    OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (!o || !d) return false;
    const LONG scope = static_cast<int8_t>(o->ColorAdjustMFP.nMatchSettings);
    // The object comes from the dialog's list and not from nMatchType, which EditedGroup uses. For
    // other scopes the 0 is only a filler.
    const LONG object = scope == 1 ? ListedObject(GetParent(panel)) : 0;
    if (scope == 1 && object < 0) return false;
    *now = GroupFor(o, scope, object);
    *def = GroupFor(d, scope, object);
    // GroupFor sets either all three pointers or none, so match speaks for the others. Both calls
    // get the same scope and object, so def is filled whenever now is.
    return now->match != nullptr;
}

// The control-change protocol of a combo box editing one byte.
void OnComboChange(HWND panel, int id, int8_t* field, WORD hint, HWND constraintOn) {
    SheetPage* session = PageOf(panel);
    // With no group addressed there is nothing to edit, so the panels are only brought back in
    // line with the settings.
    if (!field) {
        UpdateColorPanels(GetParent(panel), session);
        return;
    }
    ChangeRoad road = PopupRoad(panel, session, nullptr, static_cast<WORD>(id), hint, TRUE);
    road.rulesOn = constraintOn;
    // The change is declared as one byte at field, and the step keeps that pointer, so the
    // settings block must stay in place until RunChange returns.
    const ChangeOutcome out = RunChange(
        road, {Member{field, 1}},
        [id, field](HWND p, SheetPage*) {
            // Without a selection the byte keeps its value and the step still reports success.
            // Option values are narrowed to a signed byte, so they must lie within -128 to 127.
            LONG v = 0;
            if (ComboValue(p, id, &v)) *field = static_cast<int8_t>(v);
            return true;
        },
        nullptr);
    if (out.changed) Changed(panel, session);
    UpdateColorPanels(GetParent(panel), session);
}

}  // namespace colpanel

using namespace colpanel;

namespace colpanel {
namespace {

// Takes at most 8 specs, the size of the row array; the count is not checked.
void Fill(OptionRows& list, std::initializer_list<RowSpec> specs) {
    std::memset(list.rows, 0, sizeof list.rows);
    int i = 0;
    for (const RowSpec& s : specs) {
        OptionItem& o = list.rows[i++];
        o.dwSize = sizeof(OptionItem);
        // The rows were zeroed first and the last byte is left out of the copy, so even a name
        // that is too long ends with a zero.
        std::strncpy(o.szName, s.name, sizeof o.szName - 1);
        o.nValue = s.value;
        CopyWide(o.szText, s.text, 48);
    }
}

void FillDefaults() {
    Fill(g_objects,
         {{"CM_ObjectText", 0, u"Text"}, {"CM_ObjectPhoto", 1, u"Photos"}, {"CM_ObjectFigure", 2, u"Figures"}});
    Fill(g_types, {{"CM_TypeAuto", 0, u"Auto"},
                   {"CM_TypeVivid", 1, u"Vivid"},
                   {"CM_TypePhoto", 2, u"Photographic"},
                   {"CM_TypeColor", 3, u"Color Matching"}});
    Fill(g_pureBlack, {{"OT_Auto", 0, u"Auto"}, {"OT_PureBlack_OFF", 1, u"Off"}, {"OT_PureBlack_ON", 2, u"On"}});
    Fill(g_screens, {{"OT_ScreenAuto", 0, u"Auto"},
                     {"OT_ScreenGrad", 1, u"Gradation"},
                     {"OT_ScreenReso", 2, u"Resolution"},
                     {"OT_ScreenHiReso", 3, u"High Resolution"}});
    Fill(g_smoothing, {{"OT_SmoothAuto", 0, u"Auto"},
                       {"OT_Smooth_OFF", 1, u"Off"},
                       {"OT_SmoothDark", 2, u"Dark"},
                       {"OT_SmoothMedium", 3, u"Medium"},
                       {"OT_SmoothLight", 4, u"Light"}});
    // These two lists number their values from 1, so a value is not a row index: 2 selects the
    // second row, "Same as Text", and 0 selects nothing in FillCombo.
    Fill(g_matchBalance,
         {{"Each_MB_Auto", 1, u"Auto"}, {"Each_MB_Text", 2, u"Same as Text"}, {"Each_MB_Photo", 3, u"Same as Photos"}});
    Fill(g_screenSmooth,
         {{"Each_SS_Auto", 1, u"Auto"}, {"Each_SS_Text", 2, u"Same as Text"}, {"Each_SS_Photo", 3, u"Same as Photos"}});
}

// A new list has to be added here as well as in FillDefaults, or its texts are not loaded from the
// file.
OptionRows* const kAllRows[] = {&g_objects,   &g_types,        &g_pureBlack,   &g_screens,
                                &g_smoothing, &g_matchBalance, &g_screenSmooth};

// Objects in one source file are initialised from top to bottom, so this must stand below the rows
// it fills. Constructors of static objects in other source files can't rely on the rows being
// filled yet.
struct RowsInit {
    RowsInit() { FillDefaults(); }
} g_rowsInit;

}  // namespace
}  // namespace colpanel

void LoadColorAdjustOptionTexts(ZpdFile* file) {
    // Starting from the built-in rows keeps the texts of an earlier load from lingering. The
    // arrays keep their addresses, but an open combo's items would point to rewritten rows.
    FillDefaults();
    for (OptionRows* rows : kAllRows) LoadOptionTexts(file, rows->key, rows->rows, sizeof(OptionItem));
}
