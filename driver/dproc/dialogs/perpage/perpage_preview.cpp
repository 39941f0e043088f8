// The pictures of the per-page dialogs and the values they show: the summary of the Per Page
// Setting dialog (the sheet as the selected entry prints it, or the tab sheet with a close-up of its
// tab and caption), the Caption Detail and Index Paper summaries, the tab numbering of a list, the
// staple-position marks and the output size list that adds the session's custom papers.
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/locale_paper.h"
#include "base/session_accessors.h"
#include "base/watermark_order.h"
#include "framework/framework.h"
#include "framework/preview/paper_view.h"
#include "framework/work_area.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "device/papers/papers.h"
#include "dialogs/perpage/perpage_handover.h"
#include "dialogs/perpage/perpage_internal.h"
#include "proc_state.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"

using namespace perpage;

namespace {

// Serves as the brush of the close-up and as the pen that blends the sheet's cut edges into the
// fill.
constexpr COLORREF kTabFill = RGB(242, 215, 166);

// The output size list the dialog built, and the model's list it stands in for.
BYTE* g_outSizes = nullptr;
// Put back into the setting row before g_outSizes is freed. Both pointers are set together and
// cleared together.
const BYTE* g_modelOutSizes = nullptr;

// A memory picture of the item's size, copied to the screen at the end.
class Canvas {
public:
    // The bitmap is made only for a positive size. If anything fails, ok() is false and the caller
    // leaves. A new bitmap has no defined content, so users paint the background before anything
    // else.
    Canvas(HDC screen, const RECT& rc) : screen_(screen), rc_(rc) {
        w_ = rc.right - rc.left, h_ = rc.bottom - rc.top;
        dc_ = CreateCompatibleDC(screen);
        bmp_ = dc_ && w_ > 0 && h_ > 0 ? CreateCompatibleBitmap(screen, w_, h_) : nullptr;
        if (bmp_) old_ = SelectObject(dc_, bmp_);
    }
    // The picture reaches the screen here, when the canvas leaves scope, so a drawing function
    // needs no final copy and an early return still shows what was drawn. The old bitmap is
    // selected back first, because GDI does not delete a bitmap that is still selected.
    ~Canvas() {
        if (bmp_) {
            BitBlt(screen_, rc_.left, rc_.top, w_, h_, dc_, 0, 0, SRCCOPY);
            SelectObject(dc_, old_);
            DeleteObject(bmp_);
        }
        if (dc_) DeleteDC(dc_);
    }
    // A copy would blit and delete the same GDI objects a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool ok() const { return bmp_ != nullptr; }
    HDC dc() const { return dc_; }
    // Drawing uses coordinates from 0, and the item's offset on the screen is added by the final
    // copy alone.
    RECT local() const { return RECT{0, 0, w_, h_}; }

private:
    HDC screen_;
    RECT rc_;
    LONG w_ = 0, h_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bmp_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The caller owns the bitmap and must delete it. Null means that there is no image module or no
// such picture.
HBITMAP LoadPicture(WORD id) {
    HMODULE module = ProcImageResourceModule();
    return module ? LoadBitmapW(module, MAKEINTRESOURCEW(id)) : nullptr;
}

void Tile(HDC dc, const RECT& r, WORD id) {
    HBITMAP tile = LoadPicture(id);
    if (!tile) return;
    BITMAP info = {};
    GetObjectW(tile, sizeof info, &info);
    HDC mem = CreateCompatibleDC(dc);
    // A bitmap size of zero would keep the loops below from advancing, so it is excluded here.
    if (mem && info.bmWidth > 0 && info.bmHeight > 0) {
        HGDIOBJ old = SelectObject(mem, tile);
        // The last column and row are cut to what is left. With a 32-pixel tile and a width of
        // 100, the columns start at 0, 32, 64 and 96, and the last copies 4 pixels. Nothing is
        // painted outside r, even if the target has no clipping.
        for (LONG y = r.top; y < r.bottom; y += info.bmHeight)
            for (LONG x = r.left; x < r.right; x += info.bmWidth)
                BitBlt(dc, x, y, r.right - x < info.bmWidth ? r.right - x : info.bmWidth,
                       r.bottom - y < info.bmHeight ? r.bottom - y : info.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
    }
    if (mem) DeleteDC(mem);
    DeleteObject(tile);
}

// Picture over its mask at (x, y); the picture's size when drawn.
SIZE BlitMasked(HDC dc, WORD image, WORD mask, LONG x, LONG y, bool measureOnly = false) {
    // Stays 0 by 0 unless both bitmaps load, which lets a caller tell from the width whether there
    // is a picture to place.
    SIZE size{0, 0};
    HBITMAP pic = LoadPicture(image), msk = LoadPicture(mask);
    if (pic && msk) {
        BITMAP info = {};
        GetObjectW(pic, sizeof info, &info);
        size = {info.bmWidth, info.bmHeight};
        if (!measureOnly) {
            HDC mem = CreateCompatibleDC(dc);
            if (mem) {
                // When a monochrome mask is copied to a colour context, its 0 bits take the text
                // colour and its 1 bits the background colour. Black and white are therefore
                // needed for the mask to work, and the caller's colours are put back afterwards.
                const COLORREF fore = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
                HGDIOBJ old = SelectObject(mem, msk);
                // The mask is ANDed in first and the picture XORed over it. Where the mask is
                // white and the picture black, the background 0x80 stays 0x80. Where the mask is
                // black, the background becomes 0 and the picture's 0x3C appears unchanged.
                // Swapping the two steps would spoil the picture.
                BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCAND);
                SelectObject(mem, pic);
                BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCINVERT);
                SelectObject(mem, old);
                SetTextColor(dc, fore);
                SetBkColor(dc, back);
                DeleteDC(mem);
            }
        }
    }
    if (pic) DeleteObject(pic);
    if (msk) DeleteObject(msk);
    return size;
}

// The bold 9-point caption font of the summaries.
HFONT CaptionFont(HDC dc) {
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // Converts points to pixels: at 96 dpi, 9 * 96 / 72 gives 12. The negative sign asks for
    // character height without the internal leading. The caller deletes the font that is returned.
    lf.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWidth = 0;
    lf.lfWeight = 700;
    return CreateFontIndirectW(&lf);
}

// Records can differ in length, so each step uses the record's own dwSize, or the structure size
// when it is 0, as the walk would otherwise stand still. An empty name ends the table. Null means
// an unknown code or a model without the table.
const TabPaperSizeRecord* TabPaperOf(LONG code) {
    const ModelData* m = Model();
    for (const TabPaperSizeRecord* r = m ? m->pTabPaperPaperSize : nullptr; r && r->szName[0];
         r = reinterpret_cast<const TabPaperSizeRecord*>(reinterpret_cast<const BYTE*>(r) +
                                                         (r->dwSize ? r->dwSize : sizeof *r)))
        if (r->nValue == code) return r;
    return nullptr;
}

// Copies at most chars - 1 characters and terminates the result: with room for 4, "Index" becomes
// "Ind". A null source gives an empty string. chars must be at least 1, since the terminator is
// written in any case.
void CopyText(WCHAR* to, size_t chars, const WCHAR* from) {
    size_t i = 0;
    for (; from && i + 1 < chars && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
}

// Widens char to WCHAR one by one, with no code page involved. That is enough for the ASCII
// numbers formatted here. Unlike CopyText it does not accept a null source.
void Narrow(WCHAR* to, size_t chars, const char* from) {
    size_t i = 0;
    for (; i + 1 < chars && from[i]; ++i) to[i] = static_cast<WCHAR>(from[i]);
    to[i] = 0;
}

// The tab number of the entry that list-view row `index` holds; 0 when none.
LONG TabNumberOfRow(LONG index) {
    // Rows count from 1 and TabNumbers from 0, so row 3 reads element 2. The numbers are those of
    // the last NumberTabEntries run.
    if (index < 1 || index > EntryCount(CurList())) return 0;
    return PerPageEdit()->TabNumbers[index - 1];
}

// Lines of the Per Page Setting summary.
void DrawSummaryLines(HWND dlg, HDC dc, const RECT& r, bool tabLines) {
    HFONT font = CaptionFont(dc);
    if (!font) return;
    const PerPageEditState* s = PerPageEdit();
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    const bool entry = IsEntryRow(dlg, s->nCurRow);
    WCHAR line[300] = {};
    if (entry) {
        // At most 199 characters of the label are kept, which leaves room in line for the page
        // numbers appended below.
        CopyText(line, 200, LoaderText("PPView_PageNumber"));
        WCHAR page[34] = {};
        // Copied into a larger zeroed buffer, so that a completely filled field still ends in a
        // zero for lstrcatW.
        std::memcpy(page, s->WorkEntry.szPageNumber, sizeof s->WorkEntry.szPageNumber);
        lstrcatW(line, page);
    } else {
        CopyText(line, 256, LoaderText("PPView_PrintType"));
    }
    RECT clip = r;
    LONG y = r.top + 5;
    SIZE size{};
    // Draws one line and moves y down by its measured height, or by 14 when the measurement yields
    // nothing, so that the next line does not land on top of it.
    auto draw = [&](const WCHAR* text) {
        RECT t{r.left + 5, y, clip.right, clip.bottom};
        DrawTextW(dc, text, -1, &t, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
        y += size.cy ? size.cy : 14;
    };
    draw(line);
    if (tabLines) {
        const PerPageList* l = CurList();
        const TabPaper set = TabSetOf(l, s->WorkEntry);
        const TabPaperSizeRecord* paper = TabPaperOf(set.nPaperSize);
        WCHAR second[49] = {};
        if (paper)
            CopyText(second, 49, paper->szText);
        else
            CopyText(second, 49, line);
        draw(second);
        if (EntryCount(l)) {
            WCHAR third[100] = {};
            CopyText(third, 60, LoaderText("PPView_TabPosition"));
            const LONG number = TabNumberOfRow(s->WorkEntry.nIndex);
            // Shown as number and tab count, such as "3/5". An entry without a number gets the
            // label alone.
            if (number >= 1) {
                char narrow[32];
                std::snprintf(narrow, sizeof narrow, "%d/%d", static_cast<int>(number),
                              static_cast<int>(set.nNumberOfTab));
                WCHAR wide[32];
                Narrow(wide, 32, narrow);
                lstrcatW(third, wide);
            }
            draw(third);
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

// The points of the tab outline.
struct TabShape {
    // Points 0 and 1 are the left corners of the sheet strip, 2 and 7 its right corners. Points 3
    // to 6 run from bottom to top around the sloped tab, and DrawTabCaption relies on this order
    // for its clipping region and text area.
    POINT p[8];
    LONG v = 0, h = 0;  // slope margin and caption height in pixels
};

// R is the part of the tab between its slopes: point 5 gives the right and top, point 4 the
// bottom, point 6 the left. An empty caption returns before any GDI object is made.
void DrawTabCaption(HDC dc, const PerPageTabText& text, const TabShape& t) {
    const RECT R{t.p[6].x, t.p[5].y, t.p[5].x, t.p[4].y};
    const LONG cx = (R.left + R.right) / 2, cy = (R.top + R.bottom) / 2;
    WCHAR caption[301] = {};
    std::memcpy(caption, text.szText, sizeof text.szText);
    if (!caption[0]) return;
    WCHAR face[33] = {};
    std::memcpy(face, text.szFontName, sizeof text.szFontName);
    // lfFaceName holds 32 characters with its terminator, so the name is cut to 31.
    face[31] = 0;
    LOGFONTW lf{};
    const LONG style = text.nStyle;
    FindFontByFaceName(dc, face, style == 2 || style == 3, &lf);
    lf.lfHeight = t.h;
    lf.lfWidth = 0;
    // Angles are in tenths of a degree, counted anticlockwise: 900 reads from bottom to top, 2700
    // from top to bottom.
    lf.lfEscapement = lf.lfOrientation = text.nOrient == 1 ? 900 : 2700;
    // Style 1 is bold, 2 italic and 3 both.
    lf.lfWeight = style == 1 || style == 3 ? 700 : 400;
    lf.lfItalic = style == 2 || style == 3;
    lf.lfUnderline = lf.lfStrikeOut = FALSE;
    lf.lfOutPrecision = 0;  // default precisions and quality
    lf.lfClipPrecision = 0;
    lf.lfQuality = 0;
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    // A leading @ asks Windows for the vertical variant of a face, in which East Asian characters
    // are turned. It takes one place, so one character less of the name fits.
    if (text.nOrient == 2) {
        lf.lfFaceName[0] = u'@';
        CopyText(lf.lfFaceName + 1, 31, face);
    } else {
        CopyText(lf.lfFaceName, 32, face);
    }
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return;
    // Lines end at a carriage return and the character after it.
    const WCHAR* starts[301];
    LONG lengths[301];
    LONG n = 0;
    // "Ab\r\n\r\nCd" gives three lines of lengths 2, 0 and 2, while a break at the very end adds
    // no line. The limit of 300 keeps the index within both arrays.
    for (const WCHAR* p = caption; n < 300;) {
        const WCHAR* e = p;
        while (*e && *e != u'\r') ++e;
        starts[n] = p;
        lengths[n] = static_cast<LONG>(e - p) > 100 ? 100 : static_cast<LONG>(e - p);
        ++n;
        if (!*e) break;
        // Steps over the return and its partner, but over the return alone when the string ends
        // there, so the pointer does not pass the terminator.
        p = e[1] ? e + 2 : e + 1;
        if (!*p) break;
    }
    // Saved before clipping, colours and alignment change, so one RestoreDC undoes them together.
    const int saved = SaveDC(dc);
    // Points 3 to 6 limit the text to the sloped outline of the tab. The clip keeps its own copy
    // of the region, so the region can be deleted at once.
    HRGN region = CreatePolygonRgn(&t.p[3], 4, WINDING);
    if (region) {
        ExtSelectClipRgn(dc, region, RGN_AND);
        DeleteObject(region);
    }
    COLORREF color = static_cast<COLORREF>(text.TextColor);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, font);
    const LONG h = t.h;
    for (LONG j = 0; j < n; ++j) {
        // An empty line is not drawn, but it still counts in n and j and so keeps its space.
        if (!lengths[j]) continue;
        LONG x, y;
        UINT align;
        const LONG ph = text.nPositionH, pv = text.nPositionV;
        if (text.nOrient == 1) {
            // Text that reads upwards has its top facing left, so lines advance to the right. Two
            // lines of height 12 centred on 100 start at 88 and 100.
            x = ph == 0 ? R.left + j * h : ph == 2 ? R.right - (n - j) * h : cx - n * h / 2 + j * h;
            // For upward text the top of the tab is where the line ends, so top placement aligns
            // right and bottom placement aligns left, both v pixels inside.
            if (pv == 0)
                y = R.top + t.v, align = TA_RIGHT;
            else if (pv == 2)
                y = R.bottom - t.v, align = TA_LEFT;
            else
                y = cy, align = TA_CENTER;
        } else {
            // Text that reads downwards has its top facing right, so the first line is the
            // rightmost: the same two lines start at 112 and 100. The vertical alignments are
            // mirrored for the same reason.
            x = ph == 0 ? R.left + (n - j) * h : ph == 2 ? R.right - j * h : cx + n * h / 2 - j * h;
            if (pv == 0)
                y = R.top + t.v, align = TA_LEFT;
            else if (pv == 2)
                y = R.bottom - t.v, align = TA_RIGHT;
            else
                y = cy, align = TA_CENTER;
        }
        SetTextAlign(dc, align | TA_TOP);
        ExtTextOutW(dc, static_cast<SHORT>(x), static_cast<SHORT>(y), ETO_CLIPPED, &R, starts[j],
                    static_cast<UINT>(lengths[j]), nullptr);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    RestoreDC(dc, saved);
}

// The caption colour as the document prints it.
COLORREF CaptionColor(SheetPage* session, LONG color) {
    // The colour changes only in colour mode 1. Without a session or settings it passes through as
    // it is.
    const OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    const COLORREF c = static_cast<COLORREF>(color);
    if (!o || o->nColorMode != 1) return c;
    // Weighted grey with shares of 30, 59 and 11 percent for red, green and blue. Pure red, 255,
    // becomes 76, and white stays 255.
    const LONG grey = (GetGValue(c) * 59 + GetBValue(c) * 11 + GetRValue(c) * 30) / 100;
    return RGB(grey, grey, grey);
}

}  // namespace

// ---- The tab close-up -----------------------------------------------------------------------------

void DrawTabCloseUp(HDC dc, SheetPage* session, const PerPageTabText* text, const TabPaper* set, const ISPerPage*,
                    RECT* rc, LONG, LONG sheetLength) {
    if (!dc || !text || !set || !rc) return;
    const LONG size = text->dwSize, tabs = set->nNumberOfTab;
    // A sheet length of 0 is what callers pass for an unknown paper, and it draws nothing. At
    // least one tab is needed because the next step divides by the count.
    if (size == 0 || sheetLength == 0 || tabs < 1) return;
    const LONG H = rc->bottom - rc->top, W = rc->right - rc->left;
    if (H <= 0) return;
    // Length of one tab in tenths of a millimetre; the spaces are multiplied by 10 to reach that
    // unit. With a sheet of 2970, 10 above, 10 below, no gap and 5 tabs, it is (2970 - 200 - 5 +
    // 1) / 5 = 553.
    const LONG f = (sheetLength - 10 * (set->nSpaceAbove + set->nSpaceBelow + set->nGap) - tabs + 1) / tabs;
    // Points to tenths of a millimetre, rounded: 12 points become 42.
    const LONG c = static_cast<LONG>(static_cast<float>(size) * 254.0f / 72.0f + 0.5f);
    float m = 0.9f;
    LONG l = f > 378 ? f : 378;
    LONG r = 0, v = 0, o = 0;
    // Finds the largest tried scale at which the tab, its slopes and the strip beyond them fit
    // into H. For H 157 and length 553, the share falls from 0.90 to 0.86, where r 135, v 4 and o
    // 7 need exactly 157.
    for (int guard = 0; guard < 1000; ++guard) {
        r = static_cast<LONG>(static_cast<float>(H) * m);
        v = static_cast<LONG>(20.0f / static_cast<float>(l) * static_cast<float>(r));
        o = static_cast<LONG>(30.0f / static_cast<float>(l) * static_cast<float>(r));
        if (H < r + 2 * o + 2 * v) {
            m -= 0.02f;
            if (m <= 0) break;
            continue;
        }
        // A tab shorter than 378 is fitted as if it were 378 long and then reduced in proportion,
        // so it also looks short. With length 189 and H 157, the first fit gives r 125 and the
        // second pass draws about half of that. A non-positive length keeps the 378 picture.
        if (l == f || f <= 0) break;
        l = f;
        m = static_cast<float>(static_cast<LONG>(static_cast<float>(f) / 378.0f * static_cast<float>(r))) /
            static_cast<float>(H);
    }
    if (l <= 0 || r <= 0) return;
    TabShape t;
    t.v = v;
    // The caption is scaled like the tab: 42 on a tab of 553 drawn 135 pixels long gives a text
    // height of 10.
    t.h = static_cast<LONG>(static_cast<float>(c) / static_cast<float>(l) * static_cast<float>(r));
    const LONG w157 = static_cast<LONG>(157.0f / static_cast<float>(l) * static_cast<float>(r));
    const LONG b = static_cast<LONG>(127.0f / static_cast<float>(l) * static_cast<float>(r));
    const LONG w = w157 - b;
    // Moves the shape right by a third of the spare width. This changes the caller's rectangle, so
    // callers pass one they no longer need.
    if ((W - w157) / 3 > 0) rc->left += (W - w157) / 3;
    const LONG T = rc->top + (H - 2 * (o + v) - r) / 2, X = rc->left;
    t.p[0] = {X, T};
    t.p[1] = {X, T + 2 * o + 2 * v + r};
    t.p[2] = {X + w, T + 2 * o + 2 * v + r};
    t.p[3] = {X + w, T + o + 2 * v + r};
    t.p[4] = {X + w + b, T + o + v + r};
    t.p[5] = {X + w + b, T + o + v};
    t.p[6] = {X + w, T + o};
    t.p[7] = {X + w, T};
    HBRUSH fill = CreateSolidBrush(kTabFill);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN edge = CreatePen(PS_SOLID, 1, kTabFill);
    HGDIOBJ oldBrush = SelectObject(dc, fill), oldPen = SelectObject(dc, white);
    // The order matters, because later lines cover earlier ones. The fill comes first, then black
    // along the tab side, and last the fill colour along the left, top and bottom edges, so that
    // the sheet seems to continue there.
    Polygon(dc, t.p, 8);
    SelectObject(dc, black);
    Polyline(dc, &t.p[2], 6);
    SelectObject(dc, edge);
    Polyline(dc, t.p, 3);
    const POINT top[2] = {t.p[0], t.p[7]};
    Polyline(dc, top, 2);
    // Pens and brush must be out of the context before they are deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(fill);
    DeleteObject(white);
    DeleteObject(black);
    DeleteObject(edge);
    PerPageTabText shown;
    std::memcpy(&shown, text, sizeof shown);
    // The colour is changed in a copy, since the caption belongs to the entry and must keep its
    // own colour.
    shown.TextColor = static_cast<LONG>(CaptionColor(session, text->TextColor));
    DrawTabCaption(dc, shown, t);
}

// ---- The Per Page Setting summary -----------------------------------------------------------------

void DrawPerPageSheetPreview(HWND dlg, HDC dc, const RECT* rc, SheetPage* session) {
    if (!dc || !rc) return;
    Canvas canvas(dc, *rc);
    if (!canvas.ok()) return;
    const RECT r = canvas.local();
    Tile(canvas.dc(), r, 1012);
    OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    const PerPageEditState* s = PerPageEdit();
    if (o && IsEntryRow(dlg, s->nCurRow)) {
        const ISPerPage& e = s->WorkEntry;
        // DrawPaperViewLayers draws from the document's settings, so the entry's values are put
        // into them for the length of the call. Whatever is overwritten below has to be saved here
        // and put back after drawing.
        const LONG bStaple = o->bStaple, nStapleMode = o->nStapleMode, bPunch = o->bPunch, nPunchNum = o->nPunchNum,
                   nDuplex = o->nDuplex, nOutPaperSize = o->nOutPaperSize, nFeedDirection = o->nFeedDirection;
        const OemPaperProfile profile = o->InTrayPPFValue;
        const SHORT staple = e.nStaple;
        // 0 switches stapling off, 255 leaves the document's choice and any other value switches
        // it on.
        if (staple == 0) {
            o->bStaple = 0;
        } else if (staple != 255) {
            o->bStaple = 1;
            static const LONG kModes[] = {1, 2, 3, 4, 3, 4, 5, 6, 7, 8};
            // The codes 257 to 266 index the table: 261 takes element 4, which is mode 3. For
            // other codes the document's own mode stays.
            if (staple >= 257 && staple <= 266) o->nStapleMode = kModes[staple - 257];
        }
        if (e.nHolePunch != 255) o->bPunch = e.nHolePunch != 0;
        // The feed direction goes with the size, so both are replaced together. A size of 0 means
        // the document's own.
        if (e.nOutPaperSize) {
            o->nOutPaperSize = e.nOutPaperSize;
            o->nFeedDirection = e.nFeedDirection;
        }
        if (e.nPaperProFileInfoIndex) std::memcpy(&o->InTrayPPFValue, &e.nPPSPPFValue, sizeof o->InTrayPPFValue);
        // Print types other than 1 and 2 leave the document's duplex setting as it is.
        if (e.nPrintType == 2)
            o->nDuplex = 2;
        else if (e.nPrintType == 1)
            o->nDuplex = 1;
        const BOOL pages = e.nPrintType == 0 || e.nPrintType == 4 ? FALSE : TRUE;
        DrawPaperViewLayers(o, canvas.dc(), &r, session, pages);
        // This must be reached whenever the overrides were applied. A return placed between them
        // and this line would leave the entry's values in the document.
        o->bStaple = bStaple, o->nStapleMode = nStapleMode, o->bPunch = bPunch, o->nPunchNum = nPunchNum;
        o->nDuplex = nDuplex, o->nOutPaperSize = nOutPaperSize, o->nFeedDirection = nFeedDirection;
        o->InTrayPPFValue = profile;
    } else if (o) {
        // With no entry row selected, the document's settings are shown as they are.
        DrawPaperViewLayers(o, canvas.dc(), &r, session, TRUE);
    }
    DrawSummaryLines(dlg, canvas.dc(), r, false);
}

void DrawPerPageTabPreview(HWND dlg, HDC dc, const RECT* rc, SheetPage* session) {
    if (!dc || !rc || ViewRows(dlg) < 3) return;
    Canvas canvas(dc, *rc);
    if (!canvas.ok()) return;
    const RECT r = canvas.local();
    Tile(canvas.dc(), r, 1012);
    const PerPageEditState* s = PerPageEdit();
    const ISPerPage& e = s->WorkEntry;
    const WORD sheet = e.nPrintType == 0 || e.nPrintType == 4 ? 1120 : 1121;
    // Loaded once just to measure, because the position that centres the sheet depends on its
    // size.
    const SIZE size = BlitMasked(canvas.dc(), sheet, 1016, 0, 0, true);
    LONG g = 0, f = 0;
    if (size.cx > 0) {
        g = ((r.right - r.left) - size.cx) / 2;
        f = ((r.bottom - r.top) - size.cy - 8) / 2 + 24;
        BlitMasked(canvas.dc(), sheet, 1016, r.left + g, r.top + f);
    }
    const PerPageList* l = CurList();
    const TabPaper set = TabSetOf(l, e);
    const TabPaperSizeRecord* paper = TabPaperOf(set.nPaperSize);
    // The close-up is placed relative to the sheet picture, 105 to 186 across and 3 to 160 down,
    // so it moves with the sheet when the item is larger.
    RECT zoom{g + 105, f + 3, g + 186, f + 160};
    const int saved = SaveDC(canvas.dc());
    // For an unknown paper the length is 0, and DrawTabCloseUp then leaves the sheet without a
    // close-up.
    DrawTabCloseUp(canvas.dc(), session, &e.TabText, &set, &e, &zoom, paper ? paper->nWidth : 0,
                   paper ? paper->nLength : 0);
    RestoreDC(canvas.dc(), saved);
    DrawSummaryLines(dlg, canvas.dc(), r, true);
}

// ---- The Caption Detail summary -------------------------------------------------------------------

void DrawCaptionDetailSummary(SheetPage* session, HDC dc, const DRAWITEMSTRUCT* item) {
    // Unlike the other summaries, this one draws straight into the given context, at the item's
    // own coordinates.
    if (!dc || !item) return;
    const RECT rc = item->rcItem;
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &rc, white);
    DrawPreviewFrame(dc, &rc);
    // The entry the Caption Detail dialog edits: the current row's entry of the hand-over.
    const PerPageEditState* s = PerPageEdit();
    const ISPerPage* entry = nullptr;
    LONG row = s->nCurRow;
    // The row handed over through the work area takes precedence over the list dialog's current
    // row. Rows count from 1 and EntryAt from 0. If that row has no entry, the working entry is
    // shown.
    if (FrameworkWorkArea* w = session ? FrameworkArea(session) : nullptr) row = w->nPerPageCurRow;
    entry = EntryAt(row - 1);
    if (!entry) entry = &s->WorkEntry;
    const PerPageList* l = CurList();
    const TabPaper set = TabSetOf(l, *entry);
    const TabPaperSizeRecord* paper = TabPaperOf(set.nPaperSize);
    // The new font keeps the height, width and weight of the context's current font and takes its
    // face from the GUI font.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfHeight = tm.tmHeight;
    lf.lfWidth = tm.tmAveCharWidth;
    lf.lfWeight = tm.tmWeight;
    lf.lfUnderline = tm.tmUnderlined;
    lf.lfStrikeOut = tm.tmStruckOut;
    lf.lfCharSet = tm.tmCharSet;
    // Keeps just the family bits. The low four bits mean something else in TEXTMETRIC than in
    // LOGFONT, so they are not carried over.
    lf.lfPitchAndFamily = tm.tmPitchAndFamily & 0xF0;
    lf.lfEscapement = lf.lfOrientation = 0;
    lf.lfItalic = FALSE;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const LONG height = rc.bottom - rc.top, width = rc.right - rc.left;
    // Vertical unit of the layout: the second line starts one step below the first, the pictures
    // two.
    const LONG step = height / 10;
    WCHAR text[100] = {};
    if (paper) CopyText(text, 49, paper->szText);
    TextOutW(dc, rc.left + 5, rc.top + 8, text, lstrlenW(text));
    WCHAR count[100] = {};
    CopyText(count, 80, LoaderText("PPView_TabPositionNUM"));
    char narrow[16];
    std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(set.nNumberOfTab));
    WCHAR number[16];
    Narrow(number, 16, narrow);
    lstrcatW(count, number);
    TextOutW(dc, rc.left + 5, rc.top + step + 8, count, lstrlenW(count));
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
    // The small sheet, enlarged by 1.2.
    const WORD small = entry->nPrintType == 0 || entry->nPrintType == 4 ? 1119 : 1118;
    if (HBITMAP bmp = LoadPicture(small)) {
        BITMAP info{};
        GetObjectW(bmp, sizeof info, &info);
        HDC mem = CreateCompatibleDC(dc);
        if (mem) {
            HGDIOBJ o = SelectObject(mem, bmp);
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, rc.left + 23, rc.top + 2 * step + 8, static_cast<int>(info.bmWidth * 1.2),
                       static_cast<int>(info.bmHeight * 1.2), mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
            SelectObject(mem, o);
            DeleteDC(mem);
        }
        DeleteObject(bmp);
    }
    // The texts and the small sheet are drawn for an unknown paper too; the close-up needs the
    // paper's length.
    if (!paper) return;
    RECT zoom{};
    zoom.left = rc.left + width / 2;
    zoom.top = rc.top + 2 * step + 8;
    // The close-up takes the right half less a fifth of it: in a width of 200 it runs from 100 to
    // 180.
    zoom.right = rc.left + 2 * (width / 2) - (width / 2) / 5;
    zoom.bottom = rc.bottom - 2 * static_cast<LONG>((rc.bottom - zoom.top) * 0.04);
    DrawTabCloseUp(dc, session, &entry->TabText, &set, entry, &zoom, paper->nWidth, paper->nLength);
}

// ---- The Index Paper summary ----------------------------------------------------------------------

void BuildIndexPaperSummaryTexts(IndexPaperSummaryTexts* texts, SheetPage* session) {
    if (!texts) return;
    // Clears the slots that stay unused, and DrawIndexPaperSummary skips empty ones.
    std::memset(texts, 0, sizeof *texts);
    CopyText(texts->szTopSpace, 32, ListHeading("Dlg_TabPaperSettings", "TabPaperViewTopSpace"));
    CopyText(texts->szBottomSpace, 32, ListHeading("Dlg_TabPaperSettings", "TabPaperViewBtmSpace"));
    CopyText(texts->szGap, 32, ListHeading("Dlg_TabPaperSettings", "TabPaperViewGap"));
    CopyText(texts->szTextPosition, 32, ListHeading("Dlg_TabPaperSettings", "TabPaperViewTextPos"));
    // The set the Index Paper Setting dialog edits, of the list handed over (else the list being edited).
    const PerPageList* l = session ? HandOverList(session) : nullptr;
    // Without a session or a list handed over, the list being edited supplies the set. If that is
    // missing as well, an empty set is used.
    if (!l) l = CurList();
    const TabPaper set = l ? ReadTabSet(l, IndexPaperEditedSet()) : TabPaper{};
    const LONG n = set.nNumberOfTab;
    texts->nTabs = n;
    auto put = [&](int slot, LONG number) {
        char narrow[32];
        std::snprintf(narrow, sizeof narrow, "%d/%d", static_cast<int>(number), static_cast<int>(n));
        Narrow(texts->szTabs[slot], 32, narrow);
    };
    // Above five tabs, only the first two and the last two are listed: 8 tabs give 1/8, 2/8, 7/8
    // and 8/8. Up to five, each tab has its slot.
    if (n > 5) {
        put(0, 1), put(1, 2), put(2, n - 1), put(3, n);
    } else {
        for (LONG i = 1; i <= n; ++i) put(static_cast<int>(i - 1), i);
    }
}

void DrawIndexPaperSummary(HDC dc, const RECT* rc, const IndexPaperSummaryTexts* texts) {
    if (!dc || !rc || !texts) return;
    Canvas canvas(dc, *rc);
    if (!canvas.ok()) return;
    const RECT all = canvas.local();
    const RECT R{all.left + 2, all.top + 2, all.right - 2, all.bottom - 2};
    HDC d = canvas.dc();
    FillRect(d, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const LONG n = texts->nTabs;
    const WORD picture = n == 1 ? 11140 : n == 2 ? 463 : n == 3 ? 466 : n == 4 ? 467 : n == 5 ? 468 : 464;
    BlitMasked(d, picture, 465, R.left, R.top);
    HFONT font = CaptionFont(d);
    HGDIOBJ old = font ? SelectObject(d, font) : nullptr;
    SetTextColor(d, RGB(0, 0, 0));
    SetBkMode(d, TRANSPARENT);
    // Saved after the font is selected, so RestoreDC brings back this state with the font still in
    // place. The old font is selected separately before deletion.
    const int saved = SaveDC(d);
    IntersectClipRect(d, R.left, R.top, R.right, R.bottom);
    if (font) {
        const LONG step = n == 2 ? 50 : n == 3 ? 30 : n == 4 ? 22 : 18;
        LONG x = R.left + 55, y = R.top + 35;
        SIZE firstSize{};
        GetTextExtentPoint32W(d, texts->szTabs[0], lstrlenW(texts->szTabs[0]), &firstSize);
        LONG shift = 0;
        // From six tabs on, five places are walked and the middle one stays blank for the tabs
        // left out. Places 3 and 4 then read slots 2 and 3.
        for (int pos = 0; pos < 5 && pos < (n > 5 ? 5 : n); ++pos) {
            const WCHAR* t = nullptr;
            if (n >= 6)
                t = pos == 2 ? nullptr : texts->szTabs[pos < 2 ? pos : pos - 1];
            else
                t = texts->szTabs[pos];
            // Moves a wider label left so that it ends level with the first one. With 12 tabs
            // "11/12" is one digit wider than "1/12", and the shift found at place 3 also serves
            // "12/12". With 10 tabs "9/10" needs none, so it is found at place 4.
            if (t && n >= 10 && ((n > 10 && pos == 3) || (n == 10 && pos == 4))) {
                SIZE own{};
                GetTextExtentPoint32W(d, t, lstrlenW(t), &own);
                shift = firstSize.cx - own.cx;
            }
            if (t && t[0]) TextOutW(d, x + shift, y, t, lstrlenW(t));
            y += step;
        }
        TextOutW(d, 120, 20, texts->szTopSpace, lstrlenW(texts->szTopSpace));
        // A single tab has no neighbour, so there is no gap to label.
        if (n != 1) {
            const LONG gy = n == 2 ? 70 : n == 3 ? 55 : n == 4 ? 49 : 45;
            TextOutW(d, 120, gy, texts->szGap, lstrlenW(texts->szGap));
        }
        TextOutW(d, 120, 116, texts->szBottomSpace, lstrlenW(texts->szBottomSpace));
        TextOutW(d, 75, 150, texts->szTextPosition, lstrlenW(texts->szTextPosition));
    }
    RestoreDC(d, saved);
    if (old) SelectObject(d, old);
    if (font) DeleteObject(font);
    DrawPreviewFrame(d, &all);
}

// ---- Tab numbering --------------------------------------------------------------------------------

namespace {

// The caption-position cell of an entry's row.
void WriteCaptionCell(HWND dlg, ISPerPage* e, int* cell) {
    // The caller keeps *cell between calls and starts it at -1, so the column is searched for once
    // per numbering run.
    HWND view = GetDlgItem(dlg, kListView);
    if (!view) return;
    // The cell number is 1 plus the shown columns ahead of kind 8. Two shown columns and a hidden
    // one before it give 3.
    if (*cell < 0) {
        int c = 1;
        for (int r = 1; r < PER_PAGE_COLUMNS; ++r) {
            const PerPageColumnRow& col = PerPageColumns()[r];
            if (col.nKind == 8) break;
            // Every shown column has its own cell, empty or not.
            if (col.nKind != -1 && IsPerPageColumnShown(r)) ++c;
        }
        *cell = c;
    }
    WCHAR text[260] = {};
    GetPerPageColumnText(8, e, text, 260);
    LVITEMW item{};
    item.iSubItem = *cell;
    // The entry's nIndex serves as the list-view row, so the view and the entries must be numbered
    // alike when this runs.
    item.pszText = text;
    SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(e->nIndex), reinterpret_cast<LPARAM>(&item));
}

// Reads the number at the start of the page text: "12-15" gives 12, and a text without a leading
// number gives 0. The bound on v stops after nine digits at most, before a LONG could overflow.
LONG LeadingNumber(const ISPerPage& e) {
    WCHAR text[34] = {};
    std::memcpy(text, e.szPageNumber, sizeof e.szPageNumber);
    const WCHAR* p = text;
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    LONG v = 0;
    while (*p >= u'0' && *p <= u'9' && v < 100000000) v = v * 10 + (*p++ - u'0');
    return negative ? -v : v;
}

}  // namespace

void NumberTabEntries(HWND dlg, BOOL updateCells) {
    PerPageEditState* s = PerPageEdit();
    PerPageList* l = CurList();
    const LONG count = EntryCount(l);
    if (!count) return;
    std::memset(s->TabNumbers, 0, sizeof s->TabNumbers);
    std::memset(s->TabPages, 0, sizeof s->TabPages);
    // Entries without tab paper get -1. The page loop looks for pages above 0, so these entries,
    // and texts that give no page number, keep the tab number 0.
    for (LONG k = 0; k < count; ++k) s->TabPages[k] = EntryAt(k)->fgUseTabPaper ? LeadingNumber(*EntryAt(k)) : -1;
    const ModelData* m = Model();
    const bool cells = updateCells && m && m->PPS_TabPosition;
    const bool twoSets = m && m->PPS_TabPaperSetting == 2;
    // One counter for each tab paper set, so the two sets are numbered independently.
    LONG running[2] = {0, 0};
    int cell = -1;
    auto number = [&](LONG k) {
        ISPerPage* e = EntryAt(k);
        const int set = e->fgUseTabPaper == 2 ? 1 : 0;
        const TabPaper t = TabSetOf(l, *e);
        LONG value = 0;
        // A position fixed in the entry also moves the counter, and the following entries count on
        // from it.
        if (e->TabText.nTabPos != 0) {
            value = e->TabText.nTabPos;
            running[set] = value;
        } else if (t.nNumberOfTab >= 1) {
            // Wraps after the last tab: with 5 tabs, 4 is followed by 5 and 5 by 1.
            running[set] = running[set] % t.nNumberOfTab + 1;
            value = running[set];
        }
        s->TabNumbers[k] = value;
        if (cells) WriteCaptionCell(dlg, e, &cell);
    };
    // The pages in order, each page's entries in the visiting order.
    LONG page = 0;
    // Each round picks the smallest page above the last one, which gives page order without
    // sorting the list. For pages 5, -1, 2 and 5 the rounds are 2, then both entries of 5, then
    // the end.
    for (;;) {
        LONG next = 0;
        for (LONG k = 0; k < count; ++k)
            if (s->TabPages[k] > page && (next == 0 || s->TabPages[k] < next)) next = s->TabPages[k];
        if (!next) break;
        page = next;
        LONG visited = 0;
        // With a single set, two entries of a page are numbered at most and further ones keep 0.
        const LONG most = twoSets ? 100 : 2;
        if (twoSets) {
            // With two sets, the entries of one page are visited by print type 4, 1 and 0 and then
            // the remaining types, in list order within a type. The order decides which entry gets
            // the lower number.
            for (LONG type : {4L, 1L, 0L})
                for (LONG k = 0; k < count && visited < most; ++k)
                    if (s->TabPages[k] == page && EntryAt(k)->nPrintType == type) number(k), ++visited;
            for (LONG k = 0; k < count && visited < most; ++k) {
                const LONG type = EntryAt(k)->nPrintType;
                if (s->TabPages[k] == page && type != 4 && type != 1 && type != 0) number(k), ++visited;
            }
        } else {
            for (LONG k = 0; k < count && visited < most; ++k)
                if (s->TabPages[k] == page) number(k), ++visited;
        }
    }
}

// ---- Staple-position marks ------------------------------------------------------------------------

LONG GetStaplePositionMark(LONG bindingPosition, LPCSTR stapleKey, DWORD* mark) {
    struct Row {
        const char* name;
        DWORD marks[3];
    };
    static const Row kRows[] = {
        {"OneStapleLeftTop", {0, 1, 0}}, {"OneStapleRightTop", {1, 0, 0}}, {"TwoStaplesLeft", {0, 1, 1}},
        {"TwoStaplesRight", {1, 0, 1}},  {"TwoStaplesTop", {1, 1, 0}},     {"TwoStaplesCenter", {0, 0, 0}},
    };
    static const char* const kKeys[][2] = {
        {"PPSOneStapleLTop", "OneStapleLeftTop"}, {"PPSOneStapleRTop", "OneStapleRightTop"},
        {"PPSTwoStaplesL", "TwoStaplesLeft"},     {"PPSTwoStaplesR", "TwoStaplesRight"},
        {"PPSTwoStaplesTop", "TwoStaplesTop"},    {"PPSTwoStaplesCenter", "TwoStaplesCenter"},
    };
    // The marks have one column for each position from 15 to 17. For other positions, a null key
    // or an unknown key the result is 0 and *mark is not written.
    if (!stapleKey || bindingPosition < 15 || bindingPosition > 17) return 0;
    for (const auto& k : kKeys) {
        // Case is ignored, and the equal length turns the prefix comparison into a match of the
        // whole key.
        if (strncasecmp(stapleKey, k[0], std::strlen(k[0])) != 0 || std::strlen(stapleKey) != std::strlen(k[0]))
            continue;
        for (const Row& r : kRows)
            if (strncasecmp(r.name, k[1], std::strlen(k[1])) == 0) {
                // Position 16 with "PPSOneStapleLTop" takes element 1 of {0, 1, 0}, so the mark is
                // 1. Callers may pass null for mark to ask only whether the key is known.
                if (mark) *mark = r.marks[bindingPosition - 15];
                return 1;
            }
    }
    return 0;
}

// ---- The extended output size list -----------------------------------------------------------------

void BuildPerPageOutputSizeList(HWND, SheetPage* session) {
    PerPageSettingRow* row = nullptr;
    for (PerPageSettingRow& r : PerPageSettings())
        if (r.nKind == 11) row = &r;
    const PaperSourceArea* a = session ? PaperSources(session) : nullptr;
    if (!row || !a || !a->pOutPaperList) return;
    // Counts the custom papers to size the new list. With none, the row keeps the model's list and
    // nothing is allocated.
    LONG flagged = 0;
    for (LONG i = 0; i < a->nOutPaperItems; ++i)
        if (std::strncmp(a->pOutPaperList[i].szKey, "OutCustomPaper", 32) == 0) ++flagged;
    if (!flagged) return;
    const BYTE* model = row->pList;
    LONG modelCount = 0;
    for (const OptionItem* o = reinterpret_cast<const OptionItem*>(model); o && o->szName[0]; o = NextRow(o))
        ++modelCount;
    constexpr size_t kItem = 240;
    // The zeroed memory leaves one blank record at the end, and its empty name ends the list for
    // readers. The user size is part of modelCount, so its later place is already covered.
    auto* list = static_cast<BYTE*>(LocalAlloc(LPTR, (static_cast<size_t>(modelCount) + flagged + 1) * kItem));
    if (!list) return;
    size_t n = 0;
    const OptionItem* user = nullptr;
    for (const OptionItem* o = reinterpret_cast<const OptionItem*>(model); o && o->szName[0]; o = NextRow(o)) {
        // Held back here and appended last, so that the custom papers come before it.
        if (o->nValue == PER_PAGE_OUT_USER_SIZE) {
            user = o;
            continue;
        }
        // Records are brought to a uniform 240 bytes: longer ones are cut, shorter ones keep zeros
        // behind them. dwSize is rewritten to match, because a walk over the list must step by the
        // new spacing.
        std::memcpy(list + n * kItem, o, o->dwSize < kItem ? o->dwSize : kItem);
        reinterpret_cast<OptionItem*>(list + n * kItem)->dwSize = kItem;
        ++n;
    }
    for (LONG i = 0; i < a->nOutPaperItems; ++i) {
        const SessionPaperItem p = a->pOutPaperList[i];
        if (std::strncmp(p.szKey, "OutCustomPaper", 32) != 0) continue;
        auto* item = reinterpret_cast<OptionParamItem*>(list + n * kItem);
        item->dwSize = kItem;
        char name[32] = {};
        // The narrow name takes ASCII alone and puts an underscore for other characters, so
        // "Größe" becomes "Gr__e". szText below keeps the name as entered.
        for (int k = 0; k < 31 && p.szName[k]; ++k) name[k] = p.szName[k] < 128 ? static_cast<char>(p.szName[k]) : '_';
        std::memcpy(item->szName, name, sizeof item->szName);
        item->nValue = p.nCode;
        CopyText(item->szText, 32, p.szName);
        ++n;
    }
    if (user) {
        std::memcpy(list + n * kItem, user, user->dwSize < kItem ? user->dwSize : kItem);
        reinterpret_cast<OptionItem*>(list + n * kItem)->dwSize = kItem;
    }
    // The row is redirected once the list is complete. row->pList is taken as the model's list, so
    // an earlier list has to be released with FreePerPageOutputSizeList before this runs again.
    g_modelOutSizes = model;
    g_outSizes = list;
    row->pList = list;
    PerPageEdit()->pSavedOutSizeList = const_cast<BYTE*>(model);
}

namespace perpage {

// The row gets the model's list back before the memory is freed, so it does not point at released
// memory. A row that meanwhile points elsewhere is left alone, and a second call does nothing.
void FreePerPageOutputSizeList() {
    if (!g_outSizes) return;
    for (PerPageSettingRow& r : PerPageSettings())
        if (r.nKind == 11 && r.pList == g_outSizes) r.pList = g_modelOutSizes;
    LocalFree(g_outSizes);
    g_outSizes = nullptr;
    g_modelOutSizes = nullptr;
    PerPageEdit()->pSavedOutSizeList = nullptr;
}

}  // namespace perpage
