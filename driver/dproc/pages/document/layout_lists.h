// The four picture lists of the Layout page: N-up and poster, consolidation, duplex and binding
// edge. Each filler rebuilds its list from the tables and the model; each painter draws the item's
// 32 x 32 picture cell and its text.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct SheetPage;
struct ModelData;
struct OEMDEV;
struct OptionItem;

void InitNupCombo(HWND page, SheetPage* param);
void InitDuplexCombo(HWND page, SheetPage* param);
void InitCombinationCombo(HWND page, SheetPage* param);
void InitBindingEdgeCombo(HWND page, SheetPage* param);

// The binding edge rows the list shows for the model and settings; null when there is no table
// (four-edge binding and no layout direction).
const OptionItem* BindingEdgeTable(const ModelData* model, const OEMDEV* settings);
// The effective sheet kind the consolidation exclusions use.
LONG CombinationSheetKind(const ModelData* model, const OEMDEV* settings);
// Whether a consolidation row shows for the sheet kind.
bool CombinationRowShown(const OptionItem* row, LONG kind);

// The picture cells (strip index) of the lists' items.
LONG NupCell(const OEMDEV* settings, LONG value);
LONG DuplexCell(LONG value);
LONG BindingEdgeCell(const ModelData* model, const OEMDEV* settings, LONG value);
// The strips: N-up 6050; duplex 449 (effective kind 2) or 451; binding 6069 (one-sided) or 6071.
WORD DuplexStrip(const ModelData* model, const OEMDEV* settings);
// The consolidation picture of a value: its image and mask.
void CombinationPicture(const OEMDEV* settings, LONG kind, LONG value, WORD* image, WORD* mask);

void DrawNupItem(const DRAWITEMSTRUCT* item, const OEMDEV* settings);
void DrawCombinationItem(const DRAWITEMSTRUCT* item, const ModelData* model, const OEMDEV* settings);
void DrawDuplexItem(const DRAWITEMSTRUCT* item, const ModelData* model, const OEMDEV* settings);
void DrawBindingEdgeItem(const DRAWITEMSTRUCT* item, const ModelData* model, const OEMDEV* settings);
