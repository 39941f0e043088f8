// The overlay information dialog of the Stamp/Composition page: the form (or device overlay) a
// document prints, the user's imports and deletions, and the pages and placement of the form. It edits
// the sheet's settings in place; imports and deletions go to the user's stored list at once, so Cancel
// after one of them keeps the list and ends like OK.
#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "pages/document/stamp_lists.h"
#include "dialogs/presets/preset_controls.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "dialogs/overlay/form_file_dialog.h"
#include "dialogs/overlay/overlay_dialogs.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/overlay_info_ids.h"
#include "texts/message_ids.h"

namespace {

// Which of these controls exist depends on the loaded template, so a lookup by number can give
// null; ShowInfoText and ShowInfoTable return at once when their own control is absent.
constexpr int kGroup = IDC_OVERLAY_INFO_OVL_SELECT_FORM, kList = IDC_OVERLAY_INFO_OVL_SELECT_FORM_LIST,
              kImport = IDC_OVERLAY_INFO_OVL_BROWSE, kDelete = IDC_OVERLAY_INFO_OVL_DEL,
              kManage = IDC_OVERLAY_INFO_OVL_MANAGE_FORM, kDownload = IDC_OVERLAY_INFO_OVL_DOWNLOAD,
              kOther = IDC_OVERLAY_INFO_OVL_OTHER_PAGES, kList2 = IDC_OVERLAY_INFO_OVL_OTHER_PAGES_LIST,
              kInfoLabel = IDC_OVERLAY_INFO_OVL_INFO_INFO, kInfo = IDC_OVERLAY_INFO_OVL_INFO_INFO_EDIT,
              kTable = IDC_OVERLAY_INFO_OVL_INFO_INFO_VIEW, kPrintGroup = IDC_OVERLAY_INFO_OVL_PRINT_METHOD,
              kPagesLabel = IDC_OVERLAY_INFO_OVL_PAGES, kPages = IDC_OVERLAY_INFO_OVL_PAGES_LIST,
              kPlaceLabel = IDC_OVERLAY_INFO_OVL_PLACEMENT, kPlace = IDC_OVERLAY_INFO_OVL_PLACEMENT_LIST,
              kDefault = IDC_OVERLAY_INFO_OVL_DEFAULT, kLine = IDC_OVERLAY_INFO_SEPARATOR, kHelp = 9;

// A label and the control beside it share one help topic, so asking on either gives the same
// answer. The zero pair ends the table, so new rows go above it.
const HelpPair kHelpTable[] = {{kGroup, 4052},
                               {kList, 4053},
                               {kPrintGroup, 4022},
                               {kInfoLabel, 4100},
                               {kInfo, 4100},
                               {kDelete, 4070},
                               {kImport, 4060},
                               {kPagesLabel, 4030},
                               {kPages, 4030},
                               {kPlaceLabel, 4040},
                               {kPlace, 4040},
                               {kManage, 4142},
                               {kDownload, 4144},
                               {kDefault, 4130},
                               {kOther, 4150},
                               {kList2, 4054},
                               {kTable, 4101},
                               {kLine, DWORD(-1)},
                               {0, 0}};
// The controls Enable turns off when the session has no permission to change settings. It does so
// as its last step, so this overrides what the list and the selection would allow.
const int kPermissionSet[] = {kGroup,      kList,       kInfoLabel, kInfo,       kDelete, kImport,
                              kPrintGroup, kPagesLabel, kPages,     kPlaceLabel, kPlace,  kDefault};

// One State lives as long as the dialog: adopted at WM_INITDIALOG, released at WM_DESTROY. The
// selections are kept as keys, not as pointers or positions, so they can be found again after the
// lists are reloaded and refilled.
struct State {
    SheetPage* session = nullptr;
    HWND dialog = nullptr;
    // 119 shows one form with its information as text, 212 has a second list for the other pages
    // and a table, and 195 shows the device's overlays.
    WORD templateId = 119;
    bool forms = true;         // the user's form files (templates 119 and 212), not the device's overlays
    // Also set when the overlay manager closes with OK. OnCancel reads it to decide how much of
    // the settings it may put back.
    bool listChanged = false;  // a form was imported or deleted
    // The first-page and other-pages entries: a form's path, or a device overlay's name and location.
    std::u16string selected, selected2p;
};

using popupkit::Model;
// Can be null, which callers that use the result test first. Writes through it change the sheet's
// settings directly; Cancel undoes them from the copy Init stored.
OEMDEV* Settings(const State& s) { return GetDocSettings(s.session); }
bool Two(const State& s) { return s.templateId == 212; }
HWND Item(const State& s, int id) { return GetDlgItem(s.dialog, id); }

std::u16string KeyOf(const OverlayForm& f) { return f.szPath; }
// The name alone is not enough, since the same name can stand at two locations. The low six bits
// of the location become one character after the bar: location 2 gives "NAME|2" and location 10
// gives "NAME|:", so each of the 64 values stays distinct.
std::u16string KeyOf(const DeviceForm& d) {
    WCHAR text[80] = {};
    // The buffer is zeroed and longer than the 48 characters allowed here, so the text stays
    // terminated whatever the conversion writes.
    MultiByteToWideChar(CP_ACP, 0, d.szName, -1, text, 48);
    return std::u16string(text) + u"|" + std::u16string(1, static_cast<char16_t>(u'0' + (d.nLocation & 0x3F)));
}

// Ignores case, for paths that may be spelled differently from the list's own. Keys taken from the
// session's lists are compared exactly instead. An empty first path matches nothing, not even
// another empty one.
bool SamePath(const std::u16string& a, const std::u16string& b) {
    return !a.empty() && lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// The key of the entry behind a list item; empty for none.
std::u16string ItemKey(const State& s, HWND list, LRESULT i) {
    // A position of -1, which LB_GETCURSEL gives for no selection, is answered without asking the
    // list. The item data is a pointer whose type depends on s.forms, so the cast below must agree
    // with what FillList stored.
    const LRESULT data = i >= 0 ? SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) : LB_ERR;
    if (data == LB_ERR || data == 0) return {};
    return s.forms ? KeyOf(*reinterpret_cast<const OverlayForm*>(data))
                   : KeyOf(*reinterpret_cast<const DeviceForm*>(data));
}

// The result points into the session's lists, so look it up again after ReloadSheetOverlayForms
// rather than keeping it. An empty key or missing lists give null.
const OverlayForm* FormOfKey(const State& s, const std::u16string& key) {
    const OverlayFormList* forms = SheetOverlayForms(s.session);
    if (!forms || key.empty()) return nullptr;
    // Shared forms come first, as in FillList. A path present in both lists therefore gives the
    // shared entry, and with it a disabled Delete button.
    for (const auto* v : {&forms->shared, &forms->own})
        for (const OverlayForm& f : *v)
            if (f.szPath == key) return &f;
    return nullptr;
}

// Applies the same bListed filter as FillList, so a key cannot lead to an overlay that the list
// leaves out.
const DeviceForm* DeviceOfKey(const State& s, const std::u16string& key) {
    const OverlayFormList* forms = SheetOverlayForms(s.session);
    if (!forms || key.empty()) return nullptr;
    for (const DeviceForm& d : forms->device)
        if (d.bListed && KeyOf(d) == key) return &d;
    return nullptr;
}

// Gives -1 for an empty or unknown key. Passed on to LB_SETCURSEL, that value clears the
// selection, which is what the callers want for an entry that is gone.
LRESULT IndexOfKey(const State& s, HWND list, const std::u16string& key) {
    if (key.empty()) return -1;
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i)
        if (ItemKey(s, list, i) == key) return i;
    return -1;
}

