// The Layout page's picture lists. Each list shows option rows (N-up table, the model's
// consolidation and duplex lists, the compiled binding-edge tables) with a 32 x 32 picture cut from
// a vertical strip of ZELTOR_R; the cell follows the row's value, the orientation and the layout.
#include "pages/document/layout_lists.h"

#include <cstring>

#include "base/nup_option_list.h"
#include "base/paper_sizes.h"
#include "base/session_accessors.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "constraints/finishing_positions.h"
#include "framework/option_rows.h"
#include "proc_state.h"
#include "ids/layout_ids.h"

namespace {

// Fills four owner-drawn combo boxes and paints their items. A filler chooses a row table from the
// N-up table, the model or the static edge tables, and hands it to FillRowCombo, with a filter
// where the rows depend on the model or the settings. At paint time the item data is read back as
// a pointer to an OptionItem, so a table must stay in place while a list shows it. The cell and
// strip functions combine the row's value with the current OEMDEV, so one row can get another
// picture after a settings change without refilling the list.
constexpr UINT kHeight = 32;

// The zeroed struct supplies the terminators: at most one byte less than the name field and 47
// text units are copied. The name doubles as the text until FillEdgeTexts or a model text replaces
// it.
OptionItem Row(const char* name, LONG value) {
    OptionItem r{};
    r.dwSize = sizeof(OptionItem);
    std::strncpy(r.szName, name, sizeof r.szName - 1);
    r.nValue = value;
    r.wMarker = OPTION_ITEM_MARKER;
    for (size_t i = 0; name[i] && i < 47; ++i) r.szText[i] = static_cast<unsigned char>(name[i]);
    return r;
}

// The compiled binding-edge tables; each ends with an empty row. The device edges take their texts
// from the model's "BindingEdge_MFP" list when the list is built.
struct EdgeTables {
    // Four rows and an empty one that ends each walk. BindingEdgeTable rebuilds the last table on
    // each call that uses the device edges.
    OptionItem kind0[5], kind1[5], device[5], shown[5];
    EdgeTables()
        : kind0{Row("LongEdgeLeft", 0), Row("LongEdgeRight", 1), Row("ShortEdgeTop", 6), Row("ShortEdgeBottom", 7), {}},
          kind1{Row("LongEdgeTop", 2), Row("LongEdgeBottom", 3), Row("ShortEdgeLeft", 4), Row("ShortEdgeRight", 5), {}},
          device{Row("AutoBinding", 14), Row("LeftBinding", 15), Row("RightBinding", 16), Row("TopBinding", 17), {}},
          shown{} {}
};
// The tables are built on first use and stay at one address, so row pointers remain good after the
// caller returns. All callers share them, so a rebuild also changes the rows a filled list refers
// to.
EdgeTables& Edges() {
    static EdgeTables tables;
    return tables;
}

const ModelData* Model() { return ProcModel(); }

// The edge texts the four-edge tables show.
void FillEdgeTexts(OptionItem* table) {
    static const struct {
        const char* name;
        const char16_t* text;
    } kTexts[] = {{"LongEdgeLeft", u"Long Edge (Left)"},   {"LongEdgeRight", u"Long Edge (Right)"},
                  {"LongEdgeTop", u"Long Edge (Top)"},     {"LongEdgeBottom", u"Long Edge (Bottom)"},
                  {"ShortEdgeLeft", u"Short Edge (Left)"}, {"ShortEdgeRight", u"Short Edge (Right)"},
                  {"ShortEdgeTop", u"Short Edge (Top)"},   {"ShortEdgeBottom", u"Short Edge (Bottom)"}};
    // A row whose name matches nothing here keeps its text. Names are not altered, so running this
    // again on the same table is harmless.
    for (OptionItem* r = table; r->szName[0]; ++r)
        for (const auto& t : kTexts)
            if (std::strcmp(r->szName, t.name) == 0) CopyWide(r->szText, t.text, 48);
}

// Folds the poster values 7 to 9 to 0: 8 gives 0, 4 stays 4. It does not look at bNup, so a caller
// that cares tests that first.
LONG NupE(const OEMDEV* o) { return o->nNup >= 7 && o->nNup <= 9 ? 0 : o->nNup; }

}  // namespace

