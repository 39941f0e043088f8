// The Per Page Setting dialog (2297): the ten per-page lists of the user, edited on working copies.
// A combo chooses the list, an owner-drawn list view shows its entries between two rows that stand
// for the document's own settings, and the "Add / Edit" group (perpage_editor.cpp) edits the
// selected entry. OK hands the working copies to the sheet; Cancel puts the lists, the settings
// record and the constraint state back as they were at the start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_internal.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "settings/papers/papers.h"
#include "dialogs/perpage/perpage_internal.h"
#include "dialogs/presets/preset_controls.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/page_frame_ids.h"
#include "ids/per_page_setting_ids.h"

namespace perpage {

const void* Session(HWND dlg) { return dlg ? reinterpret_cast<const void*>(GetWindowLongPtrW(dlg, DWLP_USER)) : nullptr; }
OEMDEV* Settings(HWND dlg) {
    const void* s = Session(dlg);
    return s ? GetDocSettings(s) : nullptr;
}
const ModelData* Model() { return ProcModel(); }

PerPageList* CurList() {
    const PerPageEditState* s = PerPageEdit();
    return s->nCurList >= 0 && s->nCurList < PER_PAGE_LIST_COUNT ? s->pWorkLists[s->nCurList] : nullptr;
}

LONG EntryCount(const PerPageList* l) {
    if (!l || !l->pEntries) return 0;
    return l->dwCount > PER_PAGE_TAB_SLOTS ? PER_PAGE_TAB_SLOTS : static_cast<LONG>(l->dwCount);
}

ISPerPage* EntryAt(LONG position) {
    PerPageList* l = CurList();
    if (position < 0 || position >= EntryCount(l)) return nullptr;
    return reinterpret_cast<ISPerPage*>(l->pEntries + static_cast<size_t>(position) * PER_PAGE_ENTRY_SIZE);
}

LONG ViewRows(HWND dlg) { return static_cast<LONG>(SendDlgItemMessageW(dlg, kListView, LVM_GETITEMCOUNT, 0, 0)); }

bool IsEntryRow(HWND dlg, LONG row) { return row >= 1 && row < ViewRows(dlg) - 1; }

ISPerPage* CurrentRowEntry(HWND dlg) {
    const LONG row = PerPageEdit()->nCurRow;
    return IsEntryRow(dlg, row) ? EntryAt(row - 1) : nullptr;
}

LONG EntryLimit() {
    const ModelData* m = Model();
    LONG n = m ? m->PPS_LVEditLines : 0;
    if (n <= 0) return PPS_LVEDITLINES_MIN;
    return n < PPS_LVEDITLINES_MIN ? PPS_LVEDITLINES_MIN : n > PPS_LVEDITLINES_MAX ? PPS_LVEDITLINES_MAX : n;
}

LONG HighestPage() {
    LONG low = 0, high = 0;
    return GetSettingRange("PerPageNumber", &low, &high) && high > 0 ? high : 9999;
}

LONG TabSetCount() {
    const ModelData* m = Model();
    const LONG n = m ? m->PPS_TabPaperSetting : 0;
    return n == 1 || n == 2 ? n : 0;
}

TabPaper TabSetOf(const PerPageList* l, const ISPerPage& e) {
    TabPaper t = {};
    if (!l) return t;
    const LONG set = e.fgUseTabPaper;
    std::memcpy(&t, set == 2 ? l->TabPaper2 : l->TabPaper1, sizeof t);
    return t;
}

namespace {

LONG TrayCode(const char* name) {
    LONG v = 0;
    return CompiledOptionValue("PerPageListPaperSrc", 1, name, 0, &v) ? v : 0;
}

}  // namespace

bool IsPostInserterEntry(const ISPerPage& e) {
    if (e.fgUseTabPaper) return false;
    LONG first = TrayCode("PITray1"), last = TrayCode("PITray5");
    if (!first) first = IDC_BASICS_PAPER_SIZE;
    if (!last) last = 1005;
    const LONG source = e.nPaperSource;
    return source >= first && source <= last;
}

void PublishState(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    const void* session = Session(dlg);
    if (ConstraintWorkArea* w = session ? WorkAreaFields(GetSessionWorkArea(session)) : nullptr) {
        for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) w->PerPage.pDialogLists[i] = s->pWorkLists[i];
        w->PerPage.nCurrentList = s->nCurList;
        w->PerPage.pEditedEntry = reinterpret_cast<BYTE*>(&s->WorkEntry);
        w->PerPage.nEditedIndex = IsEntryRow(dlg, s->nCurRow) ? s->nCurRow : 0;
        w->bPerPageEntries = EntryCount(CurList()) > 0;
    }
    if (FrameworkWorkArea* f = session ? FrameworkArea(session) : nullptr) {
        std::memcpy(f->pPerPageWorkLists, s->pWorkLists, sizeof f->pPerPageWorkLists);
        f->nPerPageCurList = s->nCurList;
        f->nPerPageCurRow = IsEntryRow(dlg, s->nCurRow) ? s->nCurRow : 1;
    }
}

LONG RunEngine(HWND dlg, int id) {
    PublishState(dlg);
    return DoConstraintsCore(FALSE, dlg, nullptr, static_cast<WORD>(id), -1, nullptr, 0);
}

const OptionItem* SettingList(LONG kind) {
    const PerPageSettingRow* r = FindPerPageSetting(kind);
    return r ? reinterpret_cast<const OptionItem*>(r->pList) : nullptr;
}

const OptionItem* FindOption(const OptionItem* list, LONG value) {
    for (const OptionItem* o = list; o && o->szName[0]; o = NextRow(o))
        if (o->nValue == value) return o;
    return nullptr;
}

const WCHAR* OptionText(const OptionItem* list, LONG value) {
    const OptionItem* o = FindOption(list, value);
    return o ? RowText(o) : nullptr;
}

LONG EntryValue(const ISPerPage& e, LONG kind) {
    switch (kind) {
        case 1: return e.nPrintType;
        case 2: return e.nPaperSource;
        case 3: return e.nStaple;
        case 4: return e.fgStapleEnd;
        case 5: return e.nHolePunch;
        case 6: return e.fgUseTabPaper;
        case 10: return e.nPPSEntryNameIndex;
        case 11: return e.nOutPaperSize;
        case 12: return e.nPaperProFileInfoIndex;
        case 13: return e.nPPSGlossyMode;
        case 14: return e.nFeedDirection;
        case 15: return e.nStapleWidth;
        default: return 0;
    }
}

void SetEntryValue(ISPerPage& e, LONG kind, LONG v) {
    switch (kind) {
        case 1: e.nPrintType = v; break;
        case 2: e.nPaperSource = v; break;
        case 3: e.nStaple = static_cast<SHORT>(v); break;
        case 4: e.fgStapleEnd = v; break;
        case 5: e.nHolePunch = static_cast<SHORT>(v); break;
        case 6: e.fgUseTabPaper = v; break;
        case 11: e.nOutPaperSize = static_cast<SHORT>(v); break;
        case 13: e.nPPSGlossyMode = v; break;
        case 14: e.nFeedDirection = v; break;
        case 15: e.nStapleWidth = v; break;
        default: break;
    }
}

void NoneEntryName(WCHAR* text, size_t chars) {
    std::memset(text, 0, chars * sizeof(WCHAR));
    BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", text, static_cast<DWORD>(chars));
}

void NoneProfileName(WCHAR* text, size_t chars) {
    std::memset(text, 0, chars * sizeof(WCHAR));
    BuiltInItemText("PerPageListPaperProFile", "PPSPaperProfileNoSet", text, static_cast<DWORD>(chars));
}

}  // namespace perpage

using namespace perpage;

