// Index-tab texts of a per-page list drawn on the job's DC at the start and end of pages: in a space of
// 0.1 mm whose origin moves so that the tab strip is reachable, bracketed by the escapes that tell the
// rendering core where tab drawing starts and ends, how the page origin moves, which tab position was
// used last and when a tab page of a sheet is complete.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "model_data.h"
#include "settings_records.h"
#include "udc_events.h"
#include "udc_job_dc.h"
#include "udc_stamp.h"
#include "udc_tabs.h"
#include "win/strings.h"
#include "win/winddi.h"

namespace {

// Reads a 32-bit value at a byte offset of an entry. The copy is needed because offsets such as 66
// and 90 are not multiples of four, so reading through a cast pointer could be a misaligned
// access.
LONG Field(const BYTE* entry, DWORD at) {
    LONG v;
    std::memcpy(&v, entry + at, 4);
    return v;
}

// Entries lie at a fixed stride in bytes. The index is not checked here; the caller must pass one
// below dwCount.
const BYTE* Entry(const PerPageList* list, DWORD index) { return list->pEntries + index * UDU_PER_PAGE_ENTRY_SIZE; }

// Both strings get a zero forced into their last element, so a stored string that fills its whole
// array still ends, at the cost of its last character. The static_assert ties the two layouts
// together, because the copies take their length from the destination.
UduTabText TabTextOf(const BYTE* entry) {
    PerPageTabText s;
    std::memcpy(&s, entry + offsetof(ISPerPage, TabText), sizeof s);
    UduTabText t{};
    static_assert(sizeof t.text == sizeof s.szText && sizeof t.fontName == sizeof s.szFontName);
    std::memcpy(t.text, s.szText, sizeof t.text);
    t.text[std::size(t.text) - 1] = 0;
    t.tabPos = s.nTabPos;
    t.orient = s.nOrient;
    t.positionV = s.nPositionV;
    t.positionH = s.nPositionH;
    std::memcpy(t.fontName, s.szFontName, sizeof t.fontName);
    t.fontName[std::size(t.fontName) - 1] = 0;
    t.style = s.nStyle;
    t.size = s.dwSize;
    return t;
}

// A value other than 2 selects the first set. The bytes are taken as they are, so the stored set
// must have the 36-byte layout of UduTabSet.
UduTabSet TabSetOf(const PerPageList* list, LONG which) {
    UduTabSet t{};
    std::memcpy(&t, which == 2 ? list->TabPaper2 : list->TabPaper1, sizeof t);
    return t;
}

// 254 tenths of a millimetre are one inch, so 127 at 600 dpi gives 300 pixels. MulDiv rounds
// symmetrically about zero, so a negated length yields exactly the negated pixel count; the paired
// origin moves below rely on that.
int MulDiv254(LONG v, int dpi) { return MulDiv(v, dpi, 254); }

// The move goes out as two 16-bit pixel values, x first, so each must lie within -32768 to 32767.
// Callers send every move a second time with the sign reversed to take it back.
BOOL SendOrigin(HDC hdc, LONG x, LONG y) {
    const SHORT xy[2] = {static_cast<SHORT>(x), static_cast<SHORT>(y)};
    return UduEscape(hdc, 0x20009, xy, sizeof xy);
}

// Pages placed on one sheet. The result is at least 1, also with bNup off and for layouts without
// a case, so callers can use it as a divisor.
LONG PagesPerSheet(const OEMDEV* oem) {
    LONG layout = oem->bNup ? oem->nNup : 0;
    if (layout == 7 || layout == 8 || layout == 9) layout = 0;
    switch (layout) {
        case 1: return 2;
        case 2: return 4;
        case 3: return 6;
        case 4: return 9;
        case 5: return 16;
        default: return 1;
    }
}

// Paints the strip white over its full length, using the cell of position 1 merely to find the
// strip's edge. It runs before the caller sets the 0.1 mm extents, which is why each length is
// converted to pixels here.
void BlankTabArea(HDC hdc, const UduTabSet& t, BOOL portrait, BOOL forward, LONG cw, LONG ch, int dx, int dy) {
    const UduJobServices& gdi = UduJob();
    HGDIOBJ oldPen = gdi.SelectObject(hdc, gdi.GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = gdi.SelectObject(hdc, gdi.GetStockObject(WHITE_BRUSH));
    const POINT v = UduTabCellOrigin(t, cw, ch, 1, portrait, forward, FALSE);
    // In portrait v.x is the outer edge of the strip: with a sheet 2230 wide and ofsHorzTab 2100,
    // cw is 130 and the rectangle spans x 2229 to 2100.
    if (portrait) {
        gdi.Rectangle(hdc, MulDiv254(v.x - 1, dx), 0, MulDiv254(v.x - cw, dx), MulDiv254(t.sizPaperCy, dy));
    } else {
        // In landscape the strip lies along y. Forward it runs from v.y - 1 back to v.y - cw;
        // otherwise v.y is the near edge, and the added 2 turns the inset of -1 into +1.
        const LONG a = forward ? 0 : 2, b = forward ? v.y - cw : v.y + cw;
        gdi.Rectangle(hdc, 0, MulDiv254(v.y - 1 + a, dy), MulDiv254(t.sizPaperCy, dx), MulDiv254(b, dy));
    }
    gdi.SelectObject(hdc, oldBrush);
    gdi.SelectObject(hdc, oldPen);
}

// Chooses and selects the font, then leaves the placing of the lines to UduDrawTextLines. The DC
// must already be in 0.1 mm units with its origin at the cell's starting corner.
void DrawTabLabel(HDC hdc, BYTE orientation, BOOL forward, const UduTabSet& t, const UduTabText& text) {
    const UduJobServices& gdi = UduJob();
    const BOOL italic = text.style == 2 || text.style == 3;
    const BOOL bold = text.style == 1 || text.style == 3;
    LOGFONTW lf{};
    BOOL found = FALSE;
    // A face name beginning with @ is the Windows form of a font for vertical writing. When that
    // variant is not installed, the plain face is looked up next.
    if (text.orient == 2) {
        WCHAR vertical[34] = u"@";
        lstrcpynW(vertical + 1, text.fontName, 32);
        found = UduFindFont(hdc, UdcModule(), vertical, italic, &lf);
    }
    if (!found) found = UduFindFont(hdc, UdcModule(), text.fontName, italic, &lf);
    if (found) {
        if (bold) lf.lfWeight = 700;
    } else {
        // Neither lookup succeeded: the stored name goes to GDI as it is, and the font mapper
        // picks a substitute, so the tab still gets its text.
        lf = LOGFONTW{};
        lstrcpynW(lf.lfFaceName, text.fontName, 32);
        lf.lfItalic = italic ? 1 : 0;
        lf.lfWeight = bold ? 700 : 400;
    }
    // Points become 0.1 mm: 72 points are 254 units, so 36 points give -127. The negative sign
    // asks for the character height rather than the cell height.
    lf.lfHeight = -(text.size * 254 / 72);
    lf.lfWidth = 0;
    LONG angle;
    if (text.orient == 1)
        angle = orientation != 2 ? 900 : (forward ? 0 : 1800);
    else
        angle = orientation != 2 ? 2700 : (forward ? 1800 : 0);
    // Angles are in tenths of a degree, counter-clockwise. Each one must agree with the directions
    // in which UduDrawTextLines advances x and y; a change here needs the matching change there.
    lf.lfEscapement = lf.lfOrientation = angle;
    HFONT font = gdi.CreateFontIndirectW(&lf);
    if (!font) return;
    HGDIOBJ old = gdi.SelectObject(hdc, font);
    // TA_LEFT has the value 0, which also means top alignment, so every line is placed by the top
    // left corner of its text.
    const UINT oldAlign = gdi.SetTextAlign(hdc, TA_LEFT);
    const int oldBk = gdi.SetBkMode(hdc, TRANSPARENT);
    UduDrawTextLines(hdc, t, text, orientation == 1, forward, text.orient == 1);
    // SetBkMode returns 0 when it fails, in which case there is no earlier mode to put back.
    if (oldBk) gdi.SetBkMode(hdc, oldBk);
    if (oldAlign != GDI_ERROR) gdi.SetTextAlign(hdc, oldAlign);
    // The font has to leave the DC before it is deleted, since GDI does not delete a selected
    // object properly.
    gdi.SelectObject(hdc, old);
    gdi.DeleteObject(font);
}

// Handles one print type for one page at one event. It finds the first matching entry, decides
// from its kind and the place on the sheet whether this event draws, blanks the strip, then draws
// each matching tab. Every path ends in done(), which restores the DC and returns TRUE, so a
// failed escape just ends the drawing.
BOOL DrawTabText(const UduPdevCopy& copy, const PerPageList* list, HDC hdc, int event, LONG page, LONG filter) {
    const UduJobServices& gdi = UduJob();
    OEMDEV* oem = copy.oem();
    RDR_PDEV* pdev = copy.pdev();
    const int saved = gdi.SaveDC(hdc);
    // A world transform left by the application would turn or scale the tabs. It can be set in
    // advanced graphics mode only, hence the test.
    if (gdi.GetGraphicsMode(hdc) == GM_ADVANCED) {
        const XFORM identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        gdi.SetWorldTransform(hdc, &identity);
    }
    gdi.SetMapMode(hdc, MM_ANISOTROPIC);
    const int dx = gdi.GetDeviceCaps(hdc, LOGPIXELSX), dy = gdi.GetDeviceCaps(hdc, LOGPIXELSY);
    const LONG n = PagesPerSheet(oem);
    const LONG physical = pdev->nLogicalPage;
    auto done = [&] {
        if (saved) gdi.RestoreDC(hdc, saved);
        return TRUE;
    };

    DWORD index = 0;
    // A look ahead: the core is told when the following page has a tab of a kind other than 0 and
    // 4. This comes before the search for the current page because it must happen even if that
    // page has no tab.
    if (event == DOCUMENTEVENT_STARTPAGE && UduFindTabEntry(list, page + 1, &index, filter)) {
        const LONG kind = Field(Entry(list, index), 66);
        if (!pdev->bHoldJob && pdev->bTabPage == 0 && kind != 0 && kind != 4) UduEscapeDword(hdc, 0x20011, 1);
    }
    // The search above may have moved index, so it starts again from the first entry.
    index = 0;
    if (!UduFindTabEntry(list, page, &index, filter)) return done();
    const LONG k = Field(Entry(list, index), 66);
    if (event == DOCUMENTEVENT_ENDPAGE) {
        // A held job gets a five-byte mark, the segment count followed by the kind in one byte,
        // and still goes on to draw.
        if (pdev->bHoldJob) {
            if (k == 4) return done();
            if (k == 0 || n > 1) {
                BYTE mark[5];
                const DWORD held = pdev->nPageSegments;
                std::memcpy(mark, &held, 4);
                mark[4] = static_cast<BYTE>(k);
                UduEscape(hdc, 0x2000d, mark, sizeof mark);
            }
        }
        if (k == 4) return done();
        // With several pages on a sheet the tab is drawn once, at the first of them: with n = 4 at
        // pages 1, 5 and 9.
        if (n > 1 && (physical - 1) % n != 0) return done();
    } else {
        // At the start of a page only kind 4 goes on to draw. Kind 0 at most sends the closing
        // escape, and on a shared sheet both wait until physical is a multiple of n, for example 4
        // or 8 with n = 4.
        if (pdev->bHoldJob) return done();
        if (k == 0) {
            if (pdev->bTabProcPost && (n == 1 || (pdev->nJobPages > 0 && physical % n == 0))) UduEscape(hdc, 0x30006);
            return done();
        }
        if (k != 4) return done();
        if (n > 1 && physical % n != 0) return done();
        if (pdev->nJobPages == 0) {
            BYTE orientation = 0;
            gdi.ExtEscape(hdc, 0x10004, 0, nullptr, 1, reinterpret_cast<LPSTR>(&orientation));
            UduEscapeDword(hdc, 0x20014, 1);
        }
    }

    // The frame of the drawing.
    BYTE orientation = oem->nOrientation;
    // The core's orientation replaces the stored one when it answers. It is written back to oem
    // because DrawTabLabel is later given the value from there.
    if (gdi.ExtEscape(hdc, 0x10004, 0, nullptr, 1, reinterpret_cast<LPSTR>(&orientation)) > 0)
        oem->nOrientation = orientation;
    const BOOL portrait = oem->nOrientation == 1;
    const BOOL forward = oem->bLandscape270 == 0;
    const UduTabSet first = TabSetOf(list, Field(Entry(list, index), 90));
    LONG cw, ch;
    if (!UduTabCellSize(first, &cw, &ch)) return done();
    // The margins start at zero because the lookup leaves them as they are for a paper it does not
    // find.
    LONG margins[4] = {};
    const SHORT paper = oem->nOutPaperSize == 356 || oem->nOutPaperSize == 357 ? oem->nPaperSize : oem->nOutPaperSize;
    UduLookupPaperMargins(margins, paper);
    POINT o1, o2;
    // The origin moves by the strip width plus the left and right margins: 42 + 42 + 130 gives
    // 214, or 506 pixels at 600 dpi. In landscape the move is along y, with its sign set by the
    // direction of the turn.
    const LONG shift = margins[0] + margins[2] + cw;
    if (portrait) {
        o1 = {shift, 0};
        o2 = {0, ch};
    } else {
        o1 = {0, forward ? shift : -shift};
        o2 = {ch, 0};
    }
    // The opening escape depends on the kind and is matched by the one after the loop. The lengths
    // 12 and 8 include the terminating zero.
    if (k == 0)
        UduEscape(hdc, 0x30004, "TABPROCPOST", 12);
    else if (k == 4)
        UduEscape(hdc, 0x30012);
    else if (n > 1)
        UduEscape(hdc, 0x30004, "TABPROC", 8);
    if (!UduEscape(hdc, 0x30002) || !UduEscape(hdc, 0x30003)) return done();
    if (!SendOrigin(hdc, MulDiv254(o1.x, dx), MulDiv254(o1.y, dy))) return done();
    // The viewport origin goes the opposite way by the same amount, so the drawing keeps its place
    // on the sheet while the core's origin is displaced. Both are reversed after the strip is
    // blanked.
    gdi.SetViewportOrgEx(hdc, MulDiv254(-o1.x, dx), MulDiv254(-o1.y, dy), nullptr);
    BlankTabArea(hdc, first, portrait, forward, cw, ch, dx, dy);
    gdi.SetViewportOrgEx(hdc, MulDiv254(o1.x, dx), MulDiv254(o1.y, dy), nullptr);
    if (!SendOrigin(hdc, -MulDiv254(o1.x, dx), -MulDiv254(o1.y, dy))) return done();
    // From here a logical unit is 0.1 mm, as 254 units span dpi pixels. These extents take effect
    // because the mapping mode is MM_ANISOTROPIC; viewport origins stay in pixels.
    gdi.SetWindowExtEx(hdc, 254, 254, nullptr);
    gdi.SetViewportExtEx(hdc, dx, dy, nullptr);
    gdi.SetWindowOrgEx(hdc, 0, 0, nullptr);

    // The tabs of the page, each one position on from the last unless it names its own.
    LONG pos = static_cast<LONG>(pdev->dwTabParam);
    for (DWORD at = index;;) {
        const BYTE* entry = Entry(list, at);
        const UduTabSet t = TabSetOf(list, Field(entry, 90));
        const UduTabText text = TabTextOf(entry);
        // A set without tabs is passed over, which also keeps the remainder below from dividing by
        // zero.
        if (t.nNumberOfTab > 0) {
            // An entry without a position follows the last one used and wraps round: in a set of
            // five, 2 leads to 3 and 5 leads to 1.
            pos = text.tabPos != 0 ? text.tabPos : pos % t.nNumberOfTab + 1;
            const POINT c = UduTabCellOrigin(t, cw, ch, pos, portrait, forward, text.orient == 1);
            const POINT o = UduTabOffset(t, ch, pos, portrait, forward);
            // The core's move and the viewport origin add up to c, so the label starts at the
            // cell's corner whatever o, o1 and o2 are. Change both together, along with the
            // reversal after the label.
            SendOrigin(hdc, MulDiv254(o.x + o1.x - o2.x, dx), MulDiv254(o.y + o1.y - o2.y, dy));
            gdi.SetViewportOrgEx(hdc, MulDiv254(c.x + o2.x - o.x - o1.x, dx), MulDiv254(c.y + o2.y - o.y - o1.y, dy),
                                 nullptr);
            DrawTabLabel(hdc, oem->nOrientation, forward, t, text);
            SendOrigin(hdc, MulDiv254(o2.x - o.x - o1.x, dx), MulDiv254(o2.y - o.y - o1.y, dy));
            gdi.SetViewportOrgEx(hdc, MulDiv254(o.x + o1.x - c.x - o2.x, dx), MulDiv254(o.y + o1.y - c.y - o2.y, dy),
                                 nullptr);
            // Keeps the position as the starting point for automatic numbering and reports it to
            // the core.
            pdev->dwTabParam = static_cast<DWORD>(pos);
            if (!UduEscapeDword(hdc, 0x20004, static_cast<DWORD>(pos))) return done();
        }
        DWORD next = at + 1;
        if (next >= list->dwCount || !UduFindTabEntry(list, page, &next, filter)) break;
        at = next;
    }
    // Closes what was opened before the drawing, under the same conditions in the same order.
    if (k == 0) {
        UduEscape(hdc, 0x30005, "TABPROCPOST", 12);
        UduEscapeDword(hdc, 0x20013, 1);
    } else if (k == 4) {
        UduEscape(hdc, 0x30013);
    } else if (n > 1) {
        UduEscape(hdc, 0x30005, "TABPROC", 8);
        UduEscapeDword(hdc, 0x20012, 1);
    }
    return done();
}

}  // namespace

// Gaps and spaces are in mm, hence the factor 10. A sheet 2970 high with five tabs, gaps of 2 and
// 10 above and below leaves 2970 - 280 = 2690, so ch is 538. On FALSE the outputs are not written.
BOOL UduTabCellSize(const UduTabSet& t, LONG* cw, LONG* ch) {
    if (t.nNumberOfTab <= 0) return FALSE;
    *cw = t.sizPaperCx - t.ofsHorzTab;
    *ch = (t.sizPaperCy - ((t.nNumberOfTab - 1) * t.nGap + t.nSpaceBelow + t.nSpaceAbove) * 10) / t.nNumberOfTab;
    return TRUE;
}

// Gives the corner where reading starts. With ch 538, a gap of 2 and 10 above, position 3 begins
// at s = 100 + 2 * 558 = 1216. In portrait, upward text starts at the cell's lower inner corner
// (off, s + ch), downward text at its upper outer corner (off + cw, s).
POINT UduTabCellOrigin(const UduTabSet& t, LONG cw, LONG ch, LONG pos, BOOL portrait, BOOL forward, BOOL vertical) {
    const LONG off = t.ofsHorzTab;
    // A position beyond the set is held one step past the last cell: position 9 of five gives m =
    // 5.
    const LONG m = pos - 1 < t.nNumberOfTab ? pos - 1 : t.nNumberOfTab;
    const LONG s = t.nSpaceAbove * 10 + m * (ch + t.nGap * 10);
    const LONG w = t.sizPaperCx, rest = t.sizPaperCy - s;
    if (portrait) return vertical ? POINT{off, s + ch} : POINT{off + cw, s};
    if (forward) return vertical ? POINT{rest - ch, off} : POINT{rest, off + cw};
    return vertical ? POINT{s + ch, w - off} : POINT{s, w - off - cw};
}

// Distance of a cell from the first one along the tab edge. Forward landscape counts from the
// other end: with five tabs and a step of 558, position 2 lies at 558 in portrait but at 3 * 558 =
// 1674 there.
POINT UduTabOffset(const UduTabSet& t, LONG ch, LONG pos, BOOL portrait, BOOL forward) {
    const LONG step = ch + t.nGap * 10;
    if (portrait) return POINT{0, step * (pos - 1)};
    return POINT{step * (forward ? t.nNumberOfTab - pos : pos - 1), 0};
}

// Index is both input and output and changes on success only. Entries that cover the page but fail
// a test are skipped by searching on from the one after them.
BOOL UduFindTabEntry(const PerPageList* list, LONG page, DWORD* index, LONG filter) {
    if (!list || !list->pEntries) return FALSE;
    for (DWORD from = *index; from < list->dwCount;) {
        DWORD found = 0;
        if (!UduFindPerPageEntry(list, from, page, &found)) return FALSE;
        const BYTE* entry = Entry(list, found);
        const LONG set = Field(entry, offsetof(ISPerPage, fgUseTabPaper));
        WCHAR first;
        std::memcpy(&first, entry + offsetof(ISPerPage, TabText.szText), sizeof first);
        if ((set == 1 || set == 2) && first != 0 &&
            (filter < 0 || Field(entry, offsetof(ISPerPage, nPrintType)) == filter)) {
            *index = found;
            return TRUE;
        }
        from = found + 1;
    }
    return FALSE;
}

void UduLookupPaperMargins(LONG (&margins)[4], LONG paper) {
    const ModelData* model = UdcModel();
    if (!model || !model->pPaperSize) return;
    // The table ends at a row whose size or value is 0, so paper 0 cannot match. The first
    // matching row wins.
    for (const PaperSizeRecord* row = model->pPaperSize; row->dwSize && row->nValue != 0; ++row) {
        if (row->nValue != paper) continue;
        std::memcpy(margins, row->Margins, sizeof margins);
        return;
    }
}

// Measures with the font selected in the DC, so the caller must select it first. Lines are laid
// out as u along the reading direction, within ch, and v across the lines, within cw; both become
// x and y at the end.
void UduDrawTextLines(HDC hdc, const UduTabSet& t, const UduTabText& text, BOOL portrait, BOOL forward, BOOL vertical) {
    const UduJobServices& gdi = UduJob();
    LONG cw, ch;
    if (!UduTabCellSize(t, &cw, &ch)) return;
    // The lines, split at CR LF, with their extents; an empty line is as high as a blank.
    struct Line {
        std::u16string text;
        LONG width, height;
    };
    std::vector<Line> lines;
    const std::u16string all(text.text);
    // A break at the very end yields one more, empty line, and an empty text yields a single empty
    // line, so there is at least one.
    for (size_t start = 0;;) {
        const size_t end = all.find(u"\r\n", start);
        Line line{all.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start), 0, 0};
        SIZE size{};
        if (line.text.empty()) {
            gdi.GetTextExtentPoint32W(hdc, u" ", 1, &size);
            line.height = size.cy;
        } else {
            gdi.GetTextExtentPoint32W(hdc, line.text.c_str(), static_cast<int>(line.text.size()), &size);
            line.width = size.cx;
            line.height = size.cy;
        }
        lines.push_back(line);
        if (end == std::u16string::npos) break;
        start = end + 2;
    }
    LONG widest = 0, total = 0;
    for (const Line& l : lines) {
        if (l.width > widest) widest = l.width;
        total += l.height;
    }
    const bool endV = text.positionV == 2, endH = text.positionH == 2;
    // Start and end refer to the page, while upward text runs against it, so the choice flips with
    // vertical. With ch 538 and widest 300, centre gives 119; start gives 0 for downward text and
    // 238 for upward text.
    const LONG bx = text.positionV == 1 ? (ch - widest) / 2 : (endV == !vertical ? ch - widest : 0);
    // The same flip across the lines, because downward text stacks its lines from right to left.
    // The signs of the nTextPosition shift differ for that reason too: in portrait a positive
    // value moves both kinds to the right.
    LONG by = text.positionH == 1 ? (cw - total) / 2 : (endH != !vertical ? cw - total : 0);
    by += vertical ? t.nTextPosition * 10 : -t.nTextPosition * 10;
    LONG used = 0;
    for (const Line& l : lines) {
        // Places a line within the widest one by the same rule: 200 of 300 when centred is
        // indented by 50.
        const LONG f = text.positionV == 1 ? (widest - l.width) / 2 : (endV == !vertical ? widest - l.width : 0);
        const LONG u = bx + f, v = by + used;
        LONG x, y;
        // Each branch matches a font angle of DrawTabLabel: upward portrait text advances towards
        // smaller y, and text at 1800 runs towards smaller x and y.
        if (vertical && portrait) {
            x = v, y = -u;
        } else if (vertical && forward) {
            x = u, y = v;
        } else if (vertical) {
            x = -u, y = -v;
        } else if (portrait) {
            x = -v, y = u;
        } else if (forward) {
            x = -u, y = -v;
        } else {
            x = u, y = v;
        }
        // An empty line draws nothing but still takes up its height.
        if (!l.text.empty()) gdi.TextOutW(hdc, x, y, l.text.c_str(), static_cast<int>(l.text.size()));
        used += l.height;
    }
}