void Changed(const State& s) {
    SendMessageW(GetParent(s.dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(s.dialog), 0);
    MarkEasySetChanged(s.dialog, s.session);
}

void Preview(const State& s) { RefreshPreviewPane(GetParent(s.dialog)); }

// ---- the lists ----

void AddEntry(HWND list, const WCHAR* text, const void* data) {
    // The row's data must go to the position LB_ADDSTRING returns, which is not the end if the
    // list sorts. Both of its error values are negative, so a failed row gets no data.
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(data));
}

// Each row points at an entry of the session's lists. After a reload the lists must therefore be
// filled again before ItemKey reads a row.
void FillList(const State& s, HWND list) {
    if (!list) return;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const OverlayFormList* forms = SheetOverlayForms(s.session);
    if (!forms) return;
    WCHAR text[400];
    if (s.forms) {
        for (const auto* v : {&forms->shared, &forms->own})
            for (const OverlayForm& f : *v) OverlayFormText(f, text, 400), AddEntry(list, text, &f);
    } else {
        for (const DeviceForm& d : forms->device)
            if (d.bListed) DeviceFormText(d, text, 400), AddEntry(list, text, &d);
    }
}

// Filling drops the selection and sets none, so a caller must select a row afterwards, by
// SelectKeys or by itself.
void FillLists(State& s) {
    FillList(s, Item(s, kList));
    if (Two(s)) FillList(s, Item(s, kList2));
}

// A key that is no longer listed leaves its list without a selection, but the key itself stays in
// the state.
void SelectKeys(State& s) {
    SendMessageW(Item(s, kList), LB_SETCURSEL, static_cast<WPARAM>(IndexOfKey(s, Item(s, kList), s.selected)), 0);
    if (Two(s))
        SendMessageW(Item(s, kList2), LB_SETCURSEL, static_cast<WPARAM>(IndexOfKey(s, Item(s, kList2), s.selected2p)),
                     0);
}

// ---- the pages and placement combos ----

void FillPages(State& s) { stampkit::Fill(s.dialog, kPages, stampkit::ListRows("Ovl_Pages")); }

// Follows each FillPages in this dialog, so the refilled combo shows the stored row. The placement
// combo is filled only for forms, so it is selected only for them.
void SelectCombos(State& s) {
    const OEMDEV* o = Settings(s);
    if (!o) return;
    stampkit::Select(s.dialog, kPages, o->nOverlay);
    if (s.forms) stampkit::Select(s.dialog, kPlace, o->nFormLaying);
}

// ---- the information ----

const char* const kLabelKeys[7] = {"OvlInfo_FormName",    "OvlInfo_FileName", "OvlInfo_Folder",    "OvlInfo_Paper",
                                   "OvlInfo_Orientation", "OvlInfo_Color",    "OvlInfo_Resolution"};
// The index is shared by the keys, these texts and the values in FormInformation. Index 2 ends the
// part about the file's place and index 5 is colour, which may be left out; a new line must keep
// all these places in step.
const char16_t* const kLabelTexts[7] = {u"Overlay Name:", u"File Name:", u"Folder:",    u"Paper Size:",
                                        u"Orientation:",  u"Color:",     u"Resolution:"};

bool ShowsColor() {
    const ModelData* m = Model();
    return m && m->OverlayInfoColor == 1;
}

void ShowInfoText(State& s) {
    if (!Item(s, kInfo)) return;
    std::u16string text;
    if (const OverlayForm* f = FormOfKey(s, s.selected)) {
        FormInfoLine lines[7];
        int n = 0;
        // A file that cannot be read still yields its labels with empty values, while no chosen
        // form leaves the whole box empty. The tab between label and value meets the tab stop Init
        // sets.
        FormInformation(f->szPath, ShowsColor(), lines, &n);
        for (int i = 0; i < n; ++i) {
            text += lines[i].label + u"\t" + lines[i].value + u"\r\n";
            // Index 2 is the folder with or without the colour line, since colour comes later in
            // the order.
            if (i == 2) text += u"\r\n";  // the place of the file, apart from what it holds
        }
    }
    SetDlgItemTextW(s.dialog, kInfo, text.c_str());
}