namespace {

constexpr int kNameEdit = 1095, kUp = 1612, kDown = 1105, kAdd = 1102, kDelete = 1098, kIndexPaper = 1109,
              kPunch = 1107, kStaple = 1100, kCaptionDetail = 1620, kAllDelete = 2298, kHelp = 9;
constexpr int kStopIcons[] = {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_ICON, IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING_ICON, IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING_ICON, IDC_PER_PAGE_SETTING_CHANGE_ICON};
constexpr int kEditorIds[] = {IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER, IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER_EDIT, IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP, IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP_LIST, IDC_PER_PAGE_SETTING_CHANGE, IDC_PER_PAGE_SETTING_CHANGE_LIST, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL, 0};
constexpr int kInsertIds[] = {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE, 0};
constexpr int kLockedIds[] = {IDC_PER_PAGE_SETTING_LIST, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_LIST, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_EDIT, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ADD, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DELETE, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ALL_DEL, IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING, IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_PAPER_SETTING, IDC_PER_PAGE_SETTING_PER_PAGE_ADD_EDIT, IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER, IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER_EDIT,
                              IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP, IDC_PER_PAGE_SETTING_CHANGE, IDC_PER_PAGE_SETTING_CHANGE_LIST, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_UP, IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DOWN, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE, 0};

const HelpPair kHelpMap[] = {
    {IDC_PER_PAGE_SETTING_LIST, 3210}, {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME, 3220}, {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_LIST, 3220}, {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_EDIT, 3230}, {IDC_PER_PAGE_SETTING_CONTROL_1539, 3210}, {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_UP, 3240}, {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DOWN, 3250},
    {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ADD, 3255}, {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DELETE, 3260}, {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_PAPER_SETTING, 3270}, {IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING, 3280}, {IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING, 3290}, {IDC_PER_PAGE_SETTING_PER_PAGE_ADD_EDIT, IDC_BASICS_FULL_BLEED_POST_CARD_ICON}, {IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER, 3310},
    {IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER_EDIT, 3310}, {IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP, 3310}, {IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP_LIST, IDC_BASICS_FULL_BLEED_POST_CARD_ICON}, {IDC_PER_PAGE_SETTING_CHANGE, 3320}, {IDC_PER_PAGE_SETTING_CHANGE_LIST, 3320}, {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE, 3360}, {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT, 3360},
    {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN, 3360}, {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE, 3360}, {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, 3330}, {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST, 3330}, {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, IDC_BASICS_PAPER_PROFILE_ICON}, {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT, IDC_BASICS_PAPER_PROFILE_ICON}, {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL, 3350},
    {IDC_PER_PAGE_SETTING_BUTTON_1235, DWORD(-1)}, {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_ICON, DWORD(-1)}, {IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING_ICON, DWORD(-1)}, {IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING_ICON, DWORD(-1)}, {IDC_PER_PAGE_SETTING_CHANGE_ICON, DWORD(-1)},
    {IDC_PER_PAGE_SETTING_BUTTON_1015, DWORD(-1)}, {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL_EDIT, DWORD(-1)}, {IDC_PER_PAGE_SETTING_PICTURE_1199, DWORD(-1)}, {0, 0}};

WNDPROC g_viewProc = nullptr;
HIMAGELIST g_images = nullptr;
WCHAR g_cell[260];
// The dialog selects or replaces rows itself: their notifications change nothing.
bool g_selecting = false;
// The settings record as the dialog found it, for Cancel.
std::unique_ptr<OEMDEV> g_savedSettings;

const OptionItem* ListOptions() { return reinterpret_cast<const OptionItem*>(FindBuiltInList("PerPageSetting")); }

OptionItem* ListOption(LONG number) {
    for (const OptionItem* o = ListOptions(); o && o->szName[0]; o = NextRow(o))
        if (o->nValue == number) return const_cast<OptionItem*>(o);
    return nullptr;
}

HWND View(HWND dlg) { return GetDlgItem(dlg, kListView); }

void Redraw(HWND dlg, BOOL on) {
    SendMessageW(View(dlg), WM_SETREDRAW, on, 0);
    if (on) InvalidateRect(View(dlg), nullptr, TRUE);
}

void Focus(HWND dlg, int id) {
    if (HWND c = GetDlgItem(dlg, id)) SetFocus(c);
}

void ResetWorkEntry() { MakeFreshPerPageEntry(&PerPageEdit()->WorkEntry); }

// The page text of an entry as a terminated string.
void PageText(const ISPerPage& e, WCHAR (&text)[34]) {
    std::memset(text, 0, sizeof text);
    std::memcpy(text, e.szPageNumber, sizeof e.szPageNumber);
}

// ---- The document's own cells of the two fixed rows ---------------------------------------------

const OptionItem* ModelOptions(const void* list) { return static_cast<const OptionItem*>(list); }

const WCHAR* FixedCellText(HWND dlg, LONG kind) {
    const OEMDEV* o = Settings(dlg);
    const ModelData* m = Model();
    if (!o || !m) return nullptr;
    switch (kind) {
        case 1: return OptionText(reinterpret_cast<const OptionItem*>(FindBuiltInList("DoubleSides")), o->nDuplex)
                           ?: OptionText(ModelOptions(m->pDoubleSides), o->nDuplex);
        case 2: return OptionText(ModelOptions(m->pInTray), o->nDefaultSource);
        case 10: {
            const OemTrayEntryName e = o->TrayEntryNameSetInfo.InTaryEntryName[0];
            if (e.nEntryNameIndex) {
                std::memset(g_cell, 0, sizeof g_cell);
                std::memcpy(g_cell, e.szValueEntryName, sizeof e.szValueEntryName);
            } else {
                NoneEntryName(g_cell, 128);
            }
            return g_cell;
        }
        case 11: return OptionText(SettingList(11), o->nOutPaperSize);
        case 12: {
            const OemPaperProfile p = o->InTrayPPFValue;
            if (!p.nPPFIndex) return nullptr;
            std::memset(g_cell, 0, sizeof g_cell);
            std::memcpy(g_cell, p.szPPFName, sizeof p.szPPFName);
            return g_cell;
        }
        case 14: return OptionText(ModelOptions(m->pFeedDirection), o->nFeedDirection);
        case 3: return o->bStaple ? OptionText(ModelOptions(m->pStaple), o->nStapleMode) : OptionText(SettingList(3), 0);
        case 15: return OptionText(ModelOptions(m->pStapleWidth), o->nStapleWidth);
        case 5: return o->bPunch ? OptionText(ModelOptions(m->pHolePunch), o->nPunchNum) : OptionText(SettingList(5), 0);
        case 13: return OptionText(SettingList(13), o->bGlossyMode ? 1 : 0);
        default: return nullptr;
    }
}

void SetCell(HWND view, LONG row, int cell, const WCHAR* text) {
    LVITEMW item{};
    item.iSubItem = cell;
    item.pszText = const_cast<WCHAR*>(text ? text : u"");
    SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void InsertFixedRow(HWND dlg, LONG row, const WCHAR* text) {
    HWND view = View(dlg);
    const OEMDEV* o = Settings(dlg);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<WCHAR*>(text ? text : u"");
    item.lParam = o && o->nDuplex == 1 ? 1 : 2;
    const LRESULT at = SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (at < 0) return;
    int cell = 1;
    for (int r = 1; r < PER_PAGE_COLUMNS; ++r) {
        const PerPageColumnRow& c = PerPageColumns()[r];
        if (c.nKind == -1 || !IsPerPageColumnShown(r)) continue;
        SetCell(view, at, cell++, FixedCellText(dlg, c.nKind));
    }
}

// ---- Images ---------------------------------------------------------------------------------------

void BuildImages(HWND view) {
    if (g_images) ImageList_Destroy(g_images);
    g_images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 8, 0);
    if (!g_images) return;
    HMODULE module = ProcImageResourceModule();
    for (WORD id : {453, 454, 456, IDC_DEVICE_CONFIGURE_BUTTON_1122, IDC_PAGE_FRAME_PICTURE_1123, 0, IDC_PER_PAGE_SETTING_LIST, IDC_BASICS_OUTPUT_METHOD_ICON}) {
        HICON icon = id ? LoadIconW(module, MAKEINTRESOURCEW(id)) : LoadIconW(nullptr, IDI_WARNING);
        if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
        ImageList_AddIcon(g_images, icon);
    }
    SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_images));
}

// The print-type image of an entry; -1 for none.
int PrintTypeImage(HWND dlg, const ISPerPage& e) {
    const LONG type = e.nPrintType;
    if (e.fgUseTabPaper) return type == 0 || type == 4 ? 3 : type == 1 ? 4 : -1;
    switch (type) {
        case 0: case 4: return 0;
        case 1: return 1;
        case 2: return 2;
        case 3: {
            const OEMDEV* o = Settings(dlg);
            return o && o->nDuplex == 1 ? 1 : o && o->nDuplex == 2 ? 2 : -1;
        }
        default: return -1;
    }
}

// ---- Drawing a row --------------------------------------------------------------------------------

