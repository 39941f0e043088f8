// The printer picture of the preview pane: the engine, its paper-feed units and the finishing line
// the installed options give, layered from this library's bitmaps, with the selected paper source and
// output tray marked on the document pages. The bitmaps share one canvas size and are drawn centred on
// one point, so each sits where its unit stands. Every call loads and frees what it draws.
#include "printer_view.h"

#include <cstdlib>
#include <cstring>

#include "dd_module.h"
#include "device_options.h"
#include "devoption.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

// Turns the installed options into a bit mask, splits it into a paper-feed key and a finisher key,
// and draws the bitmaps of the table rows that carry those keys. DrawPrinterView runs the
// sequence: white ground, engine, finishers, feed units, paper source, output trays, caption. The
// order counts, since each layer is combined with the pixels already there. The helpers share a
// Canvas with the device context and the centre. Only the tables outlive a call; the marking table
// is filled at its first use.
struct CompositionRow {
    CHAR szOption[64];
    CHAR szValue[64];
    DWORD dwBit;
};

// Bits of different options add up: OpInTrayUnit3 with OpStaplerUnit1 gives 0x4 | 0x10 = 0x14. A
// new bit must also be put into one of the two masks below, or the drawing does not see it.
const CompositionRow kComposition[] = {
    {"OpInTrayUnit", "OpInTrayUnit1", 0x1},
    {"OpInTrayUnit", "OpInTrayUnit2", 0x2},
    {"OpInTrayUnit", "OpInTrayUnit3", 0x4},
    {"OpInTrayUnit", "OpInTrayUnit4", 0x8},
    {"OpInTrayUnit", "OpInTrayUnit5", 0x100000},
    {"OpPIInTrayUnit", "OpPIInTrayUnit1", 0x20},
    {"OpMultiFoldUnit", "OpMultiFoldUnit1", 0x40},
    {"OpMultiFoldUnit", "OpMultiFoldUnit2", 0x80},
    {"OpStacker", "OpStacker1", 0x100},
    {"OpStacker", "OpStacker3", 0x200},
    {"OpStacker", "OpStacker4", 0x400},
    {"OpStaplerUnit", "OpStaplerUnit1", 0x10},
    {"OpSaddleUnit", "SaddleUnit1", 0x800},
    {"OpSaddleKit", "SaddleKit1", 0x1000},
    {"OpCoverSheetUnit", "OpCoverSheetUnit1", 0x2000},
    {"OpPerfectBinder", "OpPerfectBinder1", 0x4000},
    {"OpStreamPunch", "OpStreamPunch1", 0x8000},
    {"OpRingBinder", "OpRingBinder1", 0x10000},
    {"OpRelayUnit", "OpRelayUnit1", 0x20000},
    {"OpRelayUnit", "OpRelayUnit2", 0x40000},
    {"OpRelayUnit", "OpRelayUnit3", 0x80000},
};
static_assert(sizeof(CompositionRow) == 132);

constexpr DWORD kPaperFeedBits = 0x10000F;
constexpr DWORD kFinisherBits = 0xFFFF0;

// The whole feed part must equal a key, so two feed bits at once match no row. Places left out of
// dwBitmaps are zero, which ends the list.
const PrinterViewTables::FeedRow kFeedRows[] = {
    {0x1, {102}}, {0x2, {102}}, {0x4, {102, 103}}, {0x8, {102, 103}}, {0x100000, {102, 103, 430}},
};

// A source's drawer: its mask (SRCAND) and its image (SRCINVERT), the same under every key.
struct SourceMark {
    const char* name;
    DWORD mask, image;
};
// The order matters: MarkingTable gives a feed key the first 3, 6 or 9 of these, so an entry
// inserted in the middle changes which keys hold which source.
const SourceMark kSourceMarks[] = {{"InTray3", 456, 455}, {"InTray4", 458, 457},  {"InTray5", 460, 459},
                                   {"InTray6", 462, 461}, {"InTray7", 464, 463},  {"InTray8", 466, 465},
                                   {"InTray9", 432, 431}, {"InTray10", 434, 433}, {"InTray11", 436, 435}};

using FinisherRow = PrinterViewTables::FeedRow;
using OutputRow = PrinterViewTables::OutputRow;
#include "printer_line.inc"

// The marking table: each feed key with the sources its units hold.
struct MarkingTable {
    // One row per key and source: 3 + 3 + 6 + 6 + 9 = 27. The size must follow the counts below.
    PrinterViewTables::MarkRow rows[27]{};
    size_t count = 0;
    MarkingTable() {
        const struct {
            DWORD key;
            size_t sources;
        } keys[] = {{0x1, 3}, {0x2, 3}, {0x4, 6}, {0x8, 6}, {0x100000, 9}};
        for (const auto& k : keys)
            for (size_t i = 0; i < k.sources; ++i) {
                PrinterViewTables::MarkRow& r = rows[count++];
                r.dwKey = k.key;
                std::strncpy(r.szSource, kSourceMarks[i].name, sizeof r.szSource - 1);
                // The mask goes first: SRCAND blackens the mask's black pixels, then SRCINVERT
                // puts the image onto them. The third pair stays zero and ends the list.
                r.ops[0] = {kSourceMarks[i].mask, SRCAND};
                r.ops[1] = {kSourceMarks[i].image, SRCINVERT};
            }
    }
};
const MarkingTable& Marking() {
    static const MarkingTable table;
    return table;
}

