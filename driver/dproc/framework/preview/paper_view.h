// The paper view: a picture of the printed sheet built from the settings record alone, layer by
// layer from the image library's pictures (background, sheet, content, frames and dividers, page
// numbers, placeholder watermark, finishing marks, paper labels), composed off-screen and copied in
// one blit. The layers are also called one by one by the reduced view of the per-page settings list.
#pragma once
#include "win/types.h"

struct SheetPage;
struct ModelData;
struct OEMDEV;
struct DEVMODEW;

// Draws the view of the sheet's settings (the popup snapshot with snapshot set) into the item rectangle
// of the control's device context. The record is left as it was.
void DrawPaperView(HDC hdc, LPCRECT item, SheetPage* session, BOOL snapshot);
// The reduced view (no background, page numbers, booklet marks or labels) drawn straight into hdc;
// full adds the content, frame, binding margin, watermark, duplex mark and the sunken frame.
void DrawPaperViewLayers(const OEMDEV* settings, HDC hdc, LPCRECT item, SheetPage* session, BOOL full);

// ---- layers (the inner rectangle is the item rectangle less 2 on every side) ----
// What the sheet layer chooses: the masked picture, its shadow and whether the sheet lies landscape.
struct PreviewSheetChoice {
    LONG image, mask;  // 0: no sheet
    int shadowX, shadowY;
    BOOL landscape;
};
PreviewSheetChoice ChoosePreviewSheet(const OEMDEV* settings);
void DrawPreviewBackground(HDC hdc, LPCRECT inner, const OEMDEV* settings);
// Page rectangle (the sheet less its shadow) and sheet rectangle; both empty at the origin without a sheet.
BOOL DrawPreviewSheet(HDC hdc, LPCRECT inner, const OEMDEV* settings, RECT* page, BOOL* landscape, RECT* sheet);
// The content picture's id for the settings (0: none); the session gives the default settings.
LONG PreviewImageId(const ModelData* model, SheetPage* session, const OEMDEV* settings, BOOL landscape);
void DrawPreviewImage(const ModelData* model, HDC hdc, LPCRECT page, SheetPage* session, const OEMDEV* settings,
                      BOOL landscape);
void DrawPageFrame(const ModelData* model, HDC hdc, LPCRECT page, const OEMDEV* settings, BOOL landscape, RECT* frame);
void DrawPageNumbers(HDC hdc, LPCRECT frame, const OEMDEV* settings, BOOL landscape);
// The N-up splitters: the cells that carry badges, in drawing order; their count.
int SplitPages2Up(LPCRECT frame, BOOL landscape, RECT cells[2]);
int SplitPages4Up(LPCRECT frame, RECT cells[4]);
int SplitPages6Up(LPCRECT frame, BOOL landscape, RECT cells[4]);
int SplitPages9Up(LPCRECT frame, RECT cells[4]);
int SplitPages16Up(LPCRECT frame, RECT cells[4]);
void DrawPageNumberBadges(HDC hdc, int count, const RECT* cells, const LONG* pages);
// coreSession: the sheet is a property-sheet session of the user-interface core.
void DrawWatermarkMarks(const ModelData* model, HDC hdc, LPCRECT frame, const OEMDEV* settings, BOOL landscape,
                        BOOL coreSession);
// The two label lines: the document paper, and the output paper (the same line when it repeats it).
void BuildPaperLabelLines(const ModelData* model, const OEMDEV* settings, WCHAR* line1, WCHAR* line2, int capacity);
void DrawPaperLabels(const ModelData* model, HDC hdc, LPCRECT inner, const OEMDEV* settings, HFONT font);
// The leading characters of text that fit in available pixels with "..." behind them, into out.
void FitTextWithEllipsis(HDC hdc, const WCHAR* text, int length, int textWidth, int available, WCHAR* out,
                         int capacity);
// Cosine and sine of an angle in tenths of a degree (0 to 3600), scaled to 999.
int PreviewCos(int tenths);
int PreviewSin(int tenths);
// The automatic fit zoom in percent of the settings' papers (100 when a size is unknown).
LONG GetAutoZoomPercent(const ModelData* model, const DEVMODEW* devMode, const OEMDEV* settings);
