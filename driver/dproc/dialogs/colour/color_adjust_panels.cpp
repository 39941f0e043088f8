// The colour adjust dialog (146) that edits colour matching for all objects at once or for text,
// photos and figures apart, and its panels: matching with recoloured previews (147), colour balance
// (148), gray compensation, screen and smoothing (149) and the figure choices (162). The panels keep
// only the session; which group they read and write follows the scope and object in the settings.
#include <cstring>

#include "dialogs/colour/color_dialogs.h"
#include "dialogs/colour/color_tone.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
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

namespace {

// Both numbers lie in the WM_APP range (32768 and up), so they clash with no system message.
// kStore asks a panel to write its controls into the settings, and a zero answer means it refuses;
// kRefresh asks it to fill its controls from the settings again.
constexpr UINT kStore = 33770, kRefresh = 33771;
// kDefault is a button on the panels, while the other ids belong to the dialog itself. kArea only
// marks the rectangle the panels are laid over, and kBlank is shown when the tabs are hidden.
constexpr int kAll = 1740, kEach = 1741, kObjects = 1739, kManage = 1528, kDownload = 1393, kTab = 1877,
              kArea = 1878, kBlank = 1890, kHelp = 9, kDefault = 1032;
// These equal SW_SHOW (5) and SW_HIDE (0). They travel as the state argument of the panels' enable
// functions, which compare it with kShown.
constexpr LONG kShown = 5, kHidden = 0;

// The panel table: template and procedure, in the order the panel choice names them.
enum { P147, P189, P148, P149, P162, kPanels };
// Must stay in the order of the enum: the index made from the enum picks the template here, and
// RegisterColorPanel and ForgetColorPanel search it the other way round, from template number to
// slot.
const WORD kPanelIds[kPanels] = {147, 189, 148, 149, 162};

// One dialog at a time: its window and the panels' windows.
struct FrameState {
    // Null while no dialog is open, in which case UpdateColorPanels returns at once.
    HWND dialog = nullptr;
    // The number of the chosen tab, 0 to 2, and not a panel index. ChoosePanel turns it into a
    // panel, and the same tab can mean different panels for different models and objects.
    LONG tab = 0;
    // Each slot is filled while its panel handles WM_INITDIALOG and is emptied when the panel is
    // destroyed. A null slot is skipped by the loops that send messages, so a panel that could not
    // be created does not stop the others.
    HWND panels[kPanels] = {};
} g_frame;

// ---- option rows ----

struct RowSpec {
    const char* name;
    // The number kept in the settings field when this row is chosen; rows are matched by it and
    // not by their position.
    LONG value;
    const char16_t* text;
};

// A list ends at its first row with an empty szName. The longest list here has five rows of the
// eight, so an end row remains. Combo boxes and the object list hold pointers to these rows as
// item data, so the lists must live as long as the dialog and must not move.
struct OptionRows {
    const char* key;
    OptionItem rows[8];
};

// Clears all eight rows first, so the ones after the last spec have an empty name and end the
// list. There is no bounds check, so a caller may pass at most seven specs if an end row is to
// remain.
void Fill(OptionRows& list, std::initializer_list<RowSpec> specs) {
    std::memset(list.rows, 0, sizeof list.rows);
    int i = 0;
    for (const RowSpec& s : specs) {
        OptionItem& o = list.rows[i++];
        o.dwSize = sizeof(OptionItem);
        // Copies at most one byte less than the buffer; the last byte is still zero from the
        // memset, so a long name is cut but stays terminated.
        std::strncpy(o.szName, s.name, sizeof o.szName - 1);
        o.nValue = s.value;
        CopyWide(o.szText, s.text, 48);
    }
}

// The key is what LoadColorAdjustOptionTexts hands to the loader to find the texts of a list. The
// rows start empty and are filled by FillDefaults.
OptionRows g_objects{"ColAdj_EachObject", {}}, g_types{"ColAdj_ColorMatchType", {}},
    g_pureBlack{"ColAdj_GrayCompensation", {}}, g_screens{"ColAdj_Screen", {}}, g_smoothing{"ColAdj_Smoothing", {}},
    g_matchBalance{"ColAdj_MatchBalance", {}}, g_screenSmooth{"ColAdj_ScreenSmooth", {}};

// The built-in rows, used at program start and again before each load of texts. The values are the
// ones stored in the settings, so changing a number here changes what existing settings mean.
void FillDefaults() {
    Fill(g_objects, {{"CM_ObjectText", 0, u"Text"}, {"CM_ObjectPhoto", 1, u"Photos"}, {"CM_ObjectFigure", 2, u"Figures"}});
    Fill(g_types, {{"CM_TypeAuto", 0, u"Auto"}, {"CM_TypeVivid", 1, u"Vivid"}, {"CM_TypePhoto", 2, u"Photographic"},
                   {"CM_TypeColor", 3, u"Color Matching"}});
    Fill(g_pureBlack, {{"OT_Auto", 0, u"Auto"}, {"OT_PureBlack_OFF", 1, u"Off"}, {"OT_PureBlack_ON", 2, u"On"}});
    Fill(g_screens, {{"OT_ScreenAuto", 0, u"Auto"}, {"OT_ScreenGrad", 1, u"Gradation"}, {"OT_ScreenReso", 2, u"Resolution"},
                     {"OT_ScreenHiReso", 3, u"High Resolution"}});
    Fill(g_smoothing, {{"OT_SmoothAuto", 0, u"Auto"}, {"OT_Smooth_OFF", 1, u"Off"}, {"OT_SmoothDark", 2, u"Dark"},
                       {"OT_SmoothMedium", 3, u"Medium"}, {"OT_SmoothLight", 4, u"Light"}});
    // These two lists count from 1, unlike the others, which count from 0. A stored value of 0
    // matches no row, and the combo box then shows no selection.
    Fill(g_matchBalance, {{"Each_MB_Auto", 1, u"Auto"}, {"Each_MB_Text", 2, u"Same as Text"}, {"Each_MB_Photo", 3, u"Same as Photos"}});
    Fill(g_screenSmooth, {{"Each_SS_Auto", 1, u"Auto"}, {"Each_SS_Text", 2, u"Same as Text"}, {"Each_SS_Photo", 3, u"Same as Photos"}});
}

// A list missing from this table is not loaded from the file and keeps its built-in texts.
OptionRows* const kAllRows[] = {&g_objects, &g_types, &g_pureBlack, &g_screens, &g_smoothing, &g_matchBalance, &g_screenSmooth};

// Fills the lists before any dialog can open. Objects of one source file are constructed in the
// order they are written, so this one has to stay below the lists it fills.
struct RowsInit {
    RowsInit() { FillDefaults(); }
} g_rowsInit;

// ---- the model and the session ----

const void* Session(HWND w) { return reinterpret_cast<const void*>(GetWindowLongPtrW(w, DWLP_USER)); }
// False when there is no model data, so callers then take the path of a model without this
// feature.
bool Type2() {
    const ModelData* m = ProcModel();
    return m && m->Dlg_ColorAdjustType == 2;
}
bool Icc() {
    const ModelData* m = ProcModel();
    return m && m->ColorAdjustIccProf == 1;
}
// True when the first byte of the sheet session is zero, and false without a session. It decides
// whether the slider rows of panel 147 and the colour balance panel are offered.
bool IsCore(const void* session) {
    const SheetSession* s = SessionOf(session);
    return s && reinterpret_cast<const BYTE*>(s)[0] == 0;
}
// Callers of DoConstraintsCore take these two answers as a refusal and put the previous value
// back.
bool Refused(LONG answer) { return answer == 100 || answer == 101; }
// The same table name occurs several times, and the number picks the occurrence: the dialog takes
// 2, panel 147 takes 3, panel 148 takes 5, panel 149 takes 6 and panel 162 takes 7.
const DispStringEntry* Table(int occurrence) { return FindDispTable("Dlg_ColorAdjust", static_cast<DWORD>(occurrence)); }

// The groups the scope and object address; all null when they address none.
struct Edited {
    // The three pointers lead straight into the document settings and not to a copy, so a write
    // through them takes effect at once. GroupFor sets them all or none, which is why testing one
    // is enough.
    OemColorMatch* match = nullptr;
    OemColorBalance* balance = nullptr;
    OemColorOthers* others = nullptr;
};

// Scope 0 gives the all-objects groups and ignores the object. Scope 1 gives the groups of object
// 0 (text) or 1 (photos), and of object 2 (figures) only on a Type2 model. Scope 1 with object 2
// on another model therefore gives nulls; those figure choices live in EachEtc, which panel 162
// edits directly.
Edited GroupFor(OEMDEV* o, LONG scope, LONG object) {
    Edited e;
    if (!o) return e;
    OemColorAdjustMfp& c = o->ColorAdjustMFP;
    if (scope == 0) return Edited{&c.MatchAll, &c.BalanceAll, &c.OthersAll};
    if (scope != 1) return e;
    OemColorAdjustObject* x = object == 0 ? &c.EachText : object == 1 ? &c.EachPhoto
                              : object == 2 && Type2() ? &c.EachEtcType2 : nullptr;
    return x ? Edited{&x->Match, &x->Balance, &x->Others} : e;
}

// Works from the settings as they stand at the call. Once scope or object changes, the next call
// addresses another group, so whatever the controls still hold must be stored before that change.
Edited EditedGroup(const void* session) {
    OEMDEV* o = GetDocSettings(session);
    return o ? GroupFor(o, o->ColorAdjustMFP.nMatchSettings, o->ColorAdjustMFP.nMatchType) : Edited{};
}

// The byte is read as signed, so 255 becomes -1, the same answer as for missing settings. Callers
// act on 0 and 1 and leave other values alone.
LONG Scope(const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    return o ? static_cast<int8_t>(o->ColorAdjustMFP.nMatchSettings) : -1;
}

// The object chosen in the dialog's list (its row's value); -1 with no selection.
LONG ListedObject(HWND dialog) {
    HWND list = GetDlgItem(dialog, kObjects);
    const LRESULT at = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (at < 0) return -1;
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    // Tests for the error answer before the cast, because LB_ERR is -1 and would otherwise be used
    // as an address.
    if (data == LB_ERR || !data) return -1;
    return reinterpret_cast<const OptionItem*>(data)->nValue;
}

// Enabled only when shown; the control's own visibility, not its parents' (a panel may be hidden).
void EnableIfShown(HWND w, BOOL on) {
    if (w) EnableWindow(w, on && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE);
}

// An id without a control gives a null window, on which EnableWindow does nothing, so one list can
// serve panels that lack some of the controls.
void EnableIds(HWND w, std::initializer_list<int> ids, BOOL on) {
    for (int id : ids) EnableWindow(GetDlgItem(w, id), on);
}
void ShowIds(HWND w, std::initializer_list<int> ids, BOOL on) {
    for (int id : ids) ShowWindow(GetDlgItem(w, id), on ? SW_SHOW : SW_HIDE);
}

// Fills a combo box with its rows and selects the one of the value; none when no row has it.
void FillCombo(HWND w, int id, const OptionRows& list, LONG value, bool select = true) {
    // The reset also drops the selection. With select false the box therefore ends up filled but
    // with nothing chosen, which is how the panels show that no group is addressed.
    HWND c = GetDlgItem(w, id);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    LRESULT chosen = -1;
    for (const OptionItem& o : list.rows) {
        if (!o.szName[0]) break;
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o.szText));
        // Uses the index the box answered with and not a counter, so a box that sorts its items
        // still gets the right row. The pointer leads into the caller's list, which is why that
        // list must be a lasting one.
        SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&o));
        if (chosen < 0 && o.nValue == value) chosen = at;
    }
    // An index of -1 clears the selection. CB_SETCURSEL raises no selection notice, so a change
    // handler can refill its own box without being called again.
    if (select) SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// The option value of the selected item; false with no selection.