// Folds ASCII letters only. A shorter text meets its NUL against a character and differs, so
// "InTray1" is not "InTray10".
bool SameName(const char* a, const char* b) {
    for (; *a || *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The selected value of device option `row` (its index in the table), or null.
const OptionItem* SelectedValue(const DeviceOptionRow* table, size_t row, const DEVOPTION* devOption) {
    if (!devOption || row >= DEVOPTION_OPTION_MAX || !table[row].pValues) return nullptr;
    const LONG index = devOption->nOptionValue[row];
    if (index < 0) return nullptr;
    // The list ends at an empty name, so each name up to the selected one is checked first: index
    // 5 in a list of 3 values stops at entry 3 and gives null, with nothing read past the end.
    for (LONG i = 0; i <= index; ++i)
        if (!table[row].pValues[i].szName[0]) return nullptr;
    return &table[row].pValues[index];
}

struct Canvas {
    HDC dc;
    LONG x, y;  // the centre every layer is drawn on
};

// Centres the bitmap and moves it left by shift: with x = 150, a width of 200 and a shift of 10 it
// starts at 150 - 100 - 10 = 40. A bitmap that does not load is left out and the rest of the
// picture goes on.
void DrawLayer(const Canvas& c, DWORD id, DWORD rop, LONG shift) {
    HBITMAP bitmap = LoadBitmapW(DdModule(), MAKEINTRESOURCEW(id));
    if (!bitmap) return;
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof info, &info)) {
        if (HDC memory = CreateCompatibleDC(c.dc)) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            BitBlt(c.dc, c.x - info.bmWidth / 2 - shift, c.y - info.bmHeight / 2, info.bmWidth, info.bmHeight, memory,
                   0, 0, rop);
            // GDI does not delete a bitmap that is still selected into a device context, so it is
            // taken out first.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }
    DeleteObject(bitmap);
}

void DrawPairs(const Canvas& c, const PrinterViewTables::LayerOp (&ops)[3], LONG shift) {
    for (const auto& op : ops) {
        if (!op.dwBitmap) break;
        DrawLayer(c, op.dwBitmap, op.dwRop, shift);
    }
}

// The finisher part must equal one listed combination as a whole: 0x110 matches an entry 0x110,
// not an entry 0x100. The search goes on after a match, since several rows may share an output
// key.
void DrawOutputs(const Canvas& c, DWORD outputKey, DWORD finishers) {
    if (!outputKey || !finishers) return;
    for (const OutputRow& row : kOutputRows) {
        if (row.dwKey != outputKey) continue;
        for (DWORD key : row.dwFinishers) {
            if (!key) break;
            if (key != finishers) continue;
            DrawPairs(c, row.ops, row.nShift);
            break;
        }
    }
}

// Gives a single key: the first set output flag that has one, then the centre staple, folding and
// binding tests in this order. Flags 2, 8 and 9 have no key and are passed over. These keys are
// separate from the option bits: 0x8000 here is not OpStreamPunch1.
DWORD OutputKey(const PrinterViewInfo& info) {
    static const DWORD kByFlag[15] = {0x1, 0x2, 0,     0x8,   0x10,   0x20,   0x40,  0x80,
                                      0,   0,   0x400, 0x800, 0x1000, 0x2000, 0x4000};
    for (int i = 0; i < 15; ++i)
        if (kByFlag[i] && info.bOutput[i]) return kByFlag[i];
    if (info.bCenterStapleFold) return 0x8000;
    if (info.bFolding && info.bFold15) return 0x8000;
    if (info.bFolding && (info.bFold13to14[0] || info.bFold13to14[1])) return 0x800000;
    if (info.bPerfectBinding) return 0x400000;
    if (info.bRingBinding) return 0x200000;
    return 0;
}

void DrawCaption(HDC dc, const RECT& r, const DeviceOptionRow* table, const DEVOPTION* devOption) {
    for (size_t i = 0; table && table[i].szName[0]; ++i) {
        if (!SameName(table[i].szName, "OpMachine")) continue;
        size_t values = 0;
        while (table[i].pValues && table[i].pValues[values].szName[0]) ++values;
        // A machine option with fewer than two values gets no caption.
        const OptionItem* value = values >= 2 ? SelectedValue(table, i, devOption) : nullptr;
        if (!value) return;
        LOGFONTW lf{};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        // A negative height asks for the character height: 9 points at 96 dots per inch give -12.
        lf.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        const int mode = SetBkMode(dc, TRANSPARENT);
        int length = 0;
        while (length < 48 && value->szText[length]) ++length;
        TextOutW(dc, r.left + 4, r.top + 4, value->szText, length);
        SetBkMode(dc, mode);
        if (font) {
            SelectObject(dc, old);
            DeleteObject(font);
        }
        return;
    }
}

}  // namespace