// One copy of the device data serves all four calls. If the names or the copy cannot be read, no
// list is loaded and nothing is drawn, yet the closing escape is still sent and the result is
// TRUE.
BOOL UduDrawTabPages(HANDLE printer, HDC hdc, int event) {
    WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
    UduPdevCopy copy;
    if (UduJobNames(printer, maker, name, driver)) copy = UduReadPdevCopy(hdc);
    PerPageList* list = nullptr;
    if (copy && UduEscapeDword(hdc, 0x20002, 1) && copy.oem()->CoverMFP.bUsePerPageSet &&
        copy.oem()->CoverMFP.nPerPageList >= 0)
        list = UduReadInterSheetList(maker, UduSkipBackslashes(name), driver,
                                     static_cast<DWORD>(copy.oem()->CoverMFP.nPerPageList), TRUE);
    if (list && list->dwCount) {
        // With six sides counted, s is 6 when nDuplex is 2 and 3 otherwise. Print type 4 is looked
        // up for s + 1 at both events; the others use s + 1 at the end of a page but s at its
        // start, which is the page just finished.
        const LONG finished = static_cast<LONG>(copy.pdev()->nSideCount);
        const LONG s = copy.oem()->nDuplex == 2 ? finished : finished / 2;
        const LONG t = event == DOCUMENTEVENT_ENDPAGE ? s + 1 : s;
        DrawTabText(copy, list, hdc, event, s + 1, 4);
        DrawTabText(copy, list, hdc, event, t, 1);
        DrawTabText(copy, list, hdc, event, t, 3);
        DrawTabText(copy, list, hdc, event, t, 0);
    }
    UduEscapeDword(hdc, 0x20002, 0);
    if (list) UduFreeInterSheetList(list);
    return TRUE;
}
