// The watermark sample's font from a watermark record (SetupTextFont, declared with the pages'
// neighbours) and its style alone.
#pragma once
#include "win/types.h"

// The sample font's weight and slant: 1 regular, 2 italic, 3 bold, 4 bold italic; others change nothing.
void SetFontStyle(BYTE* sampleBlock, SHORT style);
