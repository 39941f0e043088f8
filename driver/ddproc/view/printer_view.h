// The printer view of the preview pane (DrawPrinterView) and the tables it layers its bitmaps by.
#pragma once
#include "win/types.h"

struct DeviceOptionRow;
struct DEVOPTION;
struct PrinterViewInfo;

struct PrinterViewTables {
    struct LayerOp {
        DWORD dwBitmap;  // 0 ends
        DWORD dwRop;
    };
    // Paper-feed and finisher rows: a key of option bits and the bitmaps drawn for it, 0 ending them.
    struct FeedRow {
        DWORD dwKey;
        DWORD dwBitmaps[8];
    };
    // An output tray's mark: drawn when the output key is asked for and the machine's finisher bits are
    // among the row's, moved left by nShift pixels.
    struct OutputRow {
        DWORD dwKey;
        DWORD dwFinishers[53];
        LayerOp ops[3];
        LONG nShift;
    };
    struct MarkRow {
        DWORD dwKey;
        CHAR szSource[64];
        LayerOp ops[3];
    };
    const FeedRow* feed;
    size_t feedCount;
    const FeedRow* finishers;
    size_t finisherCount;
    const OutputRow* outputs;
    size_t outputCount;
    const MarkRow* marks;
    size_t markCount;
};
static_assert(sizeof(PrinterViewTables::FeedRow) == 36);
static_assert(sizeof(PrinterViewTables::OutputRow) == 244);
static_assert(sizeof(PrinterViewTables::MarkRow) == 92);

// The tables the view draws from (for tests and checks of the picture set).
const PrinterViewTables& GetPrinterViewTables();
// The installed options as the view's 32-bit option mask.
DWORD PrinterViewOptionBits(const DeviceOptionRow* table, const DEVOPTION* devOption);

extern "C" BOOL WINAPI DrawPrinterView(HDC target, LPCRECT rect, const PrinterViewInfo* info);