// ---- Lists ------------------------------------------------------------------------------------------

void InitNupCombo(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    // Without a model this is false, so the filter drops rows 7 to 9. The filter captures nothing
    // and gets the flag through the context pointer, which is good only until this function
    // returns.
    const bool posters = m && m->Poster;
    FillRowCombo(
        page, IDC_LAYOUT_NUP_LIST, reinterpret_cast<const OptionItem*>(SelectTextTable(param)),
        [](const OptionItem* row, const void* ctx) {
            const bool poster = row->nValue >= 7 && row->nValue <= 9;
            return !poster || *static_cast<const bool*>(ctx);
        },
        &posters, kHeight);
}

void InitDuplexCombo(HWND page, SheetPage*) {
    const ModelData* m = Model();
    FillRowCombo(page, IDC_LAYOUT_DOUBLE_SIDES_LIST, m ? m->pDoubleSides : nullptr, nullptr, nullptr, kHeight);
}

// Only layout mode 7 departs from the preview's sheet kind. With orientation 1 and N-up value 2
// the result is kind 2; value 3 gives kind 1. N-up off or a poster counts as 0 and so behaves like
// 2. A value outside 0 to 5 keeps the preview's kind.
LONG CombinationSheetKind(const ModelData* m, const OEMDEV* o) {
    LONG k = GetPreviewSheetKind(m, o->nOrientation, o);
    if (o->nLayoutMode != 7) return k;
    const LONG e = o->bNup && !(o->nNup >= 7 && o->nNup <= 9) ? o->nNup : 0;
    if (e == 1 || e == 3)
        k = o->nOrientation == 1 ? 1 : 2;
    else if (e == 0 || e == 2 || e == 4 || e == 5)
        k = o->nOrientation == 1 ? 2 : 1;
    return k;
}

// Kind 1 hides the left and right repeat rows; any other kind hides the up and down ones.
bool CombinationRowShown(const OptionItem* row, LONG kind) {
    const char* n = row->szName;
    if (kind == 1) return !SameTextNoCase(n, "TwoRepeatR_L") && !SameTextNoCase(n, "TwoRepeatR_R");
    return !SameTextNoCase(n, "TwoRepeatR_U") && !SameTextNoCase(n, "TwoRepeatR_D");
}

void InitCombinationCombo(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const OEMDEV* o = GetDocSettings(param);
    if (!o) return;
    const LONG kind = CombinationSheetKind(m, o);
    FillRowCombo(
        page, IDC_LAYOUT_COMBINATION_LIST, m ? reinterpret_cast<const OptionItem*>(m->pCombination) : nullptr,
        [](const OptionItem* row, const void* ctx) { return CombinationRowShown(row, *static_cast<const LONG*>(ctx)); },
        &kind, kHeight);
}

// The result points into the shared static tables, so the caller must not free it. Null comes back
// only for a model with BindingEdge set and a direction kind other than 0 or 1; a model without
// matching device edges gets an empty table instead.
const OptionItem* BindingEdgeTable(const ModelData* m, const OEMDEV* o) {
    EdgeTables& t = Edges();
    if (m && m->BindingEdge) {
        const LONG kind = GetLayoutDirectionKind(o);
        OptionItem* table = kind == 0 ? t.kind0 : kind == 1 ? t.kind1 : nullptr;
        if (table) FillEdgeTexts(table);
        return table;
    }
    // The device edges the model lists, in its order, with its texts.
    std::memset(t.shown, 0, sizeof t.shown);
    // Stopping at four rows leaves the fifth, zeroed one as the end mark.
    size_t n = 0;
    for (const OptionItem* mr = m ? m->pBindingEdge_MFP : nullptr; mr && mr->szName[0] && n < 4; mr = NextRow(mr))
        for (const OptionItem* d = t.device; d->szName[0]; ++d)
            if (SameTextNoCase(d->szName, mr->szName)) {
                // The compiled row supplies the value, 14 to 17, and the model's row then replaces
                // only the text. Model rows with other names are skipped.
                t.shown[n] = *d;
                CopyWide(t.shown[n].szText, mr->szText, 48);
                ++n;
                break;
            }
    return t.shown;
}