void DrawRow(HWND dlg, const DRAWITEMSTRUCT* item) {
    HWND view = item->hwndItem;
    HDC dc = item->hDC;
    const int saved = SaveDC(dc);
    const LONG row = static_cast<LONG>(item->itemID);
    COLORREF back, fore;
    if (item->itemState & ODS_DISABLED) {
        back = GetSysColor(COLOR_BTNFACE), fore = GetSysColor(COLOR_GRAYTEXT);
    } else if (item->itemState & ODS_SELECTED) {
        back = GetSysColor(COLOR_HIGHLIGHT), fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        const COLORREF tb = static_cast<COLORREF>(SendMessageW(view, LVM_GETTEXTBKCOLOR, 0, 0));
        back = tb == CLR_NONE ? GetSysColor(COLOR_WINDOW) : tb;
        fore = GetSysColor(COLOR_WINDOWTEXT);
    }
    RECT client{};
    GetClientRect(view, &client);
    RECT whole = item->rcItem;
    whole.right = client.right;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &whole, brush);
    SetTextColor(dc, fore);
    SetBkMode(dc, TRANSPARENT);

    const bool fixed = !IsEntryRow(dlg, row);
    const ISPerPage* entry = fixed ? nullptr : EntryAt(row - 1);
    RECT icon{LVIR_ICON, 0, 0, 0}, label{LVIR_LABEL, 0, 0, 0};
    SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&icon));
    SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
    const int iconTop = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - 16) / 2;
    WCHAR text[64] = {};
    LVITEMW get{};
    get.iSubItem = 0;
    get.pszText = text;
    get.cchTextMax = 64;
    SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&get));

    // The first column's right edge.
    const LONG firstWidth = static_cast<LONG>(SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0));
    RECT first{item->rcItem.left, item->rcItem.top, item->rcItem.left + firstWidth, item->rcItem.bottom};
    HFONT italic = nullptr;
    if (fixed) {
        ImageList_Draw(g_images, static_cast<int>(item->itemData), dc, icon.left + 3, iconTop, ILD_TRANSPARENT);
        LOGFONTW lf{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        lf.lfHeight = -((icon.right - icon.left) - 4);
        if (lf.lfHeight >= 0) lf.lfHeight = -8;
        lf.lfWidth = 0;
        lf.lfItalic = TRUE;
        lf.lfWeight = tm.tmWeight;
        italic = CreateFontIndirectW(&lf);
        HGDIOBJ old = italic ? SelectObject(dc, italic) : nullptr;
        RECT t{label.left + 4, item->rcItem.top, first.right, item->rcItem.bottom};
        DrawTextW(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (old) SelectObject(dc, old);
    } else if (entry) {
        if (entry->fgConflict) ImageList_Draw(g_images, 5, dc, icon.left + 3, iconTop, ILD_TRANSPARENT);
        const int image = PrintTypeImage(dlg, *entry);
        if (image >= 0) ImageList_Draw(g_images, image, dc, icon.left + 19, iconTop, ILD_TRANSPARENT);
        RECT t{label.left + 20, item->rcItem.top, first.right, item->rcItem.bottom};
        DrawTextW(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    // The other cells, left to right.
    const OEMDEV* o = Settings(dlg);
    LONG x = first.right;
    int cell = 1;
    for (int r = 1; r < PER_PAGE_COLUMNS; ++r) {
        const PerPageColumnRow& c = PerPageColumns()[r];
        if (c.nKind == -1 || !IsPerPageColumnShown(r)) continue;
        const LONG width = static_cast<LONG>(SendMessageW(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(cell), 0));
        RECT box{x, item->rcItem.top, x + width, item->rcItem.bottom};
        FillRect(dc, &box, brush);
        WCHAR cellText[260] = {};
        LVITEMW sub{};
        sub.iSubItem = cell;
        sub.pszText = cellText;
        sub.cchTextMax = 260;
        SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
        LONG indent = 3;
        if (c.nKind == 14) {
            LONG feed = 0;
            if (fixed && o) feed = o->nFeedDirection;
            else if (entry && entry->nOutPaperSize) feed = entry->nFeedDirection;
            if (feed == 1 || feed == 2) ImageList_Draw(g_images, feed == 1 ? 7 : 6, dc, box.left + 3, iconTop, ILD_TRANSPARENT);
            indent = 19;
        }
        RECT t{box.left + indent, box.top, box.right, box.bottom};
        DrawTextW(dc, cellText, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        x += width;
        ++cell;
    }
    if ((item->itemState & ODS_FOCUS) && GetFocus() == view) DrawFocusRect(dc, &whole);
    DeleteObject(brush);
    RestoreDC(dc, saved);
    if (italic) DeleteObject(italic);
}

// ---- The list view's subclass ---------------------------------------------------------------------

LRESULT CALLBACK PerPageListViewProc(HWND view, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        // Whole rows are redrawn: the owner draws every cell of a row at once.
        RECT box{};
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(view, &ps);
        if (dc) {
            GetClipBox(dc, &box);
            EndPaint(view, &ps);
            RECT client{};
            GetClientRect(view, &client);
            box.left = client.left, box.right = client.right;
            InvalidateRect(view, &box, FALSE);
        }
    } else if (message == WM_KEYDOWN || message == WM_KEYUP) {
        PerPageEdit()->bKeyDown = message == WM_KEYDOWN;
    }
    return g_viewProc ? CallWindowProcW(g_viewProc, view, message, wp, lp) : DefWindowProcW(view, message, wp, lp);
}

// ---- The list combo -------------------------------------------------------------------------------

void FillListCombo(HWND dlg) {
    HWND c = GetDlgItem(dlg, kListCombo);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    const PerPageEditState* s = PerPageEdit();
    for (const OptionItem* o = ListOptions(); o && o->szName[0]; o = NextRow(o)) {
        const LONG n = o->nValue;
        WCHAR name[INTER_SHEET_NAME_CHARS + 1] = {};
        if (n >= 1 && n <= PER_PAGE_LIST_COUNT && s->pWorkLists[n - 1])
            std::memcpy(name, s->pWorkLists[n - 1]->szName, sizeof s->pWorkLists[n - 1]->szName);
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(o));
    }
    const OEMDEV* o = Settings(dlg);
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (o) SelectRowByValue(dlg, kListCombo, o->CoverMFP.nPerPageList);
}

void DrawListComboItem(const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    if (item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        const auto* o = reinterpret_cast<const OptionItem*>(item->itemData);
        const LONG n = o->nValue;
        const PerPageEditState* s = PerPageEdit();
        WCHAR name[INTER_SHEET_NAME_CHARS + 1] = {};
        if (n >= 1 && n <= PER_PAGE_LIST_COUNT && s->pWorkLists[n - 1])
            std::memcpy(name, s->pWorkLists[n - 1]->szName, sizeof s->pWorkLists[n - 1]->szName);
        DrawIconTextItem(item, RowMark(o) ? static_cast<WORD>(32516) : static_cast<WORD>(0), name[0] ? name : RowText(o));
    }
    DrawRowFocus(item);
}

// The "PerPageSetting" mark of the current list follows its entries' conflicts.
void UpdateListMark() {
    PerPageList* l = CurList();
    OptionItem* o = ListOption(PerPageEdit()->nCurList + 1);
    if (!o) return;
    bool conflict = false;
    for (LONG i = 0; i < EntryCount(l); ++i)
        if (EntryAt(i)->fgConflict) conflict = true;
    if (!conflict) RowMark(o) = 0;
}

// ---- Tab stop of the setting list -----------------------------------------------------------------

void SetSettingListTabStop(HWND dlg) {
    HWND box = GetDlgItem(dlg, kSettingList);
    if (!box) return;
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (const PerPageSettingRow& r : PerPageSettings()) {
        SIZE size{};
        GetTextExtentPoint32W(dc, r.szName, lstrlenW(r.szName), &size);
        if (size.cx > widest) widest = size.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    LONG base = LOWORD(GetDialogBaseUnits());
    if (!base) base = 1;
    INT stop = static_cast<INT>(widest * 4 / base + 10);
    SendMessageW(box, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}

// ---- Copies of the lists --------------------------------------------------------------------------

ConstraintWorkArea* Engine(HWND dlg) {
    const void* s = Session(dlg);
    return s ? WorkAreaFields(GetSessionWorkArea(s)) : nullptr;
}

void PrepareWorkEntries(HWND dlg, PerPageList* l) {
    const ModelData* m = Model();
    WCHAR none[128];
    NoneEntryName(none, 128);
    WCHAR noProfile[64];
    NoneProfileName(noProfile, 64);
    const bool profiles = m && m->EntryPaperType != 1 && m->PPS_PaperProfile;
    // The sheet's profiles, as the per-page value combo lists them.
    if (profiles) InitProfileComboPerPage(dlg, Session(dlg));
    for (LONG i = 0; l && l->pEntries && i < static_cast<LONG>(l->dwCount); ++i) {
        auto* e = reinterpret_cast<ISPerPage*>(l->pEntries + static_cast<size_t>(i) * PER_PAGE_ENTRY_SIZE);
        if (!e->nPPSEntryNameIndex) std::memcpy(e->szPPSEntryName, none, sizeof none);
        if (m && m->PPS_OutPaperSize && !FindOption(SettingList(11), e->nOutPaperSize)) e->nOutPaperSize = 0;
        if (profiles && e->nPaperProFileInfoIndex) {
            bool found = false;
            HWND combo = GetDlgItem(dlg, kValueCombo);
            const LRESULT n = combo ? SendMessageW(combo, CB_GETCOUNT, 0, 0) : 0;
            OemPaperProfile ref;
            std::memcpy(&ref, &e->nPPSPPFValue, sizeof ref);
            for (LRESULT k = 0; k < n && !found; ++k) {
                const auto* p = reinterpret_cast<const PaperProfileEntry*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(k), 0));
                if (p && p != reinterpret_cast<const PaperProfileEntry*>(CB_ERR) && p->Value.nPPFIndex) {
                    const OemPaperProfile v = p->Value;
                    found = EqualProfileRefs(&v, &ref);
                }
            }
            if (!found) {
                ClearPaperProfileRef(&ref);
                std::memcpy(&e->nPPSPPFValue, &ref, sizeof ref);
                e->nPaperProFileInfoIndex = 0;
            }
        }
        if (!e->nPaperProFileInfoIndex) std::memcpy(e->nPPSPPFValue.szPPFName, noProfile, sizeof noProfile);
    }
}

void FreeCopies() {
    PerPageEditState* s = PerPageEdit();
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) {
        if (s->pWorkLists[i]) FreeInterSheetList(s->pWorkLists[i]);
        if (s->pCancelLists[i]) FreeInterSheetList(s->pCancelLists[i]);
        s->pWorkLists[i] = s->pCancelLists[i] = nullptr;
    }
}

// The sheet's list i replaced by a copy of `from`.
void ReplaceSheetList(HWND dlg, int i, const PerPageList* from) {
    ConstraintWorkArea* w = Engine(dlg);
    if (!w || !w->PerPage.pLists[i] || !from) return;
    PerPageList* copy = CopyInterSheetList(from);
    if (!copy) return;
    FreeInterSheetList(w->PerPage.pLists[i]);
    w->PerPage.pLists[i] = copy;
}

size_t EngineTableBytes() { return static_cast<size_t>(PER_PAGE_LIST_COUNT) * WORK_BANK_SIZE; }

// ---- Rows -----------------------------------------------------------------------------------------

void LoadRowIntoEditor(HWND dlg, LONG row) {
    PerPageEditState* s = PerPageEdit();
    s->nCurRow = row;
    if (ISPerPage* e = IsEntryRow(dlg, row) ? EntryAt(row - 1) : nullptr) {
        std::memcpy(&s->WorkEntry, e, sizeof *e);
        WCHAR text[34];
        PageText(*e, text);
        SetPageEditText(dlg, text);
    } else {
        ResetWorkEntry();
        SetPageEditText(dlg, u"");
    }
    PublishState(dlg);
}

void SelectSettingRow0(HWND dlg) {
    SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
    FillPerPageSettingList(dlg, true);
}

void RefreshEditor(HWND dlg) {
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    FillTabPositionCombo(dlg);
    SelectTabPosition(dlg);
    ShowInsertPageRange(dlg);
    ShowInsertPageNum(dlg);
}

// ---- Popups ---------------------------------------------------------------------------------------

void HandOver(HWND dlg) {
    Renumber(dlg);
    PublishState(dlg);
    const PerPageEditState* s = PerPageEdit();
    if (s->nCurList >= 0 && s->nCurList < PER_PAGE_LIST_COUNT)
        ReplaceSheetList(dlg, s->nCurList, s->pWorkLists[s->nCurList]);
}

LONG OpenPopup(HWND dlg, WORD id, DLGPROC proc) {
    HandOver(dlg);
    return MyDialogBox(ProcDialogResourceModule(), dlg, id, proc, reinterpret_cast<LPARAM>(Session(dlg)));
}

void AfterFinishingPopup(HWND dlg) {
    RunEngine(dlg, 0);
    ApplyPerPageDialogMarks(dlg);
    ShowHintText(dlg, Session(dlg), kDialog, FALSE);
    RefreshPreview(dlg);
}

void OnIndexPaper(HWND dlg) {
    const LONG sets = TabSetCount();
    if (!sets) return;
    PerPageList* l = CurList();
    TabPaper before1 = {}, before2 = {};
    if (l) std::memcpy(&before1, l->TabPaper1, sizeof before1), std::memcpy(&before2, l->TabPaper2, sizeof before2);
    OpenPopup(dlg, sets == 2 ? 209 : 140, IndexPaperDlgProc);
    FillTabPositionCombo(dlg);
    SelectTabPosition(dlg);
    if ((l = CurList())) {
        TabPaper after1, after2;
        std::memcpy(&after1, l->TabPaper1, sizeof after1);
        std::memcpy(&after2, l->TabPaper2, sizeof after2);
        if (after1.nNumberOfTab != before1.nNumberOfTab || after2.nNumberOfTab != before2.nNumberOfTab) {
            for (LONG i = 0; i < EntryCount(l); ++i)
                if (EntryAt(i)->fgUseTabPaper) EntryAt(i)->TabText.nTabPos = 0;
            NumberTabEntries(dlg, TRUE);
        }
    }
    RefreshPreview(dlg);
    PerPageEditState* s = PerPageEdit();
    FillPerPageListView(dlg, const_cast<void*>(Session(dlg)), FALSE);
    SelectRow(dlg, s->nCurRow);
    if (ISPerPage* e = CurrentRowEntry(dlg)) {
        std::memcpy(&s->WorkEntry, e, sizeof *e);
        FillPerPageSettingList(dlg, true);
        FillPerPageValueCombo(dlg);
        SelectPerPageValue(dlg);
    }
}

// ---- Commands -------------------------------------------------------------------------------------

void OnListChanged(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    OEMDEV* o = Settings(dlg);
    if (!o) return;
    const LONG old = o->CoverMFP.nPerPageList;
    if (IsEntryRow(dlg, s->nCurRow) && !CheckPerPageList(dlg)) {
        SelectRowByValue(dlg, kListCombo, old);
        Focus(dlg, kPageEdit);
        return;
    }
    const OptionItem* chosen = SelectedRow(dlg, kListCombo);
    if (!chosen) return;
    o->CoverMFP.nPerPageList = chosen->nValue;
    if (Refused(RunEngine(dlg, kListCombo))) {
        o->CoverMFP.nPerPageList = old;
        SelectRowByValue(dlg, kListCombo, old);
    }
    ShowHintText(dlg, Session(dlg), kDialog, FALSE);
    const LONG now = o->CoverMFP.nPerPageList;
    if (now != old) {
        Renumber(dlg);
        s->nCurList = now - 1;
        NumberTabEntries(dlg, FALSE);
        FillPerPageListView(dlg, const_cast<void*>(Session(dlg)), FALSE);
        SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
        s->nCurRow = 0;
        ResetWorkEntry();
        SetPageEditText(dlg, u"");
        SelectRow(dlg, 0);
        FillPerPageSettingList(dlg, true);
        RefreshEditor(dlg);
        MarkEasySetChanged(Session(dlg));
    }
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

void OnAdd(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    s->bAdding = TRUE;
    if (IsEntryRow(dlg, s->nCurRow) && !CheckPerPageList(dlg)) {
        Focus(dlg, kPageEdit);
        s->bAdding = FALSE;
        return;
    }
    PerPageList* l = CurList();
    if (!l || EntryCount(l) >= EntryLimit()) {
        s->bAdding = FALSE;
        return;
    }
    Redraw(dlg, FALSE);
    Renumber(dlg);
    const DWORD count = l->dwCount;
    // The list's blocks come from the process heap, as its copies free them.
    auto* owned = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                               (static_cast<SIZE_T>(count) + 1) * PER_PAGE_ENTRY_SIZE));
    if (!owned) {
        Redraw(dlg, TRUE);
        s->bAdding = FALSE;
        return;
    }
    BYTE* old = l->pEntries;
    if (count && old) std::memcpy(owned, old, static_cast<size_t>(count) * PER_PAGE_ENTRY_SIZE);
    if (old) HeapFree(GetProcessHeap(), 0, old);
    l->pEntries = owned;
    l->dwCount = count + 1;
    ISPerPage* fresh = EntryAt(static_cast<LONG>(count));
    MakeFreshPerPageEntry(fresh);
    fresh->nIndex = static_cast<LONG>(count) + 1;
    ResetWorkEntry();
    HWND view = View(dlg);
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i + 1;
        item.lParam = reinterpret_cast<LPARAM>(EntryAt(i));
        SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    const LONG rows = ViewRows(dlg);
    const LONG at = rows <= 1 ? 1 : rows - 1;
    InsertPerPageListItem(view, at, fresh);
    Redraw(dlg, TRUE);
    s->nCurRow = at;
    std::memcpy(&s->WorkEntry, fresh, sizeof *fresh);
    SelectRow(dlg, at);
    SendMessageW(view, LVM_ENSUREVISIBLE, static_cast<WPARAM>(at), FALSE);
    SetPageEditText(dlg, u"");
    SelectSettingRow0(dlg);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    ShowInsertPageRange(dlg);
    ShowInsertPageNum(dlg);
    s->bBusy = TRUE;
    SetDlgItemTextW(dlg, kCaptionEdit, u"");
    s->bBusy = FALSE;
    Focus(dlg, kPageEdit);
    PublishState(dlg);
    SetEnableStates(dlg);
    RefreshPreview(dlg);
    s->bAdding = FALSE;
}

