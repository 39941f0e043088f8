// The function view's icons that depend on more than one setting (output method, folding and trim,
// covers, date/time/page stamps, overlay, copy protect), each registering its cell's tool tip, and the
// booklet's spine and finishing marks of the paper view. All draw image/mask pairs of the image
// resource library; a pair that does not load draws nothing.
#pragma once
#include "win/types.h"

struct ModelData;
struct OEMDEV;

// Draws the pair into the rectangle: at natural size at its top-left corner when it fits, else
// shrunk proportionally and centred. The rectangle becomes the one drawn (unchanged when nothing is).
BOOL DrawFittedIcon(HDC hdc, LPRECT rect, LONG imageId, LONG maskId);

// Registers the tips (ViewTipsStr entries, in order) of a function-view cell (control coordinates)
// with the tool-tip window; the page window's DWLP_USER gives the watermark title of tips 151/152.
void AddFunctionCellTips(HWND page, HWND tip, LPCRECT cell, const LONG* entries, LONG count);
// For tests: watches every cell registration (the tool-tip window still gets it).
typedef void (*PreviewTipRecorder)(void* context, const RECT& cell, const LONG* entries, LONG count);
void SetPreviewTipRecorder(PreviewTipRecorder recorder, void* context);

// Each draws its cell's layers into the cell and registers the cell with its tips.
void DrawOutputMethodIcon(const ModelData* model, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s);
void DrawFoldTrimIcon(const ModelData* model, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s);
void DrawCoverIcon(const ModelData* model, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s);
void DrawDateTimePageIcon(const ModelData* model, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s);
void DrawOverlayIcon(const ModelData* model, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s);
void DrawCopyProtectIcon(const ModelData* model, HDC hdc, LPCRECT cell, HWND page, HWND tip, const OEMDEV* s);

// The booklet's marks (only for a booklet, nDuplex 3 or 4), at natural size.
void DrawBookletSpineMark(const ModelData* model, HDC hdc, LPCRECT inner, const OEMDEV* s, LPCRECT sheet,
                          BOOL landscape);
void DrawBookletFinishingMark(const ModelData* model, HDC hdc, LPCRECT sheet, const OEMDEV* s, BOOL landscape);

// The form-capture state of the overlay settings (shared with the function view).
bool IsOverlayCapture(const ModelData* model, const OEMDEV* s);