bool ComboValue(HWND w, int id, LONG* value) {
    // The value is left untouched on failure, so callers must test the answer before they use it.
    HWND c = GetDlgItem(w, id);
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    if (at < 0) return false;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    if (data == CB_ERR || !data) return false;
    *value = reinterpret_cast<const OptionItem*>(data)->nValue;
    return true;
}

void DrawComboItem(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    // An empty combo box is drawn with item number -1, and a missing row can show up as item data
    // 0 or CB_ERR. None of these may be read as a row.
    const bool has = item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (has && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        const auto* o = reinterpret_cast<const OptionItem*>(item->itemData);
        DrawItemBackground(item);
        // The icon number in wReserved counts only when wMarker is set; otherwise 0 is passed.
        DrawIconTextItem(item, o->wMarker ? o->wReserved : static_cast<WORD>(0), o->szText);
    }
    const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
    // A change of focus alone draws just the focus mark. After a full redraw the mark is drawn
    // again if the box still has the focus, because the background has just covered it.
    if (!has || item->itemAction == ODA_FOCUS || focused) DrawItemFocus(item);
}

// Called only once a settings field really differs. It tells the parent window through PSM_CHANGED
// and then marks the easy set as changed.
void Changed(HWND panel, const void* session) {
    SendMessageW(GetParent(panel), PSM_CHANGED, reinterpret_cast<WPARAM>(panel), 0);
    MarkEasySetChanged(panel, session);
}

// ---- the slider rows of panels 147 and 148 ----

struct SliderRow {
    // The control ids of one row. A stop of 0 means the row has no stop icon of its own; the
    // balance rows share a single one, control 2226.
    int label, slider, edit, spin, low, high, stop, button;
    // The picture and mask are passed to the drawing of the row's button, with a mask of 0 where
    // only a bar is drawn. The message is the text CheckRows shows when the row holds a bad
    // number.
    LONG picture, mask, message;
};
// The order brightness, contrast, saturation is relied on by RowField and by the preview drawing
// in ColorAdjustPanelProc, which both go by the index.
const SliderRow kMatchRows[3] = {
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1733, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN, IDC_COLOR_ADJUST_OBJECTS_N9, IDC_COLOR_ADJUST_OBJECTS_N9_1457, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2231, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2024, 485, 486, 80},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1734, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1459, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1460, IDC_COLOR_ADJUST_OBJECTS_N9_1462, IDC_COLOR_ADJUST_OBJECTS_N9_1463, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2232, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2025, 489, 490, 81},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1472, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1478, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1479, IDC_COLOR_ADJUST_OBJECTS_N9_1474, IDC_COLOR_ADJUST_OBJECTS_N9_1476, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2233, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2026, 487, 488, 82},
};
// The order cyan, magenta, yellow, black must match the field array in RowField, or a slider would
// change another colour.
const SliderRow kBalanceRows[4] = {
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1755, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1756, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1757, IDC_COLOR_ADJUST_OBJECTS_N9_1774, IDC_COLOR_ADJUST_OBJECTS_N9_1775, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1778, 457, 0, 85},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1760, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1761, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1762, IDC_COLOR_ADJUST_OBJECTS_N9_1764, IDC_COLOR_ADJUST_OBJECTS_N9_1765, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1593, 459, 0, 84},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1767, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1771, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1772, IDC_COLOR_ADJUST_OBJECTS_N9_1768, IDC_COLOR_ADJUST_OBJECTS_N9_1770, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1596, 461, 0, 83},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1483, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1487, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1488, IDC_COLOR_ADJUST_OBJECTS_N9_1484, IDC_COLOR_ADJUST_OBJECTS_N9_1485, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1598, 455, 0, 86},
};

// Gives the settings byte behind a row, or null when no group is addressed. The row is not range
// checked: it must be 0 to 3 for balance and 0 to 2 for matching, as the loops over the row tables
// ensure.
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

