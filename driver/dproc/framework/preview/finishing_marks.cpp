// Finishing marks of the paper view: decision tables from the settings to a picture and a place.
#include "framework/preview/finishing_marks.h"

#include <cstring>
#include <initializer_list>

#include "framework/preview/picture_blits.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "win/gdi.h"

namespace {

// Turns print settings and model data into bitmap numbers and positions, and draws them over the
// page rectangle. Each drawing function first leaves when its finishing is off or cannot be
// combined, then resolves the binding edge, maps edge, orientation and mode to a picture number,
// and hands that to Mark or to a picture blit. Zero as a picture number means nothing is drawn.
// The edge from GetBindingEdge usually selects the picture, while the raw nBinding often selects
// the corner, so both must be considered when a table changes.
bool Booklet(const OEMDEV* s) { return s->nDuplex == 3 || s->nDuplex == 4; }
bool DriverBooklet(const ModelData* m) { return m && m->BookletPrint; }
bool FourEdge(const ModelData* m) { return m && m->BindingEdge; }
LONG Edge(const ModelData* m, const OEMDEV* s) { return GetBindingEdge(m, s->nOrientation, s); }

// Pulls all four sides in by one: a page of (0, 0, 100, 140) becomes (1, 1, 99, 139). The duplex
// mark does not use it, because that mark is meant to reach over the page's border.
RECT Inner(LPCRECT page) { return RECT{page->left + 1, page->top + 1, page->right - 1, page->bottom - 1}; }

// ORIGIN is point (0, 0) of the drawing surface, not a corner of the page; Mark ignores the
// rectangle for it.
enum Place { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, CENTRE, ORIGIN };

// Draws the pair (mask image + 1) at a place of the rectangle, moved by (dx, dy).
void Mark(HDC hdc, const RECT& r, LONG image, Place place, int dx = 0, int dy = 0) {
    // The size is needed before placing, since the right, bottom and centre places subtract it; a
    // picture without a size is skipped.
    int w = 0, h = 0;
    if (!image || !GetPictureSize(image, &w, &h)) return;
    int x = 0, y = 0;  // combinations without a place fall to the surface's origin
    switch (place) {
        case TOP_LEFT: x = r.left, y = r.top; break;
        case TOP_RIGHT: x = r.right - w, y = r.top; break;
        case BOTTOM_LEFT: x = r.left, y = r.bottom - h; break;
        // Each half is cut to an integer separately: left 1, right 100 and width 21 give 1 + 49 -
        // 10 = 40.
        case CENTRE: x = r.left + (r.right - r.left) / 2 - w / 2, y = r.top + (r.bottom - r.top) / 2 - h / 2; break;
        case ORIGIN: break;
    }
    // The mask is found by number alone, so a picture passed here must have its mask at the next
    // number.
    DrawPicturePair(hdc, x + dx, y + dy, image, image + 1);
}

// A single bitmap drawn with SRCAND (the booklet fold's margin).
void Plain(HDC hdc, const RECT& r, LONG image, int dx, int dy) {
    int w = 0, h = 0;
    if (!GetPictureSize(image, &w, &h)) return;
    DrawPictureAnd(hdc, r.left + (r.right - r.left) / 2 - w / 2 + dx, r.top + (r.bottom - r.top) / 2 - h / 2 + dy,
                   image);
}

// Takes nBinding as stored, not the resolved edge. Values other than 14 to 17 give ORIGIN, even
// when the resolved edge has already selected a picture.
Place ByRawBinding(BYTE raw) {
    if (raw == 14 || raw == 15 || raw == 17) return TOP_LEFT;
    if (raw == 16) return TOP_RIGHT;
    return ORIGIN;
}

}  // namespace

