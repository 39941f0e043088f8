// The page-number badges of the paper view for booklets, flipped layouts and the four-copies layout
// (mode 7): each layer splits the frame into cells and draws a row of badges chosen by the N-up
// code, the page order and the layout kind. 1 drawn, 0 nothing for these settings (the paper view
// then numbers the pages itself).
#pragma once
#include "win/types.h"

struct OEMDEV;

// Members of each set, by N-up code (nNup when bNup is set; posters count as none).
enum BadgeNup { BADGE_NUP_NONE, BADGE_NUP_2, BADGE_NUP_4, BADGE_NUP_6, BADGE_NUP_9, BADGE_NUP_16, BADGE_NUP_COUNT };

// 0 without a layout; by nLayoutMode 1 -> 1, 2 and 4 -> 2, 3 and 5 -> 3, else 0.
LONG GetLayoutKind(const OEMDEV* settings);
// Badge bitmap of a page number (upright or upside down); 0 when there is none.
LONG PageBadgeId(LONG page, BOOL turned);

// One row of a badge block: page numbers in cell order, and which are upside down.
struct BadgeRow {
    LONG count;
    LONG page[8];
    BOOL turned[8];
};
// Row kind (0 to 3) of block 1 to 25; 0 for an unknown block.
BOOL GetBadgeSetRow(int block, LONG kind, BadgeRow* row);

// Cell rectangles of a spread (first half first); their count (2, 4 or 8), 0 for an unknown member.
int GetSpreadCells(int member, BOOL landscape, LPCRECT frame, RECT cells[8]);

BOOL DrawCellBadges(HDC hdc, int n, const RECT* cells, const BadgeRow* row, const BYTE* topFlags, const BYTE* corners);
BOOL DrawLayoutBadges(HDC hdc, LPCRECT frame, const OEMDEV* settings, BOOL landscape);
BOOL DrawBookletBadges(HDC hdc, LPCRECT frame, const OEMDEV* settings, BOOL landscape);
BOOL DrawMode7Badges(HDC hdc, LPCRECT frame, const OEMDEV* settings, BOOL landscape);
// The layer the settings call for (booklet, flipped layout or mode 7); 0 when none applies or it
// has nothing to draw.
BOOL DrawPageNumberLayers(HDC hdc, LPCRECT frame, const OEMDEV* settings, BOOL landscape);
