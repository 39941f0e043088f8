// The model's limits of a custom paper's size and the class of a size.
// Defined in settings/user_lists.cpp.
#pragma once
#include "win/types.h"

struct ModelData;

void GetPaperSizeLimits(const ModelData* model, LONG* pMinWidth, LONG* pMinLength, LONG* pMaxWidth, LONG* pMaxLength);
void GetPaperSizeLimits2(const ModelData* model, LONG* pMin, LONG* pMax);  // two values each: width, length
LONG ClassifyCustomPaperSize(const ModelData* model, LONG width, LONG length);