// A fresh device context does not carry the control's font, so that font is selected before
// measuring, and the old one is put back before the context is released. Without a context the
// width is 0.
int TextWidth(HWND window, const WCHAR* text) {
    HDC dc = GetDC(window);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

int WidestLabel(HWND window) {
    int widest = 0;
    for (int i = 0; i < 7; ++i) {
        // Skips the same line as FormInformation, so a label that is not shown cannot widen the
        // column.
        if (i == 5 && !ShowsColor()) continue;
        const int w = TextWidth(window, OverlayInfoLabel(kLabelKeys[i], kLabelTexts[i]));
        if (w > widest) widest = w;
    }
    return widest;
}

// Inserts a column or updates an existing one with the same values. The control copies the title
// during the call, so a caller's temporary string is enough, and the cast only satisfies the
// structure's type.
void SetColumn(HWND table, int column, int width, const WCHAR* title, bool insert) {
    LVCOLUMNW c = {};
    c.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.cx = width;
    c.pszText = const_cast<LPWSTR>(title);
    c.iSubItem = column;
    SendMessageW(table, insert ? LVM_INSERTCOLUMNW : LVM_SETCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&c));
}

void ShowHeader(HWND table, bool show) {
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(table, LVM_GETHEADER, 0, 0)))
        ShowWindow(header, show ? SW_SHOW : SW_HIDE);
}

// The text of an option row of "Ovl_Pages" by its name.
std::u16string PagesText(const char* name) {
    // The comparison is bounded by the field's size, so a name that fills the field without a
    // terminator is not read past its end.
    for (const OptionItem* r : stampkit::ListRows("Ovl_Pages"))
        if (std::strncmp(r->szName, name, sizeof r->szName) == 0) {
            // The zeroed buffer supplies the terminator as long as the field holds at most 48
            // characters. A wider field needs a larger buffer, also where ShowInfoTable and
            // FormPaperName make the same copy.
            WCHAR text[49] = {};
            std::memcpy(text, r->szText, sizeof r->szText);
            return text;
        }
    return {};
}

