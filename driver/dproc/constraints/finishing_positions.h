// The staple and punch positions that do not suit the binding position, and the two checks of the
// built-in print-type and layout rows that pick list pictures.
#pragma once
#include "win/types.h"

struct SheetPage;
struct ModelData;
struct OEMDEV;

// Marks the model's "Staple" and "HolePunch" items that do not suit the binding position (marks
// are only added; the pages clear them before their constraint pass), then refreshes the preview.
LONG MarkFinishingPositions(HWND page, SheetPage* param);
// The marking itself, on a model and a settings record.
void MarkFinishingPositionsOf(ModelData* model, const OEMDEV* settings);
// Clears the marks of every "Staple" and "HolePunch" item.
void ClearFinishingMarks(ModelData* model);
// 1 unless the built-in print-type row "Booklet" is marked; 1 unless a poster row of the built-in
// layout list ("2x2", "3x3", "4x4") is marked.
BOOL IsBookletUnrestricted();
BOOL IsBookletNoReductionUnrestricted();
BOOL IsTiledLayoutUnrestricted();