void OnDelete(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    PerPageList* l = CurList();
    const LONG row = s->nCurRow;
    if (!l || !IsEntryRow(dlg, row)) return;
    Redraw(dlg, FALSE);
    Renumber(dlg);
    const LONG position = row - 1;
    const LONG countBefore = EntryCount(l);
    // The engine's records of the later entries move down with them.
    if (FeatureWorkEntry* banks = FeatureWorkBanks()) {
        FeatureWorkEntry* list = banks + static_cast<size_t>(s->nCurList) * WORK_BANK_SLOTS;
        if (countBefore > position + 1) {
            FeatureWorkEntry gone = list[position];
            std::memmove(list + position, list + position + 1,
                         static_cast<size_t>(countBefore - position - 1) * sizeof(FeatureWorkEntry));
            list[countBefore - 1] = gone;
        }
    }
    std::memmove(s->TabNumbers + position, s->TabNumbers + position + 1,
                 static_cast<size_t>(PER_PAGE_TAB_SLOTS - position - 1) * sizeof(LONG));
    std::memmove(s->TabPages + position, s->TabPages + position + 1,
                 static_cast<size_t>(PER_PAGE_TAB_SLOTS - position - 1) * sizeof(LONG));
    DeleteInterSheetEntry(l, static_cast<DWORD>(position));
    HWND view = View(dlg);
    SendMessageW(view, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    for (LONG i = 0; i < EntryCount(l); ++i) {
        ISPerPage* e = EntryAt(i);
        e->nIndex = i + 1;
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i + 1;
        item.lParam = reinterpret_cast<LPARAM>(e);
        SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (countBefore >= 2) {
        Renumber(dlg);
        NumberTabEntries(dlg, TRUE);
    }
    LONG now = row < ViewRows(dlg) ? row : ViewRows(dlg) - 1;
    if (now < 0) now = 0;
    SelectRow(dlg, now);
    Redraw(dlg, TRUE);
    s->nCurRow = now;
    if (ISPerPage* e = IsEntryRow(dlg, now) ? EntryAt(now - 1) : nullptr) std::memcpy(&s->WorkEntry, e, sizeof *e);
    else std::memcpy(&s->WorkEntry, &PerPageEntryTemplate(), sizeof s->WorkEntry);
    WCHAR text[34];
    PageText(s->WorkEntry, text);
    SetPageEditText(dlg, text);
    SelectSettingRow0(dlg);
    SendMessageW(view, LVM_ENSUREVISIBLE, static_cast<WPARAM>(now), FALSE);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    ShowInsertPageNum(dlg);
    RunEngine(dlg, 0);
    ApplyPerPageDialogMarks(dlg);
    SetEnableStates(dlg);
    RefreshPreview(dlg);
    if (IsEntryRow(dlg, now) && !CheckPerPageEntry(dlg)) Focus(dlg, kPageEdit);
}

void SwapRows(HWND dlg, LONG r, LONG t) {
    PerPageEditState* s = PerPageEdit();
    const LONG a = r - 1, b = t - 1;
    if (FeatureWorkEntry* banks = FeatureWorkBanks()) {
        FeatureWorkEntry* list = banks + static_cast<size_t>(s->nCurList) * WORK_BANK_SLOTS;
        const FeatureWorkEntry keep = list[a];
        list[a] = list[b];
        list[b] = keep;
    }
    ISPerPage* ea = EntryAt(a);
    ISPerPage* eb = EntryAt(b);
    if (!ea || !eb) return;
    ISPerPage keep;
    std::memcpy(&keep, ea, sizeof keep);
    std::memcpy(ea, eb, sizeof keep);
    std::memcpy(eb, &keep, sizeof keep);
    std::swap(s->TabNumbers[a], s->TabNumbers[b]);
    std::swap(s->TabPages[a], s->TabPages[b]);
    SetPerPageRowTexts(View(dlg), r, TRUE);
    SetPerPageRowTexts(View(dlg), t, TRUE);
}

void OnMove(HWND dlg, bool up) {
    PerPageEditState* s = PerPageEdit();
    const LONG row = s->nCurRow;
    if (!IsEntryRow(dlg, row)) return;
    if (!CheckPerPageEntry(dlg)) {
        Focus(dlg, kPageEdit);
        return;
    }
    const LONG target = up ? row - 1 : row + 1;
    if (up ? row <= 1 : row + 1 >= ViewRows(dlg) - 1) return;
    SwapRows(dlg, row, target);
    Renumber(dlg);
    s->nCurRow = target;
    SelectRow(dlg, target);
    InvalidateRect(View(dlg), nullptr, FALSE);
    SelectSettingRow0(dlg);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    PublishState(dlg);
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

bool OnOk(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    const void* session = Session(dlg);
    if (IsEntryRow(dlg, s->nCurRow) && !CheckPerPageList(dlg)) {
        Focus(dlg, kPageEdit);
        return false;
    }
    const ModelData* m = Model();
    if (!ValidateTextBox(dlg, session, kPageEdit, FALSE, 0, 0, m && m->PPS_TabPaper ? 14 : 20)) return false;
    if (!ValidateTextBox(dlg, session, kCaptionEdit, FALSE, 0, 0, 300)) return false;
    Renumber(dlg);
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) ReplaceSheetList(dlg, i, s->pWorkLists[i]);
    EndDialog(dlg, IDOK);
    return true;
}

void OnCancel(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    if (OEMDEV* o = Settings(dlg); o && g_savedSettings) std::memcpy(o, g_savedSettings.get(), sizeof *o);
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) ReplaceSheetList(dlg, i, s->pCancelLists[i]);
    for (int n = 1; n <= PER_PAGE_LIST_COUNT; ++n)
        if (OptionItem* o = ListOption(n)) RowMark(o) = static_cast<LONG>(s->nSavedListMarks[n - 1]);
    if (FeatureWorkEntry* banks = FeatureWorkBanks(); banks && s->pSavedEngineEntries)
        std::memcpy(banks, s->pSavedEngineEntries, EngineTableBytes());
    EndDialog(dlg, IDCANCEL);
}

// ---- Start and end --------------------------------------------------------------------------------

void HideUnoffered(HWND dlg) {
    const ModelData* m = Model();
    if (!m) return;
    if (!m->PPS_TabPaper) for (int id : {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL}) ShowDlgItem(dlg, id, FALSE);
    if (!m->PPS_TabPosition) for (int id : {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST}) ShowDlgItem(dlg, id, FALSE);
    if (!TabSetCount()) ShowDlgItem(dlg, kIndexPaper, FALSE);
    if (!m->PPS_PunchSetting) ShowDlgItem(dlg, kPunch, FALSE);
    if (!m->PPS_StapleSetting) ShowDlgItem(dlg, kStaple, FALSE);
    if (!m->PPS_InsertPage) for (int id : {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE}) ShowDlgItem(dlg, id, FALSE);
}

BOOL OnInit(HWND dlg, LPARAM lp) {
    PerPageEditState* s = PerPageEdit();
    std::memset(s, 0, sizeof *s);
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    const void* session = Session(dlg);
    const ModelData* m = Model();
    OEMDEV* o = Settings(dlg);
    SetPerPageListRowInserter([](HWND view, LONG row, BYTE* entry) {
        InsertPerPageListItem(view, row, reinterpret_cast<ISPerPage*>(entry));
    });
    if (m && m->PPS_OutPaperSize) BuildPerPageOutputSizeList(dlg, const_cast<void*>(session));
    layout2::ApplyTexts(dlg, "Dlg_PerPageSetting");
    SetSettingListTabStop(dlg);
    g_viewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(View(dlg), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PerPageListViewProc)));
    LimitTextBox(dlg, session, kPageEdit, m && m->PPS_TabPaper ? 14 : 20);
    LimitTextBox(dlg, session, kCaptionEdit, 300);

    ConstraintWorkArea* w = Engine(dlg);
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) {
        const PerPageList* sheet = w ? w->PerPage.pLists[i] : nullptr;
        if (!sheet) continue;
        s->pWorkLists[i] = CopyInterSheetList(sheet);
        s->pCancelLists[i] = CopyInterSheetList(sheet);
        PrepareWorkEntries(dlg, s->pWorkLists[i]);
    }
    const LONG list = o ? o->CoverMFP.nPerPageList : 1;
    s->nCurList = list >= 1 && list <= PER_PAGE_LIST_COUNT ? list - 1 : 0;

    NumberTabEntries(dlg, FALSE);
    FillPerPageListView(dlg, const_cast<void*>(session), TRUE);
    ResetWorkEntry();
    s->nCurRow = 0;
    SelectRow(dlg, 0);
    FillListCombo(dlg);

    SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
    FillPerPageSettingList(dlg, true);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    FillTabPositionCombo(dlg);
    SelectTabPosition(dlg);
    CreateStopIconToolTips(dlg);
    StoreStopIconRect(dlg, StopIconSlots());

    if (const OptionItem* staples = SettingList(3))
        for (const OptionItem* r = staples; r && r->szName[0]; r = NextRow(r)) RowMark(const_cast<OptionItem*>(r)) = 0;
    RunEngine(dlg, 0);
    ApplyPerPageDialogMarks(dlg);

    ShowHintText(dlg, session, kDialog, FALSE);
    LONG lower = 1, upper = 999;
    GetInsertLimits(&lower, &upper);
    FormatDlgItemRange(dlg, kInsertRange, static_cast<DWORD>(lower), static_cast<DWORD>(upper));
    SendDlgItemMessageW(dlg, kInsertEdit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(lower, upper)), 0);
    SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kInsertEdit)), 0);
    if (SendDlgItemMessageW(dlg, kInsertSpin, UDM_GETBASE, 0, 0) != 10) SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
    ShowInsertPageRange(dlg);
    ShowInsertPageNum(dlg);

    HideUnoffered(dlg);
    SetEnableStates(dlg);

    if (o) {
        g_savedSettings.reset(new (std::nothrow) OEMDEV);
        if (g_savedSettings) std::memcpy(g_savedSettings.get(), o, sizeof *o);
    }
    s->pSavedEngineEntries = static_cast<BYTE*>(std::malloc(EngineTableBytes()));
    if (FeatureWorkEntry* banks = FeatureWorkBanks(); banks && s->pSavedEngineEntries)
        std::memcpy(s->pSavedEngineEntries, banks, EngineTableBytes());
    for (int n = 1; n <= PER_PAGE_LIST_COUNT; ++n)
        if (const OptionItem* opt = ListOption(n)) s->nSavedListMarks[n - 1] = static_cast<DWORD>(RowMark(opt));
    return FALSE;
}