void ShowInfoTable(State& s) {
    HWND table = Item(s, kTable);
    if (!table) return;
    const OverlayForm* first = FormOfKey(s, s.selected);
    SendMessageW(table, LVM_DELETEALLITEMS, 0, 0);
    if (!first) {
        // Deletes column 0 until the control reports failure. With no columns left, the next
        // chosen form finds the header empty and inserts them again instead of updating them.
        while (SendMessageW(table, LVM_DELETECOLUMN, 0, 0)) {}
        ShowHeader(table, false);
        return;
    }
    ShowHeader(table, true);
    RECT client = {};
    GetClientRect(table, &client);
    // The label column takes the widest label plus 12 pixels, the values share the rest. With 301
    // pixels and a widest label of 88 that is 100 and 201; two forms then get 100 and 101, so an
    // odd pixel is not lost.
    const int width0 = WidestLabel(table) + 12, rest = client.right - width0;
    HWND header = reinterpret_cast<HWND>(SendMessageW(table, LVM_GETHEADER, 0, 0));
    const bool empty = !header || SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) <= 0;
    // Read from the check box, not from bEnable2p, so callers must bring the box up to date before
    // they show the information.
    const bool other = IsDlgButtonChecked(s.dialog, kOther) == BST_CHECKED;
    std::u16string title1;
    if (const OptionItem* r = stampkit::Selected(s.dialog, kPages)) {
        WCHAR text[49] = {};
        std::memcpy(text, r->szText, sizeof r->szText);
        title1 = text;
        // The title says what the first form covers. The first-page row borrows the text of
        // "Ovl_FirstPageOnly"; all pages becomes the first page when another form serves the
        // others; any other row keeps its own text.
        if (std::strncmp(r->szName, "Ovl_FirstPage", sizeof r->szName) == 0)
            title1 = PagesText("Ovl_FirstPageOnly");
        else if (std::strncmp(r->szName, "Ovl_AllPage", sizeof r->szName) == 0 && other)
            title1 = OverlayInfoLabel("OvlInfo_FirstPage", u"FirstPage");
    }
    const std::u16string title2 = other ? OverlayInfoLabel("OvlInfo_OtherPages", u"OtherPages") : u"";
    SetColumn(table, 0, width0, u"", empty);
    SetColumn(table, 1, other ? rest / 2 : rest, title1.c_str(), empty);
    // Without a second form the third column stays but has width 0. The table thus has three
    // columns whenever a form is shown, and later calls only need to update them.
    SetColumn(table, 2, other ? rest - rest / 2 : 0, title2.c_str(), empty);
    FormInfoLine lines[7], lines2[7];
    int n = 0, n2 = 0;
    FormInformation(first->szPath, ShowsColor(), lines, &n);
    const OverlayForm* second = other ? FormOfKey(s, s.selected2p) : nullptr;
    if (second) FormInformation(second->szPath, ShowsColor(), lines2, &n2);
    for (int i = 0; i < n; ++i) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(lines[i].label.c_str());
        // The control returns the row it used, and the value texts below must go to that row. A
        // row that fails to insert is skipped with its values.
        const LRESULT at = SendMessageW(table, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        if (at < 0) continue;
        item.iItem = static_cast<int>(at);
        item.iSubItem = 1;
        item.pszText = const_cast<LPWSTR>(lines[i].value.c_str());
        SendMessageW(table, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
        // Both calls of FormInformation use the same colour setting, so line i means the same
        // thing in each. Without a second form n2 is 0 and the third column gets no text.
        if (i < n2) {
            item.iSubItem = 2;
            item.pszText = const_cast<LPWSTR>(lines2[i].value.c_str());
            SendMessageW(table, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
        }
    }
    SendMessageW(table, LVM_ENSUREVISIBLE, 0, FALSE);
}

void ShowInformation(State& s) {
    if (!s.forms) return;
    if (Two(s))
        ShowInfoTable(s);
    else
        ShowInfoText(s);
}

// ---- enabling ----

void EnableShown(HWND dlg, int id, bool on) {
    // Shown by its own style: the dialog itself is not visible yet while it starts.
    if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on && (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE);
}

// Works everything out afresh from the list, the chosen key, the check box and the permission, so
// it has to run after any of them changes.
void Enable(State& s) {
    const bool any = SendMessageW(Item(s, kList), LB_GETCOUNT, 0, 0) > 0;
    for (int id : {kGroup, kList, kPagesLabel, kPages, kPlaceLabel, kPlace}) EnableShown(s.dialog, id, any);
    bool shared = false;
    if (s.forms)
        if (const OverlayForm* f = FormOfKey(s, s.selected)) shared = f->bShared != FALSE;
    // A shared form is not the user's own entry, so the user cannot delete it. Device overlays
    // never set shared here.
    EnableShown(s.dialog, kDelete, any && !shared);
    if (Two(s)) {
        EnableShown(s.dialog, kOther, any);
        EnableShown(s.dialog, kList2, any && IsDlgButtonChecked(s.dialog, kOther) == BST_CHECKED);
    }
    if (!HasChangePermission(s.session))
        for (int id : kPermissionSet) EnableShown(s.dialog, id, false);
}

// ---- storing ----

// The list positions into the settings (OK's first step); 212 without a second form turns it off.
void StoreSelections(State& s) {
    OEMDEV* o = Settings(s);
    if (!o) return;
    o->nFormListPos = static_cast<SHORT>(SendMessageW(Item(s, kList), LB_GETCURSEL, 0, 0));
    // Here -1 means no choice. A position beyond the range of SHORT, such as 40000, turns into
    // -25536 in the cast and is stored as -1 too.
    if (o->nFormListPos < 0) o->nFormListPos = -1;
    if (!Two(s)) return;
    const LRESULT second = SendMessageW(Item(s, kList2), LB_GETCURSEL, 0, 0);
    o->nFormListPos2p = static_cast<SHORT>(second < 0 ? -1 : second);
    if (second < 0 && o->bEnable2p) {
        o->bEnable2p = 0;
        // The setting is cleared first so that the constraints see the new value. The combo is
        // refilled and selected after them, as they may alter the settings it shows.
        DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
        CheckDlgButton(s.dialog, kOther, BST_UNCHECKED);
        FillPages(s);
        SelectCombos(s);
    }
}

void OnListChoice(State& s, bool second) {
    HWND list = Item(s, second ? kList2 : kList);
    // The key is stored before anything else because ShowInformation and Enable look the form up
    // by it. The position reaches the settings later, through StoreSelections.
    const std::u16string key = ItemKey(s, list, SendMessageW(list, LB_GETCURSEL, 0, 0));
    (second ? s.selected2p : s.selected) = key;
    ShowInformation(s);
    DoConstraintsCore(FALSE, s.dialog, nullptr, static_cast<WORD>(second ? kList2 : kList), -1, nullptr, 0);
    Enable(s);
}

// The member must be a single byte, as it is handed to ChangeValue with a size of 1. The callback
// selects both combos from the settings, so they follow the value that is stored there.
void OnCombo(State& s, int id, BYTE* member) {
    const OptionItem* row = stampkit::Selected(s.dialog, id);
    if (!row) return;
    const ChangeOutcome out =
        ChangeValue(PopupRoad(s.dialog, s.session, nullptr, static_cast<WORD>(id)), Member{member, 1},
                    static_cast<BYTE>(row->nValue), [&s](HWND, SheetPage*) { SelectCombos(s); });
    if (out.changed) Changed(s);
    // The page choice appears in a column title of the table, while the placement does not appear
    // in the information.
    if (id == kPages) ShowInformation(s);
    Enable(s);
    Preview(s);
}

// By the time the click arrives the box already has its new state, so that state is the value to
// store. The callback sets the box from bEnable2p again, so box and setting agree.
void OnOtherPages(State& s) {
    OEMDEV* o = Settings(s);
    if (!o) return;
    const ChangeOutcome out =
        ChangeValue(PopupRoad(s.dialog, s.session, nullptr, kOther), OEM_MEMBER(o, bEnable2p),
                    IsDlgButtonChecked(s.dialog, kOther) == BST_CHECKED ? 1 : 0,
                    [o](HWND d, SheetPage*) { CheckDlgButton(d, kOther, o->bEnable2p ? BST_CHECKED : BST_UNCHECKED); });
    if (out.changed) {
        FillPages(s);
        SelectCombos(s);
        Changed(s);
    }
    ShowInformation(s);
    Enable(s);
    Preview(s);
}

// The three names, vendor, printer and driver, open the user's stored list. Taking the arrays by
// reference keeps a caller from passing a shorter buffer; on false the names must not be used.
bool StoreNames(const State& s, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]) {
    HANDLE h = GetSessionPrinter(s.session);
    return h && GetPrinterName(h, printer, MAX_PATH) && GetDriverName(h, driver);
}

