// The index tabs of a per-page list: a tab set, the text of one tab and the geometry of its cell.
#pragma once
#include "udc_user_store.h"
#include "win/gdi.h"
#include "win/types.h"

// A tab set ("TabSettingData1" or "2"): lengths in 0.1 mm, gaps and text position in mm.
struct UduTabSet {
    LONG nPaperSize;
    LONG sizPaperCx;
    LONG sizPaperCy;
    LONG ofsHorzTab;  // sheet width without the tab strip
    LONG nNumberOfTab;
    LONG nSpaceAbove;
    LONG nSpaceBelow;
    LONG nGap;
    LONG nTextPosition;
};
static_assert(sizeof(UduTabSet) == 36);

// The tab text of a per-page entry.
struct UduTabText {
    WCHAR text[301];            // lines separated by CR LF
    LONG tabPos;                // 0: the next position
    LONG orient;                // 1 and 2 select the reading direction
    LONG positionV, positionH;  // 0 start, 1 centre, 2 end
    WCHAR fontName[32];
    LONG style;  // 0 normal, 1 bold, 2 italic, 3 bold italic
    LONG size;   // points
};

// Width and height of a tab cell; FALSE for a set without tabs.
BOOL UduTabCellSize(const UduTabSet& t, LONG* cw, LONG* ch);
POINT UduTabCellOrigin(const UduTabSet& t, LONG cw, LONG ch, LONG pos, BOOL portrait, BOOL forward, BOOL vertical);
POINT UduTabOffset(const UduTabSet& t, LONG ch, LONG pos, BOOL portrait, BOOL forward);
// The next entry at or after *index that covers the page, uses a tab set, has a tab text and (filter not
// negative) that print type.
BOOL UduFindTabEntry(const PerPageList* list, LONG page, DWORD* index, LONG filter);
// The margins (left, top, right, bottom, 0.1 mm) of a paper of the model; unchanged when it has none.
void UduLookupPaperMargins(LONG (&margins)[4], LONG paper);
void UduDrawTextLines(HDC hdc, const UduTabSet& t, const UduTabText& text, BOOL portrait, BOOL forward, BOOL vertical);
