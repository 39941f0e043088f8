// The Color Management Detail popup (229), opened from the colour-configuration page of the tabbed
// colour adjustment when the configuration is manual: how RGB data is converted (conversion, source
// profile, rendering intents, destination profile and its method, device links, tone curve and the
// alternative colour), with the printer's own defaults listed read-only above and a button that
// copies them into the settings.
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/colour/color_dialogs.h"
#include "device/resident_cache.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "texts/key_items.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/color_adjust_ids.h"

namespace {

// Runs a modal popup that edits the colour conversion fields of the session's document settings in
// place. Open takes a snapshot of the settings, fills the lists and selects the current values;
// each later change is written straight to the document, and Cancel undoes them by copying the
// snapshot back. Two tables drive most of the work: kValueLists for fields holding an option
// number and kChoiceLists for fields holding an indexed resource name. The combo boxes carry
// pointers to their source rows as item data, so those rows must outlive the lists.
// ColorConfDetailFill, visible outside, writes the read-only table of defaults.
constexpr WORD kDialog = 229;
constexpr int kInfoList = IDC_COLOR_ADJUST_CCD_INFO_VIEW, kRestore = IDC_COLOR_ADJUST_CCD_DEV_STATUS_COPY,
              kAltCol = IDC_COLOR_ADJUST_CCD_ALT_COL, kDefault = IDC_COLOR_ADJUST_DEFAULT, kHelp = 9;
// Icons, labels and lists that Open hides as one group when the model has no device links.
constexpr int kDevLinkGroup[] = {
    IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_ICON,      IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK,
    IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_ICON,  IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG,
    IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_LIST,  IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_ICON,
    IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH,     IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_LIST,
    IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_ICON, IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT,
    IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_LIST};
// Controls that PermissionRule greys when the user may not change settings. A new editable control
// has to be added here to be locked as well.
constexpr int kLocked[] = {IDC_COLOR_ADJUST_CCD_INFO,
                           IDC_COLOR_ADJUST_CCD_RGB_CONV,
                           IDC_COLOR_ADJUST_CCD_RGB_CONV_LIST,
                           IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF,
                           IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF_LIST,
                           IDC_COLOR_ADJUST_CCD_RGB_RENDER,
                           IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG,
                           IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG_LIST,
                           IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH,
                           IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH_LIST,
                           IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT,
                           IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT_LIST,
                           IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD,
                           IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD_LIST,
                           IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF,
                           IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF_LIST,
                           IDC_COLOR_ADJUST_CCD_DEV_STATUS_COPY,
                           IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK,
                           IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG,
                           IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_LIST,
                           IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH,
                           IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_LIST,
                           IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT,
                           IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_LIST,
                           IDC_COLOR_ADJUST_CCD_TONE_CRV,
                           IDC_COLOR_ADJUST_CCD_TONE_CRV_LIST,
                           IDC_COLOR_ADJUST_CCD_ALT_COL};
// Owner-drawn icons that DrawItem recognises by id before it considers the lists.
constexpr int kStopIcons[] = {IDC_COLOR_ADJUST_CCD_RGB_CONV_ICON,           IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_RENDER_ICON,         IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH_ICON,   IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT_ICON,
                              IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD_ICON,   IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_ICON,       IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_ICON, IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_ICON,
                              IDC_COLOR_ADJUST_CCD_TONE_CRV_ICON,           IDC_COLOR_ADJUST_CCD_ALT_COL_ICON};

// Icon, label and list of one setting share a help topic. The zero pair ends the table and must
// stay last.
const HelpPair kHelpTable[] = {{IDC_COLOR_ADJUST_CCD_INFO, 6963},
                               {IDC_COLOR_ADJUST_CCD_INFO_VIEW, 6963},
                               {IDC_COLOR_ADJUST_CCD_RGB_CONV_ICON, 6961},
                               {IDC_COLOR_ADJUST_CCD_RGB_CONV, 6961},
                               {IDC_COLOR_ADJUST_CCD_RGB_CONV_LIST, 6961},
                               {IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF_ICON, 6962},
                               {IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF, 6962},
                               {IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF_LIST, 6962},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_ICON, 6970},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER, 6970},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG_ICON, 6971},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG, 6971},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG_LIST, 6971},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH_ICON, 6972},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH, 6972},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH_LIST, 6972},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT_ICON, 6973},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT, 6973},
                               {IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT_LIST, 6973},
                               {IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD_ICON, 6965},
                               {IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD, 6965},
                               {IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD_LIST, 6965},
                               {IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF_ICON, 6966},
                               {IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF, 6966},
                               {IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF_LIST, 6966},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_ICON, 6980},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK, 6980},
                               {IDC_COLOR_ADJUST_CCD_DEV_STATUS_COPY, 6964},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_ICON, 6981},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG, 6981},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_LIST, 6981},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_ICON, 6982},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH, 6982},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_LIST, 6982},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_ICON, 6983},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT, 6983},
                               {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_LIST, 6983},
                               {IDC_COLOR_ADJUST_CCD_TONE_CRV_ICON, 6990},
                               {IDC_COLOR_ADJUST_CCD_TONE_CRV, 6990},
                               {IDC_COLOR_ADJUST_CCD_TONE_CRV_LIST, 6990},
                               {IDC_COLOR_ADJUST_CCD_ALT_COL_ICON, 6991},
                               {IDC_COLOR_ADJUST_CCD_ALT_COL, 6991},
                               {IDC_COLOR_ADJUST_DEFAULT, 9510},
                               {0, 0}};