// Gives slider and spin control the same range of -9 to 9 and writes both ends beside the slider.
// It runs again at each refresh, which is harmless as it sets the same values.
void SetUpRow(HWND w, const SliderRow& r) {
    SendDlgItemMessageW(w, r.edit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCountL(-9, 9)), 0);
    SendDlgItemMessageW(w, r.spin, UDM_SETRANGE32, static_cast<WPARAM>(-9), 9);
    HWND slider = GetDlgItem(w, r.slider);
    // The first call leaves out the redraw (FALSE) and the second asks for it, so the slider is
    // painted once with its full range.
    SendMessageW(slider, TBM_SETRANGEMIN, FALSE, -9);
    SendMessageW(slider, TBM_SETRANGEMAX, TRUE, 9);
    SendMessageW(slider, TBM_SETTICFREQ, 1, 0);
    SendMessageW(slider, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(slider, TBM_SETLINESIZE, 0, 1);
    WCHAR text[16];
    wnsprintfW(text, 16, u"%d", -9);
    SetDlgItemTextW(w, r.low, text);
    // The upper end carries a plus sign, so the labels read -9 and +9.
    wnsprintfW(text, 16, u"+%d", 9);
    SetDlgItemTextW(w, r.high, text);
    // One entry, from second 0 on, with a step of 1: holding the arrow down does not speed up the
    // count, which would skip values in so short a range.
    UDACCEL accel = {0, 1};
    SendDlgItemMessageW(w, r.spin, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

// Shows the stored value in all three controls, and leaves them as they are when no group is
// addressed. Setting the edit text raises EN_CHANGE, so the panel stores the same value straight
// back; the field must therefore already belong to the group now being edited.
void ShowRowValue(HWND w, const SliderRow& r, const int8_t* field) {
    if (!field) return;
    const LONG v = *field;
    SendDlgItemMessageW(w, r.spin, UDM_SETPOS32, 0, v);
    SetDlgItemInt(w, r.edit, static_cast<UINT>(v), TRUE);
    SendDlgItemMessageW(w, r.slider, TBM_SETPOS, TRUE, v);
}

// A signed whole number of -9..9 of the edit box; the text is first cut at its first character
// that is neither a digit nor a minus when filter is set.
bool RowValue(HWND w, const SliderRow& r, LONG* out, bool filter) {
    // The checks run on the raw text and not on a converted number, so an empty box, a lone minus
    // or stray characters are told apart from a real 0.
    WCHAR text[64] = {};
    GetDlgItemTextW(w, r.edit, text, 64);
    if (filter) {
        int n = 0;
        while (text[n] && ((text[n] >= u'0' && text[n] <= u'9') || text[n] == u'-')) ++n;
        // Reached only when a foreign character was met. For "5a" the scan stops at n = 1, the
        // text is cut to "5" and the box is trimmed to match.
        if (text[n]) {
            text[n] = 0;
            TrimNumericEditText(w, r.edit, text, TRUE, FALSE);
            GetDlgItemTextW(w, r.edit, text, 64);
            // The box is read again after trimming and cut at the same place, so what follows
            // cannot see anything behind the first foreign character.
            text[n] = 0;
        }
    }
    int i = text[0] == u'-' ? 1 : 0;
    // Refuses an empty text, a lone minus and more than two characters after the sign. At most two
    // digits remain, so the sum below stays under 100 and cannot overflow. "09" passes and gives
    // 9.
    if (!text[i] || (text[i + 1] && text[i + 2])) return false;
    LONG v = 0;
    for (; text[i]; ++i) {
        // Catches a minus that is not in front, such as "5-", which the filter above lets through.
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + (text[i] - u'0');
    }
    if (text[0] == u'-') v = -v;
    // Two digits pass the length test, so "-12" gets this far and is refused here.
    if (v < -9 || v > 9) return false;
    *out = v;
    return true;
}

// Stores a valid edit value into the edited group and moves the slider; nothing otherwise.
bool StoreRow(HWND w, const SliderRow& r, int8_t* field, bool filter) {
    LONG v = 0;
    // The text is read before the field is tested, so a foreign character is trimmed from the box
    // even when there is no group to store into.
    if (!RowValue(w, r, &v, filter) || !field) return false;
    *field = static_cast<int8_t>(v);
    SendDlgItemMessageW(w, r.slider, TBM_SETPOS, TRUE, v);
    // The button is drawn from the stored field, so it has to be repainted after the field is
    // written.
    if (r.button) InvalidateRect(GetDlgItem(w, r.button), nullptr, TRUE);
    return true;
}

// The store check of a panel's rows, in order; the first invalid one is reported.
bool CheckRows(HWND w, const SliderRow* rows, int count, bool balance) {
    // Rows are stored one by one as they pass, so a later failure does not undo earlier ones. With
    // brightness "5" and contrast "-", the 5 is stored, message 81 appears, the focus goes to the
    // contrast box, and saturation is not looked at.
    const Edited e = EditedGroup(Session(w));
    if (!RowField(e, balance, 0)) return true;  // no group addressed: nothing to check or store
    for (int i = 0; i < count; ++i) {
        LONG v = 0;
        if (RowValue(w, rows[i], &v, false)) {
            if (int8_t* f = RowField(e, balance, i)) *f = static_cast<int8_t>(v);
            continue;
        }
        MsgBoxById(w, 1, 2, rows[i].message, MB_OK | MB_ICONWARNING, -9, 9);
        FocusDlgItem(w, rows[i].edit);
        return false;
    }
    return true;
}

// Finds the row that owns a control, by its slider or by its edit box, and gives -1 when none
// does.
int RowOf(const SliderRow* rows, int count, int id, bool slider) {
    for (int i = 0; i < count; ++i)
        if ((slider ? rows[i].slider : rows[i].edit) == id) return i;
    return -1;
}

void OnSlider(HWND w, const SliderRow* rows, int count, bool balance, HWND from) {
    const int i = RowOf(rows, count, GetDlgCtrlID(from), true);
    // Other controls, such as the spin controls, can send scroll messages too; they belong to no
    // slider and are ignored.
    if (i < 0) return;
    const LRESULT pos = SendDlgItemMessageW(w, rows[i].slider, TBM_GETPOS, 0, 0);
    SendDlgItemMessageW(w, rows[i].spin, UDM_SETPOS32, 0, pos);
    SetDlgItemInt(w, rows[i].edit, static_cast<UINT>(static_cast<int>(pos)), TRUE);
    // StoreRow takes its value from the edit box, so the box must have been given the new position
    // first. No filter is needed, as the text was just written from a number.
    StoreRow(w, rows[i], RowField(EditedGroup(Session(w)), balance, i), false);
}

// ---- the frame's shared functions ----

void CommonInit(HWND panel, LPARAM lp, int index) {
    // The session has to be attached first: the handlers find it through Session(panel), and a
    // null there counts as not ready.
    SetWindowLongPtrW(panel, DWLP_USER, lp);
    g_frame.panels[index] = panel;
    CreateStopIconToolTips(panel);
    StoreStopIconRect(panel, StopIconSlots());
    // Runs the constraints with control 0 because no control has changed yet. Panel 148 is left
    // out of this first pass.
    if (index != P148) DoConstraintsCore(FALSE, panel, nullptr, 0, -1, nullptr, 0);
}

// The shared texts go in first and the panel's own follow.
void ApplyTexts(HWND panel, int occurrence) {
    ApplyCmnItemDispStrings(panel, FindDispTable("Property_0"));
    ReplaceDlgDispString(panel, Table(occurrence));
}

}  // namespace

// Sets both buttons, so exactly one stays checked. With a scope other than 0 or 1, or without
// settings, both are left as they are.
void ShowColorMatchScopeRadio(HWND dialog, const void* session) {
    const LONG scope = Scope(session);
    if (scope == 0) CheckDlgButton(dialog, kAll, BST_CHECKED), CheckDlgButton(dialog, kEach, BST_UNCHECKED);
    else if (scope == 1) CheckDlgButton(dialog, kAll, BST_UNCHECKED), CheckDlgButton(dialog, kEach, BST_CHECKED);
}

// Looks for the row whose value equals the stored object, not for the stored number as a position.
// If none matches, -1 is set, which clears the selection.
void SelectColorMatchObjectItem(HWND dialog, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    HWND list = GetDlgItem(dialog, kObjects);
    if (!o || !list) return;
    LRESULT chosen = -1;
    for (int i = 0; g_objects.rows[i].szName[0]; ++i) {
        const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == LB_ERR || !data) continue;
        if (reinterpret_cast<const OptionItem*>(data)->nValue == o->ColorAdjustMFP.nMatchType) {
            chosen = i;
            break;
        }
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// False in one case: a model with neither ICC profiles nor Type2, with the scope per object and
// figures chosen. The tabs are then hidden and panel 162 takes their place. Without settings the
// tabs stay.
BOOL IsColorPanelTabShown(const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return TRUE;
    return !(!Icc() && !Type2() && o->ColorAdjustMFP.nMatchSettings == 1 && o->ColorAdjustMFP.nMatchType == 2);
}

namespace {

// Maps a tab to a panel. In a core session tabs 0, 1, 2 give 147, 148, 149. Otherwise a model
// without ICC gives 149 for tab 1 and 147 for the rest, and one with ICC gives 147, 189, 149. The
// exception is figures on an ICC model that is not Type2: tab 1 gives 162 and the others 189.
int ChoosePanel(const void* session, LONG t) {
    if (IsCore(session)) return t == 1 ? P148 : t == 2 ? P149 : P147;
    if (!Icc()) return t == 1 ? P149 : P147;
    if (Type2()) return t == 1 ? P189 : t == 2 ? P149 : P147;
    const OEMDEV* o = GetDocSettings(session);
    if (o && o->ColorAdjustMFP.nMatchSettings == 1 && o->ColorAdjustMFP.nMatchType == 2) return t == 1 ? P162 : P189;
    return t == 1 ? P189 : t == 2 ? P149 : P147;
}

// With permission to change, only the stop icon is touched. Without it every control of the four
// rows is disabled, and nothing here enables them again.
void EnableBalancePanel(HWND panel, const void* session, LONG state) {
    ShowWindow(GetDlgItem(panel, 2226), state == kShown ? SW_SHOW : SW_HIDE);
    if (HasChangePermission(session)) return;
    for (const SliderRow& r : kBalanceRows)
        EnableIds(panel, {r.label, r.slider, r.edit, r.spin, r.low, r.high, r.button}, FALSE);
    EnableWindow(GetDlgItem(panel, kDefault), FALSE);
}

// Called only for a panel that exists; EnableBalancePanel depends on that, as it does not test for
// null itself.
void EnablePanel(int index, HWND window, const void* session, LONG state) {
    HWND p = g_frame.panels[index];
    switch (index) {
        case P147: EnableColorAdjustPanel(p, session, state); break;
        case P148: EnableBalancePanel(p, session, state); break;
        case P149: EnableGrayScreenPanel(p, session, state); break;
        case P162: EnableColorMatchPanel(p, session, state); break;
        case P189: EnableProfilePanel(p, session, state); break;
        default: break;
    }
    (void)window;
}

}  // namespace

// Brings buttons, tabs and panels in line with the current settings and the chosen tab. It does
// not refill any control, so a change of group needs kRefresh to the panels first. It may be
// called at any time and does nothing without an open dialog.
void UpdateColorPanels(HWND window, const void* session) {
    HWND dialog = g_frame.dialog;
    if (!dialog) return;
    const LONG scope = Scope(session);
    // The object list matters only in the per-object scope; with all objects edited at once it is
    // greyed.
    EnableIfShown(GetDlgItem(dialog, kObjects), scope == 1);
    const ModelData* m = ProcModel();
    HWND manage = GetDlgItem(dialog, kManage), download = GetDlgItem(dialog, kDownload);
    if (Icc()) {
        ShowWindow(manage, SW_SHOW), EnableWindow(manage, TRUE);
        ShowWindow(download, SW_SHOW), EnableWindow(download, IsInstalledDLManager() ? TRUE : FALSE);
    } else {
        ShowWindow(manage, SW_HIDE), EnableWindow(manage, FALSE);
        ShowWindow(download, SW_HIDE), EnableWindow(download, FALSE);
    }
    // Comes after the ICC block because it overrides it: a button the model does not offer is
    // hidden even when ICC would show it.
    if (!m || !m->ColAdj_MngProf) ShowWindow(manage, SW_HIDE);
    if (!m || !m->ColAdj_DLMgr) ShowWindow(download, SW_HIDE);
    const LONG state = IsColorPanelTabShown(session) ? kShown : kHidden;
    ShowWindow(GetDlgItem(dialog, kTab), state == kShown ? SW_SHOW : SW_HIDE);
    const int chosen = ChoosePanel(session, g_frame.tab);
    // The other panels are hidden before the chosen one is shown, as they all cover the same area.
    // Panel 162 on a model without ICC is spared here because the last block of this function
    // decides about it.
    for (int i = 0; i < kPanels; ++i)
        if (i != chosen && g_frame.panels[i] && !(i == P162 && !Icc())) {
            ShowWindow(g_frame.panels[i], SW_HIDE);
            EnableWindow(g_frame.panels[i], FALSE);
        }
    if (HWND p = g_frame.panels[chosen]) {
        ShowWindow(p, state == kShown ? SW_SHOW : SW_HIDE);
        EnableWindow(p, state == kShown);
        // Changes only the stacking order, putting the panel above its siblings without moving it
        // or taking the activation.
        if (state == kShown) SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EnablePanel(chosen, window, session, state);
    }
    // Fills the place of the tabs while they are hidden. It stays disabled, so it takes no input.
    HWND blank = GetDlgItem(dialog, kBlank);
    ShowWindow(blank, state == kHidden ? SW_SHOW : SW_HIDE);
    EnableWindow(blank, FALSE);
    // On a model without ICC, ChoosePanel does not pick panel 162. It is shown here instead,
    // exactly when the tabs are hidden, so the two are not visible together.
    if (!Icc() && g_frame.panels[P162]) {
        HWND p = g_frame.panels[P162];
        const bool show = state == kHidden;
        ShowWindow(p, show ? SW_SHOW : SW_HIDE);
        EnableWindow(p, show);
        if (show) SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EnableColorMatchPanel(p, session, show ? kShown : kHidden);
    }
}

namespace {

// Steps 3 to 5 of a panel's Default once its fields are copied.
void AfterDefault(HWND panel, const void* session, bool changed, WORD hint, bool refreshDialog) {
    HWND dialog = GetParent(panel);
    if (refreshDialog) {
        ShowColorMatchScopeRadio(dialog, session);
        SelectColorMatchObjectItem(dialog, session);
    }
    // Sent even when nothing differed: an edit box of panel 147 can hold text that was refused and
    // never stored, and this puts the stored value back into it.
    SendMessageW(panel, kRefresh, 0, 0);
    // The constraints and the change marks are left out when the settings already held the
    // defaults, so pressing the button twice marks one change.
    if (changed) {
        DoConstraintsCore(FALSE, panel, nullptr, 0, -1, nullptr, 0);
        if (hint) ShowHintText(panel, session, hint, TRUE);
        Changed(panel, session);
    }
    // Has to follow the refresh, because refilling panel 149 hides its smoothing row and this call
    // decides whether it comes back.
    UpdateColorPanels(panel, session);
    if (hint)
        if (HWND preview = GetDlgItem(panel, ID_PREVIEW)) InvalidateRect(preview, nullptr, TRUE);
}

// The defaults' group of the object chosen in the dialog (per-object scope) or of all objects.
bool DefaultGroups(HWND panel, Edited* now, Edited* def) {
    // Both groups are taken with the same scope and object, so they match in kind, and either both
    // are null or neither is. Testing one of them at the end is enough.
    const void* session = Session(panel);
    OEMDEV* o = GetDocSettings(session);
    OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (!o || !d) return false;
    const LONG scope = static_cast<int8_t>(o->ColorAdjustMFP.nMatchSettings);
    const LONG object = scope == 1 ? ListedObject(GetParent(panel)) : 0;
    // In the per-object scope without a selected object there is nothing to reset, and the caller
    // treats that as no change.
    if (scope == 1 && object < 0) return false;
    *now = GroupFor(o, scope, object);
    *def = GroupFor(d, scope, object);
    return now->match != nullptr;
}

// Copies only if the bytes differ and tells whether they did. It works on raw bytes, so it fits
// plain structs without pointers or constructors.
template <typename T>
bool CopyFrom(T* to, const T* from) {
    if (std::memcmp(to, from, sizeof(T)) == 0) return false;
    std::memcpy(to, from, sizeof(T));
    return true;
}

// ---- panel 147 ----

const HelpPair kMatchHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE, 6180}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, 6180}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS, 6190}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1733, 6190}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT, 6190}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN, 6190},
                               {IDC_COLOR_ADJUST_OBJECTS_N9, 6190}, {IDC_COLOR_ADJUST_OBJECTS_N9_1457, 6190}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST, 6310}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1734, 6310}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1459, 6310}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1460, 6310},
                               {IDC_COLOR_ADJUST_OBJECTS_N9_1462, 6310}, {IDC_COLOR_ADJUST_OBJECTS_N9_1463, 6310}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION, 6320}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1472, 6320}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1478, 6320}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1479, 6320},
                               {IDC_COLOR_ADJUST_OBJECTS_N9_1474, 6320}, {IDC_COLOR_ADJUST_OBJECTS_N9_1476, 6320}, {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510}, {0, 0}};

