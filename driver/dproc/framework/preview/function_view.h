// The preview pane's function view (a 5 x 3 grid of icons below the picture, each with its tool tip)
// and the quality image that stands for the paper view on the Quality pages of monochrome models.
#pragma once
#include "win/types.h"

struct SheetPage;
struct OEMDEV;

// Draws the function view of the page's sheet (the live settings of its DWLP_USER) into the item
// rectangle of control 1123, registering each drawn cell with the tool-tip window (none: no tips).
void DrawFunctionView(HDC hdc, LPCRECT item, HWND page, HWND tip);
// Draws the quality picture of the sheet's settings (the popup snapshot when snapshot is set)
// centred in the item rectangle, inside the pane's frame.
void DrawQualityImage(HDC hdc, LPCRECT item, SheetPage* sheet, BOOL snapshot);
// Draws the picture of the colour-matching setting centred on (cx, cy); returns the palette of the
// picture's colour table (the caller realises and deletes it), none when a bitmap is missing.
HPALETTE DrawQualityPicture(HDC hdc, const OEMDEV* s, int cx, int cy);