// The lists of option values: the list's control, the model's rows and the 16-bit field.
enum ValueField { kRGBConv, kRenderImg, kRenderGraph, kRenderText, kDestMethod };
// Ties a combo box to the field it edits; the field also selects, through ModelRows, the option
// rows that fill it.
struct ValueList {
    int control;
    ValueField field;
};
// Filling, selecting, storing and resetting all loop over this table, so a new option list needs
// an entry here and a case in GetValue, ValueMember and ModelRows.
const ValueList kValueLists[] = {{IDC_COLOR_ADJUST_CCD_RGB_CONV_LIST, kRGBConv},
                                 {IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG_LIST, kRenderImg},
                                 {IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH_LIST, kRenderGraph},
                                 {IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT_LIST, kRenderText},
                                 {IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD_LIST, kDestMethod}};

// The lists of printer-resident resources: the control, the cache list and the document's choice.
struct ChoiceList {
    int control;
    // List number within the resident cache, as passed to ResidentListOf. OnRestore repeats the
    // same numbers in its own table, and the two must agree.
    int list;
    // Byte offset in OEMDEV of the OemIndexedName that holds the choice, which lets one loop serve
    // all six fields.
    size_t offset;
};
const ChoiceList kChoiceLists[] = {
    {IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF_LIST, 3, offsetof(OEMDEV, CCD_RGBSrcProfInfo)},
    {IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF_LIST, 4, offsetof(OEMDEV, CCD_SelectDestProfInfo)},
    {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_LIST, 5, offsetof(OEMDEV, CCD_RGBDevLink_Img)},
    {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_LIST, 6, offsetof(OEMDEV, CCD_RGBDevLink_Graph)},
    {IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_LIST, 7, offsetof(OEMDEV, CCD_RGBDevLink_Text)},
    {IDC_COLOR_ADJUST_CCD_TONE_CRV_LIST, 8, offsetof(OEMDEV, CCD_ToneCrvInfo)},
};

// One instance at a time: its own saved settings (the session's belong to the dialog under it),
// the tool-tip window, the method items and the row table.
struct DetailState {
    // Whole settings as they were when the popup opened; Cancel copies them back.
    OEMDEV saved;
    HWND tip;
    // Three items are filled and the fourth stays zero, because the loops over option rows stop at
    // an empty szName.
    OptionItem methods[4];
    // Key and label pairs for the first column of the defaults table, held as own copies.
    std::vector<std::pair<std::string, std::u16string>> rows;
};
DetailState g_state;
// Null until Open first runs, which the helpers reachable from ColorConfDetailFill check for.
DetailState* g_detail = nullptr;

// A missing model counts as having no device links.
bool DevLinks() {
    const ModelData* m = ProcModel();
    return m && m->CCD_RGBDevLink == 1;
}

// The default branch serves kDestMethod, so a field added to the enum without its own case would
// silently read the destination method.
SHORT GetValue(const OEMDEV* o, ValueField f) {
    switch (f) {
        case kRGBConv: return o->nCCD_RGBConv;
        case kRenderImg: return o->nCCD_RGBRender_Img;
        case kRenderGraph: return o->nCCD_RGBRender_Graph;
        case kRenderText: return o->nCCD_RGBRender_Text;
        default: return o->nCCD_DestProfMethod;
    }
}
// Describes where the field lies in the settings, so that the same description can serve both for
// writing and for announcing a change to RunChange. Its cases must match those of GetValue.
Member ValueMember(OEMDEV* o, ValueField f) {
    switch (f) {
        case kRGBConv: return OEM_MEMBER(o, nCCD_RGBConv);
        case kRenderImg: return OEM_MEMBER(o, nCCD_RGBRender_Img);
        case kRenderGraph: return OEM_MEMBER(o, nCCD_RGBRender_Graph);
        case kRenderText: return OEM_MEMBER(o, nCCD_RGBRender_Text);
        default: return OEM_MEMBER(o, nCCD_DestProfMethod);
    }
}
void SetValue(OEMDEV* o, ValueField f, SHORT v) { WriteMember(ValueMember(o, f), v); }

