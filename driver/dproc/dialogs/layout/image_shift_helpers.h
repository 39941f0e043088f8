// Length helpers of the image-shift dialogs: every shift is kept in 0.1 mm and in 0.001 inch, each
// edit converting to the other unit to the nearest, and inch limits rounded inward.
#pragma once
#include "win/types.h"

// 0.1 mm to 0.001 inch and back, half away from zero; both always succeed (1).
BOOL MmToInch1000(LONG value, LONG* out);
BOOL InchToMm10(LONG value, LONG* out);
// A range in 0.1 mm as 0.001 inch: inside the millimetre range for a lower limit of 0 or more, and
// symmetric when the two limits have the same size.
void ConvertRangeMmToInch(LONG lower, LONG upper, LONG* outLower, LONG* outUpper);
// The range label in the unit shown (0 mm, else inch): "mm[0.0...250.0]", "inch[0.000...9.842]";
// empty for the range 0 to 0. At most 260 characters with the terminator.
#define SHIFT_RANGE_TEXT_CHARS 260
void FormatShiftRangeText(LONG unit, LONG lower, LONG upper, WCHAR* out);