void OnImport(State& s) {
    WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!StoreNames(s, printer, driver)) return;
    auto request = std::make_unique<FormFileRequest>();
    // Zeroing leaves the path and name empty when no form is chosen; otherwise the file dialog is
    // given the current form to start from.
    std::memset(request.get(), 0, sizeof(FormFileRequest));
    request->dwMode = 1;
    request->pVendor = ProcVendorKeyName();
    request->pPrinterName = printer;
    request->pDriverName = driver;
    request->hwndOwner = s.dialog;
    if (const OverlayForm* f = FormOfKey(s, s.selected)) {
        CopyWide(request->szPath, f->szPath, MAX_PATH);
        WCHAR name[65] = {};
        // The ANSI name is preferred and the wide one used only if it is empty. The buffer has one
        // zeroed place more than the 64 characters converted, so the name stays terminated.
        if (f->szNameA[0])
            MultiByteToWideChar(CP_ACP, 0, f->szNameA, -1, name, 64);
        else
            CopyWide(name, f->szNameW, 64);
        CopyWide(request->szFormName, name, 64);
    }
    if (GetFormFileName(request.get())) {
        // Set for any file chosen, even one already listed. A later Cancel then ends with IDOK and
        // leaves the new list position in the settings.
        s.listChanged = true;
        HWND list = Item(s, kList);
        const std::u16string chosen = request->szPath;
        LRESULT found = -1;
        // Ignoring case keeps the same file from being added twice: C:\Forms\A.frm finds the row
        // of c:\forms\a.frm, and that row is selected instead.
        for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n && found < 0; ++i)
            if (SamePath(ItemKey(s, list, i), chosen)) found = i;
        if (found >= 0) {
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            StoreSelections(s);
            s.selected = ItemKey(s, list, found);
        } else if (FormList* stored = OpenFormList(ProcVendorKeyName(), printer, driver)) {
            // A file that is not a form file is not added, and no message says so.
            FormListEntry* added = AddFormListEntry(stored, chosen.c_str());
            if (added) SaveFormList(stored);
            CloseFormList(stored);
            // The stored list is closed by now, so the entry may only be tested for null here, not
            // read.
            if (added) {
                // The order matters: the session's lists are reloaded, then the list boxes filled
                // with pointers to the new entries, and only then can a row be selected and its
                // key read.
                ReloadSheetOverlayForms(GetParent(s.dialog), s.session);
                FillLists(s);
                // FillList puts the user's own forms after the shared ones, so the last row is
                // taken as the new form.
                const LRESULT last = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1;
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
                StoreSelections(s);
                s.selected = ItemKey(s, list, last);
                // The first import into an empty dialog also serves as the form for the other
                // pages, while an earlier choice there is kept.
                if (s.selected2p.empty()) s.selected2p = s.selected;
                if (Two(s))
                    SendMessageW(Item(s, kList2), LB_SETCURSEL,
                                 static_cast<WPARAM>(IndexOfKey(s, Item(s, kList2), s.selected2p)), 0);
            }
        }
        ShowInformation(s);
    }
    Changed(s);
    Enable(s);
    Preview(s);
}

// Takes the entry out of the user's stored list; true when it was there.
bool RemoveStored(State& s, const std::u16string& key) {
    WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!StoreNames(s, printer, driver)) return false;
    bool removed = false;
    if (s.forms) {
        FormList* stored = OpenFormList(ProcVendorKeyName(), printer, driver);
        if (!stored) return false;
        // The loop must end with the removal, because stepping on would read pNext from the freed
        // entry. The list is saved only if something was removed, but closed either way.
        for (FormListEntry* e = stored->pFirst; e; e = e->pNext)
            if (SamePath(e->pszPath, key)) {
                removed = RemoveFormListEntry(stored, e) != FALSE;  // frees the entry
                break;
            }
        if (removed) SaveFormList(stored);
        CloseFormList(stored);
    } else if (const DeviceForm* d = DeviceOfKey(s, key)) {
        DevOverlayList* stored = OpenDevOverlayList(ProcVendorKeyName(), printer, driver);
        if (!stored) return false;
        // The name and location are read from an entry of the session's lists, so this must happen
        // before OnDelete reloads them.
        if (DevOverlayListEntry* e = FindDevOverlayEntry(stored, d->szName, d->nLocation))
            removed = RemoveDevOverlayEntry(stored, e) != FALSE;
        if (removed) SaveDevOverlayList(stored);
        CloseDevOverlayList(stored);
    }
    return removed;
}