// With no group addressed the type list is filled but left without a selection, and the rows keep
// what they show.
void InitColorAdjustPanel(HWND panel, const void* session) {
    for (const SliderRow& r : kMatchRows) SetUpRow(panel, r);
    const Edited e = EditedGroup(session);
    FillCombo(panel, 1744, g_types, e.match ? e.match->nType : -1, e.match != nullptr);
    for (int i = 0; i < 3; ++i) ShowRowValue(panel, kMatchRows[i], RowField(e, false, i));
}

// A change of type goes through four stages: the numbers are checked, the type is stored, the
// constraints are asked, and a refusal restores the old type and the list. The change is marked
// only if the type differs at the end.
void OnTypeChange(HWND panel) {
    const void* session = Session(panel);
    OEMDEV* o = GetDocSettings(session);
    const Edited e = EditedGroup(session);
    if (!o || !e.match) {
        UpdateColorPanels(GetParent(panel), session);
        return;
    }
    const BYTE before = e.match->nType;
    // The list already shows the new type when the numbers fail, so it is filled again with the
    // old one to agree with the settings.
    if (!CheckRows(panel, kMatchRows, 3, false)) {
        e.match->nType = before;
        FillCombo(panel, 1744, g_types, before);
        return;
    }
    LONG v = 0;
    if (ComboValue(panel, 1744, &v)) e.match->nType = static_cast<BYTE>(v);
    // The rules know the type only as the all-objects field.
    const BYTE all = o->ColorAdjustMFP.MatchAll.nType;
    // Lends the edited type to the all-objects field for the length of the call. If text gets type
    // 2 while all objects have 0, the rules see 2 and the field returns to 0 afterwards. In scope
    // 0 the edited group is that field, so nothing is swapped.
    if (o->ColorAdjustMFP.nMatchSettings == 1) o->ColorAdjustMFP.MatchAll.nType = e.match->nType;
    const LONG answer = DoConstraintsCore(FALSE, panel, nullptr, 1744, -1, nullptr, 0);
    // Must run before the answer is looked at, so the borrowed field is given back whether the
    // change is refused or not.
    if (o->ColorAdjustMFP.nMatchSettings == 1) o->ColorAdjustMFP.MatchAll.nType = all;
    if (Refused(answer)) {
        e.match->nType = before;
        FillCombo(panel, 1744, g_types, before);
    }
    ShowHintText(panel, session, 147, TRUE);
    // Compared after a possible refusal, so a change that was taken back does not count as one.
    if (e.match->nType != before) Changed(panel, session);
    UpdateColorPanels(GetParent(panel), session);
}