void OnDestroy(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    if (ConstraintWorkArea* w = Engine(dlg)) {
        for (PerPageList*& l : w->PerPage.pDialogLists) l = nullptr;
        w->PerPage.pEditedEntry = nullptr;
        w->PerPage.nEditedIndex = 0;
    }
    // The framework's work area is packed: its pointers are written as bytes.
    if (FrameworkWorkArea* f = FrameworkArea(Session(dlg))) std::memset(f->pPerPageWorkLists, 0, sizeof f->pPerPageWorkLists);
    FreeCopies();
    if (g_viewProc) SetWindowLongPtrW(View(dlg), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
    g_viewProc = nullptr;
    if (g_images) ImageList_Destroy(g_images);
    g_images = nullptr;
    std::free(s->pSavedEngineEntries);
    s->pSavedEngineEntries = nullptr;
    g_savedSettings.reset();
    FreePerPageOutputSizeList();
    SetPerPageListRowInserter(nullptr);
    std::memset(s, 0, sizeof *s);
}

// ---- Selection in the list view -------------------------------------------------------------------

LRESULT OnItemChanging(HWND dlg, const NMLISTVIEW* nm) {
    PerPageEditState* s = PerPageEdit();
    if (!(nm->uChanged & LVIF_STATE) || !(nm->uNewState & LVIS_SELECTED) || (nm->uOldState & LVIS_SELECTED)) return 0;
    if (nm->iItem == s->nCurRow) return 0;
    if (s->bVetoPending) {
        s->bVetoPending = FALSE;
        SelectRow(dlg, s->nCurRow);
        return 1;
    }
    if (!IsEntryRow(dlg, s->nCurRow) || s->bAdding || CheckPerPageEntry(dlg)) return 0;
    Focus(dlg, kPageEdit);
    if (s->bKeyDown) {
        SelectRow(dlg, s->nCurRow);
        s->bKeyDown = FALSE;
    } else {
        s->bVetoPending = TRUE;
    }
    return 1;
}

void OnItemChanged(HWND dlg, const NMLISTVIEW* nm) {
    PerPageEditState* s = PerPageEdit();
    if (!(nm->uChanged & LVIF_STATE) || !(nm->uNewState & LVIS_SELECTED) || nm->iItem == s->nCurRow) return;
    const LONG row = nm->iItem;
    if (IsEntryRow(dlg, row)) {
        LoadRowIntoEditor(dlg, row);
        FillPerPageSettingList(dlg, true);
        if (!s->bInSelChange && !s->bAdding) {
            s->bInSelChange = TRUE;
            const LONG answer = RunEngine(dlg, kListView);
            ISPerPage* e = EntryAt(row - 1);
            if (answer == 103 && e) {
                // The engine's corrected copy went into WorkEntry: the row takes it.
                std::memcpy(e, &s->WorkEntry, sizeof *e);
                FillListCombo(dlg);
                ReinsertRow(dlg, row);
                SelectRow(dlg, row);
                WCHAR text[34];
                PageText(*e, text);
                SetPageEditText(dlg, text);
                FillPerPageSettingList(dlg, true);
                InvalidateRect(View(dlg), nullptr, FALSE);
                UpdateListMark();
                RunEngine(dlg, kListView);
            } else if (answer == 104) {
                s->bBusy = TRUE;
                SetDlgItemTextW(dlg, kPageEdit, u"");
                SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
                FillPerPageSettingList(dlg, true);
                s->bBusy = FALSE;
            }
            s->bInSelChange = FALSE;
        }
        RefreshEditor(dlg);
    } else {
        LoadRowIntoEditor(dlg, row);
        FillPerPageSettingList(dlg, true);
        FillPerPageValueCombo(dlg);
        SelectPerPageValue(dlg);
        s->bBusy = TRUE;
        SetDlgItemTextW(dlg, kCaptionEdit, u"");
        s->bBusy = FALSE;
        ShowInsertPageRange(dlg);
        ShowInsertPageNum(dlg);
    }
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

// Help, or in the clip-test mode the measurement of the dialog's texts.
void OnHelp(HWND dlg) {
    if (!IsClipTestMode(dlg, GetSessionPrinter(Session(dlg)))) {
        layout2::ShowHelpTopic(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_SETTING);
        return;
    }
    const WCHAR* title = u"Per Page Settings - Edit List Dialog";
    ClipTest_Trace(title, TRUE);
    for (const HelpPair* h = kHelpMap; h->control; ++h)
        if (h->topic != DWORD(-1)) ClipTest_CheckItem(dlg, static_cast<int>(h->control), 0, 0, 0);
    ClipTest_CheckListItems(dlg, kSettingList, u"PerPageAddEdit List", 0, 0);
    ClipTest_CheckComboItems(dlg, kListCombo, u"PerPageListName Combo", 0, 0);
    ClipTest_CheckComboItems(dlg, kValueCombo, u"PerPageSettingChange Combo", 0, 0);
    ClipTest_CheckComboItems(dlg, kTabCombo, u"PerPageTabPosition Combo", 0, 0);
    ClipTest_Trace(title, FALSE);
}

INT_PTR OnCommand(HWND dlg, int id, int code) {
    PerPageEditState* s = PerPageEdit();
    switch (id) {
        case IDOK: OnOk(dlg); return TRUE;
        case IDCANCEL: OnCancel(dlg); return TRUE;
        case kHelp: OnHelp(dlg); return TRUE;
        case kListCombo:
            if (code == CBN_SELENDOK) OnListChanged(dlg);
            return TRUE;
        case kAdd: if (code == BN_CLICKED) OnAdd(dlg); return TRUE;
        case kDelete: if (code == BN_CLICKED) OnDelete(dlg); return TRUE;
        case kUp: if (code == BN_CLICKED) OnMove(dlg, true); return TRUE;
        case kDown: if (code == BN_CLICKED) OnMove(dlg, false); return TRUE;
        case kNameEdit:
            if (code != BN_CLICKED) return TRUE;
            if (OpenPopup(dlg, 138, ListNameEditDlgProc) == IDOK) FillListCombo(dlg);
            RefreshPreview(dlg);
            return TRUE;
        case kCaptionDetail:
            if (code != BN_CLICKED) return TRUE;
            if (OpenPopup(dlg, 141, CaptionDetailDlgProc) == IDOK) {
                if (ISPerPage* e = CurrentRowEntry(dlg)) std::memcpy(&s->WorkEntry.TabText, &e->TabText, sizeof e->TabText);
            }
            RefreshPreview(dlg);
            return TRUE;
        case kPunch:
            if (code != BN_CLICKED) return TRUE;
            OpenPopup(dlg, 139, PunchSettingDlgProc);
            AfterFinishingPopup(dlg);
            return TRUE;
        case kStaple:
            if (code != BN_CLICKED) return TRUE;
            OpenPopup(dlg, 153, StapleSettingDlgProc);
            AfterFinishingPopup(dlg);
            return TRUE;
        case kIndexPaper: if (code == BN_CLICKED) OnIndexPaper(dlg); return TRUE;
        default: return EditorCommand(dlg, id, code) ? TRUE : FALSE;
    }
}

INT_PTR OnDrawItem(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item) return FALSE;
    const int id = static_cast<int>(item->CtlID);
    for (int icon : kStopIcons)
        if (icon == id) {
            ReqDrawStopInfoIcon(dlg, icon, item, StopIconSlots());
            return TRUE;
        }
    switch (id) {
        case kListView: DrawRow(dlg, item); return TRUE;
        case kListCombo: DrawListComboItem(item); return TRUE;
        case kSummary: {
            const PerPageEditState* s = PerPageEdit();
            const bool tab = ViewRows(dlg) > 2 && s->WorkEntry.fgUseTabPaper && IsEntryRow(dlg, s->nCurRow);
            if (tab) DrawPerPageTabPreview(dlg, item->hDC, &item->rcItem, const_cast<void*>(Session(dlg)));
            else DrawPerPageSheetPreview(dlg, item->hDC, &item->rcItem, const_cast<void*>(Session(dlg)));
            return TRUE;
        }
        case IDC_PER_PAGE_SETTING_BUTTON_1015: DrawBitmapItem(dlg, item); return TRUE;
        default: return DrawEditorItem(dlg, item) ? TRUE : FALSE;
    }
}

}  // namespace