void OnDelete(State& s) {
    HWND list = Item(s, kList);
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at < 0) return;
    const std::u16string key = ItemKey(s, list, at);
    WCHAR file[MAX_PATH] = {}, name[80] = {};
    if (s.forms) {
        const OverlayForm* f = FormOfKey(s, key);
        // The same rule as in Enable, kept here as well so that a shared form is refused even if
        // the command arrives while the button should be off.
        if (!f || f->bShared) return;
        // Moves past each slash of either kind, so D:\forms\letter.frm leaves letter.frm and a
        // path without a slash is used whole.
        const WCHAR* leaf = f->szPath;
        for (const WCHAR* p = f->szPath; *p; ++p)
            if (*p == u'\\' || *p == u'/') leaf = p + 1;
        CopyWide(file, leaf, MAX_PATH);
        WCHAR display[65] = {};
        if (f->szNameA[0])
            MultiByteToWideChar(CP_ACP, 0, f->szNameA, -1, display, 64);
        else
            CopyWide(display, f->szNameW, 64);
        // At most 64 characters plus the brackets and the terminator make 67, which fits the 80 of
        // the buffer.
        if (display[0]) wsprintfW(name, u"(%s)", display);
    } else if (const DeviceForm* d = DeviceOfKey(s, key)) {
        MultiByteToWideChar(CP_ACP, 0, d->szName, -1, file, 48);
        WCHAR comment[64] = {};
        MultiByteToWideChar(CP_ACP, 0, d->szComment, -1, comment, 63);
        if (comment[0]) wsprintfW(name, u"(%s)", comment);
    }
    if (MsgBoxByIdEx(s.dialog, MSG_CONFIRM_DELETION, MSG_DELETED_FOR_GOOD, MSG_DELETE_OVERLAY_FORM,
                     MB_ICONQUESTION | MB_YESNO, file, name) == IDNO)
        return;
    s.listChanged = true;
    RemoveStored(s, key);
    ReloadSheetOverlayForms(GetParent(s.dialog), s.session);
    FillLists(s);
    OEMDEV* o = Settings(s);
    if (SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) {
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        if (Two(s)) {
            HWND list2 = Item(s, kList2);
            // Looks for the key because deletion moves rows: with A, B and C listed and C chosen,
            // deleting A takes C from position 2 to 1. If the deleted form was the one chosen
            // here, the first row takes its place.
            LRESULT keep = IndexOfKey(s, list2, s.selected2p);
            if (keep < 0) keep = 0;
            SendMessageW(list2, LB_SETCURSEL, static_cast<WPARAM>(keep), 0);
            s.selected2p = ItemKey(s, list2, keep);
            if (o) o->bEnable2p = 0;
            DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
            CheckDlgButton(s.dialog, kOther, BST_UNCHECKED);
            FillPages(s);
            SelectCombos(s);
        }
        SetFocus(list);
        s.selected = ItemKey(s, list, 0);
    } else {
        s.selected.clear();
        s.selected2p.clear();
        // The settings also hold an overlay's name and source for the device. With no overlay left
        // they are cleared or set to the default, so the document does not go on naming one that
        // is gone.
        if (!s.forms && o) {
            std::memset(o->szOvlFname_PS, 0, sizeof o->szOvlFname_PS);
            const OEMDEV* def = GetDefaultSettings(Model(), s.session);
            o->dwOvlSrcType = def ? def->dwOvlSrcType : 0;
        }
        // Enable is about to turn off the empty list and the Delete button, and a disabled control
        // must not keep the focus or the keyboard stops working. It moves to the button that can
        // bring in new entries.
        SetFocus(Item(s, s.forms ? kImport : kManage));
    }
    ShowInformation(s);
    // Runs after the rows are selected, since it takes the positions from the list boxes; an empty
    // list stores -1.
    StoreSelections(s);
    Changed(s);
    Enable(s);
    Preview(s);
}

void OnManage(State& s) {
    WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!StoreNames(s, printer, driver)) return;
    DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), printer, driver);
    if (!list) return;
    const ModelData* m = Model();
    const WORD id = m && m->PrinterOverlay_MgrType == 2 ? 194 : 127;
    // The manager dialog edits this open list, which stays owned here. The pointer is taken back
    // before the list is closed, and only OK saves the edits.
    SetManagedOverlayList(list);
    const LONG answer =
        MyDialogBox(ProcDialogResourceModule(), s.dialog, id, OverlayFormDlgProc, reinterpret_cast<LPARAM>(s.session));
    SetManagedOverlayList(nullptr);
    if (answer == IDOK) SaveDevOverlayList(list);
    CloseDevOverlayList(list);
    if (answer != IDOK) return;
    s.listChanged = true;
    ReloadSheetOverlayForms(GetParent(s.dialog), s.session);
    FillLists(s);
    // Positions may have shifted in the manager, so both selections are found again by key.
    SelectKeys(s);
    SelectCombos(s);
    Changed(s);
    Enable(s);
    Preview(s);
}

void OnDownload(State& s) {
    if (!RunDLManager())
        MsgBoxById(s.dialog, MSG_CONFIRMATION, MSG_DOWNLOAD_MANAGER_NOT_STARTED, 0, MB_ICONWARNING | MB_OK, 0, 0);
    Preview(s);
}

void OnDefault(State& s) {
    SetFocus(Item(s, kDefault));
    OEMDEV* o = Settings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s.session);
    if (!o || !d) return;
    // Compared before the assignments below, which would otherwise make the two sides equal. The
    // chosen forms are not among the defaults restored and stay selected.
    const bool changed = o->nOverlay != d->nOverlay || o->nFormLaying != d->nFormLaying || o->bEnable2p != d->bEnable2p;
    o->nOverlay = d->nOverlay;
    o->nFormLaying = d->nFormLaying;
    o->bEnable2p = d->bEnable2p;
    // The box is set before Enable, which reads it to decide on the second list.
    CheckDlgButton(s.dialog, kOther, o->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
    if (s.forms) stampkit::Select(s.dialog, kPlace, o->nFormLaying);
    Enable(s);
    if (changed) {
        DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
        FillPages(s);
        SelectCombos(s);
        ShowInformation(s);
        Changed(s);
    }
    Preview(s);
}

bool OnOk(State& s) {
    StoreSelections(s);
    OEMDEV* o = Settings(s);
    const OptionItem* pages = stampkit::Selected(s.dialog, kPages);
    const OptionItem* place = s.forms ? stampkit::Selected(s.dialog, kPlace) : nullptr;
    // A combo without a selected row refuses OK, and the dialog stays open. The placement is
    // required only for forms, since the device template does not fill that combo.
    if (!o || !pages || (s.forms && !place)) return false;
    o->nOverlay = static_cast<BYTE>(pages->nValue);
    if (place) o->nFormLaying = static_cast<BYTE>(place->nValue);
    return true;
}

void OnCancel(State& s) {
    OEMDEV* o = Settings(s);
    const OEMDEV* saved = GetSavedDocSettings(s.session);
    if (o && saved) {
        // With the lists unchanged the whole saved copy goes back. After a change only pages,
        // placement and the other-pages switch do: the old positions belong to the old list, and
        // after deleting row 0 a saved position 2 would name a different form.
        if (!s.listChanged) {
            *o = *saved;
        } else {
            o->nOverlay = saved->nOverlay;
            o->nFormLaying = saved->nFormLaying;
            o->bEnable2p = saved->bEnable2p;
        }
    }
    EndDialog(s.dialog, s.listChanged ? IDOK : IDCANCEL);
}

