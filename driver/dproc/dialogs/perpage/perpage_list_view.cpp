// The Per Page Setting dialog's list view: the two fixed rows of the document's own settings, the
// entries' rows drawn by the owner, the subclass that redraws whole rows, and the row texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/locale_paper.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "device/papers/papers.h"
#include "dialogs/perpage/perpage_dialog_parts.h"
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

using namespace perpage;

namespace perpage {

// The window procedure the list view had before it was subclassed. PerPageListViewProc passes
// every message on to it, or to DefWindowProcW while this is null.
WNDPROC g_viewProc = nullptr;
// The 16x16 images that DrawRow picks by index. BuildImages owns the list: it destroys the old one
// and makes a new one on each call.
HIMAGELIST g_images = nullptr;

HWND View(HWND dlg) { return GetDlgItem(dlg, kListView); }

}  // namespace perpage

namespace {

// Scratch text shared by FixedCellText and SetPerPageRowTexts. A pointer into it holds good only
// until either of them writes the next cell, so the text has to be handed to the view at once.
WCHAR g_cell[260];

// ---- The document's own cells of the two fixed rows ---------------------------------------------

const OptionItem* ModelOptions(const void* list) { return static_cast<const OptionItem*>(list); }

// Looks up the document's own value for one column kind. The result points either into an option
// list or into g_cell, so use it before the next call. Null means there is nothing to show, which
// is also the answer for kinds without a case, such as 7, 8 and 9; SetCell turns it into an empty
// cell.
const WCHAR* FixedCellText(HWND dlg, LONG kind) {
    const OEMDEV* o = Settings(dlg);
    const ModelData* m = Model();
    if (!o || !m) return nullptr;
    switch (kind) {
        case 1:
            // The built-in list is asked first; the model's own list is used only when the first
            // gives no text for this nDuplex value.
            return OptionText(reinterpret_cast<const OptionItem*>(FindBuiltInList("DoubleSides")), o->nDuplex)
                       ?: OptionText(ModelOptions(m->pDoubleSides), o->nDuplex);
        case 2: return OptionText(ModelOptions(m->pInTray), o->nDefaultSource);
        case 10: {
            const OemTrayEntryName e = o->TrayEntryNameSetInfo.InTaryEntryName[0];
            if (e.nEntryNameIndex) {
                // Clearing the whole buffer first removes the rest of a longer earlier text and
                // leaves a terminator after the copied name.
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
        case 3:
            // The on/off flag decides before the mode does: with bStaple off, nStapleMode is
            // ignored and the text of option 0 of the column's setting list is shown. Punching
            // works the same way below.
            return o->bStaple ? OptionText(ModelOptions(m->pStaple), o->nStapleMode) : OptionText(SettingList(3), 0);
        case 15: return OptionText(ModelOptions(m->pStapleWidth), o->nStapleWidth);
        case 5:
            return o->bPunch ? OptionText(ModelOptions(m->pHolePunch), o->nPunchNum) : OptionText(SettingList(5), 0);
        case 13: return OptionText(SettingList(13), o->bGlossyMode ? 1 : 0);
        default: return nullptr;
    }
}

// A null text becomes an empty string, so the cell's former content is cleared.
void SetCell(HWND view, LONG row, int cell, const WCHAR* text) {
    LVITEMW item{};
    item.iSubItem = cell;
    item.pszText = const_cast<WCHAR*>(text ? text : u"");
    SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Adds a row that shows the document's settings instead of an entry's. Its cells are filled in the
// same column order that FillPerPageListView uses for the headings.
void InsertFixedRow(HWND dlg, LONG row, const WCHAR* text) {
    HWND view = View(dlg);
    const OEMDEV* o = Settings(dlg);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<WCHAR*>(text ? text : u"");
    // This small number does two jobs. DrawRow gets it back as itemData and uses it as the image
    // index, and SetPerPageRowTexts takes a value of 2 or less as the sign that the row holds no
    // entry pointer.
    item.lParam = o && o->nDuplex == 1 ? 1 : 2;
    // The view returns the index the row really got, or -1 on failure; the cells are written to
    // that index, not to the one asked for.
    const LRESULT at = SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (at < 0) return;
    int cell = 1;
    for (int r = 1; r < PER_PAGE_COLUMNS; ++r) {
        const PerPageColumnRow& c = PerPageColumns()[r];
        // The cell number counts shown columns only, so it falls behind r as soon as one is
        // skipped. With table row 2 hidden and row 3 shown, row 3 lands in cell 2.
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
    // The order here fixes the image indexes used when drawing: 0 to 2 are the print types, 3 and
    // 4 the tab paper ones, 5 the system warning icon (id 0) for conflicts, and 6 and 7 the feed
    // directions. Insert or move an id and the numbers in PrintTypeImage, InsertFixedRow and
    // DrawRow must follow.
    for (WORD id : {453, 454, 456, IDC_DEVICE_CONFIGURE_ACQUISITION_SETTING_ICON, IDC_PAGE_FRAME_FUNCTION_VIEW, 0,
                    IDC_PER_PAGE_SETTING_LIST, IDC_BASICS_OUTPUT_METHOD_ICON}) {
        HICON icon = id ? LoadIconW(module, MAKEINTRESOURCEW(id)) : LoadIconW(nullptr, IDI_WARNING);
        // An icon that fails to load is replaced rather than left out, because a gap would shift
        // the index of every image after it.
        if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
        ImageList_AddIcon(g_images, icon);
    }
    SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_images));
}

// The print-type image of an entry; -1 for none.
int PrintTypeImage(HWND dlg, const ISPerPage& e) {
    const LONG type = e.nPrintType;
    // Tab paper has images for types 0, 4 and 1 only, and it is tested first so that it overrides
    // the plain print-type images.
    if (e.fgUseTabPaper) return type == 0 || type == 4 ? 3 : type == 1 ? 4 : -1;
    switch (type) {
        case 0:
        case 4: return 0;
        case 1: return 1;
        case 2: return 2;
        // Type 3 takes the document's own duplex setting: nDuplex 1 gives image 1, 2 gives image
        // 2, and another value or missing settings give no image.
        case 3: {
            const OEMDEV* o = Settings(dlg);
            return o && o->nDuplex == 1 ? 1 : o && o->nDuplex == 2 ? 2 : -1;
        }
        default: return -1;
    }
}

}  // namespace

namespace perpage {

// ---- Drawing a row --------------------------------------------------------------------------------

void DrawRow(HWND dlg, const DRAWITEMSTRUCT* item) {
    // Paints a complete row: background, icons, first column, then the remaining cells. The texts
    // are read back from the view, where SetCell and the row inserts put them, while the icons
    // come from the document or the entry. The DC state is saved at the start and restored at the
    // end, so colours, mode and font don't leak into the next row.
    HWND view = item->hwndItem;
    HDC dc = item->hDC;
    const int saved = SaveDC(dc);
    const LONG row = static_cast<LONG>(item->itemID);
    COLORREF back, fore;
    // Disabled is tested before selected, so a disabled row stays grey even when it is selected.
    if (item->itemState & ODS_DISABLED) {
        back = GetSysColor(COLOR_BTNFACE), fore = GetSysColor(COLOR_GRAYTEXT);
    } else if (item->itemState & ODS_SELECTED) {
        back = GetSysColor(COLOR_HIGHLIGHT), fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        const COLORREF tb = static_cast<COLORREF>(SendMessageW(view, LVM_GETTEXTBKCOLOR, 0, 0));
        // CLR_NONE means the view has no text background colour and can't be used for a brush, so
        // the window colour stands in.
        back = tb == CLR_NONE ? GetSysColor(COLOR_WINDOW) : tb;
        fore = GetSysColor(COLOR_WINDOWTEXT);
    }
    RECT client{};
    GetClientRect(view, &client);
    RECT whole = item->rcItem;
    // The fill runs on to the edge of the client area, so the strip to the right of the last
    // column gets the row's colour too.
    whole.right = client.right;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &whole, brush);
    SetTextColor(dc, fore);
    SetBkMode(dc, TRANSPARENT);

    const bool fixed = !IsEntryRow(dlg, row);
    const ISPerPage* entry = fixed ? nullptr : EntryAt(row - 1);
    // LVM_GETITEMRECT reads from the left field which part of the item is wanted, then overwrites
    // the whole structure with that part's rectangle.
    RECT icon{LVIR_ICON, 0, 0, 0}, label{LVIR_LABEL, 0, 0, 0};
    SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&icon));
    SendMessageW(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
    // Centres the 16 pixel image in the row: with top 40 and bottom 60 it starts at 40 + (20 - 16)
    // / 2 = 42.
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
        // A negative height asks for a character height rather than a cell height. An icon area 16
        // pixels wide gives -12; one of 4 pixels or less would give zero or a positive number, so
        // -8 is used instead.
        lf.lfHeight = -((icon.right - icon.left) - 4);
        if (lf.lfHeight >= 0) lf.lfHeight = -8;
        lf.lfWidth = 0;
        lf.lfItalic = TRUE;
        lf.lfWeight = tm.tmWeight;
        italic = CreateFontIndirectW(&lf);
        HGDIOBJ old = italic ? SelectObject(dc, italic) : nullptr;
        RECT t{label.left + 4, item->rcItem.top, first.right, item->rcItem.bottom};
        DrawTextW(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The italic font has to leave the DC before it is deleted at the end of the method.
        if (old) SelectObject(dc, old);
    } else if (entry) {
        if (entry->fgConflict) ImageList_Draw(g_images, 5, dc, icon.left + 3, iconTop, ILD_TRANSPARENT);
        const int image = PrintTypeImage(dlg, *entry);
        // The offset of 19 is the warning icon's 3 plus its 16 pixels, so both images fit side by
        // side and the print type keeps its place whether or not there is a conflict.
        if (image >= 0) ImageList_Draw(g_images, image, dc, icon.left + 19, iconTop, ILD_TRANSPARENT);
        RECT t{label.left + 20, item->rcItem.top, first.right, item->rcItem.bottom};
        DrawTextW(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    // The other cells, left to right.
    const OEMDEV* o = Settings(dlg);
    // x runs along the row by the view's current column widths, so the cells follow when the user
    // resizes a column.
    LONG x = first.right;
    int cell = 1;
    for (int r = 1; r < PER_PAGE_COLUMNS; ++r) {
        const PerPageColumnRow& c = PerPageColumns()[r];
        if (c.nKind == -1 || !IsPerPageColumnShown(r)) continue;
        const LONG width = static_cast<LONG>(SendMessageW(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(cell), 0));
        RECT box{x, item->rcItem.top, x + width, item->rcItem.bottom};
        // Filling each box again covers whatever the column before it drew past its own edge, such
        // as an icon in a very narrow column.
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
            if (fixed && o)
                feed = o->nFeedDirection;
            else if (entry && entry->nOutPaperSize)
                feed = entry->nFeedDirection;
            if (feed == 1 || feed == 2)
                ImageList_Draw(g_images, feed == 1 ? 7 : 6, dc, box.left + 3, iconTop, ILD_TRANSPARENT);
            // The text keeps clear of the image's place (3 + 16 pixels) even when no image is
            // drawn, so the texts of this column line up.
            indent = 19;
        }
        RECT t{box.left + indent, box.top, box.right, box.bottom};
        DrawTextW(dc, cellText, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        x += width;
        ++cell;
    }
    // Drawn last, since the fills above would wipe it out. It appears only while the view itself
    // has the keyboard focus.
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
            // The clip box has to be read before EndPaint, which releases the DC.
            GetClipBox(dc, &box);
            EndPaint(view, &ps);
            RECT client{};
            GetClientRect(view, &client);
            box.left = client.left, box.right = client.right;
            InvalidateRect(view, &box, FALSE);
        }
    } else if (message == WM_KEYDOWN || message == WM_KEYUP) {
        // Records whether a key is being held, for the dialog's edit state. The message still goes
        // on to the view, so keyboard navigation keeps working.
        PerPageEdit()->bKeyDown = message == WM_KEYDOWN;
    }
    return g_viewProc ? CallWindowProcW(g_viewProc, view, message, wp, lp) : DefWindowProcW(view, message, wp, lp);
}

}  // namespace perpage

