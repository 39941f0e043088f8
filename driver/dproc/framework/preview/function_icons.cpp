// Function-view icons with their tips, and the booklet marks: decision tables from the settings to
// the pictures of the image resource library.
#include "framework/preview/function_icons.h"

#include <vector>

#include "base/session_accessors.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/picture_blits.h"
#include "model_data.h"
#include "oemdev.h"
#include "win/user.h"

namespace {

// Maps the settings to icon layers and tip numbers for the cells of the function view, and draws
// two booklet marks on the sheet. Each icon function checks its input, chooses pictures and tips,
// and passes them to Finish, which draws the layers in order and registers the cell through
// AddFunctionCellTips. That function informs the optional recorder held here before it adds the
// real tip. The booklet marks skip this path: they are placed directly and have no tips.
PreviewTipRecorder g_tipRecorder = nullptr;  // UI thread only
// Handed back unchanged at each recorder call; it is set together with the recorder, so the two
// always belong to each other.
void* g_tipContext = nullptr;

struct Pair {
    LONG image, mask;
};
Pair P(LONG image) { return {image, image + 1}; }

// Draws the layers bottom first into the cell and registers the cell with the tips.
void Finish(HDC hdc, LPCRECT cell, HWND page, HWND tip, const std::vector<Pair>& layers,
            const std::vector<LONG>& tips) {
    // DrawFittedIcon overwrites its rectangle with the area drawn, so each layer starts from a
    // fresh copy of the cell; otherwise a later layer would be fitted into the earlier one. A
    // layer that fails is skipped, and the tips are still registered for the whole cell.
    for (const Pair& p : layers) {
        RECT r = *cell;
        DrawFittedIcon(hdc, &r, p.image, p.mask);
    }
    AddFunctionCellTips(page, tip, cell, tips.data(), static_cast<LONG>(tips.size()));
}

bool Booklet(const OEMDEV* s) { return s->nDuplex == 3 || s->nDuplex == 4; }

// The session kind of the page's sheet: 0 for a sheet of the user-interface core.
BYTE SessionKind(HWND page) {
    // The kind is read from the first byte of the session, so it depends on that byte's place in
    // the layout. A missing page or session counts as kind 0.
    SheetPage* param = page ? PageOf(page) : nullptr;
    const SheetSession* session = SessionOf(param);
    return session ? *reinterpret_cast<const BYTE*>(session) : 0;
}

}  // namespace

// A null recorder turns the recording off.
void SetPreviewTipRecorder(PreviewTipRecorder recorder, void* context) {
    g_tipRecorder = recorder;
    g_tipContext = context;
}

void AddFunctionCellTips(HWND page, HWND tip, LPCRECT cell, const LONG* entries, LONG count) {
    if (!cell) return;
    // The recorder runs even without a page window. The entries passed by Finish live in a vector
    // of the calling function, so a recorder that needs them later must copy them.
    if (g_tipRecorder) g_tipRecorder(g_tipContext, *cell, entries, count);
    SheetPage* param = page ? PageOf(page) : nullptr;
    AddPreviewRegionTip(page, tip, cell, entries, count, param);
}

// Returns the area actually drawn in rect, and changes rect only on success.
BOOL DrawFittedIcon(HDC hdc, LPRECT rect, LONG imageId, LONG maskId) {
    if (!hdc || !rect) return FALSE;
    int w = 0, h = 0;
    if (!GetPictureSize(imageId, &w, &h)) return FALSE;
    const int cw = rect->right - rect->left, ch = rect->bottom - rect->top;
    // A picture that fits keeps its own size and sits at the cell's top left; only a reduced one
    // is centred.
    RECT to = {rect->left, rect->top, rect->left + w, rect->top + h};
    if (cw < w || ch < h) {
        const double byHeight = static_cast<double>(ch) / h, byWidth = static_cast<double>(cw) / w;
        // The smaller ratio keeps the proportions and fits both sides. A 64 by 48 picture in a 32
        // by 32 cell scales by 0.5 to 32 by 24 and starts 4 below the cell's top.
        const double scale = byHeight < byWidth ? byHeight : byWidth;
        const int dw = static_cast<int>(w * scale), dh = static_cast<int>(h * scale);
        to.left = rect->left + cw / 2 - dw / 2;
        to.top = rect->top + ch / 2 - dh / 2;
        to.right = to.left + dw;
        to.bottom = to.top + dh;
    }
    // Scaling can cut a side to zero in a tiny cell, which leaves nothing to draw.
    if (to.right <= to.left || to.bottom <= to.top) return FALSE;
    if (!DrawPicturePairStretched(hdc, &to, imageId, maskId)) return FALSE;
    *rect = to;
    return TRUE;
}