// A booklet gets one centred fold picture and returns early; other sheets get a picture pair at a
// corner or side.
void DrawBindingMarginMark(const ModelData* m, HDC hdc, LPCRECT page, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !page || !s || s->bMusenToji) return;
    const RECT r = Inner(page);
    if (Booklet(s)) {
        const LONG image = landscape ? (s->bBinding ? 11023 : 11063) : (s->bBinding ? 11022 : 11062);
        int dx, dy;
        // The side of the fold comes from nBookletOrder when the model has BookletPrint, otherwise
        // from nBinding. Landscape with order 2 moves the picture 4 right and 2 up; other orders
        // move it 4 left. Portrait without BookletPrint has just one position, 4 up.
        if (DriverBooklet(m)) {
            if (landscape)
                dx = s->nBookletOrder == 2 ? 4 : -4, dy = -2;
            else
                dx = -2, dy = s->nBookletOrder == 4 ? 4 : -4;
        } else {
            if (landscape)
                dx = s->nBinding == 16 ? 4 : -4, dy = -2;
            else
                dx = -2, dy = -4;
        }
        Plain(hdc, r, image, dx, dy);
        return;
    }
    LONG base = 0;
    Place place = TOP_LEFT;
    // Here nBinding is used directly. Values 0 to 7 form pairs that share a picture and differ in
    // place: 0 and 1 both use 437, at the top left and top right. Values 10 and 11 let the
    // orientation choose the picture and stay at the top left.
    if (FourEdge(m)) {
        switch (s->nBinding) {
            case 0: base = 437; break;
            case 1: base = 437, place = TOP_RIGHT; break;
            case 2: base = 433; break;
            case 3: base = 433, place = BOTTOM_LEFT; break;
            case 4: base = 445; break;
            case 5: base = 445, place = TOP_RIGHT; break;
            case 6: base = 441; break;
            case 7: base = 441, place = BOTTOM_LEFT; break;
            case 10: base = landscape ? 433 : 437; break;
            case 11: base = landscape ? 445 : 441; break;
            default: return;
        }
    } else {
        const LONG e = Edge(m, s);
        if (e == 14 || e == 15 || e == 16)
            base = landscape ? 445 : 437;
        else if (e == 17)
            base = landscape ? 433 : 441;
        else
            return;
        place = ByRawBinding(s->nBinding);
    }
    // The bases lie four numbers apart and hold two pairs each: 437 with mask 438, and 439 with
    // mask 440 when bBinding is set.
    Mark(hdc, r, s->bBinding ? base + 2 : base, place);
}

void DrawPunchMarks(const ModelData* m, HDC hdc, LPCRECT page, OEMDEV* s, BOOL landscape) {
    if (!hdc || !page || !s || Booklet(s) || s->bMusenToji || !s->bPunch || FourEdge(m)) return;
    const LONG e = Edge(m, s);
    // Replaces the punch count by the model's substitute for this edge. Just the first row whose
    // nValue matches is used, and the list ends at an empty name.
    if (m && (e == 15 || e == 16 || e == 17)) {
        for (const FinishingItem* row = m->pHolePunch; row && row->szName[0]; ++row) {
            if (row->nValue != s->nPunchNum) continue;
            DWORD words[12];
            // The reserved bytes are read as three groups of four words, for edges 15, 16 and 17.
            // The first word of a group switches the substitution on and the third holds the new
            // count: edge 16 gives k = 1, so words[4] is tested and words[6] is taken.
            std::memcpy(words, row->reserved, sizeof words);
            const int k = static_cast<int>(e - 15);
            if (words[4 * k]) s->nPunchNum = static_cast<BYTE>(words[4 * k + 2]);
            break;
        }
    }
    // Must be read after the substitution, or the picture would show the count that was replaced.
    const LONG p = s->nPunchNum;
    // The three groups of counts: 1 (and 4, 5), 2 (and 7, 8), 3 (and 10, 11) on one sheet side;
    // 1 (and 6), 2 (and 9), 3 (and 12) on the other.
    auto wide = [&](LONG one, LONG two, LONG three, LONG extra) -> LONG {
        if (p == 1 || p == 4 || p == 5) return one;
        if (p == 2 || p == 7 || p == 8) return two;
        if (p == 3 || p == 10 || p == 11) return three;
        return (p == 13 || p == 14) ? extra : 0;
    };
    auto narrow = [&](LONG one, LONG two, LONG three, LONG extra) -> LONG {
        if (p == 1 || p == 6) return one;
        if (p == 2 || p == 9) return two;
        if (p == 3 || p == 12) return three;
        return p == 15 ? extra : 0;
    };
    LONG image = 0;
    const bool side = e == 14 || e == 15 || e == 16;
    // A count outside the chosen group yields 0 and no mark. Portrait with edge 15 uses the wide
    // group: count 7 gives 10014, while count 6 draws nothing.
    if (!landscape && (e == 10 || side))
        image = wide(10010, 10014, 10018, 10056);
    else if (landscape && (e == 10 || e == 17))
        image = narrow(10008, 10012, 10016, 10054);
    else if (e == 11)
        image = landscape ? narrow(10020, 10024, 10028, 0) : wide(10022, 10026, 10030, 0);
    else if (landscape && side)
        image = wide(10022, 10026, 10030, 10060);
    else if (!landscape && e == 17)
        image = narrow(10020, 10024, 10028, 10058);
    if (image) Mark(hdc, Inner(page), image, ByRawBinding(s->nBinding));
}