// Resets the whole matching group, the type together with the three amounts, for the object
// selected in the dialog.
void OnMatchDefault(HWND panel) {
    const void* session = Session(panel);
    FocusDlgItem(panel, kDefault);
    Edited now, def;
    bool changed = false;
    if (DefaultGroups(panel, &now, &def)) changed = CopyFrom(now.match, def.match);
    AfterDefault(panel, session, changed, 147, true);
}

}  // namespace

// The stop icons of the rows appear only in a core session, as the rows themselves are hidden
// otherwise. This function disables controls but does not enable any.
void EnableColorAdjustPanel(HWND panel, const void* session, LONG state) {
    if (!panel) return;
    const bool core = IsCore(session);
    for (const SliderRow& r : kMatchRows)
        ShowWindow(GetDlgItem(panel, r.stop), state == kShown && core ? SW_SHOW : SW_HIDE);
    if (HasChangePermission(session)) return;
    EnableIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE, 1744, kDefault}, FALSE);
    for (const SliderRow& r : kMatchRows) EnableIds(panel, {r.label, r.slider, r.edit, r.spin, r.low, r.high}, FALSE);
}

INT_PTR CALLBACK ColorAdjustPanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG:
            CommonInit(panel, lp, P147);
            // Outside a core session only the type choice remains visible. The hidden rows are
            // still filled at each refresh and checked on kStore, so they keep carrying the stored
            // amounts.
            if (!IsCore(Session(panel)))
                for (const SliderRow& r : kMatchRows)
                    ShowIds(panel, {r.label, r.slider, r.edit, r.spin, r.low, r.high, r.stop, r.button}, FALSE);
            return FALSE;
        case WM_MEASUREITEM:
            // For an owner-drawn combo box this message arrives before WM_INITDIALOG, so the
            // answer must not depend on the session.
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST) {
                DrawComboItem(item);
                return TRUE;
            }
            for (int i = 0; i < 3; ++i) {
                const SliderRow& r = kMatchRows[i];
                if (static_cast<int>(item->CtlID) == r.button) {
                    // Each preview shows the effect of its own amount alone, with the other two at
                    // 0. A contrast of 4 draws the second button with 0, 4, 0, whatever the
                    // brightness is. Without a group nothing is drawn.
                    if (const int8_t* f = RowField(EditedGroup(Session(panel)), false, i))
                        DrawColorPreview(item, r.picture, r.mask, i == 0 ? *f : 0, i == 1 ? *f : 0, i == 2 ? *f : 0);
                } else if (static_cast<int>(item->CtlID) == r.stop) {
                    ReqDrawStopInfoIcon(panel, r.stop, item, StopIconSlots());
                }
            }
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_BUTTON_2281) ReqDrawStopInfoIcon(panel, 2281, item, StopIconSlots());
            return TRUE;
        }
        case WM_HSCROLL:
            OnSlider(panel, kMatchRows, 3, false, reinterpret_cast<HWND>(lp));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == EN_CHANGE) {
                const int i = RowOf(kMatchRows, 3, id, false);
                // The session is null until WM_INITDIALOG has run, so a change raised while the
                // controls are being created is not stored.
                if (i >= 0 && Session(panel)) StoreRow(panel, kMatchRows[i], RowField(EditedGroup(Session(panel)), false, i), true);
                return TRUE;
            }
            if (HIWORD(wp) == CBN_SELENDOK && id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST) OnTypeChange(panel);
            else if (id == kDefault && HIWORD(wp) == BN_CLICKED) OnMatchDefault(panel);
            else return FALSE;
            return TRUE;
        }
        case kStore: {
            const bool ok = CheckRows(panel, kMatchRows, 3, false);
            // The type is stored only after all three numbers have passed, so a refusal leaves it
            // alone.
            if (ok) {
                const Edited e = EditedGroup(Session(panel));
                LONG v = 0;
                if (e.match && ComboValue(panel, 1744, &v)) e.match->nType = static_cast<BYTE>(v);
            }
            // A dialog procedure hands its result to SendMessage through DWLP_MSGRESULT together
            // with a TRUE return. StorePanels reads it, and 0 stops the storing.
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, ok ? 1 : 0);
            return ok ? TRUE : FALSE;
        }
        case kRefresh:
            ApplyTexts(panel, 3);
            ShowHintText(panel, Session(panel), 147, TRUE);
            InitColorAdjustPanel(panel, Session(panel));
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kMatchHelp) ? TRUE : FALSE;
        // Clears the slot so that later loops do not send messages to a window that is gone.
        case WM_DESTROY: g_frame.panels[P147] = nullptr; return FALSE;
        default: return FALSE;
    }
}

// ---- panel 148 ----

