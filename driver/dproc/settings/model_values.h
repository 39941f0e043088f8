// Settings brought back to the values the model offers.
#pragma once
#include "win/types.h"

struct ModelData;
struct OEMDEV;

// Values the model does not offer (paper source, paper type, N-up, ...) back to its defaults; 1 when
// something changed.
BOOL BringToModelValues(const ModelData* model, OEMDEV* pOemDev);