void InitBindingEdgeCombo(HWND page, SheetPage* param) {
    const OEMDEV* o = GetDocSettings(param);
    HWND c = GetDlgItem(page, IDC_LAYOUT_BINDING_EDGE_LIST);
    if (!o || !c) return;
    const OptionItem* table = BindingEdgeTable(Model(), o);
    // With no table the old rows are removed as well as the list disabled, so none of them can
    // still be drawn or chosen.
    if (!table) {
        SendMessageW(c, CB_RESETCONTENT, 0, 0);
        EnableWindow(c, FALSE);
        return;
    }
    EnableVisibleWindow(c, TRUE);
    FillRowCombo(page, IDC_LAYOUT_BINDING_EDGE_LIST, table, nullptr, nullptr, kHeight);
}

// ---- Pictures ---------------------------------------------------------------------------------------

LONG NupCell(const OEMDEV* o, LONG value) {
    const LONG orient = o->nOrientation == 1 ? 0 : 1;
    // Each value owns two neighbouring cells, the first for orientation 1: value 4 gives cell 8
    // there and 9 otherwise.
    if (value >= 0 && value <= 5) return orient + 2 * value;
    if (value >= 7 && value <= 9) {
        LONG cell = 16 + 2 * (value - 7) + orient;
        // Moves the poster cells 16 to 21 on to 22 to 27. Value 8 with orientation 1 goes from
        // cell 18 to 24.
        if (o->bNup && !IsTiledLayoutUnrestricted()) cell += 6;
        return cell;
    }
    return 0;
}

// Both booklet values share cells 2 and 3, but each asks its own restriction rule. An unknown
// value falls back to cell 0.
LONG DuplexCell(LONG value) {
    switch (value) {
        case 1: return 0;
        case 2: return 1;
        case 3: return IsBookletUnrestricted() ? 2 : 3;
        case 4: return IsBookletNoReductionUnrestricted() ? 2 : 3;
        default: return 0;
    }
}

// A driver-made booklet swaps kinds 1 and 2 unless the N-up value is 1 or 3. With nDuplex 3, N-up
// value 2 and kind 1, the kind becomes 2 and the strip 449.
WORD DuplexStrip(const ModelData* m, const OEMDEV* o) {
    LONG k = GetPreviewSheetKind(m, o->nOrientation, o);
    const LONG e = o->bNup ? NupE(o) : 0;
    if ((o->nDuplex == 3 || o->nDuplex == 4) && m && m->BookletPrint && (e == 0 || e == 2 || e == 4 || e == 5))
        k = k == 1 ? 2 : k == 2 ? 1 : k;
    return k == 2 ? 449 : 451;
}

LONG BindingEdgeCell(const ModelData* m, const OEMDEV* o, LONG value) {
    const LONG k = GetPreviewSheetKind(m, o->nOrientation, o);
    // Automatic binding is first resolved to a concrete edge for the output paper, and that edge
    // then picks the cell below.
    if (value == 14) {
        const LONG code = ResolveOutputPaperCode(m, o->nPaperSize, o->nOutPaperSize, o->InTrayPPFValue.nPPFIndex,
                                                 o->InTrayPPFValue.nPPFPaper);
        value = ResolveAutoBindingEdge(m, code, k, o);
    }
    const LONG e = NupE(o);
    // N-up values 1 and 3 reverse the test on the orientation. With orientation 1, value 2 gives
    // false and row 10 gets cell 0; value 3 gives true and cell 4.
    const bool across = (o->nOrientation == 1 && (e == 1 || e == 3)) || (o->nOrientation != 1 && e != 1 && e != 3);
    switch (value) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 4;
        case 3: return 5;
        case 4: return 6;
        case 5: return 7;
        case 6: return 2;
        case 7: return 3;
        case 10: return across ? 4 : 0;
        case 11: return across ? 6 : 2;
        // The device edges borrow the cells of the four-edge rows: left is cell 0, as
        // LongEdgeLeft, on kind 1, and cell 6, as ShortEdgeLeft, on the others.
        case 15: return k == 1 ? 0 : 6;
        case 16: return k == 1 ? 1 : 7;
        case 17: return k == 1 ? 2 : 4;
        default: return 0;
    }
}