namespace {

// The controls of one row share a topic, so help asked on the cyan label, slider or edit box opens
// 6220 alike. The zero pair ends the table.
const HelpPair kBalanceHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN, 6220}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1755, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1756, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1757, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_1774, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_1775, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA, 6230}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1760, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1761, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1762, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_1764, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_1765, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW, 6240}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1767, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1771, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1772, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_1768, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_1770, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK, 6250}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1483, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1487, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1488, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_1484, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_1485, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510}, {0, 0}};

void InitColorBalancePanel(HWND panel, const void* session) {
    const Edited e = EditedGroup(session);
    for (int i = 0; i < 4; ++i) {
        // The range has to be set before the value: a slider starts with a range of 0 to 100 and
        // would turn a stored -3 into 0.
        SetUpRow(panel, kBalanceRows[i]);
        ShowRowValue(panel, kBalanceRows[i], RowField(e, true, i));
    }
}

// Resets the four colour amounts of the selected object together and leaves its matching and
// screen settings alone.
void OnBalanceDefault(HWND panel) {
    const void* session = Session(panel);
    FocusDlgItem(panel, kDefault);
    Edited now, def;
    bool changed = false;
    if (DefaultGroups(panel, &now, &def)) changed = CopyFrom(now.balance, def.balance);
    AfterDefault(panel, session, changed, 148, true);
}

}  // namespace

INT_PTR CALLBACK ColorBalancePanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: CommonInit(panel, lp, P148); return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            // The bar is picked by row and takes no amount, so unlike the previews of panel 147
            // its picture does not depend on the slider.
            for (const SliderRow& r : kBalanceRows)
                if (static_cast<int>(item->CtlID) == r.button) DrawColorBar(item, r.picture);
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_BUTTON_2226) ReqDrawStopInfoIcon(panel, 2226, item, StopIconSlots());
            return TRUE;
        }
        case WM_HSCROLL:
            OnSlider(panel, kBalanceRows, 4, true, reinterpret_cast<HWND>(lp));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == EN_CHANGE) {
                const int i = RowOf(kBalanceRows, 4, id, false);
                if (i >= 0 && Session(panel)) StoreRow(panel, kBalanceRows[i], RowField(EditedGroup(Session(panel)), true, i), true);
                return TRUE;
            }
            if (id == kDefault && HIWORD(wp) == BN_CLICKED) {
                OnBalanceDefault(panel);
                return TRUE;
            }
            return FALSE;
        }
        case kStore: {
            // The rows store themselves while they are checked, so nothing is left to write
            // afterwards.
            const bool ok = CheckRows(panel, kBalanceRows, 4, true);
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, ok ? 1 : 0);
            return ok ? TRUE : FALSE;
        }
        case kRefresh:
            if (IsCore(Session(panel))) {
                ApplyTexts(panel, 5);
                ShowHintText(panel, Session(panel), 148, TRUE);
                InitColorBalancePanel(panel, Session(panel));
            }
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kBalanceHelp) ? TRUE : FALSE;
        case WM_DESTROY: g_frame.panels[P148] = nullptr; return FALSE;
        default: return FALSE;
    }
}

// ---- panel 149 ----

namespace {

const HelpPair kGrayHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK, 6260}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK_LIST, 6260}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN, 6270}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_LIST, 6270}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, 6280}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, 6280},
                              {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510}, {0, 0}};

struct ComboField {
    int id;
    const OptionRows* rows;
};
// The order pure black, screen, smoothing must match the array in OthersField, as both are read
// with the same index.
const ComboField kGrayCombos[3] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK_LIST, &g_pureBlack}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_LIST, &g_screens}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, &g_smoothing}};

// Null when no group is addressed; the index must be 0 to 2.
int8_t* OthersField(const Edited& e, int i) {
    if (!e.others) return nullptr;
    int8_t* f[3] = {&e.others->nPureBlack, &e.others->nScreen, &e.others->nSmoothing};
    return f[i];
}

void InitGrayScreenPanel(HWND panel, const void* session) {
    ApplyTexts(panel, 6);
    ShowHintText(panel, session, 149, TRUE);
    const Edited e = EditedGroup(session);
    for (int i = 0; i < 3; ++i) {
        const int8_t* f = OthersField(e, i);
        // The -1 only stands in for a missing field; the selection is then skipped altogether.
        FillCombo(panel, kGrayCombos[i].id, *kGrayCombos[i].rows, f ? *f : -1, f != nullptr);
    }
    // Leaves the smoothing row hidden and disabled. EnableGrayScreenPanel, reached through
    // UpdateColorPanels, brings it back where it applies, so each refresh must be followed by that
    // call.
    ShowIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2221}, FALSE);
    EnableIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2221}, FALSE);
}

// True when the constraints have marked the smoothing feature. An index of 0 counts as not
// present, and the upper bound guards the table lookup.
bool SmoothingRestricted() {
    const LONG i = ConstraintIndices.ColAdj_Smoothing;
    return ConstraintFeatureTable && i > 0 && i < ConstraintFeatureCount && ConstraintFeatureTable[i].bMarked;
}

// The control-change protocol of a combo box editing one byte.
void OnComboChange(HWND panel, int id, int8_t* field, WORD hint, HWND constraintOn) {
    const void* session = Session(panel);
    // With no group to edit, the choice is not stored; only the dialog is brought up to date.
    if (!field) {
        UpdateColorPanels(GetParent(panel), session);
        return;
    }
    const int8_t before = *field;
    LONG v = 0;
    if (ComboValue(panel, id, &v)) *field = static_cast<int8_t>(v);
    // The constraints look at the settings, so the new value is stored before they are asked and
    // is put back if they refuse. The combo box still shows the refused choice at that point, and
    // the caller refills it.
    if (Refused(DoConstraintsCore(FALSE, constraintOn, nullptr, static_cast<WORD>(id), -1, nullptr, 0))) *field = before;
    ShowHintText(panel, session, hint, TRUE);
    if (*field != before) Changed(panel, session);
    UpdateColorPanels(GetParent(panel), session);
}

// Resets pure black, screen and smoothing together, including smoothing while its row is hidden.
void OnGrayDefault(HWND panel) {
    const void* session = Session(panel);
    FocusDlgItem(panel, kDefault);
    Edited now, def;
    bool changed = false;
    if (DefaultGroups(panel, &now, &def)) changed = CopyFrom(now.others, def.others);
    AfterDefault(panel, session, changed, 149, true);
}

}  // namespace

void EnableGrayScreenPanel(HWND panel, const void* session, LONG state) {
    if (!panel) return;
    const OEMDEV* o = GetDocSettings(session);
    const ModelData* m = ProcModel();
    if (state == kShown && o) {
        ShowWindow(GetDlgItem(panel, 2221), SW_SHOW);
        const LONG scope = static_cast<int8_t>(o->ColorAdjustMFP.nMatchSettings);
        const LONG object = o->ColorAdjustMFP.nMatchType;
        // The smoothing row is offered if the model has it for single objects, if all objects are
        // edited at once, or for an object other than text and photos on a model that is not
        // Type2. Photos in the per-object scope on a model whose flag is not 1 thus get no row.
        const bool row = (m && m->ColAdj_Smoothing == 1) || scope == 0 || (!Type2() && object != 0 && object != 1);
        // Must come before the EnableIfShown calls below, which look at the visibility set here.
        ShowIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2221}, row);
        EnableIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2221}, row);
        if (scope == 1) {
            const LONG listed = ListedObject(GetParent(panel));
            if (listed >= 0) {
                // Text (object 0) gets no choice of smoothing: the row may be visible but stays
                // greyed. Photos and figures follow the constraints.
                const BOOL on = !SmoothingRestricted() && listed != 0;
                EnableIfShown(GetDlgItem(panel, 1750), on);
                EnableIfShown(GetDlgItem(panel, 1752), on);
            }
        } else {
            const BOOL on = !SmoothingRestricted();
            EnableIfShown(GetDlgItem(panel, 1750), on);
            EnableIfShown(GetDlgItem(panel, 1752), on);
        }
    } else {
        ShowWindow(GetDlgItem(panel, 2221), SW_HIDE);
    }
    // Stands last, so missing permission wins over everything enabled above.
    if (!HasChangePermission(session)) EnableIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK, 1777, 1746, 1748, 1750, 1752, kDefault}, FALSE);
}

