// Page-number badges of booklets, flipped layouts and the four-copies layout.
#include "framework/preview/page_badges.h"

#include <cstring>

#include "base/sheet_layout_rules.h"
#include "framework/preview/picture_blits.h"
#include "oemdev.h"
#include "win/user.h"

namespace {

// Pairs a page number with the bitmap id of its badge; the mask is the id that follows. The
// upright list holds just the pages that the tables below can ask for, so a new number in a table
// needs an entry here or its badge is silently left out.
struct PageId {
    LONG page, id;
};
constexpr PageId kUpright[] = {{1, 307},  {2, 309},  {3, 311},  {4, 313},  {5, 315},  {6, 317},  {7, 319},
                               {8, 491},  {9, 321},  {10, 493}, {11, 495}, {12, 497}, {13, 323}, {16, 325},
                               {17, 499}, {18, 501}, {20, 503}, {29, 505}, {32, 507}};
// This list is shorter because turned badges take their numbers from the first half of a block
// only, and those halves contain no other pages.
constexpr PageId kTurned[] = {{1, 509}, {2, 511}, {3, 513}, {4, 515},  {5, 517},
                              {6, 519}, {7, 521}, {9, 523}, {13, 525}, {16, 527}};

// Row 0 of each block: the two halves of a spread in cell order.
struct Block {
    // Counts the cells of both halves together; the second half starts at count / 2.
    LONG count;
    LONG page[8];
};
// Blocks are numbered from 1 and found by position: 1 is one page a side, 2 to 5 two pages, 6 to 9
// four, 10 to 13 six upright, 14 to 17 six landscape, 18 to 21 nine, 22 to 25 sixteen. From six
// pages on, only the corner pages of each half are listed: block 18 has 1, 3, 7, 9 and then 10,
// 12, 16, 18.
constexpr Block kBlocks[25] = {
    {2, {1, 2}},
    {4, {1, 2, 3, 4}},
    {4, {2, 1, 4, 3}},
    {4, {1, 2, 3, 4}},
    {4, {2, 1, 4, 3}},
    {8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {8, {1, 3, 2, 4, 5, 7, 6, 8}},
    {8, {2, 1, 4, 3, 6, 5, 8, 7}},
    {8, {3, 1, 4, 2, 7, 5, 8, 6}},
    {8, {1, 3, 4, 6, 7, 9, 10, 12}},
    {8, {1, 5, 2, 6, 7, 11, 8, 12}},
    {8, {3, 1, 6, 4, 9, 7, 12, 10}},
    {8, {5, 1, 6, 2, 11, 7, 12, 8}},
    {8, {1, 2, 5, 6, 7, 8, 11, 12}},
    {8, {1, 4, 3, 6, 7, 10, 9, 12}},
    {8, {2, 1, 6, 5, 8, 7, 12, 11}},
    {8, {4, 1, 6, 3, 10, 7, 12, 9}},
    {8, {1, 3, 7, 9, 10, 12, 16, 18}},
    {8, {1, 7, 3, 9, 10, 16, 12, 18}},
    {8, {3, 1, 9, 7, 12, 10, 18, 16}},
    {8, {7, 1, 9, 3, 16, 10, 18, 12}},
    {8, {1, 4, 13, 16, 17, 20, 29, 32}},
    {8, {1, 13, 4, 16, 17, 29, 20, 32}},
    {8, {4, 1, 16, 13, 20, 17, 32, 29}},
    {8, {13, 1, 16, 4, 29, 17, 32, 20}},
};

// The four-copies table: cell count and up to four (badge, corner) pairs; a badge below 100 is a
// page number, above it a bitmap id. Corners: 0 bottom centre, 1 top-left, 2 top-right,
// 3 bottom-left, 4 bottom-right.
struct QuadRow {
    // Cells of all four copies together; a quarter of it is the number of pairs in use.
    LONG count;
    struct {
        LONG badge;
        BYTE corner;
    } triple[4];
};
// DrawMode7Badges finds its row by position, so the order must not change: 0 is one page, 1 and 2
// two pages, 3 to 6 four, 7 to 10 six landscape, 11 to 14 six upright, 15 to 18 nine, 19 to 22
// sixteen.
constexpr QuadRow kMode7[23] = {
    {4, {{1, 0}}},
    {8, {{1, 0}, {2, 0}}},
    {8, {{2, 0}, {1, 0}}},
    {16, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {16, {{1, 1}, {3, 2}, {2, 3}, {4, 4}}},
    {16, {{2, 1}, {1, 2}, {4, 3}, {3, 4}}},
    {16, {{3, 1}, {1, 2}, {4, 3}, {2, 4}}},
    {16, {{1, 1}, {3, 2}, {4, 3}, {6, 4}}},
    {16, {{1, 1}, {5, 2}, {2, 3}, {6, 4}}},
    {16, {{3, 1}, {1, 2}, {6, 3}, {4, 4}}},
    {16, {{5, 1}, {1, 2}, {6, 3}, {2, 4}}},
    {16, {{1, 1}, {2, 2}, {5, 3}, {6, 4}}},
    {16, {{1, 1}, {4, 2}, {3, 3}, {6, 4}}},
    {16, {{2, 1}, {1, 2}, {6, 3}, {5, 4}}},
    {16, {{4, 1}, {1, 2}, {6, 3}, {3, 4}}},
    {16, {{1, 1}, {3, 2}, {7, 3}, {9, 4}}},
    {16, {{1, 1}, {7, 2}, {3, 3}, {9, 4}}},
    {16, {{3, 1}, {1, 2}, {9, 3}, {7, 4}}},
    {16, {{7, 1}, {1, 2}, {9, 3}, {3, 4}}},
    {16, {{1, 1}, {4, 2}, {11301, 3}, {11303, 4}}},
    {16, {{1, 1}, {11301, 2}, {4, 3}, {11303, 4}}},
    {16, {{4, 1}, {1, 2}, {11303, 3}, {11301, 4}}},
    {16, {{11301, 1}, {1, 2}, {11303, 3}, {4, 4}}},
};

// A value outside the known range becomes -1, which matches no case in the switches below, so no
// badge is drawn.
int NupMember(const OEMDEV* s) {
    const LONG n = NupValue(s);
    return n >= 0 && n < BADGE_NUP_COUNT ? static_cast<int>(n) : -1;
}

RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

// Places one badge pair in a cell.
void DrawBadge(HDC hdc, const RECT& cell, LONG image, BYTE corner, bool top) {
    int w = 0, h = 0;
    // An image of 0 or a bitmap without a size skips this badge and leaves the others alone.
    if (!image || !GetPictureSize(image, &w, &h)) return;
    int x, y;
    // Corner badges keep one pixel from the cell's edges. In a cell from 0 to 40 a badge 10 wide
    // lands at x = 29 for corner 2 and, centred, at x = 15 for corner 0. The top flag counts only
    // for the centred place.
    switch (corner) {
        case 1: x = cell.left + 1, y = cell.top + 1; break;
        case 2: x = cell.right - w - 1, y = cell.top + 1; break;
        case 3: x = cell.left + 1, y = cell.bottom - h - 1; break;
        case 4: x = cell.right - w - 1, y = cell.bottom - h - 1; break;
        default: x = cell.left + (cell.right - cell.left - w) / 2; y = top ? cell.top + 1 : cell.bottom - h - 1;
    }
    DrawPicturePair(hdc, x, y, image, image + 1);
}

// Block of a spread member by page order; 0 when it has none.
int SpreadBlock(int member, BOOL landscape, LONG order) {
    // Orders 4 to 7 select four neighbouring blocks: six pages in landscape with order 6 give 14 +
    // 2 = 16. Two pages a side have no case here, because both callers choose those blocks
    // themselves.
    const bool four = order >= 4 && order <= 7;
    switch (member) {
        case BADGE_NUP_NONE: return 1;
        case BADGE_NUP_4: return four ? 6 + (order - 4) : 0;
        case BADGE_NUP_6: return four ? (landscape ? 14 : 10) + (order - 4) : 0;
        case BADGE_NUP_9: return four ? 18 + (order - 4) : 0;
        case BADGE_NUP_16: return four ? 22 + (order - 4) : 0;
        default: return 0;
    }
}

// Joins the page numbers of a block with the cell rectangles of the frame. A topHalf of 1 or 2
// puts the badges of the first or second half at the top of their cells, 0 puts none there.
BOOL DrawSpread(HDC hdc, LPCRECT frame, int member, BOOL landscape, int block, LONG kind, int topHalf) {
    BadgeRow row;
    RECT cells[8];
    if (!GetBadgeSetRow(block, kind, &row)) return FALSE;
    const int n = GetSpreadCells(member, landscape, frame, cells);
    // Numbers and cells are matched by index, so differing counts stop the drawing before any
    // badge is placed.
    if (n != row.count) return FALSE;
    BYTE top[8] = {}, corners[8] = {};
    for (int i = 0; i < n; ++i) {
        const bool second = i >= n / 2;
        top[i] = (topHalf == 1 && !second) || (topHalf == 2 && second);
        // The cells of a half run top-left, top-right, bottom-left, bottom-right, and each badge
        // moves to the matching corner: cell 5 gives 5 % 4 + 1 = 2, top-right.
        if (member == BADGE_NUP_9 || member == BADGE_NUP_16) corners[i] = static_cast<BYTE>(i % 4 + 1);
    }
    return DrawCellBadges(hdc, n, cells, &row, top, corners);
}

}  // namespace

// Reduces the modes to what happens to the halves: 1 repeats the first, 2 turns the first, 3 turns
// the second, 0 is no such layout. Modes 2 and 4, like 3 and 5, differ only in the orientation
// that DrawLayoutBadges accepts.
LONG GetLayoutKind(const OEMDEV* s) {
    if (!s || !s->bLayout) return 0;
    switch (s->nLayoutMode) {
        case 1: return 1;
        case 2:
        case 4: return 2;
        case 3:
        case 5: return 3;
        default: return 0;
    }
}

// Gives 0 for a page without a badge, which DrawBadge passes over.
LONG PageBadgeId(LONG page, BOOL turned) {
    if (turned) {
        for (const PageId& p : kTurned)
            if (p.page == page) return p.id;
        return 0;
    }
    for (const PageId& p : kUpright)
        if (p.page == page) return p.id;
    return 0;
}

// Derives the row from the block's table entry, so the table needs no separate rows for repeated
// or turned halves. A block or kind out of range returns FALSE and leaves the row unwritten.
BOOL GetBadgeSetRow(int block, LONG kind, BadgeRow* row) {
    if (!row || block < 1 || block > 25 || kind < 0 || kind > 3) return FALSE;
    const Block& b = kBlocks[block - 1];
    const LONG half = b.count / 2;
    // Clears the entries beyond count, which stay 0 for the shorter blocks.
    std::memset(row, 0, sizeof *row);
    row->count = b.count;
    for (LONG i = 0; i < b.count; ++i) {
        const bool second = i >= half;
        const LONG j = second ? i - half : i;  // cell within its half
        LONG page = b.page[i];
        bool turned = false;
        // The second half repeats the first: block 6 becomes 1 2 3 4 1 2 3 4.
        if (kind == 1)
            page = b.page[j];
        else if (kind == 2 || kind == 3) {
            // True for the first half with kind 2 and for the second half with kind 3.
            const bool flipHalf = (kind == 2) != second;
            // Turning by 180 degrees reverses the cell order. Block 6 with kind 2 gives 4 3 2 1
            // turned, then 1 2 3 4 upright; with kind 3 the upright half comes first. Both halves
            // use first-half pages.
            page = flipHalf ? b.page[half - 1 - j] : b.page[j];
            turned = flipHalf;
        }
        row->page[i] = page;
        row->turned[i] = turned;
    }
    return TRUE;
}

// Fills c with the cells of the first half and then those of the second, in the order the blocks
// list their pages. Landscape frames split into left and right halves, others into top and bottom.
// The array needs room for eight cells.
int GetSpreadCells(int member, BOOL landscape, LPCRECT f, RECT c[8]) {
    if (!f || !c) return 0;
    // Halves round down, so with an odd width of 101 the middle is at 50 and the right side gets
    // the extra pixel.
    const LONG L = f->left, T = f->top, Rt = f->right, B = f->bottom, W = Rt - L, H = B - T, M = L + W / 2,
               N = T + H / 2;
    int n = 0;
    auto add = [&](LONG l, LONG t, LONG r, LONG b) { c[n++] = R(l, t, r, b); };
    switch (member) {
        case BADGE_NUP_NONE:
            if (landscape)
                add(L, T, M, B), add(M, T, Rt, B);
            else
                add(L, T, Rt, N), add(L, N, Rt, B);
            break;
        case BADGE_NUP_2:
            if (landscape)
                add(L, T, M, N), add(L, N, M, B), add(M, T, Rt, N), add(M, N, Rt, B);
            else
                add(L, T, M, N - 1), add(M, T, Rt, N - 1), add(L, N + 1, M, B), add(M, N + 1, Rt, B);
            break;
        case BADGE_NUP_4:
            if (landscape) {
                const LONG a = L + W / 4, b = M + W / 4;
                add(L, T, a, N), add(a, T, M, N), add(L, N, a, B), add(a, N, M, B);
                add(M, T, b, N), add(b, T, Rt, N), add(M, N, b, B), add(b, N, Rt, B);
            } else {
                // The halves stay one pixel clear of the middle line, and the rows within a half
                // overlap by one. With T = 0 and H = 80 the rows are 0-20, 19-39, 41-61 and 60-80.
                const LONG cc = T + H / 4, d = N + H / 4;
                add(L, T, M, cc), add(M, T, Rt, cc), add(L, cc - 1, M, N - 1), add(M, cc - 1, Rt, N - 1);
                add(L, N + 1, M, d + 1), add(M, N + 1, Rt, d + 1), add(L, d, M, B), add(M, d, Rt, B);
            }
            break;
        case BADGE_NUP_6:
            if (landscape) {
                // Each half has two columns and three rows, of which the middle row gets no cells:
                // a height of 90 gives rows 0-30 and 60-90.
                const LONG q = W / 4, cc = T + H / 3, e = T + 2 * (H / 3);
                add(L, T, L + q, cc), add(L + q, T, M - 1, cc), add(L, e, L + q, B), add(L + q, e, M - 1, B);
                add(M + 1, T, M + q, cc), add(Rt - q, T, Rt, cc), add(M + 1, e, M + q, B), add(Rt - q, e, Rt, B);
            } else {
                // Here a half has three columns and two rows, and the middle column is left out.
                const LONG a = L + W / 3, b = L + 2 * (W / 3), cc = T + H / 4, d = N + H / 4;
                add(L, T, a, cc), add(b, T, Rt, cc), add(L, cc - 1, a, N - 1), add(b, cc - 1, Rt, N - 1);
                add(L, N + 1, a, d + 1), add(b, N + 1, Rt, d + 1), add(L, d, a, B), add(b, d, Rt, B);
            }
            break;
        case BADGE_NUP_9:
            if (landscape) {
                // A half is three columns wide, so a column is a sixth of the frame; only the four
                // corner cells are added.
                const LONG s = W / 6, cc = T + H / 3, e = T + 2 * (H / 3);
                add(L, T, L + s, cc), add(M - s - 1, T, M - 1, cc), add(L, e, L + s, B), add(M - s - 1, e, M - 1, B);
                add(M + 1, T, M + s + 1, cc), add(Rt - s, T, Rt, cc), add(M + 1, e, M + s + 1, B),
                    add(Rt - s, e, Rt, B);
            } else {
                // With T = 0 and H = 120 the rows are 0-20, 39-59, 62-82 and 100-120.
                const LONG a = L + W / 3, b = L + 2 * (W / 3), s = H / 6;
                add(L, T, a, T + s), add(b, T, Rt, T + s), add(L, T + 2 * s - 1, a, N - 1),
                    add(b, T + 2 * s - 1, Rt, N - 1);
                add(L, N + 2, a, N + s + 2), add(b, N + 2, Rt, N + s + 2), add(L, B - s, a, B), add(b, B - s, Rt, B);
            }
            break;
        case BADGE_NUP_16:
            if (landscape) {
                // A half is four columns wide, so a column is an eighth of the frame; the two
                // inner columns and rows are left out.
                const LONG s = W / 8, cc = T + H / 4, e = B - H / 4;
                add(L, T, L + s, cc), add(M - s, T, M - 1, cc), add(L, e, L + s, B), add(M - s, e, M - 1, B);
                add(M + 1, T, M + s + 1, cc), add(Rt - s, T, Rt, cc), add(M + 1, e, M + s + 1, B),
                    add(Rt - s, e, Rt, B);
            } else {
                const LONG a = L + W / 4, b = L + 3 * (W / 4), s = H / 8;
                add(L, T, a, T + s), add(b, T, Rt, T + s), add(L, T + 3 * s, a, N - 1), add(b, T + 3 * s, Rt, N - 1);
                add(L, N + 1, a, N + s + 1), add(b, N + 1, Rt, N + s + 1), add(L, B - s, a, B), add(b, B - s, Rt, B);
            }
            break;
        // No block has a count of 0, so DrawSpread stops on this result.
        default: return 0;
    }
    return n;
}

BOOL DrawCellBadges(HDC hdc, int n, const RECT* cells, const BadgeRow* row, const BYTE* topFlags, const BYTE* corners) {
    if (!hdc || !cells || !row) return FALSE;
    // The loop ends at the smallest of n, the row's count and the eight entries a row can hold.
    // Without corners each badge is centred, at the bottom unless its top flag is set.
    for (int i = 0; i < n && i < row->count && i < 8; ++i)
        DrawBadge(hdc, cells[i], PageBadgeId(row->page[i], row->turned[i]), corners ? corners[i] : 0,
                  topFlags && topFlags[i]);
    return TRUE;
}

BOOL DrawLayoutBadges(HDC hdc, LPCRECT frame, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !frame || !s) return FALSE;
    const LONG mode = s->nLayoutMode;
    // Modes 2 and 3 are drawn on landscape frames only, 4 and 5 on the others only.
    if (landscape ? (mode == 4 || mode == 5) : (mode == 2 || mode == 3)) return FALSE;
    const int member = NupMember(s);
    const LONG order = s->nPageLayout;
    int block;
    // Two pages a side accept two orders for each orientation: 2 and 3 in landscape, 0 and 1
    // otherwise. Another order gives block 0 and draws nothing.
    if (member == BADGE_NUP_2)
        block = landscape ? (order == 2 ? 4 : order == 3 ? 5 : 0) : (order == 0 ? 2 : order == 1 ? 3 : 0);
    else
        block = SpreadBlock(member, landscape, order);
    if (!block) return FALSE;
    const LONG kind = GetLayoutKind(s);
    // The turned half also gets its badges at the top of the cells, which is where the bottom
    // lands after a half turn.
    return DrawSpread(hdc, frame, member, landscape, block, kind, kind == 2 ? 1 : kind == 3 ? 2 : 0);
}

BOOL DrawBookletBadges(HDC hdc, LPCRECT frame, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !frame || !s) return FALSE;
    const int member = NupMember(s);
    const LONG order = s->nPageLayout;
    int block;
    if (member == BADGE_NUP_2) {
        if (order < 0 || order >= 4) return FALSE;
        const bool odd = order == 1 || order == 3;
        // Odd orders take a block with swapped pages. Landscape with order 1 uses block 3, and as
        // kind 1 repeats the first half the cells read 2 1 2 1.
        block = landscape ? (odd ? 3 : 2) : (odd ? 5 : 4);
    } else {
        block = SpreadBlock(member, landscape, order);
    }
    if (!block) return FALSE;
    // Kind 1 gives both halves of the booklet the same numbers, upright and at the bottom.
    return DrawSpread(hdc, frame, member, landscape, block, 1, 0);
}