void DrawStapleMarks(const ModelData* m, HDC hdc, LPCRECT page, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !page || !s || s->bMusenToji || (!s->bStaple && !s->bCenterStapleFold)) return;
    const RECT r = Inner(page);
    const LONG e = Edge(m, s);
    if (Booklet(s)) {
        // Without BookletPrint the resolved edge decides in landscape, and an edge outside 14 to
        // 17 draws no staples. Portrait ignores the edge.
        if (!DriverBooklet(m)) {
            if (!landscape)
                Mark(hdc, r, 10002, CENTRE, 0, -4);
            else if (e == 16)
                Mark(hdc, r, 10006, CENTRE, 5, 0);
            else if (e == 14 || e == 15 || e == 17)
                Mark(hdc, r, 10004, CENTRE, -4, 0);
        } else if (!landscape) {
            if (s->nBookletOrder == 4)
                Mark(hdc, r, 11064, CENTRE, 0, 5);
            else
                Mark(hdc, r, 10002, CENTRE, 0, -4);
        } else {
            if (s->nBookletOrder == 2)
                Mark(hdc, r, 10006, CENTRE, 5, 0);
            else
                Mark(hdc, r, 10004, CENTRE, -4, 0);
        }
        return;
    }
    // These staples are centred along one axis only, which no Place value expresses, so they are
    // drawn directly: at the left side in portrait, at the top in landscape.
    if ((s->bCenterStapleFold && !s->bStaple) || s->nStapleMode == 8) {
        int w = 0, h = 0;
        const LONG image = landscape ? 10004 : 10002;
        if (!GetPictureSize(image, &w, &h)) return;
        if (!landscape)
            DrawPicturePair(hdc, r.left, r.top + (r.bottom - r.top) / 2 - h / 2, image, image + 1);
        else
            DrawPicturePair(hdc, r.left + (r.right - r.left) / 2 - w / 2, r.top, image, image + 1);
        return;
    }
    const LONG mode = s->nStapleMode;
    LONG image = 0;
    auto is = [&](std::initializer_list<LONG> v) {
        for (LONG x : v)
            if (x == mode) return true;
        return false;
    };
    // Edge and staple mode together select the picture; a combination not listed leaves it 0. Edge
    // 15 with mode 2 gives 9998 in portrait and 10004 in landscape.
    if (e == 0 || e == 14 || e == 15) {
        if (is({1, 3}))
            image = landscape ? 9988 : 9990;
        else if (is({2, 5}))
            image = landscape ? 10004 : 9998;
    } else if (e == 2) {
        if (landscape && mode == 4) image = 9992;
    } else if (e == 5 || e == 16) {
        if (is({1, 4}))
            image = landscape ? 9992 : 9994;
        else if (is({2, 6}))
            image = landscape ? 10006 : 10000;
    } else if (e == 6) {
        if (!landscape && mode == 3) image = 9988;
    } else if (e == 17) {
        if (is({1, 3}))
            image = landscape ? 9988 : 9990;
        else if (mode == 4)
            image = landscape ? 9992 : 9994;
        else if (is({2, 7}))
            image = landscape ? 9996 : 10002;
    }
    if (!image) return;
    // The place is decided separately from the picture, so a new combination needs an entry in
    // both tables. Edge 17 with mode 4 goes to the top right in portrait but to the top left in
    // landscape.
    Place place = ORIGIN;
    if (e == 14 || e == 15)
        place = TOP_LEFT;
    else if (e == 16)
        place = TOP_RIGHT;
    else if (e == 17)
        place = (!landscape && mode == 4) ? TOP_RIGHT : TOP_LEFT;
    else if ((e == 0 || e == 6) && mode == 3)
        place = TOP_LEFT;
    else if ((e == 2 || e == 5) && mode == 4)
        place = TOP_RIGHT;
    Mark(hdc, r, image, place);
}

