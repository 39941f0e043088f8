// Normalisers that bring the settings' finishing, layout and binding back to what goes together.
// Defined in settings/normalizers.cpp.
#pragma once
#include "win/types.h"

struct ModelData;
struct OEMDEV;
struct SheetPage;

BOOL NormalizeBinding(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizePageLayout(OEMDEV* pOemDev);
BOOL NormalizeStaplePosition(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizePunchPosition(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizeEdgeByOrientation(OEMDEV* pOemDev);
BOOL NormalizeSheetKindSetting(const ModelData* model, OEMDEV* pOemDev);
BOOL NormalizeSessionBinding(const ModelData* model, SheetPage* pageParam);
BOOL NormalizeDocSettings(const ModelData* model, SheetPage* pageParam, OEMDEV* pBuffer);