// Copies the bytes out, since the field is known only by its offset; the offset must be that of an
// OemIndexedName, as the entries of kChoiceLists are.
OemIndexedName GetChoice(const OEMDEV* o, size_t offset) {
    OemIndexedName c;
    std::memcpy(&c, reinterpret_cast<const BYTE*>(o) + offset, sizeof c);
    return c;
}
void SetChoice(OEMDEV* o, size_t offset, const OemIndexedName& c) {
    std::memcpy(reinterpret_cast<BYTE*>(o) + offset, &c, sizeof c);
}

// Builds the destination method options that ModelRows hands out in place of rows from the model.
// It has to run before the lists and the defaults table are filled.
void BuildMethods() {
    static const char* const kKeys[3] = {"CCD_DestProfMethod_Dev", "CCD_DestProfMethod_Sel",
                                         "CCD_DestProfMethod_PTLink"};
    std::memset(g_detail->methods, 0, sizeof g_detail->methods);
    for (int i = 0; i < 3; ++i) {
        OptionItem& it = g_detail->methods[i];
        it.dwSize = sizeof(OptionItem);
        lstrcpynA(it.szName, kKeys[i], 32);
        // The position is the stored value: 0 for the _Dev key, 1 for _Sel and 2 for _PTLink.
        // Reordering the keys would change the meaning of saved settings.
        it.nValue = i;
        BuiltInItemText("CCD_DestProfMethod", kKeys[i], it.szText, 48);
    }
}

// Returns the first option row of a field, or null when the model or the popup state is missing;
// callers treat null as an empty list. The method rows are looked up first because they do not
// depend on the model.
const OptionItem* ModelRows(ValueField f) {
    const ModelData* m = ProcModel();
    if (f == kDestMethod) return g_detail ? g_detail->methods : nullptr;
    if (!m) return nullptr;
    switch (f) {
        case kRGBConv: return m->pRGBConversion;
        case kRenderImg: return m->pRGBRender_Image;
        case kRenderGraph: return m->pRGBRender_Graph;
        default: return m->pRGBRender_Text;
    }
}

// Refills the combo boxes without selecting anything, so SelectAll has to follow. The item data
// points into the option rows and the cache entries themselves, which OnChoice and SelectValue
// later read back.
void FillLists(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    for (const ValueList& v : kValueLists) {
        HWND c = GetDlgItem(dlg, v.control);
        SendMessageW(c, CB_RESETCONTENT, 0, 0);
        for (const OptionItem* o = ModelRows(v.field); o && o->szName[0]; o = NextOptionItem(o)) {
            // Without device links the matching conversion is not offered; SelectAll and the OK
            // branch replace a stored 2 with 1 to fit.
            if (v.field == kRGBConv && !DevLinks() && lstrcmpiA(o->szName, "CCD_RGBConv_DevLink") == 0) continue;
            const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o->szText));
            // Uses the position returned by CB_ADDSTRING, because a sorted combo box may insert
            // the text somewhere other than at the end.
            SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(o));
        }
    }
    PrinterResidentCache* cache = GetPrinterResidentCache(session);
    for (const ChoiceList& l : kChoiceLists) {
        HWND c = GetDlgItem(dlg, l.control);
        SendMessageW(c, CB_RESETCONTENT, 0, 0);
        const ResidentList* list = ResidentListOf(cache, l.list);
        const LONG n = ResidentEntryCount(list);
        for (LONG i = 0; i < n; ++i) {
            const ResidentListEntry* e = &list->Entries[i];
            const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->szName));
            SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
        }
    }
}

// Selects the first item whose value matches. The entry flag must tell truthfully what the item
// data points to: a ResidentListEntry compared by nId, or an OptionItem compared by nValue.
void SelectValue(HWND c, LONG value, bool entry) {
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (!data || data == CB_ERR) continue;
        // Only the low byte of an option's nValue counts, so 0x0102 compares as 2. The result lies
        // between 0 and 255, and a negative setting matches no row.
        const LONG v = entry ? reinterpret_cast<const ResidentListEntry*>(data)->nId
                             : static_cast<LONG>(static_cast<SHORT>(
                                   static_cast<BYTE>(reinterpret_cast<const OptionItem*>(data)->nValue)));
        if (v == value) chosen = i;
    }
    // With no match the index is -1, which clears the selection instead of leaving an old one
    // visible.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// Brings the controls in line with the document settings. CB_SETCURSEL and CheckDlgButton send no