// ---- Shared with the editor, the pictures and the engine ------------------------------------------

namespace perpage {

void SetEnableStates(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    const ModelData* m = Model();
    const void* session = Session(dlg);
    PerPageList* l = CurList();
    auto enable = [&](int id, BOOL on) {
        HWND c = GetDlgItem(dlg, id);
        if (!c) return;
        if (!on && GetFocus() == c) {
            SendMessageW(c, BM_SETSTATE, FALSE, 0);
            PostMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(View(dlg)), TRUE);
        }
        EnableIfVisible(dlg, id, on);
    };
    auto enableAll = [&](const int* ids, BOOL on) {
        for (; *ids; ++ids) enable(*ids, on);
    };
    enable(kAdd, EntryCount(l) < EntryLimit());
    const LONG row = s->nCurRow;
    if (!IsEntryRow(dlg, row)) {
        for (int id : {kUp, kDown, kDelete}) enable(id, FALSE);
        enable(kIndexPaper, TRUE);
        enableAll(kEditorIds, FALSE);
        enableAll(kInsertIds, FALSE);
    } else {
        const ISPerPage& w = s->WorkEntry;
        enable(kUp, row > 1);
        enable(kDown, row < ViewRows(dlg) - 2);
        enable(kDelete, TRUE);
        enableAll(kEditorIds, !(w.fgConflict && w.fgConflictDeclined));
        const BOOL tab = w.fgUseTabPaper != 0;
        for (int id : {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST}) enable(id, tab);
        enable(kIndexPaper, TRUE);
        WCHAR caption[2] = {};
        std::memcpy(caption, w.TabText.szText, sizeof(WCHAR));
        enable(kCaptionDetail, caption[0] != 0);
        enableAll(kInsertIds, IsPostInserterEntry(w));
        const OEMDEV* o = Settings(dlg);
        BOOL value = -1;
        switch (s->nCurKind) {
            case 12:
                value = !(m && m->PPS_OutPaperSize && m->EntryPaperType == 2 &&
                          (w.nOutPaperSize || w.nPaperSource == 1001 || w.nPaperSource == 1002));
                break;
            case 14: value = !(m && m->PPS_OutPaperSize) || w.nOutPaperSize != 0; break;
            case 15: value = !(o && CheckPerPageStapleRule(o)); break;
            default: break;
        }
        if (value != -1) {
            enable(1616, value);
            enable(kValueCombo, value);
        }
    }
    ShowDlgItem(dlg, kAllDelete, FALSE);
    if (!HasChangePermission(session)) enableAll(kLockedIds, FALSE);
}