// Without model data the type counts as 1, so bCreateForm decides. The settings are read
// unchecked; callers must test them for null first.
bool IsOverlayCapture(const ModelData* m, const OEMDEV* s) {
    const LONG type = m ? m->Overlay_DlgType : 1;
    return (type == 1 && s->bCreateForm) || (type == 2 && (s->nOverlay_Switch_op == 1 || s->nOverlay_Switch_op == 4));
}

void DrawOutputMethodIcon(const ModelData* m, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s) {
    if (!cell || !s) return;
    // Capturing an overlay form replaces the whole cell, so neither the output method nor tandem
    // is shown.
    if (IsOverlayCapture(m, s)) return Finish(hdc, cell, page, tip, {P(801)}, {8});
    std::vector<Pair> layers;
    const bool tandem = m && m->Tandem && s->bTandem;
    if (tandem) layers.push_back(P(813));
    // Unlisted methods keep this icon and tip.
    LONG icon = 803, entry = 1;
    switch (s->nOutputMethod) {
        case 1:
        case 7: icon = 807, entry = 2; break;
        case 2:
        case 8: icon = 809, entry = 3; break;
        case 3: icon = 811, entry = 4; break;
        case 4:
        case 10: icon = 805, entry = 5; break;
        case 9: icon = 815, entry = 6; break;
        case 11: icon = 1086, entry = 9; break;
        case 12: icon = 11146, entry = 332; break;
        case 13: icon = 11148, entry = 333; break;
        case 14: icon = 1147, entry = 10; break;
        case 15: icon = 1149, entry = 11; break;
        case 16: icon = 1151, entry = 12; break;
        default: break;
    }
    // Methods 3 and 9 are drawn on top of the default icon. Method 3 with tandem stacks 813, 803
    // and 811, and lists tips 4 and 7.
    if (s->nOutputMethod == 3 || s->nOutputMethod == 9) layers.push_back(P(803));
    layers.push_back(P(icon));
    std::vector<LONG> tips = {entry};
    if (tandem) tips.push_back(7);
    Finish(hdc, cell, page, tip, layers, tips);
}

void DrawFoldTrimIcon(const ModelData* m, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s) {
    if (!cell || !s) return;
    const bool hasCentre = m && m->CenterStaple, hasFolding = m && m->Folding, hasTrim = m && m->Trim;
    // A setting counts only if the model has the function, so values left over from another model
    // do not show.
    const bool c = hasCentre && s->bCenterStapleFold, f = hasFolding && s->bFolding, t = hasTrim && s->bTrim;
    const LONG m2 = hasFolding ? s->nFoldingMode : 0;
    // Trim without centre staple keeps 833 and shows only in the tips.
    LONG icon = c && t ? 839 : c ? 837 : 833;
    std::vector<LONG> tips;
    if (hasFolding && !f) tips.push_back(50);
    if (f) {
        // A fold icon replaces the centre staple icon, though the centre staple tip is still added
        // below. Mode 15 with trim gives icon 855, tip 65 and later tip 91. Assigning the tips
        // loses nothing, since the list is still empty when folding is on.
        switch (m2) {
            case 1: icon = 861, tips = {53}; break;  // one fold icon, a tip of each mode
            case 2: icon = 861, tips = {54}; break;
            case 17: icon = 861, tips = {68}; break;
            case 4: icon = 847, tips = {52}; break;
            case 5: icon = 849, tips = {55}; break;
            case 6: icon = 851, tips = {56}; break;
            case 7: icon = 863, tips = {57}; break;
            case 8: icon = 865, tips = {58}; break;
            case 9: icon = 829, tips = {59}; break;
            case 10: icon = 831, tips = {60}; break;
            case 11: icon = 841, tips = {61}; break;
            case 12: icon = 843, tips = {62}; break;
            case 13: icon = 857, tips = {63}; break;
            case 14: icon = 859, tips = {64}; break;
            case 15: icon = t ? 855 : 853, tips = {65}; break;
            case 16: icon = t ? 11215 : 11213, tips = {67}; break;
            default: icon = 845, tips = {51}; break;
        }
    }
    if (hasCentre) tips.push_back(c ? 81 : 80);
    if (hasTrim) tips.push_back(t ? 91 : 90);
    Finish(hdc, cell, page, tip, {P(icon)}, tips);
}