void Init(State& s) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(s);
    // Must come before the check of the chosen forms and the constraints below, which can change
    // the settings. Cancel returns to what was there when the dialog opened.
    if (OEMDEV* saved = GetSavedDocSettings(s.session))
        if (o) *saved = *o;
    const DispStringEntry* table = FindDispTable("Dlg_OverlayInfo");
    ApplyCmnItemDispStrings(s.dialog, FindDispTable("Property_0"));
    // Applied after the common texts, so the dialog's own table has the last word.
    if (table) ReplaceDlgDispString(s.dialog, table);
    s.listChanged = false;
    CreateStopIconToolTips(s.dialog);
    StoreStopIconRect(s.dialog, StopIconSlots());
    if (HWND info = Item(s, kInfo)) {
        // The dialog's own horizontal base unit: four dialog units in pixels.
        RECT unit = {0, 0, 4, 8};
        MapDialogRect(s.dialog, &unit);
        const int baseX = unit.right > 0 ? unit.right : LOWORD(GetDialogBaseUnits());
        // Tab stops are set in dialog units, four to a base unit, and 4 units are added as a gap.
        // A label of 90 pixels with a base unit of 6 gives 60 + 4 = 64, which is 96 pixels.
        INT stop = (WidestLabel(info) * 4) / baseX + 4;
        SendMessageW(info, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    }
    if (HWND t = Item(s, kTable)) ShowHeader(t, false);
    // A chosen form whose stored value or file is gone is replaced first.
    if (s.forms && o) CheckChosenOverlayForms(GetParent(s.dialog), s.session);
    FillLists(s);
    FillPages(s);
    if (s.forms) stampkit::Fill(s.dialog, kPlace, stampkit::ListRows("Ovl_Placement"));
    // The entries the page showed: the settings' positions.
    if (o) {
        // The only place where stored positions are turned into keys, so the lists must be filled
        // by now. A position of -1 gives an empty key; from here on the keys lead.
        s.selected = ItemKey(s, Item(s, kList), o->nFormListPos);
        if (Two(s)) s.selected2p = ItemKey(s, Item(s, kList2), o->nFormListPos2p);
    }
    // Enable does not touch this button, so the state set here lasts while the dialog is open.
    if (!s.forms) EnableWindow(Item(s, kDownload), IsInstalledDLManager() ? TRUE : FALSE);
    DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
    SelectKeys(s);
    CheckDlgButton(s.dialog, kOther, o && o->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
    SelectCombos(s);
    ShowInformation(s);
    // The first run came before any row was selected; this one runs with the selections and the
    // check box in place, and Enable follows it.
    DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
    Enable(s);
    if (m && m->PrinterOverlay_DLMgr == 0) ShowWindow(Item(s, kDownload), SW_HIDE);
}

void DrawListEntry(const State& s, const DRAWITEMSTRUCT* item) {
    const ModelData* m = Model();
    // Windows sends an item number of -1 to draw the focus of an empty list. There is no entry
    // behind it, so the data must not be used as a pointer.
    const auto* f = item->itemID == static_cast<UINT>(-1) || !item->itemData
                        ? nullptr
                        : reinterpret_cast<const OverlayForm*>(item->itemData);
    DrawFormListItem(item, s.forms && m && m->Overlay_Shared == 1 && f, f && f->bShared);
}

void DrawCombo(const State& s, const DRAWITEMSTRUCT* item) {
    // A combo with nothing selected is drawn with item -1, and a row without valid data gives
    // CB_ERR; either way there is no option to read.
    const auto* row = item->itemID == static_cast<UINT>(-1) || item->itemData == static_cast<ULONG_PTR>(CB_ERR)
                          ? nullptr
                          : reinterpret_cast<const OptionItem*>(item->itemData);
    // Only the drawn text differs. The row keeps its own name, so a lookup by selection still
    // finds "Ovl_FirstPage", and the title in ShowInfoTable uses the same borrowed text.
    if (Two(s) && item->CtlID == static_cast<UINT>(kPages) && row &&
        std::strncmp(row->szName, "Ovl_FirstPage", sizeof row->szName) == 0) {
        // Template 212 names the first page's own item for what it does there.
        const std::u16string text = PagesText("Ovl_FirstPageOnly");
        DrawItemBackground(item);
        DrawIconTextItem(item, row->nValueHigh ? row->wMarker : 0, text.c_str());
        if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
        return;
    }
    stampkit::DrawOption(item);
}

// The information table: column 0 on the button face, selection refused.
LRESULT TableNotice(const NMHDR* h) {
    if (h->code == LVN_ITEMCHANGING) return TRUE;
    if (h->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(h));
    switch (cd->nmcd.dwDrawStage) {
        // Each answer asks for the next finer stage. Without both of them the control would not
        // report single cells, and the colours below could not be set.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            // Both colours are set explicitly, because a colour given for one cell carries over to
            // the next in the row. CDRF_NEWFONT then tells the control that the attributes
            // changed.
            if (cd->iSubItem == 0)
                cd->clrTextBk = GetSysColor(COLOR_BTNFACE);
            else
                cd->clrTextBk = GetSysColor(COLOR_WINDOW);
            return CDRF_NEWFONT;
        default: return CDRF_DODEFAULT;
    }
}

}  // namespace

