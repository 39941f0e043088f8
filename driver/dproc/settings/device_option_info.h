// The device options' information applied to a sheet, and the free memory saved.
#pragma once
#include "win/types.h"

struct DEVOPTION;
struct SheetPage;

void ApplyDeviceOptionInfo(SheetPage* pageParam, DEVOPTION* pDevOption);
void SaveFreeMemory(SheetPage* pageParam);