const PrinterViewTables& GetPrinterViewTables() {
    static const PrinterViewTables tables = {kFeedRows,      sizeof kFeedRows / sizeof kFeedRows[0],
                                             kFinisherRows,  sizeof kFinisherRows / sizeof kFinisherRows[0],
                                             kOutputRows,    sizeof kOutputRows / sizeof kOutputRows[0],
                                             Marking().rows, Marking().count};
    return tables;
}

// Index i serves both records: table row i has its selection in nOptionValue[i]. An option without
// a valid selection adds nothing.
DWORD PrinterViewOptionBits(const DeviceOptionRow* table, const DEVOPTION* devOption) {
    DWORD bits = 0;
    for (size_t i = 0; table && devOption && table[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i) {
        const OptionItem* value = SelectedValue(table, i, devOption);
        if (!value) continue;
        for (const CompositionRow& row : kComposition)
            if (SameName(row.szOption, table[i].szName) && SameName(row.szValue, value->szName)) bits |= row.dwBit;
    }
    return bits;
}

DRVEXPORT BOOL WINAPI DrawPrinterView(HDC target, LPCRECT rect, const PrinterViewInfo* info) {
    if (!target || !rect || !info) return FALSE;
    const DWORD bits = PrinterViewOptionBits(info->pDeviceOptions, info->pDevOption);
    const DWORD feed = bits & kPaperFeedBits, finishers = bits & kFinisherBits;
    const LONG width = std::labs(rect->right - rect->left), height = std::labs(rect->bottom - rect->top);

    HDC memory = CreateCompatibleDC(target);
    HBITMAP surface = memory ? CreateCompatibleBitmap(target, width, height) : nullptr;
    HDC dc = target;
    HGDIOBJ oldSurface = nullptr;
    RECT r = *rect;
    // If either object could not be created, dc stays the target and the picture is drawn there
    // directly, at the rectangle's own position.
    if (memory && surface) {
        dc = memory;
        oldSurface = SelectObject(memory, surface);
        // The copy goes to (0, 0): the caller's viewport origin places it.
        r = RECT{0, 0, width, height};
    }
    // The layers are ANDed, so the ground must be white: it keeps their colours unchanged.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const Canvas c{dc, r.left + width / 2, r.top + height / 2};

    DrawLayer(c, 101, SRCAND, 0);
    for (const FinisherRow& row : kFinisherRows)
        if (row.dwKey == finishers)
            for (DWORD id : row.dwBitmaps) {
                if (!id) break;
                DrawLayer(c, id, SRCAND, 0);
            }
    if (feed)
        for (const auto& row : kFeedRows)
            if (row.dwKey == feed)
                for (DWORD id : row.dwBitmaps) {
                    if (!id) break;
                    DrawLayer(c, id, SRCAND, 0);
                }
    if (info->byMode) {
        // The zeroed 33 bytes keep the name terminated as long as szPaperSource has at most 32.
        CHAR source[33] = {};
        std::memcpy(source, info->szPaperSource, sizeof info->szPaperSource);
        // InTray1 and InTray2 are marked whatever feed units are installed; other sources need a
        // marking row for the feed key.
        if (SameName(source, "InTray1")) {
            DrawLayer(c, 452, SRCAND, 0);
            DrawLayer(c, 451, SRCINVERT, 0);
        } else if (SameName(source, "InTray2")) {
            DrawLayer(c, 454, SRCAND, 0);
            DrawLayer(c, 453, SRCINVERT, 0);
        } else {
            const MarkingTable& marks = Marking();
            for (size_t i = 0; i < marks.count; ++i)
                if (marks.rows[i].dwKey == feed && SameName(marks.rows[i].szSource, source))
                    DrawPairs(c, marks.rows[i].ops, 0);
        }
    }
    // The flags are zero on the device pages, so the trays are marked on the document pages only.
    DrawOutputs(c, OutputKey(*info), finishers);
    // Covers are marked besides the one output key, each set flag on its own: bInserterCover[2]
    // asks for 0x40000.
    static const DWORD kCoverKeys[5] = {0x10000, 0x20000, 0x40000, 0x80000, 0x100000};
    for (int i = 0; i < 5; ++i)
        if (info->bInserterCover[i]) DrawOutputs(c, kCoverKeys[i], finishers);

    DrawCaption(dc, r, info->pDeviceOptions, info->pDevOption);
    if (dc == memory) {
        BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, oldSurface);
    }
    if (surface) DeleteObject(surface);
    if (memory) DeleteDC(memory);
    return TRUE;  // the preview pane does not read it
}
