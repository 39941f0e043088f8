// The sheet's rules: N-up, sheet kinds, feed and layout direction, the spreadsheet process, the stored defaults.
// Defined in settings/sheet_rules.cpp.
#pragma once
#include "win/types.h"

struct ModelData;
struct OEMDEV;

LONG NupValue(const OEMDEV* pOemDev);  // nNup when bNup is set, 7 to 9 as 0; else 0
LONG GetPreviewSheetKind(const ModelData* model, LONG orientation, const OEMDEV* pOemDev);
LONG ResolveFeedDirection(const ModelData* model, LONG code, LONG sheetKind, const OEMDEV* pOemDev);
LONG GetFeedDirection(const ModelData* model, LONG orientation, const OEMDEV* pOemDev);
BOOL IsFeedAlongSheet(const ModelData* model, LONG orientation, const OEMDEV* pOemDev);
LONG GetLayoutDirectionKind(const OEMDEV* pOemDev);
LONG GetLayoutSideKind(const OEMDEV* pOemDev);
BOOL BookletOrBindingInForce(const ModelData* model, const OEMDEV* pOemDev);
BOOL IsExcelProcess();
BOOL IsExcelModule(LPCWSTR path);
BOOL ReadDefaultOEMDev(HANDLE hPrinter, OEMDEV* pOemDev);
