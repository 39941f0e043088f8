// The watermark sample's font from a watermark record (SetupTextFont, declared with the pages'
// neighbours), its style alone and the sample picture.
#pragma once
#include "win/types.h"

struct OEMDEV;

// The sample font's weight and slant: 1 regular, 2 italic, 3 bold, 4 bold italic; others change nothing.
void SetFontStyle(BYTE* sampleBlock, SHORT style);
// The sample picture in control 1693 of the dialog: the page of the sample paper with the document's
// watermark as it prints (font, size, angle, colour or grey, frame, position, repetition) and the
// corner marks of an overlay in use; drawn off screen and copied in one piece.
void DrawWatermarkSample(BYTE* sampleBlock, HWND dialog, const OEMDEV* settings);