INT_PTR CALLBACK GrayScreenPanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: CommonInit(panel, lp, P149); return FALSE;
        case WM_MEASUREITEM:
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_BUTTON_2221 || item->CtlID == IDC_COLOR_ADJUST_OBJECTS_BUTTON_2282)
                ReqDrawStopInfoIcon(panel, static_cast<int>(item->CtlID), item, StopIconSlots());
            else DrawComboItem(item);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK) {
                for (int i = 0; i < 3; ++i)
                    if (kGrayCombos[i].id == id) {
                        int8_t* f = OthersField(EditedGroup(Session(panel)), i);
                        OnComboChange(panel, id, f, 149, panel);
                        // Shows the value that was kept, which after a refusal is the old one and
                        // not the one just picked. The pointer is still good because it leads into
                        // the settings, which have not moved.
                        if (f) FillCombo(panel, id, *kGrayCombos[i].rows, *f);
                    }
                return TRUE;
            }
            if (id == kDefault && HIWORD(wp) == BN_CLICKED) {
                OnGrayDefault(panel);
                return TRUE;
            }
            return FALSE;
        }
        case kStore: {
            const Edited e = EditedGroup(Session(panel));
            for (int i = 0; i < 3; ++i) {
                LONG v = 0;
                // A box without a selection leaves its field as it was, so this panel has no
                // reason to refuse.
                if (int8_t* f = OthersField(e, i); f && ComboValue(panel, kGrayCombos[i].id, &v)) *f = static_cast<int8_t>(v);
            }
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        case kRefresh:
            InitGrayScreenPanel(panel, Session(panel));
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kGrayHelp) ? TRUE : FALSE;
        case WM_DESTROY: g_frame.panels[P149] = nullptr; return FALSE;
        default: return FALSE;
    }
}

// ---- panel 162 ----

namespace {

const HelpPair kEachHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE, 6290}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST, 6290}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH, 6300}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST, 6300}, {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510}, {0, 0}};

// Reads the figure choices from their own group and not through EditedGroup, which gives nothing
// for figures unless the model is Type2.
void InitColorEachPanel(HWND panel, const void* session) {
    ApplyTexts(panel, 7);
    ShowHintText(panel, session, 162, TRUE);
    const OEMDEV* o = GetDocSettings(session);
    FillCombo(panel, 1887, g_matchBalance, o ? o->ColorAdjustMFP.EachEtc.nMatchBalance : -1);
    FillCombo(panel, 1889, g_screenSmooth, o ? o->ColorAdjustMFP.EachEtc.nScreenSmooth : -1);
    if (!HasChangePermission(session)) EnableIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE, 1887, 1885, 1889, kDefault}, FALSE);
}

// Only the match balance list is tested, so any other id yields the screen and smoothing field.
// Callers must pass one of the two list ids.
int8_t* EachField(const void* session, int id) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return nullptr;
    return id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST ? &o->ColorAdjustMFP.EachEtc.nMatchBalance : &o->ColorAdjustMFP.EachEtc.nScreenSmooth;
}

void OnEachDefault(HWND panel) {
    const void* session = Session(panel);
    FocusDlgItem(panel, kDefault);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    bool changed = false;
    if (o && d && o->ColorAdjustMFP.nMatchSettings == 1) {
        const LONG listed = ListedObject(GetParent(panel));
        // Leaves only figures: text and photos have groups of their own, and -1 means that nothing
        // is selected. In all these cases nothing is copied.
        if (listed >= 0 && listed != 0 && listed != 1) {
            OemColorAdjustEtc def = d->ColorAdjustMFP.EachEtc;
            changed = CopyFrom(&o->ColorAdjustMFP.EachEtc, &def);
        }
    }
    AfterDefault(panel, session, changed, 162, true);
}

}  // namespace

// The state is ignored, because this panel has no stop icon to show or hide.
void EnableColorMatchPanel(HWND panel, const void* session, LONG) {
    if (panel && !HasChangePermission(session)) EnableIds(panel, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE, 1887, 1885, 1889, kDefault}, FALSE);
}

INT_PTR CALLBACK ColorMatchPanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG:
            // Does by hand what the other panels do through CommonInit, without the stop icon
            // tooltips, which this panel does not use.
            SetWindowLongPtrW(panel, DWLP_USER, lp);
            g_frame.panels[P162] = panel;
            DoConstraintsCore(FALSE, panel, nullptr, 0, -1, nullptr, 0);
            return FALSE;
        case WM_MEASUREITEM:
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: DrawComboItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && (id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST || id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST)) {
                int8_t* f = EachField(Session(panel), id);
                OnComboChange(panel, id, f, 162, g_frame.panels[P162] ? g_frame.panels[P162] : panel);
                // Puts the kept value back into the list, so a refused choice does not stay
                // visible.
                if (f) FillCombo(panel, id, id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST ? g_matchBalance : g_screenSmooth, *f);
                return TRUE;
            }
            if (id == kDefault && HIWORD(wp) == BN_CLICKED) {
                OnEachDefault(panel);
                return TRUE;
            }
            return FALSE;
        }
        case kStore:
            for (int id : {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST}) {
                LONG v = 0;
                if (int8_t* f = EachField(Session(panel), id); f && ComboValue(panel, id, &v)) *f = static_cast<int8_t>(v);
            }
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case kRefresh:
            InitColorEachPanel(panel, Session(panel));
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kEachHelp) ? TRUE : FALSE;
        case WM_DESTROY: g_frame.panels[P162] = nullptr; return FALSE;
        default: return FALSE;
    }
}

// ---- the dialog ----

namespace {

const HelpPair kFrameHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_ALL_OBJECT, 6160}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_EACH_OBJECT, 6170}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_EACH_OBJECT_LIST, 6170}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MANAGE_PROFILE, 6171}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PROFILE_DOWNLOAD, 6172}, {0, 0}};

DLGPROC PanelProc(int index) {
    switch (index) {
        case P147: return ColorAdjustPanelProc;
        case P148: return ColorBalancePanelProc;
        case P149: return GrayScreenPanelProc;
        case P162: return ColorMatchPanelProc;
        case P189: return ProfilePanelProc;
        default: return nullptr;
    }
}

// Takes the templates from the module that owns the dialog window and falls back to the driver's
// resource module when the window names none.
HMODULE Templates(HWND w) {
    auto* m = reinterpret_cast<HMODULE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
    return m ? m : ProcDialogResourceModule();
}

// Hidden panels are refreshed as well, since switching tabs only shows a panel and does not fill
// it.
void RefreshPanels() {
    for (HWND p : g_frame.panels)
        if (p) SendMessageW(p, kRefresh, 0, 0);
}

// The items point to the rows of g_objects, which ListedObject reads back. Emptying the list drops
// its selection, so SelectColorMatchObjectItem has to follow.
void FillObjects(HWND dlg) {
    HWND list = GetDlgItem(dlg, kObjects);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const OptionItem& o : g_objects.rows) {
        if (!o.szName[0]) break;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o.szText));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&o));
    }
}