void DrawRingBindingMarks(const ModelData* m, HDC hdc, LPCRECT page, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !page || !s || Booklet(s) || s->bMusenToji || !s->bRingBinding || FourEdge(m)) return;
    const LONG e = Edge(m, s);
    LONG image = 0;
    // Edges 14 to 16 have a picture in portrait only, and edge 17 in landscape only.
    if (!landscape && (e == 14 || e == 15))
        image = 11313;
    else if (!landscape && e == 16)
        image = 11315;
    else if (landscape && e == 17)
        image = 11317;
    if (image) Mark(hdc, Inner(page), image, ByRawBinding(s->nBinding));
}

void DrawDuplexMark(const ModelData* m, HDC hdc, LPCRECT page, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !page || !s || s->nDuplex < 2 || s->nDuplex > 4) return;
    const LONG e = Edge(m, s);
    LONG i;
    // Maps the edge to an index into kImage. Edges 0 to 7 pass through the default unchanged;
    // portrait edge 15 becomes 0 and so picture 11008, landscape edge 15 becomes 4 and so 11002.
    switch (e) {
        case 10: i = landscape ? 2 : 0; break;
        case 11: i = landscape ? 4 : 6; break;
        case 15: i = landscape ? 4 : 0; break;
        case 16: i = landscape ? 5 : 1; break;
        case 17: i = landscape ? 2 : 6; break;
        default: i = e;
    }
    // For a driver booklet the page order overrides the edge's index; an order outside 1 to 4
    // keeps it.
    if (Booklet(s) && DriverBooklet(m)) {
        switch (s->nBookletOrder) {
            case 1: i = landscape ? 4 : 0; break;
            case 2: i = landscape ? 5 : 1; break;
            case 3: i = landscape ? 2 : 6; break;
            case 4: i = landscape ? 3 : 7; break;
            default: break;
        }
    }
    static const LONG kImage[8] = {11008, 11006, 11004, 11048, 11002, 11000, 11010, 11050};
    // Guards the table against edges that the switch passed through, such as 14.
    if (i < 0 || i > 7) return;
    int w = 0, h = 0;
    if (!GetPictureSize(kImage[i], &w, &h)) return;
    int x, y;
    // The mark overhangs the page on purpose of these offsets: with the page's right side at 100
    // and a width of 20, index 0 gives x = 86, so the picture ends at 106.
    switch (i) {
        case 0:
        case 4: x = page->right - w + 6, y = page->top - 2; break;
        case 2:
        case 6: x = page->left - 2, y = page->bottom - h + 6; break;
        case 3:
        case 7: x = page->left - 2, y = page->top - 4; break;
        default: x = page->left - 2, y = page->top - 2;
    }
    DrawPicturePair(hdc, x, y, kImage[i], kImage[i] + 1);
}
