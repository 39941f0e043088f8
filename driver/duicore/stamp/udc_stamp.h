// Helpers of the drawing on the job DC shared by the watermark and the index tabs.
#pragma once
#include "win/gdi.h"
#include "win/types.h"

// Cosine and sine factors (ten-thousandths) of whole degrees; the angle is taken into -180 ... 179.
LONG UduCosFactor(LONG degrees);
LONG UduSinFactor(LONG degrees);
// p turned counter-clockwise on the page by degrees about centre.
POINT UduRotatePoint(POINT p, POINT centre, LONG degrees);
// The TrueType font of exactly this face name (case counts), italic as asked when there is one.
BOOL UduFindFont(HDC hdc, HMODULE module, LPCWSTR face, BOOL italic, LOGFONTW* out);
