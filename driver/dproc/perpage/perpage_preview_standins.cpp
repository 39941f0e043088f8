// Stand-ins of the per-page previews until they are built: each draws a plain white frame.
#include "perpage/perpage_dialog.h"
#include "win/gdi.h"

namespace {
void WhiteFrame(HDC dc, const RECT* rc) {
    if (!dc || !rc) return;
    FillRect(dc, rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
}  // namespace

__attribute__((weak)) void DrawCaptionDetailSummary(void*, HDC dc, const DRAWITEMSTRUCT* item) {
    if (item) WhiteFrame(dc, &item->rcItem);
}
__attribute__((weak)) void BuildIndexPaperSummaryTexts(IndexPaperSummaryTexts*, void*) {}
__attribute__((weak)) void DrawIndexPaperSummary(HDC dc, const RECT* rc, const IndexPaperSummaryTexts*) { WhiteFrame(dc, rc); }