void DrawCoverIcon(const ModelData* m, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s) {
    if (!cell || !s) return;
    const bool perPage = m && m->PerPageSetting, inserter = m && m->PICover;
    const bool fc = s->bFrontCover, bc = s->bBackCover, pp = perPage && s->CoverMFP.bUsePerPageSet;
    const bool pf = inserter && s->CoverMFP.bPIFCover, pb = inserter && s->CoverMFP.bPIBCover;
    const BYTE fm = s->nFrontCoverMode, bm = s->nBackCoverMode;
    // The order of the layers is the stacking order: back covers first, then the body, then the
    // front covers over it.
    std::vector<Pair> layers;
    if (pb) layers.push_back(P(881));
    if (bc && (bm == 1 || bm == 4)) layers.push_back(P(867));
    if (bc && (bm == 2 || bm == 3 || bm == 5 || bm == 6)) layers.push_back(P(869));
    // Per-page setting takes precedence over covers, and the first tip below follows the same
    // order, so icon and tip agree.
    layers.push_back(pp ? P(875) : (fc || bc || pf || pb) ? P(873) : P(871));
    if (fc && (fm == 1 || fm == 4)) layers.push_back(P(877));
    if (fc && (fm == 2 || fm == 3 || fm == 5 || fm == 6)) layers.push_back(P(879));
    if (pf) layers.push_back(P(883));

    std::vector<LONG> tips;
    tips.push_back(pp ? 102 : (fc || bc || pf || pb) ? 101 : 100);
    // Adds one tip for a cover: the off entry, or the one for its mode; an unknown mode adds none.
    // Modes 2, 3, 5 and 6 share a picture and are told apart here: front mode 5 draws 879 and
    // gives tip 105.
    auto byMode = [&](bool on, BYTE mode, LONG off, LONG m14, LONG m2, LONG m3, LONG m5, LONG m6) {
        if (!on) return tips.push_back(off);
        switch (mode) {
            case 1:
            case 4: tips.push_back(m14); break;
            case 2: tips.push_back(m2); break;
            case 3: tips.push_back(m3); break;
            case 5: tips.push_back(m5); break;
            case 6: tips.push_back(m6); break;
            default: break;
        }
    };
    byMode(fc, fm, 103, 104, 106, 107, 105, 117);
    byMode(bc, bm, 108, 109, 111, 112, 110, 118);
    if (inserter) {
        tips.push_back(pf ? 114 : 113);
        tips.push_back(pb ? 116 : 115);
    }
    Finish(hdc, cell, page, tip, layers, tips);
}

void DrawDateTimePageIcon(const ModelData* m, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s) {
    if (!cell || !s) return;
    const bool d = s->DateTimePageNo.bDateTime, p = s->DateTimePageNo.bPageNo, n = s->DateTimePageNo.bNumbering;
    LONG icon, entry;
    // Outside dialog type 3, numbering has no effect on the cell, and date and page number each
    // have their own picture.
    if (!m || m->DateTimePage_DlgType != 3) {
        icon = d && p ? 11128 : d ? 11130 : p ? 11124 : 11126;
        entry = d && p ? 232 : d ? 231 : p ? 230 : 229;
    } else if (d) {
        // In type 3 one icon stands for all active combinations and only the tip differs: date
        // with numbering but no page number gives 335.
        icon = 11128, entry = p && n ? 232 : p ? 334 : n ? 335 : 336;
    } else if (p) {
        icon = 11128, entry = n ? 337 : 338;
    } else if (n) {
        icon = 11128, entry = 339;
    } else {
        icon = 11126, entry = 229;
    }
    Finish(hdc, cell, page, tip, {P(icon)}, {entry});
}

void DrawOverlayIcon(const ModelData* m, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s) {
    if (!cell || !s) return;
    const LONG type = m ? m->Overlay_DlgType : 1;
    const bool booklet = m && m->BookletPrint && Booklet(s);
    // A booklet hides the watermark only when the model has BookletPrint and the session kind is
    // not 0.
    const bool watermark = s->bWmk && !(SessionKind(page) != 0 && booklet);
    const bool two = type == 2;
    LONG icon, entry;
    // Tested before the normal overlay, so capture wins when both are set.
    if (IsOverlayCapture(m, s)) {
        icon = watermark ? 11122 : 11116;
        entry = watermark ? (two ? 242 : 224) : (two ? 238 : 221);
    } else if (((type == 0 || type == 1) && s->bOverlay) ||
               (two && (s->nOverlay_Switch_op == 2 || s->nOverlay_Switch_op == 3))) {
        // Type 2 goes by nOverlay_Switch_op and ignores bOverlay. Operation 3 with a watermark
        // gives icon 11120 and tip 244.
        const bool op3 = two && s->nOverlay_Switch_op == 3;
        icon = watermark ? 11120 : 11114;
        entry = watermark ? (two ? (op3 ? 244 : 243) : 225) : (two ? (op3 ? 240 : 239) : 222);
    } else {
        icon = watermark ? 11118 : 11112;
        entry = watermark ? (two ? 241 : 223) : (two ? 237 : 220);
    }
    Finish(hdc, cell, page, tip, {P(icon)}, {entry});
}

