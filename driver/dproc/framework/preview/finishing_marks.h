// The finishing layers of the paper view, drawn over the page: binding margin, punch holes,
// staples, ring binding and the duplex flip side. Each takes the page rectangle (the sheet less its
// shadow) and whether the sheet is drawn landscape; a mark that does not load is left out.
#pragma once
#include "win/types.h"

struct ModelData;
struct OEMDEV;

void DrawBindingMarginMark(const ModelData* model, HDC hdc, LPCRECT page, const OEMDEV* settings, BOOL landscape);
// May set nPunchNum to the model's substitute for the binding edge: draw from a copy.
void DrawPunchMarks(const ModelData* model, HDC hdc, LPCRECT page, OEMDEV* settings, BOOL landscape);
void DrawStapleMarks(const ModelData* model, HDC hdc, LPCRECT page, const OEMDEV* settings, BOOL landscape);
void DrawRingBindingMarks(const ModelData* model, HDC hdc, LPCRECT page, const OEMDEV* settings, BOOL landscape);
void DrawDuplexMark(const ModelData* model, HDC hdc, LPCRECT page, const OEMDEV* settings, BOOL landscape);