// The mask normally follows its image by one: kind 1 outside mode 7 with value 1 gives 973 and
// 974. Value 4 and the default break that pattern, so they set both numbers and return early.
void CombinationPicture(const OEMDEV* o, LONG kind, LONG value, WORD* image, WORD* mask) {
    const bool other = (kind == 1 && o->nLayoutMode != 7) || (kind == 2 && o->nLayoutMode == 7);
    switch (value) {
        case 0: *image = other ? 965 : 963; break;
        case 1: *image = other ? 973 : 967; break;
        case 2: *image = 969; break;
        case 3: *image = 971; break;
        case 4: *image = 978, *mask = 977; return;
        case 5: *image = 975; break;
        case 7: *image = other ? 1145 : 1143; break;
        default: *image = 178, *mask = 180; return;
    }
    *mask = static_cast<WORD>(*image + 1);
}

namespace {

// Windows sends item -1 when a combo box has nothing to draw but its focus state. That case and
// item data of CB_ERR give null, which must not be dereferenced.
const OptionItem* ItemRow(const DRAWITEMSTRUCT* item) {
    if (!item || item->itemID == static_cast<UINT>(-1) || item->itemData == static_cast<ULONG_PTR>(CB_ERR))
        return nullptr;
    return reinterpret_cast<const OptionItem*>(item->itemData);
}

// Background, the picture, the text and the focus: the frame every picture list shares.
template <typename Picture>
void DrawPictureItem(const DRAWITEMSTRUCT* item, Picture picture) {
    // The background goes first because it covers the item, and the focus last so that it stays on
    // top. The picture callback runs only with a real row.
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    if (const OptionItem* row = ItemRow(item)) picture(row);
    DrawRowFocus(item);
}

}  // namespace

void DrawNupItem(const DRAWITEMSTRUCT* item, const OEMDEV* o) {
    DrawPictureItem(item, [&](const OptionItem* row) {
        DrawBitmapListItem(item, 6050, 6051, o ? NupCell(o, row->nValue) : 0, 0, 0, RowText(row));
    });
}

void DrawCombinationItem(const DRAWITEMSTRUCT* item, const ModelData* m, const OEMDEV* o) {
    DrawPictureItem(item, [&](const OptionItem* row) {
        WORD image = 178, mask = 180;
        // The plain preview kind is passed here, not CombinationSheetKind, because
        // CombinationPicture accounts for mode 7 itself.
        if (o) CombinationPicture(o, GetPreviewSheetKind(m, o->nOrientation, o), row->nValue, &image, &mask);
        DrawBitmapListItem(item, image, mask, 0, 0, 0, RowText(row));
    });
}

void DrawDuplexItem(const DRAWITEMSTRUCT* item, const ModelData* m, const OEMDEV* o) {
    DrawPictureItem(item, [&](const OptionItem* row) {
        const WORD strip = o ? DuplexStrip(m, o) : 451;
        DrawBitmapListItem(item, strip, static_cast<WORD>(strip + 1), DuplexCell(row->nValue), 0, 0, RowText(row));
    });
}

void DrawBindingEdgeItem(const DRAWITEMSTRUCT* item, const ModelData* m, const OEMDEV* o) {
    DrawPictureItem(item, [&](const OptionItem* row) {
        // Only nDuplex 1 takes the one-sided strip; missing settings take the other strip and cell
        // 0.
        const WORD strip = o && o->nDuplex == 1 ? 6069 : 6071;
        const bool marked = RowMark(row) != 0;
        DrawBitmapListItem(item, strip, static_cast<WORD>(strip + 1), o ? BindingEdgeCell(m, o, row->nValue) : 0,
                           marked ? 779 : 0, marked ? 780 : 0, RowText(row));
    });
}