// selection or click notifications, so it can run inside the change handlers without starting
// another change.
void SelectAll(HWND dlg) {
    const OEMDEV* o = GetDocSettings(PageOf(dlg));
    if (!o) return;
    for (const ValueList& v : kValueLists) {
        LONG value = GetValue(o, v.field);
        // Only the displayed value is adjusted: a stored 2 shows as 1, while the document keeps 2
        // until OK is pressed.
        if (v.field == kRGBConv && !DevLinks() && value == 2) value = 1;
        SelectValue(GetDlgItem(dlg, v.control), value, false);
    }
    // Resource choices are matched by index alone; the name stored beside it is not compared.
    for (const ChoiceList& l : kChoiceLists)
        SelectValue(GetDlgItem(dlg, l.control), GetChoice(o, l.offset).nIndex, true);
    CheckDlgButton(dlg, kAltCol, o->bCCD_AltCol == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Only disables, never enables. The handlers call it after their change and constraint work so
// that it has the last word on the controls in kLocked.
void PermissionRule(HWND dlg) {
    if (HasChangePermission(PageOf(dlg))) return;
    for (int id : kLocked) EnableWindow(GetDlgItem(dlg, id), FALSE);
}

// ---- the list of the device's defaults ----

void ReadRowTable() {
    g_detail->rows.clear();
    WCHAR folder[MAX_PATH], path[MAX_PATH];
    if (!ProcModuleFolder(folder) || wnsprintfW(path, MAX_PATH, u"%sZELTOR_D.ZPD", folder) <= 0) return;
    ZpdFile* file = ZpdOpen(path);
    if (!file) return;
    ForEachKeyItem(file, "CCD_Info_ListView", [&](DWORD item, const CHAR* name, DWORD) {
        WCHAR text[ZPD_STRING_BUFFER] = {};
        ReadItemText(file, item, text);
        // Forces an end to the text, so a label holds at most 259 characters.
        text[259] = 0;
        // Name and text are copied into strings, so they remain usable after the file is closed.
        g_detail->rows.emplace_back(name, text);
        return true;
    });
    ZpdClose(file);
}

// Looks the key up without regard to case and returns the first match, or an empty text when there
// is none.
std::u16string RowText(const char* key) {
    if (g_detail)
        for (const auto& [k, text] : g_detail->rows)
            if (SameTextNoCase(k.c_str(), key)) return text;
    return u"";
}

// Compares by the low byte as SelectValue does, so the table and the combo boxes agree on which
// row a value means. A null list or an unknown value gives an empty text.
std::u16string OptionText(const OptionItem* list, LONG value) {
    for (const OptionItem* o = list; o && o->szName[0]; o = NextOptionItem(o))
        if (static_cast<SHORT>(static_cast<BYTE>(o->nValue)) == value) return o->szText;
    return u"";
}
// The display text of the built-in item of the section whose id the value is (101: its first item).
std::u16string BuiltInText(LPCSTR section, LPCSTR key, SHORT index) {
    // Below RESIDENT_ID_BUILT_IN the result is empty; from there on it is the text of the given
    // key, and the index itself selects nothing further.
    if (index < RESIDENT_ID_BUILT_IN) return u"";
    WCHAR text[49] = {};
    BuiltInItemText(section, key, text, 48);
    return text;
}
// Reads a full RESIDENT_NAME_CHARS characters, so the field must be at least that long. The last
// one is overwritten with a terminator in case the name fills the field.
std::u16string Name(const WCHAR* field) {
    WCHAR text[RESIDENT_NAME_CHARS];
    std::memcpy(text, field, sizeof text);
    text[RESIDENT_NAME_CHARS - 1] = 0;
    return text;
}

}  // namespace

// Rebuilds the two-column defaults table from scratch, so it can be called repeatedly on the same
// list. The rows are first collected in display order with their texts and then inserted. The
// columns must already exist, which SetUpInfoList sees to for the popup.
void ColorConfDetailFill(SheetPage* session, HWND list) {
    const ModelData* m = ProcModel();
    const PrinterResidentCache* c = GetPrinterResidentCache(session);
    const OEMDEV* d = GetDefaultSettings(m, session);
    // Leaves the list as it was when a source is missing, since the check comes before redraw is
    // switched off and the items are deleted.
    if (!list || !m || !c || !d) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    // Chooses the source for the whole table: the printer's reported defaults when the cache is
    // valid, otherwise the session's default settings.
    const bool valid = c->valid != 0;
    const std::u16string altOff = [] {
        WCHAR t[49] = {};
        BuiltInItemText("CCD_AltCol", "CCD_AltCol_OFF", t, 48);
        return std::u16string(t);
    }();
    const std::u16string altOn = [] {
        WCHAR t[49] = {};
        BuiltInItemText("CCD_AltCol", "CCD_AltCol_ON", t, 48);
        return std::u16string(t);
    }();
    // Stays all zero while the popup state does not exist, so the method lookup then finds an
    // empty list and returns an empty text.
    OptionItem methods[4] = {};
    if (g_detail) std::memcpy(methods, g_detail->methods, sizeof methods);
    struct Row {
        const char* key;
        int indent;
        std::u16string value;
    };
    std::vector<Row> rows;
    rows.push_back({"CCD_Info_RGBConv", 0,
                    OptionText(m->pRGBConversion, valid ? c->CPRGBDefaultProfileColorConv : d->nCCD_RGBConv)});
    rows.push_back({"CCD_Info_RGBSrcProf", 1,
                    valid ? Name(c->CPRGBDefaultProfileName)
                          : BuiltInText("CCD_RGBSrcProf", "CCD_RGBSrcProf_Dev", d->CCD_RGBSrcProfInfo.nIndex)});
    // A heading for the three deeper rows below it, hence the empty value.
    rows.push_back({"CCD_Info_RGBRender", 1, u""});
    rows.push_back({"CCD_Info_RGBRender_Img", 2,
                    OptionText(m->pRGBRender_Image, valid ? c->CPRGBDefaultProfileImage : d->nCCD_RGBRender_Img)});
    rows.push_back({"CCD_Info_RGBRender_Graph", 2,
                    OptionText(m->pRGBRender_Graph, valid ? c->CPRGBDefaultProfileGraphics : d->nCCD_RGBRender_Graph)});
    rows.push_back({"CCD_Info_RGBRender_Text", 2,
                    OptionText(m->pRGBRender_Text, valid ? c->CPRGBDefaultProfileText : d->nCCD_RGBRender_Text)});
    rows.push_back({"CCD_Info_DestProfMethod", 1,
                    OptionText(methods, valid ? c->CPDefaultDestProfileMethod : d->nCCD_DestProfMethod)});
    rows.push_back(
        {"CCD_Info_SelectDestProf", 2,
         valid ? Name(c->CPDefaultDestProfileFileName)
               : BuiltInText("CCD_SelectDestProf", "CCD_SelectDestProf_Dev", d->CCD_SelectDestProfInfo.nIndex)});
    // The same model flag that DevLinks tests, so these rows appear exactly when the popup shows
    // its device link controls.
    if (m->CCD_RGBDevLink == 1) {
        rows.push_back({"CCD_Info_RGBDevLink", 1, u""});
        rows.push_back(
            {"CCD_Info_RGBDevLink_Img", 2,
             valid ? Name(c->CPDefaultDevLinkNameImage)
                   : BuiltInText("CCD_RGBDevLink_Img", "CCD_RGBDevLink_Img_Dev", d->CCD_RGBDevLink_Img.nIndex)});
        rows.push_back(
            {"CCD_Info_RGBDevLink_Graph", 2,
             valid ? Name(c->CPDefaultDevLinkNameGraphics)
                   : BuiltInText("CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Graph_Dev", d->CCD_RGBDevLink_Graph.nIndex)});
        rows.push_back(
            {"CCD_Info_RGBDevLink_Text", 2,
             valid ? Name(c->CPDefaultDevLinkNameText)
                   : BuiltInText("CCD_RGBDevLink_Text", "CCD_RGBDevLink_Text_Dev", d->CCD_RGBDevLink_Text.nIndex)});
    }
    rows.push_back({"CCD_Info_ToneCrv", 0,
                    valid ? Name(c->ToneCurvesDefaultFileName)
                          : BuiltInText("CCD_ToneCrv", "CCD_ToneCrv_NoSet", d->CCD_ToneCrvInfo.nIndex)});
    // The two sources number this setting differently: the cache uses 1 for off and 2 for on, the
    // settings 0 for off and 1 for on. A value of 1 therefore reads as off from the cache but as
    // on from the settings; other values give an empty text.
    const SHORT mode = c->CCDefaultReplaceColorMode;
    rows.push_back({"CCD_Info_AltCol", 0,
                    valid ? (mode == 1   ? altOff
                             : mode == 2 ? altOn
                                         : std::u16string())
                          : (d->bCCD_AltCol == 1   ? altOn
                             : d->bCCD_AltCol == 0 ? altOff
                                                   : std::u16string())});
    for (size_t r = 0; r < rows.size(); ++r) {
        // Kept in a local because the item only points at the text; the list view copies it while
        // the insert message is handled.
        std::u16string label = RowText(rows[r].key);
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT;
        item.iItem = static_cast<int>(r);
        item.pszText = const_cast<LPWSTR>(label.c_str());
        item.iImage = 0;
        item.iIndent = rows[r].indent;
        const LRESULT at = SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        LVITEMW sub = {};
        sub.iSubItem = 1;
        sub.pszText = const_cast<LPWSTR>(rows[r].value.c_str());
        // The value goes to the row index that the insert returned; a failed insert returns -1 and
        // its value is skipped.
        if (at >= 0) SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
    // Fits each column to its contents and heading, replacing the fixed starting width; for the
    // last column this style also takes up the remaining width of the list.
    for (int col = 0; col < 2; ++col) SendMessageW(list, LVM_SETCOLUMNWIDTH, col, LVSCW_AUTOSIZE_USEHEADER);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

namespace {

// Creates the columns and must run once per dialog before ColorConfDetailFill, which sets the
// second column's text and both widths.
void SetUpInfoList(HWND dlg) {
    HWND list = GetDlgItem(dlg, kInfoList);
    const DispStringEntry* table = FindDispTable("Dlg_ColorConfDetail");
    static const char* const kColumns[2] = {"CCD_Info_FuncName", "CCD_Info_Default"};
    for (int i = 0; i < 2; ++i) {
        WCHAR title[DISP_STRING_CHARS + 1] = {};
        FindDispStringByKey(table, kColumns[i], title, DISP_STRING_CHARS + 1);
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        col.fmt = LVCFMT_LEFT;
        col.cx = 250;
        col.pszText = title;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    // The list view measures item indents in widths of its small image, so the nesting of the rows
    // relies on this image list being set.
    if (HIMAGELIST__* images = LoadStopIconImageList())
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    // The mask of -1 covers all extended styles, so full row selection is set and the others are
    // cleared.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(-1), LVS_EX_FULLROWSELECT);
}

// The order matters: snapshot and method items come first, then texts and tool tips, then the
// constraint pass, and the row labels before the table that shows them. The lists are filled
// before SelectAll can select in them, and the permission rule follows.
void Open(HWND dlg, LPARAM lp) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SheetPage* session = PageOf(dlg);
    g_detail = &g_state;
    g_state.tip = nullptr;
    // Taken before the constraint pass and before any edit, so Cancel returns to the settings as
    // they were on opening.
    if (const OEMDEV* o = GetDocSettings(session)) std::memcpy(&g_detail->saved, o, sizeof(OEMDEV));
    BuildMethods();
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_ColorConfDetail"));
    g_detail->tip = popupkit::StartTips(dlg);
    DoConstraintsCore(FALSE, dlg, g_detail->tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, kDialog, TRUE);
    SetUpInfoList(dlg);
    ReadRowTable();
    ColorConfDetailFill(session, GetDlgItem(dlg, kInfoList));
    FillLists(dlg);
    SelectAll(dlg);
    PermissionRule(dlg);
    if (!DevLinks())
        for (int id : kDevLinkGroup) ShowDlgItem(dlg, id, FALSE);
}

// Stores the chosen item of a combo box through RunChange, which receives the affected bytes, a
// function that writes them and one that shows the result. An id found in neither table changes
// nothing.
void OnChoice(HWND dlg, int id) {
    OEMDEV* o = GetDocSettings(PageOf(dlg));
    if (!o) return;
    HWND c = GetDlgItem(dlg, id);
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    const LRESULT data = at >= 0 ? SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : CB_ERR;
    // Without a usable selection the change still goes through RunChange, but its writer leaves
    // the field as it is.
    const bool selected = data && data != CB_ERR;
    const ChangeRoad road = PopupRoad(dlg, PageOf(dlg), g_detail->tip, static_cast<WORD>(id));
    // Reselects in every list rather than only the one used, so a change to other fields becomes
    // visible too.
    const auto showAll = [](HWND d, SheetPage*) { SelectAll(d); };
    for (const ValueList& v : kValueLists) {
        if (v.control != id) continue;
        RunChange(
            road, {ValueMember(o, v.field)},
            [&](HWND, SheetPage*) {
                // Stores the low byte, the same form SelectValue compares: an nValue of 0x0102 is
                // saved as 2 and found again as 2.
                if (selected)
                    SetValue(o, v.field, static_cast<BYTE>(reinterpret_cast<const OptionItem*>(data)->nValue));
                return true;
            },
            showAll);
    }
    for (const ChoiceList& l : kChoiceLists) {
        if (l.control != id) continue;
        RunChange(
            road, {Member{reinterpret_cast<BYTE*>(o) + l.offset, sizeof(OemIndexedName)}},
            [&](HWND, SheetPage*) {
                if (selected) {
                    // The entry is converted into the settings' own index and name form, so the
                    // document keeps no pointer into the cache.
                    OemIndexedName chosen;
                    StoreResidentChoice(&chosen, reinterpret_cast<const ResidentListEntry*>(data));
                    SetChoice(o, l.offset, chosen);
                }
                return true;
            },
            showAll);
    }
    PermissionRule(dlg);
}

// Reads the new state from the check box and stores it as 1 or 0, then takes the same change road
// as the lists.
void OnAltCol(HWND dlg) {
    OEMDEV* o = GetDocSettings(PageOf(dlg));
    if (!o) return;
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_detail->tip, kAltCol), OEM_MEMBER(o, bCCD_AltCol),
                IsDlgButtonChecked(dlg, kAltCol) == BST_CHECKED ? 1 : 0, [](HWND d, SheetPage*) { SelectAll(d); });
    PermissionRule(dlg);
}

// The dialog's fields from the session's default settings; true when one changed.
bool TakeDefaults(OEMDEV* o, const OEMDEV* d) {
    bool changed = false;
    // Copies only fields that differ, so the return value tells the caller whether a constraint
    // pass is needed.
    for (const ValueList& v : kValueLists)
        if (GetValue(o, v.field) != GetValue(d, v.field)) SetValue(o, v.field, GetValue(d, v.field)), changed = true;
    if (o->bCCD_AltCol != d->bCCD_AltCol) o->bCCD_AltCol = d->bCCD_AltCol, changed = true;
    // Equality is decided by index alone: with equal indexes the document keeps its own name, and
    // with different ones index and name are copied together.
    for (const ChoiceList& l : kChoiceLists)
        if (GetChoice(o, l.offset).nIndex != GetChoice(d, l.offset).nIndex)
            SetChoice(o, l.offset, GetChoice(d, l.offset)), changed = true;
    return changed;
}

// Resets this popup's fields to the session defaults. They are written directly, without
// RunChange, which is why the constraints and the hint are brought up to date here.
void OnDefault(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    FocusDlgItem(dlg, kDefault);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (!o || !d) return;
    const bool changed = TakeDefaults(o, d);
    SelectAll(dlg);
    // When nothing differed, the constraint pass and the hint are skipped.
    if (changed) {
        DoConstraintsCore(FALSE, dlg, g_detail->tip, 0, -1, nullptr, 0);
        ShowHintText(dlg, session, kDialog, TRUE);
    }
    PermissionRule(dlg);
}

// Copies the defaults reported by the printer into the document, or the session defaults when the
// cache is not valid. These are the same two sources that ColorConfDetailFill lists, chosen by the
// same flag.
void OnRestore(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    OEMDEV* o = GetDocSettings(session);
    PrinterResidentCache* c = GetPrinterResidentCache(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (!o || !c || !d) return;
    if (c->valid) {
        o->nCCD_RGBConv = c->CPRGBDefaultProfileColorConv;
        o->nCCD_RGBRender_Img = c->CPRGBDefaultProfileImage;
        o->nCCD_RGBRender_Graph = c->CPRGBDefaultProfileGraphics;
        o->nCCD_RGBRender_Text = c->CPRGBDefaultProfileText;
        o->nCCD_DestProfMethod = c->CPDefaultDestProfileMethod;
        // Pairs each choice field with its cache list and the printer's default name. The cache
        // gives the defaults as names, so an index has to be found for each.
        const struct {
            size_t choice;
            int list;
            const WCHAR* name;
        } pairs[] = {
            {offsetof(OEMDEV, CCD_RGBSrcProfInfo), 3, c->CPRGBDefaultProfileName},
            {offsetof(OEMDEV, CCD_SelectDestProfInfo), 4, c->CPDefaultDestProfileFileName},
            {offsetof(OEMDEV, CCD_RGBDevLink_Img), 5, c->CPDefaultDevLinkNameImage},
            {offsetof(OEMDEV, CCD_RGBDevLink_Graph), 6, c->CPDefaultDevLinkNameGraphics},
            {offsetof(OEMDEV, CCD_RGBDevLink_Text), 7, c->CPDefaultDevLinkNameText},
            {offsetof(OEMDEV, CCD_ToneCrvInfo), 8, c->ToneCurvesDefaultFileName},
        };
        for (const auto& p : pairs) {
            WCHAR wanted[RESIDENT_NAME_CHARS];
            std::memcpy(wanted, p.name, sizeof wanted);
            wanted[RESIDENT_NAME_CHARS - 1] = 0;
            OemIndexedName choice = GetChoice(o, p.choice);
            // A choice that already has the wanted name is kept whole, including its index.
            if (SameResidentName(choice.szName, wanted)) continue;
            const ResidentListEntry* e = FindResidentEntryByName(ResidentListOf(c, p.list), wanted);
            // A default name that is missing from its list cannot be given an index, so the
            // document keeps its present choice.
            if (!e) continue;
            // Works on a copy, so the cache entry stays unchanged: the id comes from the entry and
            // the name from the printer's default.
            ResidentListEntry named = *e;
            std::memcpy(named.szName, wanted, sizeof wanted);
            StoreResidentChoice(&choice, &named);
            SetChoice(o, p.choice, choice);
        }
        const SHORT mode = c->CCDefaultReplaceColorMode;
        // Translates between the two numberings: mode 1 turns a stored 1 into 0, mode 2 turns a
        // stored 0 into 1, and any other mode leaves the setting alone.
        if (o->bCCD_AltCol == 1 && mode == 1)
            o->bCCD_AltCol = 0;
        else if (o->bCCD_AltCol == 0 && mode == 2)
            o->bCCD_AltCol = 1;
    } else {
        TakeDefaults(o, d);
    }
    SelectAll(dlg);
    DoConstraintsCore(FALSE, dlg, g_detail->tip, 0, -1, nullptr, 0);
    PermissionRule(dlg);
}

// Icons are handled first and end the call. For a combo box, entry tells the drawing code which
// kind of item data it will find, so it must follow the table the control belongs to.
void DrawItem(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item) return;
    for (int id : kStopIcons)
        if (static_cast<int>(item->CtlID) == id) return ReqDrawStopInfoIcon(dlg, id, item, StopIconSlots());
    bool entry = false, list = false;
    for (const ValueList& v : kValueLists) list = list || v.control == static_cast<int>(item->CtlID);
    for (const ChoiceList& l : kChoiceLists)
        if (l.control == static_cast<int>(item->CtlID)) list = entry = true;
    if (list) DrawColorListItem(item, entry);
}

}  // namespace

// Dialog procedure of the popup. The hook sees each message first and can answer it alone;
// otherwise ComboBehaviourProc gets it too, and its result is not used.
INT_PTR CALLBACK ColorConfDetailDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        // Returning FALSE keeps the dialog manager from setting the initial focus itself.
        case WM_INITDIALOG: Open(dlg, lp); return FALSE;
        // Windows can send this for owner-drawn combo boxes before WM_INITDIALOG, so the answer is
        // a constant and uses no dialog state.
        case WM_MEASUREITEM:
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: DrawItem(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpTable) ? TRUE : FALSE;
        case WM_COMMAND: {
            // Controls can send commands before Open has run, and the handlers below use g_detail
            // without checking it.
            if (!g_detail) return FALSE;
            const int id = LOWORD(wp);
            // Tested before the id, since the combo boxes share one handler that finds the field
            // from the id.
            if (HIWORD(wp) == CBN_SELENDOK) {
                OnChoice(dlg, id);
                return TRUE;
            }
            switch (id) {
                case kAltCol:
                    if (HIWORD(wp) == BN_CLICKED) OnAltCol(dlg);
                    return TRUE;
                case kRestore: OnRestore(dlg); return TRUE;
                case kDefault: OnDefault(dlg); return TRUE;
                case IDOK:
                    // Makes the document match what SelectAll has been showing: without device
                    // links a conversion of 2 is saved as 1.
                    if (OEMDEV* o = GetDocSettings(PageOf(dlg)); o && !DevLinks() && o->nCCD_RGBConv == 2)
                        o->nCCD_RGBConv = 1;
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    // Restores the whole structure, not just this popup's fields, so changes that
                    // constraints made elsewhere in the settings are undone too. Esc also arrives
                    // here as IDCANCEL.
                    if (OEMDEV* o = GetDocSettings(PageOf(dlg))) std::memcpy(o, &g_detail->saved, sizeof(OEMDEV));
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 6960); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}
