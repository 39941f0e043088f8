// The paper list a sheet offers: its count, codes, names, sizes and the index of a code.
#pragma once
#include "win/types.h"

struct DEVMODEEXT;
struct ModelData;
struct OEMDEV;

LONG CountOfferedPapers(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter);
LONG GetOfferedPaperCode(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                         LONG index);
BOOL GetOfferedPaperName(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                         LONG index, WCHAR* pBuffer, LONG cchBuffer);
BOOL GetOfferedPaperSize(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                         LONG index, LONG* pWidth, LONG* pLength);
LONG FindOfferedPaperIndex(const ModelData* model, const OEMDEV* pOemDev, const DEVMODEEXT* pExt, HANDLE hPrinter,
                           LONG code);