void RefreshPreview(HWND dlg) {
    if (HWND c = GetDlgItem(dlg, kSummary)) InvalidateRect(c, nullptr, FALSE);
}

void SelectRow(HWND dlg, LONG row) {
    HWND view = View(dlg);
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    const bool busy = g_selecting;
    g_selecting = true;
    SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    g_selecting = busy;
}

void ReinsertRow(HWND dlg, LONG row) {
    ISPerPage* e = IsEntryRow(dlg, row) ? EntryAt(row - 1) : nullptr;
    if (!e) return;
    HWND view = View(dlg);
    const bool busy = g_selecting;
    g_selecting = true;  // the notifications of the replaced row change nothing
    InsertPerPageListItem(view, row, e);
    SendMessageW(view, LVM_DELETEITEM, static_cast<WPARAM>(row + 1), 0);
    g_selecting = busy;
    SelectRow(dlg, row);
}

void Renumber(HWND dlg) {
    if (ViewRows(dlg) < 3) return;
    for (LONG row = 1; row < ViewRows(dlg) - 1; ++row) {
        auto* e = reinterpret_cast<ISPerPage*>(GetPerPageRowEntry(View(dlg), row));
        if (e) e->nIndex = row;
    }
}

}  // namespace perpage

// ---- The interfaces of the dialog -----------------------------------------------------------------