void DrawCopyProtectIcon(const ModelData* m, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s) {
    if (!cell || !s) return;
    const LONG kind = m ? m->CopyProtect : 0;
    if (kind == 2) {
        if (!s->bCopyProtect) return Finish(hdc, cell, page, tip, {P(1101)}, {245});
        switch (s->nCSE_CopyProtectOp) {
            case 1: return Finish(hdc, cell, page, tip, {P(1093)}, {246});
            case 2: return Finish(hdc, cell, page, tip, {P(1095)}, {247});
            case 3: return Finish(hdc, cell, page, tip, {P(1097)}, {248});
            case 4: return Finish(hdc, cell, page, tip, {P(1099)}, {249});
            // An operation outside 1 to 4 draws no picture but still registers the cell, with
            // entry 0.
            default: return Finish(hdc, cell, page, tip, {}, {0});
        }
    }
    if (!s->bCopyProtect) return Finish(hdc, cell, page, tip, {P(956)}, {226});
    // Kind 256 changes the tip only; the picture is the same.
    if (s->bCompositeMethod) return Finish(hdc, cell, page, tip, {P(11110)}, {kind == 256 ? 250 : 227});
    Finish(hdc, cell, page, tip, {P(11108)}, {228});
}

void DrawBookletSpineMark(const ModelData* m, HDC hdc, LPCRECT, const OEMDEV* s, LPCRECT sheet, BOOL landscape) {
    if (!hdc || !s || !sheet || !Booklet(s)) return;
    const bool driver = m && m->BookletPrint;
    LONG image;
    int dx, dy;
    bool centreX = false, centreY = false;
    if (landscape) {
        // BookletPrint decides which field tells the side: nBookletOrder with it, nBinding without
        // it.
        if (driver ? s->nBookletOrder == 2 : s->nBinding == 16)
            image = 11014, dx = -3, dy = -2, centreX = true;
        else
            image = 11012, dx = 0, dy = -2;
    } else {
        if (driver && s->nBookletOrder == 4)
            image = 11052, dx = -2, dy = -3, centreY = true;
        else
            image = 11016, dx = -2, dy = 0;
    }
    // Centring starts the picture at the middle of the sheet without subtracting its width: a
    // landscape sheet from 0 to 100 with order 2 gives x = 50 - 3 = 47.
    const int x = sheet->left + (centreX ? (sheet->right - sheet->left) / 2 : 0) + dx;
    const int y = sheet->top + (centreY ? (sheet->bottom - sheet->top) / 2 : 0) + dy;
    DrawPicturePair(hdc, x, y, image, image + 1);
}

void DrawBookletFinishingMark(const ModelData* m, HDC hdc, LPCRECT sheet, const OEMDEV* s, BOOL landscape) {
    // Rows by sheet, columns: none, staple, fold, staple and fold (or centre staple).
    static const Pair kTable[16] = {
        {11032, 11033}, {11034, 11035}, {11036, 11037}, {11038, 11039}, {11040, 11041}, {11042, 11043},
        {11044, 11045}, {11046, 11047}, {11024, 11025}, {11026, 11027}, {11028, 11029}, {11030, 11031},
        {11054, 11055}, {11056, 11057}, {11058, 11059}, {11060, 11061},
    };
    if (!hdc || !s || !sheet || !Booklet(s)) return;
    int row;
    // Row 3 is reached only with BookletPrint, in portrait with order 4; without it portrait
    // always uses row 2.
    if (m && m->BookletPrint)
        row = landscape ? (s->nBookletOrder == 2 ? 1 : 0) : (s->nBookletOrder == 4 ? 3 : 2);
    else
        row = landscape ? (s->nBinding == 16 ? 1 : 0) : 2;
    // The centre staple setting takes column 3 whatever the other two say.
    const int column = (s->bStaple && s->bFolding) || s->bCenterStapleFold ? 3 : s->bStaple ? 1 : s->bFolding ? 2 : 0;
    // Portrait with order 4 and staple alone is row 3, column 1, hence index 13 and the pair 11056
    // and 11057.
    const Pair& p = kTable[row * 4 + column];
    if (!p.image || !p.mask) return;
    // Only the top follows the sheet; the left position is fixed at 5 on the surface.
    DrawPicturePair(hdc, 5, sheet->top, p.image, p.mask);
}