INT_PTR CALLBACK OverlayInfoDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    const ModelData* m = Model();
    const bool forms = m && (m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2);
    INT_PTR hooked = 0;
    // The hook comes first and may answer the message itself. It is offered the number 119 for
    // both form templates, as the state that tells 119 from 212 does not exist at the first
    // messages.
    if (OfferPopupToHook(forms ? 119 : 195, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    // Null until WM_INITDIALOG has adopted the state, so the cases that need it test it first.
    auto* s = popupkit::StateOf<State>(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            State* state = popupkit::Adopt<State>(dlg, lp);
            state->dialog = dlg;
            state->forms = forms;
            // The two form templates are told apart by the table control, which makes that control
            // a fixed part of 212. These fields must be set before Init, which reads them.
            state->templateId = !forms ? 195 : GetDlgItem(dlg, kTable) ? 212 : 119;
            Init(*state);
            return TRUE;
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi) return FALSE;
            // Owner-drawn controls ask for their height while the dialog is still being created,
            // before WM_INITDIALOG, so this case must do without the state.
            mi->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!s || !item || !item->hDC) return FALSE;
            if (item->CtlID == static_cast<UINT>(kList) || item->CtlID == static_cast<UINT>(kList2))
                DrawListEntry(*s, item);
            else if (item->CtlID == static_cast<UINT>(kPages) || item->CtlID == static_cast<UINT>(kPlace))
                DrawCombo(*s, item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->idFrom != static_cast<UINT_PTR>(kTable)) return FALSE;
            // A dialog procedure's return value only says that the message was handled. The answer
            // for the table, such as refusing a selection, has to travel through DWLP_MSGRESULT.
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TableNotice(h));
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            OEMDEV* o = Settings(*s);
            const int id = LOWORD(wp), code = HIWORD(wp);
            switch (id) {
                case kList:
                    if (code == LBN_SELCHANGE) OnListChoice(*s, false);
                    return TRUE;
                case kList2:
                    if (code == LBN_SELCHANGE) OnListChoice(*s, true);
                    return TRUE;
                case kPages:
                    // Sent when the user accepts a row, so moving through the open list and
                    // leaving it with Escape stores nothing.
                    if (code == CBN_SELENDOK && o) OnCombo(*s, kPages, &o->nOverlay);
                    return TRUE;
                case kPlace:
                    if (code == CBN_SELENDOK && o) OnCombo(*s, kPlace, &o->nFormLaying);
                    return TRUE;
                case kOther:
                    if (code == BN_CLICKED) OnOtherPages(*s);
                    return TRUE;
                case kImport:
                    if (code == BN_CLICKED && s->forms) OnImport(*s);
                    return TRUE;
                case kDelete:
                    if (code == BN_CLICKED) OnDelete(*s);
                    return TRUE;
                case kManage:
                    if (code == BN_CLICKED && !s->forms) OnManage(*s);
                    return TRUE;
                case kDownload:
                    if (code == BN_CLICKED) OnDownload(*s);
                    return TRUE;
                case kDefault:
                    if (code == BN_CLICKED) OnDefault(*s);
                    return TRUE;
                case IDOK:
                    if (OnOk(*s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL: OnCancel(*s); return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 4010); return TRUE;
                default: return FALSE;
            }
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpTable) ? TRUE : FALSE;
        // Frees the state, so nothing may use s after this point.
        case WM_DESTROY: popupkit::Release<State>(dlg); return FALSE;
    }
    return FALSE;
}

// ---- the form's information ----

std::u16string FormPaperName(LONG width, LONG length) {
    const ModelData* m = Model();
    const PaperSizeRecord* rows = m ? m->pPaperSize : nullptr;
    std::u16string custom;
    // The table carries no count: a row with an empty name ends it, and a missing table ends the
    // loop at once with an empty result.
    for (size_t i = 0; rows; ++i) {
        PaperSizeRecord r;
        // Copying the row out by byte offset works whatever the alignment of the table.
        std::memcpy(&r, reinterpret_cast<const BYTE*>(rows) + i * sizeof(PaperSizeRecord), sizeof r);
        if (!r.szName[0]) break;
        WCHAR text[49] = {};
        std::memcpy(text, r.szText, sizeof r.szText);
        // The first row with value 256 supplies the name for a form that matches no listed size,
        // so the search goes on past it. Other rows must match width and length exactly, and the
        // two are not swapped.
        if (r.nValue == 256) {
            if (custom.empty()) custom = text;
            continue;
        }
        if (r.nWidth == width && r.nLength == length) return text;
    }
    return custom;
}

// Fills six lines, or seven with colour, whether or not the file could be read; a failed read only
// leaves the values empty. Callers may rely on the count but must not read lines beyond it.
void FormInformation(LPCWSTR path, bool color, FormInfoLine (&lines)[7], int* count) {
    FormFileHeader h;
    std::memset(&h, 0, sizeof h);
    const bool read = path && ReadFormFileHeader(path, &h);
    std::u16string values[7];
    if (read) {
        WCHAR name[65] = {};
        FormDisplayName(h, name);
        values[0] = name;
        const std::u16string full = path;
        // Splits at the last slash of either kind: C:\forms\letter.frm gives the file letter.frm
        // and the folder C:\forms. Without a slash the whole path is the file name and the folder
        // is empty.
        const size_t slash = full.find_last_of(u"\\/");
        values[1] = slash == std::u16string::npos ? full : full.substr(slash + 1);
        values[2] = slash == std::u16string::npos ? u"" : full.substr(0, slash);
        values[3] = FormPaperName(h.nWidth, h.nLength);
        // Values other than 1 and 2 give an empty text here and for the colour, so the line stays
        // but says nothing.
        values[4] = h.wOrientation == 1 ? u"Portrait" : h.wOrientation == 2 ? u"Landscape" : u"";
        values[5] = h.wColor == 1 ? u"Grayscale" : h.wColor == 2 ? u"Color" : u"";
        WCHAR dpi[24];
        wsprintfW(dpi, u"%u dpi", static_cast<unsigned>(h.wResolution));
        values[6] = dpi;
    }
    int n = 0;
    for (int i = 0; i < 7; ++i) {
        // i follows the fixed label order while n counts the lines written. Without colour,
        // resolution moves from index 6 to lines[5] and the count is 6, leaving no gap.
        if (i == 5 && !color) continue;
        lines[n].label = OverlayInfoLabel(kLabelKeys[i], kLabelTexts[i]);
        lines[n].value = values[i];
        ++n;
    }
    *count = n;
}