BOOL IsPerPageColumnShown(LONG columnRow) {
    const ModelData* m = ProcModel();
    if (!m || columnRow < 0 || columnRow >= PER_PAGE_COLUMNS) return FALSE;
    switch (columnRow) {
        case 0: case 1: return TRUE;
        case 2: return m->PPS_TabPaperSetting != 0;
        case 3: return m->PPS_PaperSrc != 0;
        case 4: return m->EntryPaperType == 1 && m->PPS_EntryPaperName;
        case 5: return m->PPS_OutPaperSize != 0;
        case 6: return m->EntryPaperType != 1 && m->PPS_PaperProfile;
        case 7: return m->PPS_FeedDirection != 0;
        case 8: return m->PPS_Staple != 0;
        case 9: return m->PPS_StapleWidth != 0;
        case 10: return m->PPS_FinishStapling != 0;
        case 11: return m->PPS_HolePunch != 0;
        case 12: return m->PPS_GlossyMode != 0;
        case 13: return m->PPS_TabPaper != 0;
        case 14: return m->PPS_TabPosition != 0;
        case 15: return m->PPS_InsertPage != 0;
        default: return FALSE;
    }
}

BOOL GetPerPageColumnText(LONG kind, const ISPerPage* entry, WCHAR* text, size_t chars) {
    if (!entry || !text || !chars) return FALSE;
    text[0] = 0;
    const WCHAR* found = nullptr;
    auto put = [&](const WCHAR* from, size_t n) {
        size_t i = 0;
        for (; i + 1 < chars && i < n && from[i]; ++i) text[i] = from[i];
        text[i] = 0;
        return TRUE;
    };
    switch (kind) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 13: case 14: case 15:
            found = OptionText(SettingList(kind), EntryValue(*entry, kind));
            return found ? put(found, 48) : FALSE;
        case 7: {
            WCHAR caption[301];
            std::memcpy(caption, entry->TabText.szText, sizeof caption);
            caption[300] = 0;
            return put(caption, 301);
        }
        case 10: {
            WCHAR name[129] = {};
            if (!entry->nPPSEntryNameIndex) {
                NoneEntryName(name, 128);
                std::memcpy(const_cast<ISPerPage*>(entry)->szPPSEntryName, name, sizeof entry->szPPSEntryName);
            } else {
                std::memcpy(name, entry->szPPSEntryName, sizeof entry->szPPSEntryName);
            }
            return put(name, 129);
        }
        case 12: {
            WCHAR name[65] = {};
            std::memcpy(name, entry->nPPSPPFValue.szPPFName, sizeof entry->nPPSPPFValue.szPPFName);
            return put(name, 65);
        }
        case 8: {
            const PerPageEditState* s = PerPageEdit();
            PerPageList* l = CurList();
            if (!entry->fgUseTabPaper || !l || !l->pEntries) return FALSE;
            const auto position = (reinterpret_cast<const BYTE*>(entry) - l->pEntries) / PER_PAGE_ENTRY_SIZE;
            if (position < 0 || position >= PER_PAGE_TAB_SLOTS || s->TabNumbers[position] <= 0) return FALSE;
            const TabPaper set = TabSetOf(l, *entry);
            char narrow[32];
            std::snprintf(narrow, sizeof narrow, entry->TabText.nTabPos == 0 ? "*%d/%d" : "%d/%d",
                          static_cast<int>(s->TabNumbers[position]), static_cast<int>(set.nNumberOfTab));
            for (size_t i = 0; i < sizeof narrow && i + 1 < chars; ++i) {
                text[i] = static_cast<WCHAR>(narrow[i]);
                if (!narrow[i]) break;
            }
            return TRUE;
        }
        case 9: {
            char narrow[16];
            if (IsPostInserterEntry(*entry)) std::snprintf(narrow, sizeof narrow, "%3d", static_cast<int>(entry->nPPSInsertPageNum));
            else std::snprintf(narrow, sizeof narrow, "   ");
            for (size_t i = 0; i < sizeof narrow && i + 1 < chars; ++i) {
                text[i] = static_cast<WCHAR>(narrow[i]);
                if (!narrow[i]) break;
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

void SetPerPageRowTexts(HWND view, LONG row, BOOL withItemText) {
    const auto* e = reinterpret_cast<const ISPerPage*>(GetPerPageRowEntry(view, row));
    if (!e || reinterpret_cast<LPARAM>(e) <= 2) return;
    if (withItemText) {
        WCHAR text[34] = {};
        std::memcpy(text, e->szPageNumber, sizeof e->szPageNumber);
        SetCell(view, row, 0, text);
    }
    int cell = 1;
    for (int r = 1; r < PER_PAGE_COLUMNS; ++r) {
        const PerPageColumnRow& c = PerPageColumns()[r];
        if (c.nKind == -1 || !IsPerPageColumnShown(r)) continue;
        WCHAR text[260] = {};
        if (GetPerPageColumnText(c.nKind, e, text, 260)) std::memcpy(g_cell, text, sizeof text);
        else g_cell[0] = 0;
        SetCell(view, row, cell++, g_cell);
    }
}

LRESULT InsertPerPageListItem(HWND view, LONG row, ISPerPage* entry) {
    if (!view || !entry) return -1;
    WCHAR text[34] = {};
    std::memcpy(text, entry->szPageNumber, sizeof entry->szPageNumber);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = text;
    item.lParam = reinterpret_cast<LPARAM>(entry);
    const LRESULT at = SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (at < 0) return at;
    SetPerPageRowTexts(view, static_cast<LONG>(at), FALSE);
    return at;
}

LPARAM GetPerPageRowEntry(HWND view, LONG row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return item.lParam;
}

void FillPerPageListView(HWND dlg, void*, BOOL withColumns) {
    HWND view = View(dlg);
    if (!view) return;
    SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0)))
        SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    if (withColumns) {
        int at = 0;
        for (int r = 0; r < PER_PAGE_COLUMNS; ++r) {
            if (!IsPerPageColumnShown(r)) continue;
            const PerPageColumnRow& c = PerPageColumns()[r];
            const LONG width = static_cast<LONG>(SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(c.szTitle)));
            LVCOLUMNW col{};
            col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            col.fmt = LVCFMT_LEFT;
            col.cx = static_cast<int>(width * 1.2 + 0.5) + 10 + (c.nKind == -1 || c.nKind == 14 ? 20 : 0);
            col.pszText = const_cast<WCHAR*>(c.szTitle);
            col.iSubItem = at;
            SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col));
            ++at;
        }
    }
    BuildImages(view);
    SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
    InsertFixedRow(dlg, 0, LoaderText("PPList_PrintTypeStart"));
    PerPageList* l = CurList();
    LONG row = 1;
    for (LONG i = 1; i <= EntryCount(l); ++i)
        for (LONG k = 0; k < EntryCount(l); ++k)
            if (EntryAt(k)->nIndex == i) {
                InsertPerPageListItem(view, row++, EntryAt(k));
                break;
            }
    InsertFixedRow(dlg, row, LoaderText("PPList_PrintTypeEnd"));
    SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(view, nullptr, TRUE);
}

INT_PTR CALLBACK PerPageSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (layout2::OfferToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        case WM_INITDIALOG: return OnInit(dlg, lp);
        case WM_COMMAND: return OnCommand(dlg, LOWORD(wp), HIWORD(wp));
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (!hdr) return FALSE;
            if (hdr->idFrom == kListView && hdr->code == LVN_ITEMCHANGING) {
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT,
                                  g_selecting ? 0 : OnItemChanging(dlg, reinterpret_cast<const NMLISTVIEW*>(lp)));
                return TRUE;
            }
            if (hdr->idFrom == kListView && hdr->code == LVN_ITEMCHANGED) {
                if (!g_selecting) OnItemChanged(dlg, reinterpret_cast<const NMLISTVIEW*>(lp));
                return TRUE;
            }
            if (EditorSpin(dlg, hdr)) return TRUE;
            return FALSE;
        }
        case WM_DRAWITEM: {
            const INT_PTR done = OnDrawItem(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            if (done) SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
            return done;
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi) return FALSE;
            if (mi->CtlID == kListCombo || mi->CtlID == kValueCombo || mi->CtlID == kTabCombo) {
                mi->itemHeight = 16;
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            if (mi->CtlID == kListView) {
                mi->itemHeight = 18;
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpMap) ? TRUE : FALSE;
        case WM_USER + 256:
            SendMessageW(View(dlg), LVM_ENSUREVISIBLE, static_cast<WPARAM>(PerPageEdit()->nCurRow), FALSE);
            return TRUE;
        case WM_CLOSE: OnCancel(dlg); return TRUE;
        case WM_DESTROY: OnDestroy(dlg); return FALSE;
        default: return FALSE;
    }
}