// Builds the cells copy by copy, picks a table row by pages a side and page order, and then
// repeats that row's badges in each of the four copies.
BOOL DrawMode7Badges(HDC hdc, LPCRECT f, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !f || !s) return FALSE;
    const LONG L = f->left, T = f->top, Rt = f->right, B = f->bottom, W = Rt - L, H = B - T, M = L + W / 2,
               N = T + H / 2;
    const int member = NupMember(s);
    const LONG order = s->nPageLayout;
    const bool four = order >= 4 && order <= 7;
    RECT cells[16];
    int n = 0, rowIndex = 0;
    // Columns and rows of a 2 x 2 grid of blocks, two intervals a block.
    auto grid = [&](const LONG col[4][2], const LONG rowSpan[4][2]) {
        // Copies run left to right, then down, and so do the four cells within each. The second
        // copy's bottom-left cell has ci = 2, ri = 1 and becomes cell 6. The table's pairs rely on
        // this sequence.
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx)
                for (int cy = 0; cy < 2; ++cy)
                    for (int cx = 0; cx < 2; ++cx) {
                        const int ci = 2 * bx + cx, ri = 2 * by + cy;
                        cells[n++] = R(col[ci][0], rowSpan[ri][0], col[ci][1], rowSpan[ri][1]);
                    }
    };
    switch (member) {
        case BADGE_NUP_NONE:
            cells[n++] = R(L, T, M, N), cells[n++] = R(M, T, Rt, N), cells[n++] = R(L, N, M, B),
            cells[n++] = R(M, N, Rt, B);
            rowIndex = 0;
            break;
        case BADGE_NUP_2:
            if (landscape) {
                const LONG a = L + W / 4, b = M + W / 4;
                // The two pages of a copy lie side by side here; on an upright frame they are
                // stacked.
                const LONG cols[4][2] = {{L, a}, {a, M}, {M, b}, {b, Rt}};
                for (int by = 0; by < 2; ++by)
                    for (int bx = 0; bx < 2; ++bx)
                        for (int k = 0; k < 2; ++k)
                            cells[n++] = R(cols[2 * bx + k][0], by ? N : T, cols[2 * bx + k][1], by ? B : N);
            } else {
                const LONG a = T + H / 4, b = N + H / 4;
                const LONG rowsSpan[4][2] = {{T, a}, {a - 1, N - 1}, {N + 1, b + 1}, {b, B}};
                for (int by = 0; by < 2; ++by)
                    for (int bx = 0; bx < 2; ++bx)
                        for (int k = 0; k < 2; ++k)
                            cells[n++] = R(bx ? M : L, rowsSpan[2 * by + k][0], bx ? Rt : M, rowsSpan[2 * by + k][1]);
            }
            // Orders 0 and 2 number the cells 1 2, other orders 2 1.
            rowIndex = order == 0 || order == 2 ? 1 : 2;
            break;
        case BADGE_NUP_4: {
            const LONG a = L + W / 4, b = M + W / 4, c = T + H / 4, d = N + H / 4;
            const LONG cols[4][2] = {{L, a}, {a, M}, {M, b}, {b, Rt}};
            const LONG rowsSpan[4][2] = {{T, c}, {c, N}, {N, d}, {d, B}};
            grid(cols, rowsSpan);
            rowIndex = four ? 3 + (order - 4) : 0;
            break;
        }
        case BADGE_NUP_6: {
            if (landscape) {
                const LONG s6 = W / 6, h4 = H / 4;
                // A copy has three columns, and the middle one is skipped: with L = 0 and W = 120
                // the columns are 0-20, 40-60, 60-80 and 100-120.
                const LONG cols[4][2] = {{L, L + s6}, {L + 2 * s6, M}, {M, M + s6}, {M + 2 * s6, Rt}};
                const LONG rowsSpan[4][2] = {{T, T + h4}, {T + h4, N}, {N, N + h4}, {N + h4, B}};
                grid(cols, rowsSpan);
                rowIndex = four ? 7 + (order - 4) : 0;
            } else {
                const LONG w4 = W / 4, s6 = H / 6;
                const LONG cols[4][2] = {{L, L + w4}, {L + w4, M}, {M, M + w4}, {M + w4, Rt}};
                // The same skipping applies to the three rows of a copy on an upright frame.
                const LONG rowsSpan[4][2] = {{T, T + s6}, {T + 2 * s6, N}, {N, N + s6}, {N + 2 * s6, B}};
                grid(cols, rowsSpan);
                rowIndex = four ? 11 + (order - 4) : 0;
            }
            break;
        }
        case BADGE_NUP_9: {
            const LONG w6 = W / 6, h6 = H / 6;
            // Three columns and three rows a copy, with the middle ones left out both ways.
            const LONG cols[4][2] = {{L, L + w6}, {L + 2 * w6, M}, {M, M + w6}, {M + 2 * w6, Rt}};
            const LONG rowsSpan[4][2] = {{T, T + h6}, {T + 2 * h6, N}, {N, N + h6}, {N + 2 * h6, B}};
            grid(cols, rowsSpan);
            rowIndex = four ? 15 + (order - 4) : 0;
            break;
        }
        case BADGE_NUP_16: {
            const LONG w8 = W / 8, h8 = H / 8;
            // Four columns a copy, of which the first and last are kept; the rows follow the same
            // pattern.
            const LONG cols[4][2] = {{L, L + w8}, {L + 3 * w8, M}, {M, M + w8}, {M + 3 * w8, Rt}};
            const LONG rowsSpan[4][2] = {{T, T + h8}, {T + 3 * h8, N}, {N, N + h8}, {N + 3 * h8, B}};
            grid(cols, rowsSpan);
            // Room for the wide badges: the right-hand cells of each block move 2 pixels right.
            for (int i = 0; i < 16; ++i) {
                const int corner = i % 4;  // 0 TL, 1 TR, 2 BL, 3 BR
                // These conditions follow table rows 19 to 22: a cell moves exactly where its pair
                // holds a bitmap id instead of a page number. Order 7 has its ids in the left-hand
                // cells, so nothing moves. Changing those rows means changing these tests too.
                if (corner == 3 && (order == 4 || order == 5 || order == 6)) OffsetRect(&cells[i], 2, 0);
                if (corner == 1 && order == 5) OffsetRect(&cells[i], 2, 0);
            }
            rowIndex = four ? 19 + (order - 4) : 0;
            break;
        }
        default: return FALSE;
    }
    const QuadRow& row = kMode7[rowIndex];
    // Badges in one copy: a row of 16 has 4, so cell 6 uses pair 6 % 4 = 2. This works because the
    // cells are stored copy by copy.
    const int per = static_cast<int>(row.count / 4);
    const int drawn = n < row.count ? n : static_cast<int>(row.count);
    for (int i = 0; i < drawn; ++i) {
        const auto& t = row.triple[i % per];
        // Page numbers go through the upright list; larger values are bitmap ids already and are
        // passed on as they are.
        const LONG image = t.badge < 100 ? PageBadgeId(t.badge, FALSE) : t.badge;
        DrawBadge(hdc, cells[i], image, t.corner, false);
    }
    return TRUE;
}

BOOL DrawPageNumberLayers(HDC hdc, LPCRECT frame, const OEMDEV* s, BOOL landscape) {
    if (!s) return FALSE;
    // The booklet is tested first, so its badges win over a layout that is set as well.
    if (s->nDuplex == 3 || s->nDuplex == 4) return DrawBookletBadges(hdc, frame, s, landscape);
    // Mode 7 needs its own test because GetLayoutKind returns 0 for it.
    if (s->bLayout && s->nLayoutMode == 7) return DrawMode7Badges(hdc, frame, s, landscape);
    if (GetLayoutKind(s) != 0) return DrawLayoutBadges(hdc, frame, s, landscape);
    return FALSE;
}