// ---- The interfaces of the dialog -----------------------------------------------------------------

BOOL IsPerPageColumnShown(LONG columnRow) {
    const ModelData* m = ProcModel();
    if (!m || columnRow < 0 || columnRow >= PER_PAGE_COLUMNS) return FALSE;
    switch (columnRow) {
        case 0:
        case 1: return TRUE;
        case 2: return m->PPS_TabPaperSetting != 0;
        case 3: return m->PPS_PaperSrc != 0;
        // Table rows 4 and 6 exclude each other: EntryPaperType 1 allows the first, any other
        // value the second.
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

// Writes an entry's text for one column kind into the caller's buffer. FALSE means the entry has
// no text for it; for valid arguments the buffer is then an empty string.
BOOL GetPerPageColumnText(LONG kind, const ISPerPage* entry, WCHAR* text, size_t chars) {
    if (!entry || !text || !chars) return FALSE;
    text[0] = 0;
    const WCHAR* found = nullptr;
    // Copies at most n characters and stops early to leave room for the terminator: a buffer of 4
    // turns "Duplex" into "Dup". The limit n also keeps it from reading past a source that has no
    // terminator.
    auto put = [&](const WCHAR* from, size_t n) {
        size_t i = 0;
        for (; i + 1 < chars && i < n && from[i]; ++i) text[i] = from[i];
        text[i] = 0;
        return TRUE;
    };
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 11:
        case 13:
        case 14:
        case 15: found = OptionText(SettingList(kind), EntryValue(*entry, kind)); return found ? put(found, 48) : FALSE;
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
                // Reading this cell changes the entry: when it has no entry name index, the name
                // for "none" is also stored in the entry itself, despite the const parameter.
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
            // The tab numbers are kept by position in the list, and the position is worked out
            // from the entry's address. The entry must therefore be the one inside the current
            // list's array, not a copy of it.
            const auto position = (reinterpret_cast<const BYTE*>(entry) - l->pEntries) / PER_PAGE_ENTRY_SIZE;
            if (position < 0 || position >= PER_PAGE_TAB_SLOTS || s->TabNumbers[position] <= 0) return FALSE;
            const TabPaper set = TabSetOf(l, *entry);
            char narrow[32];
            // Tab number 2 in a set of 5 reads "2/5", or "*2/5" when nTabPos is 0.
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
            if (IsPostInserterEntry(*entry))
                std::snprintf(narrow, sizeof narrow, "%3d", static_cast<int>(entry->nPPSInsertPageNum));
            else
                std::snprintf(narrow, sizeof narrow, "   ");
            for (size_t i = 0; i < sizeof narrow && i + 1 < chars; ++i) {
                text[i] = static_cast<WCHAR>(narrow[i]);
                if (!narrow[i]) break;
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

// Rewrites a row's cells from the entry its item data points to. The page number in the first
// column is written only on request, since a newly inserted row already has it.
void SetPerPageRowTexts(HWND view, LONG row, BOOL withItemText) {
    const auto* e = reinterpret_cast<const ISPerPage*>(GetPerPageRowEntry(view, row));
    // The fixed rows carry 1 or 2 instead of a pointer and must be turned away before anything is
    // read through it.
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
        if (GetPerPageColumnText(c.nKind, e, text, 260))
            std::memcpy(g_cell, text, sizeof text);
        else
            g_cell[0] = 0;
        SetCell(view, row, cell++, g_cell);
    }
}

// Inserts an entry's row and returns its index, or -1 on failure. The row keeps the entry's
// address, not a copy, so the entry must stay where it is for as long as the row exists.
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
    // Works only after the insert, because the entry is fetched back from the new row's item data.
    SetPerPageRowTexts(view, static_cast<LONG>(at), FALSE);
    return at;
}

// Gives 0 when the row can't be read, 1 or 2 for a fixed row and otherwise the address of an
// entry. Callers must tell these apart before using it as a pointer.
LPARAM GetPerPageRowEntry(HWND view, LONG row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return item.lParam;
}

// Rebuilds all rows: the fixed start row, the entries by their nIndex, then the fixed end row.
// Columns are added, never removed, so withColumns is meant for a view that has none yet; a second
// call with it would append another set.
void FillPerPageListView(HWND dlg, SheetPage*, BOOL withColumns) {
    HWND view = View(dlg);
    if (!view) return;
    // Painting is held back during the rebuild to avoid flicker, which is why the whole view is
    // invalidated once it is switched on again.
    SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    // Without HDS_BUTTONS the column headings no longer act as clickable buttons.
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0)))
        SetWindowLongPtrW(header, GWL_STYLE,
                          GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    if (withColumns) {
        int at = 0;
        for (int r = 0; r < PER_PAGE_COLUMNS; ++r) {
            if (!IsPerPageColumnShown(r)) continue;
            const PerPageColumnRow& c = PerPageColumns()[r];
            const LONG width =
                static_cast<LONG>(SendMessageW(view, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(c.szTitle)));
            LVCOLUMNW col{};
            col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            col.fmt = LVCFMT_LEFT;
            // The title's width plus a fifth, rounded, and 10 pixels of margin, with 20 more where
            // DrawRow puts icons. A title 50 pixels wide gives 60 + 10 = 70, or 90 for the first
            // column or the feed direction.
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
    // Entries are shown by nIndex, counted from 1, not by their place in the array. For each
    // number the first match wins; a number no entry has simply adds no row, and row moves on only
    // after a match.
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