void OpenFrame(HWND dlg, LPARAM lp) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    const void* session = Session(dlg);
    // Clears what an earlier dialog left, including its tab number, before the new panels register
    // themselves.
    g_frame = FrameState{};
    g_frame.dialog = dlg;
    // Keeps a copy of the settings for Cancel. It is taken before the panels are created, so
    // whatever they do to the settings while starting is undone as well.
    if (OEMDEV* saved = GetSavedDocSettings(session))
        if (const OEMDEV* o = GetDocSettings(session)) std::memcpy(saved, o, sizeof(OEMDEV));
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    const DispStringEntry* table = Table(2);
    ReplaceDlgDispString(dlg, table);
    FillObjects(dlg);
    RECT area = {};
    GetWindowRect(GetDlgItem(dlg, kArea), &area);
    POINT tl = {area.left, area.top};
    // The area is measured in screen coordinates, but child windows are placed in those of the
    // dialog. Only the corner needs converting; width and height stay the same.
    ScreenToClient(dlg, &tl);
    for (int i = 0; i < kPanels; ++i) {
        DLGPROC proc = PanelProc(i);
        if (!proc) continue;
        // WM_INITDIALOG is handled before this call returns, so the panel has already entered
        // itself in g_frame. It gets the same session pointer as the dialog.
        HWND p = CreateDialogParamW(Templates(dlg), MAKEINTRESOURCEW(kPanelIds[i]), dlg, proc, lp);
        if (p) {
            SetWindowPos(p, HWND_TOP, tl.x, tl.y, area.right - area.left, area.bottom - area.top, SWP_NOREDRAW);
            // Every panel starts hidden; UpdateColorPanels shows the right one at the end.
            ShowWindow(p, SW_HIDE);
        }
    }
    // The tabs name the panels the choice maps tabs 0, 1 and 2 to.
    HWND tab = GetDlgItem(dlg, kTab);
    for (int t = 0; t < 3; ++t) {
        const int index = ChoosePanel(session, t);
        if (!PanelProc(index)) continue;
        static const char* const kTitles[kPanels] = {"ColAdj_ColMatching", "ColAdj_IccProf", "ColAdj_ColBalance",
                                                     "ColAdj_ColOther", "ColAdj_ColEach"};
        WCHAR title[DISP_STRING_CHARS + 1] = {};
        static const char16_t* const kOwnTitles[kPanels] = {u"Color Matching", u"ICC Profiles", u"Color Balance",
                                                            u"Other Settings", u"Figures"};
        // A title that is missing or empty in the text table is replaced with the built-in one, so
        // no tab is left without a name.
        if (!FindDispStringByKey(table, kTitles[index], title, DISP_STRING_CHARS + 1) || !title[0])
            CopyWide(title, kOwnTitles[index], DISP_STRING_CHARS + 1);
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        // The tab carries its own number, which OnTabChange later reads back for ChoosePanel.
        item.lParam = t;
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)),
                     reinterpret_cast<LPARAM>(&item));
    }
    // Selecting by message sends no TCN_SELCHANGE. That is fine here, because g_frame.tab is
    // already 0 from the reset.
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    ShowColorMatchScopeRadio(dlg, session);
    // The selection must stand before UpdateColorPanels runs, since the smoothing row of panel 149
    // is decided by the selected object.
    SelectColorMatchObjectItem(dlg, session);
    RefreshPanels();
    UpdateColorPanels(dlg, session);
    if (!HasChangePermission(session)) EnableIds(dlg, {kAll, kEach, kObjects}, FALSE);
}

// Stores every panel; false when one refuses its values.
bool StorePanels() {
    // Stops at the first refusal. Panels before it have already stored their values, and those
    // after it are not asked.
    for (HWND p : g_frame.panels)
        if (p && !SendMessageW(p, kStore, 0, 0)) return false;
    return true;
}

void OnScopeOrObject(HWND dlg) {
    const void* session = Session(dlg);
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    // Comes before scope and object change, because the panels write into the group the settings
    // address at that moment. Done afterwards, the numbers of the old group would overwrite those
    // of the new one. On a refusal the radio buttons and the list go back to what the settings
    // still say.
    if (!StorePanels()) {
        ShowColorMatchScopeRadio(dlg, session);
        SelectColorMatchObjectItem(dlg, session);
        return;
    }
    const BYTE scope = o->ColorAdjustMFP.nMatchSettings, object = o->ColorAdjustMFP.nMatchType;
    if (IsDlgButtonChecked(dlg, kAll) == BST_CHECKED) o->ColorAdjustMFP.nMatchSettings = 0;
    else if (IsDlgButtonChecked(dlg, kEach) == BST_CHECKED) o->ColorAdjustMFP.nMatchSettings = 1;
    const LONG listed = ListedObject(dlg);
    // The object is remembered in the all-objects scope too. Without a selection the stored one is
    // kept.
    if (listed >= 0) o->ColorAdjustMFP.nMatchType = static_cast<BYTE>(listed);
    // The settings now address another group, so all panels are filled again before the dialog
    // decides what to show.
    RefreshPanels();
    UpdateColorPanels(dlg, session);
    // Clicking the scope or object that is already active changes nothing and marks nothing.
    if (scope != o->ColorAdjustMFP.nMatchSettings || object != o->ColorAdjustMFP.nMatchType)
        MarkEasySetChanged(dlg, session);
}

// Values typed in the panel being left are not checked here: valid ones were stored as they were
// typed, and a bad one is reported at the next StorePanels.
void OnTabChange(HWND dlg) {
    const LRESULT at = SendDlgItemMessageW(dlg, kTab, TCM_GETCURSEL, 0, 0);
    if (at < 0) return;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    SendDlgItemMessageW(dlg, kTab, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    g_frame.tab = static_cast<LONG>(item.lParam);
    UpdateColorPanels(dlg, Session(dlg));
}

// The profiles the printer holds fetched again; the panels list them (what was chosen is kept).
void OnManageProfiles(HWND dlg) {
    const void* session = Session(dlg);
    // The refresh at the end fills the controls from the settings, so anything not yet stored
    // would be lost without this. A refused value ends the action before the printer is asked.
    if (!StorePanels()) return;
    // On failure the panels are left as they are, without a refresh.
    if (!FetchResidentColorProfiles(dlg, session)) {
        MsgBoxById(dlg, 7, 154, 0, MB_OK | MB_ICONWARNING, 0, 0);
        return;
    }
    RefreshPanels();
    UpdateColorPanels(dlg, session);
}

}  // namespace

// Lets a panel whose procedure lives outside this file join the frame by its template number. A
// number not in the table does nothing, so the panel would then have neither a session nor a slot.
void RegisterColorPanel(HWND panel, LPARAM lp, WORD templateId) {
    for (int i = 0; i < kPanels; ++i)
        if (kPanelIds[i] == templateId) CommonInit(panel, lp, i);
}

// The counterpart of RegisterColorPanel, for when such a panel is destroyed; without it the slot
// would keep a dead window.
void ForgetColorPanel(WORD templateId) {
    for (int i = 0; i < kPanels; ++i)
        if (kPanelIds[i] == templateId) g_frame.panels[i] = nullptr;
}

LONG ColorListedObject(HWND dialog) { return ListedObject(dialog); }

INT_PTR CALLBACK ColorAdjustObjectsDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: OpenFrame(dlg, lp); return TRUE;
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (h && h->idFrom == static_cast<UINT_PTR>(kTab) && h->code == TCN_SELCHANGE) OnTabChange(dlg);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            const int code = HIWORD(wp);
            if ((id == kAll || id == kEach) && code == BN_CLICKED) OnScopeOrObject(dlg);
            else if (id == kObjects && code == LBN_SELCHANGE) OnScopeOrObject(dlg);
            else if (id == kDownload && code == BN_CLICKED) RunDLManager();
            else if (id == kManage && code == BN_CLICKED) OnManageProfiles(dlg);
            else if (id == IDOK) {
                // A refusal keeps the dialog open, with the focus where the panel put it. On
                // success nothing needs copying, as the panels write straight into the document
                // settings.
                if (StorePanels()) EndDialog(dlg, IDOK);
            } else if (id == IDCANCEL) {
                // Edits reach the settings while the user types, so Cancel has to put back the
                // whole copy made in OpenFrame and cannot simply close.
                if (OEMDEV* o = GetDocSettings(Session(dlg)))
                    if (const OEMDEV* saved = GetSavedDocSettings(Session(dlg))) std::memcpy(o, saved, sizeof(OEMDEV));
                EndDialog(dlg, IDCANCEL);
            } else if (id == kHelp) ShowDriverHelp(dlg, HELP_CONTEXT, 6160);
            else return FALSE;
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kFrameHelp) ? TRUE : FALSE;
        // From here on UpdateColorPanels returns at once; the panels empty their own slots.
        case WM_DESTROY: g_frame.dialog = nullptr; return FALSE;
        default: return FALSE;
    }
}

// The built-in rows are restored first, so nothing from an earlier load remains where the file
// brings no text. Rows are rewritten in place, so the pointers held by list and combo box items
// keep their addresses.
void LoadColorAdjustOptionTexts(ZpdFile* file) {
    FillDefaults();
    for (OptionRows* rows : kAllRows) LoadOptionTexts(file, rows->key, rows->rows, sizeof(OptionItem));
}
