// The device's capabilities as the spooler asks them, and its print rate.
#pragma once
#include "win/types.h"

struct DEVMODEEXT;
struct DEVMODEW;
struct ModelData;
struct OEMDEV;

LONG DeviceCapabilities(const ModelData* model, const DEVMODEW* pDevMode, const OEMDEV* pOemDev, const DEVMODEEXT* pExt,
                        BOOL formNameFlag, WORD capability, void* pOutput, HANDLE hPrinter);
void GetPrintRate(const ModelData* model, const DEVMODEEXT* pExt, LONG* pRate, LONG* pUnit);
LONG GetPrintRatePPM(const ModelData* model, const DEVMODEEXT* pExt);
